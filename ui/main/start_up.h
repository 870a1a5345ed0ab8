#pragma once
// What the program takes from its command line, and where it keeps its things: the settings
// file and the folder the file dialogs start in.

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

namespace qrn {

struct TStartOptions {
    QString file;              // as given; empty when none
    bool userSettings = false; // settings.ini in the user's configuration folder
};

// --help, --version, --user-settings and one optional FILE. Qt's own options (-platform,
// -style, ...) are taken by the application object before this sees the arguments.
class TCommandLine {
public:
    TCommandLine();

    // False, with ErrorText(), for an unknown option or more than one file.
    bool Parse(const QStringList &arguments);
    QString ErrorText() const;
    bool HelpAsked() const;        // -h or --help
    bool HelpAllAsked() const;     // --help-all, which lists Qt's options too: needs the GUI application
    bool VersionAsked() const;
    TStartOptions Options() const;

    // Prints the text asked for and ends the process; needs an application object (for
    // --help-all the GUI one).
    [[noreturn]] void ShowHelpOrVersion();

private:
    QCommandLineParser m_parser;
    QCommandLineOption m_userSettings;
    QString m_error;
};

// settings.ini in the working directory, or with `userSettings` in the user's configuration
// folder (created when missing, e.g. ~/.config/quorrin-hybrids/).
QString SettingsFilePath(bool userSettings);

// The executable's folder when the user may write there; otherwise the documents folder, or the
// home folder when there is none. With a trailing "/", as the dialogs take it.
QString DialogStartFolder(const QString &executableFolder, const QString &documentsFolder, const QString &homeFolder);
QString DialogStartFolder();

} // namespace qrn
