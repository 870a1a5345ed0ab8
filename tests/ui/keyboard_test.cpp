// The main window's keys and the blender's, pressed as the user presses them.

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <tuple>

#include "files/hybrids_file.h"
#include "model/scoring.h"
#include "tests/support/sample_hybrids.h"
#include "tests/ui/both_windows.h"
#include "tests/ui/scripted_prompts.h"
#include "ui/blender/blender_window.h"
#include "ui/grid/hybrid_grid.h"
#include "ui/grid/hybrid_grid_model.h"
#include "ui/main/main_window.h"

namespace qrn {
namespace {

using test::TRecordedPrompt;

using test::Ferrite;

// Keys are sent to the widget that holds the focus, so a key runs its command only if the window's
// shortcuts or an open editor let it through. Both windows and the scripted prompts come from the
// base, and googletest builds a new fixture for each test, so no list, slot or prompt is carried
// over.
struct KeyboardTest : test::TBothWindows {
    void SetUp() override
    {
        ShowBoth(true);
        // Press fails when no widget has the focus, so the grid is given it before the first key.
        window.grid()->setFocus();
    }

    // Keys go where the keyboard focus is, as they would for the user.
    static void Press(QKeyCombination key)
    {
        // Looked up again for each key: a digit typed in the grid opens an editor, and the keys
        // after it must go there.
        QWidget *focused = QApplication::focusWidget();
        // ASSERT_NE leaves this helper and not the test, so after a failure here the test goes on
        // with the key unsent.
        ASSERT_NE(focused, nullptr);
        QTest::keyClick(focused, key.key(), key.keyboardModifiers());
    }
    // The two entries differ in each number, so comparing whole hybrids tells which of them a
    // command took.
    void LoadTwoFerrites()
    {
        ASSERT_TRUE(window.document().HybridsLoaded(
            {Ferrite({700, 300, 600, 50, 100}, 100), Ferrite({800, 400, 700, 100, 50}, 300)}));
    }
    // The row is the one the grid shows, which need not be the entry's index in the document.
    // Tests that need the entry ask FocusedEntry.
    void FocusRow(int row)
    {
        THybridGrid *grid = window.grid();
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(row, ColHybrid));
    }
    // Reduces the record to its kinds in order, so one comparison also fails on an extra or
    // missing prompt.
    std::vector<TRecordedPrompt::Kind> Asked() const
    {
        std::vector<TRecordedPrompt::Kind> kinds;
        for (const TRecordedPrompt &p : prompts.asked)
            kinds.push_back(p.kind);
        return kinds;
    }
};

// Each key is judged by the single prompt it raises. The list was loaded without a file name, so
// Ctrl+S has to ask for one just as Ctrl+Shift+S does.
TEST_F(KeyboardTest, FileAndHelpKeysRunTheButtonsCommands)
{
    LoadTwoFerrites();
    using Kind = TRecordedPrompt::Kind;
    struct Case {
        QKeyCombination key;
        Kind asked;
        QString detail; // the message's caption, or the file type a save dialog offers first
    };
    const QString hybrids = QStringLiteral("Quorrin Hybrids (*.hybrids)");
    const Case cases[] = {
        {Qt::CTRL | Qt::Key_O, Kind::FileDialog, QStringLiteral("Quorrin Hybrids (*.hybrids)")},
        {Qt::CTRL | Qt::Key_S, Kind::FileDialog, hybrids},
        {Qt::CTRL | Qt::SHIFT | Qt::Key_S, Kind::FileDialog, hybrids},
        {Qt::CTRL | Qt::Key_E, Kind::FileDialog, QStringLiteral("Comma Separated Values (*.csv *.txt)")},
        {QKeyCombination(Qt::Key_F1), Kind::Message, QStringLiteral("Quorrin Hybrids")},
        {Qt::SHIFT | Qt::Key_F1, Kind::Message, QStringLiteral("Keys")},
        {Qt::CTRL | Qt::Key_Question, Kind::Message, QStringLiteral("Keys")},
        // Nothing selected: Remove tells so.
        {QKeyCombination(Qt::Key_Delete), Kind::Message, QStringLiteral("Quorrin Hybrids")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QKeySequence(c.key).toString().toStdString());
        // Emptied so that the count below belongs to this key alone.
        prompts.asked.clear();
        Press(c.key);
        // Exactly one prompt: a key that reaches no action gives 0, a command run twice gives 2.
        // It is an ASSERT because the next line reads the first element.
        ASSERT_EQ(prompts.asked.size(), 1u);
        const TRecordedPrompt &p = prompts.asked[0];
        EXPECT_EQ(p.kind, c.asked);
        // For a dialog, value(0) gives an empty string when there are no filters, so a missing
        // list fails the comparison and does not stop the program.
        if (c.asked == Kind::Message)
            EXPECT_EQ(p.caption, c.detail);
        else
            EXPECT_EQ(p.request.nameFilters.value(0), c.detail);
    }
}

// The focus decides what Delete means. In the grid it drops the row's entry, 2 becoming 1; in an
// open editor it takes one character and the list stays at 1.
TEST_F(KeyboardTest, DeleteRemovesTheFocusedRowButEditsAnOpenEditor)
{
    LoadTwoFerrites();
    FocusRow(0);
    Press(QKeyCombination(Qt::Key_Delete));
    EXPECT_EQ(window.document().size(), 1u);

    // An open edit keeps the keys it uses: Delete and Home/End act in the text.
    FocusRow(0);
    window.grid()->setCurrentIndex(window.grid()->model()->index(0, ColQty));
    // The first digit opens the editor and is kept as its text, the second is typed into the
    // editor, which by then has the focus. The text is now 12.
    Press(QKeyCombination(Qt::Key_1));
    Press(QKeyCombination(Qt::Key_2));
    ASSERT_TRUE(window.grid()->IsEditing());
    // Home puts the cursor before the 1 and Delete takes that digit, leaving 2. Had the grid used
    // Home, or had Delete run the Remove command, the text or the list size below would differ.
    Press(QKeyCombination(Qt::Key_Home));
    Press(QKeyCombination(Qt::Key_Delete));
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "2");
    EXPECT_EQ(window.document().size(), 1u);
    EXPECT_TRUE(prompts.asked.empty());

    // A key the editor has no use for ends the edit first, so the typed value counts.
    Press(Qt::CTRL | Qt::Key_Question);
    EXPECT_FALSE(window.grid()->IsEditing());
    // The 2 left in the editor was written to the one remaining entry before the key's command
    // ran.
    EXPECT_EQ(window.document()[0].Quantity, 2);
}

// The typed 12 must reach the document before the command looks at it. Otherwise the save would
// write the old quantity, and the load would find no change to ask about.
TEST_F(KeyboardTest, AFileKeyPressedDuringAnEditTakesTheTypedValueFirst)
{
    using Kind = TRecordedPrompt::Kind;
    // The directory and the file saved into it are removed when this object goes out of scope, so
    // it has to outlive both passes.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.hybrids"));
    const struct {
        QKeyCombination key;
        Kind firstAsked; // Load asks about the edit's change; Save asks for a name, then writes it
    } cases[] = {{Qt::CTRL | Qt::Key_S, Kind::FileDialog}, {Qt::CTRL | Qt::Key_O, Kind::Question}};
    for (const auto &c : cases) {
        SCOPED_TRACE(QKeySequence(c.key).toString().toStdString());
        LoadTwoFerrites();
        prompts.asked.clear();
        prompts.fileNames.push_back(path);
        window.grid()->setFocus();
        window.grid()->setCurrentIndex(window.grid()->model()->index(0, ColQty));
        // Taken before typing, so the check below reads the same entry wherever the grid shows it.
        // value() throws if no row is focused.
        const std::size_t entry = window.grid()->FocusedEntry().value();
        Press(QKeyCombination(Qt::Key_1));
        Press(QKeyCombination(Qt::Key_2));
        ASSERT_TRUE(window.grid()->IsEditing());
        Press(c.key);
        EXPECT_FALSE(window.grid()->IsEditing());
        EXPECT_EQ(window.document()[entry].Quantity, 12);
        ASSERT_FALSE(prompts.asked.empty());
        EXPECT_EQ(prompts.asked[0].kind, c.firstAsked);
        // A name that no dialog took must not wait in the queue for the next pass.
        prompts.fileNames.clear();
        // The save pass also reads the file back: it must equal the list with the 12 in it, and
        // saving must have cleared the changed flag.
        if (c.firstAsked == Kind::FileDialog) {
            const std::optional<THybridDataArray> saved = ReadHybridsFile(path);
            ASSERT_TRUE(saved.has_value());
            EXPECT_EQ(*saved, window.document().Hybrids());
            EXPECT_FALSE(window.document().HybridChanges());
        }
    }
}

// Press does not return while the menu is open, so what happens in between is recorded by a timer
// callback and checked afterwards.
TEST_F(KeyboardTest, InsertAndCtrlNDropTheAddMenuDownAtTheButton)
{
    auto *add = window.findChild<QToolButton *>(QStringLiteral("btnAdd"));
    auto *menu = window.findChild<QMenu *>(QStringLiteral("mnuHybrids"));
    for (QKeyCombination key : {QKeyCombination(Qt::Key_Insert), Qt::CTRL | Qt::Key_N}) {
        bool shown = false, pressed = false;
        QPoint at;
        // Set before the key is pressed: the menu's own event loop runs this callback, which notes
        // the state, chooses an item and lets Press return.
        QTimer::singleShot(0, menu, [&] {
            shown = menu->isVisible();
            pressed = add->isDown();
            at = menu->pos();
            menu->actions().at(5)->trigger();
            // Triggering an action from code does not close its menu, so without this the menu's
            // loop would keep running.
            menu->close();
        });
        Press(key);
        EXPECT_TRUE(shown);
        EXPECT_TRUE(pressed);
        EXPECT_FALSE(add->isDown());
        // Compares the left edges in screen coordinates. The vertical place is left open.
        EXPECT_EQ(at.x(), add->mapToGlobal(QPoint(0, 0)).x());
        // Activation may come back to the window only some time after the menu closes, and the
        // next Press needs a focused widget in it.
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &window; }));
        window.grid()->setFocus();
    }
    // One entry from each pass, both made from the menu's item 5.
    ASSERT_EQ(window.document().size(), 2u);
    EXPECT_EQ(window.document()[1], NewHybridData(5));
}

TEST_F(KeyboardTest, SlotKeysFillTheBlenderAndAppendItsOutput)
{
    LoadTwoFerrites();
    EXPECT_FALSE(blender.isVisible());
    Press(Qt::CTRL | Qt::Key_B);
    EXPECT_TRUE(blender.isVisible());
    // Hidden again, so that the slot key further down can be seen to show it without help.
    blender.hide();
    // Showing the blender may have taken the activation, and Press follows the focus.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // Nothing focused: nothing to put in, and the output is empty: nothing to append.
    window.grid()->setCurrentIndex({});
    Press(Qt::CTRL | Qt::Key_1);
    Press(Qt::CTRL | Qt::SHIFT | Qt::Key_B);
    EXPECT_FALSE(blender.isVisible());
    EXPECT_EQ(blender.state().Input(1).HybridID, -1);
    EXPECT_EQ(window.document().size(), 2u);

    FocusRow(0);
    Press(Qt::CTRL | Qt::Key_1);
    EXPECT_TRUE(blender.isVisible());
    EXPECT_EQ(QApplication::activeWindow(), &window); // the keyboard stays in the grid
    // A copy of the entry, found through FocusedEntry because row 0 need not be entry 0.
    const THybridData first = window.document()[window.grid()->FocusedEntry().value()];
    EXPECT_EQ(blender.state().Input(1), first);
    // The slot key fills the same member that starting a row drag fills.
    EXPECT_EQ(window.recDragHybrid, first);
    // One filled slot gives no output; it appears once the second is filled.
    EXPECT_FALSE(blender.state().HasOutput());

    FocusRow(1);
    Press(Qt::CTRL | Qt::Key_2);
    ASSERT_TRUE(blender.state().HasOutput());
    // Kept before appending, to compare with the entry the key adds.
    const THybridData output = blender.OutputHybrid();
    EXPECT_EQ(blender.findChild<QGroupBox *>(QStringLiteral("gbxOutput"))->title(),
              QStringLiteral("Ferrite %1").arg(output.CY));

    Press(Qt::CTRL | Qt::SHIFT | Qt::Key_B);
    ASSERT_EQ(window.document().size(), 3u);
    // The output goes to the end of the document, index 2 after the two loaded entries, whichever
    // row the grid gives it.
    EXPECT_EQ(window.document()[2], output);
    EXPECT_EQ(window.document()[2].Status, hsBlended);
    EXPECT_TRUE(window.document().HybridChanges());
}

TEST_F(KeyboardTest, TheBlenderTakesTheSameKeysAndEscape)
{
    LoadTwoFerrites();
    // The grid keeps this row current while the blender is active, so both slot keys below put in
    // the same hybrid, and two equal inputs do give an output.
    FocusRow(1);
    blender.ShowAndRaise();
    // A tool window counts as active with its main window: wait for the blender itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &blender; }));
    // Sent to the blender itself and not through Press, since the shortcuts under test are those
    // of its window.
    QTest::keyClick(&blender, Qt::Key_1, Qt::ControlModifier);
    QTest::keyClick(&blender, Qt::Key_2, Qt::ControlModifier);
    ASSERT_TRUE(blender.state().HasOutput());
    QTest::keyClick(&blender, Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(window.document().size(), 3u);
    QTest::keyClick(&blender, Qt::Key_Question, Qt::ControlModifier);
    EXPECT_EQ(prompts.Messages().size(), 1u);
    // Main-window commands stay there.
    QTest::keyClick(&blender, Qt::Key_O, Qt::ControlModifier);
    // Still the one message from Ctrl+?: Ctrl+O opened no file dialog here.
    EXPECT_EQ(prompts.asked.size(), 1u);
    QTest::keyClick(&blender, Qt::Key_Escape);
    EXPECT_FALSE(blender.isVisible());
}

TEST_F(KeyboardTest, ClearHasAKeyThatIsUndoableAndClearsTheBlenderThere)
{
    const QKeySequence clear(Qt::CTRL | Qt::SHIFT | Qt::Key_Delete);
    // StandardKey is an unbroken run of values, so it can be counted through. A sequence bound to
    // one of them could be taken by a focused text editor before the window's action sees it.
    for (int standard = QKeySequence::HelpContents; standard <= QKeySequence::Cancel; ++standard)
        EXPECT_FALSE(QKeySequence::keyBindings(static_cast<QKeySequence::StandardKey>(standard)).contains(clear))
            << "no platform key of its own: " << standard;

    LoadTwoFerrites();
    // A copy of the list as loaded, compared after the undo steps and again after the blender is
    // cleared.
    const THybridDataArray two = window.document().Hybrids();
    FocusRow(0);
    // Pressed during an edit, the typed value counts first and is cleared with the rest.
    window.grid()->setCurrentIndex(window.grid()->model()->index(0, ColQty));
    Press(QKeyCombination(Qt::Key_7));
    ASSERT_TRUE(window.grid()->IsEditing());
    Press(Qt::CTRL | Qt::SHIFT | Qt::Key_Delete);
    EXPECT_FALSE(window.grid()->IsEditing());
    EXPECT_EQ(window.document().size(), 0u);
    EXPECT_TRUE(window.document().HybridChanges());
    EXPECT_TRUE(prompts.asked.empty());
    // The edit and the clear are separate undo steps. The first undo brings back both entries with
    // the typed 7, the second brings back the loaded quantity.
    Press(Qt::CTRL | Qt::Key_Z);
    ASSERT_EQ(window.document().size(), 2u);
    EXPECT_EQ(window.document()[0].Quantity, 7) << "the edit, then the clear, undone one by one";
    Press(Qt::CTRL | Qt::Key_Z);
    EXPECT_EQ(window.document().Hybrids(), two);

    // In the blender the same key clears the blender and leaves the list alone; Alt+1 and Alt+2
    // adjust an input's quantity as its menu does.
    FocusRow(0);
    Press(Qt::CTRL | Qt::Key_1);
    FocusRow(1);
    Press(Qt::CTRL | Qt::Key_2);
    blender.ShowAndRaise();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &blender; }));
    // Key, input number and new quantity: Alt+1 sets input 1 to 150, Alt+2 sets input 2 to 250.
    for (const auto &[key, n, quantity] : {std::tuple{Qt::Key_1, 1, 150}, std::tuple{Qt::Key_2, 2, 250}}) {
        // Queued before the key, because the prompt is raised and answered inside keyClick.
        prompts.inputs.push_back(QString::number(quantity));
        QTest::keyClick(&blender, key, Qt::AltModifier);
        ASSERT_FALSE(prompts.asked.empty());
        // The record is not emptied between passes, so the latest prompt is the last one in it.
        EXPECT_EQ(prompts.asked.back().kind, TRecordedPrompt::Kind::Input);
        EXPECT_EQ(prompts.asked.back().caption, "Adjust quantity");
        EXPECT_EQ(blender.state().Input(n).Quantity, quantity);
    }
    ASSERT_TRUE(blender.state().HasOutput());
    QTest::keyClick(&blender, Qt::Key_Delete, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(blender.state().HasOutput());
    EXPECT_LT(blender.state().Input(1).HybridID, 0);
    EXPECT_LT(blender.state().Input(2).HybridID, 0);
    // The 150 and 250 went into the slots and not into the list, which still holds both entries
    // with their loaded quantities.
    EXPECT_EQ(window.document().Hybrids(), two);
}

TEST_F(KeyboardTest, QuitGoesThroughTheCloseQuestion)
{
    // An added entry leaves unsaved changes for the close question to be about.
    window.document().Add(5);
    prompts.answers.push_back(Answer::Cancel);
    Press(Qt::CTRL | Qt::Key_Q);
    EXPECT_EQ(Asked(), std::vector{TRecordedPrompt::Kind::Question});
    EXPECT_TRUE(window.isVisible());

    // Cancel stopped the first quit; No lets the second one close the window.
    prompts.answers.push_back(Answer::No);
    Press(Qt::CTRL | Qt::Key_Q);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(KeyboardTest, TheSheetListsEveryKeyOnce)
{
    Press(Qt::SHIFT | Qt::Key_F1);
    ASSERT_EQ(prompts.Messages().size(), 1u);
    // The message breaks its lines with carriage returns. Skipping empty parts drops the blank
    // pieces between and after them.
    const QStringList lines = prompts.Messages()[0].split(QLatin1Char('\r'), Qt::SkipEmptyParts);
    // The test platform names its standard keys as Windows does.
    const QStringList expected = {
        "Ctrl+Z, Alt+Backspace: Undo",
        "Ctrl+Y, Alt+Shift+Backspace, Ctrl+Shift+Z: Redo",
        "Ins, Ctrl+N: Add a hybrid (opens the Add menu)",
        "Del: Remove selected hybrid",
        "Ctrl+Shift+Del: Clear all hybrids (in the blender, empty its slots)",
        "Ctrl+O: Load all hybrids from file",
        "Ctrl+S: Save current hybrids file",
        "Ctrl+Shift+S: Save to new hybrids file",
        "Ctrl+E: Export hybrids to CSV",
        "Ctrl+B: Show the blender",
        "Ctrl+1: Put the focused hybrid into blender input 1",
        "Ctrl+2: Put the focused hybrid into blender input 2",
        "Ctrl+Shift+B: Append the blender's output to the list",
        "F1: Help",
        "Shift+F1, Ctrl+?: This list of keys",
        "Ctrl+Q: Exit",
    };
    // Compared as one text, so the order and number of the lines count as well as their words.
    EXPECT_EQ(lines.join('\n').toStdString(), expected.join('\n').toStdString());
    // Every key on the sheet is the shortcut of exactly one action.
    QList<QKeySequence> keys;
    for (const QAction *action : window.actions())
        for (const QKeySequence &key : action->shortcuts()) {
            // Qt runs neither of two enabled actions in one window that share a sequence, so a
            // duplicate would silence both.
            EXPECT_FALSE(keys.contains(key)) << key.toString().toStdString();
            keys << key;
        }
    // The 16 lines name 21 keys: two for undo, three for redo, two for adding, two for this list
    // and one on each of the other twelve. A key given to an action but left off the sheet breaks
    // the count.
    EXPECT_EQ(keys.size(), 21);
}

} // namespace
} // namespace qrn
