#include <QApplication>
#include <QFile>
#include <QFontDatabase>

#include "ui/main_window.h"
#include "ui/prompts.h"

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
    qrn::TfrmQRNMain window(prompts);
    prompts.SetParentWindow(&window);
    window.show();
    QApplication::exec();
    return 0;
}
