/*
 * Draws the grid's cells and runs their in-place line editor. The hybrid column is painted in
 * layers, the style's background first, then two pictures, then the elided name, while other
 * columns go to the base class. One editor is kept between edits: createEditor() hands it out and
 * destroyEditor() only marks it free, the two sharing m_keptEditor and m_keptEditorInUse. During
 * an edit, eventFilter() turns focus loss and the ending keys into m_onEditEnd calls and leaves
 * what follows to that callback.
 */
#include "ui/hybrid_grid_delegate.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

#include "assets/pictures.h"
#include "model/hybrid_list.h"
#include "ui/hybrid_grid_model.h"
#include "ui/look.h"

namespace qrn {

namespace {
// The low byte is red, as BgrColour() reads it: red 192, green 220, blue 192.
constexpr std::uint32_t clMoneyGreen = 0x00C0DCC0;
// Set when an editor is handed out and cleared in destroyEditor(), so a search by this name does
// not find the kept editor between edits.
const QString EditorName = QStringLiteral("edtInPlace");
} // namespace

void THybridGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt(option);
    opt.state &= ~QStyle::State_HasFocus;
    if (index.column() != ColHybrid) {
        QStyledItemDelegate::paint(painter, opt, index);
        return;
    }

    initStyleOption(&opt, index);
    // Taken before the option is emptied: the style then draws only the cell's background and
    // selection, and the name is painted last, after the pictures.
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
    // Advances even when there was no picture to draw, so the name starts at the same offset
    // either way: 2 + 1 + 3 = 6 pixels plus both picture sizes.
    x += kindSize + 1;
    const QPixmap status = Picture(PictureList::Main, index.data(THybridGridModel::StatusPictureRole).toInt(), ratio);
    const int statusSize = PictureSize(PictureList::Main);
    if (!status.isNull())
        painter->drawPixmap(x, cell.top() + (cell.height() - statusSize) / 2, status);
    x += statusSize + 3;

    const QPalette::ColorGroup group = opt.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
    const bool selected = opt.state & QStyle::State_Selected;
    // The same painter goes on to other cells, so the font and pen set here must not outlast this
    // one.
    painter->save();
    painter->setFont(opt.font);
    painter->setPen(opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    // In a column narrower than the pictures the difference is negative; it becomes a zero width.
    const QRect textRect(x, cell.top(), std::max(0, cell.right() - x), cell.height());
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                      opt.fontMetrics.elidedText(text, Qt::ElideRight, textRect.width()));
    painter->restore();
}

} // namespace qrn

namespace qrn {

QWidget *THybridGridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    // A flag left set with no kept editor would stop the one made below from becoming the kept
    // one.
    if (!m_keptEditor)
        m_keptEditorInUse = false;
    if (m_keptEditor && !m_keptEditorInUse && m_keptEditor->parentWidget() == parent) {
        m_keptEditorInUse = true;
        m_keptEditor->setObjectName(EditorName);
        return m_keptEditor;
    }
    auto *editor = new QLineEdit(parent);
    editor->setObjectName(EditorName);
    editor->setFrame(false);
    if (parent)
        editor->setFont(parent->font());
    editor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    editor->setContextMenuPolicy(Qt::NoContextMenu);
    QPalette colours = editor->palette();
    colours.setColor(QPalette::Base, BgrColour(clMoneyGreen));
    editor->setPalette(colours);
    // While the kept editor is still out, a second one stays unkept, and destroyEditor() passes it
    // to the base class.
    if (!m_keptEditorInUse) {
        delete m_keptEditor; // it belonged to another parent
        m_keptEditor = editor;
        m_keptEditorInUse = true;
    }
    return editor;
}

void THybridGridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        line->setText(index.data(Qt::EditRole).toString());
        line->selectAll();
    }
}

void THybridGridDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        model->setData(index, line->text(), Qt::EditRole);
}

void THybridGridDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                               const QModelIndex &) const
{
    editor->setGeometry(option.rect.adjusted(0, 0, -1, -1)); // leave the grid lines showing
}

void THybridGridDelegate::destroyEditor(QWidget *editor, const QModelIndex &index) const
{
    // Until it serves again (or goes later, from the event loop) it is no longer the editor.
    editor->setObjectName(QString());
    if (editor == m_keptEditor) {
        // The view has hidden it and no longer watches it.
        m_keptEditorInUse = false;
        return;
    }
    QStyledItemDelegate::destroyEditor(editor, index);
}

bool THybridGridDelegate::eventFilter(QObject *watched, QEvent *event)
{
    auto *editor = qobject_cast<QLineEdit *>(watched);
    // The base class's filter is not called, so its own commit and close on Enter, Tab, Escape or
    // focus loss does not happen.
    if (!editor || !m_onEditEnd)
        return false;
    if (event->type() == QEvent::FocusOut) {
        m_onEditEnd(editor, TEditEnd::FocusLoss, nullptr);
        // Not consumed, so the line edit still handles its own loss of focus.
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    const bool shift = key->modifiers() & Qt::ShiftModifier;
    // setEditorData() selects the whole text, so with "12" the first Right only drops the
    // selection, leaving the cursor at 2; the next finds atEnd true and ends the edit. An empty
    // text is at both ends at once.
    const bool atStart = editor->cursorPosition() == 0 && !editor->hasSelectedText();
    const bool atEnd = editor->cursorPosition() == editor->text().size() && !editor->hasSelectedText();
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: m_onEditEnd(editor, TEditEnd::Enter, nullptr); return true;
    case Qt::Key_Escape: m_onEditEnd(editor, TEditEnd::Escape, nullptr); return true;
    case Qt::Key_Tab: m_onEditEnd(editor, shift ? TEditEnd::Backtab : TEditEnd::Tab, nullptr); return true;
    case Qt::Key_Backtab: m_onEditEnd(editor, TEditEnd::Backtab, nullptr); return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: m_onEditEnd(editor, TEditEnd::Arrow, key); return true;
    case Qt::Key_Left:
        if (!atStart || shift)
            return false;
        m_onEditEnd(editor, TEditEnd::Arrow, key);
        return true;
    case Qt::Key_Right:
        if (!atEnd || shift)
            return false;
        m_onEditEnd(editor, TEditEnd::Arrow, key);
        return true;
    default: return false;
    }
}

} // namespace qrn
