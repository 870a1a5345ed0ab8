// Renders one SVG picture to a square PNG, for the icons an install puts into the icon theme.
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextStream>

int main(int argc, char **argv)
{
    if (argc != 4) {
        QTextStream(stderr) << "usage: qrn_render_icon INPUT.svg PIXELS OUTPUT.png\n";
        return 2;
    }
    // toInt gives 0 for text that is not a number, so the check for pixels <= 0 also rejects such
    // an argument.
    const int pixels = QString::fromLocal8Bit(argv[2]).toInt();
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid() || pixels <= 0) {
        QTextStream(stderr) << "qrn_render_icon: cannot render " << argv[1] << '\n';
        return 1;
    }
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner block destroys the painter, which ends painting before the image is saved.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, pixels, pixels));
    }
    // The format is named, so the output is PNG whatever suffix the path has.
    if (!image.save(QString::fromLocal8Bit(argv[3]), "PNG")) {
        QTextStream(stderr) << "qrn_render_icon: cannot write " << argv[3] << '\n';
        return 1;
    }
    return 0;
}
