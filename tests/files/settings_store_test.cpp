/*
 * Pins down how the settings store reads, types, changes and writes back INI text, and how it
 * treats the file behind it. Parse takes raw bytes, the Read methods look up entries by section
 * and name and turn the value into a number or flag, WriteInteger changes or appends entries, and
 * Serialize gives the text that a save is to write. Names match without regard to letter case and
 * outer blanks, and repeated sections and entries merge into the first one. The file tests load,
 * change and save with the same store, because a file whose load was refused must also survive the
 * save that follows. Those that need a memory limit, fewer rights or a guard against blocking do
 * this in a child process.
 */
#include "files/settings_store.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/child_process.h"

namespace qrn {
namespace {

// One value text with what both Read methods must make of it. An empty optional means that the
// value counts as text. In the tables below both are empty or both are set, and the flag is true
// exactly when the number is not 0.
struct TypingCase {
    const char *value;
    std::optional<std::int64_t> integer;
    std::optional<bool> flag;
};

TEST(SettingsStore, TypesEachValueWhenRead)
{
    // Whole numbers must be in plain form: no plus sign, leading zero, blank or "-0". Hex takes
    // "0x" or "$" with capital digits and no leading zero, and fills 64 bits, so sixteen F give -1
    // and a seventeenth digit makes it text. Fractions are rounded to the nearest whole number, a
    // tie going to the even one: 0.5 gives 0 and 1.5 gives 2.
    const TypingCase cases[] = {
        {"5", 5, true},
        {"0", 0, false},
        {"-12", -12, true},
        {"9223372036854775807", INT64_MAX, true},
        {"9223372036854775808", {}, {}}, // beyond the number range: text
        {"-0", {}, {}},
        {"007", {}, {}},
        {"+5", {}, {}},
        {" 5", {}, {}},
        {"5 ", {}, {}},
        {"", {}, {}},
        {"abc", {}, {}},
        {"true", 1, true},
        {"FALSE", 0, false},
        {"tRuE", 1, true},
        {"yes", {}, {}},
        {"0x1F", 31, true},
        {"$FF", 255, true},
        {"0x0", 0, false},
        {"$FFFFFFFFFFFFFFFF", -1, true},
        {"0x1f", {}, {}},
        {"0X1F", {}, {}},
        {"0x01", {}, {}},
        {"$", {}, {}},
        {"$10000000000000000", {}, {}},
        {"12.4", 12, true},
        {"12.6", 13, true},
        {"-2.6", -3, true},
        {"0.5", 0, false},
        {"1.5", 2, true},
        {".5", {}, {}},
        {"5.", {}, {}},
        {"1e3", {}, {}},
        {"1,5", {}, {}},
        {"99999999999999999999.5", {}, {}},
        {"\"5\"", {}, {}},
    };
    for (const TypingCase &c : cases) {
        TSettingsStore store;
        store.Parse(QByteArray("[s]\r\nv=") + c.value + "\r\n");
        EXPECT_EQ(store.ReadInteger("s", "v"), c.integer) << '"' << c.value << '"';
        EXPECT_EQ(store.ReadBool("s", "v"), c.flag) << '"' << c.value << '"';
    }
}

TEST(SettingsStore, ReadingRulesForLinesNamesAndDuplicates)
{
    TSettingsStore store;
    // Mixes CR LF, LF and a lone CR as line ends, and names the first section twice in different
    // letter case, so its later entry has to land in the section that is already there.
    store.Parse(";a comment\r\n"
                "early=1\r\n"                       // before any section: not kept
                "[frmQRNMain] ; trailing comment\r\n"
                "state=2\r\n"
                "Left=10;comment\r\n"
                "Top=\"a;b=c\";x\r\n"
                "Width = 600\r\n"                    // the name is found trimmed, the value " 600" is text
                "novalue\r\n"
                "n;o=3\r\n"                        // the line ends at the ";": no "=" is left
                " ;Topmost=1\r\n"                  // an indented comment
                "\r\n"
                "; another comment\n"
                "[FRMQRNMAIN]\n"
                "LEFT=20\r"
                "[Other]\n"
                "Key=Value\n");
    EXPECT_EQ(store.ReadInteger(" frmqrnmain ", "State"), 2);
    EXPECT_EQ(store.ReadInteger("frmQRNMain", " left "), 20);
    // Only names are trimmed. The blank after "=" belongs to the value, and " 600" with its blank
    // is no number.
    EXPECT_EQ(store.ReadInteger("frmQRNMain", "Width"), std::nullopt);
    EXPECT_EQ(store.ReadInteger("frmQRNMain", "early"), std::nullopt);
    EXPECT_EQ(store.ReadInteger("Missing", "State"), std::nullopt);
    // Merging and dropping lines while parsing is not a change. Only writes are meant to mark the
    // store as modified.
    EXPECT_FALSE(store.Modified());
    // Left keeps the spelling and place of its first mention but takes the later value 20.
    // Comments and lines without "=" are gone, the quoted ";" stays, and "Width " keeps the blank
    // before its "=". Every section gets an empty line before it, and all lines end in CR LF.
    EXPECT_EQ(store.Serialize(), QByteArray(";Automatically generated file. DO NOT MODIFY!!!\r\n"
                                            "\r\n"
                                            "[frmQRNMain]\r\n"
                                            "state=2\r\n"
                                            "Left=20\r\n"
                                            "Top=\"a;b=c\"\r\n"
                                            "Width = 600\r\n"
                                            "\r\n"
                                            "[Other]\r\n"
                                            "Key=Value\r\n"));
}

TEST(SettingsStore, WritesAppendAndKeepHandAddedEntries)
{
    TSettingsStore store;
    store.Parse("[Mine]\r\nFlag=True\r\nOff=false\r\nHex=$1F\r\nHalf=2.5\r\n[frmBlender]\r\nTopmost=1\r\nState=0\r\n");
    // Finds the existing section and entry despite the other letter case, so the value changes in
    // place and the first spelling, "State", stays.
    store.WriteInteger("FRMBLENDER", "state", 1);
    // A new name goes to the end of its section, and a new section, as in the next write, to the
    // end of the text.
    store.WriteInteger("frmBlender", "Left", -40);
    store.WriteInteger("frmQRNMain", "State", 0);
    store.WriteInteger("frmQRNMain", "Width", 568);
    EXPECT_TRUE(store.Modified());
    EXPECT_EQ(store.ReadInteger("frmblender", "LEFT"), -40);
    // Entries nobody read or wrote also come out in number form: True becomes 1, $1F becomes 31,
    // and 2.5 becomes 2 because the tie goes to the even number.
    EXPECT_EQ(store.Serialize(), QByteArray(";Automatically generated file. DO NOT MODIFY!!!\r\n"
                                            "\r\n[Mine]\r\nFlag=1\r\nOff=0\r\nHex=31\r\nHalf=2\r\n"
                                            "\r\n[frmBlender]\r\nTopmost=1\r\nState=1\r\nLeft=-40\r\n"
                                            "\r\n[frmQRNMain]\r\nState=0\r\nWidth=568\r\n"));
}

TEST(SettingsStore, EmptyStoreSerializesToTheWarningLine)
{
    TSettingsStore store;
    store.Parse("");
    // With no section there is no empty line either, since that line belongs to the section that
    // follows it.
    EXPECT_EQ(store.Serialize(), QByteArray(";Automatically generated file. DO NOT MODIFY!!!\r\n"));
}

TEST(SettingsStore, LoadCreatesAMissingFileAndSaveRewritesIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("settings.ini");
    TSettingsStore store;
    // A missing file counts as a successful load and is created empty. The warning line gets into
    // it only with the first save.
    ASSERT_TRUE(store.LoadFile(path));
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_EQ(QFile(path).size(), 0);

    store.WriteInteger("frmBlender", "State", 0);
    ASSERT_TRUE(store.SaveFile(path));
    TSettingsStore again;
    ASSERT_TRUE(again.LoadFile(path));
    EXPECT_EQ(again.ReadInteger("frmBlender", "State"), 0);
    // Loading what was saved and serializing it again must give the same bytes, so repeated runs
    // do not alter the file.
    EXPECT_EQ(again.Serialize(), store.Serialize());
}

TEST(SettingsStore, UnusableFilesLeaveTheStoreEmpty)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TSettingsStore store;
    // The store is filled before each failing load, so the empty reads afterwards prove that a
    // failed load drops the earlier entries and does not just add nothing.
    store.Parse("[a]\r\nb=1\r\n");
    // A folder where the file should be cannot be read; a missing folder cannot be created in.
    ASSERT_TRUE(QDir(dir.path()).mkdir("settings.ini"));
    EXPECT_FALSE(store.LoadFile(dir.filePath("settings.ini")));
    EXPECT_EQ(store.ReadInteger("a", "b"), std::nullopt);
    store.Parse("[a]\r\nb=1\r\n");
    EXPECT_FALSE(store.LoadFile(dir.filePath("missing/settings.ini")));
    EXPECT_EQ(store.ReadInteger("a", "b"), std::nullopt);
    EXPECT_FALSE(store.SaveFile(dir.filePath("missing/settings.ini")));
}

// The literal with \x9F is split before its "e" because a hex escape takes in every hex digit that
// follows, and "e" is one.
TEST(SettingsStore, BytesOfAnyEncodingSurviveByteForByte)
{
    // Latin-1 and broken UTF-8 in names and values, valid UTF-8 beside them, a mark-like byte
    // run inside a line: none of it is the program's, all of it is written back as it was.
    const QByteArray text = ";Automatically generated file. DO NOT MODIFY!!!\r\n"
                            "\r\n[Caf\xE9]\r\n"
                            "Name\xFF=\xC3\x28 value\xE9\r\n"
                            "Name\xFE=2\r\n"
                            "Stra\xC3\x9F" "e=\xEF\xBB\xBF" "x\r\n"
                            "\r\n[frmBlender]\r\n"
                            "Left=\x80\r\n"
                            "Top=7\r\n";
    TSettingsStore store;
    store.Parse(text);
    // The text already has the form Serialize writes, with warning line, empty lines and CR LF, so
    // the result can be compared byte for byte. If names were decoded with replacement characters,
    // the two that end in FF and FE would become one entry.
    EXPECT_EQ(store.Serialize(), text);
    // Names that differ only in bytes that are no text stay two names.
    EXPECT_EQ(store.ReadInteger("frmBlender", "Left"), std::nullopt);
    EXPECT_EQ(store.ReadInteger("frmBlender", "Top"), 7);
    store.WriteInteger("frmBlender", "Left", 5);
    // One write must not disturb its neighbours: only the value of Left differs from the input,
    // and all the odd bytes around it stay.
    EXPECT_EQ(store.Serialize(), QByteArray(text).replace("Left=\x80", "Left=5"));
    // Letter case and blanks of text beyond ASCII count as they do for ASCII names.
    store.Parse("[caf\xC3\xA9]\r\nx=1\r\n[ CAF\xC3\x89\xC2\xA0]\r\nX=2\r\n");
    // The second section name differs by a capital letter and ends in a no-break space (C2 A0).
    // Both have to be folded away for the sections to merge, which gives x the later value 2. Each
    // Parse also starts afresh, so nothing of the earlier text is left in the output below.
    EXPECT_EQ(store.ReadInteger(QString::fromUtf8("Caf\xC3\xA9"), "x"), 2);
    EXPECT_EQ(store.Serialize(), ";Automatically generated file. DO NOT MODIFY!!!\r\n\r\n[caf\xC3\xA9]\r\nx=2\r\n");
    // A UTF-8 mark before the first line is not part of the section's name.
    store.Parse("\xEF\xBB\xBF[frmQRNMain]\r\nState=2\r\n");
    // The same three bytes are kept when they stand inside a value, as in the first text. Only at
    // the very start are they a mark to be skipped.
    EXPECT_EQ(store.ReadInteger("frmQRNMain", "State"), 2);
}

TEST(SettingsStore, RepeatedNamesMergeWhetherTheirSectionWasReadOrNot)
{
    // Each section comes twice, and the later lines name its entries again.
    const QByteArray text = "[a]\r\nx=1\r\n[b]\r\ny=text\r\n[A]\r\n X =true\r\n[b]\r\nY=2\r\nz=$1F\r\n";
    const QByteArray warning = ";Automatically generated file. DO NOT MODIFY!!!\r\n";
    // This store is serialized without any read or write before it, so the repeated names have to
    // be merged by then without a lookup having caused it.
    TSettingsStore untouched;
    untouched.Parse(text);
    EXPECT_EQ(untouched.Serialize(), warning + "\r\n[a]\r\nx=1\r\n\r\n[b]\r\ny=2\r\nz=31\r\n");

    TSettingsStore store;
    store.Parse(text);
    // Here section b is read first and section a is written without having been read. Both orders
    // must lead to the merged entries, with y at its later value 2 and x changed in its first
    // place.
    EXPECT_EQ(store.ReadInteger("b", "y"), 2);
    store.WriteInteger("a", "X", 5);
    EXPECT_EQ(store.ReadBool("A", "x"), true);
    EXPECT_EQ(store.Serialize(), warning + "\r\n[a]\r\nx=5\r\n\r\n[b]\r\ny=2\r\nz=31\r\n");
}

// Lines of many lengths, so that their ends fall at every place of the reader's 64-byte steps,
// ended by CR LF, LF or CR, with quoted ";" and "=", comments after values and comment lines,
// and a last line without an end: each is read as on its own.
TEST(SettingsStore, LinesReadAlikeWhereverTheyEnd)
{
    const char *const ends[] = {"\r\n", "\n", "\r"};
    QByteArray text = "[s]\r\n";
    QByteArray expected = ";Automatically generated file. DO NOT MODIFY!!!\r\n\r\n[s]\r\n";
    std::vector<std::pair<QByteArray, std::optional<std::int64_t>>> reads;
    for (int i = 0; i < 300; ++i) {
        // The name grows by up to 36 letters, which together with the changing value lengths moves
        // each "=" , ";" and line end to a different offset.
        const QByteArray name = "k" + QByteArray::number(i) + QByteArray(i % 37, 'x');
        QByteArray value, rest;
        std::optional<std::int64_t> number;
        // The four kinds are a number, a quoted text with a comment, a negative number with a run
        // of ";", and plain text. Negative numbers come only from i = 2, 6, 10 and so on, so "-0",
        // which would be text, does not arise.
        switch (i % 4) {
        case 0: value = QByteArray::number(i), number = i; break;
        case 1: value = "\"a;b=" + QByteArray::number(i) + "\"", rest = ";c=1"; break;
        case 2: value = QByteArray::number(-i), number = -i, rest = ";" + QByteArray(i % 19, ';'); break;
        case 3: value = "t" + QByteArray(i % 71, 'v'); break;
        }
        // For i = 5 this adds k5xxxxx="a;b=5";c=1 ended by CR, and then a comment line of five "="
        // ended by LF. A lone CR is never followed by LF, because the next line starts with "k",
        // "l" or ";", so it cannot be taken for half of a CR LF.
        text += name + "=" + value + rest + ends[i % 3];
        if (i % 5 == 0)
            text += ";" + QByteArray(i % 67, '=') + ends[(i / 5) % 3];
        // The values are already in the form the store writes, so they are expected unchanged,
        // without the trailing comment and with CR LF whatever the input used.
        expected += name + "=" + value + "\r\n";
        reads.emplace_back(name, number);
    }
    text += "last=-7";
    expected += "last=-7\r\n";
    TSettingsStore store;
    store.Parse(text);
    for (const auto &[name, number] : reads)
        EXPECT_EQ(store.ReadInteger("s", QString::fromLatin1(name)), number) << name.constData();
    EXPECT_EQ(store.ReadInteger("s", "last"), -7);
    EXPECT_EQ(store.Serialize(), expected);
}

// A value is typed the same whether it ends the text or lies amid long lines.
TEST(SettingsStore, ValuesAreTypedAlikeWhereverTheyLie)
{
    // The limits of the 64-bit range are numbers and one step beyond is text. A fraction may have
    // a long tail, but its whole part must fit the range. -12.5 is a tie and goes to the even -12.
    const TypingCase cases[] = {
        {"9223372036854775807", INT64_MAX, true},
        {"-9223372036854775808", INT64_MIN, true},
        {"-9223372036854775809", {}, {}},
        {"1234567890123456789", 1234567890123456789, true},
        {"12345678901234567890", {}, {}},
        {"-100000000", -100000000, true},
        {"00", {}, {}},
        {"-", {}, {}},
        {"$7FFFFFFFFFFFFFFF", INT64_MAX, true},
        {"0xABCDEF", 0xABCDEF, true},
        {"-12.5", -12, true},
        {"1.2.3", {}, {}},
        {"falsE", 0, false},
        {"true ", {}, {}},
        {"12345678901234567890123.5", {}, {}},
        {"0.0000000000000000000000001", 0, false},
    };
    // A comment line of 63 bytes, so the value starts at offset 70, after the 7 bytes of the
    // section line and "v=".
    const QByteArray around = ";" + QByteArray(60, '-') + "\r\n";
    for (const TypingCase &c : cases) {
        // As the last bytes of the text the value has nothing behind it that the reader could look
        // at. In the other round a line end and two long comment lines follow, and the result must
        // be the same.
        for (const bool last : {true, false}) {
            TSettingsStore store;
            store.Parse(around + "[s]\r\nv=" + c.value + (last ? "" : "\r\n" + around + around));
            EXPECT_EQ(store.ReadInteger("s", "v"), c.integer) << '"' << c.value << '"' << last;
            EXPECT_EQ(store.ReadBool("s", "v"), c.flag) << '"' << c.value << '"' << last;
        }
    }
}

TEST(SettingsStore, ManySectionsAndEntriesAreFoundWhateverTheirLetterCase)
{
    QByteArray text;
    for (int s = 0; s < 40; ++s) {
        text += "[Section" + QByteArray::number(s) + "]\r\n";
        // The value s * 1000 + e is different for every pair, as e stays below 200, so an entry
        // found in the wrong section shows at once.
        for (int e = 0; e < 200; ++e)
            text += "Key" + QByteArray::number(e) + "=" + QByteArray::number(s * 1000 + e) + "\r\n";
    }
    // The same names again, in other letter case and with blanks: one section, one entry each.
    for (int s = 0; s < 40; s += 3)
        text += "[ SECTION" + QByteArray::number(s) + " ]\r\n key" + QByteArray::number(s) + " =-1\r\n";
    TSettingsStore store;
    store.Parse(text);
    // Every third section had the entry with its own number set to -1. Stepping by 7 meets such an
    // entry at sections 0 and 21. The other reads must still give the first value.
    for (int s = 0; s < 40; ++s)
        for (int e = 0; e < 200; e += 7)
            EXPECT_EQ(store.ReadInteger(QString(" section%1").arg(s), QString("KEY%1 ").arg(e)),
                      s % 3 == 0 && e == s ? -1 : s * 1000 + e)
                << s << " " << e;
    EXPECT_EQ(store.ReadInteger("Section40", "Key0"), std::nullopt);
    const QByteArray written = store.Serialize();
    // The input has 54 section lines, 40 plus 14 repeated ones, so a count of 40 shows that the
    // repeated ones were merged.
    EXPECT_EQ(written.count("\r\n["), 40);
    EXPECT_TRUE(written.contains("\r\n[Section39]\r\nKey0=39000\r\n"));
    EXPECT_TRUE(written.contains("\r\n[Section1]\r\nKey0=1000\r\nKey1=1001\r\n"));
    EXPECT_TRUE(written.contains("\r\n[Section6]\r\nKey0=6000\r\n"));
    // The overwritten entry stays between its old neighbours and is not moved to the end of the
    // section.
    EXPECT_TRUE(written.contains("Key5=6005\r\nKey6=-1\r\nKey7=6007\r\n"));
}

// settings.ini is found by name in the working folder: anything there but a regular file (a link
// to a user's file, a FIFO, a link to /dev/zero, a folder) is neither read, created nor written,
// and nothing blocks or reads forever.
TEST(SettingsStore, OnlyARegularFileOrNothingIsReadOrWritten)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto at = [&](const QString &name) { return QFile::encodeName(dir.filePath(name)); };
    const QByteArray profile = "[frmQRNMain]\r\nState=2\r\n";
    {
        // The file is closed at the end of this block, so the profile is fully written before a
        // child tries to reach it through the link.
        QFile f(dir.filePath("profile"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(profile) == profile.size());
    }
    const struct {
        const char *what;
        // The return type is void because the ASSERT macros inside the lambdas need it.
        std::function<void(const QByteArray &path)> make;
    } rows[] = {
        {"link to a file", [&](const QByteArray &p) { ASSERT_EQ(symlink(at("profile").constData(), p.constData()), 0); }},
        {"dangling link", [&](const QByteArray &p) { ASSERT_EQ(symlink(at("created").constData(), p.constData()), 0); }},
        {"link to /dev/zero", [&](const QByteArray &p) { ASSERT_EQ(symlink("/dev/zero", p.constData()), 0); }},
        {"FIFO", [&](const QByteArray &p) { ASSERT_EQ(mkfifo(p.constData(), 0644), 0); }},
        {"folder", [&](const QByteArray &p) { ASSERT_EQ(mkdir(p.constData(), 0755), 0); }},
    };
    int n = 0;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        // Each row gets its own file name, so what an earlier row made neither has to be removed
        // nor gets in the way.
        const QString name = QString("settings%1.ini").arg(n++);
        row.make(at(name));
        struct stat before {};
        ASSERT_EQ(lstat(at(name).constData(), &before), 0);
        const std::string report = test::RunInChild(
            [&] {
                TSettingsStore store;
                const bool loaded = store.LoadFile(dir.filePath(name));
                // Had the link to the profile been followed, State would be 2 here. The write that
                // follows gives the store a change, so the save has a reason to touch the path.
                const bool empty = !store.ReadInteger("frmQRNMain", "State");
                store.WriteInteger("frmQRNMain", "State", 0);
                const bool saved = store.SaveFile(dir.filePath(name));
                return std::string(loaded ? "loaded" : "refused") + (empty ? "|empty" : "|read") +
                       (saved ? "|saved" : "|kept");
            },
            10);
        EXPECT_EQ(report, "refused|empty|kept");
        struct stat after {};
        ASSERT_EQ(lstat(at(name).constData(), &after), 0);
        // Mode and inode of the entry itself, taken with lstat, must be the same as before. A file
        // renamed over the link or FIFO would have a different inode and type.
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_ino, before.st_ino);
    }
    QFile f(dir.filePath("profile"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), profile);
    // The dangling link points to this name, so a load or save that created its file through the
    // link would have left it here.
    EXPECT_FALSE(QFile::exists(dir.filePath("created")));
}

// A settings.ini that is there but could not be read (no read permission, too little memory)
// holds the user's entries all the same: the rewrite at exit does not replace it.
TEST(SettingsStore, AFileThatCouldNotBeReadIsNotReplaced)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString unreadable = dir.filePath("unreadable.ini"), large = dir.filePath("large.ini");
    const QByteArray kept = "[Mine]\r\nKey=Value\r\n";
    // The text is 8 + 8,000,000 * 11 = 88,000,008 bytes long, a large share of the 120 MiB limit
    // that the child sets before loading it.
    const QByteArray many = QByteArray("[Mine]\r\n") + QByteArray("Key=Value\r\n").repeated(8'000'000);
    for (const auto &[path, bytes] : {std::pair{unreadable, kept}, std::pair{large, many}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    }
    // The folder allows any user to create and rename, and the file itself is writable but not
    // readable. No write permission therefore stands in the way of a replacement, and the refusal
    // has to come from the store.
    ASSERT_EQ(chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    ASSERT_EQ(chmod(QFile::encodeName(unreadable).constData(), 0222), 0);
    // Load, change and save go through one store, because the save can only know from that store
    // that the load was refused.
    const auto tryFile = [](const QString &path) {
        TSettingsStore store;
        const bool loaded = store.LoadFile(path);
        store.WriteInteger("frmQRNMain", "State", 0);
        return std::string(loaded ? "loaded" : "refused") + (store.SaveFile(path) ? "|saved" : "|kept");
    };
    const std::string asNobody = test::RunInChild([&] {
        // The group goes first, since changing it needs the rights that setuid gives up. A user
        // other than root stays as is, because mode 0222 denies reading to the owner as well.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            return std::string("skip: cannot drop privileges");
        return tryFile(unreadable);
    });
    // A skip here leaves out just this check, as the part with the large file does not depend on
    // changing the user.
    if (asNobody.rfind("skip", 0) != 0) {
        EXPECT_EQ(asNobody, "refused|kept");
    }
    // The parent needs read permission again to compare the bytes when it does not run as root.
    chmod(QFile::encodeName(unreadable).constData(), 0644);
    QFile f(unreadable);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), kept);

    if (test::AddressSanitized)
        GTEST_SKIP() << "an address-space limit cannot be tested under AddressSanitizer";
    const std::string limited = test::RunInChild([&] {
        if (!test::LimitAddressSpace(120u << 20))
            return std::string("skip: no address-space limit");
        return tryFile(large);
    });
    if (limited.rfind("skip", 0) == 0)
        GTEST_SKIP() << limited;
    EXPECT_EQ(limited, "refused|kept");
    // The size is enough to tell the files apart, since a rewritten one would hold only a few
    // short lines, and the 88 MB need not be read back.
    EXPECT_EQ(QFile(large).size(), many.size());
}

} // namespace
} // namespace qrn
