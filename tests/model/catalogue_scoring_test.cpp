/*
 * Checks the catalogue of kinds and the scoring built on it. A score is the sum of the aspects
 * less the kind's minimums, as thousandths of the kind's span, and CYTier turns it into a tier.
 * CheckHybridBounds works separately from the score: it compares the aspects with the kind's
 * limits and writes the outcome into Status.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "model/hybrid.h"
#include "model/scoring.h"

using namespace qrn;

namespace {
THybridData Make(std::int32_t kind, TAspect a, std::int32_t status = hsSpawned)
{
    THybridData h = NewHybridData(kind);
    h.Aspects = a;
    h.Status = status;
    return h;
}
} // namespace

TEST(Catalogue, NewHybridDataTakesTheKindsMinimums)
{
    const THybridData q = NewHybridData(6);
    EXPECT_EQ(q, (THybridData{6, 0, {8, 613, 0, 260, 531}, 0, 0}));
    const THybridData f = NewHybridData(5);
    EXPECT_EQ(f.Aspects, (TAspect{613, 260, 531, 8, 16}));
    EXPECT_EQ(f.CY, 0);
}

// Only whole names match: a prefix or a stray blank gives -1, and so does a name with a byte
// outside ASCII.
TEST(Catalogue, FindHybridTypeFoldsAsciiAndTrimsNothing)
{
    struct Case { const char *text; int kind; };
    const Case cases[] = {
        {"Quartzite", 6}, {"quartzite", 6}, {"QUARTZITE", 6}, {"azurite", 0}, {"silicate", 8},
        {"Quartzite ", -1}, {" Quartzite", -1}, {"Quartz", -1}, {"", -1}, {"Quartzit\xC3\xA9", -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FindHybridType(c.text), c.kind) << '"' << c.text << '"';
}

TEST(Scoring, MinimumsScoreZeroAndMaximumsAThousandForEveryKind)
{
    for (int k = 0; k < HybridKindCount; ++k) {
        THybridData h = NewHybridData(k);
        EXPECT_EQ(ComputeCY(h), 0) << HybridNames[k];
        for (int a = 0; a < AspectCount; ++a)
            AspectAt(h.Aspects, a) = AspectMax(k, a);
        EXPECT_EQ(ComputeCY(h), 1000) << HybridNames[k];
    }
}

// For kind 0 the minimums add up to 1420 and the span is 1074, so the first case is (2064 - 1420)
// / 1074 * 1000 = 599.6, rounded to 600. Scores are not clamped: all zeros give -1322 and all 999
// give 3329.
TEST(Scoring, WorkedExamples)
{
    struct Case { int kind; TAspect aspects; int cy; int tier; };
    const Case cases[] = {
        {0, {400, 800, 700, 100, 64}, 600, 3},
        {5, {700, 300, 600, 50, 40}, 233, 1},
        {1, {75, 260, 531, 0, 613}, 62, 0},  // exactly 62.5: ties to even
        {1, {134, 335, 531, 0, 613}, 188, 1},         // exactly 187.5
        {0, {0, 0, 0, 0, 0}, -1322, -1},
        {0, {999, 999, 999, 999, 999}, 3329, 5},
        {0, {269, 613, 531, 16, 0}, 8, 0},
    };
    for (const Case &c : cases) {
        const THybridData h = Make(c.kind, c.aspects);
        EXPECT_EQ(ComputeCY(h), c.cy) << HybridNames[c.kind] << ' ' << c.aspects.Con;
        EXPECT_EQ(CYTier(ComputeCY(h)), c.tier) << c.cy;
    }
}

TEST(Scoring, HalfwayValuesOfTheKindsWithSpan1072GoToEven)
{
    // 67 / 1072 is one sixteenth, or 62.5 points, so the odd multiples of 67 are the ones that end
    // in a half. Rounding halves up would turn 62.5 into 63 and 312.5 into 313.
    const int n[] = {67, 201, 335, 469, 603, 737, 871, 1005};
    const int cy[] = {62, 188, 312, 438, 562, 688, 812, 938};
    for (int kind : {1, 6}) {
        for (int i = 0; i < 8; ++i) {
            THybridData h = NewHybridData(kind);
            // Spread n over the aspects without leaving the 32-bit range.
            h.Aspects.Con += n[i];
            EXPECT_EQ(ComputeCY(h), cy[i]) << HybridNames[kind] << " n=" << n[i];
        }
    }
}

TEST(Scoring, SumsWrapInsteadOfOverflowing)
{
    THybridData h = Make(0, {INT32_MIN, INT32_MIN, 0, 0, 0});
    // Two times INT32_MIN minus the minima wraps to a small positive 32-bit sum.
    const std::uint32_t n = 0u - 260u - 613u - 531u - 16u;
    // The cast reads n back as -1420, so the expected score is -1322. Building n unsigned keeps
    // the test's own arithmetic free of signed overflow.
    const double expected = static_cast<double>(static_cast<std::int32_t>(n)) / 1074.0 * 1000.0;
    EXPECT_EQ(ComputeCY(h), static_cast<std::int32_t>(std::nearbyint(expected)));
}

TEST(Scoring, CYTierBoundaries)
{
    // Tiers 0 to 4 are 167 points wide each; 0 and below give -1, and 836 and above give 5.
    const std::pair<int, int> cases[] = {
        {-5, -1}, {0, -1}, {1, 0}, {167, 0}, {168, 1}, {334, 1}, {335, 2}, {501, 2},
        {502, 3}, {668, 3}, {669, 4}, {835, 4}, {836, 5}, {1000, 5}, {70000, 5}, {INT32_MIN, -1},
    };
    for (auto [cy, tier] : cases)
        EXPECT_EQ(CYTier(cy), tier) << cy;
    // The colour table is indexed by tier + 1 because the lowest tier is -1.
    EXPECT_EQ(CYTierTextColours[CYTier(850) + 1], 0x000080FFu);
    EXPECT_EQ(CYTierTextColours[CYTier(0) + 1], 0x000000FFu);
}

TEST(Scoring, BoundsCheckKeepsTheSourceAndIsIdempotent)
{
    // The first aspect of kind 6 runs from 8 to 138, so 139 is just outside. The blended origin
    // must survive both the failed check and the later repair.
    THybridData q = Make(6, {139, 613, 0, 260, 531}, hsBlended);
    CheckHybridBounds(q);
    EXPECT_EQ(q.Status, hsBlendedInvalid);
    CheckHybridBounds(q);
    EXPECT_EQ(q.Status, hsBlendedInvalid);
    q.Aspects.Con = 138; // a value equal to a bound is within
    CheckHybridBounds(q);
    EXPECT_EQ(q.Status, hsBlended);

    THybridData s = Make(6, {139, 613, 0, 260, 531}, hsSpawnedInvalid);
    CheckHybridBounds(s);
    EXPECT_EQ(s.Status, hsSpawnedInvalid);
    s.Aspects.Con = 8;
    CheckHybridBounds(s);
    EXPECT_EQ(s.Status, hsSpawned);
}
