/*
 * Turns SVG resources into pixmaps and keeps them for the life of the process. A list and index
 * are checked, mapped to a resource path and rendered at the exact pixel count wanted; a hash then
 * answers later requests without path or rendering. The icon and the background are each built
 * once, on first use. QPixmap needs a QGuiApplication, so one must exist before any pixmap is
 * requested.
 */
#include "assets/pictures.h"

#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

namespace qrn {

namespace {

// Renders an SVG at exactly `pixels` square, so 1-pixel strokes land on whole pixels.
QImage RenderSvg(const QString &path, int pixels)
{
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, and the SVG need not cover them all.
    image.fill(Qt::transparent);
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return {};
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, pixels, pixels));
    return image;
}

} // namespace

int PictureCount(PictureList list) { return list == PictureList::Main ? 23 : 10; }

int PictureSize(PictureList list)
{
    switch (list) {
    case PictureList::Main: return 16;
    case PictureList::Hybrids: return 20;
    case PictureList::Hybrids48: return 48;
    }
    return 16;
}

QString PicturePath(PictureList list, int index)
{
    if (index < 0 || index >= PictureCount(list))
        return {};
    const char *stem = list == PictureList::Main ? "main" : "hybrid";
    // The index is padded to two digits: Main 3 gives ":/assets/svg/main_16_03.svg".
    return QStringLiteral(":/assets/svg/%1_%2_%3.svg")
        .arg(QLatin1String(stem))
        .arg(PictureSize(list))
        .arg(index, 2, 10, QLatin1Char('0'));
}

QPixmap Picture(PictureList list, int index, qreal devicePixelRatio)
{
    if (index < 0 || index >= PictureCount(list))
        return {};
    // A 20-pixel picture at ratio 1.25 is rendered 25 pixels wide.
    const int pixels = qRound(PictureSize(list) * devicePixelRatio);
    // Grid rows ask for the same few pictures on every paint; render each only once, and find
    // it again without building its path.
    static QHash<quint64, QPixmap> cache;
    // List from bit 48, index in bits 32 to 47, pixels below. The range check above keeps a
    // negative index from spilling into the list's bits.
    const quint64 key = (quint64(list) << 48) | (quint64(index) << 32) | quint32(pixels);
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    const QString path = PicturePath(list, index);
    QPixmap pixmap = QPixmap::fromImage(RenderSvg(path, pixels));
    pixmap.setDevicePixelRatio(devicePixelRatio);
    cache.insert(key, pixmap);
    return pixmap;
}

QIcon ApplicationIcon()
{
    static const QIcon icon = [] {
        QIcon i;
        for (int size : ApplicationIconSizes)
            i.addPixmap(QPixmap::fromImage(
                RenderSvg(QStringLiteral(":/assets/svg/icon_%1.svg").arg(size), size)));
        return i;
    }();
    return icon;
}

const QPixmap &BackgroundPicture()
{
    static const QPixmap background(QStringLiteral(":/assets/background.png"));
    return background;
}

} // namespace qrn
