/*
 * Drives the file commands of the main window through load, save, save as, CSV import, export and
 * the closing question, without a real dialog. A test builds a TWorld, queues the answers and file
 * names the command will meet, runs the command, then checks the list, the unsaved flag, the
 * current file, the panel text and the bytes on disk. The prompts shown are compared as one
 * ordered trace. Commands that run under a resource limit, or that could block, go into a child
 * process and come back as a report string, because changes to the child's list do not reach the
 * parent.
 */
#include "ui/main/file_commands.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <latch>
#include <pthread.h>
#include <sched.h>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "files/save_file.h"
#include "tests/support/child_process.h"
#include "tests/ui/scripted_prompts.h"

namespace qrn {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using test::TRecordedPrompt;

// The values differ from one another, so a swapped field shows up in the saved or exported text.
const THybridData Ferrite{5, 233, {700, 300, 600, 50, 40}, 120, 1};
// Compared byte for byte with what a save writes, so key order and the absence of spaces count.
// The whole is 123 bytes: 14 for the empty document around it and 109 for the entry. The size
// check of the long save is derived from it.
const QByteArray FerriteFile =
    R"({"Hybrids":[{"HybridID":5,"CY":233,"Quantity":120,"Status":1,"Aspects":{"Con":700,"Den":300,"Mal":600,"Rea":50,"Res":40}}]})";
// A header and one entry with CRLF line ends. The import turns the name Azurite into HybridID 0,
// which the import test checks.
const QByteArray AzuriteCsv = "Hybrid,CY,Con,Den,Mal,Rea,Res\r\nAzurite,0,260,613,531,16,0\r\n";

// One document with its prompts, a counting grid refresh and a folder of its own.
struct TWorld {
    QTemporaryDir dir;
    THybridList list;
    test::TScriptedPrompts prompts;
    int refreshes = 0;
    // Members are initialised in the order they are declared, so the list and the prompts must
    // stay above the commands built from them.
    TFileCommands commands{list, prompts};

    TWorld()
    {
        // The callback holds this world's address, so the world has to stay where it was built.
        // The counter is how tests tell one rebuild from none or two.
        list.OnListChanged = [this] { ++refreshes; };
    }
    // The list holds these entries, the flag and the current file stay, and no rebuild has
    // been counted yet.
    void Fill(THybridDataArray hybrids)
    {
        // The import empties the current file, so file and flag are read before it and put back
        // after it. The counter is reset last because the import itself causes a rebuild. A failed
        // ASSERT leaves Fill alone; the calling test carries on.
        const bool flag = list.HybridChanges();
        const std::string file = list.HybridsFile();
        ASSERT_TRUE(list.CsvImported(std::move(hybrids)));
        list.SetHybridsFile(file);
        list.SetHybridChanges(flag);
        refreshes = 0;
    }

    QString Path(const QString &name) const { return dir.filePath(name); }
    std::string StdPath(const QString &name) const { return Path(name).toStdString(); }

    // Creates the folders in the name as well, which names such as "ro/list.hybrids" need. Tests
    // that want a save to fail name a folder that was not created this way.
    void Write(const QString &name, const QByteArray &bytes) const
    {
        QDir().mkpath(QFileInfo(Path(name)).absolutePath());
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    QByteArray Read(const QString &name) const
    {
        QFile file(Path(name));
        // The marker keeps a missing file distinct from an empty one, and it equals none of the
        // contents expected here, so a plain comparison also covers the case where nothing was
        // written.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // A list of one Ferrite, the current file old.hybrids, unsaved changes.
    void StartEdited()
    {
        Fill({Ferrite});
        // Must follow Fill, which puts back whatever name and flag were there before. Neither
        // setter causes a rebuild, so the counter is still 0 when the command starts.
        list.SetHybridsFile(StdPath("old.hybrids"));
        list.SetHybridChanges(true);
    }

    // Inside this struct the method hides the enum of the same name, hence the qualified parameter
    // type. Answers and file names wait in separate queues, so only the order within each queue
    // matters. A file dialog that finds its queue empty counts as cancelled.
    void Answer(qrn::Answer answer) { prompts.answers.push_back(answer); }
    void Choose(const QString &name) { prompts.fileNames.push_back(Path(name)); }
    void CancelDialog() { prompts.fileNames.push_back(std::nullopt); }

    // What was shown, in order: "M:<text>", "E:<text>" (error icon), "Q:<caption>", "F:Open"/"F:Save".
    std::vector<std::string> Trace() const
    {
        std::vector<std::string> out;
        for (const TRecordedPrompt &p : prompts.asked) {
            switch (p.kind) {
            case TRecordedPrompt::Kind::Message:
                // Any icon other than Error gives "M:". A failed save therefore traces as "M:" and
                // a failed export or import as "E:", and the expected traces rely on that
                // difference.
                out.push_back((p.icon == MessageIcon::Error ? "E:" : "M:") + p.text.toStdString());
                break;
            case TRecordedPrompt::Kind::Question: out.push_back("Q:" + p.caption.toStdString()); break;
            case TRecordedPrompt::Kind::FileDialog:
                out.push_back(p.dialog == FileDialogId::Open ? "F:Open" : "F:Save");
                break;
            // No expected trace contains an input prompt, so one that appears makes the comparison
            // fail instead of passing unseen.
            case TRecordedPrompt::Kind::Input: out.push_back("I:" + p.caption.toStdString()); break;
            }
        }
        return out;
    }
};

// Root writes into read-only folders and reads unreadable files, so a file fault is real only
// for an ordinary user: as root, the effective ids are switched to nobody for the guard's life.
class TUnprivileged {
public:
    TUnprivileged()
    {
        // An ordinary user already meets real file faults, so nothing is switched and the
        // destructor has nothing to undo. The ok flag stays false only when root could not switch,
        // and the tests then skip.
        if (geteuid() != 0) {
            ok = true;
            return;
        }
        m_gid = getegid();
        // The group goes first: once the user id is given up, the process may no longer change its
        // group. If the user switch then fails, the group is put back so that the rest of the run
        // is unaffected.
        if (setegid(65534) != 0)
            return;
        if (seteuid(65534) != 0) {
            [[maybe_unused]] int restored = setegid(m_gid);
            return;
        }
        m_dropped = ok = true;
    }
    ~TUnprivileged()
    {
        if (m_dropped) {
            // The reverse order: the user id must be root again before the group can be restored.
            // This works because only the effective ids were changed and the real user id is still
            // root.
            [[maybe_unused]] int u = seteuid(0);
            [[maybe_unused]] int g = setegid(m_gid);
        }
    }
    bool ok = false;

private:
    bool m_dropped = false;
    gid_t m_gid = 0;
};

// Every command from the same edited start: what each leaves in the flag, the current file and
// the file panel, and what it showed.
TEST(FileCommandsTest, EachEventLeavesFlagFileAndPanelAsTheTableSays)
{
    struct Row {
        const char *event;
        std::function<void(TWorld &)> run;
        bool flag;
        QString file; // relative to the world's folder; empty: no current file
        std::string panel;
        std::vector<std::string> trace;
    };
    // The flag, the current file and the panel text can disagree, which is why each has its own
    // column. After a failed load or a CSV import the current file is empty while the panel still
    // reads "old.hybrids *".
    const std::vector<Row> rows = {
        {"save succeeds", [](TWorld &w) { w.commands.btnSaveClick(); }, false, "old.hybrids", "old.hybrids", {}},
        {"save as succeeds",
         [](TWorld &w) {
             w.Choose("new.hybrids");
             w.commands.btnSaveAsClick();
         },
         false, "new.hybrids", "new.hybrids", {"F:Save"}},
        {"save dialog cancelled",
         [](TWorld &w) {
             w.CancelDialog();
             w.commands.btnSaveAsClick();
         },
         true, "old.hybrids", "old.hybrids *", {"F:Save"}},
        {"load of a hybrids file succeeds",
         [](TWorld &w) {
             w.Write("good.hybrids", FerriteFile);
             w.Answer(Answer::No);
             w.Choose("good.hybrids");
             w.commands.btnLoadClick();
         },
         false, "good.hybrids", "good.hybrids", {"Q:Save current changes", "F:Open"}},
        {"load of a hybrids file fails",
         [](TWorld &w) {
             // CSV text under a .hybrids name. The extension chooses the reader, so the text is
             // refused with a message and is not imported.
             w.Write("bad.hybrids", "Hybrid,CY,Con,Den,Mal,Rea,Res\r\n");
             w.Answer(Answer::No);
             w.Choose("bad.hybrids");
             w.commands.btnLoadClick();
         },
         true, "", "old.hybrids *",
         {"Q:Save current changes", "F:Open", "M:This does not appear to be a Quorrin Hybrids file"}},
        {"CSV import",
         [](TWorld &w) {
             w.Write("list.csv", AzuriteCsv);
             w.Answer(Answer::No);
             w.Choose("list.csv");
             w.commands.btnLoadClick();
         },
         true, "", "old.hybrids *", {"Q:Save current changes", "F:Open"}},
        {"export",
         [](TWorld &w) {
             w.Choose("out.csv");
             w.commands.btnExportClick();
         },
         true, "old.hybrids", "old.hybrids *", {"F:Save"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.event);
        // A fresh world for each row, so that no flag, file or queued answer carries over to the
        // next.
        TWorld w;
        w.StartEdited();
        row.run(w);
        EXPECT_EQ(w.list.HybridChanges(), row.flag);
        // The list holds the full path, while the panel shows the bare file name, with " *" after
        // it for unsaved changes.
        EXPECT_EQ(w.list.HybridsFile(), row.file.isEmpty() ? std::string() : w.StdPath(row.file));
        EXPECT_EQ(w.list.FilePanelText(), row.panel);
        EXPECT_EQ(w.Trace(), row.trace);
    }
}

TEST(FileCommandsTest, SaveFailureKeepsFlagAndChosenNameAndShowsNameWithoutMarker)
{
    TWorld w;
    w.StartEdited();
    w.Choose("no such folder/new.hybrids");
    EXPECT_FALSE(w.commands.SaveHybridsFile(true));
    // Entry 0 is the save dialog and entry 1 the failure message.
    ASSERT_EQ(w.prompts.asked.size(), 2u);
    const TRecordedPrompt &message = w.prompts.asked[1];
    EXPECT_THAT(message.text.toStdString(), StartsWith("Error saving hybrids: "));
    EXPECT_GT(message.text.size(), QStringLiteral("Error saving hybrids: ").size()); // the reason follows
    EXPECT_EQ(message.caption, "Quorrin Hybrids");
    EXPECT_EQ(message.icon, MessageIcon::None);
    EXPECT_TRUE(w.list.HybridChanges());
    // The chosen name becomes the current file even though the save failed, so the next plain save
    // aims at it. The flag is still set here while the panel shows the name without its marker:
    // the panel text is not worked out from the flag on each call.
    EXPECT_EQ(w.list.HybridsFile(), w.StdPath("no such folder/new.hybrids"));
    EXPECT_EQ(w.list.FilePanelText(), "new.hybrids");
}

TEST(FileCommandsTest, SavedFilesHoldTheListAndExportHoldsCsv)
{
    TWorld w;
    w.StartEdited();
    w.commands.btnSaveClick();
    EXPECT_EQ(w.Read("old.hybrids"), FerriteFile);

    w.Choose("out.csv");
    w.commands.btnExportClick();
    // The export writes the name in place of the id, then CY and the five aspects. Quantity 120
    // and status 1 are not carried over, so an exported file cannot restore the full entry.
    EXPECT_EQ(w.Read("out.csv"), "Hybrid,CY,Con,Den,Mal,Rea,Res\r\nFerrite,233,700,300,600,50,40\r\n");

    // An empty list without a current file asks for a name and is saved like any other.
    TWorld empty;
    empty.list.SetHybridChanges(true);
    empty.Choose("empty.hybrids");
    EXPECT_TRUE(empty.commands.SaveHybridsFile(false));
    EXPECT_EQ(empty.Trace(), std::vector<std::string>{"F:Save"});
    EXPECT_EQ(empty.Read("empty.hybrids"), "{\"Hybrids\":[]}");
}

TEST(FileCommandsTest, LoadReplacesTheListOrEmptiesItOnAMalformedFile)
{
    TWorld w;
    w.Write("good.hybrids", FerriteFile);
    // The flag is clear, so Load asks no question and one queued file name is enough.
    w.Choose("good.hybrids");
    w.commands.btnLoadClick();
    EXPECT_THAT(w.list.Hybrids(), ElementsAre(Ferrite));
    EXPECT_EQ(w.refreshes, 1);

    w.Write("bad.hybrids", "");
    w.list.SetHybridsFile(w.StdPath("bad.hybrids"));
    // LoadHybridsFile reads the current file directly, without a question or a dialog. Zero bytes
    // are malformed too, and the entry loaded before is dropped.
    w.commands.LoadHybridsFile();
    EXPECT_THAT(w.list.Hybrids(), IsEmpty());

    // A missing file is not an error: nothing at all happens.
    w.Fill({Ferrite});
    // Clears the prompts recorded so far, so that the empty trace below speaks for the missing
    // file alone.
    w.prompts.asked.clear();
    w.list.SetHybridsFile(w.StdPath("gone.hybrids"));
    w.commands.LoadHybridsFile();
    EXPECT_THAT(w.list.Hybrids(), ElementsAre(Ferrite));
    EXPECT_EQ(w.list.HybridsFile(), w.StdPath("gone.hybrids"));
    EXPECT_THAT(w.Trace(), IsEmpty());
}

TEST(FileCommandsTest, LoadQuestionPaths)
{
    struct Row {
        const char *path;
        bool flag;
        bool currentFile;
        std::vector<Answer> answers;
        std::vector<std::optional<QString>> fileNames;
        std::vector<std::string> trace;
        bool listReplaced;
        bool saved;
    };
    const std::optional<QString> cancel;
    // In the row with a cancelled save dialog a second name is queued but must stay unused. If the
    // load went on regardless, it would read good.hybrids and the list would change to Ferrite.
    const std::vector<Row> rows = {
        {"flag clear: straight to the dialog", false, true, {}, {"good.hybrids"}, {"F:Open"}, true, false},
        {"Cancel: nothing at all", true, true, {Answer::Cancel}, {}, {"Q:Save current changes"}, false, false},
        {"Yes with a current file saves and goes on",
         true, true, {Answer::Yes}, {"good.hybrids"}, {"Q:Save current changes", "F:Open"}, true, true},
        {"Yes without a file, save dialog cancelled: the changes are kept",
         true, false, {Answer::Yes}, {cancel, "good.hybrids"}, {"Q:Save current changes", "F:Save"}, false, false},
        {"No, then the open dialog cancelled: nothing changes",
         true, true, {Answer::No}, {cancel}, {"Q:Save current changes", "F:Open"}, false, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.path);
        TWorld w;
        w.Write("good.hybrids", FerriteFile);
        // The starting entry differs from Ferrite, so a replaced list can be told from a kept one.
        w.Fill({NewHybridData(0)});
        if (row.currentFile)
            w.list.SetHybridsFile(w.StdPath("old.hybrids"));
        w.list.SetHybridChanges(row.flag);
        // Taken after the flag is set, because the panel's marker depends on it.
        const std::string panelBefore = w.list.FilePanelText();
        w.prompts.answers.assign(row.answers.begin(), row.answers.end());
        for (const std::optional<QString> &name : row.fileNames)
            w.prompts.fileNames.push_back(name ? std::optional(w.Path(*name)) : std::nullopt);

        w.commands.btnLoadClick();

        EXPECT_EQ(w.Trace(), row.trace);
        // The setup does not write old.hybrids, so its existence alone proves that the save took
        // place.
        EXPECT_EQ(QFile::exists(w.Path("old.hybrids")), row.saved);
        if (row.listReplaced) {
            EXPECT_THAT(w.list.Hybrids(), ElementsAre(Ferrite));
            EXPECT_EQ(w.refreshes, 1);
        } else {
            EXPECT_THAT(w.list.Hybrids(), ElementsAre(NewHybridData(0)));
            EXPECT_EQ(w.list.HybridChanges(), row.flag);
            EXPECT_EQ(w.list.FilePanelText(), panelBefore);
            EXPECT_EQ(w.refreshes, 0);
        }
    }
}

// Only a name ending in ".hybrids", in exactly that case, is read as a hybrids file; the same
// hybrids text under any other name goes to the CSV import, which finds no entries in it.
TEST(FileCommandsTest, LoadReadsOnlyExactHybridsExtensionAsHybridsFile)
{
    // The two names with a folder called "my.hybrids" show that the extension is taken from the
    // file name, not from anywhere in the path.
    const struct {
        const char *name;
        bool asHybrids;
    } rows[] = {
        {"list.hybrids", true},          {"list.HYBRIDS", false}, {"list.hybrids.csv", false},
        {"list.csv", false},             {"my.hybrids/list.hybrids", true}, {"my.hybrids/list.csv", false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        TWorld w;
        w.Write(row.name, FerriteFile);
        w.Choose(row.name);
        w.commands.btnLoadClick();
        EXPECT_THAT(w.Trace(), ElementsAre("F:Open")); // no message either way
        if (row.asHybrids) {
            EXPECT_THAT(w.list.Hybrids(), ElementsAre(Ferrite));
            EXPECT_EQ(w.list.HybridsFile(), w.StdPath(row.name));
            EXPECT_EQ(w.refreshes, 1);
        } else {
            // The list was empty at the start as well, so this alone does not show that the import
            // ran. The rebuild counted below does.
            EXPECT_THAT(w.list.Hybrids(), IsEmpty());
            EXPECT_EQ(w.list.HybridsFile(), "");
            EXPECT_EQ(w.refreshes, 1); // one rebuild, by the import's replacing of the list
        }
    }
}

TEST(FileCommandsTest, CloseQuestion)
{
    struct Row {
        const char *path;
        bool flag;
        std::vector<Answer> answers;
        std::optional<QString> saveName; // offered to the save dialog; no current file
        std::vector<std::string> trace;
        bool mayClose;
        bool saved;
    };
    // A save name of nullopt queues nothing, and the save dialog then acts as cancelled. The
    // window may close after Yes only if the save succeeded; a cancelled or failed save keeps it
    // open.
    const std::vector<Row> rows = {
        {"flag clear asks nothing", false, {}, std::nullopt, {}, true, false},
        {"Cancel keeps the window", true, {Answer::Cancel}, std::nullopt, {"Q:Confirm Quit"}, false, false},
        {"No closes without saving", true, {Answer::No}, std::nullopt, {"Q:Confirm Quit"}, true, false},
        {"Yes saves and closes", true, {Answer::Yes}, "list.hybrids", {"Q:Confirm Quit", "F:Save"}, true, true},
        {"Yes, save dialog cancelled: stays open",
         true, {Answer::Yes}, std::nullopt, {"Q:Confirm Quit", "F:Save"}, false, false},
        {"Yes, save fails: stays open",
         true, {Answer::Yes}, "no such folder/list.hybrids", {"Q:Confirm Quit", "F:Save", "M:"}, false, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.path);
        TWorld w;
        // There is no current file, so a Yes has to go through the save dialog.
        w.Fill({Ferrite});
        w.list.SetHybridChanges(row.flag);
        w.prompts.answers.assign(row.answers.begin(), row.answers.end());
        if (row.saveName)
            w.Choose(*row.saveName);

        EXPECT_EQ(w.commands.FormCloseQuery(), row.mayClose);

        std::vector<std::string> trace = w.Trace();
        // The reason after the prefix comes from the system, so it is cut off and the row just
        // expects "M:".
        if (!trace.empty() && trace.back().starts_with("M:Error saving hybrids: "))
            trace.back() = "M:";
        EXPECT_EQ(trace, row.trace);
        EXPECT_EQ(w.Read("list.hybrids") == FerriteFile, row.saved);
        // Only a save clears the flag. After No the window may close while the flag is still set.
        EXPECT_EQ(w.list.HybridChanges(), row.flag && !row.saved);
    }
}

TEST(FileCommandsTest, SaveAsIntoReadOnlyFolderKeepsOldFileAndNextSaveTargetsTheSameName)
{
    TWorld w;
    // An empty list, so the old content cannot be mistaken for the Ferrite entry that the save
    // would write.
    const QByteArray oldBytes = "{\"Hybrids\":[]}";
    w.Write("ro/list.hybrids", oldBytes);
    // A temporary folder is open to its owner only. Others need to pass through it, or the save
    // would fail at this folder and not at the read-only one under test.
    QFile::setPermissions(w.dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                            QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    const QFile::Permissions readOnly = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                                        QFile::ReadOther | QFile::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(w.Path("ro"), readOnly));
    w.StartEdited();
    w.Choose("ro/list.hybrids");
    {
        // The block ends the guard before the checks, so the file is read and the permissions are
        // changed with the original ids again.
        TUnprivileged nobody;
        if (!nobody.ok)
            GTEST_SKIP() << "cannot drop privileges to make the folder unwritable";
        EXPECT_FALSE(w.commands.SaveHybridsFile(true));
    }
    ASSERT_EQ(w.Trace().size(), 2u);
    EXPECT_THAT(w.Trace()[1], StartsWith("M:Error saving hybrids: "));
    EXPECT_EQ(w.Read("ro/list.hybrids"), oldBytes);
    EXPECT_TRUE(w.list.HybridChanges());
    EXPECT_EQ(w.list.FilePanelText(), "list.hybrids");

    // With the folder writable again, Save goes to the chosen name without a dialog.
    QFile::setPermissions(w.Path("ro"), readOnly | QFile::WriteOwner);
    // Drops the dialog and the message of the failed attempt, so that an empty trace means the
    // second save asked nothing.
    w.prompts.asked.clear();
    EXPECT_TRUE(w.commands.SaveHybridsFile(false));
    EXPECT_THAT(w.Trace(), IsEmpty());
    EXPECT_EQ(w.Read("ro/list.hybrids"), FerriteFile);
    EXPECT_FALSE(w.list.HybridChanges());
}

TEST(FileCommandsTest, DialogRequests)
{
    const QStringList hybridsFirst = {"Quorrin Hybrids (*.hybrids)", "Comma Separated Values (*.csv *.txt)",
                                      "All Files (*)"};
    const QStringList csvFirst = {"Comma Separated Values (*.csv *.txt)", "Quorrin Hybrids (*.hybrids)",
                                  "All Files (*)"};
    struct Row {
        const char *command;
        // Holds a pointer to member function; calling it with the commands object runs that method
        // on it.
        std::function<void(TFileCommands &)> run;
        FileDialogId dialog;
        QString title;
        QStringList filters;
        QString selected;
        QString suffix;
        bool forSaving;
    };
    const std::vector<Row> rows = {
        {"load", &TFileCommands::btnLoadClick, FileDialogId::Open, "Open File", hybridsFirst, "", "hybrids", false},
        {"save", &TFileCommands::btnSaveClick, FileDialogId::Save, "", hybridsFirst, hybridsFirst[0], "hybrids", true},
        {"save as", &TFileCommands::btnSaveAsClick, FileDialogId::Save, "", hybridsFirst, hybridsFirst[0], "hybrids",
         true},
        // An export typed without an extension must become a CSV file, not a .hybrids one.
        {"export", &TFileCommands::btnExportClick, FileDialogId::Save, "", csvFirst, csvFirst[0], "csv", true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.command);
        TWorld w;
        // Export shows a message instead of a dialog when the list is empty, so it needs an entry.
        // Fill leaves the flag clear and no current file: Load skips its question and plain Save
        // has to ask for a name.
        w.Fill({Ferrite});
        row.run(w.commands);
        // No file name is queued, so the dialog is cancelled and the command stops after this one
        // prompt without touching a file.
        ASSERT_EQ(w.prompts.asked.size(), 1u);
        const TRecordedPrompt &p = w.prompts.asked[0];
        EXPECT_EQ(p.dialog, row.dialog);
        EXPECT_EQ(p.request.title, row.title);
        EXPECT_EQ(p.request.nameFilters, row.filters);
        EXPECT_EQ(p.request.selectFilter, row.selected);
        EXPECT_EQ(p.request.defaultSuffix, row.suffix);
        EXPECT_EQ(p.request.forSaving, row.forSaving);
    }
}

TEST(FileCommandsTest, ExportOfEmptyListOrToAnUncreatableFile)
{
    TWorld w;
    w.commands.btnExportClick();
    // An empty list is turned away before the file dialog, so the message is the only prompt.
    EXPECT_THAT(w.Trace(), ElementsAre("M:There are no hybrids to export"));
    EXPECT_EQ(w.prompts.asked[0].caption, "Quorrin Hybrids");

    TWorld failing;
    failing.Fill({Ferrite});
    failing.Choose("no such folder/out.csv");
    failing.commands.btnExportClick();
    ASSERT_EQ(failing.prompts.asked.size(), 2u);
    EXPECT_EQ(failing.prompts.asked[1].icon, MessageIcon::Error);
    EXPECT_THAT(failing.list.Hybrids(), ElementsAre(Ferrite));
}

TEST(FileCommandsTest, ImportLeavesFlagAndPanelAndEmptiesTheCurrentFile)
{
    for (const bool flag : {false, true}) {
        SCOPED_TRACE(flag ? "flag set" : "flag clear");
        TWorld w;
        w.Write("list.csv", AzuriteCsv);
        w.StartEdited();
        w.list.SetHybridChanges(flag);
        const std::string panel = w.list.FilePanelText();

        // Called directly, the import asks neither about unsaved changes nor for a file name. The
        // same path reached through Load does both.
        EXPECT_TRUE(w.commands.ImportCsvFile(w.Path("list.csv")));
        ASSERT_EQ(w.list.Hybrids().size(), 1u);
        EXPECT_EQ(w.list.Hybrids()[0].HybridID, 0);
        EXPECT_EQ(w.list.HybridChanges(), flag);
        EXPECT_EQ(w.list.FilePanelText(), panel);
        EXPECT_EQ(w.list.HybridsFile(), "");
        EXPECT_EQ(w.refreshes, 1);

        // With no current file left, Save asks for a name.
        w.commands.btnSaveClick();
        // Save finds no name queued and is cancelled, so the trace holds the dialog alone. It also
        // shows that the import before it displayed nothing.
        EXPECT_THAT(w.Trace(), ElementsAre("F:Save"));
    }
}

TEST(FileCommandsTest, ImportOfEmptyMissingOrUnreadableFile)
{
    // Text without lines gets the message; a line with no entry in it does not.
    const struct {
        const char *what;
        QByteArray bytes;
        std::vector<std::string> trace;
    } texts[] = {
        {"zero bytes", "", {"M:This file is empty"}},
        {"a mark alone", "\xEF\xBB\xBF", {"M:This file is empty"}},
        {"one line break", "\r\n", {}},
    };
    for (const auto &text : texts) {
        SCOPED_TRACE(text.what);
        TWorld w;
        w.Write("empty.csv", text.bytes);
        w.StartEdited();
        w.commands.ImportCsvFile(w.Path("empty.csv"));
        // A byte order mark does not count as text, so a file with nothing else in it is reported
        // as empty. A lone line break does count: it gets no message, though the list is emptied
        // either way.
        EXPECT_EQ(w.Trace(), text.trace);
        EXPECT_THAT(w.list.Hybrids(), IsEmpty());
        EXPECT_EQ(w.list.HybridsFile(), "");
        EXPECT_EQ(w.refreshes, 1);
    }

    TWorld missing;
    missing.StartEdited();
    missing.commands.ImportCsvFile(missing.Path("gone.csv"));
    // A missing file is left before anything is touched: the list, the current file and the
    // rebuild count stay as they were. An unreadable file, below, does empty the list.
    EXPECT_THAT(missing.list.Hybrids(), ElementsAre(Ferrite));
    EXPECT_EQ(missing.list.HybridsFile(), missing.StdPath("old.hybrids"));
    EXPECT_EQ(missing.refreshes, 0);

    // An unreadable file: the list is emptied and rebuilt once, the error reported, and Load
    // ends with the import.
    TWorld locked;
    locked.Write("locked.csv", AzuriteCsv);
    QFile::setPermissions(locked.dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                 QFile::ExeGroup | QFile::ExeOther);
    // Not even the owner may read the file, so the fault is real for an ordinary user as well as
    // for the switched root.
    QFile::setPermissions(locked.Path("locked.csv"), QFile::WriteOwner);
    // Fill is used in place of StartEdited to keep the flag clear. Load then asks no question, and
    // the two prompts are the dialog and the error.
    locked.Fill({Ferrite});
    locked.list.SetHybridsFile(locked.StdPath("old.hybrids"));
    locked.Choose("locked.csv");
    {
        TUnprivileged nobody;
        if (!nobody.ok)
            GTEST_SKIP() << "cannot drop privileges to make the file unreadable";
        locked.commands.btnLoadClick();
    }
    ASSERT_EQ(locked.prompts.asked.size(), 2u);
    EXPECT_EQ(locked.prompts.asked[1].icon, MessageIcon::Error);
    EXPECT_EQ(locked.prompts.asked[1].caption, "Quorrin Hybrids");
    EXPECT_THAT(locked.list.Hybrids(), IsEmpty());
    EXPECT_EQ(locked.list.HybridsFile(), "");
    EXPECT_EQ(locked.refreshes, 1);
}

TEST(FileCommandsTest, ErrorReportAddsFullStopAfterCharactersSortingAfterDot)
{
    // The last character decides. 'l', 'x', '5' and '/' sort after '.', so a full stop is added;
    // '!' and ')' sort before it and '.' equals it, so those texts stay as they are. Empty text
    // has no last character and stays empty.
    const struct {
        const char *text;
        const char *shown;
    } rows[] = {
        {"Disk full", "Disk full."}, {"x", "x."}, {"Error 5", "Error 5."}, {"path/", "path/."},
        {"Stop!", "Stop!"},          {"Done.", "Done."}, {"(none)", "(none)"}, {"", ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.text);
        test::TScriptedPrompts prompts;
        ShowErrorReport(prompts, QString::fromUtf8(row.text));
        ASSERT_EQ(prompts.asked.size(), 1u);
        EXPECT_EQ(prompts.asked[0].text, QString::fromUtf8(row.shown));
        EXPECT_EQ(prompts.asked[0].caption, "Quorrin Hybrids");
        EXPECT_EQ(prompts.asked[0].icon, MessageIcon::Error);
    }
}

// A list long enough that its save text (about 200 bytes an entry) and its CSV text (about 80)
// cannot be built whole within the memory left to the child.
THybridDataArray LongList() { return THybridDataArray(2'000'000, Ferrite); }
// 64 MiB. The saved text of the long list is 220,000,013 bytes, more than three times as much, so
// a save that built it whole could not succeed within this.
constexpr std::size_t Headroom = 64u << 20;
// Takes the address space left under the limit, all but about `spare` bytes of it, so that
// small allocations still succeed and a buffer of a few MB does not.
void TakeAddressSpaceBut(std::size_t spare)
{
    // The unmapped space first, then the free room inside the heap that earlier tests left.
    constexpr std::size_t block = 64u << 10;
    std::vector<void *> taken;
    // Room for the pointers is set aside first, because the vector could not grow once the memory
    // is used up. The fill loop below stops at this capacity for the same reason.
    taken.reserve(1 << 16);
    std::vector<void *> reserved;
    const auto reserve = [&reserved] {
        // Unreadable mappings count against the address-space limit without using real memory. The
        // loop runs until the limit refuses a block, and it is called again whenever space has
        // come back.
        for (void *p; (p = mmap(nullptr, block, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)) != MAP_FAILED;)
            reserved.push_back(p);
    };
    reserve();
    // Threads of earlier tests in this process left arenas with free room, which a thread of
    // the command would be given. Threads alive at once are given one arena each and fill it;
    // their small stacks come from space given back for them.
    constexpr std::size_t fillerCount = 256, fillerStack = 16u << 10;
    // Gives back 256 * 2 * (16384 + 4096) = 10,485,760 bytes, which is 160 blocks of 64 KiB, or
    // fewer if less was reserved. Without this no filler thread could get a stack.
    for (std::size_t freed = 0; freed < fillerCount * 2 * (fillerStack + 4096) && !reserved.empty(); freed += block) {
        munmap(reserved.back(), block);
        reserved.pop_back();
    }
    // None may end before all have filled theirs, or the next would be given the arena it left.
    struct TFilling {
        std::atomic<std::size_t> full{0};
        std::atomic<void *> last{nullptr};
        std::latch end{1};
    } filling;
    // Captures nothing, so that it converts to the plain function pointer pthread_create takes;
    // the shared state comes in through the argument. The blocks are not freed, since keeping the
    // arenas full is the purpose. This suits only a child process that ends soon afterwards.
    const auto fill = [](void *shared) -> void * {
        auto &filling = *static_cast<TFilling *>(shared);
        for (void *p; (p = std::malloc(block)) != nullptr;)
            filling.last.store(p, std::memory_order_relaxed); // seen, so that none is left out
        ++filling.full;
        filling.end.wait();
        return nullptr;
    };
    std::vector<pthread_t> fillers;
    // Reserved before the threads start, because they use up the memory that push_back would need
    // to grow.
    fillers.reserve(fillerCount);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // Stacks of the default size would not fit 256 times into the 10 MiB given back.
    pthread_attr_setstacksize(&attributes, fillerStack);
    // Fewer threads than planned is no error: the loop ends at the first one that cannot be
    // created, and the later steps count the threads that exist.
    for (pthread_t t; fillers.size() < fillers.capacity() && pthread_create(&t, &attributes, fill, &filling) == 0;)
        fillers.push_back(t);
    pthread_attr_destroy(&attributes);
    reserve(); // what their stacks left
    for (void *p; taken.size() < taken.capacity() && (p = std::malloc(block)) != nullptr;)
        taken.push_back(p);
    // A filler counts itself only after malloc has failed for it. Letting the threads go earlier
    // would leave free room in some arenas.
    while (filling.full < fillers.size())
        sched_yield();
    filling.end.count_down();
    for (const pthread_t t : fillers)
        pthread_join(t, nullptr);
    reserve(); // what the stack cache let go as they ended
    // Frees whole blocks up to the wanted amount: 768 KiB gives 12 blocks of 64 KiB. They come
    // from the malloc blocks and not the mappings, so the room is inside the heap, where small
    // allocations find it.
    for (std::size_t given = 0; given < spare && !taken.empty(); given += block) {
        std::free(taken.back());
        taken.pop_back();
    }
}

std::string Joined(const std::vector<std::string> &trace)
{
    std::string out;
    for (const std::string &t : trace)
        out += t + ";";
    return out;
}

TEST(FileCommandsTest, RunningOutOfMemoryFailsTheCommandAndKeepsTheList)
{
    if (test::AddressSanitized)
        GTEST_SKIP() << "an address-space limit cannot be tested under AddressSanitizer";
    // Export is pointed at old.hybrids too, so the checks on the old file and on the folder's
    // contents hold for both rows.
    const struct {
        const char *command;
        std::function<void(TWorld &)> run;
        std::string trace;
    } rows[] = {
        {"save", [](TWorld &w) { w.commands.btnSaveClick(); }, "M:Error saving hybrids: Not enough memory;"},
        {"export",
         [](TWorld &w) {
             w.Choose("old.hybrids");
             w.commands.btnExportClick();
         },
         "F:Save;E:Not enough memory.;"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.command);
        TWorld w;
        w.Write("old.hybrids", FerriteFile);
        w.StartEdited();
        // Comes after StartEdited, since Fill keeps the flag and the current file while it swaps
        // in the two million entries.
        w.Fill(LongList());
        // The limit and the used-up memory end with the child. Its list is out of the parent's
        // reach, so the state comes back as text, while the files on disk can be checked from
        // here.
        const std::string report = test::RunInChild([&] {
            if (!test::LimitAddressSpace(Headroom))
                return std::string("skip: no address-space limit");
            TakeAddressSpaceBut(768u << 10); // less than a buffer a save or an export writes through
            row.run(w);
            return Joined(w.Trace()) + (w.list.HybridChanges() ? "set|" : "clear|") +
                   std::to_string(w.list.Hybrids().size()) + "|" + w.list.HybridsFile();
        });
        if (report.rfind("skip", 0) == 0)
            GTEST_SKIP() << report;
        // For the save this reads "M:Error saving hybrids: Not enough memory;set|2000000|" and
        // then the path: flag, list and current file are all unchanged.
        EXPECT_EQ(report, row.trace + "set|2000000|" + w.StdPath("old.hybrids"));
        EXPECT_EQ(w.Read("old.hybrids"), FerriteFile);
        // Hidden files are listed too, so a partly written helper file left beside the old one
        // would be noticed.
        EXPECT_EQ(QDir(w.dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"old.hybrids"});
    }
}

TEST(FileCommandsTest, SavingALongListNeedsNoRoomForItsWholeText)
{
    if (test::AddressSanitized)
        GTEST_SKIP() << "an address-space limit cannot be tested under AddressSanitizer";
    TWorld w;
    w.Write("old.hybrids", FerriteFile);
    w.StartEdited();
    w.Fill(LongList());
    const std::string report = test::RunInChild([&] {
        if (!test::LimitAddressSpace(Headroom))
            return std::string("skip: no address-space limit");
        // The address space is not filled up here. The save has the full 64 MiB to work with and
        // must get by without holding the whole text.
        w.commands.btnSaveClick();
        return Joined(w.Trace()) + (w.list.HybridChanges() ? "set" : "clear");
    });
    if (report.rfind("skip", 0) == 0)
        GTEST_SKIP() << report;
    // No prompt comes before the flag, so the save succeeded without a message.
    EXPECT_EQ(report, "clear");
    // The one-entry file, with every further entry and its comma.
    const qint64 entryAndComma = FerriteFile.size() - qint64(sizeof("{\"Hybrids\":[]}") - 1) + 1;
    // One entry takes 123 - 14 = 109 bytes, or 110 with its comma. The file is then 123 +
    // 1,999,999 * 110 = 220,000,013 bytes.
    EXPECT_EQ(QFileInfo(w.Path("old.hybrids")).size(), FerriteFile.size() + qint64(LongList().size() - 1) * entryAndComma);
}

TEST(FileCommandsTest, ImportUnderAMemoryLimitNeedsNoSecondDecoding)
{
    if (test::AddressSanitized)
        GTEST_SKIP() << "an address-space limit cannot be tested under AddressSanitizer";
    // Short lines that make no entry: the whole text as one string per line would need several
    // times the memory left, and telling that the text has lines needs none.
    const QByteArray noEntries = QByteArray("x\r\n").repeated(4'000'000);
    // Lines that do make entries need more room for the list than is left.
    const QByteArray entries = QByteArray("Azurite,0,260,613,531,16,0\r\n").repeated(1'500'000);
    // The first text is 12,000,000 bytes and the second 42,000,000. A report of "0|" means no
    // prompt, an empty list and no current file. When memory runs out, the entries read so far are
    // dropped as well, so no partial list remains.
    const struct {
        const char *what;
        const QByteArray &bytes;
        std::string report;
    } rows[] = {
        {"lines without entries", noEntries, "0|"},
        {"more entries than memory", entries, "E:Not enough memory to read the file.;0|"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        TWorld w;
        w.Write("big.csv", row.bytes);
        w.StartEdited();
        const std::string report = test::RunInChild([&] {
            if (!test::LimitAddressSpace(Headroom))
                return std::string("skip: no address-space limit");
            w.commands.ImportCsvFile(w.Path("big.csv"));
            return Joined(w.Trace()) + std::to_string(w.list.Hybrids().size()) + "|" + w.list.HybridsFile();
        });
        if (report.rfind("skip", 0) == 0)
            GTEST_SKIP() << report;
        EXPECT_EQ(report, row.report);
    }
}

// What is at a path: a FIFO, a folder, links to them, or a link to a regular file.
enum class TNode { Fifo, Folder, LinkToFifo, LinkToFile };

void MakeNode(const TWorld &w, const QString &name, TNode node)
{
    // The system calls need the name in the file system's encoding. Links point at the fixed name
    // "target" in the world's folder, so a world has room for one link.
    const QByteArray path = QFile::encodeName(w.Path(name));
    const QByteArray target = QFile::encodeName(w.Path("target"));
    switch (node) {
    case TNode::Fifo: ASSERT_EQ(mkfifo(path.constData(), 0644), 0); break;
    case TNode::Folder: ASSERT_TRUE(QDir().mkdir(w.Path(name))); break;
    case TNode::LinkToFifo:
        ASSERT_EQ(mkfifo(target.constData(), 0644), 0);
        ASSERT_EQ(symlink(target.constData(), path.constData()), 0);
        break;
    case TNode::LinkToFile:
        w.Write("target", FerriteFile);
        ASSERT_EQ(symlink(target.constData(), path.constData()), 0);
        break;
    }
}

// The node is still what it was: nothing replaced it with a regular file.
bool NodeKept(const TWorld &w, const QString &name, TNode node)
{
    struct stat st {};
    // lstat looks at the link itself; stat would follow it and report the FIFO or the file behind
    // it. A node that has been removed counts as not kept.
    if (lstat(QFile::encodeName(w.Path(name)).constData(), &st) != 0)
        return false;
    switch (node) {
    case TNode::Fifo: return S_ISFIFO(st.st_mode);
    case TNode::Folder: return S_ISDIR(st.st_mode);
    default: return S_ISLNK(st.st_mode);
    }
}

void LoadWithoutSaving(TWorld &w)
{
    // The edited start has its flag set, so Load asks first. The caller queues the file name.
    w.Answer(Answer::No);
    w.commands.btnLoadClick();
}

TEST(FileCommandsTest, PathsThatAreNotRegularFilesAreRefusedAndLeftAsTheyWere)
{
    // For loads the extension decides the wording: a .hybrids name gets the plain "not a hybrids
    // file" message, a .csv name the error report with its reason. Both empty the list, whereas a
    // refused save or export leaves it alone.
    const struct {
        const char *what;
        TNode node;
        const char *name;
        std::function<void(TWorld &)> run;
        std::vector<std::string> trace;
        bool listEmptied; // else the edited start is kept
    } rows[] = {
        {"load of a FIFO", TNode::Fifo, "pipe.hybrids", LoadWithoutSaving,
         {"Q:Save current changes", "F:Open", "M:This does not appear to be a Quorrin Hybrids file"}, true},
        {"load of a folder", TNode::Folder, "folder.hybrids", LoadWithoutSaving,
         {"Q:Save current changes", "F:Open", "M:This does not appear to be a Quorrin Hybrids file"}, true},
        {"import of a FIFO", TNode::Fifo, "pipe.csv", LoadWithoutSaving,
         {"Q:Save current changes", "F:Open", "E:Not a regular file."}, true},
        {"import of a folder", TNode::Folder, "folder.csv", LoadWithoutSaving,
         {"Q:Save current changes", "F:Open", "E:Is a directory."}, true},
        {"save onto a FIFO", TNode::Fifo, "pipe.hybrids", [](TWorld &w) { w.commands.btnSaveAsClick(); },
         {"F:Save", "M:Error saving hybrids: Not a regular file"}, false},
        {"save onto a link to a FIFO", TNode::LinkToFifo, "link.hybrids", [](TWorld &w) { w.commands.btnSaveAsClick(); },
         {"F:Save", "M:Error saving hybrids: Not a regular file"}, false},
        {"save onto a folder", TNode::Folder, "folder.hybrids", [](TWorld &w) { w.commands.btnSaveAsClick(); },
         {"F:Save", "M:Error saving hybrids: Is a directory"}, false},
        {"export onto a FIFO", TNode::Fifo, "pipe.csv", [](TWorld &w) { w.commands.btnExportClick(); },
         {"F:Save", "E:Not a regular file."}, false},
        {"export onto a folder", TNode::Folder, "folder.csv", [](TWorld &w) { w.commands.btnExportClick(); },
         {"F:Save", "E:Is a directory."}, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        TWorld w;
        MakeNode(w, row.name, row.node);
        w.StartEdited();
        w.Choose(row.name);
        // A FIFO opened for reading or writing would block: the child ends by its alarm then.
        const std::string report = test::RunInChild(
            [&] {
                row.run(w);
                return Joined(w.Trace()) + (w.list.HybridChanges() ? "set|" : "clear|") +
                       std::to_string(w.list.Hybrids().size());
            },
            10);
        // The flag stays set in every row. The list count is 0 after a refused load and 1, the
        // Ferrite entry, after a refused save or export.
        EXPECT_EQ(report, Joined(row.trace) + "set|" + (row.listEmptied ? "0" : "1"));
        EXPECT_TRUE(NodeKept(w, row.name, row.node));
    }

    // A link to a regular file is the file the user chose: the save goes through to it.
    TWorld linked;
    MakeNode(linked, "link.hybrids", TNode::LinkToFile);
    // An empty list, so that the saved text differs from the Ferrite text already behind the link
    // and the write can be seen.
    linked.Fill({});
    linked.Choose("link.hybrids");
    linked.commands.btnSaveAsClick();
    EXPECT_THAT(linked.Trace(), ElementsAre("F:Save"));
    EXPECT_EQ(linked.Read("target"), "{\"Hybrids\":[]}");
    // The new bytes are in the target and the link is still a link, so the save did not replace
    // the link with a file of its own.
    EXPECT_TRUE(NodeKept(linked, "link.hybrids", TNode::LinkToFile));
}

TEST(FileCommandsTest, ASaveBeyondTheFileSizeLimitIsReportedAndKeepsTheOldFile)
{
    TWorld w;
    w.Write("old.hybrids", FerriteFile);
    w.StartEdited();
    // One hundred entries make 14 + 100 * 109 + 99 = 11,013 bytes, well past the limit of 4096 set
    // below, so the write has to fail partway.
    w.Fill(THybridDataArray(100, Ferrite));
    const std::string report = test::RunInChild([&] {
        // As the program does at start-up; without it the write ends the child by SIGXFSZ.
        IgnoreFileSizeLimitSignal();
        // Set inside the child, so the parent and the tests after it can still write files of any
        // size.
        const rlimit limit{4096, 4096};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return std::string("skip: no file-size limit");
        w.commands.btnSaveClick();
        return Joined(w.Trace()) + (w.list.HybridChanges() ? "set" : "clear");
    });
    if (report.rfind("skip", 0) == 0)
        GTEST_SKIP() << report;
    // With the signal ignored, the write past the limit returns an error that the save can report,
    // and the flag stays set.
    EXPECT_EQ(report, "M:Error saving hybrids: File too large;set");
    EXPECT_EQ(w.Read("old.hybrids"), FerriteFile);
    EXPECT_EQ(QDir(w.dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"old.hybrids"});
}

} // namespace
} // namespace qrn
