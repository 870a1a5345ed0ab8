/*
 * Paints a flat rectangle, circle or rounded square and describes it to assistive technology. The
 * setters keep the widget's state and schedule a repaint or announce a new reading; paintEvent
 * draws from that state alone. The accessible object holds no copy of the reading and asks the
 * widget each time.
 */
#include "ui/blender/blender_shape.h"

#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QPainter>
#include <algorithm>

namespace qrn {

namespace {

// Tells a screen reader the shape's role and, for a gauge, its reading.
class TShapeAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit TShapeAccessible(TShapeWidget *shape) : QAccessibleWidget(shape, shape->accessibleRole()) {}

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The value interface is offered only while the shape has a reading, so a purely
        // decorative shape is not presented as a gauge.
        if (type == QAccessible::ValueInterface && shape()->accessibleValue())
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QVariant currentValue() const override { return shape()->accessibleValue().value_or(0); }
    void setCurrentValue(const QVariant &) override {}
    QVariant maximumValue() const override { return shape()->accessibleMaximum(); }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }

private:
    TShapeWidget *shape() const { return static_cast<TShapeWidget *>(widget()); }
};

QAccessibleInterface *ShapeAccessibleFactory(const QString &className, QObject *object)
{
    // The name check is what makes the static_cast below valid; for other classes the null result
    // lets Qt try its other factories.
    if (className == QLatin1String(TShapeWidget::staticMetaObject.className()) && object && object->isWidgetType())
        return new TShapeAccessible(static_cast<TShapeWidget *>(object));
    return nullptr;
}

} // namespace

TShapeWidget::TShapeWidget(Kind kind, QWidget *parent) : QWidget(parent), m_kind(kind)
{
    // A static local runs its initialiser once, so the first shape built installs the factory for
    // all later ones.
    static const bool installed = [] {
        QAccessible::installFactory(ShapeAccessibleFactory);
        return true;
    }();
    (void)installed;
}

void TShapeWidget::setAccessibleValue(int value, int maximum)
{
    const bool changed = m_value != value;
    m_value = value;
    m_maximum = maximum;
    // A new maximum alone sends no event.
    if (changed && QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, value);
        QAccessible::updateAccessibility(&event);
    }
}

void TShapeWidget::setFill(const QColor &fill)
{
    if (fill == m_fill)
        return;
    m_fill = fill;
    update();
}

void TShapeWidget::setPenWidth(int width)
{
    // Clamped before the comparison, so -3 on a pen of 0 causes no repaint.
    width = std::max(width, 0);
    if (width == m_penWidth)
        return;
    m_penWidth = width;
    update();
}

void TShapeWidget::setPenColour(const QColor &colour)
{
    m_pen = colour;
    update();
}

void TShapeWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (m_kind == Kind::Rectangle) {
        // Whole pixels, so a 1-pixel frame stays crisp and a bar thinner than its outline is solid.
        if (m_penWidth > 0)
            p.fillRect(rect(), m_pen);
        // With a pen of 1, a 10 x 2 bar leaves an inner height of 0, which is invalid, so the pen
        // colour fills it all.
        const QRect inner = rect().adjusted(m_penWidth, m_penWidth, -m_penWidth, -m_penWidth);
        if (inner.isValid())
            p.fillRect(inner, m_fill);
        return;
    }
    p.setRenderHint(QPainter::Antialiasing);
    // The pen straddles the path, half on each side. In a 40 x 30 widget with a pen of 2, side is
    // 28 and the box starts at (6, 1), so the outline just touches top and bottom.
    const qreal side = std::min(width(), height()) - m_penWidth;
    const QRectF box((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    if (m_penWidth > 0)
        p.setPen(QPen(m_pen, m_penWidth));
    else
        p.setPen(Qt::NoPen);
    p.setBrush(m_fill);
    if (m_kind == Kind::Circle) {
        p.drawEllipse(box);
    } else {
        // Adding the pen back gives the widget's shorter side, so the radius does not vary with
        // the pen: 30 / 8 = 3.75 in the same example.
        const qreal radius = (side + m_penWidth) / 8.0;
        p.drawRoundedRect(box, radius, radius);
    }
}

} // namespace qrn
