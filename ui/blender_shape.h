#pragma once
// The plain filled shapes of the blender window: slot squares, gauge frames, bars and dots.

#include <QColor>
#include <QWidget>

namespace qrn {

class TShapeWidget : public QWidget {
    Q_OBJECT
public:
    enum class Kind { RoundSquare, Rectangle, Circle };

    TShapeWidget(Kind kind, QWidget *parent);

    Kind kind() const { return m_kind; }
    QColor fill() const { return m_fill; }
    void setFill(const QColor &fill);
    // 0 draws no outline; the outline lies inside the widget's rectangle.
    int penWidth() const { return m_penWidth; }
    void setPenWidth(int width);
    void setPenColour(const QColor &colour);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Kind m_kind;
    QColor m_fill = Qt::white;
    QColor m_pen = Qt::black;
    int m_penWidth = 1;
};

} // namespace qrn
