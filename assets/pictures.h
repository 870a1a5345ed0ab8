#pragma once
// Every picture of the program, by the design's list name and index.

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>

namespace qrn {

enum class PictureList {
    Main,       // imlMain, 16 x 16, 23 pictures
    Hybrids,    // imlHybrids, 20 x 20, 10 pictures (kinds 0..8, 9 the empty slot)
    Hybrids48,  // imlHybrids_48, 48 x 48, the same 10 subjects
};

int PictureCount(PictureList list);
int PictureSize(PictureList list);

// Picture `index` of `list`, rendered at the list's size for the given device pixel ratio.
// Cached; an index outside the list gives a null pixmap.
QPixmap Picture(PictureList list, int index, qreal devicePixelRatio = 1.0);

// The resource path of a picture's SVG source; empty for an index outside the list.
QString PicturePath(PictureList list, int index);

// The application icon at 16, 32, 48 and 64 pixels.
QIcon ApplicationIcon();
inline constexpr int ApplicationIconSizes[] = {16, 32, 48, 64};

// The 750 x 750 paper texture tiled behind both windows.
const QPixmap &BackgroundPicture();

} // namespace qrn
