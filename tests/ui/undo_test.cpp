// Undo and redo driven through the real main window: its buttons, menus, grid and keys.

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

#include "files/hybrids_file.h"
#include "model/scoring.h"
#include "tests/ui/both_windows.h"
#include "tests/ui/scripted_prompts.h"
#include "ui/blender/blender_window.h"
#include "ui/grid/hybrid_grid.h"
#include "ui/grid/hybrid_grid_model.h"
#include "ui/hybrid_mime.h"
#include "ui/main/main_window.h"

namespace qrn {

namespace {

THybridData Hybrid(std::int32_t kind, std::int32_t quantity)
{
    THybridData h = NewHybridData(kind);
    h.Quantity = quantity;
    return h;
}

// Azurite, Ferrite, Silicate: shown in that order, tags 0, 1, 2.
const THybridDataArray SavedList = {Hybrid(0, 10), Hybrid(5, 20), Hybrid(8, 30)};

struct UndoTest : test::TBothWindows {
    QTemporaryDir dir;

    void SetUp() override
    {
        ShowBoth(true);
        Write("start.hybrids", WriteHybridsText(SavedList));
        Load("start.hybrids");
        ASSERT_EQ(Doc().Hybrids(), SavedList);
        ASSERT_FALSE(Doc().HybridChanges());
    }

    THybridList &Doc() { return window.document(); }
    THybridGrid *Grid() { return window.grid(); }
    THybridGridModel &Model() { return *Grid()->gridModel(); }
    QString Path(const QString &name) const { return dir.filePath(name); }
    void Write(const QString &name, const QByteArray &bytes) const
    {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Load through the button; a question about unsaved changes is answered No.
    void Load(const QString &name)
    {
        prompts.answers.push_back(Answer::No);
        prompts.fileNames.push_back(Path(name));
        Click("btnLoad");
        prompts.answers.clear();
    }
    template <typename T = QWidget> T *Find(const char *name)
    {
        T *found = window.findChild<T *>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    void Click(const char *button) { QTest::mouseClick(Find<QToolButton>(button), Qt::LeftButton); }
    QString FilePanel() { return Find<QLabel>("stbMainFile")->text(); }
    QWidget *Focused() { return QApplication::focusWidget() ? QApplication::focusWidget() : Grid(); }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(Focused(), key, modifiers); }
    void Undo() { Key(Qt::Key_Z, Qt::ControlModifier); }
    void Redo() { Key(Qt::Key_Y, Qt::ControlModifier); }
    void ClickCell(int row, int column)
    {
        QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, {},
                          Grid()->visualRect(Model().index(row, column)).center());
    }
    // What the grid shows: each row's kind and quantity.
    std::vector<std::string> Shown()
    {
        std::vector<std::string> rows;
        for (int r = 0; r < Model().rowCount(); ++r)
            rows.push_back((Model().index(r, ColHybrid).data().toString() + QLatin1Char(' ') +
                            Model().index(r, ColQty).data().toString())
                               .toStdString());
        return rows;
    }
    std::vector<std::string> ShownFromList()
    {
        std::vector<std::string> rows;
        for (int r = 0; r < Model().rowCount(); ++r) {
            const THybridData &h = Doc()[Model().Tag(r)];
            rows.push_back(std::string(HybridNames[std::size_t(h.HybridID)]) + ' ' + std::to_string(h.Quantity));
        }
        return rows;
    }
};

const THybridData Blended{6, 412, {100, 700, 50, 300, 600}, 95, hsBlended};

struct ActionCase {
    const char *name;
    std::function<void(UndoTest &)> act;
    THybridDataArray after;
    bool flagAfter;          // as the action leaves it
    const char *panelAfter;  // as the action leaves it
    const char *panelRedone; // after undo and redo
};

void PrintTo(const ActionCase &c, std::ostream *os) { *os << c.name; }

THybridDataArray With(THybridDataArray list, std::size_t i, const std::function<void(THybridData &)> &change)
{
    change(list[i]);
    return list;
}

const ActionCase ActionCases[] = {
    {"Add",
     [](UndoTest &t) { t.Find<QMenu>("mnuHybrids")->actions().at(1)->trigger(); },
     {Hybrid(0, 10), Hybrid(5, 20), Hybrid(8, 30), NewHybridData(1)}, true, "start.hybrids *", "start.hybrids *"},
    {"Remove",
     [](UndoTest &t) {
         t.ClickCell(1, ColHybrid);
         t.Click("btnRemove");
     },
     {Hybrid(0, 10), Hybrid(8, 30)}, true, "start.hybrids *", "start.hybrids *"},
    {"Clear", [](UndoTest &t) { t.Click("btnClear"); }, {}, true, "start.hybrids *", "start.hybrids *"},
    {"Source",
     [](UndoTest &t) {
         t.ClickCell(2, ColHybrid);
         t.Find<QAction>("Blended1")->trigger();
     },
     With(SavedList, 2, [](THybridData &h) { h.Status = hsBlended; }), true, "start.hybrids *", "start.hybrids *"},
    {"Edit",
     [](UndoTest &t) {
         t.ClickCell(1, ColQty);
         QTest::keyClicks(t.Grid(), QStringLiteral("7"));
         t.Key(Qt::Key_Return);
     },
     With(SavedList, 1, [](THybridData &h) { h.Quantity = 7; }), true, "start.hybrids *", "start.hybrids *"},
    {"Blend drop",
     [](UndoTest &t) {
         std::unique_ptr<QMimeData> mime(NewHybridMimeData(Blended, DragOrigin::BlenderOutput));
         const QPoint at = t.Grid()->viewport()->rect().center();
         QDragEnterEvent enter(at, Qt::CopyAction, mime.get(), Qt::LeftButton, {});
         QApplication::sendEvent(t.Grid()->viewport(), &enter);
         QDragMoveEvent move(at, Qt::CopyAction, mime.get(), Qt::LeftButton, {});
         QApplication::sendEvent(t.Grid()->viewport(), &move);
         QDropEvent drop(at, Qt::CopyAction, mime.get(), Qt::LeftButton, {});
         QApplication::sendEvent(t.Grid()->viewport(), &drop);
     },
     {Hybrid(0, 10), Hybrid(5, 20), Hybrid(8, 30), Blended}, true, "start.hybrids *", "start.hybrids *"},
    // The key appends as the drop does: two Ferrites of 20 give 38 at their minimum aspects.
    {"Blender output key",
     [](UndoTest &t) {
         t.blender.PutIntoInput(1, Hybrid(5, 20));
         t.blender.PutIntoInput(2, Hybrid(5, 20));
         t.Key(Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
     },
     {Hybrid(0, 10), Hybrid(5, 20), Hybrid(8, 30), THybridData{5, 0, {613, 260, 531, 8, 16}, 38, hsBlended}}, true,
     "start.hybrids *", "start.hybrids *"},
    // The import leaves the flag and the panel, and no current file; its redo leaves the
    // saved state, so that marks the list.
    {"CSV import",
     [](UndoTest &t) {
         t.Write("azurite.csv", "Hybrid,CY,Con,Den,Mal,Rea,Res\r\nAzurite,0,260,613,531,16,0\r\n");
         t.Load("azurite.csv");
     },
     {NewHybridData(0)}, false, "start.hybrids", " *"},
};

class UndoActionTest : public UndoTest, public ::testing::WithParamInterface<ActionCase> {};

TEST_P(UndoActionTest, EachActionIsUndoneAndRedone)
{
    const ActionCase &c = GetParam();
    c.act(*this);
    ASSERT_EQ(Doc().Hybrids(), c.after);
    EXPECT_EQ(Doc().HybridChanges(), c.flagAfter);
    EXPECT_EQ(FilePanel(), c.panelAfter);
    EXPECT_EQ(Shown(), ShownFromList());

    Undo();
    EXPECT_EQ(Doc().Hybrids(), SavedList);
    EXPECT_FALSE(Doc().HybridChanges()) << "back in the saved state";
    EXPECT_EQ(FilePanel(), "start.hybrids");
    EXPECT_EQ(Doc().HybridsFile(), Path("start.hybrids").toStdString());
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Azurite 10", "Ferrite 20", "Silicate 30"}));

    Redo();
    EXPECT_EQ(Doc().Hybrids(), c.after);
    EXPECT_TRUE(Doc().HybridChanges());
    EXPECT_EQ(FilePanel(), c.panelRedone);
    EXPECT_EQ(Shown(), ShownFromList());

    // Ctrl+Shift+Z redoes too, after another undo.
    Undo();
    Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Doc().Hybrids(), c.after);
}

INSTANTIATE_TEST_SUITE_P(Actions, UndoActionTest, ::testing::ValuesIn(ActionCases),
                         [](const auto &info) {
                             std::string name = info.param.name;
                             std::erase(name, ' ');
                             return name;
                         });

TEST_F(UndoTest, UndoingBackToTheSavedStateClearsTheFlagAndLeavingItSetsIt)
{
    Find<QMenu>("mnuHybrids")->actions().at(1)->trigger();
    Click("btnSave");
    ASSERT_EQ(FilePanel(), "start.hybrids");
    Find<QMenu>("mnuHybrids")->actions().at(2)->trigger();
    ASSERT_EQ(FilePanel(), "start.hybrids *");

    const struct {
        void (UndoTest::*key)();
        std::size_t entries;
        const char *panel;
    } steps[] = {
        {&UndoTest::Undo, 4, "start.hybrids"},   // the saved state
        {&UndoTest::Undo, 3, "start.hybrids *"}, // before the save: not what the file holds
        {&UndoTest::Undo, 3, "start.hybrids *"}, // nothing more to undo
        {&UndoTest::Redo, 4, "start.hybrids"},
        {&UndoTest::Redo, 5, "start.hybrids *"},
        {&UndoTest::Redo, 5, "start.hybrids *"},
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        (this->*steps[i].key)();
        EXPECT_EQ(Doc().size(), steps[i].entries) << "step " << i;
        EXPECT_EQ(FilePanel(), steps[i].panel) << "step " << i;
        EXPECT_EQ(Doc().HybridChanges(), std::string_view(steps[i].panel).ends_with(" *")) << "step " << i;
    }
}

// The current file goes with the list it was saved from, however often the import is undone
// and redone: a Save As after the import names the imported list, not nothing.
TEST_F(UndoTest, AnImportUndoneAndRedoneAroundASaveAsKeepsEachListsFile)
{
    Write("azurite.csv", "Hybrid,CY,Con,Den,Mal,Rea,Res\r\nAzurite,0,260,613,531,16,0\r\n");
    Load("azurite.csv");
    prompts.fileNames.push_back(Path("imported.hybrids"));
    Click("btnSaveAs");
    ASSERT_EQ(FilePanel(), "imported.hybrids");
    const struct {
        void (UndoTest::*key)();
        const char *file;
        const char *panel;
    } steps[] = {
        {&UndoTest::Undo, "start.hybrids", "start.hybrids *"},
        {&UndoTest::Redo, "imported.hybrids", "imported.hybrids"},
        {&UndoTest::Undo, "start.hybrids", "start.hybrids *"},
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        (this->*steps[i].key)();
        EXPECT_EQ(Doc().HybridsFile(), Path(steps[i].file).toStdString()) << "step " << i;
        EXPECT_EQ(FilePanel(), steps[i].panel) << "step " << i;
    }
    // Saved again before the import: that is now the saved state, and the imported list is not.
    Click("btnSave");
    Redo();
    EXPECT_EQ(FilePanel(), "imported.hybrids *");
    Undo();
    EXPECT_EQ(FilePanel(), "start.hybrids");
    EXPECT_EQ(Doc().Hybrids(), SavedList);
}

// A Save As that could not write its new file leaves that file as the current one: no state of
// the list is saved there, so undoing back to what the old file holds is still unsaved.
TEST_F(UndoTest, AfterAFailedSaveAsNoUndoCountsAsSaved)
{
    Find<QMenu>("mnuHybrids")->actions().at(1)->trigger();
    prompts.fileNames.push_back(Path("missing/new.hybrids"));
    Click("btnSaveAs");
    ASSERT_EQ(prompts.Messages().size(), 1u) << "the save's error";
    ASSERT_TRUE(Doc().HybridChanges());
    Undo();
    EXPECT_EQ(Doc().Hybrids(), SavedList);
    EXPECT_TRUE(Doc().HybridChanges());
    EXPECT_EQ(FilePanel(), "new.hybrids *");
    Redo();
    EXPECT_TRUE(Doc().HybridChanges());
}

TEST_F(UndoTest, ALoadStartsANewHistory)
{
    Click("btnClear");
    Find<QMenu>("mnuHybrids")->actions().at(1)->trigger();
    Load("start.hybrids");
    ASSERT_EQ(Doc().Hybrids(), SavedList);
    EXPECT_FALSE(Find<QAction>("actUndo")->isEnabled());
    Undo();
    EXPECT_EQ(Doc().Hybrids(), SavedList);
    EXPECT_FALSE(Doc().HybridChanges());

    // A failed load empties the list and keeps the flag: nothing before it comes back, and no
    // state after it counts as saved.
    Click("btnClear");
    Write("bad.hybrids", "not a hybrids file");
    Load("bad.hybrids");
    ASSERT_TRUE(Doc().Hybrids().empty());
    ASSERT_TRUE(Doc().HybridChanges());
    Undo();
    EXPECT_TRUE(Doc().Hybrids().empty());
    Find<QMenu>("mnuHybrids")->actions().at(1)->trigger();
    Undo();
    EXPECT_TRUE(Doc().Hybrids().empty());
    EXPECT_TRUE(Doc().HybridChanges());
    EXPECT_EQ(FilePanel(), " *"); // the failed load left no current file
}

TEST_F(UndoTest, UndoKeysInAnOpenEditActOnItsText)
{
    ClickCell(0, ColQty);
    QTest::keyClicks(Grid(), QStringLiteral("4"));
    auto *editor = Grid()->findChild<QLineEdit *>(QStringLiteral("edtInPlace"));
    ASSERT_TRUE(editor && editor->isVisible());
    QTest::keyClicks(editor, QStringLiteral("56"));
    ASSERT_EQ(editor->text(), "456");
    EXPECT_FALSE(Find<QAction>("actUndo")->isEnabled());

    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editor->text(), "4");
    Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(editor->text(), "456");
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(Doc().Hybrids(), SavedList);

    // Once the edit has ended, the same keys undo it.
    Key(Qt::Key_Return);
    ASSERT_EQ(Doc()[0].Quantity, 456);
    Undo();
    EXPECT_EQ(Doc()[0].Quantity, 10);
}

TEST_F(UndoTest, AStructuralUndoRebuildsAndAnEditsUndoKeepsTheRowInPlace)
{
    // Sorted by Qty descending: Silicate 30, Ferrite 20, Azurite 10.
    QHeaderView *header = Grid()->horizontalHeader();
    const QPoint qty(header->sectionViewportPosition(ColQty) + 10, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, qty);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, qty);
    ASSERT_EQ(Shown(), (std::vector<std::string>{"Silicate 30", "Ferrite 20", "Azurite 10"}));

    // An edit and its undo leave the row where it stands, and the focus with it.
    ClickCell(2, ColQty);
    QTest::keyClicks(Grid(), QStringLiteral("9"));
    QTest::keyClicks(Focused(), QStringLiteral("9"));
    Key(Qt::Key_Return);
    ASSERT_EQ(Shown(), (std::vector<std::string>{"Silicate 30", "Ferrite 20", "Azurite 99"}));
    Undo();
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Silicate 30", "Ferrite 20", "Azurite 10"}));
    EXPECT_EQ(Grid()->FocusedEntry(), 0u);
    Redo();
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Silicate 30", "Ferrite 20", "Azurite 99"}));

    // A removal's undo is a rebuild: sorted the current way, no row focused.
    ClickCell(0, ColHybrid);
    Click("btnRemove");
    Undo();
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Azurite 99", "Silicate 30", "Ferrite 20"}));
    EXPECT_FALSE(Grid()->FocusedEntry());
    EXPECT_FALSE(Grid()->HasSelectedRow());
}

// The history keeps the entries a Clear or an import replaced by taking them over: the undo
// gives back the very same storage, so a million entries are never held twice.
TEST_F(UndoTest, ReplacedEntriesComeBackWithoutACopy)
{
    const THybridData *storage = Doc().Hybrids().data();
    Click("btnClear");
    Undo();
    EXPECT_EQ(Doc().Hybrids().data(), storage);

    Write("azurite.csv", "Hybrid,CY,Con,Den,Mal,Rea,Res\r\nAzurite,0,260,613,531,16,0\r\n");
    Load("azurite.csv");
    const THybridData *imported = Doc().Hybrids().data();
    Undo();
    EXPECT_EQ(Doc().Hybrids().data(), storage);
    Redo();
    EXPECT_EQ(Doc().Hybrids().data(), imported);
}

TEST_F(UndoTest, TheKeysDoNothingWhileThereIsNothingToUndoOrRedo)
{
    Undo();
    Redo();
    EXPECT_EQ(Doc().Hybrids(), SavedList);
    EXPECT_FALSE(Doc().HybridChanges());
    EXPECT_FALSE(Find<QAction>("actUndo")->isEnabled());
    EXPECT_FALSE(Find<QAction>("actRedo")->isEnabled());
    EXPECT_TRUE(prompts.Messages().empty());
}

} // namespace
} // namespace qrn
