/*
 * Checks what is settled before the main window appears: the command line, the place of the
 * settings file and the folder where file dialogs start. Command lines come from a table, and each
 * row either gives the expected options or a piece of the expected error. The folder tests work in
 * temporary directories, and the settings test puts the environment variable it changes back. On
 * Linux a further test runs in a child process, because it has to give up its privileges to meet a
 * folder it cannot write to.
 */
#include "ui/main/start_up.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtGlobal>
#include <gtest/gtest.h>
#include <string>
#ifdef Q_OS_LINUX
#include <sys/stat.h>

#include "tests/support/child_process.h"
#endif

namespace qrn {
namespace {

// For a refused line only parses and errorPart are compared; the other expectations are not
// reached.
struct CommandLineCase {
    const char *name;
    QStringList arguments; // after the program's name
    bool parses;
    QString file;
    bool userSettings;
    QString asked; // "help", "help-all", "version" or empty
    const char *errorPart; // for a refused line
};

class CommandLineTest : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTest, Parses)
{
    const CommandLineCase &c = GetParam();
    TCommandLine line;
    // The program's name goes first, as in a real argument list, since the rows leave it out.
    const bool parsed = line.Parse(QStringList{QStringLiteral("quorrin-hybrids")} + c.arguments);
    // Stops on a wrong result, so the options of a line that was not understood are never
    // compared.
    ASSERT_EQ(parsed, c.parses) << line.ErrorText().toStdString();
    if (!c.parses) {
        EXPECT_NE(line.ErrorText().indexOf(QLatin1String(c.errorPart)), -1) << line.ErrorText().toStdString();
        return;
    }
    EXPECT_EQ(line.Options().file, c.file);
    EXPECT_EQ(line.Options().userSettings, c.userSettings);
    // The three requests are checked against one word, so --help-all must not also count as
    // --help, and an ordinary line must set none of them.
    EXPECT_EQ(line.HelpAsked(), c.asked == "help");
    EXPECT_EQ(line.HelpAllAsked(), c.asked == "help-all");
    EXPECT_EQ(line.VersionAsked(), c.asked == "version");
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineTest,
    ::testing::Values(
        CommandLineCase{"Nothing", {}, true, {}, false, {}, ""},
        CommandLineCase{"OneFile", {"list.hybrids"}, true, "list.hybrids", false, {}, ""},
        CommandLineCase{"LauncherLine", {"--user-settings", "/tmp/a b.csv"}, true, "/tmp/a b.csv", true, {}, ""},
        CommandLineCase{"OptionAfterFile", {"a.csv", "--user-settings"}, true, "a.csv", true, {}, ""},
        CommandLineCase{"DashedFileAfterEndOfOptions", {"--", "-list.hybrids"}, true, "-list.hybrids", false, {}, ""},
        CommandLineCase{"ShortHelp", {"-h"}, true, {}, false, "help", ""},
        CommandLineCase{"LongHelp", {"--help"}, true, {}, false, "help", ""},
        CommandLineCase{"HelpWithQtOptions", {"--help-all"}, true, {}, false, "help-all", ""},
        CommandLineCase{"ShortVersion", {"-v"}, true, {}, false, "version", ""},
        CommandLineCase{"LongVersion", {"--version"}, true, {}, false, "version", ""},
        CommandLineCase{"TwoFiles", {"a.hybrids", "b.hybrids"}, false, {}, false, {}, "Only one file"},
        CommandLineCase{"UnknownOption", {"--frobnicate"}, false, {}, false, {}, "frobnicate"},
        // A single-dash word stays whole: Qt's -reverse is not -r -e -v (a version request).
        CommandLineCase{"QtWordNotSplit", {"-reverse"}, false, {}, false, {}, "reverse"}),
    [](const auto &info) { return std::string(info.param.name); });

// Before the application object takes its own options, a help or version request among them
// is still seen.
TEST(CommandLine, SeesVersionAmongQtOptionsItDoesNotKnow)
{
    TCommandLine line;
    // The refusal comes from the Qt option, yet the request found in the same line must survive
    // it.
    EXPECT_FALSE(line.Parse({"quorrin-hybrids", "-platform", "offscreen", "--version"}));
    EXPECT_TRUE(line.VersionAsked());
    EXPECT_FALSE(line.HelpAsked());
}

TEST(SettingsFile, WorkingDirectoryOrTheUsersConfigurationFolder)
{
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    // A null value means the variable was not set, which differs from set but empty; the end of
    // the test uses this to choose between removing and restoring it.
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));

    EXPECT_EQ(SettingsFilePath(false), QDir::current().absoluteFilePath("settings.ini"));
    // This call must come before the folder check below, since asking for the path is what creates
    // the folder.
    const QString inConfig = SettingsFilePath(true);
    EXPECT_EQ(inConfig, config.path() + "/quorrin-hybrids/settings.ini");
    EXPECT_TRUE(QFileInfo(config.path() + "/quorrin-hybrids").isDir()) << "the folder is made for the file";

    // The checks above are EXPECTs, which go on after a failure, so the variable is put back for
    // later tests either way.
    if (oldConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldConfig);
}

TEST(DialogStartFolder, ExecutableFolderThenDocumentsThenHome)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The folder named missing is never created, so it stands for a path that does not exist.
    const QString exe = dir.filePath("bin"), docs = dir.filePath("Documents"), home = dir.filePath("home"),
                  missing = dir.filePath("missing");
    for (const QString &folder : {exe, docs, home})
        ASSERT_TRUE(QDir().mkdir(folder));

    EXPECT_EQ(DialogStartFolder(exe, docs, home), exe + "/");
    // A slash already at the end must not be doubled.
    EXPECT_EQ(DialogStartFolder(exe + "/", docs, home), exe + "/") << "one slash only";
    EXPECT_EQ(DialogStartFolder(missing, docs, home), docs + "/");
    EXPECT_EQ(DialogStartFolder(missing, missing, home), home + "/") << "no documents folder";
    EXPECT_EQ(DialogStartFolder(QString(), QString(), home), home + "/");
}

#ifdef Q_OS_LINUX
// As an installed program in a folder the user may not write to, such as /usr/bin.
TEST(DialogStartFolder, AnExecutableFolderTheUserCannotWriteToIsPassedOver)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString exe = dir.filePath("bin"), locked = dir.filePath("usr-bin"), docs = dir.filePath("Documents"),
                  home = dir.filePath("home");
    for (const QString &folder : {exe, locked, docs, home})
        ASSERT_TRUE(QDir().mkdir(folder));
    // QTemporaryDir makes its folder private to its owner, so the parent is opened too; otherwise
    // the unprivileged child could not reach the folders inside.
    for (const QString &folder : {dir.path(), exe, docs, home})
        ASSERT_EQ(chmod(QFile::encodeName(folder).constData(), 0777), 0);
    ASSERT_EQ(chmod(QFile::encodeName(locked).constData(), 0555), 0);
    // Permission bits do not stop root from writing, so the question must be asked as an ordinary
    // user. The change of user stays in the child and leaves the test process as it was.
    const std::string report = test::RunInChild([&] {
        if (!test::DropToNobody())
            return std::string("skip: cannot drop privileges");
        // The child hands back one string, so both answers are joined: the locked folder should
        // give the documents folder, and the writable one itself.
        return (DialogStartFolder(locked, docs, home) + "|" + DialogStartFolder(exe, docs, home)).toStdString();
    });
    // Done before the skip, so the folder gets its write permission back on both paths.
    chmod(QFile::encodeName(locked).constData(), 0755);
    if (report.rfind("skip", 0) == 0)
        GTEST_SKIP() << report;
    EXPECT_EQ(report, (docs + "/|" + exe + "/").toStdString());
}
#endif

} // namespace
} // namespace qrn
