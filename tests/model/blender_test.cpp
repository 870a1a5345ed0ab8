/*
 * Blends two hybrids of one kind and checks the resulting aspects, score, quantity and status, or
 * the message left when no blend is possible. Inputs are written through Input(1) and Input(2),
 * and Blend then fills OutputHybrid. Blend may also change the inputs, so a repeated call can
 * start from other quantities.
 */
#include <gtest/gtest.h>

#include "model/blender.h"
#include "model/scoring.h"
#include "tests/support/sample_hybrids.h"

using namespace qrn;

using test::Ferrite;

TEST(Blender, StartsEmptyWithNoMessage)
{
    TBlenderState b;
    for (int n : {1, 2})
        EXPECT_EQ(b.Input(n), EmptyHybrid());
    EXPECT_EQ(b.OutputHybrid, EmptyHybrid());
    b.Blend();
    EXPECT_FALSE(b.HasOutput());
    EXPECT_FALSE(b.fMessageVisible);
}

TEST(Blender, MessagesForMissingAndMismatchedInputs)
{
    TBlenderState b;
    b.Input(1) = NewHybridData(5);
    b.Blend();
    EXPECT_FALSE(b.HasOutput());
    EXPECT_TRUE(b.fMessageVisible);
    EXPECT_EQ(b.sMessage, "Please add another hybrid");

    b.Input(2) = NewHybridData(0);
    b.Blend();
    EXPECT_FALSE(b.HasOutput());
    EXPECT_EQ(b.sMessage, "There is no support for\rcross-blending at this time.");
    EXPECT_EQ(b.sMessage.size(), 52u);
    EXPECT_EQ(b.Input(1).Quantity, 0); // no raise without a blend

    b.Input(2) = NewHybridData(5);
    b.Blend();
    EXPECT_TRUE(b.HasOutput());
    EXPECT_FALSE(b.fMessageVisible);
}

// The weights are 100/400 and 300/400, so the first aspect is 700 * 0.25 + 800 * 0.75 = 775. The
// last two land on 87.5 and 62.5 and go to the even neighbours 88 and 62.
TEST(Blender, WorkedExample)
{
    TBlenderState b;
    b.Input(1) = Ferrite({700, 300, 600, 50, 100}, 100);
    b.Input(2) = Ferrite({800, 400, 700, 100, 50}, 300);
    b.Blend();
    EXPECT_EQ(b.OutputHybrid, (THybridData{5, 486, {775, 375, 675, 88, 62}, 380, hsBlended}));
}

TEST(Blender, ZeroQuantitiesAreRaisedToOneForGood)
{
    TBlenderState b;
    b.Input(1) = Ferrite({700, 300, 600, 50, 100}, 0);
    b.Input(2) = Ferrite({800, 400, 700, 100, 50}, 0);
    b.Blend();
    // The quantity is taken from the zeros, since two ones would give 1.
    EXPECT_EQ(b.OutputHybrid.Quantity, 0);
    EXPECT_EQ(b.OutputHybrid.Aspects, (TAspect{750, 350, 650, 75, 75}));
    EXPECT_EQ(b.Input(1).Quantity, 1);
    EXPECT_EQ(b.Input(2).Quantity, 1);
    // Input 1 now holds 1, so 20 * 0.95 gives 19; with its old 0 the result would be 18.
    b.Input(2).Quantity = 19;
    b.Blend();
    EXPECT_EQ(b.OutputHybrid.Quantity, 19);
}

TEST(Blender, AspectRoundingFollowsTheExtendedArithmetic)
{
    struct Case { std::int32_t q1, q2, c1, c2, out; };
    const Case cases[] = {
        {1, 1, 100, 101, 100}, // exact 100.5 goes to even
        {3, 3, 601, 600, 600},
        {1, 5, 103, 100, 101}, // inexact weights tip 100.5 upwards
    };
    // In the last case a single division, 603 / 6, would be exactly 100.5 and round to 100.
    for (const Case &c : cases) {
        TBlenderState b;
        b.Input(1) = Ferrite({c.c1, 300, 600, 50, 100}, c.q1);
        b.Input(2) = Ferrite({c.c2, 300, 600, 50, 100}, c.q2);
        b.Blend();
        EXPECT_EQ(b.OutputHybrid.Aspects.Con, c.out) << c.q1 << '/' << c.q2;
    }
}

// Each aspect averages to 499.5 and becomes 500, below the 613 minimum of the first one, yet the
// status is not the invalid one.
TEST(Blender, OutputIsBlendedEvenOutOfBounds)
{
    TBlenderState b;
    b.Input(1) = Ferrite({0, 0, 0, 0, 0}, 1);
    b.Input(2) = Ferrite({999, 999, 999, 999, 999}, 1);
    b.Blend();
    EXPECT_EQ(b.OutputHybrid.Status, hsBlended);
}

TEST(Blender, QuantityTruncatesTowardZeroAndSaturates)
{
    // 95 percent of the sum is kept: 21 gives 19.95, so 19. Two INT32_MAX exceed 32 bits both
    // before and after the cut.
    const std::tuple<std::int32_t, std::int32_t, std::int32_t> cases[] = {
        {100, 300, 380}, {10, 10, 19}, {20, 1, 19}, {1, 0, 0}, {0, 0, 0}, {-21, 0, -19},
        {1000000, 315790, 1250000},
        {INT32_MAX, INT32_MAX, INT32_MAX}, {INT32_MIN, INT32_MIN, INT32_MIN},
        {INT32_MAX, 1, 2040109465}, // 19 * 2^31 / 20 still fits
    };
    for (auto [q1, q2, out] : cases)
        EXPECT_EQ(BlendQuantity(q1, q2), out) << q1 << '+' << q2;
}

TEST(Blender, QuantityText)
{
    // Ties go up here, not to even: 1.25 million reads 1.3M.
    const std::pair<std::int32_t, const char *> cases[] = {
        {999999, "999999"}, {1000000, "1.0M"}, {1234567, "1.2M"}, {1249999, "1.2M"},
        {1250000, "1.3M"}, {9950000, "10.0M"}, {2147483647, "2147.5M"}, {380, "380"},
        {0, "0"}, {-5, "-5"},
    };
    for (auto [q, text] : cases)
        EXPECT_EQ(QuantityText(q, "."), text) << q;
    EXPECT_EQ(QuantityText(1250000, ","), "1,3M");
}
