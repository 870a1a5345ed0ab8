#include "ui/grid/hybrid_grid_delegate.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QTextLayout>

#include "assets/pictures.h"
#include "model/hybrid_list.h"
#include "ui/grid/hybrid_grid_model.h"
#include "ui/look.h"

namespace qrn {

namespace {
constexpr std::uint32_t clMoneyGreen = 0x00C0DCC0;
const QString EditorName = QStringLiteral("edtInPlace");
} // namespace

const QStaticText &THybridGridDelegate::LaidOut(QStringView text, const QFont &font) const
{
    if (m_lineHeight < 0 || !(font == m_laidOutFont)) {
        m_laidOut.clear();
        m_laidOutFont = font;
        // The height the style centres a line by: its laid-out box, rounded.
        QTextLayout line(QStringLiteral("0"), font);
        line.beginLayout();
        line.createLine().setLineWidth(1000);
        line.endLayout();
        m_lineHeight = line.boundingRect().size().toSize().height();
    }
    // Found without a copy of the text; kept to a few thousand, so that typed texts cannot grow it.
    const QString key = QString::fromRawData(text.data(), text.size());
    auto it = m_laidOut.constFind(key);
    if (it != m_laidOut.constEnd())
        return *it;
    if (m_laidOut.size() >= 4096)
        m_laidOut.clear();
    const QString owned = text.toString();
    QStaticText laidOut(owned);
    laidOut.setTextFormat(Qt::PlainText);
    laidOut.prepare(QTransform(), font);
    return *m_laidOut.insert(owned, laidOut);
}

void THybridGridDelegate::PaintByStyle(QPainter *painter, const QStyleOptionViewItem &option,
                                       const QModelIndex &index) const
{
    QStyleOptionViewItem opt(option);
    opt.state &= ~QStyle::State_HasFocus;
    QStyledItemDelegate::paint(painter, opt, index);
}

void THybridGridDelegate::PaintPanel(QPainter *painter, const QStyleOptionViewItem &option, QStringView text,
                                     Qt::Alignment alignment) const
{
    // The cell's background as the style paints it under its text: some styles fill only the
    // text's box when selected. A cell neither selected nor hovered, with no brush of its own,
    // has none, and asking the style for nothing was a tenth of a grid's paint.
    if (!(option.state & (QStyle::State_Selected | QStyle::State_MouseOver)) &&
        option.backgroundBrush.style() == Qt::NoBrush && !(option.features & QStyleOptionViewItem::Alternate))
        return;
    QStyleOptionViewItem panel(option);
    panel.state &= ~QStyle::State_HasFocus;
    panel.features |= QStyleOptionViewItem::HasDisplay;
    panel.text = QString::fromRawData(text.data(), text.size());
    panel.displayAlignment = alignment;
    QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &panel, painter, option.widget);
}

void THybridGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const THybridGridModel *>(index.model());
    if (!model || (option.state & QStyle::State_Editing)) {
        PaintByStyle(painter, option, index);
        return;
    }
    THybridGridModel::TCellScratch scratch;
    const QStringView text = model->CellTextView(index.row(), index.column(), scratch);
    const QStaticText &laidOut = LaidOut(text, option.font);
    const QRect cell = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    QPalette::ColorGroup group = option.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(option.state & QStyle::State_Active))
        group = QPalette::Inactive;
    const QColor textColour = option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
    QStyle *style = option.widget ? option.widget->style() : QApplication::style();

    if (index.column() != ColHybrid) {
        // As the style lays out a right-aligned line: inside the focus margins, centred on the
        // line's height.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1;
        const QRect textRect = cell.adjusted(margin, 0, -margin, 0);
        const QStaticText *shown = &laidOut;
        if (laidOut.size().width() > textRect.width()) {
            // Cut as the style cuts a line too long for its cell, and that laid out once too.
            const QString cut = option.fontMetrics.elidedText(QString::fromRawData(text.data(), text.size()),
                                                              option.textElideMode, textRect.width());
            shown = &LaidOut(cut, option.font);
        }
        PaintPanel(painter, option, text, Qt::AlignRight | Qt::AlignVCenter);
        QColor pen = textColour;
        if (index.column() == ColCY && !selected)
            pen = index.data(Qt::ForegroundRole).value<QColor>();
        painter->setPen(pen);
        painter->setFont(option.font);
        const int top = textRect.top() + (textRect.height() - m_lineHeight) / 2;
        painter->drawStaticText(QPointF(textRect.left() + textRect.width() - shown->size().width(), top), *shown);
        return;
    }

    PaintPanel(painter, option, {}, Qt::AlignLeft | Qt::AlignVCenter);
    // Painted by hand rather than as the item's icon, which the styles tint when selected.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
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

    painter->setFont(option.font);
    painter->setPen(textColour);
    const QRect textRect(x, cell.top(), std::max(0, cell.right() - x), cell.height());
    if (laidOut.size().width() <= textRect.width()) {
        const int lineHeight = qRound(QFontMetricsF(option.font).height());
        painter->drawStaticText(QPointF(textRect.left(), textRect.top() + (textRect.height() - lineHeight) / 2), laidOut);
    } else {
        const QString shown = QString::fromRawData(text.data(), text.size());
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                          option.fontMetrics.elidedText(shown, Qt::ElideRight, textRect.width()));
    }
}

} // namespace qrn

namespace qrn {

QWidget *THybridGridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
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
    if (!editor || !m_onEditEnd)
        return false;
    if (event->type() == QEvent::FocusOut) {
        m_onEditEnd(editor, TEditEnd::FocusLoss, nullptr);
        return false;
    }
    if (event->type() == QEvent::ShortcutOverride) {
        // A plain digit is text to the editor, which claims it from any shortcut; said here
        // without its match against every standard key first.
        auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        if ((key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && text.size() == 1 &&
            text[0] >= QLatin1Char('0') && text[0] <= QLatin1Char('9')) {
            key->accept();
            return true;
        }
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    const bool shift = key->modifiers() & Qt::ShiftModifier;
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
