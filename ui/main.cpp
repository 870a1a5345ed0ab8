#include <QApplication>
#include <memory>

#include "files/save_file.h"
#include "ui/blender_window.h"
#include "ui/look.h"
#include "ui/main_window.h"
#include "ui/prompts.h"
#include "ui/window_placement.h"

int main(int argc, char **argv)
{
    qrn::IgnoreFileSizeLimitSignal();
    QApplication app(argc, argv);
    QApplication::setApplicationName(qrn::ApplicationTitle());
    qrn::LoadBundledFonts();
    QApplication::setFont(qrn::TahomaFont(false));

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
