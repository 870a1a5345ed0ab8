// Writes every picture at 100 % and 400 % onto one PNG, for checking the artwork by eye.
#include "assets/pictures.h"

#include <QGuiApplication>
#include <QPainter>
#include <QTextStream>

using namespace qrn;

namespace {

constexpr int kMargin = 8;
constexpr int kLabel = 14;

struct Row {
    QString title;
    QList<QPixmap> pictures;
};

} // namespace

int main(int argc, char **argv)
{
    // QGuiApplication picks its platform plugin while it is constructed, so the default has to be
    // set before that. Offscreen lets the tool run without a display; a platform already named in
    // the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Counted only once the application object exists, because QGuiApplication removes the options
    // it recognises from argc and argv.
    if (argc != 2) {
        QTextStream(stderr) << "usage: qrn_contact_sheet OUTPUT.png\n";
        return 2;
    }

    QList<Row> rows;
    const std::pair<PictureList, const char *> lists[] = {
        {PictureList::Main, "imlMain"}, {PictureList::Hybrids, "imlHybrids"},
        {PictureList::Hybrids48, "imlHybrids_48"}};
    for (const auto &[list, name] : lists) {
        Row row{QString::fromLatin1(name), {}};
        for (int i = 0; i < PictureCount(list); ++i)
            row.pictures.append(Picture(list, i));
        rows.append(row);
    }
    Row icon{QStringLiteral("icon"), {}};
    for (int size : ApplicationIconSizes)
        icon.pictures.append(ApplicationIcon().pixmap(QSize(size, size)));
    rows.append(icon);

    // Lay out: for each list one row at 100 % and one at 400 %, pictures labelled by index.
    int width = 0, height = kMargin;
    // This pass only measures, because the image needs its size before anything can be drawn. Its
    // steps must match those of the drawing pass below, or pictures would fall outside the sheet.
    for (const Row &row : rows) {
        for (int scale : {1, 4}) {
            int x = kMargin, tallest = 0;
            for (const QPixmap &p : row.pictures) {
                // At least 24 pixels per picture leave room for its index. A 16-pixel picture
                // advances x by 24 + 8 = 32 at 100 % and by 64 + 8 = 72 at 400 %.
                x += qMax(p.width() * scale, 24) + kMargin;
                tallest = qMax(tallest, p.height() * scale);
            }
            width = qMax(width, x);
            // Title strip, pictures, index strip and gap: 14 + 16 + 14 + 8 = 52 for 16-pixel
            // pictures at 100 %.
            height += kLabel + tallest + kLabel + kMargin;
        }
    }

    QImage sheet(width, height, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&sheet);
    painter.fillRect(sheet.rect(), QBrush(BackgroundPicture()));
    int y = kMargin;
    for (const Row &row : rows) {
        for (int scale : {1, 4}) {
            painter.setPen(Qt::black);
            // drawText takes the baseline, so 3 pixels stay free below it for descenders.
            painter.drawText(kMargin, y + kLabel - 3, QStringLiteral("%1 at %2 %").arg(row.title).arg(scale * 100));
            y += kLabel;
            int x = kMargin, tallest = 0;
            for (int i = 0; i < row.pictures.size(); ++i) {
                const QPixmap &p = row.pictures[i];
                // Nearest-neighbour magnification shows the pixels the user actually gets.
                const QImage img = p.toImage().scaled(p.size() * scale, Qt::IgnoreAspectRatio,
                                                      Qt::FastTransformation);
                painter.drawImage(x, y, img);
                painter.drawText(x, y + img.height() + kLabel - 3, QString::number(i));
                x += qMax(img.width(), 24) + kMargin;
                tallest = qMax(tallest, img.height());
            }
            y += tallest + kLabel + kMargin;
        }
    }
    painter.end();
    if (!sheet.save(QString::fromLocal8Bit(argv[1]))) {
        QTextStream(stderr) << "cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
