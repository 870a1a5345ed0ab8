#include "files/checked_read.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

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
                    EXPECT_EQ(read->hybrids()[at].HybridID, c.kind) << what;
                    EXPECT_EQ(read->hybrids()[at].Status, c.status) << what;
                    EXPECT_EQ(read->hybrids()[at ^ 1], list[at ^ 1]) << what;
                }
            }
    EXPECT_EQ(ReadCheckedHybridsFile(dir.filePath("missing.hybrids")).has_value(), false);
}

} // namespace
} // namespace qrn
