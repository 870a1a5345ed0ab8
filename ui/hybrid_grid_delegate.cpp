#include "ui/hybrid_grid_delegate.h"

#include <QApplication>
#include <QPainter>

#include "assets/pictures.h"
#include "model/hybrid_list.h"
#include "ui/hybrid_grid_model.h"

namespace qrn {

void THybridGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt(option);
    opt.state &= ~QStyle::State_HasFocus;
    if (index.column() != ColHybrid) {
        QStyledItemDelegate::paint(painter, opt, index);
        return;
    }

    initStyleOption(&opt, index);
    const QString text = opt.text;
    opt.text.clear();
    opt.features &= ~QStyleOptionViewItem::HasDecoration;
    QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

    // Painted by hand rather than as the item's icon, which the styles tint when selected.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QRect cell = opt.rect;
    int x = cell.left() + 2;
    const QPixmap kind = Picture(PictureList::Hybrids, index.data(THybridGridModel::KindPictureRole).toInt(), ratio);
    const int kindSize = PictureSize(PictureList::Hybrids);
    if (!kind.isNull())
        painter->drawPixmap(x, cell.top() + (cell.height() - kindSize) / 2, kind);
    x += kindSize + 1;
    const QPixmap status = Picture(PictureList::Main, index.data(THybridGridModel::StatusPictureRole).toInt(), ratio);
    const int statusSize = PictureSize(PictureList::Main);
    if (!status.isNull())
        painter->drawPixmap(x, cell.top() + (cell.height() - statusSize) / 2, status);
    x += statusSize + 3;

    const QPalette::ColorGroup group = opt.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
    const bool selected = opt.state & QStyle::State_Selected;
    painter->save();
    painter->setFont(opt.font);
    painter->setPen(opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    const QRect textRect(x, cell.top(), std::max(0, cell.right() - x), cell.height());
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                      opt.fontMetrics.elidedText(text, Qt::ElideRight, textRect.width()));
    painter->restore();
}

} // namespace qrn
