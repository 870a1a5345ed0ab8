/*
 * Checks that a save either puts the whole new text in place or returns a reason and leaves the
 * old file as it was, with no temporary beside it. The text is handed over in several ways: as
 * finished bytes, through a callback that builds them, through a callback that fills part after
 * part, or as items made on several threads. Each test works in a temporary folder of its own and
 * compares the file and the folder listing afterwards. Cases that need fewer rights, a small disk,
 * a memory limit or a guard against blocking run in a child process, which hands its outcome back
 * as one string. Where that string begins with "skip", the parent skips the test.
 */
#include "files/save_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>
#include <string>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/settings_store.h"
#include "tests/support/child_process.h"

namespace qrn {
namespace {

// A file that cannot be opened gives a marker text instead of empty bytes, so a vanished file
// never compares equal to an empty one.
QByteArray Contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Returns void because the ASSERT macros leave the function with a bare return. They end only this
// helper, so the calling test goes on after a failure here.
void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// The reason follows "failed: " directly, so an empty one leaves "failed: " with nothing behind
// it, which a test can search for once a separator is appended.
std::string Outcome(const std::optional<QString> &error) { return error ? "failed: " + error->toStdString() : "saved"; }

// size bytes of 'n', at most `part` of them per call.
TWriteSome NBytesInParts(std::size_t size, std::size_t part)
{
    // The lambda is mutable because its own copy of size counts down from call to call. With size
    // 10000, part 4096 and enough room it returns 4096, 4096, 1808 and then 0, which ends the
    // text.
    return [size, part](char *to, std::size_t room) mutable {
        const std::size_t n = std::min({size, part, room});
        std::memset(to, 'n', n);
        size -= n;
        return n;
    };
}

TEST(SaveFile, PartsFollowEachOtherAndAFailingPartKeepsTheOldFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("list.hybrids");
    const char *parts[] = {"{\"Hy", "brids\":", "[]}"};
    std::size_t next = 0;
    EXPECT_EQ(SaveFileInParts(path,
                              [&](char *to, std::size_t) {
                                  // The three parts are 4, 7 and 3 bytes long, 14 together. From
                                  // the fourth call on the length is 0, which tells the writer
                                  // that the text is complete.
                                  const std::size_t n = next < 3 ? std::strlen(parts[next]) : 0;
                                  // Past the last part the source falls back to parts[0], so the
                                  // index stays within the array even though 0 bytes are copied.
                                  std::memcpy(to, parts[next < 3 ? next : 0], n);
                                  ++next;
                                  return n;
                              }),
              std::nullopt);
    EXPECT_EQ(Contents(path), QByteArray("{\"Hybrids\":[]}"));

    // Memory that runs out after the first part was written: nothing of it reaches the file.
    next = 0;
    // The first call sees next at 0 and delivers 100 bytes, the second throws. The exception has
    // to come back as a returned error, not leave SaveFileInParts.
    const std::optional<QString> error = SaveFileInParts(path, [&](char *to, std::size_t) -> std::size_t {
        if (next++ > 0)
            throw std::bad_alloc();
        std::memset(to, 'x', 100);
        return 100;
    });
    EXPECT_EQ(error, NotEnoughMemoryText());
    EXPECT_EQ(Contents(path), QByteArray("{\"Hybrids\":[]}"));
    // QDir::Hidden is needed to see dot files too, since a temporary with such a name would
    // otherwise go unnoticed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"list.hybrids"});
}

// count items between a head and a tail, item i being (i % 13) + 1 copies of one letter, each
// given room for maxItemBytes; beforeItem runs before each item is put.
TTextParts LetterItems(std::size_t count, std::size_t maxItemBytes, std::function<void(std::size_t)> beforeItem = {})
{
    // The callback writes items from up to but not including to, starting at out, and returns the
    // end of what it wrote. It depends on nothing but the index, so runs can be made in any order
    // and on any thread. beforeItem is captured by value because the lambda outlives this call.
    return TTextParts("<head>", "<tail>", count, maxItemBytes, [beforeItem](char *out, std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            if (beforeItem)
                beforeItem(i);
            // An item is 1 to 13 bytes long, which fits the smallest maxItemBytes used here, 16.
            // Item 27, for example, is 27 % 13 + 1 = 2 copies of the letter at 27 % 26 = 1, so
            // "bb".
            out = std::fill_n(out, i % 13 + 1, char('a' + i % 26));
        }
        return out;
    });
}

// Builds the expected text one item after the other with the same formula as LetterItems. The two
// must change together.
QByteArray LetterText(std::size_t count)
{
    QByteArray text = "<head>";
    for (std::size_t i = 0; i < count; ++i)
        text.append(qsizetype(i % 13 + 1), char('a' + i % 26));
    return text + "<tail>";
}

// Runs of items made on several threads land in order: a few items per run, so that the runs
// go round the ring of buffers several times, and many small items per run.
TEST(SaveFile, TextPartsAreWrittenInOrder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("list.hybrids");
    // No items leaves just head and tail, and one item is the shortest text with a body. A large
    // maxItemBytes makes the room for a run hold few items, a small one makes it hold many.
    const struct {
        std::size_t count, maxItemBytes;
    } rows[] = {{0, 16}, {1, 16}, {100, 64u << 10}, {200'000, 16}, {3, 1u << 20}};
    for (const auto &row : rows) {
        SCOPED_TRACE(std::to_string(row.count) + " items of up to " + std::to_string(row.maxItemBytes));
        EXPECT_EQ(SaveFileInParts(path, LetterItems(row.count, row.maxItemBytes)), std::nullopt);
        EXPECT_EQ(Contents(path), LetterText(row.count));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"list.hybrids"});
    }
}

// Memory that runs out in the first run, in one far into the text, or in the last: the old
// file stays, whichever thread made that run.
TEST(SaveFile, TextPartsThatRunOutOfMemoryKeepTheOldFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("list.hybrids");
    WriteFile(path, "old");
    constexpr std::size_t count = 100;
    // Items 0, 60 and 99 fail in turn. The file still holds "old" at the start of each round
    // because the round before must not have replaced it.
    for (const std::size_t failing : {std::size_t(0), std::size_t(60), count - 1}) {
        SCOPED_TRACE(failing);
        // Capturing failing by reference is enough, as the loop variable lives until the save has
        // returned. Several threads may run this check at once, which is fine because it only
        // reads.
        const std::optional<QString> error = SaveFileInParts(path, LetterItems(count, 64u << 10, [&](std::size_t i) {
                                                                 if (i == failing)
                                                                     throw std::bad_alloc();
                                                             }));
        EXPECT_EQ(error, NotEnoughMemoryText());
        EXPECT_EQ(Contents(path), "old");
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"list.hybrids"});
    }
}

TEST(SaveFile, ReplacesTheWholeFileAndLeavesNoTemporary)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("list.hybrids");
    // The old text is longer than the new one, so bytes left over from writing in place without
    // truncating would show up in the comparison.
    WriteFile(path, QByteArray(1000, 'x'));
    EXPECT_EQ(SaveFileAtomically(path, "new"), std::nullopt);
    EXPECT_EQ(Contents(path), QByteArray("new"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"list.hybrids"});

    const TReadResult read = ReadWholeFile(path);
    EXPECT_EQ(read.bytes, QByteArray("new"));
    // A missing file must differ from an empty one: bytes holds no value at all, and the error
    // says why.
    const TReadResult missing = ReadWholeFile(dir.filePath("none"));
    EXPECT_FALSE(missing.bytes);
    EXPECT_FALSE(missing.error.isEmpty());
}

TEST(SaveFile, FailsWithTheReasonAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray old = "{\"Hybrids\":[]}";
    // Two different obstacles: in "locked" the folder refuses new entries, while in "loose" the
    // folder allows everything and only the file itself is read-only. A rename into "loose" would
    // succeed, so the save has to respect the permission of the file it replaces.
    const QString lockedDir = dir.filePath("locked"), looseDir = dir.filePath("loose");
    ASSERT_TRUE(QDir().mkdir(lockedDir) && QDir().mkdir(looseDir));
    const QString inLocked = lockedDir + "/list.hybrids", readOnly = looseDir + "/settings.ini";
    WriteFile(inLocked, old);
    WriteFile(readOnly, old);
    // QTemporaryDir creates its folder for the owner alone. Without this the child could not reach
    // either file after changing user, and the saves would fail for the wrong reason.
    ASSERT_EQ(chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    ASSERT_EQ(chmod(QFile::encodeName(lockedDir).constData(), 0555), 0);
    ASSERT_EQ(chmod(QFile::encodeName(looseDir).constData(), 0777), 0);
    ASSERT_EQ(chmod(QFile::encodeName(readOnly).constData(), 0444), 0);

    // Permission bits do not hold root back, so the saves run in a child that gives up its rights
    // while the parent keeps its own for the cleanup.
    const std::string report = test::RunInChild([&] {
        if (!test::DropToNobody())
            return std::string("skip: cannot drop privileges");
        TSettingsStore store;
        store.WriteInteger("frmQRNMain", "State", 0);
        return Outcome(SaveFileAtomically(inLocked, "changed")) + "|" + Outcome(SaveFileAtomically(readOnly, "changed")) +
               "|" + (store.SaveFile(readOnly) ? "saved" : "failed");
    });
    // Write permission comes back before the possible skip, because a user other than root could
    // not delete the file inside when the temporary folder is removed.
    chmod(QFile::encodeName(lockedDir).constData(), 0755);
    if (report.rfind("skip", 0) == 0)
        GTEST_SKIP() << report;
    EXPECT_EQ(report.find("saved"), std::string::npos) << report;
    // This covers the first two outcomes, which are followed by a bar. The third is the plain word
    // "failed", since SaveFile of the store returns only a bool.
    EXPECT_EQ(report.find("failed: |"), std::string::npos) << "an empty reason: " << report;
    EXPECT_EQ(Contents(inLocked), old);
    EXPECT_EQ(Contents(readOnly), old);
    EXPECT_EQ(QDir(lockedDir).entryList(QDir::Files | QDir::Hidden), QStringList{"list.hybrids"});
}

TEST(SaveFile, AFullDiskKeepsTheOldFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray mountPoint = QFile::encodeName(dir.path());
    const std::string report = test::RunInChild([&]() -> std::string {
        // A private mount namespace, with a user namespace when not root, holds a 64 KiB disk.
        if (geteuid() == 0 ? unshare(CLONE_NEWNS) != 0 : unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return "skip: no mount namespace";
        // Making the mounts private first keeps the new tmpfs from spreading to the namespace the
        // child came from. The mount goes away with the child's namespace, so the parent has
        // nothing to unmount.
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=64k") != 0)
            return "skip: cannot mount a small tmpfs";
        const QString path = dir.filePath("list.hybrids");
        const QByteArray old(20000, 'o');
        // The filler leaves less room than either new text needs: the small one fails only when
        // its buffer is flushed at commit, the large one already while it is written.
        for (const auto &[name, size] : {std::pair{"list.hybrids", 20000}, std::pair{"filler", 40000}}) {
            QFile f(dir.filePath(name));
            // QFile buffers what it is given, so only the flush shows whether the bytes found
            // room. The two files take 60000 of 65536 bytes and leave at most 5536, less than the
            // smaller new text of 10000.
            if (!f.open(QIODevice::WriteOnly) || f.write(QByteArray(size, 'o')) != size || !f.flush())
                return "skip: cannot fill the small disk";
        }
        std::string outcome;
        for (const int size : {10000, 200000}) {
            for (const int way : {0, 1, 2}) {
                // Items average 7 bytes, because 13 of them in a row hold 91, so size / 7 items
                // come close to size. For 10000 that is 1428 items with 9985 bytes, plus 12 for
                // head and tail.
                const std::optional<QString> error =
                    way == 0   ? SaveFileAtomically(path, QByteArray(size, 'n'))
                    : way == 1 ? SaveFileInParts(path, NBytesInParts(std::size_t(size), 4096))
                               : SaveFileInParts(path, LetterItems(std::size_t(size) / 7, 64));
                const bool same = Contents(path) == old;
                const QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
                // Two files are expected, the list and the filler. A third would be a temporary
                // that still takes up space on the full disk.
                outcome += Outcome(error) + (same ? "|kept" : "|changed") + (files.size() == 2 ? "|alone;" : "|leftover;");
            }
        }
        return outcome;
    });
    if (report.rfind("skip", 0) == 0)
        GTEST_SKIP() << report;
    EXPECT_EQ(report.find("saved"), std::string::npos) << report;
    EXPECT_EQ(report.find("changed"), std::string::npos) << report;
    EXPECT_EQ(report.find("leftover"), std::string::npos) << report;
    // QIODevice gives "Unknown error" when no error was recorded, so finding it means that the
    // real cause was lost on the way.
    EXPECT_EQ(report.find("Unknown error"), std::string::npos) << "no reason given: " << report;
}

// What a read or a save does with each kind of path, for a file the user chose (links followed)
// and for one the program finds by name (links refused). A blocking open ends the child by its
// alarm; nothing that is not a regular file is replaced.
TEST(SaveFile, OnlyRegularFilesAreReadOrReplaced)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto at = [&](const char *name) { return QFile::encodeName(dir.filePath(name)); };
    WriteFile(dir.filePath("file"), "old");
    ASSERT_EQ(mkfifo(at("fifo").constData(), 0644), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    ASSERT_EQ(symlink(at("file").constData(), at("link-to-file").constData()), 0);
    ASSERT_EQ(symlink(at("fifo").constData(), at("link-to-fifo").constData()), 0);
    ASSERT_EQ(symlink("/dev/zero", at("link-to-zero").constData()), 0);
    // Nothing named "gone" exists at this point, and the row that saves to it removes the file
    // again, so this link still dangles when its own rows run.
    ASSERT_EQ(symlink(at("gone").constData(), at("dangling").constData()), 0);

    const struct {
        const char *name;
        TLinks links;
        std::string read;  // "bytes", "missing" or the error
        std::string saved; // "saved" or the error; "-" when not tried (never /dev)
    } rows[] = {
        {"file", TLinks::Follow, "old", "saved"},
        {"gone", TLinks::Follow, "missing", "saved"},
        {"fifo", TLinks::Follow, "Not a regular file", "Not a regular file"},
        {"folder", TLinks::Follow, "Is a directory", "Is a directory"},
        {"link-to-file", TLinks::Follow, "old", "saved"},
        {"link-to-fifo", TLinks::Follow, "Not a regular file", "Not a regular file"},
        {"link-to-zero", TLinks::Follow, "Not a regular file", "-"},
        {"dangling", TLinks::Follow, "missing", "-"},
        {"link-to-file", TLinks::Refuse, "Is a symbolic link", "Is a symbolic link"},
        {"link-to-fifo", TLinks::Refuse, "Is a symbolic link", "Is a symbolic link"},
        {"link-to-zero", TLinks::Refuse, "Is a symbolic link", "Is a symbolic link"},
        {"dangling", TLinks::Refuse, "Is a symbolic link", "Is a symbolic link"},
        {"fifo", TLinks::Refuse, "Not a regular file", "Not a regular file"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.name) + (row.links == TLinks::Follow ? " followed" : " refused"));
        const QString path = dir.filePath(row.name);
        const std::string read = test::RunInChild(
            [&] {
                const TReadResult r = ReadWholeFile(path, row.links);
                // A missing file is told apart from other failures before the error text is used,
                // because callers may treat it as a fresh start.
                return r.bytes ? r.bytes->toStdString() : r.missing ? "missing" : r.error.toStdString();
            },
            10);
        EXPECT_EQ(read, row.read);
        if (std::string(row.saved) == "-")
            continue;
        const std::string saved = test::RunInChild([&] { return Outcome(SaveFileAtomically(path, "new", row.links)); }, 10);
        EXPECT_EQ(saved, row.saved == std::string("saved") ? "saved" : "failed: " + std::string(row.saved));
        if (saved == "saved") {
            EXPECT_EQ(Contents(path), "new");
            // Later rows expect the starting state. A file that was not there is removed again,
            // and otherwise "old" is written back, for "link-to-file" through the link into
            // "file".
            if (row.read == "missing")
                QFile::remove(path);
            else
                WriteFile(path, "old");
        }
    }
    // Every link is still a link, and the files behind the refused ones are untouched.
    struct stat st {};
    // lstat looks at the link itself. A save that followed "link-to-file" must have replaced the
    // target and not put a regular file where the link was.
    for (const char *name : {"link-to-file", "link-to-fifo", "link-to-zero", "dangling"})
        EXPECT_TRUE(lstat(at(name).constData(), &st) == 0 && S_ISLNK(st.st_mode)) << name;
    EXPECT_TRUE(lstat(at("fifo").constData(), &st) == 0 && S_ISFIFO(st.st_mode));
}

TEST(SaveFile, RunningOutOfMemoryWhileBuildingTheTextKeepsTheOldFile)
{
    if (test::AddressSanitized)
        GTEST_SKIP() << "an address-space limit cannot be tested under AddressSanitizer";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("list.hybrids");
    WriteFile(path, "old");
    const std::string report = test::RunInChild([&] {
        if (!test::LimitAddressSpace(64u << 20))
            return std::string("skip: no address-space limit");
        // The text is built inside the save, through the callable, so the failed 512 MiB
        // allocation can become a returned error. Passed as a finished QByteArray, it would throw
        // before the save had begun.
        return Outcome(SaveFileAtomically(path, [] { return QByteArray(qsizetype(512) << 20, 'x'); }));
    });
    if (report.rfind("skip", 0) == 0)
        GTEST_SKIP() << report;
    EXPECT_EQ(report, "failed: Not enough memory");
    EXPECT_EQ(Contents(path), "old");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"list.hybrids"});
}

} // namespace
} // namespace qrn
