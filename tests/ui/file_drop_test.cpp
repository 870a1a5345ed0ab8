/*
 * Drops files on the main window and its grid with synthetic drag events, and names paths directly
 * as the command line would, then checks the document, the file panel and the prompts. A path goes
 * through DroppedLocalFile, which decides whether the drag counts as one file, and then through
 * the open, which loads a .hybrids file or imports another as CSV. TScriptedPrompts supplies the
 * answers and records what was asked, so they must be set before the drop that raises the
 * question. The last test runs TFileCommands over a bare list, with no window.
 */
#include "ui/main/file_drop.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

#include "model/scoring.h"
#include "tests/ui/scripted_prompts.h"
#include "ui/main/file_commands.h"
#include "ui/grid/hybrid_grid.h"
#include "ui/hybrid_mime.h"
#include "ui/main/main_window.h"

namespace qrn {
namespace {

using test::TRecordedPrompt;

// The same entry as FerriteFile holds, so a load can be checked by comparing whole records: kind
// 5, CY 233, the five aspects from Con 700 to Res 40, quantity 120, status 1.
const THybridData Ferrite{5, 233, {700, 300, 600, 50, 40}, 120, 1};
const QByteArray FerriteFile =
    R"({"Hybrids":[{"HybridID":5,"CY":233,"Quantity":120,"Status":1,"Aspects":{"Con":700,"Den":300,"Mal":600,"Rea":50,"Res":40}}]})";
// Imported, this gives one entry whose HybridID is 0, which tells it apart from Ferrite's 5.
const QByteArray AzuriteCsv = "Hybrid,CY,Con,Den,Mal,Rea,Res\r\nAzurite,0,260,613,531,16,0\r\n";

// The caller owns the result. Where a test passes UriList(...).get() or *UriList(...), the
// temporary lives to the end of that full expression, so it outlasts the call that reads it.
std::unique_ptr<QMimeData> UriList(const QList<QUrl> &urls)
{
    auto mime = std::make_unique<QMimeData>();
    mime->setUrls(urls);
    return mime;
}

// The window is built with a reference to prompts, so prompts is declared before it and outlives
// it.
struct FileDropTest : ::testing::Test {
    QTemporaryDir dir;
    test::TScriptedPrompts prompts;
    TfrmQRNMain window{prompts};

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // The file is flushed and closed when it goes out of scope, so the returned path names
    // complete contents. The open is checked with EXPECT_TRUE because gtest's ASSERT macros cannot
    // be used in a function that returns a value.
    QString Write(const QString &name, const QByteArray &bytes) const
    {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return dir.filePath(name);
    }
    // The panel shows the bare file name, followed by " *" while there are unsaved changes, as in
    // "old.hybrids *".
    QString FilePanel() const { return window.findChild<QLabel *>("stbMainFile")->text(); }

    // Enters, moves and drops as a file manager's drag would, then lets the queued open run.
    // True when the target took the drop.
    static bool Drop(QWidget *target, const QMimeData &mime, QPoint at = {10, 10})
    {
        // The source offers copy, move and link together, so the CopyAction checked below is the
        // target's own choice. A move would let the source delete its file.
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(target, &enter);
        const bool entered = enter.isAccepted();
        QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(target, &move);
        QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(target, &drop);
        // The open is queued by the drop, so without this the caller would look at the document
        // before the file was read.
        QCoreApplication::processEvents();
        EXPECT_EQ(entered, drop.isAccepted()) << "the enter and the drop agree";
        if (drop.isAccepted()) {
            EXPECT_EQ(drop.dropAction(), Qt::CopyAction) << "the file manager keeps its file";
        }
        return drop.isAccepted();
    }
};

TEST_F(FileDropTest, OnlyOneExistingLocalFileCounts)
{
    const QString file = Write("list.hybrids", FerriteFile);
    const QString other = Write("other.csv", AzuriteCsv);
    EXPECT_EQ(DroppedLocalFile(UriList({QUrl::fromLocalFile(file)}).get()), file);
    EXPECT_EQ(DroppedLocalFile(UriList({QUrl::fromLocalFile(file), QUrl::fromLocalFile(other)}).get()), std::nullopt);
    EXPECT_EQ(DroppedLocalFile(UriList({QUrl::fromLocalFile(dir.path())}).get()), std::nullopt) << "a folder";
    EXPECT_EQ(DroppedLocalFile(UriList({QUrl::fromLocalFile(dir.filePath("gone.hybrids"))}).get()), std::nullopt);
    EXPECT_EQ(DroppedLocalFile(UriList({QUrl("https://example.org/list.hybrids")}).get()), std::nullopt);
    EXPECT_EQ(DroppedLocalFile(UriList({}).get()), std::nullopt);
    QMimeData text;
    text.setText(file);
    EXPECT_EQ(DroppedLocalFile(&text), std::nullopt) << "a path as plain text is no file drop";
    // The URL alone would qualify, since it names one existing local file. The hybrid data beside
    // it is what makes the answer nullopt.
    std::unique_ptr<QMimeData> hybrid(NewHybridMimeData(Ferrite, DragOrigin::BlenderOutput));
    hybrid->setUrls({QUrl::fromLocalFile(file)});
    EXPECT_EQ(DroppedLocalFile(hybrid.get()), std::nullopt) << "the program's own drags stay its own";
}

// Anywhere on the window: beside the buttons (the window itself takes it) and on the grid,
// which takes drops of its own.
TEST_F(FileDropTest, AHybridsFileOpensAsInLoadOnTheWindowAndOnTheGrid)
{
    // A scroll area receives its drops on the viewport, so that is the grid's target here.
    for (QWidget *target : {static_cast<QWidget *>(&window), window.grid()->viewport()}) {
        // Emptied on each pass, so the entry found after the second drop cannot be left over from
        // the first.
        window.document().HybridsLoaded({});
        const QString file = Write("list.hybrids", FerriteFile);
        ASSERT_TRUE(Drop(target, *UriList({QUrl::fromLocalFile(file)}))) << target->objectName().toStdString();
        ASSERT_EQ(window.document().Hybrids().size(), 1u);
        EXPECT_EQ(window.document().Hybrids()[0], Ferrite);
        EXPECT_EQ(window.document().HybridsFile(), file.toStdString());
        EXPECT_FALSE(window.document().HybridChanges());
        EXPECT_EQ(window.grid()->model()->rowCount(), 1);
        EXPECT_EQ(FilePanel(), "list.hybrids");
        EXPECT_TRUE(prompts.asked.empty()) << "nothing unsaved, nothing asked";
    }
}

TEST_F(FileDropTest, UnsavedChangesAreAskedAboutFirst)
{
    const QString csv = Write("azurite.csv", AzuriteCsv);
    window.document().HybridsLoaded({Ferrite});
    // Only the name is set and nothing is written there, so the file would exist at the end only
    // if the answer No had saved it.
    window.document().SetHybridsFile(dir.filePath("old.hybrids").toStdString());
    window.document().SetHybridChanges(true);

    // The drop itself is still accepted: the question comes from the queued open, after the target
    // has taken the file.
    prompts.answers = {Answer::Cancel};
    ASSERT_TRUE(Drop(&window, *UriList({QUrl::fromLocalFile(csv)})));
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].kind, TRecordedPrompt::Kind::Question);
    EXPECT_EQ(prompts.asked[0].caption, "Save current changes");
    EXPECT_EQ(window.document().Hybrids(), THybridDataArray{Ferrite}) << "cancelled: nothing changed";
    EXPECT_EQ(FilePanel(), "old.hybrids *");

    prompts.answers = {Answer::No};
    ASSERT_TRUE(Drop(&window, *UriList({QUrl::fromLocalFile(csv)})));
    ASSERT_EQ(window.document().Hybrids().size(), 1u);
    EXPECT_EQ(window.document().Hybrids()[0].HybridID, 0) << "imported as CSV";
    // An import does not take over the CSV's name, and the old name is gone too, so a later save
    // cannot silently go to either file.
    EXPECT_EQ(window.document().HybridsFile(), "");
    EXPECT_TRUE(window.document().HybridChanges()) << "an import leaves the flag";
    EXPECT_FALSE(QFile::exists(dir.filePath("old.hybrids"))) << "No saves nothing";
}

TEST_F(FileDropTest, AnEditOpenAtTheDropCountsBeforeTheQuestion)
{
    const QString csv = Write("azurite.csv", AzuriteCsv);
    window.document().HybridsLoaded({Ferrite});
    window.activateWindow();
    // Key events are sent to the application's focus widget, which exists only once the window is
    // active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    THybridGrid *grid = window.grid();
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(0, ColQty));
    // The first digit opens the editor, which takes the next.
    for (Qt::Key digit : {Qt::Key_1, Qt::Key_2})
        QTest::keyClick(QApplication::focusWidget(), digit);
    ASSERT_TRUE(grid->IsEditing());

    prompts.answers = {Answer::Cancel};
    // The open edit has to be committed before the unsaved changes are looked at. Nothing else in
    // this test marks the document as changed, so the question being asked shows that the edit was
    // counted.
    ASSERT_TRUE(Drop(&window, *UriList({QUrl::fromLocalFile(csv)})));
    EXPECT_FALSE(grid->IsEditing());
    // The typed digits 1 and 2 replaced the loaded 120. Cancel stops the open but does not take
    // back the edit.
    EXPECT_EQ(window.document()[0].Quantity, 12);
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].kind, TRecordedPrompt::Kind::Question);
}

TEST_F(FileDropTest, WhatIsNoSingleFileIsRefusedAndChangesNothing)
{
    const QString a = Write("a.hybrids", FerriteFile), b = Write("b.hybrids", FerriteFile);
    // Two files at once, then a folder: neither is a single file, and both targets must refuse at
    // the enter as well as at the drop.
    for (const QList<QUrl> &urls : {QList<QUrl>{QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)},
                                    QList<QUrl>{QUrl::fromLocalFile(dir.path())}}) {
        EXPECT_FALSE(Drop(&window, *UriList(urls)));
        EXPECT_FALSE(Drop(window.grid()->viewport(), *UriList(urls)));
    }
    EXPECT_TRUE(window.document().Hybrids().empty());
    EXPECT_EQ(window.document().HybridsFile(), "");
    EXPECT_TRUE(prompts.asked.empty());
}

TEST_F(FileDropTest, TheGridsOwnDropsAreUnchanged)
{
    const THybridData blended{6, 412, {100, 700, 50, 300, 600}, 95, hsBlended};
    // The centre lies over the grid's area, as for a user's drop, instead of the default point
    // near the corner.
    const QPoint inGrid = window.grid()->viewport()->rect().center();
    std::unique_ptr<QMimeData> row(NewHybridMimeData(blended, DragOrigin::GridRow));
    EXPECT_FALSE(Drop(window.grid()->viewport(), *row, inGrid)) << "a row back on its grid";
    std::unique_ptr<QMimeData> output(NewHybridMimeData(blended, DragOrigin::BlenderOutput));
    // This covers the whole way from the drop to the document: the grid takes the blender's output
    // and the window appends it to the list.
    EXPECT_TRUE(Drop(window.grid()->viewport(), *output, inGrid));
    EXPECT_EQ(window.document().Hybrids(), THybridDataArray{blended});
}

#ifdef Q_OS_UNIX
// A FIFO or device that is named from outside is no missing file: it goes on as if chosen in
// Load, and the load or import refuses it with its own message.
TEST_F(FileDropTest, AnExistingPathThatIsNoRegularFileIsRefusedAsInLoad)
{
    // Nothing ever writes to these pipes. A plain blocking open for reading would wait for a
    // writer, so a load that tried one would hang here instead of failing.
    ASSERT_EQ(mkfifo(QFile::encodeName(dir.filePath("pipe.hybrids")).constData(), 0644), 0);
    ASSERT_EQ(mkfifo(QFile::encodeName(dir.filePath("pipe.csv")).constData(), 0644), 0);
    const QString notHybrids = QStringLiteral("This does not appear to be a Quorrin Hybrids file");
    // The name decides which message is due: a path ending in .hybrids goes to the load, whose
    // message has no icon, and others, /dev/null included, go to the import, which reports an
    // error.
    const struct {
        const char *what;
        QString path;
        bool dropped; // else named on the command line
        QString message;
        MessageIcon icon;
    } rows[] = {
        {"a dropped FIFO named .hybrids", dir.filePath("pipe.hybrids"), true, notHybrids, MessageIcon::None},
        {"a FIFO named .hybrids on the command line", dir.filePath("pipe.hybrids"), false, notHybrids,
         MessageIcon::None},
        {"a dropped FIFO named otherwise", dir.filePath("pipe.csv"), true, "Not a regular file.", MessageIcon::Error},
        {"a FIFO on the command line", dir.filePath("pipe.csv"), false, "Not a regular file.", MessageIcon::Error},
        {"a device on the command line", "/dev/null", false, "Not a regular file.", MessageIcon::Error},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        prompts.asked.clear();
        // Each row starts with one entry, so the empty list at the end is a visible change, and
        // with the flag off, so the message is the one prompt expected and no save question comes
        // before it.
        window.document().HybridsLoaded({Ferrite});
        window.document().SetHybridChanges(false);
        if (row.dropped) {
            // A pipe passes here although a folder does not: the path has to exist and not be a
            // folder, but need not be a regular file.
            EXPECT_EQ(DroppedLocalFile(UriList({QUrl::fromLocalFile(row.path)}).get()), row.path);
            ASSERT_TRUE(Drop(&window, *UriList({QUrl::fromLocalFile(row.path)})));
        } else {
            window.fileCommands().OpenFileFromOutside(row.path);
        }
        ASSERT_EQ(prompts.asked.size(), 1u);
        EXPECT_EQ(prompts.asked[0].kind, TRecordedPrompt::Kind::Message);
        EXPECT_EQ(prompts.asked[0].text, row.message);
        EXPECT_EQ(prompts.asked[0].caption, "Quorrin Hybrids");
        EXPECT_EQ(prompts.asked[0].icon, row.icon);
        EXPECT_TRUE(window.document().Hybrids().empty()) << "replaced, as a failed load or import leaves it";
    }
}
#endif

TEST(OpenFileFromOutside, AMissingNameDoesNothingAndARelativeOneIsResolved)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    THybridList list;
    test::TScriptedPrompts prompts;
    TFileCommands commands(list, prompts);
    list.HybridsLoaded({Ferrite});
    int refreshes = 0;
    // Connected after the list was loaded, so that load is not counted and refreshes starts from
    // 0.
    list.OnListChanged = [&] { ++refreshes; };
    // With unsaved changes any open that went ahead would ask first, so the empty prompt record
    // below shows that the three calls stopped before that point.
    list.SetHybridChanges(true);

    commands.OpenFileFromOutside(dir.filePath("missing.hybrids"));
    commands.OpenFileFromOutside(dir.path());
    commands.OpenFileFromOutside(QString());
    EXPECT_TRUE(prompts.asked.empty()) << "not even the question";
    EXPECT_EQ(list.Hybrids(), THybridDataArray{Ferrite});
    EXPECT_EQ(list.HybridsFile(), "");
    EXPECT_EQ(refreshes, 0);

    QFile file(dir.filePath("list.hybrids"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A valid file with no entries: Ferrite disappearing from the list is what shows that it was
    // loaded.
    file.write("{\"Hybrids\":[]}");
    file.close();
    // The current directory belongs to the whole process, so it is put back right after the call,
    // before the checks, and later tests do not run inside a folder that gets deleted.
    const QString old = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    // The flag is still set from above, so this open does ask, and No lets it go on without
    // saving.
    prompts.answers = {Answer::No};
    commands.OpenFileFromOutside("list.hybrids");
    QDir::setCurrent(old);
    // The document keeps the absolute path, so the name still points to the same file after the
    // current directory has changed back.
    EXPECT_EQ(list.HybridsFile(), dir.filePath("list.hybrids").toStdString());
    EXPECT_TRUE(list.Hybrids().empty());
    // A load clears the flag, unlike a CSV import, which leaves it as it was.
    EXPECT_FALSE(list.HybridChanges());
    EXPECT_EQ(refreshes, 1);
}

} // namespace
} // namespace qrn
