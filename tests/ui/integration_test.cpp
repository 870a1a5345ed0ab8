// The whole program as its start builds it, driven through the real widgets of both windows:
// the drag exchange between grid and blender, the file buttons, closing, and a restart that
// reads back what the last exit wrote.

#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <vector>

#include "model/scoring.h"
#include "tests/ui/scripted_prompts.h"
#include "ui/blender/blender_shape.h"
#include "ui/blender/blender_window.h"
#include "ui/grid/hybrid_grid.h"
#include "ui/grid/hybrid_grid_model.h"
#include "ui/main/main_window.h"
#include "ui/window_placement.h"

[[maybe_unused]] static void PrintTo(const QRect &r, std::ostream *os)
{
    *os << r.x() << ", " << r.y() << ", " << r.width() << " x " << r.height();
}
[[maybe_unused]] static void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
[[maybe_unused]] static void PrintTo(const QPoint &p, std::ostream *os) { *os << "(" << p.x() << ", " << p.y() << ")"; }

namespace qrn {

[[maybe_unused]] static void PrintTo(const THybridData &h, std::ostream *os)
{
    *os << "{kind " << h.HybridID << ", CY " << h.CY << ", aspects " << h.Aspects.Con << ' ' << h.Aspects.Den << ' '
        << h.Aspects.Mal << ' ' << h.Aspects.Rea << ' ' << h.Aspects.Res << ", qty " << h.Quantity << ", status "
        << h.Status << '}';
}

namespace {

using test::TRecordedPrompt;

constexpr int Azurite = 0;
constexpr int Ferrite = 5;

// One run of the program in the order its start and end use: settings.ini read before the main
// window is made, the blender made after it; at the end the blender goes first, then the main
// window, then settings.ini is written once.
struct TProgramRun {
    test::TScriptedPrompts prompts;
    TSettingsFile settings; // resolved against the working directory at construction
    std::unique_ptr<TfrmQRNMain> window;
    std::unique_ptr<TfrmBlender> blender;

    TProgramRun()
    {
        settings.Load();
        window = std::make_unique<TfrmQRNMain>(prompts, &settings.Store());
        blender = std::make_unique<TfrmBlender>(prompts, window.get(), &settings.Store());
        window->SetBlender(blender.get());
        window->show();
    }
    ~TProgramRun() { End(); }

    void End()
    {
        if (!window)
            return;
        blender.reset();
        window.reset();
        settings.SaveIfModified();
    }
};

// A spawned hybrid within its kind's bounds, scored.
THybridData Hybrid(std::int32_t kind, TAspect aspects, std::int32_t quantity)
{
    THybridData h = NewHybridData(kind);
    h.Aspects = aspects;
    h.Quantity = quantity;
    h.CY = ComputeCY(h);
    return h;
}

class IntegrationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        oldCwd = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
    }
    void TearDown() override
    {
        run.reset();
        QDir::setCurrent(oldCwd);
    }

    void Start()
    {
        run.reset();
        run = std::make_unique<TProgramRun>();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(run->window.get()));
        run->window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(run->window.get()));
        // A real drag delivers its events to the control under the mouse while it runs; the
        // runners do the same with the drag's own data.
        const auto runner = [this](QDrag &drag) {
            ++dragsRun;
            dropped = Deliver(dropTarget, drag.mimeData());
        };
        Grid()->SetDragRunner(runner);
        run->blender->SetDragRunner(runner);
    }

    TfrmQRNMain &Window() { return *run->window; }
    TfrmBlender &Blender() { return *run->blender; }
    THybridList &Doc() { return run->window->document(); }
    test::TScriptedPrompts &Prompts() { return run->prompts; }
    THybridGrid *Grid() { return run->window->grid(); }
    THybridGridModel &Model() { return *Grid()->gridModel(); }

    template <typename T = QWidget> T *Main(const char *name)
    {
        T *w = run->window->findChild<T *>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    template <typename T = QWidget> T *InBlender(const char *name)
    {
        T *w = run->blender->findChild<T *>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void Click(QWidget *button) { QTest::mouseClick(button, Qt::LeftButton); }
    QString FilePanel() { return Main<QLabel>("stbMainFile")->text(); }
    QString Shown(int row, int column) { return Model().index(row, column).data().toString(); }
    int RowOf(std::size_t entry)
    {
        for (int r = 0; r < Model().rowCount(); ++r)
            if (Model().Tag(r) == entry)
                return r;
        ADD_FAILURE() << "no row for entry " << entry;
        return 0;
    }
    std::vector<std::size_t> Tags()
    {
        std::vector<std::size_t> tags;
        for (int r = 0; r < Model().rowCount(); ++r)
            tags.push_back(Model().Tag(r));
        return tags;
    }

    // "Add..." drops its menu down; the kind's item is clicked inside the menu's own loop.
    void AddByMenu(int kind)
    {
        auto *menu = Main<QMenu>("mnuHybrids");
        QTimer::singleShot(0, menu, [menu, kind] {
            QAction *item = menu->actions().at(kind);
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
            if (menu->isVisible()) { // never leave the loop running
                ADD_FAILURE() << "the click did not choose the item";
                menu->close();
            }
        });
        Click(Main("btnAdd"));
        // A window manager gives the activation back when a menu closes; the offscreen platform
        // leaves it with the hidden menu, where typed keys would land.
        run->window->activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == run->window.get(); }, 1000));
    }

    // Clicks a cell of the row and types each value followed by Enter; every Enter moves the
    // current column one to the right. Keys go where the keyboard focus is, as the user's do.
    void TypeInto(int row, int column, std::initializer_list<const char *> values)
    {
        QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, {},
                          Grid()->visualRect(Model().index(row, column)).center());
        TypeValues(values);
    }
    void TypeValues(std::initializer_list<const char *> values)
    {
        for (const char *value : values) {
            for (const char c : std::string_view(value))
                QTest::keyClick(QApplication::focusWidget(), c);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        }
    }

    // The enter, move and drop a drag sends to the control it is let go over; a control that
    // refuses the move gets no drop, only the leave. True when the drop was taken.
    static bool Deliver(QWidget *target, const QMimeData *mime)
    {
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, {});
        enter.setAccepted(false);
        QCoreApplication::sendEvent(target, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, mime, Qt::LeftButton, {});
        move.setAccepted(false);
        QCoreApplication::sendEvent(target, &move);
        if (!move.isAccepted()) {
            QDragLeaveEvent leave;
            QCoreApplication::sendEvent(target, &leave);
            return false;
        }
        QDropEvent drop(at, Qt::CopyAction, mime, Qt::LeftButton, {});
        drop.setAccepted(false);
        QCoreApplication::sendEvent(target, &drop);
        return drop.isAccepted();
    }

    // Presses on the source, moves past the drag distance with the button held, lets go over
    // the target. True when the target took the drop.
    bool Drag(QWidget *source, QPoint from, QWidget *target)
    {
        dropTarget = target;
        dropped = false;
        const int before = dragsRun;
        QTest::mousePress(source, Qt::LeftButton, {}, from);
        const QPoint to = from + QPoint(QApplication::startDragDistance() + 5, 0);
        QMouseEvent move(QEvent::MouseMove, to, source->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(source, &move);
        QTest::mouseRelease(source, Qt::LeftButton, {}, to);
        EXPECT_EQ(dragsRun, before + 1) << "no drag started";
        return dropped;
    }
    bool DragRow(int row, QWidget *target)
    {
        return Drag(Grid()->viewport(), Grid()->visualRect(Model().index(row, ColHybrid)).center(), target);
    }
    bool DragOutput(QWidget *target)
    {
        QWidget *picture = InBlender("imgOutput");
        return Drag(picture, picture->rect().center(), target);
    }

    // As a string, so a mismatch prints readably.
    std::string FileBytes(const QString &name) const
    {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : "<missing>";
    }

    QTemporaryDir dir;
    QString oldCwd;
    std::unique_ptr<TProgramRun> run;
    QWidget *dropTarget = nullptr;
    bool dropped = false;
    int dragsRun = 0;
};

// The exchange of the blender's description: two Ferrite rows made in the grid, blended, and the
// output dragged back into the list.
TEST_F(IntegrationTest, RowsBlendedInTheBlenderComeBackIntoTheList)
{
    Start();
    AddByMenu(Ferrite);
    AddByMenu(Ferrite);
    ASSERT_EQ(Doc().Hybrids(), (THybridDataArray{NewHybridData(Ferrite), NewHybridData(Ferrite)}));
    EXPECT_EQ(FilePanel(), " *");

    // A fresh Ferrite with Con 700 scores 77; the row shows it at once.
    TypeInto(0, ColFirstAspect, {"700"});
    EXPECT_EQ(Doc().Hybrids()[0].CY, 77);
    EXPECT_EQ(Shown(0, ColCY), "77");
    EXPECT_EQ(Grid()->CurrentColumn(), ColFirstAspect + 1);
    // From there on: Den .. Res, then the quantities; the last column stays put.
    TypeValues({"300", "600", "50", "100"});
    TypeInto(0, ColQty, {"100"});
    TypeInto(1, ColQty, {"300", "800", "400", "700", "100", "50"});
    const THybridData first = Hybrid(Ferrite, {700, 300, 600, 50, 100}, 100);
    const THybridData second = Hybrid(Ferrite, {800, 400, 700, 100, 50}, 300);
    ASSERT_EQ(Doc().Hybrids(), (THybridDataArray{first, second}));

    // Saved, so the drop's mark on the list shows.
    Prompts().fileNames.push_back(dir.filePath("exchange.hybrids"));
    Click(Main("btnSaveAs"));
    ASSERT_EQ(FilePanel(), "exchange.hybrids");

    Click(Main("btnBlender"));
    ASSERT_TRUE(Blender().isVisible());
    EXPECT_TRUE(Window().isVisible());

    EXPECT_TRUE(DragRow(0, InBlender("shpInput1")));
    EXPECT_EQ(Window().recDragHybrid, first);
    EXPECT_EQ(Blender().state().Input(1), first);
    EXPECT_EQ(InBlender<QGroupBox>("gbxInput1")->title(), "Ferrite " + QString::number(first.CY));
    EXPECT_EQ(InBlender<TShapeWidget>("shpInput1")->penWidth(), 1);
    EXPECT_TRUE(InBlender("lblError")->isVisible());
    EXPECT_EQ(InBlender<QLabel>("lblError")->text(), "Please add another hybrid");
    EXPECT_FALSE(Blender().state().HasOutput());

    EXPECT_TRUE(DragRow(1, InBlender("imgInput2")));
    EXPECT_EQ(Window().recDragHybrid, second);
    EXPECT_FALSE(InBlender("lblError")->isVisible());
    ASSERT_TRUE(Blender().state().HasOutput());
    const THybridData output = Blender().OutputHybrid();
    EXPECT_EQ(output.Status, hsBlended);
    EXPECT_EQ(output.Quantity, 380);
    EXPECT_EQ(InBlender<QGroupBox>("gbxOutput")->title(), "Ferrite 486");
    EXPECT_EQ(InBlender<QLabel>("QtyLabelOut")->text(), "380");
    EXPECT_EQ(InBlender<TShapeWidget>("shpOutput")->penWidth(), 3);
    EXPECT_EQ(Doc().Hybrids().size(), 2u) << "filling the blender leaves the list alone";
    EXPECT_EQ(FilePanel(), "exchange.hybrids");

    EXPECT_TRUE(DragOutput(Grid()->viewport()));
    ASSERT_EQ(Doc().Hybrids().size(), 3u);
    EXPECT_EQ(Doc().Hybrids()[2], output);
    EXPECT_TRUE(Doc().HybridChanges());
    EXPECT_EQ(FilePanel(), "exchange.hybrids *");
    // Rebuilt: a row for the new entry, no focused row left from the drag.
    EXPECT_EQ(Tags(), (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(Shown(RowOf(2), ColCY), "486");
    EXPECT_EQ(Grid()->FocusedEntry(), std::nullopt);
    EXPECT_EQ(Blender().OutputHybrid(), output) << "the output stays in the blender";

    // A row let go over its own grid adds nothing, though the blender holds an output.
    Click(Main("btnSave"));
    ASSERT_EQ(FilePanel(), "exchange.hybrids");
    EXPECT_FALSE(DragRow(0, Grid()->viewport()));
    EXPECT_EQ(Doc().Hybrids().size(), 3u);
    EXPECT_EQ(Model().rowCount(), 3);
    EXPECT_FALSE(Doc().HybridChanges());
    EXPECT_EQ(FilePanel(), "exchange.hybrids");
}

TEST_F(IntegrationTest, FileButtonsSaveLoadExportAndImportThroughTheWindow)
{
    Start();
    test::TScriptedPrompts &prompts = Prompts();
    AddByMenu(Ferrite);
    TypeInto(0, ColFirstAspect, {"700"});
    const THybridData ferrite = Hybrid(Ferrite, {700, 260, 531, 8, 16}, 0);
    ASSERT_EQ(Doc().Hybrids(), THybridDataArray{ferrite});

    prompts.fileNames.push_back(dir.filePath("list.hybrids"));
    Click(Main("btnSaveAs"));
    const std::string saved =
        R"({"Hybrids":[{"HybridID":5,"CY":77,"Quantity":0,"Status":0,"Aspects":{"Con":700,"Den":260,"Mal":531,"Rea":8,"Res":16}}]})";
    EXPECT_EQ(FileBytes("list.hybrids"), saved);
    EXPECT_EQ(FilePanel(), "list.hybrids");
    EXPECT_FALSE(Doc().HybridChanges());

    TypeInto(0, ColQty, {"25"});
    EXPECT_EQ(Doc().Hybrids()[0].Quantity, 25);
    EXPECT_EQ(FilePanel(), "list.hybrids *");

    // Load, the question answered No: the file as saved replaces the edited list.
    prompts.asked.clear();
    prompts.answers.push_back(Answer::No);
    prompts.fileNames.push_back(dir.filePath("list.hybrids"));
    Click(Main("btnLoad"));
    ASSERT_EQ(prompts.asked.size(), 2u);
    EXPECT_EQ(prompts.asked[0].kind, TRecordedPrompt::Kind::Question);
    EXPECT_EQ(prompts.asked[0].caption, "Save current changes");
    EXPECT_EQ(prompts.asked[0].text, "Do you want to save changes to Hybrids?");
    EXPECT_EQ(prompts.asked[1].kind, TRecordedPrompt::Kind::FileDialog);
    EXPECT_EQ(prompts.asked[1].dialog, FileDialogId::Open);
    EXPECT_EQ(Doc().Hybrids(), THybridDataArray{ferrite});
    EXPECT_EQ(Shown(0, ColQty), "0");
    EXPECT_EQ(FilePanel(), "list.hybrids");
    EXPECT_FALSE(Doc().HybridChanges());
    EXPECT_EQ(FileBytes("list.hybrids"), saved);

    // An Azurite with a quantity joins it; the export writes both in list order.
    AddByMenu(Azurite);
    ASSERT_EQ(Tags(), (std::vector<std::size_t>{1, 0})) << "Azurite sorts first";
    TypeInto(RowOf(1), ColQty, {"40"});
    ASSERT_EQ(Doc().Hybrids()[1].Quantity, 40);
    prompts.asked.clear();
    prompts.fileNames.push_back(dir.filePath("list.csv"));
    Click(Main("btnExport"));
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].request.defaultSuffix, "csv");
    EXPECT_EQ(FileBytes("list.csv"), "Hybrid,CY,Con,Den,Mal,Rea,Res\r\n"
                                     "Ferrite,77,700,260,531,8,16\r\n"
                                     "Azurite,0,260,613,531,16,0\r\n");
    EXPECT_EQ(FilePanel(), "list.hybrids *");

    // Read back as CSV: kinds and aspects return, quantity does not; the list no longer has a
    // file of its own, so Save asks for one.
    prompts.answers.push_back(Answer::No);
    prompts.fileNames.push_back(dir.filePath("list.csv"));
    Click(Main("btnLoad"));
    EXPECT_EQ(Doc().Hybrids(), (THybridDataArray{ferrite, NewHybridData(Azurite)}));
    EXPECT_EQ(Model().rowCount(), 2);
    EXPECT_EQ(Doc().HybridsFile(), "");
    EXPECT_TRUE(Doc().HybridChanges());
    EXPECT_EQ(FilePanel(), "list.hybrids *");
    prompts.asked.clear();
    Click(Main("btnSave"));
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].kind, TRecordedPrompt::Kind::FileDialog);
    EXPECT_EQ(prompts.asked[0].dialog, FileDialogId::Save);
    EXPECT_EQ(FileBytes("list.hybrids"), saved);
}

// What settings.ini holds after a run that ended with the blender where it is now and the main
// window where it is now.
std::string SettingsBytes(const QRect &blender, const QRect &main)
{
    const auto n = [](int v) { return std::to_string(v); };
    return std::string(";Automatically generated file. DO NOT MODIFY!!!\r\n"
                       "\r\n[frmBlender]\r\nState=0\r\nLeft=") + n(blender.left()) + "\r\nTop=" + n(blender.top()) + "\r\n"
           "\r\n[frmQRNMain]\r\nState=0\r\nWidth=" + n(main.width()) + "\r\nHeight=" + n(main.height()) +
           "\r\nLeft=" + n(main.left()) + "\r\nTop=" + n(main.top()) + "\r\n";
}

// Exit with unsaved changes, the blender closed by its own button first or still open.
class ClosingTest : public IntegrationTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ClosingTest, ExitAsksFirstAndTheEndWritesBothPlacementsBlenderFirst)
{
    const bool closeBlenderFirst = GetParam();
    ASSERT_FALSE(QFile::exists(dir.filePath("settings.ini")));
    Start();
    AddByMenu(Ferrite);
    Click(Main("btnBlender"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Blender()));

    Prompts().answers.push_back(Answer::Cancel);
    Click(Main("btnExit"));
    ASSERT_EQ(Prompts().asked.size(), 1u);
    EXPECT_EQ(Prompts().asked[0].caption, "Confirm Quit");
    EXPECT_EQ(Prompts().asked[0].text, "Do you want to save changes to Hybrids?");
    EXPECT_TRUE(Window().isVisible());
    EXPECT_TRUE(Blender().isVisible());
    EXPECT_EQ(Doc().Hybrids().size(), 1u);
    EXPECT_FALSE(run->settings.Store().Modified()) << "nothing stored while both stay";

    if (closeBlenderFirst) {
        Click(InBlender("btnClose"));
        EXPECT_FALSE(Blender().isVisible());
        EXPECT_TRUE(Window().isVisible());
    }
    const QRect blenderPlace = Blender().frameGeometry();
    Prompts().answers.push_back(Answer::No);
    Click(Main("btnExit"));
    EXPECT_EQ(Prompts().asked.size(), 2u);
    EXPECT_FALSE(Window().isVisible());
    EXPECT_FALSE(Blender().isVisible());
    const QRect mainPlace = Window().frameGeometry();
    run->End();

    EXPECT_EQ(FileBytes("settings.ini"), SettingsBytes(blenderPlace, mainPlace));
}

INSTANTIATE_TEST_SUITE_P(BlenderAtExit, ClosingTest, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "ClosedFirst" : "StillOpen"; });

// Both windows moved (and the main window made taller), then the program ended; the next run
// puts them back from settings.ini, and ending it untouched writes the same file again.
TEST_F(IntegrationTest, NextRunPutsBothWindowsBackWhereTheLastOneLeftThem)
{
    Start();
    const QRect designed = Window().frameGeometry();
    Click(Main("btnBlender"));
    Blender().move(210, 140);
    Window().move(40, 30);
    Window().resize(552, 530);
    Click(InBlender("btnClose"));
    const QRect blenderPlace = Blender().frameGeometry();
    Click(Main("btnExit"));
    ASSERT_FALSE(Window().isVisible());
    EXPECT_TRUE(Prompts().asked.empty()) << "nothing to save, nothing asked";
    const QRect mainPlace = Window().frameGeometry();
    run->End();
    const std::string written = FileBytes("settings.ini");
    ASSERT_EQ(written, SettingsBytes(blenderPlace, mainPlace));
    ASSERT_NE(mainPlace.topLeft(), designed.topLeft());
    ASSERT_NE(mainPlace.size(), designed.size());

    Start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Window().frameGeometry() == mainPlace; }, 2000));
    EXPECT_EQ(Window().frameGeometry(), mainPlace);
    EXPECT_FALSE(Blender().isVisible()) << "the blender waits for Blend";
    Click(Main("btnBlender"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Blender().frameGeometry().topLeft() == blenderPlace.topLeft(); }, 2000));
    EXPECT_EQ(Blender().frameGeometry(), blenderPlace);

    Click(InBlender("btnClose"));
    Click(Main("btnExit"));
    run->End();
    EXPECT_EQ(FileBytes("settings.ini"), written);
}

} // namespace
} // namespace qrn
