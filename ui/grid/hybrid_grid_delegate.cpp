#include "ui/grid/hybrid_grid_delegate.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPaintEngine>
#include <QPainter>
#include <QTextLayout>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>

#include "assets/pictures.h"
#include "model/hybrid_list.h"
#include "ui/grid/hybrid_grid_model.h"
#include "ui/look.h"

namespace qrn {

namespace {
constexpr std::uint32_t clMoneyGreen = 0x00C0DCC0;
const QString EditorName = QStringLiteral("edtInPlace");

// No modifier but the keypad's.
bool IsPlain(const QKeyEvent &key) { return (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier; }

bool IsPlainDigit(const QKeyEvent &key)
{
    const QString text = key.text();
    return IsPlain(key) && text.size() == 1 && text[0] >= QLatin1Char('0') && text[0] <= QLatin1Char('9');
}

// Return, Enter, Escape and Tab, which end an edit; Shift+Tab too.
bool EndsAnEdit(const QKeyEvent &key)
{
    switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Tab: return IsPlain(key);
    case Qt::Key_Backtab: return (key.modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) == Qt::NoModifier;
    default: return false;
    }
}
} // namespace

namespace {

// A text laid out as a static text lays out its one line, so that its glyphs stand where the
// static text draws them.
void AddLaidOutGlyphs(const QString &text, const QFont &font, std::vector<THybridGridDelegate::TGlyphs> &runs)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLeadingIncluded(true);
    line.setLineWidth(1e6);
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    for (const QGlyphRun &run : layout.glyphRuns()) {
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        runs.push_back({run.rawFont(), {glyphs.begin(), glyphs.end()}, {positions.begin(), positions.end()}});
    }
}

QStaticText StaticText(const QString &text, const QFont &font)
{
    QStaticText laidOut(text);
    laidOut.setTextFormat(Qt::PlainText);
    laidOut.prepare(QTransform(), font);
    return laidOut;
}

constexpr std::string_view NumberCharacters = "0123456789-";

int NumberCharacter(QChar c)
{
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return c.unicode() - '0';
    return c == QLatin1Char('-') ? 10 : -1;
}

// Whether the style may paint a cell's panel: a cell neither selected nor hovered, with no brush
// of its own, has none, and asking the style for nothing was a tenth of a grid's paint.
bool ShowsPanel(const QStyleOptionViewItem &option)
{
    return (option.state & (QStyle::State_Selected | QStyle::State_MouseOver)) ||
           option.backgroundBrush.style() != Qt::NoBrush || (option.features & QStyleOptionViewItem::Alternate);
}

} // namespace

void THybridGridDelegate::LearnNumberGlyphs(const QFont &font) const
{
    // Every pair of a number's characters side by side, laid out once: where each character has
    // one glyph and one advance wherever it stands, and the line is as wide as their sum, a
    // number's glyphs are its characters' glyphs, each after the advances before it.
    m_numberGlyphs = {};
    QString pairs;
    for (const char first : NumberCharacters)
        for (const char second : NumberCharacters)
            pairs.append(QLatin1Char(first)).append(QLatin1Char(second));
    std::vector<TGlyphs> runs;
    AddLaidOutGlyphs(pairs, font, runs);
    if (runs.size() != 1 || runs[0].glyphs.size() != static_cast<std::size_t>(pairs.size()))
        return;
    const TGlyphs &run = runs[0];
    const qreal width = StaticText(pairs, font).size().width();
    std::array<bool, NumberCharacters.size()> seen{};
    qreal x = 0;
    for (std::size_t i = 0; i < run.glyphs.size(); ++i) {
        const auto c = static_cast<std::size_t>(NumberCharacter(pairs[static_cast<qsizetype>(i)]));
        const qreal advance = (i + 1 < run.glyphs.size() ? run.positions[i + 1].x() : width) - run.positions[i].x();
        if (run.positions[i].x() != x || run.positions[i].y() != run.positions[0].y())
            return;
        if (!seen[c]) {
            seen[c] = true;
            m_numberGlyphs.glyphs[c] = run.glyphs[i];
            m_numberGlyphs.advances[c] = advance;
        } else if (m_numberGlyphs.glyphs[c] != run.glyphs[i] || m_numberGlyphs.advances[c] != advance) {
            return;
        }
        x += advance;
    }
    m_numberGlyphs.font = run.font;
    m_numberGlyphs.baseline = run.positions[0].y();
    // Each glyph's ink from its own pen position: a number's first glyph stands at its box's
    // left and its last glyph's advance ends at the box's right.
    for (std::size_t c = 0; c < NumberCharacters.size(); ++c) {
        const QRectF ink = run.font.boundingRect(m_numberGlyphs.glyphs[c]);
        m_numberGlyphs.inkLeft = std::min(m_numberGlyphs.inkLeft, ink.left());
        m_numberGlyphs.inkRight = std::max(m_numberGlyphs.inkRight, ink.right() - m_numberGlyphs.advances[c]);
        m_numberGlyphs.inkTop = std::min(m_numberGlyphs.inkTop, ink.top());
        m_numberGlyphs.inkBottom = std::max(m_numberGlyphs.inkBottom, ink.bottom());
    }
    m_numberGlyphs.usable = true;
}

qreal THybridGridDelegate::NumberWidth(QStringView text) const
{
    if (!m_numberGlyphs.usable || text.isEmpty())
        return -1;
    qreal width = 0;
    for (const QChar c : text) {
        const int at = NumberCharacter(c);
        if (at < 0)
            return -1;
        width += m_numberGlyphs.advances[static_cast<std::size_t>(at)];
    }
    return width;
}

void THybridGridDelegate::UseFont(const QFont &font) const
{
    if (m_lineHeight < 0 || !(font == m_laidOutFont)) {
        m_laidOut.clear();
        m_elided.clear();
        DropKeptTexts();
        m_keptFonts.clear();
        m_laidOutFont = font;
        // The height the style centres a line by: its laid-out box, rounded.
        QTextLayout line(QStringLiteral("0"), font);
        line.beginLayout();
        line.createLine().setLineWidth(1000);
        line.endLayout();
        m_lineHeight = line.boundingRect().size().toSize().height();
        LearnNumberGlyphs(font);
    }
}

QString THybridGridDelegate::Elided(QStringView text, const QStyleOptionViewItem &option, int width) const
{
    // A number too wide for its cell is cut at every paint that shows it, and cutting it means
    // laying it out; found without a copy of the text, and kept to a few thousand like the rest.
    const TElidedKey key{QString::fromRawData(text.data(), text.size()), width, option.textElideMode};
    // Cut to nothing at all, the same text has been seen to come out cut and not.
    if (width <= 0)
        return option.fontMetrics.elidedText(key.text, option.textElideMode, width);
    auto it = m_elided.constFind(key);
    if (it == m_elided.cend()) {
        if (m_elided.size() >= 4096)
            m_elided.clear();
        it = m_elided.insert({text.toString(), width, option.textElideMode},
                             option.fontMetrics.elidedText(key.text, option.textElideMode, width));
    }
    return *it;
}

THybridGridDelegate::TLaidOut &THybridGridDelegate::LaidOut(QStringView text, const QFont &font, bool glyphs) const
{
    UseFont(font);
    // Found without a copy of the text; kept to a few thousand, so that typed texts cannot grow it.
    const QString key = QString::fromRawData(text.data(), text.size());
    auto it = m_laidOut.find(key);
    if (it == m_laidOut.end()) {
        if (m_laidOut.size() >= 4096)
            m_laidOut.clear();
        const QString owned = text.toString();
        it = m_laidOut.insert(owned, {StaticText(owned, font), {}, false, {}});
    }
    if (glyphs && !it->glyphsKnown) {
        AddLaidOutGlyphs(it.key(), font, it->runs);
        for (const TGlyphs &run : it->runs)
            for (std::size_t g = 0; g < run.glyphs.size(); ++g)
                it->ink |= run.font.boundingRect(run.glyphs[g]).translated(run.positions[g]);
        it->glyphsKnown = true;
    }
    return *it;
}

THybridGridDelegate::TGlyphs &THybridGridDelegate::Batch(const QRawFont &font, const QColor &colour) const
{
    std::size_t b = 0;
    while (b < m_batchCount && !(m_batches[b].colour == colour && m_batches[b].glyphs.font == font))
        ++b;
    if (b == m_batchCount) {
        if (b == m_batches.size())
            m_batches.emplace_back();
        ++m_batchCount;
        m_batches[b].colour = colour;
        m_batches[b].glyphs.font = font;
    }
    return m_batches[b].glyphs;
}

void THybridGridDelegate::DrawGlyphBatches(QPainter *painter) const
{
    QGlyphRun run;
    for (std::size_t b = 0; b < m_batchCount; ++b) {
        TGlyphs &batch = m_batches[b].glyphs;
        run.setRawFont(batch.font);
        run.setRawData(batch.glyphs.data(), batch.positions.data(), static_cast<int>(batch.glyphs.size()));
        painter->setPen(m_batches[b].colour);
        painter->drawGlyphRun(QPointF(0, 0), run);
        batch.glyphs.clear();
        batch.positions.clear();
    }
    m_batchCount = 0;
}

void THybridGridDelegate::DropGlyphBatches() const
{
    for (std::size_t b = 0; b < m_batchCount; ++b) {
        m_batches[b].glyphs.glyphs.clear();
        m_batches[b].glyphs.positions.clear();
    }
    m_batchCount = 0;
}

namespace {

// Texts kept blended, at most this many bytes of pixels, and this many texts.
constexpr std::size_t KeptTextBytes = 8u << 20;
constexpr qsizetype KeptTextCount = 16384;
// Glyphs kept blended: a few colours and fractions of the few characters of numbers.
constexpr std::size_t KeptGlyphBytes = 1u << 20;
constexpr qsizetype KeptGlyphCount = 4096;

// A line of pixels of one colour, at least `width` long.
const QRgb *LineOf(QRgb colour, std::size_t width)
{
    thread_local std::vector<QRgb> line;
    if (line.size() < width || (!line.empty() && line[0] != colour))
        line.assign(std::max(width, line.size()), colour);
    return line.data();
}

// Every pixel of the rectangle is the colour; each line compared with a line of it.
bool AllPixelsAre(const QImage &image, const QRect &rect, QRgb colour)
{
    const auto width = static_cast<std::size_t>(rect.width());
    const QRgb *line = LineOf(colour, width);
    const uchar *bits = image.constBits() + rect.left() * qsizetype(sizeof(QRgb));
    const qsizetype stride = image.bytesPerLine();
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        if (std::memcmp(bits + y * stride, line, width * sizeof(QRgb)) != 0)
            return false;
    return true;
}

} // namespace

void THybridGridDelegate::DropKeptTexts() const
{
    m_keptTexts.clear();
    m_keptBytes = 0;
    m_keptContexts.clear();
    m_keptGlyphs.clear();
    m_keptGlyphBytes = 0;
    m_glyphShapes.clear();
}

void THybridGridDelegate::GatherText(QStringView text, const TLaidOut *laidOut, QPointF topLeft, QRectF ink,
                                     QRect cell, const QColor &colour) const
{
    const auto gather = [&](const QRawFont &font, bool keepable) -> TText & {
        int keptFont = -1;
        if (keepable) {
            const auto found = std::find(m_keptFonts.begin(), m_keptFonts.end(), font);
            keptFont = static_cast<int>(found - m_keptFonts.begin());
            if (found == m_keptFonts.end())
                m_keptFonts.push_back(font);
        }
        m_texts.push_back({cell, ink, topLeft, colour, font, keptFont, static_cast<std::uint32_t>(m_textChars.size()),
                           static_cast<std::uint32_t>(text.size()), static_cast<std::uint32_t>(m_textGlyphs.size()), 0});
        m_textChars.insert(m_textChars.end(), text.begin(), text.end());
        return m_texts.back();
    };
    if (!laidOut) {
        // As the layout of pairs showed a number's glyphs stand.
        TText &gathered = gather(m_numberGlyphs.font, true);
        QPointF at(topLeft.x(), topLeft.y() + m_numberGlyphs.baseline);
        for (const QChar c : text) {
            const auto i = static_cast<std::size_t>(NumberCharacter(c));
            m_textGlyphs.push_back(m_numberGlyphs.glyphs[i]);
            m_textPositions.push_back(at);
            at.rx() += m_numberGlyphs.advances[i];
        }
        gathered.glyphCount = static_cast<std::uint32_t>(m_textGlyphs.size()) - gathered.glyphs;
        return;
    }
    // Only a text laid out as one run is kept.
    const bool keepable = laidOut->runs.size() == 1;
    for (const TGlyphs &run : laidOut->runs) {
        TText &gathered = gather(run.font, keepable);
        m_textGlyphs.insert(m_textGlyphs.end(), run.glyphs.begin(), run.glyphs.end());
        for (const QPointF &at : run.positions)
            m_textPositions.push_back(at + topLeft);
        gathered.glyphCount = static_cast<std::uint32_t>(m_textGlyphs.size()) - gathered.glyphs;
    }
}

bool THybridGridDelegate::FindTarget(QPainter *painter, const QStyleOptionViewItem &option, TTarget &target) const
{
    if (!FindRasterTarget(painter, target.raster))
        return false;
    const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    if (option.palette.cacheKey() != m_keptPalette || style != m_keptStyle) {
        DropKeptTexts();
        m_keptPalette = option.palette.cacheKey();
        m_keptStyle = style;
    }
    const TKeptContext context{target.raster.transform.m11(), target.raster.image->format(),
                               painter->device()->devType(), painter->renderHints()};
    auto found = std::find(m_keptContexts.begin(), m_keptContexts.end(), context);
    if (found == m_keptContexts.end()) {
        if (m_keptContexts.size() == 4)
            DropKeptTexts();
        m_keptContexts.push_back(context);
        found = m_keptContexts.end() - 1;
    }
    target.context = static_cast<int>(found - m_keptContexts.begin());
    target.scale = target.raster.transform.m11();
    target.dx = target.raster.transform.dx();
    target.dy = target.raster.transform.dy();
    target.around = static_cast<int>(std::ceil(target.scale));
    return true;
}

namespace {

// Floor and ceiling of a device coordinate, which the checked transform keeps far within an int.
int FloorToInt(qreal value)
{
    const int i = static_cast<int>(value);
    return i - (value < i);
}
int CeilToInt(qreal value)
{
    const int i = static_cast<int>(value);
    return i + (value > i);
}

// The part of a box within the one clip rectangle it meets; none where it meets more.
QRect ShownPart(const TRasterTarget &target, const QRect &box)
{
    QRect shown;
    for (const QRect &rect : target.clip) {
        const QRect part = rect & box;
        if (part.isEmpty())
            continue;
        if (!shown.isEmpty())
            return {};
        shown = part;
    }
    return shown;
}

// The pixel of a 32-bit image as QImage::pixel reads it.
QRgb PixelAt(const TRasterTarget &target, QPoint at)
{
    const QRgb pixel = reinterpret_cast<const QRgb *>(target.bits + at.y() * target.stride)[at.x()];
    return target.image->format() == QImage::Format_RGB32 ? pixel | 0xff000000u : pixel;
}

} // namespace

THybridGridDelegate::TCopied THybridGridDelegate::CopyKept(const TTarget &target, const TKeptKey &key,
                                                            const QRect &box, const QRect &shown, QPoint offset) const
{
    const auto kept = m_keptTexts.constFind(key);
    if (kept == m_keptTexts.cend())
        return TCopied::NotKept;
    if (kept->width != box.width() || kept->height != box.height() || kept->offset != offset)
        return TCopied::No;
    if (shown != box)
        return CopyPart(target, kept->pixels.data(), box, shown, key.background) ? TCopied::Yes : TCopied::No;
    // Each line is checked and copied in one pass; lines copied before one that is not the
    // background are given their background back, which is what they were.
    const int width = box.width();
    const auto rowBytes = static_cast<std::size_t>(width) * sizeof(QRgb);
    const QRgb *background = LineOf(key.background, static_cast<std::size_t>(width));
    uchar *const first = target.raster.bits + box.top() * target.raster.stride + box.left() * qsizetype(sizeof(QRgb));
    uchar *const end = first + box.height() * target.raster.stride;
    const QRgb *from = kept->pixels.data();
    for (uchar *line = first; line != end; line += target.raster.stride, from += width) {
        if (std::memcmp(line, background, rowBytes) != 0) {
            for (uchar *back = first; back != line; back += target.raster.stride)
                std::memcpy(back, background, rowBytes);
            return TCopied::No;
        }
        std::memcpy(line, from, rowBytes);
    }
    return TCopied::Yes;
}

template <typename TDraw>
bool THybridGridDelegate::DrawAndKeep(const TTarget &target, TKeptKey &key, const QRect &box, const QRect &cell,
                                      QPoint offset, TDraw draw, bool *within) const
{
    // Around the box within the cell: beyond it, the drawing is known not to fall.
    const QImage &image = *target.raster.image;
    const QRgb background = key.background;
    const QRect ring = box.adjusted(-2, -2, 2, 2) & cell;
    if (!InTargetClip(target.raster, ring) || !AllPixelsAre(image, ring, background))
        return false;
    draw();
    TKeptText made;
    if (AllPixelsAre(image, QRect(ring.left(), ring.top(), ring.width(), box.top() - ring.top()), background) &&
        AllPixelsAre(image, QRect(ring.left(), box.bottom() + 1, ring.width(), ring.bottom() - box.bottom()),
                     background) &&
        AllPixelsAre(image, QRect(ring.left(), box.top(), box.left() - ring.left(), box.height()), background) &&
        AllPixelsAre(image, QRect(box.right() + 1, box.top(), ring.right() - box.right(), box.height()), background)) {
        const qsizetype stride = image.bytesPerLine();
        made.offset = offset;
        made.width = box.width();
        made.height = box.height();
        made.pixels.resize(static_cast<std::size_t>(box.width() * box.height()));
        for (int y = 0; y < box.height(); ++y)
            std::memcpy(made.pixels.data() + static_cast<std::size_t>(y * box.width()),
                        image.constBits() + (box.top() + y) * stride + box.left() * qsizetype(sizeof(QRgb)),
                        static_cast<std::size_t>(box.width()) * sizeof(QRgb));
    }
    if (within)
        *within = made.width > 0;
    KeepText(key, std::move(made));
    return true;
}

void THybridGridDelegate::KeepText(TKeptKey &key, TKeptText made) const
{
    const std::size_t bytes = made.pixels.size() * sizeof(QRgb);
    if (m_keptBytes + bytes > KeptTextBytes || m_keptTexts.size() >= KeptTextCount) {
        m_keptTexts.clear();
        m_keptBytes = 0;
    }
    m_keptBytes += bytes;
    key.text = QString(key.text.data(), key.text.size());
    m_keptTexts.insert(std::move(key), std::move(made));
}

bool THybridGridDelegate::DrawKeptText(QPainter *painter, const TTarget &target, const TText &text) const
{
    // Glyphs are blended pixel by pixel from their coverage, the pen and the pixel under them, at
    // a place found from their device position by floor and rounding: shifted by whole device
    // pixels over the same opaque colour, the same glyphs give the same pixels. The box is the
    // ink's with a pixel around it, within the cell, so no other text reaches it. Mapped as the
    // transform maps points and rectangles, with the same arithmetic.
    if (text.ink.isNull())
        return false;
    const qreal scale = target.scale, dx = target.dx, dy = target.dy;
    const qreal cornerX = scale * text.topLeft.x() + dx, cornerY = scale * text.topLeft.y() + dy;
    const int deviceX = FloorToInt(cornerX), deviceY = FloorToInt(cornerY);
    const qreal fractionX = (cornerX - deviceX) * 4096, fractionY = (cornerY - deviceY) * 4096;
    if (fractionX != FloorToInt(fractionX) || fractionY != FloorToInt(fractionY))
        return false;
    const qreal inkX = scale * text.ink.x() + dx, inkY = scale * text.ink.y() + dy;
    const qreal inkRight = inkX + scale * text.ink.width(), inkBottom = inkY + scale * text.ink.height();
    const int around = target.around;
    const QRect box(QPoint(FloorToInt(inkX) - around, FloorToInt(inkY) - around),
                    QPoint(CeilToInt(inkRight) + around - 1, CeilToInt(inkBottom) + around - 1));
    const qreal cellX = scale * text.cell.x() + dx, cellY = scale * text.cell.y() + dy;
    const QRect cell(QPoint(CeilToInt(cellX), CeilToInt(cellY)),
                     QPoint(FloorToInt(cellX + scale * text.cell.width()) - 1,
                            FloorToInt(cellY + scale * text.cell.height()) - 1));
    if (!cell.contains(box))
        return false;
    // A text the clip cuts, as in a row half in view, is copied or put together in the part shown.
    const QRect shown = InTargetClip(target.raster, box) ? box : ShownPart(target.raster, box);
    if (shown.isEmpty())
        return std::none_of(target.raster.clip.begin(), target.raster.clip.end(),
                            [&box](const QRect &clip) { return clip.intersects(box); }) &&
               DrawsNothing(painter, target, text);
    const QRgb background = PixelAt(target.raster, shown.topLeft());
    if (qAlpha(background) != 255)
        return false;
    const QPoint offset = box.topLeft() - QPoint(deviceX, deviceY);
    TKeptKey key{QString::fromRawData(m_textChars.data() + text.chars, text.charCount),
                 static_cast<quint64>(text.colour.rgba64()),
                 background,
                 static_cast<qint32>(fractionX),
                 static_cast<qint32>(fractionY),
                 target.context,
                 text.keptFont,
                 0};
    // What the painter draws of a text is cut to its clip, and nothing is drawn beyond it: over
    // one colour, the part shown is that of the text drawn whole.
    switch (CopyKept(target, key, box, shown, offset)) {
    case TCopied::Yes: ++m_textsCopied; return true;
    case TCopied::No: return false;
    case TCopied::NotKept: break;
    }
    return DrawNewText(painter, target, text, key, box, shown, cell, offset);
}

bool THybridGridDelegate::DrawNewText(QPainter *painter, const TTarget &target, const TText &text, TKeptKey &key,
                                      const QRect &box, const QRect &shown, const QRect &cell, QPoint offset) const
{
    bool glyphsApart = false;
    if (ComposeKeptText(painter, target, text, key, box, shown, offset, glyphsApart)) {
        ++m_textsComposed;
        return true;
    }
    // A text drawn cut cannot be kept, so one the clip cuts is left to the painter.
    if (shown != box)
        return false;
    // Drawn here as the batch would draw it, then kept, if what it drew stayed within its box.
    bool within = false;
    const QRgb background = key.background;
    const bool drawn = DrawAndKeep(
        target, key, box, cell, offset,
        [&] {
            QGlyphRun run;
            run.setRawFont(text.font);
            run.setRawData(m_textGlyphs.data() + text.glyphs, m_textPositions.data() + text.glyphs,
                           static_cast<int>(text.glyphCount));
            painter->setPen(text.colour);
            painter->drawGlyphRun(QPointF(0, 0), run);
        },
        &within);
    if (drawn && within && glyphsApart)
        KeepGlyphs(target, box, background);
    return drawn;
}

bool THybridGridDelegate::PlaceGlyphs(const QPainter *painter, const TTarget &target, const TText &text,
                                      quint64 colour, QRgb background) const
{
    // Numbers only: they are many different texts of a few glyphs, where another text's glyphs
    // are seldom this one's.
    const auto chars = m_textChars.begin() + text.chars;
    if (!m_composingTexts ||
        !std::all_of(chars, chars + text.charCount, [](QChar c) { return NumberCharacter(c) >= 0; }))
        return false;
    const qreal scale = target.scale, dx = target.dx, dy = target.dy;
    m_glyphsAt.clear();
    bool unknownShape = false;
    for (std::uint32_t g = 0; g < text.glyphCount; ++g) {
        const QPointF at = m_textPositions[text.glyphs + g];
        const qreal x = scale * at.x() + dx, y = scale * at.y() + dy;
        const int pixelX = FloorToInt(x), pixelY = FloorToInt(y);
        const qreal fractionX = (x - pixelX) * 4096, fractionY = (y - pixelY) * 4096;
        if (fractionX != FloorToInt(fractionX) || fractionY != FloorToInt(fractionY))
            return false;
        const TKeptGlyphKey glyph{m_textGlyphs[text.glyphs + g], colour, background, static_cast<qint32>(fractionX),
                                  static_cast<qint32>(fractionY), target.context, text.keptFont};
        const auto shape = m_glyphShapes.constFind(ShapeKey(glyph));
        unknownShape = unknownShape || shape == m_glyphShapes.cend();
        m_glyphsAt.push_back({glyph, at, QPoint(pixelX, pixelY), shape == m_glyphShapes.cend() ? nullptr : &*shape});
    }
    if (unknownShape) {
        // Learning moves the shapes kept before.
        if (!LearnGlyphShapes(painter, target, text))
            return false;
        for (TGlyphAt &at : m_glyphsAt) {
            const auto shape = m_glyphShapes.constFind(ShapeKey(at.key));
            at.shape = shape == m_glyphShapes.cend() ? nullptr : &*shape;
        }
    }
    return std::all_of(m_glyphsAt.begin(), m_glyphsAt.end(),
                       [](const TGlyphAt &at) { return at.shape && at.shape->usable; });
}

bool THybridGridDelegate::DrawsNothing(const QPainter *painter, const TTarget &target, const TText &text) const
{
    // A number whose glyphs cover no pixel of the clip, as in a row just below the view: the
    // painter would change nothing for it.
    if (!PlaceGlyphs(painter, target, text, 0, 0))
        return false;
    for (const TGlyphAt &at : m_glyphsAt) {
        const QRect covered(at.pixel + QPoint(at.shape->left, at.shape->top),
                            QSize(at.shape->width, static_cast<int>(at.shape->spans.size())));
        if (std::any_of(target.raster.clip.begin(), target.raster.clip.end(),
                        [&covered](const QRect &clip) { return clip.intersects(covered); }))
            return false;
    }
    return true;
}

bool THybridGridDelegate::ComposeKeptText(const QPainter *painter, const TTarget &target, const TText &text,
                                          TKeptKey &key, const QRect &box, const QRect &shown, QPoint offset,
                                          bool &glyphsApart) const
{
    // Each glyph blends alone with the pixels under it, and changes none its shape leaves out.
    // Where no two shapes share a pixel, the run's pixels over one colour are therefore each
    // glyph's own over that colour, shifted by whole device pixels from where they were kept.
    // On every line, each glyph's pixels beginning where the ones before it end shows that.
    glyphsApart = false;
    if (!PlaceGlyphs(painter, target, text, key.colour, key.background))
        return false;
    const int width = box.width(), height = box.height();
    m_lineReached.assign(static_cast<std::size_t>(height), 0);
    bool allKept = true;
    for (TGlyphAt &at : m_glyphsAt) {
        const TGlyphShape *shape = at.shape;
        // From here on, the glyph's place in the box.
        at.pixel += QPoint(shape->left, shape->top) - box.topLeft();
        for (std::size_t line = 0; line < shape->spans.size(); ++line) {
            const auto [begin, end] = shape->spans[line];
            if (begin == end)
                continue;
            const int y = at.pixel.y() + static_cast<int>(line), from = at.pixel.x() + begin, to = at.pixel.x() + end;
            if (y < 0 || y >= height || from < 0 || to > width || from < m_lineReached[static_cast<std::size_t>(y)])
                return false;
            m_lineReached[static_cast<std::size_t>(y)] = to;
        }
        allKept = allKept && m_keptGlyphs.contains(at.key);
    }
    glyphsApart = true;
    if (!allKept)
        return false;
    TKeptText made{offset, width, height, std::vector<QRgb>(static_cast<std::size_t>(width * height), key.background)};
    for (const TGlyphAt &at : m_glyphsAt) {
        const std::vector<QRgb> &pixels = *m_keptGlyphs.constFind(at.key);
        const TGlyphShape &shape = *at.shape;
        for (std::size_t line = 0; line < shape.spans.size(); ++line) {
            const auto [begin, end] = shape.spans[line];
            std::memcpy(made.pixels.data() + static_cast<std::size_t>((at.pixel.y() + static_cast<int>(line)) * width +
                                                                      at.pixel.x() + begin),
                        pixels.data() + line * static_cast<std::size_t>(shape.width) + static_cast<std::size_t>(begin),
                        static_cast<std::size_t>(end - begin) * sizeof(QRgb));
        }
    }
    if (!CopyPart(target, made.pixels.data(), box, shown, key.background))
        return false;
    KeepText(key, std::move(made));
    return true;
}

bool THybridGridDelegate::CopyPart(const TTarget &target, const QRgb *pixels, const QRect &box, const QRect &shown,
                                   QRgb background) const
{
    // Copied where every pixel under the part is the colour the pixels were made on.
    const auto rowBytes = static_cast<std::size_t>(shown.width()) * sizeof(QRgb);
    const QRgb *plain = LineOf(background, static_cast<std::size_t>(shown.width()));
    uchar *const first =
        target.raster.bits + shown.top() * target.raster.stride + shown.left() * qsizetype(sizeof(QRgb));
    uchar *const last = first + shown.height() * target.raster.stride;
    for (const uchar *line = first; line != last; line += target.raster.stride)
        if (std::memcmp(line, plain, rowBytes) != 0)
            return false;
    const QRgb *from = pixels + (shown.top() - box.top()) * box.width() + (shown.left() - box.left());
    for (uchar *line = first; line != last; line += target.raster.stride, from += box.width())
        std::memcpy(line, from, rowBytes);
    return true;
}

void THybridGridDelegate::KeepGlyphs(const TTarget &target, const QRect &box, QRgb background) const
{
    // The text was just drawn over one colour with no two glyphs' shapes sharing a pixel, so
    // within each shape the pixels are that glyph's alone; what it changed beyond the shapes
    // would show them wrong, and then nothing is kept.
    const QRgb *plain = LineOf(background, static_cast<std::size_t>(box.width()));
    const auto same = [plain](const uchar *row, int from, int to) {
        return from >= to ||
               std::memcmp(reinterpret_cast<const QRgb *>(row) + from, plain,
                           static_cast<std::size_t>(to - from) * sizeof(QRgb)) == 0;
    };
    for (int y = 0; y < box.height(); ++y) {
        const uchar *row =
            target.raster.bits + (box.top() + y) * target.raster.stride + box.left() * qsizetype(sizeof(QRgb));
        int x = 0;
        for (const TGlyphAt &at : m_glyphsAt) {
            const std::size_t line = static_cast<std::size_t>(y - at.pixel.y());
            if (y < at.pixel.y() || line >= at.shape->spans.size() ||
                at.shape->spans[line].first == at.shape->spans[line].second)
                continue;
            const int from = at.pixel.x() + at.shape->spans[line].first;
            if (!same(row, x, from))
                return;
            x = at.pixel.x() + at.shape->spans[line].second;
        }
        if (!same(row, x, box.width()))
            return;
    }
    for (const TGlyphAt &at : m_glyphsAt) {
        if (m_keptGlyphs.contains(at.key))
            continue;
        const TGlyphShape &shape = *at.shape;
        std::vector<QRgb> pixels(static_cast<std::size_t>(shape.width) * shape.spans.size());
        for (std::size_t line = 0; line < shape.spans.size(); ++line) {
            const auto [begin, end] = shape.spans[line];
            const uchar *row =
                target.raster.bits + (box.top() + at.pixel.y() + static_cast<int>(line)) * target.raster.stride;
            std::memcpy(pixels.data() + line * static_cast<std::size_t>(shape.width) + static_cast<std::size_t>(begin),
                        reinterpret_cast<const QRgb *>(row) + box.left() + at.pixel.x() + begin,
                        static_cast<std::size_t>(end - begin) * sizeof(QRgb));
        }
        const std::size_t bytes = pixels.size() * sizeof(QRgb);
        if (m_keptGlyphBytes + bytes > KeptGlyphBytes || m_keptGlyphs.size() >= KeptGlyphCount) {
            m_keptGlyphs.clear();
            m_keptGlyphBytes = 0;
        }
        m_keptGlyphBytes += bytes;
        m_keptGlyphs.insert(at.key, std::move(pixels));
    }
}

bool THybridGridDelegate::LearnGlyphShapes(const QPainter *painter, const TTarget &target, const TText &text) const
{
    // Each glyph whose shape is not known yet is drawn alone, white over black, into a scratch
    // image of the target's format, with its painter's transform and hints, shifted by whole
    // device pixels so that its pen falls at the same fraction of a pixel: a pixel it covers at
    // all changes there, whatever it does over the colours of the grid.
    struct TPlace {
        std::size_t at;
        int x, width, height;
        QPoint pen;
    };
    std::vector<TPlace> places;
    const qreal scale = target.scale;
    const int margin = 2 + target.around;
    int width = 0, height = 0;
    for (std::size_t a = 0; a < m_glyphsAt.size(); ++a) {
        const TKeptShapeKey key = ShapeKey(m_glyphsAt[a].key);
        if (m_glyphShapes.contains(key) || std::any_of(places.begin(), places.end(), [&](const TPlace &p) {
                return ShapeKey(m_glyphsAt[p.at].key) == key;
            }))
            continue;
        const QRectF ink = text.font.boundingRect(key.glyph);
        const int left = FloorToInt(scale * ink.left()), top = FloorToInt(scale * ink.top());
        const int right = CeilToInt(scale * ink.right()) + 1, bottom = CeilToInt(scale * ink.bottom()) + 1;
        const TPlace place{a, width, right - left + 2 * margin, bottom - top + 2 * margin,
                           QPoint(width + margin - left, margin - top)};
        if (place.width > 256 || place.height > 256)
            return false;
        width += place.width;
        height = std::max(height, place.height);
        places.push_back(place);
    }
    if (places.empty())
        return true;
    const QImage::Format format = target.raster.image->format();
    if (m_glyphScratch.format() != format || m_glyphScratch.width() < width || m_glyphScratch.height() < height)
        m_glyphScratch =
            QImage(std::max(width, m_glyphScratch.width()), std::max(height, m_glyphScratch.height()), format);
    constexpr QRgb black = 0xff000000u;
    const qsizetype stride = m_glyphScratch.bytesPerLine();
    uchar *const bits = m_glyphScratch.bits();
    for (int y = 0; y < height; ++y)
        std::fill_n(reinterpret_cast<QRgb *>(bits + y * stride), width, black);
    {
        QPainter scratch(&m_glyphScratch);
        scratch.setRenderHints(scratch.renderHints(), false);
        scratch.setRenderHints(painter->renderHints());
        if (scratch.renderHints() != painter->renderHints())
            return false;
        scratch.setPen(Qt::white);
        QGlyphRun run;
        run.setRawFont(text.font);
        for (const TPlace &place : places) {
            const TGlyphAt &at = m_glyphsAt[place.at];
            const QPoint shift = at.pixel - place.pen;
            scratch.setTransform(QTransform(scale, 0, 0, scale, target.dx - shift.x(), target.dy - shift.y()));
            run.setRawData(&at.key.glyph, &at.position, 1);
            scratch.drawGlyphRun(QPointF(0, 0), run);
        }
    }
    // What each changed, line by line; a glyph that reached the edge of its place may have
    // reached beyond it, and is not used.
    for (const TPlace &place : places) {
        TGlyphShape shape;
        std::vector<std::pair<int, int>> changed(static_cast<std::size_t>(place.height));
        int top = place.height, bottom = -1, left = place.width, right = -1;
        for (int y = 0; y < place.height; ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(bits + y * stride) + place.x;
            int from = 0, to = place.width;
            while (from < to && line[from] == black)
                ++from;
            while (to > from && line[to - 1] == black)
                --to;
            changed[static_cast<std::size_t>(y)] = {from, to};
            if (from == to)
                continue;
            top = std::min(top, y);
            bottom = y;
            left = std::min(left, from);
            right = std::max(right, to);
        }
        shape.usable = bottom < 0 || (top > 0 && left > 0 && bottom < place.height - 1 && right < place.width);
        if (shape.usable && bottom >= 0) {
            shape.left = place.x + left - place.pen.x();
            shape.top = top - place.pen.y();
            shape.width = right - left;
            for (int y = top; y <= bottom; ++y) {
                const auto [from, to] = changed[static_cast<std::size_t>(y)];
                shape.spans.push_back(from == to ? std::pair(0, 0) : std::pair(from - left, to - left));
            }
        }
        if (m_glyphShapes.size() >= KeptGlyphCount)
            m_glyphShapes.clear();
        m_glyphShapes.insert(ShapeKey(m_glyphsAt[place.at].key), std::move(shape));
    }
    return true;
}

void THybridGridDelegate::DrawKeptPicture(QPainter *painter, const TTarget *target, const QPixmap &picture, QPoint at,
                                          const QRect &cell) const
{
    // A picture shown pixel for pixel, at whole device pixels: each of its pixels is blended
    // with the one under it alone, so over the same opaque colour it gives the same pixels
    // wherever it stands.
    if (target && picture.devicePixelRatio() == target->scale && target->scale == std::floor(target->scale) &&
        target->dx == std::floor(target->dx) && target->dy == std::floor(target->dy)) {
        const int scale = static_cast<int>(target->scale);
        const QPoint corner(at.x() * scale + static_cast<int>(target->dx), at.y() * scale + static_cast<int>(target->dy));
        const QRect box(corner, picture.size());
        const QRect area(cell.topLeft() * scale + QPoint(static_cast<int>(target->dx), static_cast<int>(target->dy)),
                         cell.size() * scale);
        if (area.contains(box) && InTargetClip(target->raster, box)) {
            const QRgb background = PixelAt(target->raster, box.topLeft());
            TKeptKey key{QString(), 0, background, 0, 0, target->context, -1, picture.cacheKey()};
            const TCopied copied = qAlpha(background) == 255 ? CopyKept(*target, key, box, box, QPoint()) : TCopied::No;
            m_picturesCopied += copied == TCopied::Yes;
            if (copied == TCopied::Yes ||
                (copied == TCopied::NotKept &&
                 DrawAndKeep(*target, key, box, area, QPoint(), [&] { painter->drawPixmap(at, picture); })))
                return;
        }
    }
    painter->drawPixmap(at, picture);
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
    // text's box when selected.
    if (!ShowsPanel(option))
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
    const QStaticText &laidOut = LaidOut(text, option.font, false).text;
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
            shown = &LaidOut(cut, option.font, false).text;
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

void THybridGridDelegate::PrepareCellPanels(const QStyleOptionViewItem &option, QStyleOptionViewItem &row,
                                            QStyleOptionViewItem &panel) const
{
    // As the view hands a cell over (every cell of the grid is enabled), and as paint() asks
    // for its panel.
    row = option;
    if (row.state & QStyle::State_Enabled)
        row.palette.setCurrentColorGroup(QPalette::Normal);
    panel = row;
    panel.features |= QStyleOptionViewItem::HasDisplay;
}

void THybridGridDelegate::PaintCellPanels(QPainter *painter, QStyleOptionViewItem &row, QStyleOptionViewItem &panel,
                                          QRect rect, QStyle::State state, QStringView text, int column) const
{
    const QStyle *style = row.widget ? row.widget->style() : QApplication::style();
    row.rect = rect;
    row.state = state;
    style->drawPrimitive(QStyle::PE_PanelItemViewRow, &row, painter, row.widget);
    if (!ShowsPanel(row))
        return;
    panel.rect = rect;
    panel.state = state & ~QStyle::State_HasFocus;
    panel.text = column == ColHybrid ? QString() : QString::fromRawData(text.data(), text.size());
    panel.displayAlignment = Qt::AlignVCenter | (column == ColHybrid ? Qt::AlignLeft : Qt::AlignRight);
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &panel, painter, panel.widget);
}

bool THybridGridDelegate::PaintCells(QPainter *painter, const QStyleOptionViewItem &option,
                                     const THybridGridModel &model, std::span<const TCell> cells,
                                     bool keepToCells, bool linesFollow) const
{
    // paint() for each cell: the panels the style paints under a marked cell, the text in the
    // palette's colour (a plain CY's in its tier colour, a selected cell's highlighted), the
    // pictures before the kind name. The texts are gathered first.
    QPalette::ColorGroup group = option.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(option.state & QStyle::State_Active))
        group = QPalette::Inactive;
    const QColor textColour = option.palette.color(group, QPalette::Text);
    const QColor selectedColour = option.palette.color(group, QPalette::HighlightedText);
    const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1;
    const int nameLineHeight = qRound(QFontMetricsF(option.font).height());
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const int kindSize = PictureSize(PictureList::Hybrids), statusSize = PictureSize(PictureList::Main);
    // Ink within a cell, with a pixel around it for smoothing.
    const auto inside = [](const QRectF &ink, const QRect &cell) {
        return ink.isNull() ||
               (std::floor(ink.left()) - 1 >= cell.left() && std::ceil(ink.right()) + 1 <= cell.right() + 1 &&
                std::floor(ink.top()) - 1 >= cell.top() && std::ceil(ink.bottom()) + 1 <= cell.bottom() + 1);
    };
    const auto refuse = [this] {
        DropGlyphBatches();
        DropGatheredTexts();
        return false;
    };
    THybridGridModel::TCellScratch scratch;
    bool marked = false, namesCut = false;
    // Every text's ink within its cell: then no text reaches another's pixels, and the order in
    // which texts are drawn does not show.
    bool allInside = true;
    m_textsCopied = 0;
    m_picturesCopied = 0;
    m_textsComposed = 0;
    UseFont(option.font);
    for (const TCell &cell : cells) {
        marked |= cell.marks != QStyle::State_None;
        const bool selected = cell.marks & QStyle::State_Selected;
        const QStringView text = model.CellTextView(cell.row, cell.column, scratch);
        if (cell.column != ColHybrid) {
            const QRect textRect = cell.rect.adjusted(margin, 0, -margin, 0);
            // A number's glyphs are put together from its characters'; any other text, and a
            // number cut to its cell, are laid out once.
            const TLaidOut *laidOut = nullptr;
            qreal width = NumberWidth(text);
            if (width < 0) {
                laidOut = &LaidOut(text, option.font, true);
                width = laidOut->text.size().width();
            }
            if (width > textRect.width()) {
                laidOut = &LaidOut(Elided(text, option, textRect.width()), option.font, true);
                width = laidOut->text.size().width();
            }
            const QColor colour = selected                ? selectedColour
                                  : cell.column == ColCY ? model.CYColour(cell.row)
                                                         : textColour;
            const QPointF topLeft(textRect.left() + textRect.width() - width,
                                  textRect.top() + (textRect.height() - m_lineHeight) / 2);
            if (laidOut) {
                const QRectF ink = laidOut->ink.translated(topLeft);
                const bool within = inside(ink, cell.rect);
                if (keepToCells && !within)
                    return refuse();
                allInside = allInside && within;
                GatherText(laidOut->text.text(), laidOut, topLeft, ink, cell.rect, colour);
            } else {
                const qreal baseline = topLeft.y() + m_numberGlyphs.baseline;
                const QRectF ink(QPointF(topLeft.x() + m_numberGlyphs.inkLeft, baseline + m_numberGlyphs.inkTop),
                                 QPointF(topLeft.x() + width + m_numberGlyphs.inkRight,
                                         baseline + m_numberGlyphs.inkBottom));
                const bool within = inside(ink, cell.rect);
                if (keepToCells && !within)
                    return refuse();
                allInside = allInside && within;
                GatherText(text, nullptr, topLeft, ink, cell.rect, colour);
            }
            continue;
        }
        if (keepToCells && cell.rect.height() < std::max(kindSize, statusSize))
            return refuse();
        const TLaidOut &laidOut = LaidOut(text, option.font, true);
        const int x = cell.rect.left() + 2 + kindSize + 1 + statusSize + 3;
        const QRect textRect(x, cell.rect.top(), std::max(0, cell.rect.right() - x), cell.rect.height());
        if (laidOut.text.size().width() > textRect.width()) {
            // Drawn as cut by the painter, below, whose ink is not known here.
            if (keepToCells)
                return refuse();
            namesCut = true;
            continue;
        }
        const QPointF topLeft(textRect.left(), textRect.top() + (textRect.height() - nameLineHeight) / 2);
        const QRectF ink = laidOut.ink.translated(topLeft);
        const bool within = inside(ink, cell.rect);
        if (keepToCells && !within)
            return refuse();
        allInside = allInside && within;
        GatherText(text, &laidOut, topLeft, ink, cell.rect, selected ? selectedColour : textColour);
    }

    if (marked) {
        QStyleOptionViewItem row, panel;
        bool prepared = false;
        // Cells side by side that fill alike, with a grid line's pixel between them that an opaque
        // line covers next, take one fill across: a fill per cell was a fifth of a marked row.
        const auto oneFill = [linesFollow](const TCell &left, const TCell &next, const QRect &fill) {
            return linesFollow && next.marks != QStyle::State_None && !next.panelsByStyle &&
                   next.panelsFill == left.panelsFill && !next.rect.isEmpty() && next.rect.top() == fill.top() &&
                   next.rect.height() == fill.height() &&
                   (next.rect.left() == fill.right() + 2 || next.rect.right() + 2 == fill.left());
        };
        for (std::size_t c = 0; c < cells.size(); ++c) {
            const TCell &cell = cells[c];
            if (cell.marks == QStyle::State_None)
                continue;
            if (!cell.panelsByStyle) {
                if (qAlpha(cell.panelsFill) == 0)
                    continue;
                QRect fill = cell.rect;
                while (!fill.isEmpty() && c + 1 < cells.size() && oneFill(cell, cells[c + 1], fill))
                    fill |= cells[++c].rect;
                painter->fillRect(fill, QColor::fromRgba(cell.panelsFill));
                continue;
            }
            if (!std::exchange(prepared, true))
                PrepareCellPanels(option, row, panel);
            PaintCellPanels(painter, row, panel, cell.rect, option.state | cell.marks,
                            model.CellTextView(cell.row, cell.column, scratch), cell.column);
        }
    }
    // Pictures and texts are copied where they were kept blended onto the colour under them.
    TTarget target;
    const bool targetFound = FindTarget(painter, option, target);
    bool fontSet = false;
    // Each picture found once per paint, not for every name shown.
    std::array<std::optional<QPixmap>, 32> kindPictures, statusPictures;
    const auto picture = [ratio](std::array<std::optional<QPixmap>, 32> &found, PictureList list, int number) {
        if (number < 0 || number >= static_cast<int>(found.size()))
            return Picture(list, number, ratio);
        std::optional<QPixmap> &at = found[static_cast<std::size_t>(number)];
        if (!at)
            at = Picture(list, number, ratio);
        return *at;
    };
    for (const TCell &cell : cells) {
        if (cell.column != ColHybrid)
            continue;
        int x = cell.rect.left() + 2;
        const QPixmap kind = picture(kindPictures, PictureList::Hybrids, model.KindPicture(cell.row));
        if (!kind.isNull())
            DrawKeptPicture(painter, targetFound ? &target : nullptr, kind,
                            QPoint(x, cell.rect.top() + (cell.rect.height() - kindSize) / 2), cell.rect);
        x += kindSize + 1;
        const QPixmap status = picture(statusPictures, PictureList::Main, model.StatusPicture(cell.row));
        if (!status.isNull())
            DrawKeptPicture(painter, targetFound ? &target : nullptr, status,
                            QPoint(x, cell.rect.top() + (cell.rect.height() - statusSize) / 2), cell.rect);
        x += statusSize + 3;
        if (!namesCut)
            continue;
        const QStringView text = model.CellTextView(cell.row, cell.column, scratch);
        const QRect textRect(x, cell.rect.top(), std::max(0, cell.rect.right() - x), cell.rect.height());
        if (LaidOut(text, option.font, true).text.size().width() <= textRect.width())
            continue;
        if (!fontSet) {
            painter->setFont(option.font);
            fontSet = true;
        }
        painter->setPen(cell.marks & QStyle::State_Selected ? selectedColour : textColour);
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                          option.fontMetrics.elidedText(QString::fromRawData(text.data(), text.size()), Qt::ElideRight,
                                                        textRect.width()));
    }
    // Texts of one run are copied, drawn and kept where they can be, and else drawn with the rest.
    const bool keep = allInside && targetFound;
    for (const TText &text : m_texts) {
        if (keep && text.keptFont >= 0 && DrawKeptText(painter, target, text))
            continue;
        TGlyphs &batch = Batch(text.font, text.colour);
        batch.glyphs.insert(batch.glyphs.end(), m_textGlyphs.begin() + text.glyphs,
                            m_textGlyphs.begin() + text.glyphs + text.glyphCount);
        batch.positions.insert(batch.positions.end(), m_textPositions.begin() + text.glyphs,
                               m_textPositions.begin() + text.glyphs + text.glyphCount);
    }
    DropGatheredTexts();
    DrawGlyphBatches(painter);
    return true;
}

void THybridGridDelegate::DropGatheredTexts() const
{
    m_texts.clear();
    m_textChars.clear();
    m_textGlyphs.clear();
    m_textPositions.clear();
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
    // The grid selects the text as it opens the editor.
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        line->setText(index.data(Qt::EditRole).toString());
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
        // The line editor's answer, given without its match against every standard key first,
        // for the keys whose answer no platform's bindings change: a plain digit is text, which
        // it claims from any shortcut; a key that ends the edit it leaves to the shortcuts.
        auto *key = static_cast<QKeyEvent *>(event);
        if (IsPlainDigit(*key)) {
            key->accept();
            return true;
        }
        if (EndsAnEdit(*key)) {
            key->ignore();
            return true;
        }
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (IsPlainDigit(*key)) {
        // What the line editor does with it after matching it against every standard key (none
        // is a plain digit): insert it over the selection. The caret's blink restarts when the
        // key is released, as after any key.
        editor->insert(key->text());
        key->accept();
        return true;
    }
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
