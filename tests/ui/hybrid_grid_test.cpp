// The hybrid grid driven by real key and mouse events over a document, no main window.

#include <QApplication>
#include <QDrag>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QProxyStyle>
#include <QStyledItemDelegate>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <array>
#include <functional>
#include <limits>
#include <numeric>
#include <random>
#include <tuple>
#include <utility>
#include <gtest/gtest.h>

#include "files/checked_read.h"
#include "files/hybrids_file.h"
#include "files/save_file.h"
#include "model/blender.h"
#include "model/scoring.h"
#include "ui/grid/hybrid_grid.h"
#include "ui/grid/hybrid_grid_model.h"
#include "ui/hybrid_mime.h"
#include "ui/main/undo_commands.h"

using namespace qrn;

namespace {

THybridData Hybrid(std::int32_t kind, std::int32_t quantity = 0)
{
    THybridData h = NewHybridData(kind);
    h.Quantity = quantity;
    h.CY = ComputeCY(h);
    return h;
}

class HybridGridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(560, 420);
        grid = new THybridGrid(shared, &window);
        grid->setGeometry(0, 0, 520, 300);
        other = new QLineEdit(&window);
        other->setGeometry(0, 320, 100, 20);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    void Load(std::vector<THybridData> hybrids)
    {
        ASSERT_TRUE(doc.HybridsLoaded(std::move(hybrids)));
        grid->RefreshHybridGrid();
    }

    THybridGridModel &Model() { return *grid->gridModel(); }
    QLineEdit *Editor() { return grid->findChild<QLineEdit *>(QStringLiteral("edtInPlace")); }
    bool EditorOpen() { return Editor() && Editor()->isVisible(); }
    QString Shown(int row, int column) { return Model().index(row, column).data().toString(); }
    int CurrentRow() { return grid->currentIndex().row(); }

    std::vector<std::size_t> Tags()
    {
        std::vector<std::size_t> tags;
        for (int r = 0; r < Model().rowCount(); ++r)
            tags.push_back(Model().Tag(r));
        return tags;
    }
    std::vector<QString> Column(int column)
    {
        std::vector<QString> texts;
        for (int r = 0; r < Model().rowCount(); ++r)
            texts.push_back(Shown(r, column));
        return texts;
    }

    QPoint CellCentre(int row, int column) { return grid->visualRect(Model().index(row, column)).center(); }
    void Click(int row, int column, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(grid->viewport(), button, {}, CellCentre(row, column));
    }
    void ClickHeading(int column)
    {
        QHeaderView *header = grid->horizontalHeader();
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }
    // Keys go where the keyboard focus is, as they would for the user.
    QWidget *Focused() { return QApplication::focusWidget() ? QApplication::focusWidget() : grid; }
    void Type(const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClicks(Focused(), QString(c));
    }
    void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(Focused(), key, modifiers); }
    // What the window shows once the events due have run, painted only where something changed;
    // and the same with all of it repainted.
    QImage OnScreen()
    {
        QApplication::processEvents();
        return window.screen()->grabWindow(window.winId()).toImage();
    }
    QImage RepaintedOnScreen()
    {
        for (QWidget *w : window.findChildren<QWidget *>())
            w->update();
        return OnScreen();
    }

    std::shared_ptr<THybridList> shared = std::make_shared<THybridList>();
    THybridList &doc = *shared;
    QWidget window;
    THybridGrid *grid = nullptr;
    QLineEdit *other = nullptr;
};

TEST_F(HybridGridTest, ColumnsHaveTheirHeadingsWidthsAndFixedSizes)
{
    const QStringList headings = {"Hybrid", "CY", "Qty", "Con", "Den", "Mal", "Rea", "Res"};
    const int widths[] = {120, 40, 70, 50, 50, 50, 50, 50};
    QHeaderView *header = grid->horizontalHeader();
    ASSERT_EQ(Model().columnCount(), 8);
    for (int c = 0; c < 8; ++c) {
        EXPECT_EQ(Model().headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), headings[c]);
        EXPECT_EQ(header->sectionSize(c), widths[c]) << c;
        EXPECT_EQ(header->sectionResizeMode(c), QHeaderView::Fixed) << c;
    }
    EXPECT_EQ(header->height(), 22);
    EXPECT_TRUE(header->font().bold());
    EXPECT_TRUE(header->sectionsMovable());
    EXPECT_FALSE(grid->verticalHeader()->isVisible());
    EXPECT_EQ(grid->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    EXPECT_EQ(grid->verticalScrollBar()->sizeHint().width(), 17);
    EXPECT_EQ(grid->palette().color(QPalette::Active, QPalette::Highlight), QColor(0xA6, 0xCA, 0xF0));
    // The editor's look.
    Load({Hybrid(2)});
    Click(0, ColQty);
    Press(Qt::Key_F2);
    ASSERT_TRUE(EditorOpen());
    EXPECT_EQ(Editor()->palette().color(QPalette::Base), QColor(0xC0, 0xDC, 0xC0));
    EXPECT_EQ(Editor()->font(), grid->font());
}

// The editor of one edit serves the next: nothing of the first may show in it.
TEST_F(HybridGridTest, EachEditStartsFromItsOwnCellAlone)
{
    Load({Hybrid(2, 5), Hybrid(3, 9)});
    Click(0, ColQty);
    Press(Qt::Key_F2);
    ASSERT_TRUE(EditorOpen());
    Type("123");
    Press(Qt::Key_Escape);
    ASSERT_FALSE(EditorOpen());
    EXPECT_EQ(doc[0].Quantity, 123);

    Click(1, ColQty);
    Press(Qt::Key_F2);
    ASSERT_TRUE(EditorOpen());
    EXPECT_EQ(Editor()->text(), "9");
    EXPECT_EQ(Editor()->selectedText(), "9");
    EXPECT_FALSE(Editor()->isUndoAvailable());
    EXPECT_TRUE(Editor()->hasFocus());
    EXPECT_EQ(Editor()->palette().color(QPalette::Base), QColor(0xC0, 0xDC, 0xC0));
    EXPECT_TRUE(grid->visualRect(Model().index(1, ColQty)).contains(Editor()->geometry()));
    Press(Qt::Key_Return);
    EXPECT_EQ(doc[1].Quantity, 9);
    EXPECT_EQ(doc[0].Quantity, 123);
}

// The grid paints its cells a quicker way than the style's own; they must look the same,
// selected or not, coloured by tier, typed, or too wide for their column.
TEST_F(HybridGridTest, CellsLookAsTheStylePaintsThem)
{
    THybridData wide = Hybrid(1, std::numeric_limits<std::int32_t>::min());
    wide.Aspects.Con = std::numeric_limits<std::int32_t>::max();
    wide.Aspects.Den = -1;
    wide.CY = 850;
    THybridData plain = Hybrid(5, 42);
    plain.CY = 7;
    Load({wide, plain});
    Click(1, ColQty);
    Press(Qt::Key_F2);
    Type("0042");
    Press(Qt::Key_Return);
    ASSERT_EQ(Shown(1, ColQty), "0042");

    // Also a grid whose font is the application's own, painting for the first time.
    const QFont appFont = QApplication::font();
    QApplication::setFont(grid->font());
    THybridGrid fresh(shared);
    fresh.RefreshHybridGrid();
    QApplication::setFont(appFont);

    QStyledItemDelegate byStyle;
    THybridGridModel::TCellScratch scratch;
    for (THybridGrid *painting : {&fresh, grid})
    for (const bool selected : {false, true})
        for (int row = 0; row < 2; ++row)
            for (int column = ColCY; column < ColumnCount; ++column) {
                THybridGridModel &model = *painting->gridModel();
                const QModelIndex index = model.index(row, column);
                EXPECT_EQ(model.CellTextView(row, column, scratch), model.CellText(row, column));
                QStyleOptionViewItem option;
                option.initFrom(grid->viewport());
                option.widget = painting;
                option.font = painting->font();
                option.fontMetrics = QFontMetrics(option.font);
                option.palette = painting->palette();
                option.rect = QRect(0, 0, painting->columnWidth(column) - 1, painting->rowHeight(row) - 1);
                // As the table view hands it over: decorations selected too, and (the grid
                // wants no focus rectangle) no focus.
                option.showDecorationSelected = true;
                option.state &= ~QStyle::State_HasFocus;
                option.state |= selected ? QStyle::State_Selected : QStyle::State_None;
                QImage images[2];
                for (int way = 0; way < 2; ++way) {
                    images[way] = QImage(option.rect.size(), QImage::Format_ARGB32_Premultiplied);
                    images[way].fill(Qt::white);
                    QPainter painter(&images[way]);
                    if (way == 0)
                        painting->itemDelegate()->paint(&painter, option, index);
                    else
                        byStyle.paint(&painter, option, index);
                }
                EXPECT_EQ(images[0], images[1]) << "row " << row << " column " << column << " selected " << selected;
            }
}

// The grid fills its lines itself where the view would draw them with its pen: after a column
// moved, scrolled sideways, right to left, for any part of the grid repainted alone, and on a
// screen of twice the pixels.
TEST_F(HybridGridTest, GridLinesStandWhereTheViewDrawsThem)
{
    Load(std::vector<THybridData>(40, Hybrid(2, 7)));
    grid->resize(300, 200); // narrower than its columns
    Click(3, ColQty);
    const auto rendered = [this](const QRect &part, int ratio) {
        QImage image(grid->viewport()->size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::magenta);
        grid->viewport()->render(&image, QPoint(), part.isValid() ? QRegion(part) : QRegion(grid->viewport()->rect()),
                                 QWidget::DrawChildren);
        return image;
    };
    const auto shot = [&](const QRect &part) {
        std::array<QImage, 3> filled, drawn;
        for (const Qt::PenStyle pen : {Qt::NoPen, Qt::SolidLine}) {
            grid->setGridStyle(pen);
            std::array<QImage, 3> &images = pen == Qt::NoPen ? filled : drawn;
            images = {grid->viewport()->grab(part).toImage(), rendered(part, 1), rendered(part, 2)};
        }
        grid->setGridStyle(Qt::NoPen);
        return std::pair(filled, drawn);
    };
    const QRect parts[] = {QRect(0, 0, -1, -1), QRect(37, 15, 211, 49), QRect(119, 21, 3, 45)};
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        grid->setLayoutDirection(direction);
        for (const int moved : {0, 1}) {
            if (moved)
                grid->horizontalHeader()->moveSection(ColFirstAspect, ColHybrid);
            grid->horizontalScrollBar()->setValue(moved);
            QApplication::processEvents();
            ASSERT_EQ(grid->horizontalScrollBar()->value(), moved);
            for (const QRect &part : parts) {
                const auto [filled, drawn] = shot(part);
                // Grabbed, and rendered at one and two device pixels to a pixel.
                for (std::size_t way = 0; way < filled.size(); ++way)
                    EXPECT_EQ(filled[way], drawn[way]) << "direction " << direction << ", moved " << moved
                                                       << ", part " << part.x() << "," << part.y() << ", way " << way;
            }
        }
        grid->horizontalHeader()->moveSection(ColHybrid, ColFirstAspect);
    }
    grid->setLayoutDirection(Qt::LeftToRight);
}

// Hands each cell to the grid's own delegate: with it on a column, the grid paints every cell
// one by one, as the view paints them.
class TCellByCell : public QStyledItemDelegate {
public:
    explicit TCellByCell(QAbstractItemDelegate *own) : m_own(own) {}
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        m_own->paint(painter, option, index);
    }

private:
    QAbstractItemDelegate *m_own;
};

// Forty entries of every kind and status, with extreme, negative and long numbers.
std::vector<THybridData> MixedList()
{
    std::vector<THybridData> list;
    for (int i = 0; i < 40; ++i) {
        THybridData h = Hybrid(i % 9, i * 37 % 1000 - (i % 6 == 0 ? 700 : 0));
        h.Status = i % 4;
        h.CY = i * 97 % 1300 - 200;
        h.Aspects.Con = i * 61 % 1000;
        h.Aspects.Den = i % 7 == 0 ? std::numeric_limits<std::int32_t>::max() : i;
        h.Aspects.Res = i % 5 == 0 ? std::numeric_limits<std::int32_t>::min() : -i;
        list.push_back(h);
    }
    return list;
}

// The grid's viewport rendered as it paints itself, twice (the second time from the texts and
// pictures it kept blended the first time), and as the view paints it cell by cell; and how
// many texts and pictures the second time copied.
struct TRendered {
    QImage together, again, oneByOne;
    std::size_t copied, picturesCopied;
};
TRendered Rendered(THybridGrid *grid, const QRegion &part, int ratio)
{
    auto *own = static_cast<THybridGridDelegate *>(grid->itemDelegate());
    TCellByCell byCell(own);
    QImage images[3];
    std::size_t copied = 0, picturesCopied = 0;
    for (int way = 0; way < 3; ++way) {
        grid->setItemDelegateForColumn(ColHybrid, way < 2 ? nullptr : &byCell);
        images[way] = QImage(grid->viewport()->size() * ratio, QImage::Format_ARGB32_Premultiplied);
        images[way].setDevicePixelRatio(ratio);
        images[way].fill(Qt::magenta);
        grid->viewport()->render(&images[way], QPoint(), part, QWidget::DrawChildren);
        if (way == 1) {
            copied = own->TextsCopied();
            picturesCopied = own->PicturesCopied();
        }
    }
    grid->setItemDelegateForColumn(ColHybrid, nullptr);
    return {images[0], images[1], images[2], copied, picturesCopied};
}

// Marks a grid's cells as a user may: row 4 selected and `current` the current cell, and the
// mouse over `hovered` (none: off the grid).
void MarkCells(THybridGrid *grid, QModelIndex current, QModelIndex hovered)
{
    grid->viewport()->setAttribute(Qt::WA_Hover);
    grid->selectionModel()->select(grid->gridModel()->index(4, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    grid->selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    if (hovered.isValid()) {
        const QPoint at = grid->visualRect(hovered).center();
        QHoverEvent enter(QEvent::HoverEnter, at, at, QPoint(-1, -1));
        QApplication::sendEvent(grid->viewport(), &enter);
    } else {
        QHoverEvent leave(QEvent::HoverLeave, QPoint(-1, -1), QPoint(-1, -1), QPoint(1, 1));
        QApplication::sendEvent(grid->viewport(), &leave);
    }
}

// The grid paints its cells together, their texts gathered across cells, the selected, current
// and hovered ones too; that must look exactly like each cell painted by itself: sorted, with a
// text shown as typed, in narrow columns that cut texts, scrolled, right to left, with the focus
// in the grid and elsewhere, the current cell in the selected row or in another, under the mouse
// or not, for parts of the grid repainted alone, and on a screen of twice the pixels.
TEST_F(HybridGridTest, CellsPaintedTogetherLookAsPaintedOneByOne)
{
    Load(MixedList());
    ClickHeading(ColFirstAspect);
    Click(2, ColQty);
    Type("0042");
    Press(Qt::Key_Return);
    ASSERT_EQ(Shown(2, ColQty), "0042");
    Click(4, ColCY);

    QHeaderView *header = grid->horizontalHeader();
    // The current cell in the selected row, then elsewhere with the mouse over the selected row,
    // then over a plain row.
    const std::array<std::pair<QModelIndex, QModelIndex>, 3> marks = {
        std::pair(Model().index(4, ColCY), QModelIndex()),
        std::pair(Model().index(7, ColQty), Model().index(4, ColFirstAspect + 1)),
        std::pair(Model().index(4, ColHybrid), Model().index(6, ColHybrid))};
    const QRegion parts[] = {QRegion(QRect(0, 0, 520, 300)), QRegion(QRect(37, 15, 211, 49)),
                             QRegion(QRect(5, 30, 300, 20)) + QRegion(QRect(100, 40, 50, 60)),
                             QRegion(QRect(119, 21, 3, 45))};
    // Texts and pictures copied from those kept, at each pixel ratio.
    std::size_t copied[2] = {}, picturesCopied[2] = {};
    for (const bool narrow : {false, true})
        for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft})
            for (const bool focused : {true, false}) {
                const int widths[] = {narrow ? 60 : 120, narrow ? 22 : 40, narrow ? 25 : 70, narrow ? 14 : 50,
                                      narrow ? 3 : 50, 50, 50, narrow ? 30 : 50};
                for (int c = 0; c < ColumnCount; ++c)
                    header->resizeSection(c, widths[c]);
                grid->setLayoutDirection(direction);
                (focused ? static_cast<QWidget *>(grid) : other)->setFocus();
                grid->verticalScrollBar()->setValue(narrow ? 1 : 0);
                grid->horizontalScrollBar()->setValue(narrow ? 2 : 0);
                QApplication::processEvents();
                for (std::size_t m = 0; m < marks.size(); ++m) {
                    MarkCells(grid, marks[m].first, marks[m].second);
                    for (const QRegion &part : parts)
                        for (const int ratio : {1, 2}) {
                            const TRendered shot = Rendered(grid, part, ratio);
                            EXPECT_EQ(shot.together, shot.oneByOne)
                                << "narrow " << narrow << ", direction " << direction << ", focused " << focused
                                << ", marks " << m << ", part " << part.boundingRect().x() << ","
                                << part.boundingRect().y() << ", ratio " << ratio;
                            EXPECT_EQ(shot.again, shot.oneByOne)
                                << "again: narrow " << narrow << ", direction " << direction << ", focused "
                                << focused << ", marks " << m << ", part " << part.boundingRect().x() << ","
                                << part.boundingRect().y() << ", ratio " << ratio;
                            copied[ratio - 1] += shot.copied;
                            picturesCopied[ratio - 1] += shot.picturesCopied;
                        }
                }
            }
    grid->setLayoutDirection(Qt::LeftToRight);
    EXPECT_GT(copied[0], 1000u);
    EXPECT_GT(copied[1], 1000u);
    // Rendered at twice the pixels, a widget of one still has its pictures made for one, which
    // are then drawn scaled and never copied.
    EXPECT_GT(picturesCopied[0], 100u);
    EXPECT_EQ(picturesCopied[1], 0u);
}

// New numbers are put together from the kept pixels of their glyphs, learnt from the numbers
// drawn before them: in the text colour, the tier colours and the selected row's, at fractions
// of a device pixel that several pixel ratios give, they look exactly as the painter draws them
// into the same target; and so they do where a font's glyphs overlap, which are drawn instead.
TEST_F(HybridGridTest, NewNumbersPutTogetherFromKeptGlyphsLookAsDrawn)
{
    auto *drawn = new THybridGrid(shared, &window);
    drawn->setGeometry(grid->geometry());
    static_cast<THybridGridDelegate *>(drawn->itemDelegate())->SetComposingTexts(false);
    other->setFocus();
    int round = 0;
    const std::pair<qreal, bool> cases[] = {{1.0, false}, {1.25, false}, {1.5, false}, {1.75, false},
                                            {2.0, false}, {1.0, true},   {1.5, true}};
    for (const auto &[ratio, overlapping] : cases) {
        if (overlapping) {
            QFont font = grid->font();
            font.setLetterSpacing(QFont::AbsoluteSpacing, -1);
            grid->setFont(font);
            drawn->setFont(font);
        }
        // The first list's numbers are drawn and teach the glyphs; the second's are all new.
        for (int list = 0; list < 2; ++list) {
            std::vector<THybridData> hybrids;
            for (int i = 0; i < 40; ++i) {
                THybridData h = Hybrid(i % 9, round * 1000 + i * 379 % 1000);
                h.CY = (i * 97 + round * 31) % 1300 - 200;
                h.Aspects = {i * 61 % 1000 + round, -(i * 7 + round), round * 50 + i, i * 113 % 10000, -round * i};
                hybrids.push_back(h);
            }
            ++round;
            Load(hybrids);
            drawn->RefreshHybridGrid();
            std::array<QImage, 2> images;
            std::size_t composed = 0;
            for (int way = 0; way < 2; ++way) {
                THybridGrid *shown = way == 0 ? grid : drawn;
                shown->selectionModel()->select(Model().index(4, 0), QItemSelectionModel::ClearAndSelect |
                                                                          QItemSelectionModel::Rows);
                QApplication::processEvents();
                images[way] = QImage((QSizeF(shown->viewport()->size()) * ratio).toSize(),
                                     QImage::Format_ARGB32_Premultiplied);
                images[way].setDevicePixelRatio(ratio);
                images[way].fill(Qt::magenta);
                shown->viewport()->render(&images[way], QPoint(), QRegion(shown->viewport()->rect()),
                                          QWidget::DrawChildren);
                if (way == 0)
                    composed = static_cast<THybridGridDelegate *>(grid->itemDelegate())->TextsComposed();
            }
            EXPECT_EQ(images[0], images[1])
                << "ratio " << ratio << ", overlapping " << overlapping << ", list " << list;
            if (list == 1) {
                EXPECT_GT(composed, 30u) << "ratio " << ratio << ", overlapping " << overlapping;
            }
        }
    }
}

// Texts kept blended are copied onto a selected row's panel too, and let go with the font and
// palette they were made for.
TEST_F(HybridGridTest, KeptTextsFollowTheFontAndPalette)
{
    Load(MixedList());
    Click(4, ColQty);
    const QRegion all(grid->viewport()->rect());
    ASSERT_GT(Rendered(grid, all, 1).copied, 0u);
    // The selected row alone, its texts too copied onto its panel.
    const QRect row(0, grid->rowViewportPosition(4), grid->viewport()->width(), grid->rowHeight(4));
    for (const int ratio : {1, 2}) {
        const TRendered shot = Rendered(grid, QRegion(row), ratio);
        EXPECT_EQ(shot.again, shot.oneByOne) << "ratio " << ratio;
        EXPECT_GE(shot.copied, 7u) << "ratio " << ratio;
    }
    QFont font = grid->font();
    font.setPointSizeF(font.pointSizeF() + 1.5);
    grid->setFont(font);
    QPalette palette = grid->palette();
    palette.setColor(QPalette::Text, QColor(20, 90, 160));
    palette.setColor(QPalette::Base, QColor(250, 240, 200));
    grid->setPalette(palette);
    QApplication::processEvents();
    const TRendered shot = Rendered(grid, all, 1);
    EXPECT_EQ(shot.together, shot.oneByOne);
    EXPECT_EQ(shot.again, shot.oneByOne);
    EXPECT_GT(shot.copied, 0u);
}

// Styles that paint a selected cell their own way: a frame instead of a fill, a fill beyond the
// cell, a fill that lets the cell show through, a stripe across the middle of the cell alone; or
// that paint it as usual under grid lines that let the pixels under them show through.
class TMarkingStyle : public QProxyStyle {
public:
    enum TWay { Frame, Beyond, Translucent, Stripe, SeeThroughLines };
    explicit TMarkingStyle(TWay way) : m_way(way) {}
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returned) const override
    {
        if (m_way == SeeThroughLines && hint == SH_Table_GridLineColor)
            return static_cast<int>(qRgba(200, 0, 0, 110));
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        if (element != PE_PanelItemViewItem || !(option->state & State_Selected) || m_way == SeeThroughLines) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        switch (m_way) {
        case Frame:
            painter->setPen((option->state & State_HasFocus) ? Qt::red : Qt::blue);
            painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
            break;
        case Beyond: painter->fillRect(option->rect.adjusted(-1, 0, 1, 2), QColor(0, 160, 0)); break;
        case Translucent: painter->fillRect(option->rect, QColor(0, 0, 255, 90)); break;
        case Stripe:
            painter->fillRect(QRect(option->rect.left(), option->rect.center().y(), option->rect.width(), 1), Qt::red);
            break;
        case SeeThroughLines: break;
        }
    }

private:
    TWay m_way;
};

// Under such styles the marked cells still look as the view paints them, also where their
// texts were kept from a paint in which they were not marked.
TEST_F(HybridGridTest, MarkedCellsLookAsTheViewPaintsThemUnderEveryStyle)
{
    Load(MixedList());
    Click(4, ColQty);
    for (const TMarkingStyle::TWay way : {TMarkingStyle::Frame, TMarkingStyle::Beyond, TMarkingStyle::Translucent,
                                          TMarkingStyle::Stripe, TMarkingStyle::SeeThroughLines}) {
        TMarkingStyle style(way);
        grid->setStyle(&style);
        grid->selectionModel()->clearSelection();
        for (const int ratio : {1, 2})
            Rendered(grid, QRegion(grid->viewport()->rect()), ratio);
        for (const bool focused : {true, false}) {
            (focused ? static_cast<QWidget *>(grid) : other)->setFocus();
            MarkCells(grid, Model().index(4, ColQty), Model().index(4, ColCY));
            QApplication::processEvents();
            for (const int ratio : {1, 2}) {
                const TRendered shot = Rendered(grid, QRegion(grid->viewport()->rect()), ratio);
                EXPECT_EQ(shot.together, shot.oneByOne) << "way " << way << ", focused " << focused << ", ratio " << ratio;
                EXPECT_EQ(shot.again, shot.oneByOne) << "way " << way << ", focused " << focused << ", ratio " << ratio;
            }
        }
        grid->setStyle(nullptr);
    }
}

// A style that marks the cell under the mouse.
class THoverStyle : public QProxyStyle {
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        if (element == PE_PanelItemViewItem && (option->state & State_MouseOver))
            painter->fillRect(option->rect, Qt::red);
    }
};

// The cell under the mouse is painted as the view paints it, also after a sort moved its entry.
TEST_F(HybridGridTest, AHoveredCellLooksAsTheViewPaintsIt)
{
    std::vector<THybridData> list;
    for (int i = 0; i < 20; ++i)
        list.push_back(Hybrid(i % 9, 20 - i));
    Load(list);
    THoverStyle hovering;
    grid->setStyle(&hovering);
    grid->viewport()->setAttribute(Qt::WA_Hover);
    TCellByCell byCell(grid->itemDelegate());
    const auto shot = [&](bool oneByOne) {
        grid->setItemDelegateForColumn(ColHybrid, oneByOne ? &byCell : nullptr);
        QImage image(grid->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        grid->viewport()->render(&image);
        grid->setItemDelegateForColumn(ColHybrid, nullptr);
        return image;
    };
    const QRect cell = grid->visualRect(Model().index(3, ColQty));
    const QPoint at(cell.left() + 3, cell.center().y());
    QHoverEvent enter(QEvent::HoverEnter, at, at, QPoint(-1, -1));
    QApplication::sendEvent(grid->viewport(), &enter);
    const QImage hovered = shot(false);
    EXPECT_EQ(hovered, shot(true));
    EXPECT_EQ(hovered.pixelColor(at), QColor(Qt::red));
    ClickHeading(ColQty);
    EXPECT_EQ(shot(false), shot(true)) << "after a sort";
    QHoverEvent leave(QEvent::HoverLeave, QPoint(-1, -1), QPoint(-1, -1), at);
    QApplication::sendEvent(grid->viewport(), &leave);
    EXPECT_NE(shot(false).pixelColor(at), QColor(Qt::red));
    grid->setStyle(nullptr);
}

// A style that rings the frame of a focused widget.
class TRingingStyle : public QProxyStyle {
public:
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        QProxyStyle::drawControl(element, option, painter, widget);
        if (element == CE_ShapedFrame && (option->state & State_HasFocus)) {
            painter->setPen(Qt::red);
            painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        }
    }
};

// Counts the paint events of the grid's own area (its frame), not of its viewport.
class TPaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

TEST_F(HybridGridTest, AFocusChangeRepaintsTheFrameWhereTheStyleRingsIt)
{
    Load({Hybrid(1), Hybrid(2)});
    Click(0, ColQty);
    TRingingStyle ringing;
    TPaintCounter counter;
    grid->installEventFilter(&counter);
    for (QStyle *style : {static_cast<QStyle *>(nullptr), static_cast<QStyle *>(&ringing)}) {
        grid->setStyle(style);
        QApplication::processEvents();
        for (QWidget *focus : {static_cast<QWidget *>(other), static_cast<QWidget *>(grid)}) {
            counter.paints = 0;
            focus->setFocus();
            QApplication::processEvents();
            EXPECT_EQ(counter.paints > 0, style != nullptr) << (focus == grid ? "focus in" : "focus out");
        }
    }
    grid->setStyle(nullptr);
    grid->removeEventFilter(&counter);
}

TEST_F(HybridGridTest, RowsShowPicturesAlignmentAndTierColours)
{
    THybridData blendedInvalid = Hybrid(4);
    blendedInvalid.Status = hsBlendedInvalid;
    blendedInvalid.CY = 850;
    Load({blendedInvalid, Hybrid(7)});
    ASSERT_EQ(Model().rowCount(), 2);

    const QModelIndex kind = Model().index(0, ColHybrid);
    EXPECT_EQ(kind.data().toString(), "Coralite");
    EXPECT_EQ(kind.data(THybridGridModel::KindPictureRole).toInt(), 4);
    EXPECT_EQ(kind.data(THybridGridModel::StatusPictureRole).toInt(), 5);
    EXPECT_EQ(kind.data(Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    for (int c = ColCY; c < ColumnCount; ++c)
        EXPECT_EQ(Model().index(0, c).data(Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(Shown(0, ColCY), "850");
    EXPECT_EQ(Model().index(0, ColCY).data(Qt::ForegroundRole).value<QColor>(), QColor(0xFF, 0x80, 0x00));
    EXPECT_EQ(Model().index(1, ColCY).data(Qt::ForegroundRole).value<QColor>(), QColor(0xFF, 0x00, 0x00));
    EXPECT_FALSE(Model().index(0, ColQty).data(Qt::ForegroundRole).isValid());
    EXPECT_EQ(Model().index(1, ColHybrid).data(THybridGridModel::StatusPictureRole).toInt(), 2);
}

TEST_F(HybridGridTest, StartsSortedByKindNameWithListIndicesAsTags)
{
    Load({Hybrid(8), Hybrid(0), Hybrid(5)});
    EXPECT_EQ(Column(ColHybrid), (std::vector<QString>{"Azurite", "Ferrite", "Silicate"}));
    EXPECT_EQ(Tags(), (std::vector<std::size_t>{1, 2, 0}));
}

TEST_F(HybridGridTest, HeadingClicksToggleTheOrderAndRebuildsKeepIt)
{
    std::vector<THybridData> list = {Hybrid(0), Hybrid(1), Hybrid(2)};
    list[0].CY = 500;
    list[1].CY = 100;
    list[2].CY = 900;
    Load(list);

    ClickHeading(ColCY);
    EXPECT_EQ(Column(ColCY), (std::vector<QString>{"100", "500", "900"}));
    ClickHeading(ColCY);
    EXPECT_EQ(Column(ColCY), (std::vector<QString>{"900", "500", "100"}));
    EXPECT_EQ(grid->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);

    doc.Add(5);
    grid->RefreshHybridGrid();
    EXPECT_EQ(Column(ColCY), (std::vector<QString>{"900", "500", "100", "0"}));
    EXPECT_EQ(Tags().back(), 3u);

    // Another column starts ascending; the first column is sorted by kind name both ways.
    ClickHeading(ColHybrid);
    EXPECT_EQ(Column(ColHybrid), (std::vector<QString>{"Azurite", "Basalt", "Bismuth", "Ferrite"}));
    ClickHeading(ColHybrid);
    EXPECT_EQ(Column(ColHybrid), (std::vector<QString>{"Ferrite", "Bismuth", "Basalt", "Azurite"}));
}

// Each column sorts by its own value both ways, ties in list order, the lowest and highest
// values included.
TEST_F(HybridGridTest, EveryColumnSortsByItsOwnValueWithTiesInListOrder)
{
    std::vector<THybridData> list;
    for (int i = 0; i < 60; ++i) {
        THybridData h = Hybrid(i * 5 % 9, i * 7 % 11 - 5);
        h.CY = i % 3 == 0 ? std::numeric_limits<std::int32_t>::min() : i * 13 % 17;
        for (int a = 0; a < AspectCount; ++a)
            AspectAt(h.Aspects, a) = i % 10 == a ? std::numeric_limits<std::int32_t>::max() : (i * (a + 3)) % (a + 4) - 1;
        list.push_back(h);
    }
    Load(list);
    for (int column = 0; column < ColumnCount; ++column)
        for (const bool descending : {false, true}) {
            ClickHeading(column);
            ASSERT_EQ(Model().SortDirection(), descending ? TSortDirection::Descending : TSortDirection::Ascending);
            std::vector<std::size_t> expected(list.size());
            std::iota(expected.begin(), expected.end(), std::size_t{0});
            std::stable_sort(expected.begin(), expected.end(), [&](std::size_t a, std::size_t b) {
                const std::int32_t va = ColumnValue(list[a], column), vb = ColumnValue(list[b], column);
                return descending ? va > vb : va < vb;
            });
            EXPECT_EQ(Tags(), expected) << "column " << column << ", descending " << descending;
        }
}

// A column sorted again sorts the values the list holds now, whatever changed them since its
// keys were last gathered: both columns are sorted before each change and again after it.
TEST_F(HybridGridTest, AHeadingClickAfterAnyChangeOfTheListSortsItsValuesNow)
{
    // Heard as the main window hears them.
    doc.OnListChanged = [this] { grid->RefreshHybridGrid(); };
    doc.OnEntryChanged = [this](std::size_t entry) { grid->RefreshEntry(entry); };
    doc.OnEntryAppended = [this](std::size_t entry) { grid->EntryAppended(entry); };
    THybridHistory history(doc);
    const auto list = [](int shift) {
        THybridDataArray hybrids;
        for (int i = 0; i < 40; ++i) {
            THybridData h = Hybrid(i % 9, i);
            h.Aspects.Con = (i * 7 + shift) % 13;
            h.Aspects.Den = (i * 5 + shift * 3) % 11;
            h.CY = ComputeCY(h);
            hybrids.push_back(h);
        }
        return hybrids;
    };
    THybridData top = Hybrid(3);
    top.Aspects = {999, 999, 999, 999, 999};
    top.CY = ComputeCY(top);
    const auto editCon = [&] { ASSERT_TRUE(history.Edit(5, ColFirstAspect, "999")); };
    THybridList::TTakenHybrids taken;
    const struct {
        const char *what;
        std::function<void()> before, change;
    } cases[] = {
        {"an edit typed into the grid", {}, [&] {
             ASSERT_TRUE(Model().setData(Model().index(Model().RowOfEntry(5), ColFirstAspect + 1), QStringLiteral("999")));
         }},
        {"an edit recorded", {}, editCon},
        {"an edit undone", editCon, [&] { history.Undo(); }},
        {"an edit redone", [&] { editCon(); history.Undo(); }, [&] { history.Redo(); }},
        {"values set", {}, [&] { ASSERT_TRUE(doc.SetEntry(7, top)); }},
        {"an Add", {}, [&] { ASSERT_TRUE(doc.Add(4)); }},
        {"an Append", {}, [&] { ASSERT_TRUE(doc.Append(top)); }},
        {"an Insert", {}, [&] { ASSERT_TRUE(doc.Insert(0, top)); }},
        {"a Remove", {}, [&] { doc.Remove(std::size_t{0}); }},
        {"a Remove undone", [&] { history.Remove(std::size_t{0}); }, [&] { history.Undo(); }},
        {"a Clear undone", [&] { history.Clear(); }, [&] { history.Undo(); }},
        {"another list of the same length loaded", {}, [&] { ASSERT_TRUE(doc.HybridsLoaded(list(1))); }},
        {"a CSV import", {}, [&] { ASSERT_TRUE(doc.CsvImported(list(2))); }},
        {"a taken list put back",
         [&] {
             taken = doc.TakeHybrids();
             ASSERT_TRUE(doc.HybridsLoaded(list(3)));
         },
         [&] { doc.PutBackHybrids(std::move(taken)); }},
        {"a failed load", {}, [&] { doc.HybridsLoadFailed(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Load(list(0));
        if (c.before)
            c.before();
        ClickHeading(ColFirstAspect);
        ClickHeading(ColFirstAspect + 1);
        c.change();
        for (const int column : {ColFirstAspect, ColFirstAspect + 1}) {
            ClickHeading(column);
            ASSERT_EQ(Model().SortDirection(), TSortDirection::Ascending);
            std::vector<std::size_t> expected(doc.size());
            std::iota(expected.begin(), expected.end(), std::size_t{0});
            std::stable_sort(expected.begin(), expected.end(), [&](std::size_t a, std::size_t b) {
                return ColumnValue(doc[a], column) < ColumnValue(doc[b], column);
            });
            EXPECT_EQ(Tags(), expected) << "column " << column;
        }
    }
    doc.OnListChanged = nullptr;
    doc.OnEntryChanged = nullptr;
    doc.OnEntryAppended = nullptr;
}

// Sorting by every column in turn keeps the keys of three at most, and a new list lets the
// keys of the old one go.
TEST(HybridGridModelTest, KeptSortKeysAreBoundedAndGoWithTheList)
{
    THybridList doc;
    THybridGridModel model(doc);
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> kind(0, HybridKindCount - 1), value(0, 999);
    THybridDataArray hybrids(200000);
    for (THybridData &h : hybrids) {
        h = NewHybridData(kind(rng));
        h.Quantity = value(rng);
        for (int a = 0; a < AspectCount; ++a)
            AspectAt(h.Aspects, a) = value(rng);
        h.CY = ComputeCY(h);
    }
    const std::size_t rows = hybrids.size();
    ASSERT_TRUE(doc.HybridsLoaded(std::move(hybrids)));
    model.Rebuild();
    for (int column = 0; column < ColumnCount; ++column)
        model.SortByHeaderClick(column);
    // The row order, and the low 16 bits of three columns' keys with their counts.
    EXPECT_LE(model.OwnBytes(), rows * (4 + 3 * 2) + 64 * 1024);
    ASSERT_TRUE(doc.HybridsLoaded({NewHybridData(2), NewHybridData(1)}));
    model.Rebuild();
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_LE(model.OwnBytes(), 64u * 1024);
}

// A rebuild by kind after a sort by keys too wide for their low digits (here quantities over
// more than 65536 values) sorts the new list by its kinds alone.
TEST(HybridGridModelTest, ARebuildByKindAfterASortByWideKeysSortsByKind)
{
    THybridList doc;
    THybridGridModel model(doc);
    THybridDataArray hybrids;
    for (int i = 0; i < 40; ++i)
        hybrids.push_back(Hybrid(i * 7 % 9, i * 5003 % 200000));
    ASSERT_TRUE(doc.HybridsLoaded(THybridDataArray(hybrids)));
    model.Rebuild();
    model.SortByHeaderClick(ColQty);
    // Sorted by kind again from the keys the first rebuild kept, then a new list.
    model.SortByHeaderClick(ColHybrid);
    ASSERT_TRUE(doc.HybridsLoaded(THybridDataArray(hybrids)));
    model.Rebuild();
    std::vector<std::size_t> expected(hybrids.size()), rows(hybrids.size());
    std::iota(expected.begin(), expected.end(), std::size_t{0});
    std::stable_sort(expected.begin(), expected.end(),
                     [&](std::size_t a, std::size_t b) { return hybrids[a].HybridID < hybrids[b].HybridID; });
    for (std::size_t r = 0; r < rows.size(); ++r)
        rows[r] = model.Tag(int(r));
    EXPECT_EQ(rows, expected);
}

// A rebuild of a long list reads its keys in parts on several threads: the rows stand as a
// stable sort puts them, for the kinds and for a wider column, and the keys it kept order a
// heading click on its column the other way.
TEST(HybridGridModelTest, ALongListIsRebuiltInItsSortedOrder)
{
    THybridList doc;
    THybridGridModel model(doc);
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> kind(0, HybridKindCount - 1), value(-70000, 70000);
    const auto list = [&] {
        THybridDataArray hybrids(130001);
        for (THybridData &h : hybrids) {
            h = NewHybridData(kind(rng));
            h.Quantity = value(rng);
        }
        return hybrids;
    };
    const auto rows = [&] {
        std::vector<std::uint32_t> tags(std::size_t(model.rowCount()));
        for (std::size_t r = 0; r < tags.size(); ++r)
            tags[r] = std::uint32_t(model.Tag(int(r)));
        return tags;
    };
    const auto sorted = [&](int column, bool descending) {
        std::vector<std::uint32_t> expected(doc.size());
        std::iota(expected.begin(), expected.end(), 0u);
        std::stable_sort(expected.begin(), expected.end(), [&](std::uint32_t a, std::uint32_t b) {
            const std::int32_t va = ColumnValue(doc[a], column), vb = ColumnValue(doc[b], column);
            return descending ? va > vb : va < vb;
        });
        return expected;
    };
    ASSERT_TRUE(doc.HybridsLoaded(list()));
    model.Rebuild();
    EXPECT_EQ(rows(), sorted(ColHybrid, false));
    model.SortByHeaderClick(ColHybrid);
    model.SortByHeaderClick(ColHybrid);
    ASSERT_EQ(model.SortDirection(), TSortDirection::Descending);
    EXPECT_EQ(rows(), sorted(ColHybrid, true));
    // Quantities over more than 65536 values, sorted by their whole keys.
    model.SortByHeaderClick(ColQty);
    model.SortByHeaderClick(ColQty);
    ASSERT_TRUE(doc.HybridsLoaded(list()));
    model.Rebuild();
    EXPECT_EQ(rows(), sorted(ColQty, true));
}

// A file's list is rebuilt by kind from the kinds its reader counted: the rows and the keys kept
// for a heading click are those the counting rebuild gives, both ways, in one part and in
// several, where the runs cross the parts' edges, and where some kinds are missing.
TEST(HybridGridModelTest, AFileIsRebuiltByKindFromTheReadersCounts)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("list.hybrids");
    struct TCase {
        std::size_t entries;
        int firstKind, kinds;
    };
    for (const TCase c : {TCase{1, 4, 1}, TCase{3000, 0, HybridKindCount}, TCase{120001, 2, 4}, TCase{120001, 0, HybridKindCount}}) {
        SCOPED_TRACE(c.entries);
        std::mt19937 rng(std::uint32_t(c.entries));
        std::uniform_int_distribution<int> kind(c.firstKind, c.firstKind + c.kinds - 1), value(0, 999);
        THybridDataArray hybrids(c.entries);
        for (THybridData &h : hybrids) {
            h = NewHybridData(kind(rng));
            h.Quantity = value(rng);
        }
        ASSERT_EQ(SaveFileAtomically(path, WriteHybridsText(hybrids)), std::nullopt);
        for (const bool descending : {false, true}) {
            SCOPED_TRACE(descending);
            THybridList read, counted;
            THybridGridModel fromRuns(read), fromCounts(counted);
            for (THybridGridModel *model : {&fromRuns, &fromCounts})
                if (descending) {
                    model->SortByHeaderClick(ColHybrid);
                    model->SortByHeaderClick(ColHybrid);
                }
            std::optional<TCheckedHybrids> checked = ReadCheckedHybridsFile(path);
            ASSERT_TRUE(checked);
            ASSERT_FALSE(checked->kindRuns().empty());
            read.HybridsLoaded(std::move(*checked));
            ASSERT_NE(read.KindRuns(), nullptr);
            ASSERT_TRUE(counted.HybridsLoaded(hybrids));
            ASSERT_EQ(counted.KindRuns(), nullptr);
            const auto rows = [](const THybridGridModel &model) {
                std::vector<std::size_t> tags(std::size_t(model.rowCount()));
                for (std::size_t r = 0; r < tags.size(); ++r)
                    tags[r] = model.Tag(int(r));
                return tags;
            };
            fromRuns.Rebuild();
            fromCounts.Rebuild();
            ASSERT_EQ(rows(fromRuns), rows(fromCounts));
            // The keys kept by each order the click the other way alike.
            fromRuns.SortByHeaderClick(ColHybrid);
            fromCounts.SortByHeaderClick(ColHybrid);
            EXPECT_EQ(rows(fromRuns), rows(fromCounts));
        }
    }
}

// Indices kept across a sort (the view's focus and selection, or anyone's) follow their entries,
// however many and wherever they stand, two on one row too: sorted by a column of narrow keys,
// by one of wide keys, and a long list by the keys a rebuild gathered in parts.
TEST_F(HybridGridTest, KeptIndicesFollowTheirEntriesThroughASort)
{
    struct TCase {
        int rows, column;
        bool rebuilt;
    };
    for (const TCase &c : {TCase{300, ColFirstAspect, false}, TCase{300, ColQty, false}, TCase{120000, ColFirstAspect, true}}) {
        SCOPED_TRACE(c.rows);
        SCOPED_TRACE(c.column);
        std::vector<THybridData> list;
        for (int i = 0; i < c.rows; ++i) {
            THybridData h = Hybrid(i % 9, i * 7919 % 200001 - 100000);
            h.Aspects.Con = i * 37 % 101;
            list.push_back(h);
        }
        Load(list);
        if (c.rebuilt) {
            // The list again, sorted by the column: the rebuild gathers its keys.
            ClickHeading(c.column);
            Load(list);
        }
        Click(150, ColQty);
        for (const int count : {1, 3, 4, 9}) {
            SCOPED_TRACE(count);
            std::vector<QPersistentModelIndex> kept;
            std::vector<std::size_t> entries;
            for (int k = 0; k < count; ++k) {
                const int row = k == 2 ? 5 : (k * 40009 + 5) % c.rows;
                kept.emplace_back(Model().index(row, k % ColumnCount));
                entries.push_back(Model().Tag(row));
            }
            const std::size_t focused = grid->FocusedEntry().value();
            ClickHeading(c.column);
            for (int k = 0; k < count; ++k) {
                ASSERT_TRUE(kept[k].isValid());
                EXPECT_EQ(Model().Tag(kept[k].row()), entries[k]) << k;
                EXPECT_EQ(kept[k].column(), k % ColumnCount) << k;
            }
            EXPECT_EQ(grid->FocusedEntry(), focused);
        }
    }
}

TEST_F(HybridGridTest, AnEditedRowKeepsItsPlaceUntilTheNextRebuild)
{
    std::vector<THybridData> list = {Hybrid(5), Hybrid(5), Hybrid(5)};
    list[1].Aspects.Con = 700;
    list[2].Aspects.Con = 800;
    for (THybridData &h : list)
        h.CY = ComputeCY(h);
    Load(list);
    ClickHeading(ColCY);
    ASSERT_EQ(Tags(), (std::vector<std::size_t>{0, 1, 2}));

    Click(0, ColFirstAspect);
    Type("985");
    Press(Qt::Key_Return);
    ASSERT_GT(doc.Hybrids()[0].CY, doc.Hybrids()[2].CY);
    EXPECT_EQ(Shown(0, ColCY), QString::number(doc.Hybrids()[0].CY));
    EXPECT_EQ(Tags(), (std::vector<std::size_t>{0, 1, 2}));

    grid->RefreshHybridGrid();
    EXPECT_EQ(Tags(), (std::vector<std::size_t>{1, 2, 0}));
}

TEST_F(HybridGridTest, AHeadingClickSortsTextShownAsTypedByItsValueAndKeepsTheFocus)
{
    Load({Hybrid(0, 5), Hybrid(1, 10), Hybrid(2, 0)});
    Click(1, ColQty);
    ASSERT_EQ(grid->FocusedEntry(), 1u);
    Type("007");
    Press(Qt::Key_Return);
    ASSERT_EQ(Shown(1, ColQty), "007");

    ClickHeading(ColQty);
    EXPECT_EQ(Column(ColQty), (std::vector<QString>{"0", "5", "007"}));
    EXPECT_EQ(Tags(), (std::vector<std::size_t>{2, 0, 1}));
    EXPECT_EQ(grid->FocusedEntry(), 1u);
    EXPECT_EQ(CurrentRow(), 2);
    EXPECT_TRUE(grid->selectionModel()->isRowSelected(2, {}));
    EXPECT_EQ(grid->CurrentColumn(), ColFirstAspect);
}

TEST_F(HybridGridTest, AHeadingClickEndsAnOpenEditBeforeSorting)
{
    Load({Hybrid(0, 5), Hybrid(1, 10), Hybrid(2, 20)});
    Click(0, ColQty);
    Type("30");
    ASSERT_TRUE(EditorOpen());
    ClickHeading(ColQty);
    EXPECT_FALSE(EditorOpen());
    EXPECT_EQ(doc.Hybrids()[0].Quantity, 30);
    EXPECT_EQ(Tags(), (std::vector<std::size_t>{1, 2, 0}));
    EXPECT_EQ(grid->FocusedEntry(), 0u);
    EXPECT_TRUE(grid->hasFocus());
}

TEST_F(HybridGridTest, ADamagedEntryNeverReachesTheGrid)
{
    Load({Hybrid(0)});
    THybridData damaged = Hybrid(3);
    damaged.HybridID = 42;
    EXPECT_FALSE(doc.HybridsLoaded({Hybrid(1), damaged}));
    EXPECT_FALSE(doc.Append(damaged));
    grid->RefreshHybridGrid();
    EXPECT_EQ(Column(ColHybrid), std::vector<QString>{"Azurite"});
}

struct EditCase {
    const char *name;
    int column;
    Qt::Key open;       // Key_unknown: the first typed digit opens the editor
    const char *typed;
    Qt::Key end;
    Qt::KeyboardModifiers endModifiers;
    std::int32_t stored;
    const char *shown;
    int columnAfter;
};

void PrintTo(const EditCase &c, std::ostream *os) { *os << c.name; }

// One Bismuth: Qty 250, Con 613, Den 531, Mal 16, Rea 260, Res 0.
const EditCase EditCases[] = {
    {"DigitsReplaceTheText", 3, Qt::Key_unknown, "42", Qt::Key_Return, {}, 42, "42", 4},
    {"ShownAsTypedStoredAsValue", 2, Qt::Key_unknown, "007", Qt::Key_Return, {}, 7, "007", 3},
    {"LeadingBlankKept", 3, Qt::Key_F2, " 12", Qt::Key_Return, {}, 12, " 12", 4},
    {"EnterOpensToo", 6, Qt::Key_Return, "77", Qt::Key_Return, {}, 77, "77", 7},
    {"NotANumberRefused", 2, Qt::Key_F2, "abc", Qt::Key_Return, {}, 250, "250", 2},
    {"TabMovesOneCell", 4, Qt::Key_unknown, "12", Qt::Key_Tab, {}, 12, "12", 5},
    {"ShiftTabMovesBackOnly", 4, Qt::Key_unknown, "12", Qt::Key_Tab, Qt::ShiftModifier, 12, "12", 3},
    {"RefusedWithTabStillTabs", 2, Qt::Key_unknown, "1000", Qt::Key_Tab, {}, 250, "250", 3},
    {"EscapeCommits", 5, Qt::Key_unknown, "55", Qt::Key_Escape, {}, 55, "55", 6},
    {"LastColumnStays", 7, Qt::Key_unknown, "9", Qt::Key_Return, {}, 9, "9", 7},
    {"ArrowAtTheEdgeCommitsThenMoves", 3, Qt::Key_unknown, "12", Qt::Key_Right, {}, 12, "12", 5},
};

class HybridGridEditTest : public HybridGridTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(HybridGridEditTest, EditEndsOnceAndMovesTheCurrentColumn)
{
    const EditCase &c = GetParam();
    Load({Hybrid(2, 250)});
    Click(0, c.column);
    ASSERT_EQ(grid->CurrentColumn(), c.column);
    if (c.open != Qt::Key_unknown) {
        Press(c.open);
        ASSERT_TRUE(EditorOpen());
    }
    QSignalSpy refreshed(&Model(), &QAbstractItemModel::dataChanged);
    Type(QString::fromLatin1(c.typed));
    ASSERT_TRUE(EditorOpen());
    Press(c.end, c.endModifiers);

    EXPECT_FALSE(EditorOpen());
    EXPECT_EQ(ColumnValue(doc.Hybrids()[0], c.column), c.stored);
    EXPECT_EQ(Shown(0, c.column), QString::fromLatin1(c.shown));
    EXPECT_EQ(grid->CurrentColumn(), c.columnAfter);
    EXPECT_EQ(grid->FocusedEntry(), 0u);
    const bool accepted = QString::fromLatin1(c.shown) == QString::fromLatin1(c.typed);
    EXPECT_EQ(refreshed.count(), accepted ? 1 : 0); // the edit rule ran once
    EXPECT_EQ(doc.HybridChanges(), accepted);
    EXPECT_EQ(grid->hasFocus(), true);
}

INSTANTIATE_TEST_SUITE_P(Cases, HybridGridEditTest, ::testing::ValuesIn(EditCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A heading click repaints the rows, in their new order at once, and the headings whose sort
// mark moved or turned, also with the columns moved, and scrolled down and sideways, where the
// rows stay as far down as they were.
TEST_F(HybridGridTest, AHeadingClickRepaintsAllThatItChangesOnScreen)
{
    std::vector<THybridData> list;
    for (int i = 0; i < 30; ++i)
        list.push_back(Hybrid(i % 9, i * 7 % 13));
    Load(list);
    OnScreen();
    constexpr int MoveColumn = -1, Scroll = -2, Narrow = -3;
    for (const int column : {ColQty, ColQty, ColHybrid, ColCY, MoveColumn, ColFirstAspect, ColCY, Scroll, ColQty,
                             ColQty, Narrow, ColHybrid, ColumnCount - 1}) {
        if (column == MoveColumn) {
            grid->horizontalHeader()->moveSection(ColCY, ColumnCount - 1);
            continue;
        }
        if (column == Scroll) {
            grid->verticalScrollBar()->setValue(7);
            continue;
        }
        if (column == Narrow) {
            grid->resize(300, 200);
            grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
            continue;
        }
        const int down = grid->verticalScrollBar()->value(), across = grid->horizontalScrollBar()->value();
        ClickHeading(column);
        const QImage afterClick = OnScreen();
        EXPECT_EQ(afterClick, RepaintedOnScreen()) << "column " << column;
        EXPECT_EQ(grid->verticalScrollBar()->value(), down) << "column " << column;
        EXPECT_EQ(grid->horizontalScrollBar()->value(), across) << "column " << column;
    }
    grid->horizontalHeader()->moveSection(ColumnCount - 1, ColCY);
}

// The heading rendered into an image of `ratio` device pixels to a pixel, over magenta.
QImage RenderedHeading(QHeaderView *header, int ratio)
{
    QImage image(header->viewport()->size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::magenta);
    header->viewport()->render(&image, QPoint(), QRegion(header->viewport()->rect()), QWidget::DrawChildren);
    return image;
}

// Headings painted again from the pixels the style gave them look as a heading that never
// painted before: sorted both ways, another column, with a column moved, on a screen of twice
// the pixels, and in another palette.
TEST_F(HybridGridTest, HeadingsPaintedAgainLookAsTheStylePaintsThem)
{
    Load({Hybrid(1, 3), Hybrid(2, 4), Hybrid(3, 5)});
    QHeaderView *header = grid->horizontalHeader();
    // A grid in the same state, shown once, whose heading has never painted into an image.
    const auto fresh = [&](int ratio) {
        QWidget otherWindow;
        otherWindow.resize(window.size());
        auto *other = new THybridGrid(shared, &otherWindow);
        other->setGeometry(grid->geometry());
        other->setPalette(grid->palette());
        QHeaderView *otherHeader = other->horizontalHeader();
        for (int v = 0; v < ColumnCount; ++v)
            otherHeader->moveSection(otherHeader->visualIndex(header->logicalIndex(v)), v);
        otherHeader->setSortIndicatorShown(header->isSortIndicatorShown());
        otherHeader->setSortIndicator(header->sortIndicatorSection(), header->sortIndicatorOrder());
        otherWindow.show();
        QApplication::processEvents();
        return RenderedHeading(otherHeader, ratio);
    };
    constexpr int MoveColumn = -1, Repaint = -2;
    for (const int step : {ColFirstAspect, ColFirstAspect + 1, ColFirstAspect, ColFirstAspect, ColHybrid, MoveColumn,
                           ColFirstAspect + 1, ColFirstAspect, Repaint}) {
        if (step == MoveColumn)
            header->moveSection(ColCY, ColumnCount - 1);
        else if (step == Repaint) {
            QPalette colours = grid->palette();
            colours.setColor(QPalette::Button, QColor(0x30, 0x90, 0x60));
            colours.setColor(QPalette::ButtonText, QColor(0xF0, 0xE0, 0x10));
            grid->setPalette(colours);
        } else
            ClickHeading(step);
        OnScreen();
        for (const int ratio : {1, 2}) {
            RenderedHeading(header, ratio);
            EXPECT_EQ(RenderedHeading(header, ratio), fresh(ratio)) << "step " << step << ", ratio " << ratio;
        }
    }
    EXPECT_GT(grid->HeadingSectionsCopied(), 0u);
    header->moveSection(ColumnCount - 1, ColCY);
}

// The picture of a heading being moved, made at each press on it, is the style's at every
// press: the same heading pressed again, sorted since, and another heading.
TEST_F(HybridGridTest, AMovedHeadingsPictureIsTheStylesAtEveryPress)
{
    Load({Hybrid(1, 3), Hybrid(2, 4)});
    // The heading's picture after a press on `column`, and the press let go.
    const auto pressed = [](THybridGrid *on, int column) {
        QHeaderView *header = on->horizontalHeader();
        const QPoint at(header->sectionViewportPosition(column) + 5, header->height() / 2);
        QTest::mousePress(header->viewport(), Qt::LeftButton, {}, at);
        const auto *picture = header->viewport()->findChild<QLabel *>();
        const QImage image = picture ? picture->pixmap().toImage() : QImage();
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, at);
        return image;
    };
    // The same press on a grid whose heading never painted one.
    const auto fresh = [&](int column) {
        QWidget otherWindow;
        otherWindow.resize(window.size());
        auto *other = new THybridGrid(shared, &otherWindow);
        other->setGeometry(grid->geometry());
        QHeaderView *header = grid->horizontalHeader(), *otherHeader = other->horizontalHeader();
        otherHeader->setSortIndicatorShown(header->isSortIndicatorShown());
        otherHeader->setSortIndicator(header->sortIndicatorSection(), header->sortIndicatorOrder());
        otherWindow.show();
        QApplication::processEvents();
        return pressed(other, column);
    };
    const std::size_t copiedBefore = grid->HeadingSectionsCopied();
    for (const int column : {ColQty, ColQty, ColCY, ColQty}) {
        const QImage expected = fresh(column);
        const QImage picture = pressed(grid, column);
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture, expected) << "column " << column;
        OnScreen();
    }
    EXPECT_GT(grid->HeadingSectionsCopied(), copiedBefore);
}

// An edit repaints its row, the changed CY, tier colour and status picture with it, and where
// the current cell moved; so does a change of an entry from outside.
TEST_F(HybridGridTest, AnEditRepaintsAllThatItChangesOnScreen)
{
    Load({Hybrid(1, 3), Hybrid(2, 4), Hybrid(3, 5)});
    Click(1, ColQty);
    OnScreen();
    for (const char *typed : {"700", "900", "5"}) {
        grid->setCurrentIndex(Model().index(1, ColFirstAspect));
        Type(typed);
        Press(Qt::Key_Return);
        ASSERT_EQ(Shown(1, ColFirstAspect), typed);
        const QImage afterEdit = OnScreen();
        EXPECT_EQ(afterEdit, RepaintedOnScreen()) << typed;
    }
    // A change from outside the grid (an undo) repaints the row too, with no focus moving.
    ASSERT_TRUE(doc.ApplyEdit(Model().Tag(2), ColFirstAspect + 1, "950"));
    grid->RefreshEntry(Model().Tag(2));
    const QImage afterChange = OnScreen();
    EXPECT_EQ(afterChange, RepaintedOnScreen());
}

TEST_F(HybridGridTest, ADigitOpensTheEditorWithJustThatDigit)
{
    Load({Hybrid(2, 250)});
    Click(0, ColQty);
    Type("5");
    ASSERT_TRUE(EditorOpen());
    EXPECT_EQ(Editor()->text(), "5");
    EXPECT_EQ(Editor()->cursorPosition(), 1);
    EXPECT_TRUE(Editor()->hasFocus());
    EXPECT_TRUE(grid->visualRect(Model().index(0, ColQty)).contains(Editor()->geometry()));
}

// The editor handles some keys without the line editor's own matching: every key it keeps
// must still do in it what it does in a plain line editor, step by step.
TEST_F(HybridGridTest, TheEditorTakesEveryKeyItKeepsAsALineEditorDoes)
{
    // Each key with its text as a keyboard gives it.
    const std::pair<Qt::Key, Qt::KeyboardModifiers> steps[] = {
        {Qt::Key_7, {}},                       // over the whole text, selected
        {Qt::Key_8, {}},
        {Qt::Key_Left, {}},
        {Qt::Key_0, {}},                       // in the middle
        {Qt::Key_Z, Qt::ControlModifier},      // undoes the typing
        {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier},
        {Qt::Key_Home, {}},
        {Qt::Key_End, Qt::ShiftModifier},
        {Qt::Key_3, Qt::KeypadModifier},       // a keypad digit over a selection
        {Qt::Key_Backspace, {}},
        {Qt::Key_A, {}},
        {Qt::Key_A, Qt::ControlModifier},
        {Qt::Key_1, Qt::ShiftModifier},        // a digit that needs Shift, as on some layouts
        {Qt::Key_Space, {}},
        {Qt::Key_Left, Qt::ShiftModifier},
        {Qt::Key_4, {}},
        {Qt::Key_Z, Qt::ControlModifier},
        {Qt::Key_Z, Qt::ControlModifier},
        {Qt::Key_Delete, {}},
        {Qt::Key_9, {}},
    };
    const auto state = [](const QLineEdit *e) {
        return std::make_tuple(e->text(), e->cursorPosition(), e->selectedText(), e->isUndoAvailable(),
                               e->isRedoAvailable(), e->isModified());
    };
    Load({Hybrid(2, 250)});
    // Opened with F2 on the cell's text, then (the same editor again) by a typed digit.
    for (const bool byDigit : {false, true}) {
        if (EditorOpen())
            Press(Qt::Key_Escape);
        Click(0, ColHybrid);
        Click(0, ColQty);
        QLineEdit plain;
        if (byDigit) {
            Type("6");
            plain.setText(QStringLiteral("6"));
        } else {
            Press(Qt::Key_F2);
            plain.setText(Shown(0, ColQty));
            plain.selectAll();
        }
        ASSERT_TRUE(EditorOpen());
        QLineEdit *editor = Editor();
        ASSERT_EQ(state(editor), state(&plain)) << byDigit;
        QSignalSpy editorEdits(editor, &QLineEdit::textEdited), plainEdits(&plain, &QLineEdit::textEdited);
        for (const auto &[key, modifiers] : steps) {
            QTest::keyClick(editor, key, modifiers);
            QTest::keyClick(&plain, key, modifiers);
            ASSERT_TRUE(EditorOpen()) << key;
            EXPECT_EQ(state(editor), state(&plain)) << "after key " << key << " " << modifiers << " " << byDigit;
        }
        EXPECT_EQ(editorEdits.count(), plainEdits.count());
    }
    QLineEdit *editor = Editor();
    QLineEdit plain;

    // What a shortcut would find: the editor claims the keys a line editor claims, and no others.
    const std::pair<int, Qt::KeyboardModifiers> keys[] = {
        {Qt::Key_5, {}}, {Qt::Key_5, Qt::KeypadModifier}, {Qt::Key_5, Qt::ControlModifier},
        {Qt::Key_5, Qt::AltModifier}, {Qt::Key_Return, {}}, {Qt::Key_Enter, Qt::KeypadModifier},
        {Qt::Key_Return, Qt::ControlModifier}, {Qt::Key_Escape, {}}, {Qt::Key_Tab, {}},
        {Qt::Key_Backtab, Qt::ShiftModifier}, {Qt::Key_Tab, Qt::ControlModifier}, {Qt::Key_Home, {}},
        {Qt::Key_Delete, {}}, {Qt::Key_C, Qt::ControlModifier}, {Qt::Key_Z, Qt::ControlModifier},
        {Qt::Key_A, {}}, {Qt::Key_F2, {}}, {Qt::Key_Up, {}},
    };
    for (const auto &[key, modifiers] : keys) {
        const QString text = key >= Qt::Key_0 && key <= Qt::Key_9 && !(modifiers & (Qt::ControlModifier | Qt::AltModifier))
                                 ? QString(QChar(key))
                                 : key == Qt::Key_A ? QStringLiteral("a") : QString();
        QKeyEvent toEditor(QEvent::ShortcutOverride, key, modifiers, text);
        QKeyEvent toPlain(QEvent::ShortcutOverride, key, modifiers, text);
        toEditor.ignore();
        toPlain.ignore();
        QApplication::sendEvent(editor, &toEditor);
        QApplication::sendEvent(&plain, &toPlain);
        EXPECT_EQ(toEditor.isAccepted(), toPlain.isAccepted()) << "key " << key << " " << modifiers;
    }
    EXPECT_TRUE(EditorOpen());
}

// The open editor stays over its cell while the columns move and the rows scroll.
TEST_F(HybridGridTest, TheOpenEditorFollowsItsCell)
{
    Load(std::vector<THybridData>(40, Hybrid(5)));
    Click(0, ColFirstAspect);
    Type("42");
    ASSERT_TRUE(EditorOpen());
    const QModelIndex cell = Model().index(0, ColFirstAspect);
    QHeaderView *header = grid->horizontalHeader();
    header->moveSection(header->visualIndex(ColFirstAspect), ColumnCount - 1);
    grid->scrollToBottom();
    for (int step = 0; step < 2; ++step) {
        QApplication::processEvents();
        ASSERT_TRUE(grid->IsEditing()) << step;
        EXPECT_TRUE(grid->visualRect(cell).contains(Editor()->geometry())) << step;
        EXPECT_TRUE(Editor()->hasFocus()) << step;
        grid->scrollToTop();
    }
    Press(Qt::Key_Return);
    EXPECT_EQ(doc.Hybrids()[Model().Tag(0)].Aspects.Con, 42);
}

TEST_F(HybridGridTest, ADigitOpensNothingWithoutAnEditableFocusedCell)
{
    struct Case {
        const char *name;
        bool empty;
        int clickColumn; // -1: no click after the rebuild
    };
    for (const Case &c : {Case{"empty list", true, -1}, Case{"after a rebuild", false, -1}, Case{"Hybrid", false, 0},
                          Case{"CY", false, 1}}) {
        Load(c.empty ? std::vector<THybridData>{} : std::vector<THybridData>{Hybrid(2, 250)});
        grid->setFocus();
        if (c.clickColumn >= 0)
            Click(0, c.clickColumn);
        Type("4");
        EXPECT_FALSE(EditorOpen()) << c.name;
        EXPECT_EQ(doc.HybridChanges(), false) << c.name;
        EXPECT_EQ(grid->FocusedEntry().has_value(), c.clickColumn >= 0) << c.name;
    }
}

TEST_F(HybridGridTest, AClickOpensTheEditorOnlyOnTheCurrentCell)
{
    Load({Hybrid(2, 250), Hybrid(3)});
    Click(0, ColQty);
    EXPECT_FALSE(EditorOpen());
    EXPECT_EQ(grid->FocusedEntry(), 0u);
    EXPECT_TRUE(grid->HasSelectedRow());

    Click(0, ColQty);
    ASSERT_TRUE(EditorOpen());
    EXPECT_EQ(Editor()->text(), "250");

    // Clicking elsewhere ends the edit like Enter, then the click focuses its cell.
    Editor()->setText("31");
    Click(1, ColHybrid);
    EXPECT_FALSE(EditorOpen());
    EXPECT_EQ(doc.Hybrids()[0].Quantity, 31);
    EXPECT_EQ(Shown(0, ColQty), "31");
    EXPECT_EQ(grid->FocusedEntry(), 1u);
    EXPECT_EQ(grid->CurrentColumn(), ColHybrid);
}

TEST_F(HybridGridTest, LosingTheFocusEndsTheEdit)
{
    Load({Hybrid(2, 250)});
    Click(0, ColFirstAspect);
    Type("7");
    other->setFocus();
    EXPECT_FALSE(EditorOpen());
    EXPECT_EQ(doc.Hybrids()[0].Aspects.Con, 7);
    EXPECT_EQ(grid->CurrentColumn(), ColFirstAspect + 1);
    EXPECT_TRUE(other->hasFocus());
}

TEST_F(HybridGridTest, GoingOutOfBoundsChangesTheStatusPictureAtOnce)
{
    Load({Hybrid(6)});
    ASSERT_EQ(doc.Hybrids()[0].Status, hsSpawned);
    QSignalSpy refreshed(&Model(), &QAbstractItemModel::dataChanged);
    Click(0, ColFirstAspect);
    Type("139");
    Press(Qt::Key_Return);

    EXPECT_EQ(doc.Hybrids()[0].Status, hsSpawnedInvalid);
    EXPECT_EQ(Model().index(0, ColHybrid).data(THybridGridModel::StatusPictureRole).toInt(), 4);
    EXPECT_EQ(Shown(0, ColCY), QString::number(doc.Hybrids()[0].CY));
    ASSERT_EQ(refreshed.count(), 1);
    EXPECT_EQ(refreshed[0][0].value<QModelIndex>().column(), ColHybrid);
    EXPECT_EQ(refreshed[0][1].value<QModelIndex>().column(), ColumnCount - 1);
}

TEST_F(HybridGridTest, RebuildDropsFocusSelectionScrollAndOpenEditButKeepsTheColumn)
{
    Load(std::vector<THybridData>(60, Hybrid(1, 3)));
    Click(0, ColFirstAspect + 1);
    grid->scrollToBottom();
    ASSERT_GT(grid->verticalScrollBar()->value(), 0);
    grid->setCurrentIndex(Model().index(59, ColFirstAspect + 1));
    Type("9");
    ASSERT_TRUE(EditorOpen());

    grid->RefreshHybridGrid();
    EXPECT_FALSE(EditorOpen());
    EXPECT_EQ(doc.Hybrids()[59].Aspects.Den, Hybrid(1).Aspects.Den);
    EXPECT_FALSE(grid->FocusedEntry());
    EXPECT_FALSE(grid->HasSelectedRow());
    EXPECT_EQ(grid->verticalScrollBar()->value(), 0);
    EXPECT_EQ(grid->CurrentColumn(), ColFirstAspect + 1);
    Type("5");
    EXPECT_FALSE(EditorOpen());
}

// An appended entry gets its row without a rebuild when it can: the grid must show exactly what
// a rebuild would, in any order, also after an edit left a key out of order.
TEST_F(HybridGridTest, AnAppendedEntryStandsWhereARebuildPutsIt)
{
    doc.OnEntryAppended = [this](std::size_t entry) { grid->EntryAppended(entry); };
    std::vector<THybridData> list;
    for (int i = 0; i < 40; ++i)
        list.push_back(Hybrid(i % 9, i % 4 * 10));
    // The headings clicked first: none yet, then ascending, descending, and another column
    // (a column clicked again turns descending only when it was ascending).
    const std::vector<std::vector<int>> orders = {
        {}, {ColHybrid, ColQty}, {ColHybrid, ColQty, ColQty}, {ColQty, ColHybrid}};
    for (const std::vector<int> &headings : orders)
        for (const bool edited : {false, true}) {
            const std::string what = std::to_string(headings.size()) + " clicks, edited " + std::to_string(edited);
            Load(list);
            for (const int column : headings)
                ClickHeading(column);
            if (edited) {
                Click(0, ColQty);
                Type("035");
                Press(Qt::Key_Return);
                ASSERT_EQ(Shown(0, ColQty), "035") << what;
            }
            Click(5, ColQty);
            grid->scrollToBottom();
            ASSERT_TRUE(doc.Append(Hybrid(3, 20)));
            ASSERT_TRUE(doc.Add(1));
            const std::vector<std::size_t> appended = Tags();
            const std::vector<QString> quantities = Column(ColQty);
            EXPECT_FALSE(grid->FocusedEntry()) << what;
            EXPECT_FALSE(grid->HasSelectedRow()) << what;
            EXPECT_EQ(grid->verticalScrollBar()->value(), 0) << what;

            grid->RefreshHybridGrid();
            EXPECT_EQ(appended, Tags()) << what;
            EXPECT_EQ(quantities, Column(ColQty)) << what << ": text shown as typed goes as at a rebuild";
        }
}

// What the window shows after an Add, painted only where it changed, is what a repaint of the
// whole window shows: the new row in view or below it, with a scroll bar whose slider moves
// (a few rows) or does not (many).
TEST_F(HybridGridTest, AnAddRepaintsAllThatItChangesOnScreen)
{
    doc.OnEntryAppended = [this](std::size_t entry) { grid->EntryAppended(entry); };
    struct TCase {
        int rows;
        std::int32_t added; // kinds sort by name: 0 first, 8 last
        bool scrolled;
    };
    Load({});
    ClickHeading(ColHybrid);
    for (const TCase c : {TCase{20, 8, false}, TCase{20, 0, false}, TCase{400, 8, false}, TCase{400, 0, false},
                          TCase{400, 8, true}}) {
        const std::string what = std::to_string(c.rows) + " rows, kind " + std::to_string(c.added) +
                                 (c.scrolled ? ", scrolled" : "");
        Load(std::vector<THybridData>(static_cast<std::size_t>(c.rows), Hybrid(1, 3)));
        // The first Add after a load also shows what the load left to lay out.
        ASSERT_TRUE(doc.Add(5)) << what;
        if (c.scrolled)
            grid->scrollToBottom();
        OnScreen();
        ASSERT_TRUE(doc.Add(c.added)) << what;
        const QImage afterAdd = OnScreen();
        EXPECT_EQ(afterAdd, RepaintedOnScreen()) << what;
    }
}

// The same after a new list replaced the old one, the way a load replaces it: from and to an
// empty grid, fewer rows or more (the scroll bar coming and going), scrolled down, with a row
// selected, sorted, with a column moved, and the same list again.
TEST_F(HybridGridTest, ANewListRepaintsAllThatItChangesOnScreen)
{
    const auto list = [](int rows, int seed) {
        std::vector<THybridData> hybrids;
        for (int i = 0; i < rows; ++i)
            hybrids.push_back(Hybrid((i * 5 + seed) % 9, (i * 7 + seed) % 13));
        return hybrids;
    };
    struct TStep {
        const char *what;
        int rows;
        std::function<void()> before;
    };
    const std::vector<TStep> steps = {
        {"first rows", 5, nullptr},
        {"rows enough to scroll", 400, nullptr},
        {"after scrolling down", 400, [this] { grid->scrollToBottom(); }},
        {"fewer rows, one selected", 30, [this] { Click(3, ColQty); }},
        {"after a sort", 300, [this] { ClickHeading(ColCY); }},
        {"with a column moved", 12, [this] { grid->horizontalHeader()->moveSection(ColCY, ColumnCount - 1); }},
        {"the same list again", 12, nullptr},
        {"no rows", 0, nullptr},
    };
    Load({});
    OnScreen();
    int seed = 0;
    for (const TStep &step : steps) {
        if (step.before)
            step.before();
        OnScreen();
        Load(list(step.rows, step.rows == 12 ? 1 : ++seed));
        const QImage afterLoad = OnScreen();
        EXPECT_EQ(afterLoad, RepaintedOnScreen()) << step.what;
    }
    grid->horizontalHeader()->moveSection(ColumnCount - 1, ColCY);
}

TEST_F(HybridGridTest, AfterARebuildTheArrowKeysLandInTheCurrentColumn)
{
    Load({Hybrid(5), Hybrid(5)});
    Click(0, ColFirstAspect);
    grid->RefreshHybridGrid();
    Press(Qt::Key_Down);
    ASSERT_TRUE(grid->FocusedEntry());
    EXPECT_EQ(grid->CurrentColumn(), ColFirstAspect);
    Type("4");
    EXPECT_TRUE(EditorOpen());
}

TEST_F(HybridGridTest, PageKeysEndAnOpenEditInsteadOfMovingTheRowUnderIt)
{
    Load(std::vector<THybridData>(30, Hybrid(5)));
    Click(0, ColFirstAspect);
    Type("700");
    Press(Qt::Key_PageDown);
    EXPECT_FALSE(EditorOpen());
    EXPECT_EQ(doc.Hybrids()[Model().Tag(0)].Aspects.Con, 700);
    EXPECT_GT(CurrentRow(), 0);
    for (int r = 1; r < Model().rowCount(); ++r)
        EXPECT_EQ(doc.Hybrids()[Model().Tag(r)].Aspects.Con, Hybrid(5).Aspects.Con) << r;
}

TEST_F(HybridGridTest, TabWalksTheEditableCells)
{
    struct Case {
        int row, column;
        bool back;
        int rowAfter, columnAfter;
    };
    Load({Hybrid(0), Hybrid(1), Hybrid(2)});
    for (const Case &c : {Case{0, 0, false, 0, 2}, Case{0, 4, false, 0, 5}, Case{0, 7, false, 1, 2},
                          Case{2, 7, false, 0, 2}, Case{1, 5, true, 1, 4}, Case{1, 2, true, 0, 7},
                          Case{0, 2, true, 2, 7}, Case{1, 1, true, 0, 7}}) {
        grid->setFocus();
        Click(c.row, c.column);
        Press(Qt::Key_Tab, c.back ? Qt::ShiftModifier : Qt::NoModifier);
        EXPECT_EQ(CurrentRow(), c.rowAfter) << c.row << "," << c.column << (c.back ? " back" : "");
        EXPECT_EQ(grid->CurrentColumn(), c.columnAfter) << c.row << "," << c.column << (c.back ? " back" : "");
        EXPECT_TRUE(grid->selectionModel()->isRowSelected(c.rowAfter, {}));
        EXPECT_EQ(grid->selectionModel()->selectedRows().size(), 1);
        EXPECT_FALSE(EditorOpen());
    }
}

// A cell is brought into view exactly as the view brings it, also where the grid knows it in
// view already: at every edge, a pixel in or out, scrolled or not, in both directions.
TEST_F(HybridGridTest, ACellIsScrolledIntoViewAsTheViewScrollsIt)
{
    Load(std::vector<THybridData>(40, Hybrid(5)));
    QScrollBar *across = grid->horizontalScrollBar(), *down = grid->verticalScrollBar();
    // Narrower than its columns and a few rows high, each size putting the edges elsewhere.
    for (int grow = 0; grow < 23; ++grow) {
        const Qt::LayoutDirection direction = grow % 2 ? Qt::RightToLeft : Qt::LeftToRight;
        grid->setLayoutDirection(direction);
        grid->setGeometry(0, 0, 280 + 3 * grow, 200 + grow);
        QApplication::processEvents();
        for (const auto &[fromAcross, fromDown] : {std::pair{0, 0}, std::pair{2, 5}}) {
            for (int row = 0; row < 16; ++row) {
                for (int column = 0; column < ColumnCount; ++column) {
                    const QModelIndex cell = Model().index(row, column);
                    across->setValue(fromAcross);
                    down->setValue(fromDown);
                    grid->QTableView::scrollTo(cell);
                    const std::pair byView(across->value(), down->value());
                    across->setValue(fromAcross);
                    down->setValue(fromDown);
                    grid->scrollTo(cell);
                    EXPECT_EQ(std::pair(across->value(), down->value()), byView)
                        << grow << " from " << fromAcross << "," << fromDown << " cell " << row << "," << column;
                }
            }
        }
    }
    grid->setLayoutDirection(Qt::LeftToRight);
}

TEST_F(HybridGridTest, RightClickFocusesTheRowAndAsksForTheSourceMenu)
{
    Load({Hybrid(0), Hybrid(1), Hybrid(2)});
    Click(0, ColQty);
    QSignalSpy asked(grid, &THybridGrid::sourceMenuRequested);

    const QPoint at = CellCentre(2, ColFirstAspect);
    QTest::mouseClick(grid->viewport(), Qt::RightButton, {}, at);
    ASSERT_EQ(asked.count(), 1);
    EXPECT_EQ(asked[0][0].toPoint(), grid->viewport()->mapToGlobal(at));
    EXPECT_EQ(grid->FocusedEntry(), 2u);
    EXPECT_TRUE(grid->selectionModel()->isRowSelected(2, {}));
    EXPECT_EQ(grid->CurrentColumn(), ColQty);

    QTest::mouseClick(grid->viewport(), Qt::RightButton, {}, QPoint(10, grid->viewport()->height() - 5));
    EXPECT_EQ(asked.count(), 1);
    EXPECT_EQ(grid->FocusedEntry(), 2u);
}

TEST_F(HybridGridTest, MovedColumnsKeepTheirIdentity)
{
    std::vector<THybridData> list = {Hybrid(2), Hybrid(2), Hybrid(2)};
    list[0].Aspects.Con = 900;
    list[1].Aspects.Con = 700;
    list[2].Aspects.Con = 800;
    Load(list);
    QHeaderView *header = grid->horizontalHeader();
    header->moveSection(header->visualIndex(ColFirstAspect), 0);
    ASSERT_EQ(header->logicalIndexAt(5), ColFirstAspect);
    // Each column keeps its own width wherever it stands.
    for (int c = 0; c < ColumnCount; ++c)
        EXPECT_EQ(header->sectionSize(c), (std::array{120, 40, 70, 50, 50, 50, 50, 50})[std::size_t(c)]) << c;

    ClickHeading(ColFirstAspect);
    EXPECT_EQ(Tags(), (std::vector<std::size_t>{1, 2, 0}));

    Click(0, ColFirstAspect);
    EXPECT_EQ(grid->CurrentColumn(), ColFirstAspect);
    Type("42");
    Press(Qt::Key_Return);
    EXPECT_EQ(doc.Hybrids()[1].Aspects.Con, 42);
    EXPECT_EQ(grid->CurrentColumn(), ColFirstAspect + 1);
}

TEST_F(HybridGridTest, DropsOnlyTheBlendersOutputWhenItHoldsAHybrid)
{
    struct Case {
        const char *name;
        QMimeData *mime;
        bool accepted;
    };
    THybridData blended = Hybrid(5, 40);
    blended.Status = hsBlended;
    QMimeData *foreign = new QMimeData;
    foreign->setText(QStringLiteral("Ferrite"));
    // Another process can offer the program's type with a record the list must never hold.
    QMimeData *invalid = new QMimeData;
    THybridData status7 = blended;
    status7.Status = 7;
    invalid->setData(QString::fromLatin1(HybridMimeType), EncodeDragPayload(status7, DragOrigin::BlenderOutput));
    for (const Case &c : {Case{"blender output", NewHybridMimeData(blended, DragOrigin::BlenderOutput), true},
                          Case{"grid row", NewHybridMimeData(blended, DragOrigin::GridRow), false},
                          Case{"empty output", NewHybridMimeData(EmptyHybrid(), DragOrigin::BlenderOutput), false},
                          Case{"foreign data", foreign, false}, Case{"Status 7", invalid, false}}) {
        std::unique_ptr<QMimeData> owned(c.mime);
        QSignalSpy dropped(grid, &THybridGrid::blendedHybridDropped);
        const QPoint at(30, 30);
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, c.mime, Qt::LeftButton, {});
        enter.setAccepted(false);
        QApplication::sendEvent(grid->viewport(), &enter);
        EXPECT_EQ(enter.isAccepted(), c.accepted) << c.name;
        QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, c.mime, Qt::LeftButton, {});
        move.setAccepted(false);
        QApplication::sendEvent(grid->viewport(), &move);
        EXPECT_EQ(move.isAccepted(), c.accepted) << c.name;
        QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, c.mime, Qt::LeftButton, {});
        drop.setAccepted(false);
        QApplication::sendEvent(grid->viewport(), &drop);
        EXPECT_EQ(drop.isAccepted(), c.accepted) << c.name;
        ASSERT_EQ(dropped.count(), c.accepted ? 1 : 0) << c.name;
        if (c.accepted) {
            EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
            EXPECT_EQ(dropped[0][0].value<THybridData>(), blended);
        }
    }
    EXPECT_TRUE(doc.Hybrids().empty()); // appending is the caller's part
}

TEST_F(HybridGridTest, ARowDragCarriesACopyOfTheFocusedEntry)
{
    THybridData ferrite = Hybrid(5, 12);
    Load({Hybrid(0), ferrite});
    std::optional<THybridDrag> carried;
    grid->SetDragRunner([&](QDrag &drag) { carried = ReadHybridMimeData(drag.mimeData()); });
    QSignalSpy started(grid, &THybridGrid::rowDragStarted);

    const QPoint from = CellCentre(1, ColCY);
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, from);
    const QPoint to = from + QPoint(0, QApplication::startDragDistance() + 5);
    QMouseEvent move(QEvent::MouseMove, to, grid->viewport()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(grid->viewport(), &move);
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, to);

    ASSERT_EQ(started.count(), 1);
    EXPECT_EQ(started[0][0].value<THybridData>(), ferrite);
    ASSERT_TRUE(carried);
    EXPECT_EQ(carried->origin, DragOrigin::GridRow);
    EXPECT_EQ(carried->hybrid, ferrite);
    EXPECT_EQ(grid->FocusedEntry(), 1u);
    EXPECT_FALSE(EditorOpen());
}

} // namespace
