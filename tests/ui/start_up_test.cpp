#include "ui/start_up.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qrn {
namespace {

struct CommandLineCase {
    const char *name;
    QStringList arguments; // after the program's name
    bool parses;
    QString file;
    bool userSettings;
    bool help;
    bool version;
    const char *errorPart; // for a refused line
};

class CommandLineTest : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTest, Parses)
{
    const CommandLineCase &c = GetParam();
    TCommandLine line;
    const bool parsed = line.Parse(QStringList{QStringLiteral("quorrin-hybrids")} + c.arguments);
    ASSERT_EQ(parsed, c.parses) << line.ErrorText().toStdString();
    if (!c.parses) {
        EXPECT_NE(line.ErrorText().indexOf(QLatin1String(c.errorPart)), -1) << line.ErrorText().toStdString();
        return;
    }
    EXPECT_EQ(line.Options().file, c.file);
    EXPECT_EQ(line.Options().userSettings, c.userSettings);
    EXPECT_EQ(line.HelpAsked(), c.help);
    EXPECT_EQ(line.VersionAsked(), c.version);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineTest,
    ::testing::Values(
        CommandLineCase{"Nothing", {}, true, {}, false, false, false, ""},
        CommandLineCase{"OneFile", {"list.hybrids"}, true, "list.hybrids", false, false, false, ""},
        CommandLineCase{"LauncherLine", {"--user-settings", "/tmp/a b.csv"}, true, "/tmp/a b.csv", true, false, false,
                        ""},
        CommandLineCase{"OptionAfterFile", {"a.csv", "--user-settings"}, true, "a.csv", true, false, false, ""},
        CommandLineCase{"DashedFileAfterEndOfOptions", {"--", "-list.hybrids"}, true, "-list.hybrids", false, false,
                        false, ""},
        CommandLineCase{"ShortHelp", {"-h"}, true, {}, false, true, false, ""},
        CommandLineCase{"LongHelp", {"--help"}, true, {}, false, true, false, ""},
        CommandLineCase{"ShortVersion", {"-v"}, true, {}, false, false, true, ""},
        CommandLineCase{"LongVersion", {"--version"}, true, {}, false, false, true, ""},
        CommandLineCase{"TwoFiles", {"a.hybrids", "b.hybrids"}, false, {}, false, false, false, "Only one file"},
        CommandLineCase{"UnknownOption", {"--frobnicate"}, false, {}, false, false, false, "frobnicate"},
        // A single-dash word stays whole: Qt's -reverse is not -r -e -v (a version request).
        CommandLineCase{"QtWordNotSplit", {"-reverse"}, false, {}, false, false, false, "reverse"}),
    [](const auto &info) { return std::string(info.param.name); });

// Before the application object takes its own options, a help or version request among them
// is still seen.
TEST(CommandLine, SeesVersionAmongQtOptionsItDoesNotKnow)
{
    TCommandLine line;
    EXPECT_FALSE(line.Parse({"quorrin-hybrids", "-platform", "offscreen", "--version"}));
    EXPECT_TRUE(line.VersionAsked());
    EXPECT_FALSE(line.HelpAsked());
}

TEST(SettingsFile, WorkingDirectoryOrTheUsersConfigurationFolder)
{
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));

    EXPECT_EQ(SettingsFilePath(false), QDir::current().absoluteFilePath("settings.ini"));
    const QString inConfig = SettingsFilePath(true);
    EXPECT_EQ(inConfig, config.path() + "/quorrin-hybrids/settings.ini");
    EXPECT_TRUE(QFileInfo(config.path() + "/quorrin-hybrids").isDir()) << "the folder is made for the file";

    if (oldConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldConfig);
}

// Runs body in a forked child that dropped to an unprivileged user (root writes anywhere).
std::string AsNobody(const std::function<std::string()> &body)
{
    int fds[2];
    if (pipe(fds) != 0)
        return "skip: no pipe";
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        std::string report = "skip: cannot drop privileges";
        if (geteuid() != 0
            || (setgroups(0, nullptr) == 0 && setresgid(65534, 65534, 65534) == 0
                && setresuid(65534, 65534, 65534) == 0))
            report = body();
        (void)!write(fds[1], report.data(), report.size());
        _exit(0);
    }
    close(fds[1]);
    std::string report;
    char buffer[256];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return report;
}

TEST(DialogStartFolder, ExecutableFolderOnlyWhenWritableThenDocumentsThenHome)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString exe = dir.filePath("bin"), locked = dir.filePath("usr-bin"), docs = dir.filePath("Documents"),
                  home = dir.filePath("home"), missing = dir.filePath("missing");
    for (const QString &folder : {exe, locked, docs, home})
        ASSERT_TRUE(QDir().mkdir(folder));

    EXPECT_EQ(DialogStartFolder(exe, docs, home), exe + "/");
    EXPECT_EQ(DialogStartFolder(exe + "/", docs, home), exe + "/") << "one slash only";
    EXPECT_EQ(DialogStartFolder(missing, docs, home), docs + "/");
    EXPECT_EQ(DialogStartFolder(missing, missing, home), home + "/") << "no documents folder";
    EXPECT_EQ(DialogStartFolder(QString(), QString(), home), home + "/");

    // As an installed program in a folder the user may not write to.
    for (const QString &folder : {dir.path(), exe, docs, home})
        ASSERT_EQ(chmod(QFile::encodeName(folder).constData(), 0777), 0);
    ASSERT_EQ(chmod(QFile::encodeName(locked).constData(), 0555), 0);
    const std::string report = AsNobody([&] {
        return (DialogStartFolder(locked, docs, home) + "|" + DialogStartFolder(exe, docs, home)).toStdString();
    });
    chmod(QFile::encodeName(locked).constData(), 0755);
    if (report.rfind("skip", 0) == 0)
        GTEST_SKIP() << report;
    EXPECT_EQ(report, (docs + "/|" + exe + "/").toStdString());
}

} // namespace
} // namespace qrn
