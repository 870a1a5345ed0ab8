#include "files/settings_store.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace qrn {
namespace {

struct TypingCase {
    const char *value;
    std::optional<std::int64_t> integer;
    std::optional<bool> flag;
};

TEST(SettingsStore, TypesEachValueWhenRead)
{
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
    EXPECT_EQ(store.ReadInteger("frmQRNMain", "Width"), std::nullopt);
    EXPECT_EQ(store.ReadInteger("frmQRNMain", "early"), std::nullopt);
    EXPECT_EQ(store.ReadInteger("Missing", "State"), std::nullopt);
    EXPECT_FALSE(store.Modified());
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
    store.WriteInteger("FRMBLENDER", "state", 1);
    store.WriteInteger("frmBlender", "Left", -40);
    store.WriteInteger("frmQRNMain", "State", 0);
    store.WriteInteger("frmQRNMain", "Width", 568);
    EXPECT_TRUE(store.Modified());
    EXPECT_EQ(store.ReadInteger("frmblender", "LEFT"), -40);
    EXPECT_EQ(store.Serialize(), QByteArray(";Automatically generated file. DO NOT MODIFY!!!\r\n"
                                            "\r\n[Mine]\r\nFlag=1\r\nOff=0\r\nHex=31\r\nHalf=2\r\n"
                                            "\r\n[frmBlender]\r\nTopmost=1\r\nState=1\r\nLeft=-40\r\n"
                                            "\r\n[frmQRNMain]\r\nState=0\r\nWidth=568\r\n"));
}

TEST(SettingsStore, EmptyStoreSerializesToTheWarningLine)
{
    TSettingsStore store;
    store.Parse("");
    EXPECT_EQ(store.Serialize(), QByteArray(";Automatically generated file. DO NOT MODIFY!!!\r\n"));
}

TEST(SettingsStore, LoadCreatesAMissingFileAndSaveRewritesIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("settings.ini");
    TSettingsStore store;
    ASSERT_TRUE(store.LoadFile(path));
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_EQ(QFile(path).size(), 0);

    store.WriteInteger("frmBlender", "State", 0);
    ASSERT_TRUE(store.SaveFile(path));
    TSettingsStore again;
    ASSERT_TRUE(again.LoadFile(path));
    EXPECT_EQ(again.ReadInteger("frmBlender", "State"), 0);
    EXPECT_EQ(again.Serialize(), store.Serialize());
}

TEST(SettingsStore, UnusableFilesLeaveTheStoreEmpty)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TSettingsStore store;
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

} // namespace
} // namespace qrn
