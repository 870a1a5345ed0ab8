#include "files/hybrids_file.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <climits>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace qrn {
namespace {

const std::string FerriteEntry =
    R"({"HybridID":5,"CY":233,"Quantity":120,"Status":1,"Aspects":{"Con":700,"Den":300,"Mal":600,"Rea":50,"Res":40}})";

THybridData Ferrite()
{
    return {5, 233, {700, 300, 600, 50, 40}, 120, 1};
}

std::string Doc(const std::string &entries) { return R"({"Hybrids":[)" + entries + "]}"; }

// One entry with CY replaced by the given JSON value; Ferrite otherwise.
std::string WithCY(const std::string &value)
{
    return Doc(R"({"HybridID":5,"CY":)" + value +
               R"(,"Quantity":120,"Status":1,"Aspects":{"Con":700,"Den":300,"Mal":600,"Rea":50,"Res":40}})");
}

TEST(HybridsFileWrite, GivesTheExactBytes)
{
    EXPECT_EQ(WriteHybridsText({}), QByteArray("{\"Hybrids\":[]}"));
    const QByteArray one = WriteHybridsText({Ferrite()});
    EXPECT_EQ(one.size(), 123);
    EXPECT_EQ(one.toStdString(), Doc(FerriteEntry));
    EXPECT_EQ(WriteHybridsText({Ferrite(), Ferrite()}).toStdString(), Doc(FerriteEntry + "," + FerriteEntry));
}

// What a parts writer gives, concatenated, when each call has `room` bytes.
QByteArray Concatenated(TWriteSome parts, std::size_t room)
{
    QByteArray all;
    std::string buffer(room, '\0');
    for (std::size_t n; (n = parts(buffer.data(), room)) > 0;)
        all.append(buffer.data(), qsizetype(n));
    return all;
}

TEST(HybridsFileWrite, PartsGiveTheSameBytesAsTheWholeText)
{
    THybridDataArray many(40, Ferrite());
    for (std::size_t i = 0; i < many.size(); ++i)
        many[i].Quantity = std::int32_t(i * 997) - 9999; // across the small-number table's edge
    many[3].CY = INT32_MIN;
    many[4].CY = INT32_MAX;
    for (const THybridDataArray &list : {THybridDataArray{}, THybridDataArray{Ferrite()}, many})
        for (const std::size_t room : {std::size_t(300), std::size_t(1000), SavePartBytes})
            EXPECT_EQ(Concatenated(HybridsTextParts(list), room), WriteHybridsText(list))
                << list.size() << " entries, room " << room;
}

// Saved run by run on several threads, a list long enough to go round the ring of buffers
// several times is written as the whole text is.
TEST(HybridsFileWrite, ASavedLongListHasTheWholeTextsBytes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("list.hybrids");
    THybridDataArray list(50'000, Ferrite());
    for (std::size_t i = 0; i < list.size(); ++i) {
        list[i].Quantity = std::int32_t(i * 7919) - 99'999;
        list[i].Aspects.Res = std::int32_t(i % 3 == 0 ? INT32_MIN + std::int32_t(i) : std::int32_t(i));
    }
    for (const THybridDataArray &l : {THybridDataArray{}, THybridDataArray{Ferrite()}, list}) {
        ASSERT_EQ(SaveFileInParts(path, HybridsTextParts(l)), std::nullopt);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), WriteHybridsText(l)) << l.size() << " entries";
    }
}

TEST(HybridsFileWrite, RoundTripKeepsOddValuesUnchanged)
{
    const THybridDataArray odd = {
        {0, 999, {0, 0, 0, 0, 0}, -5, 3},                                        // stale CY, negative quantity
        {8, INT32_MIN, {INT32_MAX, INT32_MIN, -1, 1000000, 7}, INT32_MAX, 2},     // extremes
        Ferrite(),
    };
    const QByteArray text = WriteHybridsText(odd);
    EXPECT_EQ(ReadHybridsText(text.toStdString()), odd);
    EXPECT_NE(text.indexOf("-2147483648"), -1);
}

TEST(HybridsFileRead, ALongListReadsBackAcrossChunks)
{
    THybridDataArray list(1300, Ferrite());
    for (std::size_t i = 0; i < list.size(); ++i)
        list[i].Quantity = std::int32_t(i);
    const std::string text = WriteHybridsText(list).toStdString();
    EXPECT_EQ(ReadHybridsText(text), list);
    // Many chunks on several threads, streamed through a window far smaller than the text.
    EXPECT_EQ(ReadHybridsTextInChunks(text, 7, 4, 1000), list);
    // A fault far down the list, in a later chunk, still refuses the whole file.
    std::string faulty = text;
    faulty.replace(faulty.rfind("\"Status\":1"), 10, "\"Status\":7");
    EXPECT_EQ(ReadHybridsText(faulty), std::nullopt);
    EXPECT_EQ(ReadHybridsTextInChunks(faulty, 7, 4, 1000), std::nullopt);
}

// Entries in the written form are read in runs, several threads each from a place where one
// seems to start; every way of cutting the run must give the whole reading's answer.
TEST(HybridsFileRead, RunsOfTheWrittenFormGiveTheWholeReading)
{
    THybridDataArray list(2000, Ferrite());
    for (std::size_t i = 0; i < list.size(); ++i)
        list[i].Quantity = std::int32_t(i);
    const std::string written = WriteHybridsText(list).toStdString();
    const std::string entry = WriteHybridsText({list[1234]}).toStdString().substr(12);
    const auto withEntry = [&](const std::string &replacement) {
        std::string text = written;
        return text.replace(text.find(entry.substr(0, entry.size() - 2)), entry.size() - 2, replacement);
    };
    std::string other = written;
    other.replace(other.size() - 1, 1, R"(,"Other":)" + written.substr(11, written.size() - 12) + "}");
    const std::string texts[] = {
        written,
        withEntry(R"({"Aspects":{"Con":700},"HybridID":5})"),        // another form amid the run
        withEntry(R"({"Aspects":{},"x":[0,)" + FerriteEntry + "]}"), // the form's start nested deeper
        withEntry(std::string(FerriteEntry).replace(FerriteEntry.find(R"("Status":1)"), 10, R"("Status":7)")),
        withEntry(std::string(FerriteEntry).replace(12, 1, "9")), // kind 9 in the written form
        other,                                                    // a written list after Hybrids
        R"({"Other":)" + written.substr(11, written.size() - 12) + R"(,"Hybrids":[)" + FerriteEntry + "]}",
    };
    for (const std::string &text : texts) {
        const auto whole = ReadHybridsTextInChunks(text, 0);
        EXPECT_EQ(ReadHybridsText(text), whole);
        for (const unsigned threads : {1, 3, 8})
            for (const std::size_t window : {std::size_t(0), std::size_t(4096)})
                for (const std::size_t perChunk : {std::size_t(1), std::size_t(512)})
                    EXPECT_EQ(ReadHybridsTextInChunks(text, perChunk, threads, window), whole)
                        << "threads " << threads << ", window " << window << ", chunks of " << perChunk << ", text of "
                        << text.size() << " bytes";
    }
    EXPECT_EQ(ReadHybridsTextInChunks(texts[0], 0), list);
    EXPECT_EQ(ReadHybridsTextInChunks(texts[3], 0), std::nullopt);
    EXPECT_EQ(ReadHybridsTextInChunks(texts[4], 0), std::nullopt);
}

// Amid a long run of the written form, an entry whose number is in some other form must be
// read as the whole reading reads it, wherever the number lies in the entry.
TEST(HybridsFileRead, NumbersAmidTheWrittenFormGiveTheWholeReading)
{
    const std::string written = WriteHybridsText(THybridDataArray(1500, Ferrite())).toStdString();
    const std::string numbers[] = {
        "0",   "-0", "07",         "00",         "-",           "--1",        "1-2",         "7-",          "1.5",
        "5e1", "1 ", "2147483648", "4294967297", "-2147483648", "9999999999", "12345678901", "-12345678901",
        "9999", "10000", "-1", "0009", "-07"};
    const std::string fields[] = {R"("CY":233)",  R"("HybridID":5)", R"("Quantity":120)", R"("Status":1)",
                                  R"("Con":700)", R"("Den":300)",    R"("Res":40)"};
    for (const std::string &field : fields)
        for (const std::string &number : numbers) {
            std::string text = written;
            const std::size_t at = text.find(field, text.size() / 2);
            const std::size_t colon = field.find(':') + 1;
            text.replace(at + colon, field.size() - colon, number);
            EXPECT_EQ(ReadHybridsText(text), ReadHybridsTextInChunks(text, 0)) << field << " as " << number;
        }
}

// Amid a long run of the written form, an entry with any one byte changed, dropped or doubled
// must be read as the whole reading reads it: each literal, digit and sign of the entry is
// where a reader that places the literals by the numbers' lengths can go wrong.
TEST(HybridsFileRead, EveryByteOfAnEntryChangedGivesTheWholeReading)
{
    const THybridData entries[] = {
        Ferrite(),
        {8, -1204, {1, 9999, 10, 999, 5}, 0, 3}, // a negative CY, numbers of every short length
    };
    for (const THybridData &h : entries) {
        THybridDataArray list(300, h);
        const std::string written = WriteHybridsText(list).toStdString();
        const std::string entry = WriteHybridsText({h}).toStdString().substr(12, written.size() / 300 - 1);
        const std::size_t at = written.find(entry, written.size() / 2);
        std::size_t changed = 0;
        for (std::size_t i = 0; i < entry.size(); ++i) {
            std::vector<std::string> texts = {std::string(written).erase(at + i, 1),
                                              std::string(written).insert(at + i, 1, written[at + i])};
            for (const char c : std::string_view("09-,:}\" x"))
                if (c != written[at + i])
                    texts.push_back(std::string(written).replace(at + i, 1, 1, c));
            for (const std::string &text : texts) {
                const auto whole = ReadHybridsTextInChunks(text, 0);
                changed += whole != list;
                EXPECT_EQ(ReadHybridsText(text), whole) << "byte " << i << " of " << entry << " in " << text.substr(at, 130);
                EXPECT_EQ(ReadHybridsTextInChunks(text, 512, 1), whole) << "byte " << i << ", one thread";
            }
        }
        EXPECT_GT(changed, 5 * entry.size()); // most changes give another list, or none
    }
}

// Written lists of numbers of every length, sign and place in an entry read back as they were,
// on one thread and on several.
TEST(HybridsFileRead, ManyKindsOfNumbersReadBackAsWritten)
{
    std::mt19937 rng(11);
    const std::int32_t edges[] = {0, -1, 9, 10, 99, 999, 1000, 9999, 10000, -9999, INT32_MAX, INT32_MIN};
    const auto number = [&] {
        switch (rng() % 4) {
        case 0: return edges[rng() % std::size(edges)];
        case 1: return std::int32_t(rng() % 10000);
        case 2: return std::int32_t(rng() % 2000) - 1000;
        default: return std::int32_t(rng()) >> (rng() % 32);
        }
    };
    THybridDataArray list(3000);
    for (THybridData &h : list) {
        h = {std::int32_t(rng() % HybridKindCount), number(), {number(), number(), number(), number(), number()},
             number(), std::int32_t(rng() % 4)};
    }
    const std::string text = WriteHybridsText(list).toStdString();
    for (const unsigned threads : {1, 8})
        EXPECT_EQ(ReadHybridsTextInChunks(text, 512, threads), list) << threads << " threads";
}

// Read by position on several threads, a slice of the window that comes back short must not
// let the slices after it count: the text must come out as one read after the other gives it.
TEST(HybridsFileRead, ShortReadsByPositionGiveTheSameList)
{
    THybridDataArray list(3000, Ferrite());
    for (std::size_t i = 0; i < list.size(); ++i)
        list[i].Quantity = std::int32_t(i);
    const std::string text = WriteHybridsText(list).toStdString();
    // Short by an amount that depends on the position, so slices end short at varying places.
    const auto stingy = [&](char *to, qint64 room, qint64 at) -> qint64 {
        const std::size_t start = std::min(text.size(), std::size_t(at));
        const std::size_t n = std::min({text.size() - start, std::size_t(room), std::size_t(1 + at % 50000)});
        std::memcpy(to, text.data() + start, n);
        return qint64(n);
    };
    const auto never = [](char *, qint64) -> qint64 { return -1; }; // by position only
    for (const unsigned threads : {0, 3, 8})
        for (const std::size_t window : {std::size_t(0), std::size_t(4096), std::size_t(100000)})
            EXPECT_EQ(ReadHybridsStream(never, {0, threads, window, text.size(), stingy}), list)
                << "threads " << threads << ", window " << window;
    // A read that fails refuses the text, whichever slice it was.
    const auto failing = [&](char *to, qint64 room, qint64 at) -> qint64 {
        return at + room > qint64(text.size() / 2) ? -1 : stingy(to, room, at);
    };
    EXPECT_EQ(ReadHybridsStream(never, {0, 3, 0, text.size(), failing}), std::nullopt);
}

// A file whose size changed between asking for it and reading it: the size announced only
// sizes the first read, and the text is what the reads give.
TEST(HybridsFileRead, ATextOfAnotherSizeThanAnnouncedGivesItsOwnList)
{
    THybridDataArray list(3000, Ferrite());
    for (std::size_t i = 0; i < list.size(); ++i)
        list[i].Quantity = std::int32_t(i);
    const std::string text = WriteHybridsText(list).toStdString();
    const auto readAt = [&](char *to, qint64 room, qint64 at) -> qint64 {
        const std::size_t start = std::min(text.size(), std::size_t(at));
        const std::size_t n = std::min(text.size() - start, std::size_t(room));
        std::memcpy(to, text.data() + start, n);
        return qint64(n);
    };
    const auto never = [](char *, qint64) -> qint64 { return -1; };
    for (const std::size_t announced : {std::size_t(1), text.size() / 3, text.size() - 1, text.size() + 1000})
        for (const unsigned threads : {0, 3, 8})
            EXPECT_EQ(ReadHybridsStream(never, {0, threads, 0, announced, readAt}), list)
                << "announced " << announced << ", threads " << threads;
}

struct ReadCase {
    const char *name;
    std::string text;
    std::optional<THybridDataArray> expected;
};

void PrintTo(const ReadCase &c, std::ostream *os) { *os << c.name; }

class HybridsFileRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(HybridsFileRead, AcceptsOrRefuses)
{
    const ReadCase &c = GetParam();
    EXPECT_EQ(ReadHybridsText(c.text), c.expected) << c.name;
    // Chunked or whole, on one thread or several, through a tiny window or a large one, the
    // reading is the same.
    for (const std::size_t perChunk : {0, 1, 2})
        for (const unsigned threads : {1, 3})
            for (const std::size_t window : {16, 0})
                EXPECT_EQ(ReadHybridsTextInChunks(c.text, perChunk, threads, window), c.expected)
                    << c.name << ", chunks of " << perChunk << ", threads " << threads << ", window " << window;
}

THybridData FerriteCY(std::int32_t cy)
{
    THybridData h = Ferrite();
    h.CY = cy;
    return h;
}

const std::optional<THybridDataArray> Refused = std::nullopt;
const THybridDataArray None = {};

std::string Indented()
{
    std::string s = "{\r\n\t\"Hybrids\" : [\r\n\t\t" + FerriteEntry + "\r\n\t]\r\n}\r\n";
    return s;
}

std::string WithControlBytes()
{
    // Every byte 1..31 and NUL between tokens; a string keeping an escaped quote and backslash.
    std::string ws;
    for (int b = 0; b <= 32; ++b)
        ws.push_back(static_cast<char>(b));
    return ws + "{" + ws + R"("Note\"\\":"x y",)" + ws + R"("Hybrids")" + ws + ":" + ws + "[" + ws + FerriteEntry +
           ws + "]" + ws + "}" + ws;
}

std::string Nested(int depth) { return R"({"Hybrids":)" + std::string(depth, '[') + std::string(depth, ']') + "}"; }

INSTANTIATE_TEST_SUITE_P(
    Documents, HybridsFileRead,
    ::testing::Values(
        ReadCase{"compact", Doc(FerriteEntry), THybridDataArray{Ferrite()}},
        ReadCase{"empty list", Doc(""), None},
        ReadCase{"indented with CR LF and tabs", Indented(), THybridDataArray{Ferrite()}},
        ReadCase{"with the UTF-8 mark", "\xEF\xBB\xBF" + Doc(FerriteEntry), THybridDataArray{Ferrite()}},
        ReadCase{"mark and indented", "\xEF\xBB\xBF" + Indented(), THybridDataArray{Ferrite()}},
        ReadCase{"control bytes as whitespace", WithControlBytes(), THybridDataArray{Ferrite()}},
        ReadCase{"a lone form feed at the end", Doc(FerriteEntry) + "\f", THybridDataArray{Ferrite()}},
        ReadCase{"a lone vertical tab first", "\v" + Doc(FerriteEntry), THybridDataArray{Ferrite()}},
        ReadCase{"control byte inside a string stays", "{\"Hybrids\":[],\"a\":\"\x01\"}", Refused},
        ReadCase{"zero bytes", "", Refused},
        ReadCase{"the mark alone", "\xEF\xBB\xBF", Refused},
        ReadCase{"blanks alone", " \r\n", Refused},
        ReadCase{"UTF-16 mark", "\xFF\xFE{}", Refused},
        ReadCase{"root is a list", "[" + Doc("") + "]", Refused},
        ReadCase{"no Hybrids", R"({"Other":[]})", Refused},
        ReadCase{"lower-case hybrids", R"({"hybrids":[]})", Refused},
        ReadCase{"Hybrids is 7", R"({"Hybrids":7})", None},
        ReadCase{"Hybrids is a string", R"({"Hybrids":"x"})", None},
        ReadCase{"Hybrids is null", R"({"Hybrids":null})", None},
        ReadCase{"Hybrids is {}", R"({"Hybrids":{}})", None},
        ReadCase{"Hybrids is an object with members", R"({"Hybrids":{"a":1}})", Refused},
        ReadCase{"a long root string with brackets, commas and escapes",
                 R"({"a":"0123456789[,]{\"x\\\"}]0123456789","Hybrids":[)" + FerriteEntry + "]}",
                 THybridDataArray{Ferrite()}},
        ReadCase{"other root members ignored", R"({"x":{"y":[1,true]},"Hybrids":[)" + FerriteEntry + "],\"z\":0}",
                 THybridDataArray{Ferrite()}},
        ReadCase{"lists around Hybrids", R"({"a":[1,[2,3]],"b":{"c":[4]},"Hybrids":[)" + FerriteEntry + R"(],"d":[],"e":[5,6,7]})",
                 THybridDataArray{Ferrite()}},
        ReadCase{"an escaped name is the same name", R"({"x":[],"Hybr\u0069ds":[)" + FerriteEntry + "]}",
                 THybridDataArray{Ferrite()}},
        ReadCase{"an escaped Hybrids before the list comes first", R"({"Hybr\u0069ds":7,"Hybrids":[5]})", None},
        ReadCase{"an escaped other name before the list", R"({"H\u0079":[5],"Hybrids":[)" + FerriteEntry + "]}",
                 THybridDataArray{Ferrite()}},
        ReadCase{"an escaped Hybrids with a bad entry", R"({"Hybr\u0069ds":[5]})", Refused},
        ReadCase{"Hybrids first as a number, then as a list", R"({"Hybrids":7,"Hybrids":[5]})", None},
        ReadCase{"brackets, commas and escapes in strings of entries",
                 Doc(FerriteEntry + R"(,{"Note":"],[{\"\\","Aspects":{}},)" + FerriteEntry),
                 THybridDataArray{Ferrite(), {}, Ferrite()}},
        ReadCase{"written entries with another form among them",
                 Doc(FerriteEntry + "," + FerriteEntry + ",{\"Aspects\":{}}," + FerriteEntry + "," + FerriteEntry),
                 THybridDataArray{Ferrite(), Ferrite(), {}, Ferrite(), Ferrite()}},
        ReadCase{"written lists beside Hybrids",
                 R"({"Hybrids":[)" + FerriteEntry + "," + FerriteEntry + R"(],"Other":[)" + FerriteEntry + "," +
                     FerriteEntry + "]}",
                 THybridDataArray{Ferrite(), Ferrite()}},
        ReadCase{"an invalid list beside Hybrids", R"({"a":[1,,2],"Hybrids":[]})", Refused},
        ReadCase{"a trailing comma in the list", Doc(FerriteEntry + ","), Refused},
        ReadCase{"two commas in the list", Doc(FerriteEntry + ",," + FerriteEntry), Refused},
        ReadCase{"a missing comma in the list", Doc(FerriteEntry + " " + FerriteEntry), Refused},
        ReadCase{"mismatched brackets", R"({"Hybrids":[{"Aspects":{}]}})", Refused},
        ReadCase{"a closer too many", Doc("") + "}", Refused},
        ReadCase{"not JSON", "{\"Hybrids\":[}", Refused},
        ReadCase{"text after the root", Doc("") + "x", Refused},
        ReadCase{"missing Quantity",
                 Doc(R"({"HybridID":5,"CY":233,"Status":1,"Aspects":{"Con":700,"Den":300,"Mal":600,"Rea":50,"Res":40}})"),
                 THybridDataArray{{5, 233, {700, 300, 600, 50, 40}, 0, 1}}},
        ReadCase{"missing everything but Aspects", Doc(R"({"Aspects":{"Res":9,"Extra":"x"}})"),
                 THybridDataArray{{0, 0, {0, 0, 0, 0, 9}, 0, 0}}},
        ReadCase{"CY as a string", WithCY("\"233\""), Refused},
        ReadCase{"CY as true", WithCY("true"), Refused},
        ReadCase{"CY as null", WithCY("null"), Refused},
        ReadCase{"CY as a list", WithCY("[233]"), Refused},
        ReadCase{"CY 232.9", WithCY("232.9"), THybridDataArray{FerriteCY(232)}},
        ReadCase{"CY -232.9", WithCY("-232.9"), THybridDataArray{FerriteCY(-232)}},
        ReadCase{"CY -0.5", WithCY("-0.5"), THybridDataArray{FerriteCY(0)}},
        ReadCase{"CY 2.33e2", WithCY("2.33e2"), THybridDataArray{FerriteCY(233)}},
        ReadCase{"CY 4294967297", WithCY("4294967297"), THybridDataArray{FerriteCY(1)}},
        ReadCase{"CY -4294967297", WithCY("-4294967297"), THybridDataArray{FerriteCY(-1)}},
        ReadCase{"CY 2147483648", WithCY("2147483648"), THybridDataArray{FerriteCY(INT32_MIN)}},
        ReadCase{"CY uint64 max", WithCY("18446744073709551615"), THybridDataArray{FerriteCY(-1)}},
        ReadCase{"CY int64 min", WithCY("-9223372036854775808"), THybridDataArray{FerriteCY(0)}},
        // From 2^63 on a double is reduced modulo 2^32 exactly: 9.3e18 = 2165324985 * 2^32 + 4213309440.
        ReadCase{"CY 9.3e18", WithCY("9.3e18"), THybridDataArray{FerriteCY(-81657856)}},
        ReadCase{"CY -9.3e18", WithCY("-9.3e18"), THybridDataArray{FerriteCY(81657856)}},
        ReadCase{"CY 1e30", WithCY("1e30"), THybridDataArray{FerriteCY(0)}},
        ReadCase{"CY -1e300", WithCY("-1e300"), THybridDataArray{FerriteCY(0)}},
        ReadCase{"CY 4294967301.75", WithCY("4294967301.75"), THybridDataArray{FerriteCY(5)}},
        ReadCase{"integer beyond 64 bits", WithCY("18446744073709551616"), Refused},
        ReadCase{"number beyond double", WithCY("1e400"), Refused},
        ReadCase{"missing Aspects", Doc(R"({"HybridID":5,"CY":233})"), Refused},
        ReadCase{"Aspects a list", Doc(R"({"HybridID":5,"Aspects":[]})"), Refused},
        ReadCase{"Aspects a number", Doc(R"({"HybridID":5,"Aspects":1})"), Refused},
        ReadCase{"empty Aspects", Doc(R"({"HybridID":5,"CY":233,"Aspects":{}})"),
                 THybridDataArray{{5, 233, {0, 0, 0, 0, 0}, 0, 0}}},
        ReadCase{"aspect as a string", Doc(R"({"Aspects":{"Con":"1"}})"), Refused},
        ReadCase{"entry not an object", Doc("5"), Refused},
        ReadCase{"malformed second entry", Doc(FerriteEntry + ",{\"HybridID\":5}"), Refused},
        ReadCase{"HybridID 9", Doc(R"({"HybridID":9,"Aspects":{}})"), Refused},
        ReadCase{"HybridID -1", Doc(R"({"HybridID":-1,"Aspects":{}})"), Refused},
        ReadCase{"HybridID 8", Doc(R"({"HybridID":8,"Aspects":{}})"), THybridDataArray{{8, 0, {}, 0, 0}}},
        ReadCase{"Status 4", Doc(R"({"Status":4,"Aspects":{}})"), Refused},
        ReadCase{"Status -1", Doc(R"({"Status":-1,"Aspects":{}})"), Refused},
        ReadCase{"Status 3", Doc(R"({"Status":3,"Aspects":{}})"), THybridDataArray{{0, 0, {}, 0, 3}}},
        ReadCase{"duplicate names take the first",
                 Doc(R"({"CY":1,"CY":"x","Aspects":{"Con":2,"Con":3},"Aspects":5})"),
                 THybridDataArray{{0, 1, {2, 0, 0, 0, 0}, 0, 0}}},
        ReadCase{"duplicate Hybrids takes the first", R"({"Hybrids":[],"Hybrids":[)" + FerriteEntry + "]}", None},
        ReadCase{"member names are exact", Doc(R"({"cy":"x","Aspects":{"con":"x"}})"), THybridDataArray{{}}},
        // Names that share their first bytes with a member's, longer by a zero byte or past eight bytes.
        ReadCase{"member names are exact to the last byte",
                 Doc(R"({"CY\u0000":"x","HybridIDs":"x","Quantity2":"x","Aspects":{"Con\u0000":"x","Co":"x"}})"),
                 THybridDataArray{{}}},
        ReadCase{"10000 nested brackets", Nested(10000), Refused},
        ReadCase{"unterminated string", R"({"Hybrids":[],"a":"x)", Refused},
        ReadCase{"invalid UTF-8 in a string", "{\"Hybrids\":[],\"a\":\"\xFF\"}", Refused}));

} // namespace
} // namespace qrn
