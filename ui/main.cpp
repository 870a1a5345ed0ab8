#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "files/save_file.h"
#include "ui/blender/blender_window.h"
#include "ui/main/file_commands.h"
#include "ui/look.h"
#include "ui/main/main_window.h"
#include "ui/prompts.h"
#include "ui/main/start_up.h"
#include "ui/window_placement.h"

namespace {

QStringList RawArguments(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

} // namespace

int main(int argc, char **argv)
{
    qrn::IgnoreFileSizeLimitSignal();
    QCoreApplication::setApplicationName(qrn::ApplicationTitle());
    QCoreApplication::setApplicationVersion(QStringLiteral(QRN_VERSION));

    // --help and --version answer in a terminal without a display, so they are looked for
    // before the window system is reached. Qt's own options are still among these arguments.
    {
        qrn::TCommandLine early;
        early.Parse(RawArguments(argc, argv));
        if (early.HelpAsked() || early.VersionAsked()) {
            QCoreApplication core(argc, argv);
            early.ShowHelpOrVersion();
        }
    }

    QApplication app(argc, argv);
    qrn::TCommandLine commandLine;
    if (!commandLine.Parse(QCoreApplication::arguments())) {
        std::fprintf(stderr, "%s\nTry '%s --help'.\n", qUtf8Printable(commandLine.ErrorText()),
                     qUtf8Printable(QCoreApplication::arguments().constFirst()));
        return 1;
    }
    if (commandLine.HelpAsked() || commandLine.HelpAllAsked() || commandLine.VersionAsked())
        commandLine.ShowHelpOrVersion();
    const qrn::TStartOptions options = commandLine.Options();

    qrn::LoadBundledFonts();
    QApplication::setFont(qrn::TahomaFont(false));
    // Dialogs, menus and tool tips too keep the designed light look on a dark desktop theme.
    QApplication::setPalette(qrn::LightPalette());

    qrn::TQtPrompts prompts(nullptr);
    // Read while the main window is created; written once, after both windows have stored.
    qrn::TSettingsFile settings(qrn::SettingsFilePath(options.userSettings));
    settings.Load();
    {
        auto window = std::make_unique<qrn::TfrmQRNMain>(prompts, &settings.Store());
        auto blender = std::make_unique<qrn::TfrmBlender>(prompts, window.get(), &settings.Store());
        window->SetBlender(blender.get());
        prompts.SetParentWindow(window.get());
        window->show();
        // Once the loop runs, so a failure's message box opens over the shown window.
        if (!options.file.isEmpty())
            QTimer::singleShot(0, window.get(), [&window, &options] {
                window->fileCommands().OpenFileFromOutside(options.file);
            });
        QApplication::exec();
        prompts.SetParentWindow(nullptr);
        blender.reset();
    }
    settings.SaveIfModified();
    return 0;
}
