#include "ui/look.h"

#include <QFile>
#include <QFontDatabase>

namespace qrn {

QColor BgrColour(std::uint32_t bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

QFont TahomaFont(bool bold, int pixelSize)
{
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

void LoadBundledFonts()
{
    static const bool loaded = [] {
        // Not the package's tahomabd.ttf: its bold face draws no heavier than the regular one,
        // while the bold the toolkit makes from the regular face reads as bold.
        for (const char *path : {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/wingding.ttf"}) {
            const QString file = QString::fromLatin1(path);
            if (QFile::exists(file))
                QFontDatabase::addApplicationFont(file);
        }
        return true;
    }();
    (void)loaded;
}

} // namespace qrn
