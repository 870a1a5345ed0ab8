/*
 * Drives the real main window with scripted prompts in place of its dialogs, by mouse clicks, menu
 * actions, emitted signals and direct calls on its document. The fixture shows the window, and the
 * tests find its controls by object name. What a command did is read back from the document, the
 * grid's model, the file panel and the record of prompts. Several tests clear the changed flag
 * once their list is built, so that a mark seen later comes from the command under test. The
 * teardown test stands outside the fixture because it must destroy the window itself.
 */
#include "ui/main/main_window.h"

#include <QAction>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include "assets/pictures.h"
#include "model/scoring.h"
#include "tests/ui/scripted_prompts.h"
#include "ui/grid/hybrid_grid.h"
#include "ui/grid/hybrid_grid_model.h"
#include "ui/look.h"

// Found by argument lookup, so it lives beside QRect.
[[maybe_unused]] static void PrintTo(const QRect &r, std::ostream *os)
{
    *os << r.x() << ", " << r.y() << ", " << r.width() << " x " << r.height();
}

namespace qrn {

namespace {

using test::TRecordedPrompt;

struct MainWindowTest : ::testing::Test {
    // Must stay declared before the window, which is constructed from it and, as members are
    // destroyed in reverse order, goes first.
    test::TScriptedPrompts prompts;
    TfrmQRNMain window{prompts};

    void SetUp() override
    {
        window.show();
        // Clicks and picture grabs need a window that is really on screen. Being an ASSERT in
        // SetUp, a failure here keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Searches all descendants by name and class. A miss is recorded as a failure with the name,
    // but EXPECT does not end the function, so null is still returned; the layout test asserts on
    // the result before using it.
    template <typename T = QWidget> T *Find(const char *name) const
    {
        T *found = window.findChild<T *>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // The panel holds the file's name without its folder, followed by " *" while there are unsaved
    // changes. With no file named, a changed list shows the mark alone.
    QString FilePanel() const { return Find<QLabel>("stbMainFile")->text(); }
    // Uses the kind as the position in the menu. This holds because the menu lists the kinds in
    // order from 0, which AddMenuHoldsTheNineKindsWithTheirPictures checks.
    QAction *KindItem(int kind) const { return Find<QMenu>("mnuHybrids")->actions().at(kind); }
    int GridRows() const { return window.grid()->model()->rowCount(); }
    void SelectRow(int row)
    {
        THybridGrid *grid = window.grid();
        // The rectangle is in the viewport's coordinates, so the click must go to the viewport and
        // not to the grid around it. The row is counted as shown, after sorting.
        const QRect cell = grid->visualRect(grid->model()->index(row, ColHybrid));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    }
};

TEST_F(MainWindowTest, StartsEmptyWithItsCaptionSizeAndPanels)
{
    EXPECT_EQ(window.objectName(), "frmQRNMain");
    EXPECT_EQ(window.windowTitle(), "Quorrin Hybrids");
    EXPECT_EQ(window.size(), QSize(552, 552));
    const QRect screen = window.screen()->availableGeometry();
    // The length is |dx| + |dy|. Centres are whole numbers, so rounding can put them one pixel
    // apart on each axis.
    EXPECT_LE((window.geometry().center() - screen.center()).manhattanLength(), 2);

    EXPECT_EQ(Find<QLabel>("stbMainVersion")->text(), "v1.00");
    EXPECT_EQ(Find<QLabel>("stbMainVersion")->width(), 40);
    EXPECT_EQ(FilePanel(), "");
    EXPECT_FALSE(window.document().HybridChanges());
    EXPECT_TRUE(window.document().Hybrids().empty());
    EXPECT_EQ(GridRows(), 0);
    EXPECT_FALSE(Find<QToolButton>("cmdImport")->isEnabled());
    EXPECT_EQ(prompts.initialFolder, QCoreApplication::applicationDirPath() + '/');

    // Only the height can change: 568 x 520 outer on the design's frame.
    EXPECT_EQ(window.minimumWidth(), 552);
    EXPECT_EQ(window.maximumWidth(), 552);
    // The design's frame takes 16 of the width and 39 of the height: 568 - 16 = 552 and 520 - 39 =
    // 481.
    EXPECT_EQ(window.minimumHeight(), 481);

    EXPECT_TRUE(window.font().bold());
    EXPECT_EQ(window.font().pixelSize(), 13);
    // Child widgets inherit the window's bold font unless they are given their own. These six must
    // be regular and still keep the 13 pixel size.
    for (const char *regular : {"ElGroupBox1", "ElGroupBox2", "ElGroupBox3", "btnHelp", "btnExit", "stbMain"}) {
        EXPECT_FALSE(Find(regular)->font().bold()) << regular;
        EXPECT_EQ(Find(regular)->font().pixelSize(), 13) << regular;
    }
}

TEST_F(MainWindowTest, ControlsSitAtTheirLayoutPlaces)
{
    // In the table null stands for a value the loop does not look at, as with the caption of the
    // grid or the hint of a group box. An empty string is compared, and means the button must have
    // none.
    const struct {
        const char *name;
        QRect place; // relative to the client area or to the group box holding the button
        const char *text;
        const char *hint;
    } layout[] = {
        {"stgHybrids", {16, 16, 521, 441}, nullptr, nullptr},
        {"ElGroupBox1", {16, 464, 177, 59}, "Hybrids", nullptr},
        {"btnAdd", {14, 21, 75, 29}, "Add...", ""},
        {"btnRemove", {98, 21, 29, 29}, "", "Remove selected hybrid"},
        {"btnClear", {136, 21, 29, 29}, "", "Clear all hybrids"},
        {"ElGroupBox2", {196, 464, 201, 59}, "File", nullptr},
        {"btnLoad", {14, 21, 29, 29}, "", "Load all hybrids from file"},
        {"cmdImport", {50, 21, 29, 29}, "", "Import additional hybrids from File"},
        {"btnSave", {88, 21, 29, 29}, "", "Save current hybrids file"},
        {"btnSaveAs", {124, 21, 29, 29}, "", "Save to new hybrids file"},
        {"btnExport", {160, 21, 29, 29}, "", "Export hybrids to CSV"},
        {"ElGroupBox3", {400, 464, 105, 59}, "Utils", nullptr},
        {"btnBlender", {14, 21, 75, 29}, "Blend", ""},
        {"btnHelp", {510, 465, 29, 29}, "", ""},
        {"btnExit", {510, 497, 29, 29}, "", ""},
        {"stbMain", {0, 533, 552, 19}, nullptr, nullptr},
    };
    for (const auto &control : layout) {
        SCOPED_TRACE(control.name);
        QWidget *widget = Find(control.name);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->geometry(), control.place);
        if (auto *box = qobject_cast<QGroupBox *>(widget)) {
            EXPECT_EQ(box->title(), control.text);
            // A box that filled its own background would cover the window's picture.
            EXPECT_FALSE(box->autoFillBackground());
        }
        if (auto *button = qobject_cast<QToolButton *>(widget)) {
            EXPECT_EQ(button->text(), control.text);
            EXPECT_EQ(button->toolTip(), control.hint);
            // A button that took the focus would end an open grid edit by itself.
            // AnEditStillOpenCountsBeforeAButtonsCommand relies on the edit still being open at
            // the click.
            EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
            EXPECT_TRUE(button->autoRaise());
            EXPECT_FALSE(button->icon().isNull());
            // The first character decides: btnAdd with "Add..." shows its text beside the picture,
            // btnLoad with an empty text shows the picture alone.
            EXPECT_EQ(button->toolButtonStyle(),
                      *control.text ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
        }
    }
    // The loop above treats each control as a plain QWidget, so the grid's class is checked here.
    EXPECT_NE(qobject_cast<THybridGrid *>(Find("stgHybrids")), nullptr);
}

TEST_F(MainWindowTest, BackgroundShowsThroughTheGroupBoxesButNotTheGrid)
{
    const QImage shot = window.grab().toImage();
    // Pixels are compared at equal coordinates, so the picture must be painted unscaled from the
    // client area's top left corner. The second point is 92 into the box: btnAdd ends at 14 + 75 =
    // 89 and btnRemove starts at 98.
    const QImage paper = BackgroundPicture().toImage();
    // A corner of the client area, and a gap between two buttons inside the "Hybrids" box.
    for (const QPoint at : {QPoint(3, 3), QPoint(16 + 92, 464 + 40)})
        EXPECT_EQ(shot.pixel(at), paper.pixel(at)) << at.x() << ", " << at.y();
    // Lies 200 in from the grid's corner on both axes, well inside its 521 x 441.
    const QPoint insideGrid(16 + 200, 16 + 200);
    EXPECT_NE(shot.pixel(insideGrid), paper.pixel(insideGrid));
}

TEST_F(MainWindowTest, AddMenuHoldsTheNineKindsWithTheirPictures)
{
    auto *add = Find<QToolButton>("btnAdd");
    auto *menu = Find<QMenu>("mnuHybrids");
    EXPECT_EQ(add->menu(), menu);
    EXPECT_EQ(add->popupMode(), QToolButton::InstantPopup);

    ASSERT_EQ(menu->actions().size(), HybridKindCount);
    // One number has to serve as menu position, index into the name table, the action's data and
    // the picture's place in its list. A kind inserted in one of these but not the others fails
    // here.
    for (int kind = 0; kind < HybridKindCount; ++kind) {
        const QAction *item = KindItem(kind);
        EXPECT_EQ(item->text().toStdString(), HybridNames[kind]);
        EXPECT_EQ(item->data().toInt(), kind);
        EXPECT_EQ(item->icon().pixmap(QSize(20, 20)).toImage(), Picture(PictureList::Hybrids, kind).toImage());
    }
    // The menu draws its pictures at 20 x 20, not the style's usual small size.
    EXPECT_EQ(menu->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, menu), 20);
}

TEST_F(MainWindowTest, AddButtonDropsTheMenuDownPressedAndAddsNothing)
{
    auto *add = Find<QToolButton>("btnAdd");
    auto *menu = Find<QMenu>("mnuHybrids");
    bool shown = false, pressed = false;
    QPoint menuAt;
    // The menu runs its own loop; close it from inside once it is up.
    QTimer::singleShot(0, menu, [&] {
        shown = menu->isVisible();
        pressed = add->isDown();
        menuAt = menu->pos();
        menu->close();
    });
    // The press opens the menu, and the call returns once the menu has closed, so the values noted
    // in the callback are ready for the checks below.
    QTest::mouseClick(add, Qt::LeftButton);

    EXPECT_TRUE(shown);
    EXPECT_TRUE(pressed);
    EXPECT_FALSE(add->isDown());
    EXPECT_EQ(menuAt.x(), add->mapToGlobal(QPoint(0, 0)).x());
    // The menu was closed without a choice, so there must be neither an entry nor a changed mark.
    EXPECT_TRUE(window.document().Hybrids().empty());
    EXPECT_EQ(FilePanel(), "");
}

TEST_F(MainWindowTest, ChoosingFerriteAppendsOneAndMarksTheList)
{
    // Triggering the action runs the same command as picking the item with the mouse, without
    // opening the menu.
    KindItem(5)->trigger();

    ASSERT_EQ(window.document().Hybrids().size(), 1u);
    EXPECT_EQ(window.document().Hybrids()[0], NewHybridData(5));
    EXPECT_EQ(GridRows(), 1);
    EXPECT_EQ(FilePanel(), " *");
}

TEST_F(MainWindowTest, RemoveWithNoSelectedRowOnlyShowsTheMessage)
{
    KindItem(0)->trigger();
    KindItem(8)->trigger();
    // Adding the two entries marked the list as changed. With the flag put back, a mark seen after
    // the click could come from nothing but Remove.
    window.document().SetHybridChanges(false);
    const THybridDataArray before = window.document().Hybrids();

    QTest::mouseClick(Find<QToolButton>("btnRemove"), Qt::LeftButton);

    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].kind, TRecordedPrompt::Kind::Message);
    EXPECT_EQ(prompts.asked[0].text, "Please select at least one Hybrid to remove");
    EXPECT_EQ(prompts.asked[0].caption, "Quorrin Hybrids");
    EXPECT_EQ(prompts.asked[0].icon, MessageIcon::None);
    EXPECT_EQ(window.document().Hybrids(), before);
    EXPECT_FALSE(window.document().HybridChanges());
    EXPECT_EQ(FilePanel(), "");
}

TEST_F(MainWindowTest, RemoveTakesTheSelectedRowsEntry)
{
    for (int kind : {0, 5, 8})
        KindItem(kind)->trigger();
    window.document().SetHybridChanges(false);
    SelectRow(1); // sorted by name: Azurite, Ferrite, Silicate
    // The kinds were added in name order, so here row 1 is also entry 1.
    ASSERT_EQ(window.grid()->FocusedEntry(), std::optional<std::size_t>(1));

    QTest::mouseClick(Find<QToolButton>("btnRemove"), Qt::LeftButton);

    EXPECT_TRUE(prompts.asked.empty());
    const THybridDataArray &list = window.document().Hybrids();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].HybridID, 0);
    EXPECT_EQ(list[1].HybridID, 8);
    EXPECT_EQ(GridRows(), 2);
    // No row stays selected after the removal, so a second click on Remove does not take the
    // neighbour.
    EXPECT_FALSE(window.grid()->HasSelectedRow());
    EXPECT_EQ(FilePanel(), " *");
}

TEST_F(MainWindowTest, ClearOnAnEmptyListStillMarksIt)
{
    // Clear sets the flag without looking whether there was anything to remove.
    QTest::mouseClick(Find<QToolButton>("btnClear"), Qt::LeftButton);
    EXPECT_TRUE(window.document().Hybrids().empty());
    EXPECT_TRUE(window.document().HybridChanges());
    EXPECT_EQ(FilePanel(), " *");
}

TEST_F(MainWindowTest, SourceMenuSetsTheFocusedRowsSource)
{
    auto *menu = Find<QMenu>("mnuSource");
    ASSERT_EQ(menu->actions().size(), 2);
    const QAction *spawned = Find<QAction>("Spawned1");
    QAction *blended = Find<QAction>("Blended1");
    EXPECT_EQ(spawned->text(), "Spawned");
    EXPECT_EQ(blended->text(), "Blended");
    // Picture 2 of the main list stands for spawned and 3 for blended. The grid's status role uses
    // the same number 3 for a blended row.
    EXPECT_EQ(spawned->icon().pixmap(QSize(16, 16)).toImage(), Picture(PictureList::Main, 2).toImage());
    EXPECT_EQ(blended->icon().pixmap(QSize(16, 16)).toImage(), Picture(PictureList::Main, 3).toImage());

    // The grid asks for the menu after a right click; it opens where the mouse is.
    const QPoint at = window.screen()->availableGeometry().center();
    // Emitted by hand in place of a real right click. Unlike the Add menu, this one does not hold
    // up the caller, so it can be checked right after the signal.
    emit window.grid()->sourceMenuRequested(at);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(menu->pos(), at);
    menu->close();

    KindItem(5)->trigger();
    window.document().SetHybridChanges(false);
    blended->trigger(); // no focused row: nothing
    // With no row focused the command must leave both the entry and the changed flag alone, even
    // though the list has one entry it could have taken.
    EXPECT_EQ(window.document().Hybrids()[0].Status, hsSpawned);
    EXPECT_FALSE(window.document().HybridChanges());

    SelectRow(0);
    blended->trigger();
    EXPECT_EQ(window.document().Hybrids()[0].Status, hsBlended);
    EXPECT_EQ(FilePanel(), " *");
    EXPECT_FALSE(window.grid()->HasSelectedRow());
}

TEST_F(MainWindowTest, FilePanelFollowsTheDocument)
{
    // Of this path the panel shows just the last part, mine.hybrids.
    window.document().SetHybridsFile("/data/mine.hybrids");
    window.document().SetHybridChanges(true);
    EXPECT_EQ(FilePanel(), "mine.hybrids *");
    window.document().SetHybridChanges(false);
    EXPECT_EQ(FilePanel(), "mine.hybrids");
}

TEST_F(MainWindowTest, HelpShowsTheFiveLineText)
{
    QTest::mouseClick(Find<QToolButton>("btnHelp"), Qt::LeftButton);
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].kind, TRecordedPrompt::Kind::Message);
    // The message box text breaks its lines with a carriage return alone. There are five, one of
    // them ending the blank second line.
    EXPECT_EQ(prompts.asked[0].text, "Quorrin Hybrids v1.0\r\rSimple app to manage my hybrids and testing blending.\r"
                                     "The CY Calculator uses estimated aspect constraints so may\r"
                                     "be out by 1 from time to time.\r");
    EXPECT_EQ(prompts.asked[0].caption, "Quorrin Hybrids");
    EXPECT_EQ(prompts.asked[0].icon, MessageIcon::None);
}

TEST_F(MainWindowTest, TallerWindowMovesTheBottomControlsAndLengthensTheGrid)
{
    const char *bottom[] = {"ElGroupBox1", "ElGroupBox2", "ElGroupBox3", "btnHelp", "btnExit", "stbMain"};
    std::vector<QRect> before;
    // Places are noted before resizing, so the checks are about the shift and do not repeat the
    // layout's numbers.
    for (const char *name : bottom)
        before.push_back(Find(name)->geometry());
    const QRect gridBefore = window.grid()->geometry();

    window.resize(window.width(), window.height() + 100);
    // Lets any resize and layout events still waiting in the queue arrive before the geometry is
    // read.
    QCoreApplication::processEvents();

    ASSERT_EQ(window.height(), 652);
    // The bottom controls move down by the full 100 and keep their size. The grid keeps its top
    // edge and grows from 441 to 541.
    for (std::size_t i = 0; i < std::size(bottom); ++i)
        EXPECT_EQ(Find(bottom[i])->geometry(), before[i].translated(0, 100)) << bottom[i];
    EXPECT_EQ(window.grid()->geometry(), gridBefore.adjusted(0, 0, 0, 100));

    // Narrower or shorter than the limits is refused.
    window.resize(400, 300);
    QCoreApplication::processEvents();
    // The width of 400 is raised to the fixed 552 and the height of 300 to the minimum 481.
    EXPECT_EQ(window.size(), QSize(552, 481));
    // 481 is 71 less than the starting height of 552, and the grid gives up all of it: 441 - 71 =
    // 370.
    EXPECT_EQ(window.grid()->geometry(), QRect(16, 16, 521, 441 - 71));
}

TEST_F(MainWindowTest, ExitClosesTheWindow)
{
    // A fresh list has no changes, so Exit asks nothing and no answer needs to be scripted.
    ASSERT_TRUE(window.isVisible());
    QTest::mouseClick(Find<QToolButton>("btnExit"), Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(MainWindowTest, AnEditStillOpenCountsBeforeAButtonsCommand)
{
    // The buttons take no focus, so the editor is still open when one is clicked.
    struct Case { const char *button; const char *caption; };
    const Case cases[] = {{"btnExit", "Confirm Quit"}, {"btnLoad", "Save current changes"}};
    for (const Case &c : cases) {
        // The first pass leaves its edited entry behind, as its question was answered with Cancel,
        // so each pass builds the list anew.
        window.document().Clear();
        window.document().Add(5);
        window.RefreshHybridGrid();
        // From here on the typed 7 is the one thing that can mark the list as changed and so raise
        // the question.
        window.document().SetHybridChanges(false);
        prompts.asked.clear();
        THybridGrid *grid = window.grid();
        const QRect cell = grid->visualRect(grid->model()->index(0, ColFirstAspect));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        // The click made the cell current; the digit typed into the grid then opens the editor.
        QTest::keyClicks(grid, QStringLiteral("7"));
        ASSERT_TRUE(grid->IsEditing()) << c.button;

        QTest::mouseClick(Find<QToolButton>(c.button), Qt::LeftButton);
        // The command has to end the edit before it looks at the changed flag. If it looked first,
        // it would find no change and go ahead without asking, losing the 7.
        EXPECT_EQ(window.document().Hybrids()[0].Aspects.Con, 7) << c.button;
        ASSERT_FALSE(prompts.asked.empty()) << c.button;
        EXPECT_EQ(prompts.asked.front().kind, TRecordedPrompt::Kind::Question) << c.button;
        EXPECT_EQ(prompts.asked.front().caption, QLatin1String(c.caption)) << c.button;
        EXPECT_TRUE(window.isVisible()) << c.button; // the scripted answer is Cancel
    }
}

TEST_F(MainWindowTest, GridDragsAndBlenderDropsReachTheWindow)
{
    const THybridData blended{6, 412, {100, 700, 50, 300, 600}, 95, hsBlended};
    emit window.grid()->rowDragStarted(blended);
    // Starting a drag just records the hybrid. The list has one entry after the drop below, so the
    // drag itself added none.
    EXPECT_EQ(window.recDragHybrid, blended);

    emit window.grid()->blendedHybridDropped(blended);
    ASSERT_EQ(window.document().Hybrids().size(), 1u);
    EXPECT_EQ(window.document().Hybrids()[0], blended);
    EXPECT_EQ(GridRows(), 1);
    EXPECT_EQ(FilePanel(), " *");
}

} // namespace
} // namespace qrn

namespace qrn {
namespace {

// The window listens to its document: a change made through the document alone shows in the
// grid (a rebuild) or in its one row (a value change), with nobody rebuilding by hand.
TEST_F(MainWindowTest, TheGridFollowsTheDocumentsAnnouncements)
{
    window.document().Add(5);
    window.document().Add(0);
    ASSERT_EQ(GridRows(), 2);
    // Entries keep the order they were added in while the grid sorts by name: Azurite is entry 1
    // on row 0, Ferrite is entry 0 on row 1.
    EXPECT_EQ(window.grid()->model()->index(0, ColHybrid).data().toString(), "Azurite");

    THybridData ferrite = window.document()[0];
    ferrite.Quantity = 42;
    ferrite.Status = hsBlended;
    // Takes the entry's index, 0, while the checks below read the model's row, 1. A mix-up of the
    // two would change the Azurite row.
    ASSERT_TRUE(window.document().SetEntry(0, ferrite));
    EXPECT_EQ(window.grid()->model()->index(1, ColQty).data().toString(), "42");
    // 3 is the blended picture, as on the source menu's second item.
    EXPECT_EQ(window.grid()->model()->index(1, ColHybrid).data(THybridGridModel::StatusPictureRole).toInt(), 3);

    window.document().Clear();
    EXPECT_EQ(GridRows(), 0);
}

// Torn down with an edit still open, the editor's focus loss ends the edit into a document
// that is still there, and reports to no window (the sanitizer build catches a slip here).
TEST(MainWindowTeardownTest, DestroyingTheWindowWithAnEditOpen)
{
    test::TScriptedPrompts prompts;
    // Created with new, so that the test itself decides when the window ends: while the prompts
    // still live and the edit is open.
    auto *window = new TfrmQRNMain(prompts);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->activateWindow();
    window->document().Add(5);
    THybridGrid *grid = window->grid();
    const QRect cell = grid->visualRect(grid->model()->index(0, ColFirstAspect));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::keyClicks(grid, QStringLiteral("7"));
    // Without an open editor the delete below would not go through the case this test is for.
    ASSERT_TRUE(grid->IsEditing());
    // No check follows: the test passes if the destructor gets through with the editor's last
    // value still being delivered.
    delete window;
}

} // namespace
} // namespace qrn

namespace qrn {
namespace {

TEST_F(MainWindowTest, GroupBoxesShareTheBlendersLook)
{
    // Compares pointers: the boxes must share the one style object that GroupBoxStyle returns, and
    // an equal copy would fail.
    for (const char *box : {"ElGroupBox1", "ElGroupBox2", "ElGroupBox3"})
        EXPECT_EQ(Find(box)->style(), GroupBoxStyle()) << box;
}

} // namespace
} // namespace qrn
