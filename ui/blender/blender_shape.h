#pragma once
// The plain filled shapes of the blender window: slot squares, gauge frames, bars and dots.

#include <QAccessible>
#include <QColor>
#include <QWidget>
#include <optional>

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

    // What a screen reader is told the shape is; a plain shape is mere decoration.
    QAccessible::Role accessibleRole() const { return m_role; }
    void setAccessibleRole(QAccessible::Role role) { m_role = role; }
    // A gauge's reading, from 0 to its maximum; none for other shapes.
    std::optional<int> accessibleValue() const { return m_value; }
    int accessibleMaximum() const { return m_maximum; }
    void setAccessibleValue(int value, int maximum);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Kind m_kind;
    QColor m_fill = Qt::white;
    QColor m_pen = Qt::black;
    int m_penWidth = 1;
    QAccessible::Role m_role = QAccessible::Client;
    std::optional<int> m_value;
    int m_maximum = 0;
};

} // namespace qrn
