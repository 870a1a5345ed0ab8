/*
 * Checks DecidePlacement, which turns stored entries, a designed client rectangle, frame margins
 * and screen areas into a window's outer rectangle, state change and topmost flag. Each TRuleCase
 * row holds one situation and its expected result; the Decides test builds TPlacementInputs from
 * it, adding the client rectangle and size limits that belong to the window kind. Stored and
 * expected rectangles include the frame while the inputs carry client rectangles, so the frame
 * margins link the two. Only plain values are used, so no window or real screen takes part.
 */
#include "ui/placement_rules.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>

// GoogleTest finds a printer through the namespace of the printed type, so this one stands outside
// qrn, beside QRect. It makes a failed comparison show readable coordinates.
static void PrintTo(const QRect &r, std::ostream *os)
{
    *os << "QRect(" << r.x() << ", " << r.y() << ", " << r.width() << " x " << r.height() << ")";
}

namespace qrn {

// Kept in qrn and out of the unnamed namespace, where the lookup by the type's namespace would not
// find it. The state prints as its number.
static void PrintTo(TStateChange s, std::ostream *os) { *os << "TStateChange(" << static_cast<int>(s) << ")"; }

namespace {

using TScreens = std::vector<QRect>;

// Areas are x, y, width, height. Rows that name no screens get this one through the default in
// TRuleCase.
const TScreens kOneScreen{{0, 0, 1280, 1024}};
// A task bar along the bottom takes 30 pixels from the available area.
const TScreens kWithPanel{{0, 0, 1280, 994}};
// Lower than the main window can be: its least client height of 481 and the frame's 20 + 5 make
// 506, more than 480. The row using it expects height 506 with the top at 0, so the bottom hangs
// off the screen and not the title bar.
const TScreens kSmallScreen{{0, 0, 800, 480}};
// The primary, then a smaller one to its right, their tops level.
const TScreens kSideBySide{{0, 0, 1280, 1024}, {1280, 0, 1024, 768}};
// The primary at the origin, a larger one to its left at negative coordinates.
const TScreens kLeftOfOrigin{{0, 0, 1280, 1024}, {-1920, 0, 1920, 1080}};

// The frame an ordinary window manager puts around a window.
const QMargins kFrame{1, 20, 1, 5};

// The program's two windows as they are about to be placed: the main window centred (client
// 552 wide, fixed, at least 481 high), the blender (624 x 360, fixed) where the window manager
// put it.
constexpr QRect kMainClient{364, 236, 552, 552};
constexpr QRect kBlenderClient{300, 200, 624, 360};
// The corner moves out by the left and top margins, and the size grows by both sides: 364 - 1, 236
// - 20, 552 + 1 + 1, 552 + 20 + 5.
const QRect kMainDesigned = kMainClient.marginsAdded(kFrame);       // 363, 216, 554 x 577
const QRect kBlenderDesigned = kBlenderClient.marginsAdded(kFrame); // 299, 180, 626 x 385

constexpr auto kMain = TPersistKind::MainWindow;
constexpr auto kTool = TPersistKind::ToolWindow;

// Rows fill the fields by position, so the order here is part of the table. A row that changes a
// late field must write out those before it: Topmost repeats the default state, screens, frame and
// normal flag to reach the last one.
struct TRuleCase {
    const char *name;
    TPersistKind kind;
    TStoredPlacement stored;
    QRect outer;                    // expected normal outer rectangle
    TStateChange state = TStateChange::Keep;
    TScreens screens = kOneScreen;
    QMargins frame = kFrame;
    bool normal = true;
    bool topmost = false;
};

// Without this, GoogleTest would describe a failing parameter by its raw bytes.
void PrintTo(const TRuleCase &c, std::ostream *os) { *os << c.name; }

class PlacementRulesTest : public ::testing::TestWithParam<TRuleCase> {};

TEST_P(PlacementRulesTest, Decides)
{
    const TRuleCase &c = GetParam();
    TPlacementInputs in;
    in.kind = c.kind;
    in.stored = c.stored;
    // When false, the rows expect the stored position and size to be left unused while the stored
    // state still applies.
    in.normal = c.normal;
    in.frame = c.frame;
    in.screens = c.screens;
    if (c.kind == kMain) {
        in.client = kMainClient;
        // Equal least and greatest widths fix the width, and only the height can follow the stored
        // entry. A stored outer height of 300 leaves 275 for the client, which is raised to 481
        // and gives 506 outside.
        in.minClient = {552, 481};
        in.maxClient = {552, TPlacementInputs::kLargestSize};
    } else {
        in.client = kBlenderClient;
        // Both dimensions are fixed, so a stored 900 x 900 still comes out as 626 x 385.
        in.minClient = in.maxClient = kBlenderClient.size();
    }
    const TPlacement placement = DecidePlacement(in);
    EXPECT_EQ(placement.outer, c.outer);
    // Stored states 0, 1 and 2 mean normal, minimised and maximised. Any other number is expected
    // to give LeaveMinimised for the main window but Keep for the tool window, and a missing state
    // gives Keep.
    EXPECT_EQ(placement.state, c.state);
    EXPECT_EQ(placement.topmost, c.topmost);
}

// The entries are 64 bits wide, so -kIntMax - 1 can be formed from this without overflow. Such
// numbers must count as absent, while a height of 16777215 is still taken and then cut to the
// screen.
constexpr std::int64_t kIntMax = 2147483647;

// Entries in the order the rows give them: state, width, height, left, top.
TStoredPlacement All(std::int64_t state, std::int64_t width, std::int64_t height, std::int64_t left,
                     std::int64_t top)
{
    // Filled by position, so this must follow the field order of TStoredPlacement; the topmost
    // entry is left out.
    return {state, width, height, left, top};
}
TStoredPlacement Rect(std::int64_t width, std::int64_t height, std::int64_t left, std::int64_t top)
{
    // No stored state, so these rows expect Keep unless they say otherwise.
    return {std::nullopt, width, height, left, top};
}
// Without a stored size the window keeps its designed one at the new place.
TStoredPlacement At(std::int64_t left, std::int64_t top) { return {std::nullopt, std::nullopt, std::nullopt, left, top}; }
TStoredPlacement State(std::int64_t state) { return {state}; }

// Two groups of rows need their arithmetic. The strip that must touch a screen is 30 rows high
// whatever the frame: a top of -29 leaves row 0 visible, and -30 leaves nothing. For a window
// across two screens, the one with more of the title bar wins: from 1000, a width of 554 puts 280
// columns on the first screen and 274 on the second. The first is chosen, the height is cut to
// 1024, and the left edge moves to 1280 - 554 = 726.
INSTANTIATE_TEST_SUITE_P(
    RestoreRules, PlacementRulesTest,
    ::testing::Values(
        TRuleCase{"NoSectionKeepsDesigned", kMain, {}, kMainDesigned},
        TRuleCase{"AllEntries", kMain, All(0, 554, 700, 30, 200), {30, 200, 554, 700}, TStateChange::Normal},
        TRuleCase{"PositionKeepsSize", kMain, At(30, 200), {30, 200, 554, 577}},
        TRuleCase{"OnlyLeft", kMain, {.width = 554, .height = 700, .left = 30}, {363, 216, 554, 700}},
        TRuleCase{"OnlyTop", kMain, {.top = 200}, kMainDesigned},
        TRuleCase{"OnlyWidth", kMain, {.width = 554, .left = 30, .top = 200}, {30, 200, 554, 577}},
        TRuleCase{"OnlyHeight", kMain, {.height = 700}, kMainDesigned},
        TRuleCase{"WidthStaysFixed", kMain, Rect(900, 700, 30, 200), {30, 200, 554, 700}},
        TRuleCase{"NarrowWidthStaysFixed", kMain, Rect(100, 700, 30, 200), {30, 200, 554, 700}},
        TRuleCase{"HeightAtLeastMinimum", kMain, Rect(554, 300, 30, 200), {30, 200, 554, 506}},
        TRuleCase{"ZeroSizeIsTheMinimum", kMain, Rect(0, 0, 30, 200), {30, 200, 554, 506}},
        TRuleCase{"NegativeHeightIgnored", kMain, Rect(554, -700, 30, 200), {30, 200, 554, 577}},
        TRuleCase{"NegativeWidthIgnored", kMain, Rect(-554, 700, 30, 200), {30, 200, 554, 577}},
        TRuleCase{"NegativePositionApplied", kMain, At(-20, -10), {-20, -10, 554, 577}},
        TRuleCase{"NotNormalKeepsPlaceAndSize", kMain, All(0, 554, 700, 30, 200), kMainDesigned,
                  TStateChange::Normal, kOneScreen, kFrame, false},
        TRuleCase{"MainNormal", kMain, State(0), kMainDesigned, TStateChange::Normal},
        TRuleCase{"MainMinimised", kMain, State(1), kMainDesigned, TStateChange::Minimised},
        TRuleCase{"MainMaximised", kMain, State(2), kMainDesigned, TStateChange::Maximised},
        TRuleCase{"MainOtherStateLeavesMinimised", kMain, State(7), kMainDesigned, TStateChange::LeaveMinimised},
        TRuleCase{"MainNegativeStateLeavesMinimised", kMain, State(-1), kMainDesigned, TStateChange::LeaveMinimised},
        TRuleCase{"BlenderNormal", kTool, State(0), kBlenderDesigned, TStateChange::Normal},
        TRuleCase{"BlenderMinimised", kTool, State(1), kBlenderDesigned, TStateChange::Minimised},
        TRuleCase{"BlenderMaximised", kTool, State(2), kBlenderDesigned, TStateChange::Maximised},
        TRuleCase{"BlenderOtherStateIgnored", kTool, State(7), kBlenderDesigned},
        TRuleCase{"BlenderPosition", kTool, All(0, 900, 900, 600, 100), {600, 100, 626, 385}, TStateChange::Normal},
        TRuleCase{"BlenderWithoutPositionStaysWherePut", kTool, {.left = 600}, kBlenderDesigned},
        TRuleCase{"Topmost", kTool, {.topmost = true}, kBlenderDesigned, TStateChange::Keep, kOneScreen, kFrame, true,
                  true},
        TRuleCase{"NumbersBeyondAnyWindowAreAbsent", kMain, Rect(554, kIntMax, kIntMax, -kIntMax - 1), kMainDesigned},
        // Off-screen positions: the top strip of the frame must land on an available area.
        TRuleCase{"TitleBarPartlyOnScreen", kMain, At(-500, 20), {-500, 20, 554, 577}},
        TRuleCase{"TitleBarOneRowOnScreen", kMain, At(30, -29), {30, -29, 554, 577}},
        TRuleCase{"TitleBarJustAboveRefused", kMain, At(30, -30), kMainDesigned},
        TRuleCase{"BelowTheScreenRefused", kTool, At(10, 5000), kBlenderDesigned},
        TRuleCase{"UnderThePanelRefused", kTool, At(10, 994), kBlenderDesigned, TStateChange::Keep, kWithPanel},
        // A size without a usable position keeps the designed place, whatever the frame.
        TRuleCase{"SizeWithoutPositionKeepsDesignedPlace", kMain, {.width = 554, .height = 700}, {363, 216, 554, 700}},
        TRuleCase{"RefusedPositionKeepsDesignedPlace", kMain, Rect(554, 700, 3000, 200), {363, 216, 554, 700}},
        // The stored point is the frame's: the client area lies inside it by the frame's margins.
        TRuleCase{"WiderFrame", kMain, Rect(554, 700, 30, 200), {30, 200, 560, 700}, TStateChange::Keep, kOneScreen,
                  {4, 30, 4, 4}},
        TRuleCase{"NoFrame", kMain, Rect(554, 700, 30, 200), {30, 200, 552, 700}, TStateChange::Keep, kOneScreen,
                  {}},
        TRuleCase{"MaximisedReturnsToTheStoredOuterRectangle", kMain, All(2, 554, 700, 30, 200), {30, 200, 554, 700},
                  TStateChange::Maximised},
        // Sizes larger than the screen are cut down to it, and the window put wholly on it.
        TRuleCase{"HeightOfTheLargestWindow", kMain, Rect(554, 16777215, 30, 200), {30, 0, 554, 1024}},
        TRuleCase{"HeightBeyondTheScreen", kMain, Rect(554, 5000, 30, 200), {30, 0, 554, 1024}},
        TRuleCase{"HeightBeyondThePanel", kMain, Rect(554, 5000, 30, 200), {30, 0, 554, 994}, TStateChange::Keep,
                  kWithPanel},
        TRuleCase{"HeightBeyondWithoutPosition", kMain, {.width = 554, .height = 5000}, {363, 0, 554, 1024}},
        TRuleCase{"FittingHeightKeepsItsPlace", kMain, Rect(554, 1024, 30, 0), {30, 0, 554, 1024}},
        TRuleCase{"FittingHeightMayReachBelow", kMain, Rect(554, 700, 30, 600), {30, 600, 554, 700}},
        TRuleCase{"ScreenBelowTheMinimumKeepsTheTitleBar", kMain, Rect(554, 700, 30, 200), {30, 0, 554, 506},
                  TStateChange::Keep, kSmallScreen},
        // Two screens side by side.
        TRuleCase{"OnTheSecondScreen", kMain, Rect(554, 700, 1400, 50), {1400, 50, 554, 700}, TStateChange::Keep,
                  kSideBySide},
        TRuleCase{"CutToTheSecondScreen", kMain, Rect(554, 5000, 1400, 50), {1400, 0, 554, 768}, TStateChange::Keep,
                  kSideBySide},
        TRuleCase{"BelowTheSmallerScreenRefused", kTool, At(1400, 800), kBlenderDesigned, TStateChange::Keep,
                  kSideBySide},
        TRuleCase{"AcrossBothCutToTheOneWithMostTitleBar", kMain, Rect(554, 5000, 1000, 50), {726, 0, 554, 1024},
                  TStateChange::Keep, kSideBySide},
        // A screen left of the origin.
        TRuleCase{"LeftOfTheOrigin", kTool, At(-1800, 50), {-1800, 50, 626, 385}, TStateChange::Keep, kLeftOfOrigin},
        TRuleCase{"CutToTheScreenLeftOfTheOrigin", kMain, Rect(554, 5000, -1800, 50), {-1800, 0, 554, 1080},
                  TStateChange::Keep, kLeftOfOrigin},
        TRuleCase{"FarLeftOfAllScreensRefused", kTool, At(-3000, 50), kBlenderDesigned, TStateChange::Keep,
                  kLeftOfOrigin},
        TRuleCase{"LeftOfTheOriginWithOneScreenRefused", kTool, At(-1800, 50), kBlenderDesigned}),
    [](const ::testing::TestParamInfo<TRuleCase> &info) { return std::string(info.param.name); });

} // namespace
} // namespace qrn
