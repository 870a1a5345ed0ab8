#pragma once
// Paints the grid's cells without a focus rectangle, and the kind and status pictures before
// the kind name, unchanged by selection. Builds the in-place editor (edtInPlace) and reads the
// keys that end an edit from it.

#include <QFont>
#include <QHash>
#include <QPointer>
#include <QStaticText>
#include <QStyledItemDelegate>
#include <functional>

class QKeyEvent;
class QLineEdit;

namespace qrn {

// How an in-place edit ended; the grid makes the key's own move afterwards.
enum class TEditEnd { Enter, Tab, Backtab, Escape, Arrow, FocusLoss };

class THybridGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Told when the editor's keys or its focus loss end the edit; `key` is the arrow key that
    // ended it, to be handled by the grid afterwards. An edit is never ended by the delegate
    // itself: the grid commits and closes.
    using TEditEndHandler = std::function<void(QWidget *editor, TEditEnd how, QKeyEvent *key)>;
    void SetEditEndHandler(TEditEndHandler handler) { m_onEditEnd = std::move(handler); }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
    void destroyEditor(QWidget *editor, const QModelIndex &index) const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A cell's text laid out once for the grid's font: the rows show few different texts, and
    // laying one out costs more than the rest of its cell's paint.
    const QStaticText &LaidOut(QStringView text, const QFont &font) const;
    // The style's own way, for what the quick one leaves out (an open edit).
    void PaintPanel(QPainter *painter, const QStyleOptionViewItem &option, QStringView text,
                    Qt::Alignment alignment) const;
    void PaintByStyle(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;

    TEditEndHandler m_onEditEnd;
    mutable QHash<QString, QStaticText> m_laidOut;
    mutable QFont m_laidOutFont;
    // Not measured yet (the default font may be the grid's own).
    mutable int m_lineHeight = -1;
    // One editor serves every edit: the view hands it back hidden when an edit ends, and a new
    // one costs more than the rest of an edit together.
    mutable QPointer<QLineEdit> m_keptEditor;
    mutable bool m_keptEditorInUse = false;
};

} // namespace qrn
