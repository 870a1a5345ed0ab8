#pragma once
// The look both windows share: the colour conversion and the fonts.

#include <QColor>
#include <QFont>
#include <cstdint>

namespace qrn {

// The program keeps its colours as 0x00BBGGRR.
QColor BgrColour(std::uint32_t bgr);

// Tahoma (or the system's sans font standing in) at the given pixel height.
QFont TahomaFont(bool bold, int pixelSize = 13);

// Tahoma and the symbol font of the blender's arrow come from the optional fonts-wine package;
// without them the fallbacks stand in. Call once, after the application object exists.
void LoadBundledFonts();

} // namespace qrn
