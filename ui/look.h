#pragma once
// The look both windows share: the colour conversion, the fonts, the palette and the group boxes.

#include <QColor>
#include <QFont>
#include <QPalette>
#include <cstdint>

class QStyle;
class QWidget;

namespace qrn {

// The program keeps its colours as 0x00BBGGRR.
QColor BgrColour(std::uint32_t bgr);

// Tahoma (or the system's sans font standing in) at the given pixel height.
QFont TahomaFont(bool bold, int pixelSize = 13);

// Tahoma and the symbol font of the blender's arrow come from the optional fonts-wine package;
// without them the fallbacks stand in. Call once, after the application object exists.
void LoadBundledFonts();

// The windows are drawn on pale paper with dark text whatever the desktop theme: a dark theme's
// white text would vanish on it. Light grey controls, white fields, black text.
QPalette LightPalette();
// Gives the widget, and its children, the light palette; for a window (a menu, a tool window)
// also what it opens later.
void UseLightPalette(QWidget &widget);

// The group box look of both windows: an etched frame with the caption on its top line and
// nothing filled inside. Lives as long as the application.
QStyle *GroupBoxStyle();

} // namespace qrn
