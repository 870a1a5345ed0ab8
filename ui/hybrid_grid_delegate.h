#pragma once
// Paints the grid's cells without a focus rectangle, and the kind and status pictures before
// the kind name, unchanged by selection.

#include <QStyledItemDelegate>

namespace qrn {

class THybridGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace qrn
