#include "ui/look.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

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

QPalette LightPalette()
{
    // Spelled out rather than taken from a style, so no theme or toolkit version can shift it.
    const QColor window(239, 239, 239);
    const QColor text(Qt::black);
    const QColor disabledText(190, 190, 190);
    QPalette p(text, window, window.lighter(150), window.darker(150), window.darker(130), text, Qt::white);
    p.setColor(QPalette::Midlight, window.darker(130).lighter(110));
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Shadow, window.darker(150).darker(135));
    p.setColor(QPalette::AlternateBase, QColor(247, 247, 247));
    p.setColor(QPalette::ToolTipBase, QColor(255, 255, 220));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Highlight, QColor(48, 140, 198));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(0, 0, 255));
    p.setColor(QPalette::LinkVisited, QColor(255, 0, 255));
    QColor placeholder = text;
    placeholder.setAlpha(128);
    p.setColor(QPalette::PlaceholderText, placeholder);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabledText);
    p.setColor(QPalette::Disabled, QPalette::Base, window);
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(145, 145, 145));
    return p;
}

void UseLightPalette(QWidget &widget)
{
    widget.setPalette(LightPalette());
    // A menu or tool window is a window of its own: it takes its parent's palette only when asked.
    if (widget.isWindow())
        widget.setAttribute(Qt::WA_WindowPropagation);
}

QStyle *GroupBoxStyle()
{
    static QStyle *style = [] {
        QStyle *s = QStyleFactory::create(QStringLiteral("Windows"));
        if (s)
            s->setParent(qApp);
        return s;
    }();
    return style;
}

} // namespace qrn
