#include "files/checked_read.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <array>
#include <functional>
#include <string>
#include <type_traits>

#include "files/hybrids_file.h"
#include "files/save_file.h"

namespace qrn {
namespace {

// The document takes a checked list as it is, so nothing but the readers may make one.
static_assert(!std::is_default_constructible_v<TReaderKey>);
static_assert(!std::is_constructible_v<TCheckedHybrids, THybridDataArray>);

constexpr THybridData Quartzite = {6, 120, {50, 700, 60, 300, 600}, 3, 0};

// Whether the runs cover the list in order, each with the kinds of its own entries.
::testing::AssertionResult RunsCountTheKinds(const THybridDataArray &list, const THybridKindRuns &runs)
{
    std::size_t at = 0;
    for (const THybridKindRun &run : runs) {
        std::array<std::uint32_t, HybridKindCount> kinds{};
        for (std::size_t e = at; e < at + run.entries && e < list.size(); ++e)
            ++kinds[std::size_t(list[e].HybridID)];
        if (kinds != run.kinds)
            return ::testing::AssertionFailure() << "the run at entry " << at << " counts other kinds";
        at += run.entries;
    }
    if (at != list.size())
        return ::testing::AssertionFailure() << "the runs cover " << at << " of " << list.size() << " entries";
    return ::testing::AssertionSuccess();
}

// Every entry the document would refuse is refused by the reader itself, wherever it stands in a
// long written list (its first, a middle and its last entry) and in whichever form it is
// written: each reading of an entry has its own check.
TEST(CheckedRead, RefusesEveryEntryTheDocumentWould)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("list.hybrids");
    THybridDataArray list(2000, Quartzite);
    for (std::size_t i = 0; i < list.size(); ++i)
        list[i].Quantity = std::int32_t(i);
    const std::string written = WriteHybridsText(list).toStdString();
    const auto entry = [](int kind, int status, bool writtenOrder) {
        const std::string numbers[] = {"\"HybridID\":" + std::to_string(kind), "\"CY\":120", "\"Quantity\":7",
                                       "\"Status\":" + std::to_string(status)};
        const std::string aspects = R"("Aspects":{"Con":50,"Den":700,"Mal":60,"Rea":300,"Res":600})";
        return writtenOrder ? "{" + numbers[0] + "," + numbers[1] + "," + numbers[2] + "," + numbers[3] + "," + aspects + "}"
                            : "{" + aspects + "," + numbers[3] + "," + numbers[2] + "," + numbers[0] + "}";
    };
    struct Case {
        int kind, status;
        bool valid;
    };
    const Case cases[] = {
        {9, 0, false},  {-1, 0, false}, {12345, 1, false}, {-2147483647 - 1, 1, false},
        {0, 4, false},  {0, -1, false}, {8, 1000, false},  {2, 2147483647, false},
        {8, 3, true},   {0, 0, true},
    };
    for (const std::size_t at : {std::size_t(0), std::size_t(1234), list.size() - 1})
        for (const bool writtenOrder : {true, false})
            for (const Case &c : cases) {
                std::string text = written;
                const std::string old = WriteHybridsText({list[at]}).toStdString();
                const std::string oldEntry = old.substr(12, old.size() - 14);
                text.replace(text.find(oldEntry), oldEntry.size(), entry(c.kind, c.status, writtenOrder));
                ASSERT_EQ(SaveFileAtomically(path, QByteArray::fromStdString(text)), std::nullopt);
                const std::optional<TCheckedHybrids> read = ReadCheckedHybridsFile(path);
                const std::string what = "kind " + std::to_string(c.kind) + ", status " + std::to_string(c.status) +
                                         ", entry " + std::to_string(at) + (writtenOrder ? " as written" : " reordered");
                ASSERT_EQ(read.has_value(), c.valid) << what;
                if (read) {
                    ASSERT_EQ(read->size(), list.size()) << what;
                    EXPECT_TRUE(RunsCountTheKinds(read->hybrids(), read->kindRuns())) << what;
                    EXPECT_EQ(read->hybrids()[at].HybridID, c.kind) << what;
                    EXPECT_EQ(read->hybrids()[at].Status, c.status) << what;
                    EXPECT_EQ(read->hybrids()[at ^ 1], list[at ^ 1]) << what;
                }
            }
    EXPECT_EQ(ReadCheckedHybridsFile(dir.filePath("missing.hybrids")).has_value(), false);
}

// The reader counts the kinds of every list it accepts, however each entry is read: in the
// written form (one share or many), in another order of members, with blanks between entries,
// mixed, a text held whole or through a narrow window on one thread or several. A refused text
// leaves no runs.
TEST(CheckedRead, CountsTheKindsOfEveryListRunByRun)
{
    THybridDataArray list(30000, Quartzite);
    for (std::size_t i = 0; i < list.size(); ++i) {
        list[i].HybridID = std::int32_t(i * 7 % 11 % HybridKindCount);
        list[i].Quantity = std::int32_t(i);
    }
    const std::string written = WriteHybridsText(list).toStdString();
    // Entry i's text, in the written form, in another order of its members, or after blanks.
    const auto entry = [&](std::size_t i, int form) {
        const std::string own = WriteHybridsText({list[i]}).toStdString();
        const std::string text = own.substr(12, own.size() - 14);
        if (form == 0)
            return text;
        if (form == 1)
            return " \n\t" + text;
        const THybridData &h = list[i];
        return "{\"Status\":" + std::to_string(h.Status) + ",\"Aspects\":{\"Con\":50,\"Den\":700,\"Mal\":60,\"Rea\":300," +
               "\"Res\":600},\"Quantity\":" + std::to_string(h.Quantity) + ",\"CY\":120,\"HybridID\":" +
               std::to_string(h.HybridID) + "}";
    };
    const auto text = [&](std::size_t entries, const std::function<int(std::size_t)> &form) {
        std::string t = "{\"Hybrids\":[";
        for (std::size_t i = 0; i < entries; ++i)
            t += (i ? "," : "") + entry(i, form(i));
        return t + "]}";
    };
    struct TCase {
        const char *what;
        std::string text;
        std::size_t entries;
    };
    const TCase cases[] = {
        {"written", written, list.size()},
        {"one entry", text(1, [](std::size_t) { return 0; }), 1},
        {"other order", text(3000, [](std::size_t) { return 2; }), 3000},
        {"blanks", text(3000, [](std::size_t) { return 1; }), 3000},
        {"mixed", text(list.size(), [](std::size_t i) { return i % 700 == 5 ? int(i % 3) : 0; }), list.size()},
        {"empty", "{\"Hybrids\":[]}", 0},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("list.hybrids");
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.what);
        const THybridDataArray expected(list.begin(), list.begin() + std::ptrdiff_t(c.entries));
        ASSERT_EQ(SaveFileAtomically(path, QByteArray::fromStdString(c.text)), std::nullopt);
        const std::optional<TCheckedHybrids> read = ReadCheckedHybridsFile(path);
        ASSERT_TRUE(read);
        ASSERT_EQ(read->hybrids(), expected);
        EXPECT_TRUE(RunsCountTheKinds(read->hybrids(), read->kindRuns()));
        for (const unsigned threads : {1u, 3u})
            for (const std::size_t window : {std::size_t(0), std::size_t(300)}) {
                SCOPED_TRACE(threads);
                SCOPED_TRACE(window);
                THybridKindRuns runs;
                const auto chunked = ReadHybridsTextInChunks(c.text, 7, threads, window, &runs);
                ASSERT_TRUE(chunked);
                EXPECT_TRUE(RunsCountTheKinds(*chunked, runs));
            }
    }
    THybridKindRuns runs(1);
    EXPECT_FALSE(ReadHybridsTextInChunks(written.substr(0, written.size() - 1), 7, 3, 0, &runs));
    EXPECT_TRUE(runs.empty());
}

// The document keeps the reader's kinds for the list it took, and only until that list changes.
TEST(CheckedRead, TheDocumentKeepsTheKindsUntilTheListChanges)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("list.hybrids");
    ASSERT_EQ(SaveFileAtomically(path, WriteHybridsText(THybridDataArray(5, Quartzite))), std::nullopt);
    THybridList document;
    std::optional<TCheckedHybrids> read = ReadCheckedHybridsFile(path);
    ASSERT_TRUE(read);
    bool seen = false;
    document.OnListChanged = [&] { seen = document.KindRuns() != nullptr; };
    document.HybridsLoaded(std::move(*read));
    EXPECT_TRUE(seen); // already when the change is announced
    ASSERT_NE(document.KindRuns(), nullptr);
    EXPECT_TRUE(RunsCountTheKinds(document.Hybrids(), *document.KindRuns()));
    ASSERT_TRUE(document.Add(2));
    EXPECT_EQ(document.KindRuns(), nullptr);
    // A list from anywhere else comes without them.
    ASSERT_TRUE(document.HybridsLoaded(THybridDataArray(3, Quartzite)));
    EXPECT_EQ(document.KindRuns(), nullptr);
}

} // namespace
} // namespace qrn
