/*
 * Checks the CSV export byte by byte and the import entry by entry, with the two steps under the
 * import, cutting a text into lines and a line into fields, tested on their own. Import results
 * are compared with entries built by Imported, or with what ImportCsvLines makes of ReadCsvLines,
 * the line-by-line route that ImportCsvText must agree with. Exports written in parts or to a file
 * are held against WriteCsvText, whose own bytes the first test spells out.
 */
#include "files/csv_file.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "model/scoring.h"

namespace qrn {
namespace {

// Compares whole texts, so the column order, the CR LF after the last line and the header of an
// empty list are all fixed. Quantity and Status have no column.
TEST(CsvExport, GivesHeaderAndEntriesInListOrder)
{
    // The third entry's score of -7 must come out as stored, not computed anew, and its aspects
    // take in both ends of the 32-bit range, the longest numbers a field can hold.
    const THybridDataArray list = {{5, 233, {700, 300, 600, 50, 40}, 120, 1}, NewHybridData(0),
                                   {1, -7, {-1, 2147483647, -2147483648, 0, 5}, 0, 0}};
    EXPECT_EQ(WriteCsvText(list), QByteArray("Hybrid,CY,Con,Den,Mal,Rea,Res\r\n"
                                             "Ferrite,233,700,300,600,50,40\r\n"
                                             "Azurite,0,260,613,531,16,0\r\n"
                                             "Basalt,-7,-1,2147483647,-2147483648,0,5\r\n"));
    EXPECT_EQ(WriteCsvText({}), QByteArray("Hybrid,CY,Con,Den,Mal,Rea,Res\r\n"));

    // Part by part, with little room per part, the bytes are the same.
    THybridDataArray many(30, list[2]);
    // Res runs -1, 498, 997, 1496 and so on up to 14470, so the lines differ in length and end at
    // changing places in the buffer.
    for (std::size_t i = 0; i < many.size(); ++i)
        many[i].Aspects.Res = std::int32_t(i * 499) - 1; // across the small-number table's edge
    for (const THybridDataArray &l : {THybridDataArray{}, list, many}) {
        QByteArray all;
        char buffer[200];
        // The writer remembers where it stands: each call fills the buffer with the next bytes and
        // returns their count, and 0 ends the text. The thirty entries take over 1200 bytes, so
        // 200 bytes of room force several calls.
        TWriteSome parts = CsvTextParts(l);
        for (std::size_t n; (n = parts(buffer, sizeof buffer)) > 0;)
            all.append(buffer, qsizetype(n));
        EXPECT_EQ(all, WriteCsvText(l)) << l.size() << " entries";
    }
}

// Exported run by run on several threads, a long list is written as the whole text is.
TEST(CsvExport, AnExportedLongListHasTheWholeTextsBytes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("list.csv");
    // Long enough for the export to be split into runs; the loop below varies the width of the
    // lines, so that a run put in the wrong place or cut short would change the bytes.
    THybridDataArray list(120'000, NewHybridData(0));
    for (std::size_t i = 0; i < list.size(); ++i) {
        list[i].HybridID = std::int32_t(i % (HybridKindCount + 1)); // and one unknown kind
        // The products stay below 2^31 (119,999 * 7919 = 950,272,081), so the scores run from
        // -99,999 to 950,172,082 without overflow.
        list[i].CY = std::int32_t(i * 7919) - 99'999;
        // Every fifth entry gets a number near INT32_MIN, eleven characters with its sign, between
        // entries that have short ones.
        list[i].Aspects.Mal = std::int32_t(i % 5 == 0 ? INT32_MIN + std::int32_t(i) : std::int32_t(i));
    }
    for (const THybridDataArray &l : {THybridDataArray{}, list}) {
        ASSERT_EQ(SaveFileInParts(path, CsvTextParts(l)), std::nullopt);
        // Declared inside the loop, so it is closed before the next round saves to the same path.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), WriteCsvText(l)) << l.size() << " entries";
    }
}

// The number keeps the line at seven fields, but the import looks kinds up by name, and "12" names
// none, so the entry does not come back.
TEST(CsvExport, AnUnknownKindIsWrittenAsItsNumberAndSkippedOnImport)
{
    const QByteArray text = WriteCsvText({{12, 0, {1, 2, 3, 4, 5}, 0, 0}});
    EXPECT_EQ(text, QByteArray("Hybrid,CY,Con,Den,Mal,Rea,Res\r\n12,0,1,2,3,4,5\r\n"));
    EXPECT_TRUE(ImportCsvText(text).empty());
}

struct SplitCase {
    QString line;
    QStringList fields;
};

// Commas and blanks both end a field. Blanks around a comma add none, while two commas in a row
// enclose an empty one. Inside quotes commas and blanks are text and a doubled quote stands for
// one; a closing quote ends the field even when a letter follows directly, and a quote left open
// runs to the end of the line.
TEST(CsvSplit, FollowsTheSplittingRule)
{
    const QStringList seven = {"Ferrite", "233", "700", "300", "600", "50", "40"};
    // Characters such as \x01 and \x1F count as blanks here. Mind the pair of lines ending in
    // "50,": with nothing after the comma there is an empty seventh field, with a blank after it
    // there are only six.
    const SplitCase cases[] = {
        {"Ferrite,233,700,300,600,50,40", seven},
        {"Ferrite, 233 , 700,300,600,50,40", seven},
        {"Ferrite 233 700 300 600 50 40", seven},
        {"Ferrite\t233\t700\t300\t600\t50\t40", seven},
        {"  \x01\x1F Ferrite,233,700,300,600,50,40  ", seven},
        {"Ferrite,233,700,300,600,50,", {"Ferrite", "233", "700", "300", "600", "50", ""}},
        {"Ferrite,233,700,300,600,50, ", {"Ferrite", "233", "700", "300", "600", "50"}},
        {"a,,b", {"a", "", "b"}},
        {",a", {"", "a"}},
        {",", {"", ""}},
        {"Black Ferrite,1,2,3,4,5,6", {"Black", "Ferrite", "1", "2", "3", "4", "5", "6"}},
        {"\"Ferrite\",1,2,3,4,5,6", {"Ferrite", "1", "2", "3", "4", "5", "6"}},
        {"\"a, b\"\"c\",d", {"a, b\"c", "d"}},
        {"a,\"\",b", {"a", "", "b"}},
        {"\"ab\"cd,e", {"ab", "cd", "e"}},
        {"\"open, to the end", {"open, to the end"}},
        {"\"x\"\"", {"x\""}},
        {"", {}},
        {" \t ", {}},
        // Fields and blanks past the first sixteen units, where the cutting goes by whole words.
        {"abcdefghijklmnopqrstuvwxyz,ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 tail",
         {"abcdefghijklmnopqrstuvwxyz", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", "tail"}},
        {"0123456789abcdefg\th", {"0123456789abcdefg", "h"}},
        {"\"a long quoted field, with commas, past sixteen \"\"x\"\" units\",b",
         {"a long quoted field, with commas, past sixteen \"x\" units", "b"}},
        {QString::fromUtf8("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9,x"),
         {QString::fromUtf8("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"), "x"}},
    };
    for (const SplitCase &c : cases)
        EXPECT_EQ(SplitCsvLine(c.line), c.fields) << c.line.toStdString();
}

struct LinesCase {
    const char *name;
    // Texts with a zero byte are given with their length, since a plain literal would end at the
    // first zero.
    QByteArray bytes;
    QStringList lines;
};

// Encodes text as a file would hold it, byte order mark first. U+00E9 becomes E9 00 in
// little-endian order and 00 E9 in big-endian order.
QByteArray Utf16(const QString &text, bool littleEndian)
{
    QByteArray out = littleEndian ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
    for (const QChar c : text) {
        const char lo = char(c.unicode() & 0xFF), hi = char(c.unicode() >> 8);
        out.append(littleEndian ? lo : hi).append(littleEndian ? hi : lo);
    }
    return out;
}

// CR LF is one break, and a lone CR or LF is one as well. A break at the very end opens no further
// line, so "a CR LF b CR LF" has two lines, while a text of a single break has one empty line and
// a text of zero bytes has none.
TEST(CsvLines, CutsAtEveryBreakAndEndsAtNul)
{
    // In the mixed case LF ends "a", CR ends an empty line, CR LF ends "b", LF ends another empty
    // line and "c" runs to the end. Literals are split after some marks because a following "a"
    // would otherwise be read as one more hex digit of the escape.
    const LinesCase cases[] = {
        {"CR LF", "a\r\nb\r\n", {"a", "b"}},
        {"lone CR", "a\rb\r", {"a", "b"}},
        {"lone LF", "a\nb", {"a", "b"}},
        {"mixed, LF CR is two breaks", "a\n\rb\r\n\nc", {"a", "", "b", "", "c"}},
        {"empty line between breaks", "a\r\n\r\nb\r\n", {"a", "", "b"}},
        {"one break", "\r\n", {""}},
        {"zero bytes", "", {}},
        {"mark alone", "\xEF\xBB\xBF", {}},
        {"UTF-16 mark alone", "\xFF\xFE", {}},
        {"NUL ends the text", QByteArray("a\r\nb\0c\r\nd", 9), {"a", "b"}},
        {"NUL first", QByteArray("\0a", 2), {}},
        {"UTF-8 mark", "\xEF\xBB\xBF" "a,\xC3\xA9\r\n", {QString::fromUtf8("a,\xC3\xA9")}},
        {"second mark is text", "\xEF\xBB\xBF\xEF\xBB\xBF" "a", {QString(QChar(0xFEFF)) + "a"}},
        {"UTF-16 LE", Utf16(QString::fromUtf8("x\xC3\xA9\r\ny\0z", 8), true), {QString::fromUtf8("x\xC3\xA9"), "y"}},
        {"UTF-16 BE", Utf16("x\r\ny", false), {"x", "y"}},
        {"UTF-8 without a mark", "\xC3\xA9", {QString::fromUtf8("\xC3\xA9")}},
        {"mark, then NUL", QByteArray("\xEF\xBB\xBF\0a", 5), {}},
        {"UTF-16 mark and one byte", "\xFF\xFE" "a", {}},
        {"UTF-16 NUL first", QByteArray("\xFE\xFF\0\0\0a", 6), {}},
        {"breaks past sixteen bytes", "0123456789abcdefghij\r\n0123456789abcdefghijklmnopqrstuvwxyz\rk",
         {"0123456789abcdefghij", "0123456789abcdefghijklmnopqrstuvwxyz", "k"}},
        {"UTF-16 breaks past eight units", Utf16("0123456789abcdefghij\r\nk", true), {"0123456789abcdefghij", "k"}},
    };
    for (const LinesCase &c : cases) {
        const TCsvLines read = ReadCsvLines(c.bytes);
        QStringList lines;
        for (const QStringView line : read.lines)
            lines.append(line.toString());
        EXPECT_EQ(lines, c.lines) << c.name;
        // The import's empty-file check tells the same without decoding.
        EXPECT_EQ(CsvTextHasLines(c.bytes), !c.lines.isEmpty()) << c.name;
    }
}

// Builds the entry an import should give: score and status are worked out from kind and aspects,
// and Quantity is left at its default. Kind and aspects must be set before the two calls, which
// read them, and kind must be a real one, as it selects the bounds.
THybridData Imported(std::int32_t kind, TAspect aspects)
{
    THybridData h;
    h.HybridID = kind;
    h.Aspects = aspects;
    h.CY = ComputeCY(h);
    CheckHybridBounds(h);
    return h;
}

TEST(CsvImport, ReadsKindsAndAspectsWithDefaultsAndSkips)
{
    // The CY column is never taken over: 999 on the Azurite line is replaced by a computed score.
    // On that line $FFFFFFFF wraps to -1, 0x10 gives 16, x1F gives 31, and the eighth field is
    // ignored. A field that is no number falls back to its own aspect's minimum, so "abc" and the
    // empty field become 613 and 260.
    const QString text = "Hybrid,CY,Con,Den,Mal,Rea,Res\r\n"
                         "hYbRiD,1,2,3,4,5,6\r\n"            // header in any case
                         "ferrite,0,700,300,600,50,40\r\n"   // kind in any case
                         "Ferrite,0,abc,,600,50,40\r\n"      // defaults: the kind's minimums
                         "Ferrite,0,700,300,600,50\r\n"      // six fields
                         "Unobtainium,0,1,2,3,4,5\r\n"       // no such kind
                         "\r\n"
                         "Azurite,999,$FFFFFFFF, +5,\" 7\",0x10,x1F,extra\r\n"
                         "Bismuth,9,1,2,3,4,\r\n";           // empty last field: default
    // " +5" loses its blank to the split, so Den reads "+5"; the quoted " 7" keeps its leading space.
    const THybridDataArray want = {
        Imported(5, {700, 300, 600, 50, 40}),
        Imported(5, {613, 260, 600, 50, 40}),
        Imported(0, {-1, 5, 7, 16, 31}),
        Imported(2, {1, 2, 3, 4, 0}),
    };
    EXPECT_EQ(ImportCsvLines(ReadCsvLines(text.toUtf8())), want);
    EXPECT_EQ(ImportCsvText(text.toUtf8()), want);
    // Fixed values for the expected entries themselves, since Imported gets its statuses from the
    // same CheckHybridBounds that it helps to test.
    EXPECT_EQ(want[0].Status, hsSpawned);
    EXPECT_EQ(want[3].Status, hsSpawnedInvalid); // aspects below the kind's bounds
}

// Lines in and just outside the export's own form: each read alone must give what its fields
// say, far from the text's end and at it (where less than a line's reach is left).
TEST(CsvImport, LinesNearTheExportFormGiveWhatTheirFieldsSay)
{
    struct Case {
        const char *line;
        // Empty where the line must be skipped.
        std::vector<THybridData> want;
    };
    const THybridData ferrite = Imported(5, {700, 300, 600, 50, 40});
    // Aspects are counted from the third field, whatever the split made of the line: "1 2" becomes
    // two fields, so Basalt gets 2, 5, 6, 7, 8 and the 9 is left over. 2147483648 does not fit 32
    // bits and gives the minimum, as "9x" does, which turns into Basalt's 613. A kind's name must
    // match in full, so "Basal" and "Basalts" are both skipped.
    const Case cases[] = {
        {"Ferrite,233,700,300,600,50,40", {ferrite}},
        {"FERRITE,x,700,300,600,50,40", {ferrite}},
        {"fErRiTe,,700,300,600,50,40", {ferrite}},                           // empty second field
        {"Ferrite,-1234567890123,700,300,600,50,40", {ferrite}},             // second field past 8 bytes
        {"Ferrite,1234567890123456,700,300,600,50,40", {ferrite}},
        {"Ferrite,12345678901234567890123456789012345678901234567890,700,300,600,50,40", {ferrite}}, // past 64 bytes
        {"Ferrite,233,700,300,600,50,40,", {ferrite}},
        {"Ferrite,233,700,300,600,50,40,\" x \" ,  y", {ferrite}},            // later fields are not read
        {"Ferrite,233,700,300,600,50,40,xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", {ferrite}},
        {"Ferrite,233,0700,00300,000600,0000050,00000040", {ferrite}},       // up to eight digits
        {"Quartzite,1,1234,12345,123456,1234567,12345678", {Imported(6, {1234, 12345, 123456, 1234567, 12345678})}},
        {"Quartzite,1,123456789,2147483647,2147483648,0,0", {Imported(6, {123456789, 2147483647, 0, 0, 0})}},
        {"Basalt,1,+5,-5,$10,0x10,x10", {Imported(1, {5, -5, 16, 16, 16})}},
        {"Basalt,1,5 ,6,7,8,9", {Imported(1, {5, 6, 7, 8, 9})}},
        {"Basalt,1 2,5,6,7,8,9", {Imported(1, {2, 5, 6, 7, 8})}},            // a blank splits the second field
        {"Basalt,\"1,2\",5,6,7,8,9", {Imported(1, {5, 6, 7, 8, 9})}},
        {"Basalt,1\"2,5,6,7,8,9", {Imported(1, {5, 6, 7, 8, 9})}},
        {"Basalt,1,5,6,7,8,9 ", {Imported(1, {5, 6, 7, 8, 9})}},
        {"Basalt,1,5,6,7,8,9 x", {Imported(1, {5, 6, 7, 8, 9})}},
        {"Basalt,1,5,6,7,8,9x", {Imported(1, {5, 6, 7, 8, 613})}},
        {"Basalt,1,5,6,7,,9", {Imported(1, {5, 6, 7, 0, 9})}},
        {"Basalt,1,5,6,7,8", {}},
        {"Basalts,1,5,6,7,8,9", {}},
        {"Basal,1,5,6,7,8,9", {}},
        {"Basalu,1,5,6,7,8,9", {}},
        {"Hybrid,1,5,6,7,8,9", {}},
        {" Basalt,1,5,6,7,8,9", {Imported(1, {5, 6, 7, 8, 9})}},
        {"Basalt\x01,1,5,6,7,8,9", {Imported(1, {5, 6, 7, 8, 9})}},          // below the blanks' end: trimmed
        {"B\x01asalt,1,5,6,7,8,9", {}},
        {"Basalt;1,5,6,7,8,9,1", {}},
    };
    // A line that is read the usual way, so that every case is followed by more than a line's reach.
    const QByteArray filler = "Silicate,0,300,600,50,20,700\r\n";
    const THybridData silicate = Imported(8, {300, 600, 50, 20, 700});
    for (const Case &c : cases) {
        for (const char *lineEnd : {"\r\n", "\n", "\r"}) {
            const QByteArray line = QByteArray(c.line) + lineEnd;
            const QByteArray far = "Hybrid,CY,Con,Den,Mal,Rea,Res\r\n" + line + filler.repeated(4);
            std::vector<THybridData> want = c.want;
            // The four entries after the tested one also show that reading it stopped at the right
            // place: a wrong end would spoil or lose the first of them.
            want.insert(want.end(), 4, silicate);
            EXPECT_EQ(ImportCsvText(far), want) << c.line;
            EXPECT_EQ(ImportCsvLines(ReadCsvLines(far)), want) << c.line;
            want = c.want;
            want.insert(want.begin(), silicate);
            // Now the tested line comes last, once with its break and once ending with the text
            // itself.
            for (const QByteArray &last : {filler + line, filler + c.line})
                EXPECT_EQ(ImportCsvText(last), want) << c.line;
        }
    }
}

TEST(CsvImport, ALongTextReadInPartsGivesWhatItsLinesGive)
{
    // Every kind of line and break, repeated so that the text is cut into parts; the odd-sized
    // block makes the cuts fall anywhere in it.
    const QByteArray block = "Hybrid,CY,Con,Den,Mal,Rea,Res\r\n"
                             "Ferrite,233,700,300,600,50,40\r\n"
                             "\r\n\r"
                             "basalt 0 9 270 600 10 700\n"
                             "\"Bismuth\",1,$2A,,0x10,-5,7,extra\r"
                             "Nothing,1,2,3,4,5,6\n"
                             "Azurite,1,2,3,4,5\r\n"
                             "Silicate,0,1,2,3,4,\n"
                             "Regolith,0,613,16,0,531,260\r"
                             "\t Quartzite, 1 , 2 ,3,4,5,6\r\n";
    struct Case {
        std::size_t bytes;        // of text, at least
        std::size_t bytesPerPart; // 0: as an import would cut it
        unsigned threads;         // 0: as an import would use
    };
    // Three megabytes in parts of 100,000 bytes make some thirty parts. The 5000-byte texts ask
    // for parts shorter than a line, down to a single byte, where no entry may be lost or read
    // twice.
    const Case cases[] = {{3 << 20, 0, 0}, {3 << 20, 100'000, 0}, {3 << 20, 100'000, 1},
                          {5000, 1, 0},    {5000, 37, 0},         {5000, 512, 1}};
    for (const Case c : cases) {
        QByteArray text;
        // The number added after each block is a line with one field, so it yields no entry, but
        // it grows from one digit to more and shifts the blocks after it against the cuts.
        for (int i = 0; std::size_t(text.size()) < c.bytes; ++i)
            text += block + QByteArray::number(i) + "\n";
        const THybridDataArray expected = ImportCsvLines(ReadCsvLines(text));
        // Guards against a comparison of two nearly empty lists, which would pass without showing
        // anything.
        ASSERT_GT(expected.size(), c.bytes / 100);
        EXPECT_EQ(ImportCsvText(text, c.bytesPerPart, c.threads), expected)
            << c.bytes << " bytes in parts of " << c.bytesPerPart << " on " << c.threads << " threads";
    }
}

TEST(CsvImport, EveryEncodingGivesTheSameEntries)
{
    // The last line's name is no kind, so two entries remain. Its letter takes two bytes in UTF-8
    // but one unit in UTF-16.
    const QString text = QString::fromUtf8("Hybrid,CY,Con,Den,Mal,Rea,Res\r\nFerrite,233,700,300,600,50,40\r\n"
                                           "Basalt,0,9,270,600,10,700\r\n\xC3\xA9,1,2,3,4,5,6\r\n");
    const THybridDataArray plain = ImportCsvText(text.toUtf8());
    ASSERT_EQ(plain.size(), 2u);
    const QByteArray encodings[] = {"\xEF\xBB\xBF" + text.toUtf8(), Utf16(text, true), Utf16(text, false)};
    for (const QByteArray &bytes : encodings) {
        EXPECT_EQ(ImportCsvText(bytes), plain);
        EXPECT_EQ(ImportCsvLines(ReadCsvLines(bytes)), plain);
    }
}

TEST(CsvImport, ExportThenImportKeepsKindsAndAspects)
{
    // The stored scores, 1 and 0, are not what the aspects give, so the check against ComputeCY
    // below shows that the import works them out anew.
    const THybridDataArray list = {{5, 1, {700, 300, 600, 50, 40}, 120, 1}, {3, 0, {2000, 0, 0, 0, 0}, -4, 3}};
    const THybridDataArray back = ImportCsvText(WriteCsvText(list));
    ASSERT_EQ(back.size(), list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(back[i].HybridID, list[i].HybridID);
        EXPECT_EQ(back[i].Aspects, list[i].Aspects);
        EXPECT_EQ(back[i].Quantity, 0);
        EXPECT_EQ(back[i].CY, ComputeCY(list[i]));
    }
    // The source part of Status is lost on the way, as the text has no column for it: 1 comes back
    // as 0, and 3 as 2, because a Con of 2000 is still out of bounds.
    EXPECT_EQ(back[0].Status, hsSpawned);
    EXPECT_EQ(back[1].Status, hsSpawnedInvalid);
}

} // namespace
} // namespace qrn
