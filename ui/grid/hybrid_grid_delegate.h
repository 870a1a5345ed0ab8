#pragma once
// Paints the grid's cells without a focus rectangle, and the kind and status pictures before
// the kind name, unchanged by selection. Builds the in-place editor (edtInPlace) and reads the
// keys that end an edit from it.

#include <QColor>
#include <QFont>
#include <QHash>
#include <QPointer>
#include <QRawFont>
#include <QStaticText>
#include <QStyledItemDelegate>
#include <array>
#include <functional>
#include <span>
#include <vector>

class QKeyEvent;
class QLineEdit;

namespace qrn {

class THybridGridModel;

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
    // Glyphs of one font, where they stand.
    struct TGlyphs {
        QRawFont font;
        std::vector<quint32> glyphs;
        std::vector<QPointF> positions;
    };
    // A cell to paint: its row and column in the grid's model, its rectangle, and the marks the
    // view adds to its state (selected, under the mouse, focused), none for a plain cell.
    struct TCell {
        int row, column;
        QRect rect;
        QStyle::State marks = QStyle::State_None;
        // What the style's panels under a marked cell come to where the grid knows it: nothing,
        // or one opaque colour filling the cell. Else the style paints them.
        bool panelsByStyle = true;
        QRgb panelsFill = 0;
    };
    // Paints such cells exactly as the view would, one by one, given the view's option for the
    // paint; what is the same for every cell is worked out once, and the texts of all the cells
    // are drawn together after the panels. The cells must not overlap. With `keepToCells`, that
    // order is shown to be the view's by every picture and glyph falling inside its own cell
    // (the grid shows the style's panels do): false, having painted nothing, where it cannot be.
    bool PaintCells(QPainter *painter, const QStyleOptionViewItem &option, const THybridGridModel &model,
                    std::span<const TCell> cells, bool keepToCells) const;
    // A cell's row and item panels as the view and paint() have the style paint them; the two
    // options are made from the view's by PrepareCellPanels, once for many cells.
    void PrepareCellPanels(const QStyleOptionViewItem &option, QStyleOptionViewItem &row,
                           QStyleOptionViewItem &panel) const;
    void PaintCellPanels(QPainter *painter, QStyleOptionViewItem &row, QStyleOptionViewItem &panel, QRect rect,
                         QStyle::State state, QStringView text, int column) const;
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
    // laying one out costs more than the rest of its cell's paint. Its glyphs are kept too, where
    // drawing it at its top-left corner puts them, to be drawn with other cells' texts.
    struct TLaidOut {
        QStaticText text;
        std::vector<TGlyphs> runs;
        bool glyphsKnown;
        // Where the glyphs' ink may fall, from the same corner.
        QRectF ink;
    };
    // Measures what the grid's font needs, once for each font.
    void UseFont(const QFont &font) const;
    TLaidOut &LaidOut(QStringView text, const QFont &font, bool glyphs) const;
    // Each of a number's characters' glyph and advance in the grid's font, when a number's
    // layout is just that.
    struct TNumberGlyphs {
        bool usable = false;
        QRawFont font;
        std::array<quint32, 11> glyphs{};
        std::array<qreal, 11> advances{};
        qreal baseline = 0;
        // Where a number's ink may fall, beyond the box of its advances from the baseline's left:
        // to the left, to the right, above and below.
        qreal inkLeft = 0, inkRight = 0, inkTop = 0, inkBottom = 0;
    };
    void LearnNumberGlyphs(const QFont &font) const;
    // A number's width put together from its characters', or -1 when it cannot be.
    qreal NumberWidth(QStringView text) const;
    // Glyphs of one font and one colour, gathered from several cells.
    struct TGlyphBatch {
        QColor colour;
        TGlyphs glyphs;
    };
    TGlyphs &Batch(const QRawFont &font, const QColor &colour) const;
    void AddGlyphs(const TLaidOut &laidOut, QPointF topLeft, const QColor &colour) const;
    void AddNumberGlyphs(QStringView text, QPointF topLeft, const QColor &colour) const;
    void DrawGlyphBatches(QPainter *painter) const;
    void DropGlyphBatches() const;
    // The style's own way, for what the quick one leaves out (an open edit).
    void PaintPanel(QPainter *painter, const QStyleOptionViewItem &option, QStringView text,
                    Qt::Alignment alignment) const;
    void PaintByStyle(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;

    TEditEndHandler m_onEditEnd;
    mutable QHash<QString, TLaidOut> m_laidOut;
    mutable TNumberGlyphs m_numberGlyphs;
    // The first m_batchCount are in use; all are kept for their room.
    mutable std::vector<TGlyphBatch> m_batches;
    mutable std::size_t m_batchCount = 0;
    mutable QFont m_laidOutFont;
    // Not measured yet (the default font may be the grid's own).
    mutable int m_lineHeight = -1;
    // One editor serves every edit: the view hands it back hidden when an edit ends, and a new
    // one costs more than the rest of an edit together.
    mutable QPointer<QLineEdit> m_keptEditor;
    mutable bool m_keptEditorInUse = false;
};

} // namespace qrn
