#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <memory>

#include "ui/blender_window.h"
#include "ui/main_window.h"
#include "ui/prompts.h"
#include "ui/window_placement.h"

namespace {

// Tahoma comes from the optional Wine fonts; without them the sans font the system maps it to
// stands in.
void LoadTahoma()
{
    for (const char *path : {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"}) {
        const QString file = QString::fromLatin1(path);
        if (QFile::exists(file))
            QFontDatabase::addApplicationFont(file);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorrin Hybrids"));
    LoadTahoma();
    QApplication::setFont(qrn::MainWindowFont(false));

    qrn::TQtPrompts prompts(nullptr);
    // Read while the main window is created; written once, after both windows have stored.
    qrn::TSettingsFile settings;
    settings.Load();
    {
        auto window = std::make_unique<qrn::TfrmQRNMain>(prompts, &settings.Store());
        auto blender = std::make_unique<qrn::TfrmBlender>(prompts, window.get(), &settings.Store());
        window->SetBlender(blender.get());
        prompts.SetParentWindow(window.get());
        window->show();
        QApplication::exec();
        prompts.SetParentWindow(nullptr);
        blender.reset();
    }
    settings.SaveIfModified();
    return 0;
}
