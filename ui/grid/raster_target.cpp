#include "ui/grid/raster_target.h"

#include <QPaintEngine>
#include <algorithm>
#include <cmath>
#include <utility>

namespace qrn {

bool ExactInRaster(qreal value) { return std::abs(value) < (1 << 20) && std::floor(value * 64) == value * 64; }

bool FindRasterTarget(QPainter *painter, TRasterTarget &target)
{
    // Pixels of 32 bits in an image the raster engine paints straight into, and a state in
    // which what is drawn goes over what is there, at positions an integer shift keeps exact.
    QPaintEngine *engine = painter->paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || !engine->paintDevice() ||
        engine->paintDevice()->devType() != QInternal::Image || !painter->device())
        return false;
    auto *image = static_cast<QImage *>(engine->paintDevice());
    if ((image->format() != QImage::Format_RGB32 && image->format() != QImage::Format_ARGB32_Premultiplied) ||
        !image->isDetached())
        return false;
    if (painter->hasClipping() || painter->opacity() != 1.0 ||
        painter->compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    const QTransform &transform = painter->deviceTransform();
    if (transform.type() > QTransform::TxScale || transform.m11() != transform.m22() || transform.m11() <= 0 ||
        !ExactInRaster(transform.m11()) || !ExactInRaster(transform.dx()) || !ExactInRaster(transform.dy()))
        return false;
    target.image = image;
    // The image is the engine's own buffer (it is not shared), so writes go where it paints.
    target.bits = const_cast<uchar *>(std::as_const(*image).constBits());
    target.stride = image->bytesPerLine();
    target.transform = transform;
    target.clip.clear();
    const QRegion clip = engine->systemClip();
    if (clip.isEmpty())
        target.clip.push_back(image->rect());
    else
        for (const QRect &rect : clip)
            target.clip.push_back(rect & image->rect());
    return true;
}

bool InTargetClip(const TRasterTarget &target, const QRect &rect)
{
    return std::any_of(target.clip.begin(), target.clip.end(), [&rect](const QRect &r) { return r.contains(rect); });
}

bool FillRectsDirectly(QPainter *painter, const TRasterTarget &target, const std::vector<QRect> &rects, QRgb pixel)
{
    // Whole device pixels: each rectangle's corners map onto pixel corners, and the painter
    // fills exactly the pixels between them, within its clip.
    const qreal scale = target.transform.m11(), dx = target.transform.dx(), dy = target.transform.dy();
    if (scale != std::floor(scale) || dx != std::floor(dx) || dy != std::floor(dy) ||
        painter->testRenderHint(QPainter::Antialiasing))
        return false;
    const int s = static_cast<int>(scale), x0 = static_cast<int>(dx), y0 = static_cast<int>(dy);
    uchar *const bits = target.bits;
    const qsizetype stride = target.stride;
    for (const QRect &rect : rects) {
        if (rect.isEmpty())
            continue;
        const QRect device(rect.x() * s + x0, rect.y() * s + y0, rect.width() * s, rect.height() * s);
        for (const QRect &clip : target.clip) {
            const QRect part = device & clip;
            if (part.isEmpty())
                continue;
            uchar *line = bits + part.top() * stride + part.left() * qsizetype(sizeof(QRgb));
            const uchar *const end = line + part.height() * stride;
            // A line down the grid is a pixel or two wide: stored as such, not through a fill.
            if (part.width() <= 2) {
                const bool two = part.width() == 2;
                for (; line != end; line += stride) {
                    reinterpret_cast<QRgb *>(line)[0] = pixel;
                    if (two)
                        reinterpret_cast<QRgb *>(line)[1] = pixel;
                }
                continue;
            }
            for (; line != end; line += stride)
                std::fill_n(reinterpret_cast<QRgb *>(line), part.width(), pixel);
        }
    }
    return true;
}

QRgb OpaquePixel(const QColor &colour, QImage::Format format)
{
    QImage one(1, 1, format);
    one.fill(Qt::transparent);
    {
        QPainter painter(&one);
        painter.fillRect(QRect(0, 0, 1, 1), colour);
    }
    return reinterpret_cast<const QRgb *>(std::as_const(one).constBits())[0];
}

} // namespace qrn
