#pragma once
// Paints the grid's cells without a focus rectangle, and the kind and status pictures before
// the kind name, unchanged by selection. Builds the in-place editor (edtInPlace) and reads the
// keys that end an edit from it.

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QRawFont>
#include <QStaticText>
#include <QStyledItemDelegate>
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <vector>

#include "ui/grid/raster_target.h"

class QKeyEvent;
class QLineEdit;

namespace qrn {

class THybridGridModel;

// How an in-place edit ended; the grid makes the key's own move afterwards.
enum class TEditEnd { Enter, Tab, Backtab, Escape, Arrow, FocusLoss };

// The kept images' keys are short texts and a few numbers: a multiply a step, not the general
// hash of each.
constexpr quint64 HashStart(size_t seed) { return seed ^ 0xcbf29ce484222325u; }
constexpr quint64 HashStep(quint64 h, quint64 value) { return (h ^ value) * 0x100000001b3u; }
constexpr quint64 HashSteps(quint64 h, std::initializer_list<quint64> values)
{
    for (const quint64 v : values)
        h = HashStep(h, v);
    return h;
}
constexpr size_t HashEnd(quint64 h) { return static_cast<size_t>(h ^ (h >> 29)); }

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
    // `linesFollow`: an opaque grid line is painted next over every pixel between two cells.
    bool PaintCells(QPainter *painter, const QStyleOptionViewItem &option, const THybridGridModel &model,
                    std::span<const TCell> cells, bool keepToCells, bool linesFollow = false) const;
    // A cell's row and item panels as the view and paint() have the style paint them; the two
    // options are made from the view's by PrepareCellPanels, once for many cells.
    void PrepareCellPanels(const QStyleOptionViewItem &option, QStyleOptionViewItem &row,
                           QStyleOptionViewItem &panel) const;
    void PaintCellPanels(QPainter *painter, QStyleOptionViewItem &row, QStyleOptionViewItem &panel, QRect rect,
                         QStyle::State state, QStringView text, int column) const;
    // How many texts the last PaintCells copied from the kept images of blended texts.
    std::size_t TextsCopied() const { return m_textsCopied; }
    // And how many pictures it copied the same way.
    std::size_t PicturesCopied() const { return m_picturesCopied; }
    // And how many new texts it put together from the kept pixels of their glyphs.
    std::size_t TextsComposed() const { return m_textsComposed; }
    // Off, every new text is drawn by the painter: what the composed ones are checked against.
    void SetComposingTexts(bool on) { m_composingTexts = on; }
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
    // A text cut to a width as the style cuts a line too long for its cell, in the grid's font.
    struct TElidedKey {
        QString text;
        int width;
        Qt::TextElideMode mode;
        bool operator==(const TElidedKey &other) const = default;
        friend size_t qHash(const TElidedKey &key, size_t seed = 0) { return qHashMulti(seed, key.text, key.width, key.mode); }
    };
    QString Elided(QStringView text, const QStyleOptionViewItem &option, int width) const;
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
    void DrawGlyphBatches(QPainter *painter) const;
    void DropGlyphBatches() const;
    // A text gathered for drawing, or one run of it: its cell, ink and corner, its font and, for
    // a text of one run, which of m_keptFonts it is, and its characters and glyphs in
    // m_textChars, m_textGlyphs and m_textPositions.
    struct TText {
        QRect cell;
        QRectF ink;
        QPointF topLeft;
        QColor colour;
        QRawFont font;
        int keptFont;
        std::uint32_t chars, charCount, glyphs, glyphCount;
    };
    void GatherText(QStringView text, const TLaidOut *laidOut, QPointF topLeft, QRectF ink, QRect cell,
                    const QColor &colour) const;
    // A text blended onto a colour, by its characters, colour (as 16-bit components), that
    // colour, the fraction of a device pixel its corner falls at, the painting it was made in
    // (m_keptContexts) and its font (m_keptFonts); or a picture so blended, by its pixmap's
    // cache key (none for a text), with no text, colour, fraction or font.
    struct TKeptKey {
        QString text;
        quint64 colour;
        QRgb background;
        qint32 fractionX, fractionY;
        int context, font;
        qint64 picture;
        // The numbers first, and the short texts compared in line: the out-of-line string
        // comparison was a third of a lookup.
        bool operator==(const TKeptKey &other) const
        {
            return colour == other.colour && background == other.background && fractionX == other.fractionX &&
                   fractionY == other.fractionY && context == other.context && font == other.font &&
                   picture == other.picture && text.size() == other.text.size() &&
                   std::equal(text.cbegin(), text.cend(), other.text.cbegin());
        }
        friend size_t qHash(const TKeptKey &key, size_t seed = 0)
        {
            quint64 h = HashStart(seed);
            for (const QChar c : key.text)
                h = HashStep(h, c.unicode());
            return HashEnd(HashSteps(h, {key.colour, quint64(key.background), quint64(quint32(key.fractionX)),
                                         quint64(quint32(key.fractionY)), quint64(quint32(key.context)),
                                         quint64(quint32(key.font)), quint64(key.picture)}));
        }
    };
    // Where the painter's pixels are, for copying kept texts into them, and which of
    // m_keptContexts its painting is; its transform's scale and shift, and a logical pixel in
    // device pixels, rounded up.
    struct TTarget {
        TRasterTarget raster;
        int context = -1;
        qreal scale = 1, dx = 0, dy = 0;
        int around = 1;
    };
    bool FindTarget(QPainter *painter, const QStyleOptionViewItem &option, TTarget &target) const;
    // Draws a gathered text by copying its kept image where the pixels under it are one opaque
    // colour, or draws it and keeps what it drew; false, having drawn nothing, where neither can
    // be shown to give the pixels its glyphs give.
    bool DrawKeptText(QPainter *painter, const TTarget &target, const TText &text) const;
    // The same for a text not kept yet, given its key and device boxes (`shown`: the part of
    // `box` the clip shows); apart from the copies, which are most of a paint.
    Q_NEVER_INLINE bool DrawNewText(QPainter *painter, const TTarget &target, const TText &text, TKeptKey &key,
                                    const QRect &box, const QRect &shown, const QRect &cell, QPoint offset) const;
    // The same for a picture drawn at a logical point of a cell.
    void DrawKeptPicture(QPainter *painter, const TTarget *target, const QPixmap &picture, QPoint at,
                         const QRect &cell) const;
    // The kept pixels of `key` for `box` copied in its part `shown` where every pixel there is
    // the key's background; not, having changed nothing, where they are not or were kept for
    // another box.
    enum class TCopied { Yes, No, NotKept };
    TCopied CopyKept(const TTarget &target, const TKeptKey &key, const QRect &box, const QRect &shown,
                     QPoint offset) const;
    // Draws with `draw` where the box and two pixels around it within the cell are the key's
    // background, and keeps what it drew in the box if it drew nothing around it (`within`);
    // false, having drawn nothing, where they are not.
    template <typename TDraw>
    bool DrawAndKeep(const TTarget &target, TKeptKey &key, const QRect &box, const QRect &cell, QPoint offset,
                     TDraw draw, bool *within = nullptr) const;
    void DropKeptTexts() const;
    void DropGatheredTexts() const;
    // The style's own way, for what the quick one leaves out (an open edit).
    void PaintPanel(QPainter *painter, const QStyleOptionViewItem &option, QStringView text,
                    Qt::Alignment alignment) const;
    void PaintByStyle(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;

    // Its pixels, a rectangle placed from the device pixel its corner falls in; none where
    // drawing it reached outside that rectangle.
    struct TKeptText {
        QPoint offset;
        int width = 0, height = 0;
        std::vector<QRgb> pixels;
    };
    // What else decides a text's pixels: the painter's device and its state.
    struct TKeptContext {
        qreal scale;
        QImage::Format format;
        int deviceType;
        QPainter::RenderHints hints;
        bool operator==(const TKeptContext &other) const = default;
    };

    // A glyph blended alone onto a colour, with the same measures as a kept text's.
    struct TKeptGlyphKey {
        quint32 glyph;
        quint64 colour;
        QRgb background;
        qint32 fractionX, fractionY;
        int context, font;
        bool operator==(const TKeptGlyphKey &other) const = default;
        friend size_t qHash(const TKeptGlyphKey &key, size_t seed = 0)
        {
            return HashEnd(HashSteps(HashStart(seed), {quint64(key.glyph), key.colour, quint64(key.background),
                                                       quint64(quint32(key.fractionX)), quint64(quint32(key.fractionY)),
                                                       quint64(quint32(key.context)), quint64(quint32(key.font))}));
        }
    };
    // The same without the colours: which pixels a glyph covers at all.
    struct TKeptShapeKey {
        quint32 glyph;
        qint32 fractionX, fractionY;
        int context, font;
        bool operator==(const TKeptShapeKey &other) const = default;
        friend size_t qHash(const TKeptShapeKey &key, size_t seed = 0)
        {
            return HashEnd(HashSteps(HashStart(seed), {quint64(key.glyph), quint64(quint32(key.fractionX)),
                                                       quint64(quint32(key.fractionY)), quint64(quint32(key.context)),
                                                       quint64(quint32(key.font))}));
        }
    };
    static TKeptShapeKey ShapeKey(const TKeptGlyphKey &key)
    {
        return {key.glyph, key.fractionX, key.fractionY, key.context, key.font};
    }
    // Its box, placed from the device pixel its pen position falls in, and on each line of the
    // box the span of the pixels it covers; not usable where it was not measured whole.
    struct TGlyphShape {
        bool usable = false;
        int left = 0, top = 0, width = 0;
        std::vector<std::pair<int, int>> spans;
    };
    // A glyph of a text to be put together: its key, pen position, the device pixel that falls
    // in and then its box's corner in the text's box, and its shape.
    struct TGlyphAt {
        TKeptGlyphKey key;
        QPointF position;
        QPoint pixel;
        const TGlyphShape *shape;
    };
    // A new text put together from its glyphs' kept pixels onto the one colour under its box,
    // and kept; false, having drawn nothing, where a glyph is not kept or two would share a
    // pixel, and then `glyphsApart` if only the first: the glyphs not kept can be learnt from
    // the text drawn (KeepGlyphs, with m_glyphsAt as it left them).
    // Only the part `shown` of the box is copied; the text is kept whole.
    bool ComposeKeptText(const QPainter *painter, const TTarget &target, const TText &text, TKeptKey &key,
                         const QRect &box, const QRect &shown, QPoint offset, bool &glyphsApart) const;
    // A text's pixels for `box` copied in the part `shown` where every pixel there is the
    // background; false, having changed nothing, where they are not.
    bool CopyPart(const TTarget &target, const QRgb *pixels, const QRect &box, const QRect &shown,
                  QRgb background) const;
    void KeepGlyphs(const TTarget &target, const QRect &box, QRgb background) const;
    // A number's glyphs in m_glyphsAt with their shapes, learnt where not known; false where
    // the text is not a number or a glyph's shape cannot be known.
    bool PlaceGlyphs(const QPainter *painter, const TTarget &target, const TText &text, quint64 colour,
                     QRgb background) const;
    // A number of which the clip shows no pixel its glyphs cover.
    bool DrawsNothing(const QPainter *painter, const TTarget &target, const TText &text) const;
    bool LearnGlyphShapes(const QPainter *painter, const TTarget &target, const TText &text) const;
    void KeepText(TKeptKey &key, TKeptText made) const;

    TEditEndHandler m_onEditEnd;
    mutable QHash<QString, TLaidOut> m_laidOut;
    mutable QHash<TElidedKey, QString> m_elided;
    mutable TNumberGlyphs m_numberGlyphs;
    // The first m_batchCount are in use; all are kept for their room.
    mutable std::vector<TGlyphBatch> m_batches;
    mutable std::size_t m_batchCount = 0;
    mutable QFont m_laidOutFont;
    mutable std::vector<TText> m_texts;
    mutable std::vector<QChar> m_textChars;
    mutable std::vector<quint32> m_textGlyphs;
    mutable std::vector<QPointF> m_textPositions;
    // Kept texts, for the grid's font (m_laidOutFont) and the palette and style below; their
    // pixels are at most KeptTextBytes together.
    mutable QHash<TKeptKey, TKeptText> m_keptTexts;
    mutable std::size_t m_keptBytes = 0;
    mutable std::vector<TKeptContext> m_keptContexts;
    // The fonts of the texts gathered since the grid's font was set; kept texts name them by place.
    mutable std::vector<QRawFont> m_keptFonts;
    mutable qint64 m_keptPalette = 0;
    mutable const QStyle *m_keptStyle = nullptr;
    // Glyphs' pixels and shapes, bounded like the kept texts and let go with them; the room to
    // measure new shapes in, and the glyphs of the text being put together.
    mutable QHash<TKeptGlyphKey, std::vector<QRgb>> m_keptGlyphs;
    mutable std::size_t m_keptGlyphBytes = 0;
    mutable QHash<TKeptShapeKey, TGlyphShape> m_glyphShapes;
    mutable QImage m_glyphScratch;
    mutable std::vector<TGlyphAt> m_glyphsAt;
    mutable std::vector<int> m_lineReached;
    bool m_composingTexts = true;
    mutable std::size_t m_textsCopied = 0;
    mutable std::size_t m_picturesCopied = 0;
    mutable std::size_t m_textsComposed = 0;
    // Not measured yet (the default font may be the grid's own).
    mutable int m_lineHeight = -1;
    // One editor serves every edit: the view hands it back hidden when an edit ends, and a new
    // one costs more than the rest of an edit together.
    mutable QPointer<QLineEdit> m_keptEditor;
    mutable bool m_keptEditorInUse = false;
};

} // namespace qrn
