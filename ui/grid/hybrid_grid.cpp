#include "ui/grid/hybrid_grid.h"

#include <QAccessible>
#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleOptionFrame>
#include <QStyleOptionHeaderV2>
#include <QStyleOptionSlider>
#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <utility>

#include "assets/pictures.h"
#include "ui/look.h"
#include "ui/grid/hybrid_grid_delegate.h"
#include "ui/grid/hybrid_grid_model.h"
#include "ui/grid/raster_target.h"
#include "ui/hybrid_mime.h"

namespace qrn {

namespace {

constexpr std::array<int, ColumnCount> ColumnWidths = {120, 40, 70, 50, 50, 50, 50, 50};
constexpr int HeaderHeight = 22;
constexpr int RowHeight = 22; // room for the 20-pixel kind picture and a grid line
constexpr int ScrollBarExtent = 17;
constexpr std::uint32_t clSkyBlue = 0x00F0CAA6;
constexpr int LastColumn = ColumnCount - 1;

// The hidden row header: every row alike, one fixed height. A model's re-ordering of its rows
// would have it note every section that differs from the rest (a loop over all rows, a fifth of
// a heading click at a million); with no section ever resized, hidden or moved there is none.
class TUniformRowHeader : public QHeaderView {
public:
    explicit TUniformRowHeader(QWidget *parent) : QHeaderView(Qt::Vertical, parent) {}
    void setModel(QAbstractItemModel *model) override
    {
        QHeaderView::setModel(model);
        // What it still hears of a layout change (a count that changed) comes with layoutChanged.
        if (model)
            disconnect(model, &QAbstractItemModel::layoutAboutToBeChanged, this, nullptr);
    }
};

// The heading shows the sort and, with no section highlighted, nothing of the current cell or
// the selection: neither repaints it (every edit moves the current column). Nor does a sort of
// the rows, after which the view would lay out and repaint every heading: the columns stand as
// they were, and the two headings whose sort mark moved repaint themselves. Nor does a new list
// (a model reset) that leaves the columns as they were: every load would repaint the heading.
//
// Those two headings get the pixels the style gave them when they last looked the same, at the
// same place and over the same pixels: the style's paint of them was most of what the heading
// costs a click.
class TColumnHeader : public QHeaderView {
public:
    explicit TColumnHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent) {}
    std::size_t SectionsCopied() const { return m_sectionsCopied; }
    void setModel(QAbstractItemModel *model) override
    {
        m_rowsSorted = false;
        QHeaderView::setModel(model);
        if (model)
            connect(model, &QAbstractItemModel::layoutChanged, this,
                    [this](const QList<QPersistentModelIndex> &, QAbstractItemModel::LayoutChangeHint hint) {
                        m_rowsSorted = hint == QAbstractItemModel::VerticalSortHint;
                    });
    }
    void reset() override
    {
        m_rowsSorted = false;
        // count() first does a layout still due, which is then not skipped.
        m_columnsKept = model() && count() == model()->columnCount(rootIndex());
        QHeaderView::reset();
    }
    void doItemsLayout() override
    {
        const bool rowsSorted = std::exchange(m_rowsSorted, false);
        const bool columnsKept = std::exchange(m_columnsKept, false);
        if ((rowsSorted || columnsKept) && model() && count() == model()->columnCount(rootIndex()))
            return;
        QHeaderView::doItemsLayout();
    }

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        if (!PaintKeptSection(painter, rect, logicalIndex))
            QHeaderView::paintSection(painter, rect, logicalIndex);
    }
    void currentChanged(const QModelIndex &current, const QModelIndex &old) override
    {
        if (highlightSections())
            QHeaderView::currentChanged(current, old);
    }
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override
    {
        if (highlightSections())
            QHeaderView::selectionChanged(selected, deselected);
    }

private:
    // Everything the style is given to paint a section with, and where its pixels go.
    struct TSectionLook {
        const QStyle *style;
        qint64 palette, icon;
        QFont font;
        QString text;
        QRect device;
        QPointF brushOrigin;
        qreal scale, opacity;
        QImage::Format format;
        QPainter::RenderHints hints;
        QStyle::State state;
        Qt::LayoutDirection direction;
        int section, textAlignment, iconAlignment, position, selectedPosition, sortIndicator, orientation, elide;
        bool dragTarget;
        bool operator==(const TSectionLook &) const = default;
    };
    struct TKeptSection {
        TSectionLook look;
        // The pixels of its place before and after the style painted it; none if the style
        // painted beyond the place, where they would not tell all it did.
        std::vector<QRgb> before, after;
    };
    static constexpr std::size_t MostKeptSections = 32;
    static constexpr int Around = 2;

    static void ReadPixels(const QImage &image, const QRect &area, std::vector<QRgb> &pixels)
    {
        pixels.resize(static_cast<std::size_t>(area.width()) * static_cast<std::size_t>(area.height()));
        for (int y = 0; y < area.height(); ++y)
            std::memcpy(pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(area.width()),
                        reinterpret_cast<const QRgb *>(image.constScanLine(area.top() + y)) + area.left(),
                        static_cast<std::size_t>(area.width()) * sizeof(QRgb));
    }
    static bool PixelsAre(const QImage &image, const QRect &area, const std::vector<QRgb> &pixels)
    {
        for (int y = 0; y < area.height(); ++y)
            if (std::memcmp(pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(area.width()),
                            reinterpret_cast<const QRgb *>(image.constScanLine(area.top() + y)) + area.left(),
                            static_cast<std::size_t>(area.width()) * sizeof(QRgb)) != 0)
                return false;
        return true;
    }

    // Paints the section from the pixels kept for its look, or by the style, keeping what it
    // painted; false, having painted nothing, where the painter's pixels are not the image's
    // own (another device, a clip, a turn, a place between device pixels).
    bool PaintKeptSection(QPainter *painter, const QRect &rect, int logicalIndex) const
    {
        if (!rect.isValid() || testAttribute(Qt::WA_StyleSheet))
            return false;
        // Pixels painted at an opacity are kept with it: the same paint over the same pixels
        // gives the same pixels. So is the heading's picture of a section being moved, made at
        // each press.
        TRasterTarget target;
        const qreal opacity = painter->opacity();
        painter->setOpacity(1.0);
        const bool found = FindRasterTarget(painter, target);
        painter->setOpacity(opacity);
        if (!found)
            return false;
        const QRectF place = target.transform.mapRect(QRectF(rect));
        const QRect device = place.toRect();
        if (QRectF(device) != place || !InTargetClip(target, device))
            return false;
        // The option as the heading's own paint makes it, with the brush origin it sets.
        QStyleOptionHeaderV2 option;
        initStyleOption(&option);
        const QBrush button = option.palette.brush(QPalette::Button), window = option.palette.brush(QPalette::Window);
        initStyleOptionForIndex(&option, logicalIndex);
        option.rect = rect;
        const bool ownOrigin =
            button != option.palette.brush(QPalette::Button) || window != option.palette.brush(QPalette::Window);
        const QImage &image = *target.image;
        const TSectionLook look{style(),
                                option.palette.cacheKey(),
                                option.icon.cacheKey(),
                                painter->font(),
                                option.text,
                                device,
                                (ownOrigin ? QPointF(rect.topLeft()) : painter->brushOrigin()) - QPointF(rect.topLeft()),
                                target.transform.m11(),
                                opacity,
                                image.format(),
                                painter->renderHints(),
                                option.state,
                                option.direction,
                                option.section,
                                static_cast<int>(option.textAlignment),
                                static_cast<int>(option.iconAlignment),
                                static_cast<int>(option.position),
                                static_cast<int>(option.selectedPosition),
                                static_cast<int>(option.sortIndicator),
                                static_cast<int>(option.orientation),
                                static_cast<int>(option.textElideMode),
                                option.isSectionDragTarget};
        // A style deleted and another made in its place must not find the old one's sections.
        if (m_keptStyle != style()) {
            m_kept.clear();
            m_keptStyle = style();
        }
        const auto kept = std::find_if(m_kept.begin(), m_kept.end(), [&look](const TKeptSection &k) { return k.look == look; });
        if (kept != m_kept.end() && !kept->after.empty() && PixelsAre(image, device, kept->before)) {
            // The image is the engine's own buffer (it is not shared), so this writes where it paints.
            auto *bits = const_cast<uchar *>(image.constBits());
            for (int y = 0; y < device.height(); ++y)
                std::memcpy(bits + (device.top() + y) * image.bytesPerLine() + device.left() * qsizetype(sizeof(QRgb)),
                            kept->after.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(device.width()),
                            static_cast<std::size_t>(device.width()) * sizeof(QRgb));
            ++m_sectionsCopied;
            return true;
        }
        // Painted by the style; kept if all it painted stayed within the place, seen in the
        // pixels around it, and the look comes again.
        // Around it only what the painter may paint: within the clip, the part of it the place is in.
        const QRect around = device.adjusted(-Around, -Around, Around, Around);
        const auto home = std::find_if(target.clip.begin(), target.clip.end(), [&device](const QRect &c) { return c.contains(device); });
        const QRect ring = around & *home;
        const bool keep = (kept == m_kept.end() || !kept->after.empty()) &&
                          std::none_of(target.clip.begin(), target.clip.end(), [&](const QRect &c) {
                              return &c != &*home && c.intersects(around);
                          });
        if (keep)
            ReadPixels(image, ring, m_ringBefore);
        QHeaderView::paintSection(painter, rect, logicalIndex);
        if (!keep)
            return true;
        ReadPixels(image, ring, m_ringAfter);
        TKeptSection made{look, {}, {}};
        if (m_ringBefore == m_ringAfter) {
            // Nothing changed: a look that paints nothing is not worth its room.
            return true;
        }
        bool within = true;
        const QRect inside = device.translated(-ring.topLeft());
        for (int y = 0; y < ring.height() && within; ++y)
            for (int x = 0; x < ring.width(); ++x) {
                const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(ring.width()) + static_cast<std::size_t>(x);
                if (!inside.contains(x, y) && m_ringBefore[at] != m_ringAfter[at]) {
                    within = false;
                    break;
                }
            }
        if (within) {
            made.before.reserve(static_cast<std::size_t>(device.width()) * static_cast<std::size_t>(device.height()));
            made.after.reserve(made.before.capacity());
            for (int y = inside.top(); y <= inside.bottom(); ++y) {
                const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(ring.width());
                made.before.insert(made.before.end(), m_ringBefore.begin() + static_cast<std::ptrdiff_t>(row + static_cast<std::size_t>(inside.left())),
                                   m_ringBefore.begin() + static_cast<std::ptrdiff_t>(row + static_cast<std::size_t>(inside.right()) + 1));
                made.after.insert(made.after.end(), m_ringAfter.begin() + static_cast<std::ptrdiff_t>(row + static_cast<std::size_t>(inside.left())),
                                  m_ringAfter.begin() + static_cast<std::ptrdiff_t>(row + static_cast<std::size_t>(inside.right()) + 1));
            }
        }
        if (kept != m_kept.end()) {
            *kept = std::move(made);
        } else {
            if (m_kept.size() == MostKeptSections)
                m_kept.clear();
            m_kept.push_back(std::move(made));
        }
        return true;
    }

    bool m_rowsSorted = false;
    bool m_columnsKept = false;
    mutable std::vector<TKeptSection> m_kept;
    mutable QPointer<QStyle> m_keptStyle;
    mutable std::vector<QRgb> m_ringBefore, m_ringAfter;
    mutable std::size_t m_sectionsCopied = 0;
};

class TScrollBarStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        if (metric == PM_ScrollBarExtent)
            return ScrollBarExtent;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

// Repaints on a change of its range only when that changes its picture. A long list's slider
// is as short as the style lets it be, and one more row moves nothing of it; the style's paint
// of a whole bar was most of an Add.
class TGridScrollBar : public QScrollBar {
public:
    explicit TGridScrollBar(Qt::Orientation orientation) : QScrollBar(orientation) {}

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QScrollBar::paintEvent(event);
        m_painted = Picture();
    }
    void sliderChange(SliderChange change) override
    {
        if (change == SliderRangeChange && m_painted && *m_painted == Picture() &&
            !style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, this))
            return;
        QScrollBar::sliderChange(change);
    }

private:
    // What a style draws a bar from, beside its size and state: where each part stands, and
    // whether the slider is at either end (some styles grey out the arrow there).
    struct TPicture {
        QRect rect;
        QStyle::State state;
        std::array<QRect, 5> parts;
        bool atMinimum, atMaximum;
        bool operator==(const TPicture &) const = default;
    };
    TPicture Picture() const
    {
        QStyleOptionSlider option;
        initStyleOption(&option);
        TPicture picture{option.rect, option.state, {}, option.sliderPosition <= option.minimum,
                         option.sliderPosition >= option.maximum};
        const QStyle::SubControl parts[] = {QStyle::SC_ScrollBarSlider, QStyle::SC_ScrollBarAddLine,
                                            QStyle::SC_ScrollBarSubLine, QStyle::SC_ScrollBarAddPage,
                                            QStyle::SC_ScrollBarSubPage};
        for (std::size_t p = 0; p < picture.parts.size(); ++p)
            picture.parts[p] = style()->subControlRect(QStyle::CC_ScrollBar, &option, parts[p], this);
        return picture;
    }
    std::optional<TPicture> m_painted;
};

} // namespace

THybridGrid::THybridGrid(std::shared_ptr<THybridList> document, QWidget *parent)
    : QTableView(parent), m_document(std::move(document))
{
    setObjectName(QStringLiteral("stgHybrids"));
    m_model = new THybridGridModel(*m_document, this);
    setModel(m_model);
    m_delegate = new THybridGridDelegate(this);
    m_delegate->SetEditEndHandler([this](QWidget *editor, TEditEnd how, QKeyEvent *key) {
        if (editor == m_editor)
            EndEdit(how, key);
    });
    setItemDelegate(m_delegate);
    setFont(TahomaFont(false));

    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    setEditTriggers(NoEditTriggers);
    setTabKeyNavigation(true);
    setShowGrid(true);
    setGridStyle(Qt::NoPen); // the lines are filled by paintEvent
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    m_dragRunner = [](QDrag &drag) { drag.exec(Qt::CopyAction); };

    QPalette colours = palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        colours.setColor(group, QPalette::Highlight, BgrColour(clSkyBlue));
        colours.setColor(group, QPalette::HighlightedText, Qt::black);
    }
    setPalette(colours);

    // Fixed row heights: measuring rows is what makes big lists slow.
    setVerticalHeader(new TUniformRowHeader(this));
    QHeaderView *rows = verticalHeader();
    rows->hide();
    rows->setMinimumSectionSize(1);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(RowHeight);

    setHorizontalHeader(new TColumnHeader(this));
    QHeaderView *header = horizontalHeader();
    header->setFont(TahomaFont(true));
    header->setFixedHeight(HeaderHeight);
    header->setHighlightSections(false);
    header->setAttribute(Qt::WA_Hover, false);
    header->setSectionsClickable(true);
    header->setSectionsMovable(true);
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(0);
    header->setSectionResizeMode(QHeaderView::Fixed);
    for (int c = 0; c < ColumnCount; ++c)
        header->resizeSection(c, ColumnWidths[static_cast<std::size_t>(c)]);
    connect(header, &QHeaderView::sectionClicked, this, &THybridGrid::HeadingClicked);

    setVerticalScrollBar(new TGridScrollBar(Qt::Vertical));
    setHorizontalScrollBar(new TGridScrollBar(Qt::Horizontal));
    auto *barStyle = new TScrollBarStyle;
    barStyle->setParent(this);
    verticalScrollBar()->setStyle(barStyle);
    horizontalScrollBar()->setStyle(barStyle);
}

THybridGrid::~THybridGrid()
{
    // No edit may end while the grid is being torn down.
    m_editing = false;
    m_editor = nullptr;
    m_delegate->SetEditEndHandler(nullptr);
}

void THybridGrid::RefreshHybridGrid()
{
    DropEdit();
    m_model->Rebuild();
    // Laid out at once, so that the first paint shows the rows with the scroll bar they need:
    // else the paint comes first, and the rows are painted again once the bar has changed.
    executeDelayedItemsLayout();
    scrollToTop();
}

void THybridGrid::EntryAppended(std::size_t entry)
{
    DropEdit();
    // As after a rebuild: no row focused or selected, the top in view.
    selectionModel()->clear();
    const bool atTop = verticalScrollBar()->value() == 0;
    // A layout already due is done as it was asked for, before the insert's own.
    executeDelayedItemsLayout();
    const int row = m_model->InsertAppended(entry);
    if (row < 0) {
        RefreshHybridGrid();
        return;
    }
    // Laid out at once, to be painted with the rest. A row put below the rows in view of a grid
    // at its top moves nothing in view: the view's repaint of all it shows after an insert (most
    // of an Add's cost) is left out.
    m_quietLayout = atTop && rowViewportPosition(row) >= viewport()->height();
    executeDelayedItemsLayout();
    m_quietLayout = false;
    scrollToTop();
}

void THybridGrid::doItemsLayout()
{
    // A sort moves rows only: every size, count and scroll range stands as it was laid out.
    if (m_rowsReordered && verticalHeader()->updatesEnabled()) {
        viewport()->update();
        return;
    }
    if (!m_quietLayout) {
        QTableView::doItemsLayout();
        return;
    }
    updateGeometries();
}

void THybridGrid::RefreshEntry(std::size_t entry) { m_model->EntryChanged(entry); }

std::size_t THybridGrid::HeadingSectionsCopied() const
{
    const auto *header = dynamic_cast<const TColumnHeader *>(horizontalHeader());
    return header ? header->SectionsCopied() : 0;
}

void THybridGrid::DropEdit()
{
    if (!m_editing)
        return;
    m_editing = false;
    QWidget *editor = std::exchange(m_editor, nullptr);
    const QModelIndex cell = std::exchange(m_editCell, QPersistentModelIndex());
    CloseEditor(editor, cell);
    emit editingChanged(false);
}

std::optional<std::size_t> THybridGrid::FocusedEntry() const
{
    const QModelIndex current = currentIndex();
    if (!current.isValid() || current.row() >= m_model->rowCount())
        return std::nullopt;
    return m_model->Tag(current.row());
}

bool THybridGrid::HasSelectedRow() const { return selectionModel() && selectionModel()->hasSelection(); }

int THybridGrid::CurrentColumn() const { return m_currentColumn; }

void THybridGrid::SetCurrentColumn(int column)
{
    m_currentColumn = column;
    const QModelIndex current = currentIndex();
    if (current.isValid())
        selectionModel()->setCurrentIndex(m_model->index(current.row(), column), QItemSelectionModel::NoUpdate);
}

QModelIndex THybridGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    // From no focused row (after a rebuild) the keys land in the current column, not in column 0.
    const QModelIndex next = QTableView::moveCursor(action, modifiers);
    if (!currentIndex().isValid() && next.isValid())
        return m_model->index(next.row(), m_currentColumn);
    return next;
}

void THybridGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    if (current.isValid())
        m_currentColumn = current.column();
}

void THybridGrid::paintEvent(QPaintEvent *event)
{
    // Every kind's and state's picture is rendered with the grid's first paint at a pixel ratio,
    // not inside the first sort or scroll that brings it into view (a few milliseconds then).
    const qreal ratio = viewport()->devicePixelRatioF();
    if (ratio != m_picturesRatio) {
        m_picturesRatio = ratio;
        THybridGridModel::RenderRowPictures(ratio);
    }
    if (!PaintCellsTogether(event))
        QTableView::paintEvent(event);
    FillGridLines(event);
}

bool THybridGrid::viewportEvent(QEvent *event)
{
    // As the view follows it for the cell it paints hovered.
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove: m_hover = indexAt(static_cast<QHoverEvent *>(event)->position().toPoint()); break;
    case QEvent::HoverLeave: m_hover = QPersistentModelIndex(); break;
    default: break;
    }
    return QTableView::viewportEvent(event);
}

bool THybridGrid::StyleLeavesPlainRowsBare(const QStyleOptionViewItem &option)
{
    // Asked of the style by painting one such row's cell, once for each style, palette and state.
    if (m_rowStyle == style() && m_rowPalette == option.palette.cacheKey() && m_rowState == option.state)
        return m_rowsBare;
    m_rowStyle = style();
    m_rowPalette = option.palette.cacheKey();
    m_rowState = option.state;
    m_panelsProbes.clear();
    QStyleOptionViewItem row(option);
    row.rect = QRect(0, 0, 50, rowHeight(0) > 1 ? rowHeight(0) - 1 : RowHeight - 1);
    if (row.state & QStyle::State_Enabled)
        row.palette.setCurrentColorGroup(QPalette::Normal);
    QImage painted(row.rect.size(), QImage::Format_ARGB32_Premultiplied);
    painted.fill(Qt::transparent);
    const QImage bare = painted;
    {
        QPainter painter(&painted);
        style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &row, &painter, this);
    }
    m_rowsBare = painted == bare;
    return m_rowsBare;
}

std::optional<THybridGrid::TDirtySpan> THybridGrid::DirtySpan(QRect dirty) const
{
    // As the view finds the cells of each part of a paint's region.
    const QHeaderView *rows = verticalHeader(), *columns = horizontalHeader();
    const bool rightToLeft = isRightToLeft();
    const int lastX = columns->length() - columns->offset() - (rightToLeft ? 0 : 1);
    dirty.setBottom(std::min(dirty.bottom(), rows->length() - rows->offset() - 1));
    if (rightToLeft)
        dirty.setLeft(std::max(dirty.left(), viewport()->width() - lastX));
    else
        dirty.setRight(std::min(dirty.right(), lastX));
    if (!dirty.isValid())
        return std::nullopt;
    int left = columns->visualIndexAt(dirty.left()), right = columns->visualIndexAt(dirty.right());
    if (rightToLeft)
        std::swap(left, right);
    left = left < 0 ? 0 : left;
    right = right < 0 ? columns->count() - 1 : right;
    const int top = rows->visualIndexAt(dirty.top());
    int bottom = rows->visualIndexAt(dirty.bottom());
    bottom = bottom < 0 ? rows->count() - 1 : bottom;
    if (top < 0 || top > bottom)
        return std::nullopt;
    return TDirtySpan{dirty, left, right, top, bottom};
}

bool THybridGrid::PaintCellsTogether(QPaintEvent *event)
{
    // The view's own paint, cell by cell: a copy of its option, the style's row and cell panels
    // and the text laid out and drawn, per cell, was half of a heading click. Here the cells are
    // painted the way the delegate paints them one by one, with the marks the view gives them
    // (selected, under the mouse, focused). The grid has no spans, alternating colours or
    // delegates of its columns, its lines are its own, and its view never shows a drop indicator.
    QHeaderView *rows = verticalHeader(), *columns = horizontalHeader();
    if (rows->count() == 0 || columns->count() == 0 || itemDelegate() != m_delegate || model() != m_model ||
        alternatingRowColors() || rootIndex().isValid() || (showGrid() && gridStyle() != Qt::NoPen))
        return false;
    for (int c = 0; c < columns->count(); ++c)
        if (itemDelegateForColumn(c))
            return false;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    if ((option.state & QStyle::State_Editing) || !StyleLeavesPlainRowsBare(option))
        return false;
    // The pictures before a name must stay within their cell: else the order of painting shows.
    const int pictures = 2 + PictureSize(PictureList::Hybrids) + 1 + PictureSize(PictureList::Main);
    if (!columns->isSectionHidden(ColHybrid) && columnWidth(ColHybrid) - 1 < pictures)
        return false;

    const bool rightToLeft = isRightToLeft();
    const int gridSize = showGrid() ? 1 : 0;
    const int firstRow = std::max(rows->visualIndexAt(0), 0);
    int lastRow = rows->visualIndexAt(rows->height());
    if (lastRow == -1)
        lastRow = m_model->rowCount() - 1;
    int firstColumn = columns->visualIndexAt(0), lastColumn = columns->visualIndexAt(columns->width());
    if (rightToLeft)
        std::swap(firstColumn, lastColumn);
    if (firstColumn == -1)
        firstColumn = 0;
    if (lastColumn == -1)
        lastColumn = columns->count() - 1;
    const int across = lastColumn - firstColumn + 1;
    m_cellDrawn.assign(static_cast<std::size_t>(std::max(0, (lastRow - firstRow + 1) * across)), false);
    m_cells.clear();
    m_markedRows.clear();
    // The columns in view, found once for all their cells.
    const auto columnAt = [&](int visualColumn) {
        const int column = columns->logicalIndex(visualColumn);
        return TColumnInView{column, columns->isSectionHidden(column),
                             columnViewportPosition(column) + (gridSize && rightToLeft ? 1 : 0),
                             columnWidth(column) - gridSize};
    };
    m_columnsInView.clear();
    for (int visualColumn = firstColumn; visualColumn <= lastColumn; ++visualColumn)
        m_columnsInView.push_back(columnAt(visualColumn));

    // The marks as the view finds them for each cell.
    const QModelIndex current = currentIndex();
    const bool focused = hasFocus() || viewport()->hasFocus();
    const int hoverRow = m_hover.isValid() ? m_hover.row() : -1;
    QItemSelectionModel *selection = selectionModel();
    QRegion byView, markedRows;
    for (const QRect &rect : event->region()) {
        const std::optional<TDirtySpan> span = DirtySpan(rect);
        if (!span)
            continue;
        const auto [dirty, left, right, top, bottom] = *span;
        // No row is ever hidden.
        for (int visual = top; visual <= bottom; ++visual) {
            const int row = rows->logicalIndex(visual);
            const int y = rowViewportPosition(row);
            const QRect rowPart = QRect(dirty.left(), y, dirty.width(), rowHeight(row)) & dirty;
            if (itemDelegateForRow(row)) {
                byView |= rowPart;
                continue;
            }
            const bool marked = row == current.row() || row == hoverRow ||
                                (selection && selection->rowIntersectsSelection(row, QModelIndex()));
            if (marked) {
                markedRows |= rowPart;
                m_markedRows.push_back(row);
            }
            for (int visualColumn = left; visualColumn <= right; ++visualColumn) {
                const int bit = (visual - firstRow) * across + visualColumn - firstColumn;
                if (bit < 0 || bit >= static_cast<int>(m_cellDrawn.size()) || m_cellDrawn[static_cast<std::size_t>(bit)])
                    continue;
                m_cellDrawn[static_cast<std::size_t>(bit)] = true;
                const TColumnInView inView = visualColumn >= firstColumn && visualColumn <= lastColumn
                                                 ? m_columnsInView[static_cast<std::size_t>(visualColumn - firstColumn)]
                                                 : columnAt(visualColumn);
                if (inView.hidden)
                    continue;
                const int column = inView.column;
                const QRect cell(inView.x, y, inView.width, rowHeight(row) - gridSize);
                QStyle::State marks = QStyle::State_None;
                if (marked) {
                    const QModelIndex index = m_model->index(row, column);
                    if (selection && selection->isSelected(index))
                        marks |= QStyle::State_Selected;
                    if (m_hover == index)
                        marks |= QStyle::State_MouseOver;
                    if (focused && index == current)
                        marks |= QStyle::State_HasFocus;
                }
                m_cells.push_back({row, column, cell, marks});
            }
        }
    }
    if (!byView.isEmpty()) {
        QPaintEvent part(byView);
        QTableView::paintEvent(&part);
    }
    if (m_cells.empty())
        return true;
    {
        QPainter painter(viewport());
        if (markedRows.isEmpty()) {
            m_delegate->PaintCells(&painter, option, *m_model, m_cells, false);
            return true;
        }
        // Whether the style keeps the panels of every marked cell to the cell, and what they are.
        const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        bool panelsKept = true;
        for (THybridGridDelegate::TCell &cell : m_cells) {
            if (cell.marks == QStyle::State_None)
                continue;
            const TPanelsProbe &probe = StylePanels(option, cell.rect.size(), cell.marks, cell.column, ratio);
            panelsKept = panelsKept && probe.kept;
            cell.panelsByStyle = probe.byStyle;
            cell.panelsFill = probe.fill;
        }
        // FillGridLines covers the pixels between cells next, with its own colour.
        const bool linesFollow =
            showGrid() && qAlpha(static_cast<QRgb>(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this))) == 255;
        if (panelsKept && m_delegate->PaintCells(&painter, option, *m_model, m_cells, true, linesFollow))
            return true;
    }
    // Where the order of painting could show, the marked rows are the view's, then the rest.
    std::erase_if(m_cells, [this](const THybridGridDelegate::TCell &cell) {
        return std::find(m_markedRows.begin(), m_markedRows.end(), cell.row) != m_markedRows.end();
    });
    QPaintEvent part(markedRows);
    QTableView::paintEvent(&part);
    QPainter painter(viewport());
    m_delegate->PaintCells(&painter, option, *m_model, m_cells, false);
    return true;
}

const THybridGrid::TPanelsProbe &THybridGrid::StylePanels(const QStyleOptionViewItem &option, QSize size,
                                                          QStyle::State marks, int column, qreal ratio)
{
    // Asked of the style by painting such a cell's panels amid a margin, with no text and with a
    // long one, once for each size, marks, kind of column (a name's panel has no text) and pixel
    // ratio, as long as style, palette and state stay.
    const bool name = column == ColHybrid;
    for (const TPanelsProbe &probe : m_panelsProbes)
        if (probe.size == size && probe.marks == marks && probe.name == name && probe.ratio == ratio)
            return probe;
    constexpr int Around = 4;
    const QRect cell(QPoint(Around, Around), size);
    const QRect devicePixels(cell.topLeft() * ratio, cell.size() * ratio);
    TPanelsProbe probe{size, marks, name, ratio, true, false, 0};
    std::optional<QImage> first;
    for (const QStringView text : {QStringView(), QStringView(u"-2147483648")}) {
        QImage painted((size + QSize(2 * Around, 2 * Around)) * ratio, QImage::Format_ARGB32_Premultiplied);
        painted.setDevicePixelRatio(ratio);
        painted.fill(Qt::transparent);
        {
            QPainter painter(&painted);
            QStyleOptionViewItem row, panel;
            m_delegate->PrepareCellPanels(option, row, panel);
            m_delegate->PaintCellPanels(&painter, row, panel, cell, option.state | marks, text, column);
        }
        const QImage inside = painted.copy(devicePixels);
        QImage bare = painted;
        bare.fill(Qt::transparent);
        {
            QPainter painter(&painted);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.fillRect(cell, Qt::transparent);
        }
        probe.kept = probe.kept && painted == bare;
        if (first && *first != inside)
            probe.byStyle = true;
        first = inside;
    }
    if (!probe.byStyle && !first->isNull()) {
        // One colour over the whole cell, opaque or not painted at all.
        const QRgb colour = first->pixel(0, 0);
        QImage uniform = *first;
        uniform.fill(colour);
        probe.byStyle = !(uniform == *first && (qAlpha(colour) == 255 || colour == 0));
        probe.fill = probe.byStyle ? 0 : colour;
    } else {
        probe.byStyle = true;
    }
    m_panelsProbes.push_back(probe);
    return m_panelsProbes.back();
}

void THybridGrid::FillGridLines(QPaintEvent *event)
{
    // The view paints the cells with no pen for its grid; the lines are filled here as one-pixel
    // rectangles, where the view draws them. As lines, each column's line down the grid went to
    // the raster engine's helper threads in slices, and handing them over cost more than the
    // drawing: a tenth of a heading click.
    QHeaderView *rows = verticalHeader(), *columns = horizontalHeader();
    // Given a pen of its own, the view draws them itself.
    if (!showGrid() || gridStyle() != Qt::NoPen || rows->count() == 0 || columns->count() == 0)
        return;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QColor colour =
        QColor::fromRgba(static_cast<QRgb>(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
    const bool edgeLines = style()->styleHint(QStyle::SH_Table_AlwaysDrawLeftTopGridLines, &option, this);
    const bool rightToLeft = isRightToLeft();
    std::vector<QRect> &lines = m_gridLines;
    lines.clear();
    for (const QRect &rect : event->region()) {
        const std::optional<TDirtySpan> span = DirtySpan(rect);
        if (!span)
            continue;
        const auto [dirty, left, right, top, bottom] = *span;
        // No row is ever hidden.
        for (int visual = top; visual <= bottom; ++visual) {
            const int row = rows->logicalIndex(visual);
            lines.emplace_back(dirty.left(), rowViewportPosition(row) + rowHeight(row) - 1, dirty.width(), 1);
        }
        for (int visual = left; visual <= right; ++visual) {
            const int column = columns->logicalIndex(visual);
            if (columns->isSectionHidden(column))
                continue;
            const int x = columnViewportPosition(column) + (rightToLeft ? 0 : columnWidth(column) - 1);
            lines.emplace_back(x, dirty.top(), 1, dirty.height());
        }
        if (edgeLines && columns->isHidden()) {
            const int y = rowViewportPosition(rows->logicalIndex(top));
            if (y == dirty.top())
                lines.emplace_back(dirty.left(), y, dirty.width(), 1);
        }
        if (edgeLines && rows->isHidden()) {
            const int column = columns->logicalIndex(left);
            if (!columns->isSectionHidden(column)) {
                const int x = columnViewportPosition(column) + (rightToLeft ? columnWidth(column) - 1 : 0);
                if (x == (rightToLeft ? dirty.right() : dirty.left()))
                    lines.emplace_back(x, dirty.top(), 1, dirty.height());
            }
        }
    }
    if (lines.empty())
        return;
    QPainter painter(viewport());
    // An opaque colour's pixels written straight into the image: each line down the grid was a
    // fill call per pixel row, most of the lines' cost.
    TRasterTarget target;
    if (colour.alpha() == 255 && FindRasterTarget(&painter, target)) {
        const QImage::Format format = target.image->format();
        if (!m_linePixel || m_linePixel->colour != colour || m_linePixel->format != format)
            m_linePixel = TLinePixel{colour, format, OpaquePixel(colour, format)};
        if (FillRectsDirectly(&painter, target, lines, m_linePixel->pixel))
            return;
    }
    for (const QRect &line : lines)
        painter.fillRect(line, colour);
}

void THybridGrid::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    // A whole row (an edit, an undo): its own rectangle. The view's own reaches a pixel into the
    // next row, whose cells then all paint for it.
    if (m_editing || !topLeft.isValid() || topLeft.row() != bottomRight.row() || topLeft.column() != 0 ||
        bottomRight.column() != LastColumn) {
        QTableView::dataChanged(topLeft, bottomRight, roles);
        // The open editor shows its cell's new text, as the view's own editors do.
        if (m_editing && m_editCell.isValid() && m_editCell.row() >= topLeft.row() &&
            m_editCell.row() <= bottomRight.row() && m_editCell.column() >= topLeft.column() &&
            m_editCell.column() <= bottomRight.column())
            m_delegate->setEditorData(m_editor, m_editCell);
        return;
    }
    const int row = topLeft.row();
    viewport()->update(QRect(0, rowViewportPosition(row), viewport()->width(), rowHeight(row)));
#if QT_CONFIG(accessibility)
    if (QAccessible::isActive()) {
        QAccessibleTableModelChangeEvent changed(this, QAccessibleTableModelChangeEvent::DataChanged);
        changed.setFirstRow(row);
        changed.setLastRow(row);
        changed.setFirstColumn(0);
        changed.setLastColumn(LastColumn);
        QAccessible::updateAccessibility(&changed);
    }
#endif
}

QItemSelectionModel::SelectionFlags THybridGrid::selectionCommand(const QModelIndex &index, const QEvent *event) const
{
    // Whatever the keys or clicks, the one selected row is the focused row. A move by code within
    // the selected row keeps the selection as it stands: made anew, it comes out the same, at the
    // cost of new persistent indices for it at every move (two in each edit).
    if (!index.isValid())
        return QItemSelectionModel::NoUpdate;
    if (!event && SelectionIsRow(index.row()))
        return QItemSelectionModel::NoUpdate;
    return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
}

bool THybridGrid::SelectionIsRow(int row) const
{
    const QItemSelectionModel *selection = selectionModel();
    if (!selection)
        return false;
    const QItemSelection ranges = selection->selection();
    if (ranges.size() != 1)
        return false;
    const QItemSelectionRange &range = ranges.first();
    return range.top() == row && range.bottom() == row && range.left() == 0 &&
           range.right() == m_model->columnCount() - 1 && range.parent() == rootIndex();
}

void THybridGrid::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    // A cell wholly in view, by the view's own measure: it would scroll nothing and only repaint
    // the cell, which every caller repaints itself where it changed (a new current cell) or covers
    // (the editor). Each edit asks three times.
    if (hint == EnsureVisible && index.isValid() && index.model() == m_model && !index.parent().isValid() &&
        !rootIndex().isValid() && !isRowHidden(index.row()) && !isColumnHidden(index.column()) &&
        rowSpan(index.row(), index.column()) == 1 && columnSpan(index.row(), index.column()) == 1) {
        const QHeaderView *rows = verticalHeader(), *columns = horizontalHeader();
        const int x = columns->sectionPosition(index.column()) - columns->offset();
        const int y = rows->sectionPosition(index.row()) - rows->offset();
        if (x >= 0 && x + columns->sectionSize(index.column()) <= viewport()->width() && y >= 0 &&
            y + rows->sectionSize(index.row()) <= viewport()->height())
            return;
    }
    QTableView::scrollTo(index, hint);
}

bool THybridGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    // The view asks at every move of the current cell. With no trigger of its own and no editor
    // it keeps open, it would only lay out an option for the delegate, to be told no; the grid
    // opens its editor itself.
    if (trigger == CurrentChanged && editTriggers() == NoEditTriggers && !isPersistentEditorOpen(index))
        return false;
    return QTableView::edit(index, trigger, event);
}

void THybridGrid::focusInEvent(QFocusEvent *event)
{
    // The item view would focus the first row here; after a rebuild no row has the focus.
    event->accept();
    UpdateFocusedRow();
}

void THybridGrid::focusOutEvent(QFocusEvent *event)
{
    event->accept();
    UpdateFocusedRow();
}

void THybridGrid::UpdateFocusedRow()
{
    // The frame (a style may ring it) and the focused row, which is also the one selected, are
    // all that the focus changes. Every edit moves the focus twice, and the whole grid with its
    // scroll bars painted twice was most of an edit's cost.
    if (FrameShowsFocus())
        update(QRegion(rect()).subtracted(QRegion(contentsRect())));
    const QModelIndex current = currentIndex();
    if (current.isValid())
        viewport()->update(QRect(0, rowViewportPosition(current.row()), viewport()->width(), rowHeight(current.row())));
}

bool THybridGrid::FrameShowsFocus()
{
    // Asked of the style by painting a small frame both ways, once for each style.
    if (m_frameStyle == style())
        return m_frameShowsFocus;
    m_frameStyle = style();
    QStyleOptionFrame option;
    initStyleOption(&option);
    option.rect = QRect(0, 0, 24, 24);
    QImage frames[2];
    for (int focused = 0; focused < 2; ++focused) {
        if (focused)
            option.state |= QStyle::State_HasFocus;
        else
            option.state &= ~QStyle::State_HasFocus;
        frames[focused] = QImage(option.rect.size(), QImage::Format_ARGB32_Premultiplied);
        frames[focused].fill(Qt::transparent);
        QPainter painter(&frames[focused]);
        style()->drawControl(QStyle::CE_ShapedFrame, &option, &painter, this);
    }
    m_frameShowsFocus = frames[0] != frames[1];
    return m_frameShowsFocus;
}

void THybridGrid::keyboardSearch(const QString &) {}

void THybridGrid::HeadingClicked(int column)
{
    FinishEdit();
    // A layout already due is done as it was asked for, before the sort's own.
    executeDelayedItemsLayout();
    m_rowsReordered = true;
    m_model->SortByHeaderClick(column);
    // Laid out at once, so that the rows in their new order are painted with the heading.
    executeDelayedItemsLayout();
    m_rowsReordered = false;
    QHeaderView *header = horizontalHeader();
    header->setSortIndicatorShown(true);
    header->setSortIndicator(column, m_model->SortDirection() == TSortDirection::Descending ? Qt::DescendingOrder
                                                                                             : Qt::AscendingOrder);
}

void THybridGrid::TabToEditableCell(bool forward)
{
    const QModelIndex current = currentIndex();
    const int rows = m_model->rowCount();
    if (!current.isValid() || rows == 0)
        return;
    int row = current.row();
    int column = m_currentColumn;
    if (forward) {
        if (column < ColQty)
            column = ColQty;
        else if (column < LastColumn)
            ++column;
        else {
            column = ColQty;
            row = (row + 1) % rows;
        }
    } else if (column > ColQty) {
        --column;
    } else {
        column = LastColumn;
        row = (row + rows - 1) % rows;
    }
    setCurrentIndex(m_model->index(row, column));
}

void THybridGrid::keyPressEvent(QKeyEvent *event)
{
    if (m_editing) {
        // A key the editor leaves alone must not move the grid under the open edit.
        event->accept();
        return;
    }
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (!plain || !currentIndex().isValid()) {
            event->ignore(); // leave the grid by the focus chain
            return;
        }
        TabToEditableCell(event->key() == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier));
        event->accept();
        return;
    case Qt::Key_F2:
        StartEdit(nullptr);
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (currentIndex().isValid() && IsEditableColumn(m_currentColumn)) {
            StartEdit(nullptr);
            event->accept();
            return;
        }
        break;
    default: {
        // stgHybridsKeyPress: a digit opens the editor holding just that digit, and goes no further.
        const QString text = event->text();
        if (plain && text.size() == 1 && text[0] >= QLatin1Char('0') && text[0] <= QLatin1Char('9')) {
            StartEdit(&text);
            event->accept();
            return;
        }
    }
    }
    QTableView::keyPressEvent(event);
}

void THybridGrid::StartEdit(const QString *typed)
{
    const QModelIndex current = currentIndex();
    if (m_editing || !current.isValid() || !IsEditableColumn(m_currentColumn))
        return;
    const QModelIndex cell = m_model->index(current.row(), m_currentColumn);
    scrollTo(cell);
    // Opened as the view opens an editor, but with the one editor kept known to the grid alone:
    // the view registers an editor anew each time, connecting it by its signals' names, and
    // selects its text even where a typed digit replaces it.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(cell);
    if (cell == currentIndex())
        option.state |= QStyle::State_HasFocus;
    auto *editor = qobject_cast<QLineEdit *>(m_delegate->createEditor(viewport(), option, cell));
    if (!editor)
        return;
    editor->installEventFilter(m_delegate);
    m_delegate->updateEditorGeometry(editor, option, cell);
    if (typed) {
        editor->setText(*typed); // the caret after it
    } else {
        m_delegate->setEditorData(editor, cell);
        editor->selectAll();
    }
    QWidget::setTabOrder(this, editor);
    setState(EditingState);
    editor->show();
    DropEditorLayoutRequest();
    editor->setFocus();
    m_editor = editor;
    m_editCell = cell;
    m_editing = true;
    emit editingChanged(true);
}

void THybridGrid::CloseEditor(QWidget *editor, const QModelIndex &cell)
{
    // As the view closes an editor of its own.
    setState(NoState);
    editor->removeEventFilter(m_delegate);
    if (editor->hasFocus())
        setFocus();
    QPointer<QWidget> alive = editor;
    QCoreApplication::sendPostedEvents(editor, 0);
    if (!alive)
        return;
    editor->hide();
    DropEditorLayoutRequest();
    m_delegate->destroyEditor(editor, cell);
}

void THybridGrid::DropEditorLayoutRequest()
{
    // Shown or hidden, the editor asks the viewport, its parent, for a layout, which the view
    // passes on as its own: its scroll bars and viewport placed anew, though nothing of them
    // changed. The editor is the viewport's only child, so the request is only its.
    QCoreApplication::removePostedEvents(viewport(), QEvent::LayoutRequest);
}

void THybridGrid::updateEditorGeometries()
{
    QTableView::updateEditorGeometries();
    if (!m_editing)
        return;
    // The open editor follows its cell as the view's own would, hidden while the cell is out of
    // view (which ends the edit, as the focus leaves it).
    executeDelayedItemsLayout();
    if (!m_editing)
        return;
    if (!m_editCell.isValid()) {
        DropEdit();
        return;
    }
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(m_editCell);
    if (option.rect.isValid()) {
        m_editor->show();
        m_delegate->updateEditorGeometry(m_editor, option, m_editCell);
    } else {
        m_editor->hide();
    }
}

void THybridGrid::FinishEdit() { EndEdit(TEditEnd::FocusLoss); }

void THybridGrid::EndEdit(TEditEnd how, QKeyEvent *arrow)
{
    if (!m_editing)
        return;
    // Cleared first: giving the focus back below makes the editor report a focus loss.
    m_editing = false;
    QWidget *editor = std::exchange(m_editor, nullptr);
    const QPersistentModelIndex edited = std::exchange(m_editCell, QPersistentModelIndex());
    const QString text = static_cast<QLineEdit *>(editor)->text();
    CloseEditor(editor, edited);
    emit editingChanged(false);

    if (edited.isValid() && m_model->setData(edited, text, Qt::EditRole)) {
        // Tab is held down when an edit ends with it (Shift+Tab too): its own move follows instead.
        if (how != TEditEnd::Tab && how != TEditEnd::Backtab)
            SetCurrentColumn(std::min(m_currentColumn + 1, LastColumn));
    }
    switch (how) {
    case TEditEnd::Tab: TabToEditableCell(true); break;
    case TEditEnd::Backtab: TabToEditableCell(false); break;
    case TEditEnd::Arrow:
        if (arrow)
            keyPressEvent(arrow);
        break;
    default: break;
    }
}

void THybridGrid::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const QModelIndex at = indexAt(pos);
    if (event->button() == Qt::RightButton) {
        if (at.isValid()) {
            setCurrentIndex(m_model->index(at.row(), m_currentColumn));
            emit sourceMenuRequested(event->globalPosition().toPoint());
        }
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton) {
        m_pressPos = pos;
        m_leftPressOnRow = at.isValid();
        m_pressOnCurrentCell = at.isValid() && at == currentIndex();
    }
    QTableView::mousePressEvent(event);
}

void THybridGrid::mouseMoveEvent(QMouseEvent *event)
{
    if ((event->buttons() & Qt::LeftButton) && m_leftPressOnRow) {
        // No drag-selecting: a press on a row and a move is a row drag.
        if ((event->position().toPoint() - m_pressPos).manhattanLength() >= QApplication::startDragDistance())
            StartRowDrag();
        return;
    }
    QTableView::mouseMoveEvent(event);
}

void THybridGrid::mouseReleaseEvent(QMouseEvent *event)
{
    const bool openEditor = event->button() == Qt::LeftButton && m_pressOnCurrentCell &&
                            indexAt(event->position().toPoint()) == currentIndex();
    m_leftPressOnRow = false;
    m_pressOnCurrentCell = false;
    QTableView::mouseReleaseEvent(event);
    if (openEditor)
        StartEdit(nullptr);
}

void THybridGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click is a click like any other.
    mousePressEvent(event);
}

void THybridGrid::contextMenuEvent(QContextMenuEvent *event)
{
    // The mouse's menu was asked for at the press; the menu key asks for the focused row's.
    if (event->reason() != QContextMenuEvent::Mouse && currentIndex().isValid()) {
        const QRect cell = visualRect(currentIndex());
        emit sourceMenuRequested(viewport()->mapToGlobal(cell.center()));
    }
    event->accept();
}

void THybridGrid::StartRowDrag()
{
    m_leftPressOnRow = false;
    m_pressOnCurrentCell = false;
    const std::optional<std::size_t> entry = FocusedEntry();
    if (!entry || *entry >= m_document->size())
        return;
    const THybridData copy = (*m_document)[*entry];
    emit rowDragStarted(copy);
    QPointer<QDrag> drag = new QDrag(this);
    drag->setMimeData(NewHybridMimeData(copy, DragOrigin::GridRow));
    const QPixmap picture = Picture(PictureList::Hybrids, copy.HybridID, devicePixelRatioF());
    if (!picture.isNull())
        drag->setPixmap(picture);
    m_dragRunner(*drag);
    if (drag)
        drag->deleteLater();
}

bool THybridGrid::AcceptsDrop(const QMimeData *mime) const
{
    // Only the blender's output, and only when it holds a hybrid: a row dropped back on the
    // grid it came from must not add anything.
    const std::optional<THybridDrag> drag = ReadHybridMimeData(mime);
    return drag && drag->origin == DragOrigin::BlenderOutput && IsKnownKind(drag->hybrid.HybridID);
}

void THybridGrid::dragEnterEvent(QDragEnterEvent *event)
{
    if (AcceptsDrop(event->mimeData()))
        AcceptDropAsCopy(event);
    else
        event->ignore();
}

void THybridGrid::dragMoveEvent(QDragMoveEvent *event)
{
    if (AcceptsDrop(event->mimeData()))
        AcceptDropAsCopy(event);
    else
        event->ignore();
}

void THybridGrid::dragLeaveEvent(QDragLeaveEvent *event) { event->accept(); }

void THybridGrid::dropEvent(QDropEvent *event)
{
    if (!AcceptsDrop(event->mimeData())) {
        event->ignore();
        return;
    }
    AcceptDropAsCopy(event);
    emit blendedHybridDropped(ReadHybridMimeData(event->mimeData())->hybrid);
}

} // namespace qrn
