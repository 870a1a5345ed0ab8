/*
 * Paints one flat shape whose kind is fixed at construction. The setters store a value and
 * schedule a repaint; paintEvent then draws from the stored fill, pen and width.
 */
#include "ui/blender_shape.h"

#include <QPainter>
#include <algorithm>

namespace qrn {

TShapeWidget::TShapeWidget(Kind kind, QWidget *parent) : QWidget(parent), m_kind(kind) {}

void TShapeWidget::setFill(const QColor &fill)
{
    if (fill == m_fill)
        return;
    m_fill = fill;
    update();
}

void TShapeWidget::setPenWidth(int width)
{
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
        const QRect inner = rect().adjusted(m_penWidth, m_penWidth, -m_penWidth, -m_penWidth);
        if (inner.isValid())
            p.fillRect(inner, m_fill);
        return;
    }
    p.setRenderHint(QPainter::Antialiasing);
    // The pen is centred on the box edge, so half of it falls outside the box. A 65-pixel widget
    // with a pen of 3 gets side 62 and a box from 1.5 to 63.5, and the stroke reaches 0 and 65.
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
        // Adding the pen back keeps the radius the same at any pen width.
        const qreal radius = (side + m_penWidth) / 8.0;
        p.drawRoundedRect(box, radius, radius);
    }
}

} // namespace qrn
