#include "assets/pictures.h"

// Placeholder until the artwork lands: blank pictures of the right sizes.
namespace qrn {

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

QPixmap Picture(PictureList list, int index, qreal devicePixelRatio)
{
    if (index < 0 || index >= PictureCount(list))
        return {};
    const int size = PictureSize(list);
    QPixmap p(qRound(size * devicePixelRatio), qRound(size * devicePixelRatio));
    p.setDevicePixelRatio(devicePixelRatio);
    p.fill(Qt::transparent);
    return p;
}

QIcon ApplicationIcon() { return {}; }

const QPixmap &BackgroundPicture()
{
    static const QPixmap background = [] {
        QPixmap p(750, 750);
        p.fill(QColor(192, 207, 212));
        return p;
    }();
    return background;
}

} // namespace qrn
