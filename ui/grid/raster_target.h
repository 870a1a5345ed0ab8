#pragma once
// Where a painter's pixels are, for the grid's painting that writes or copies them itself
// instead of asking the painter: only where that is shown to give the painter's own pixels.

#include <QImage>
#include <QPainter>
#include <QRect>
#include <QTransform>
#include <vector>

namespace qrn {

struct TRasterTarget {
    // The 32-bit image the raster engine paints straight into, its pixels and the bytes from
    // one line of them to the next.
    QImage *image = nullptr;
    uchar *bits = nullptr;
    qsizetype stride = 0;
    // Logical to device: an even scale and a shift, each a whole number of 64ths of a pixel.
    QTransform transform;
    // The device rectangles the engine paints within, none overlapping another.
    std::vector<QRect> clip;
};

// False where the painter does not paint that way: another engine or device, a clip, opacity
// or composition of its own, or a transform that turns, skews or scales unevenly.
bool FindRasterTarget(QPainter *painter, TRasterTarget &target);

// The rectangle is wholly inside one of the target's clip rectangles.
bool InTargetClip(const TRasterTarget &target, const QRect &rect);

// A whole number of 64ths of a pixel, small enough that sums and products of such stay exact.
bool ExactInRaster(qreal value);

// Fills logical rectangles with an opaque colour as the painter's fillRect does, given the
// pixel that colour becomes; false, having filled nothing, where the transform is not whole
// device pixels or the painter would smooth the edges.
bool FillRectsDirectly(QPainter *painter, const TRasterTarget &target, const std::vector<QRect> &rects, QRgb pixel);

// The pixel an opaque colour becomes in images of this format.
QRgb OpaquePixel(const QColor &colour, QImage::Format format);

} // namespace qrn
