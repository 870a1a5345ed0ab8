/*
 * Reads the command line into a small set of start options, and works out the settings file's path
 * and the folder for file dialogs. Parse() must run first, because the questions about help and
 * version and Options() all read the parser's stored result. A failed Parse() leaves its reason
 * for ErrorText(). The path functions keep no state and depend only on their arguments, the
 * working directory and the user's standard folders.
 */
#include "ui/main/start_up.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <cstdio>

namespace qrn {

// The option is kept as a member so that Options() can ask the parser about the same object that
// was registered here.
TCommandLine::TCommandLine()
    : m_userSettings(QStringLiteral("user-settings"),
                     QStringLiteral("Keeps settings.ini in the user's configuration folder instead of the working "
                                    "directory (the menu's launcher starts the program so)."))
{
    m_parser.setApplicationDescription(QStringLiteral("Keeps an inventory of hybrids: edit, sort, blend, save."));
    // Single-dash words stay whole, as Qt's own options are written (-platform, -reverse).
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    m_parser.addHelpOption();
    m_parser.addVersionOption();
    m_parser.addOption(m_userSettings);
    // This only describes the argument in the help text; the parser itself accepts any number of
    // files, so Parse() counts them.
    m_parser.addPositionalArgument(QStringLiteral("FILE"),
                                   QStringLiteral("A hybrids file to load, or any other file to import as CSV."),
                                   QStringLiteral("[FILE]"));
}

// Uses parse(), which reports errors and returns, where process() would print them and end the
// process.
bool TCommandLine::Parse(const QStringList &arguments)
{
    m_error.clear();
    if (!m_parser.parse(arguments)) {
        m_error = m_parser.errorText();
        return false;
    }
    if (m_parser.positionalArguments().size() > 1) {
        m_error = QStringLiteral("Only one file can be opened.");
        return false;
    }
    return true;
}

QString TCommandLine::ErrorText() const { return m_error; }

// The parser matches all names of an option, so -h counts here too; --help-all is a separate
// option.
bool TCommandLine::HelpAsked() const { return m_parser.isSet(QStringLiteral("help")); }

bool TCommandLine::HelpAllAsked() const { return m_parser.isSet(QStringLiteral("help-all")); }

bool TCommandLine::VersionAsked() const { return m_parser.isSet(QStringLiteral("version")); }

TStartOptions TCommandLine::Options() const
{
    TStartOptions options;
    const QStringList files = m_parser.positionalArguments();
    if (!files.isEmpty())
        options.file = files.first();
    options.userSettings = m_parser.isSet(m_userSettings);
    return options;
}

// process() parses the application's own arguments again, not the list given to Parse(), and exits
// at the built-in option it finds there. When help and version are both asked for, the help is
// shown.
void TCommandLine::ShowHelpOrVersion()
{
    // Only the parser's own processing prints the Qt options' help.
    if (HelpAllAsked())
        m_parser.process(*QCoreApplication::instance());
    if (VersionAsked() && !HelpAsked())
        m_parser.showVersion();
    m_parser.showHelp(0);
}

// The working directory is read at the time of the call and made part of an absolute path, so a
// later change of directory does not move the file.
QString SettingsFilePath(bool userSettings)
{
    const QString name = QStringLiteral("settings.ini");
    if (!userSettings)
        return QDir::current().absoluteFilePath(name);
    // Named by hand: the application name has a blank and capitals, not what a config folder takes.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                           + QStringLiteral("/quorrin-hybrids");
    // Creates missing parent folders as well, and does nothing when the folder exists.
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + name;
}

QString DialogStartFolder(const QString &executableFolder, const QString &documentsFolder, const QString &homeFolder)
{
    const QFileInfo executable(executableFolder);
    QString folder = homeFolder;
    // An empty name means the folder is unknown and is passed over. For example, with a read-only
    // /opt/app and an existing /home/u/Documents the result is /home/u/Documents/.
    if (!executableFolder.isEmpty() && executable.isDir() && executable.isWritable())
        folder = executableFolder;
    else if (!documentsFolder.isEmpty() && QFileInfo(documentsFolder).isDir())
        folder = documentsFolder;
    // A root folder "/" already ends in a slash and stays as it is.
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// Needs the application object: without one the executable's folder comes back empty and the
// choice falls to the other two.
QString DialogStartFolder()
{
    return DialogStartFolder(QCoreApplication::applicationDirPath(),
                             QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), QDir::homePath());
}

} // namespace qrn
