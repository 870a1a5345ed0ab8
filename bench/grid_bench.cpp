// The grid with its real view attached and painted offscreen, each case beside its floor.

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <memory>
#include <numeric>
#include <utility>
#include <random>

#include "model/scoring.h"
#include "ui/grid/hybrid_grid.h"
#include "ui/grid/hybrid_grid_model.h"
#include "ui/main/undo_commands.h"

using namespace qrn;

namespace {

THybridDataArray RandomList(std::size_t n)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> kind(0, HybridKindCount - 1), value(0, 999);
    THybridDataArray list(n);
    for (THybridData &h : list) {
        h = NewHybridData(kind(rng));
        h.Quantity = value(rng);
        for (int a = 0; a < AspectCount; ++a)
            AspectAt(h.Aspects, a) = value(rng);
        h.CY = ComputeCY(h);
        CheckHybridBounds(h);
    }
    return list;
}

// The keys a sort by "Con" has: the column's values 0..999 of the same list.
std::vector<std::uint32_t> ColumnKeys(std::size_t n)
{
    std::vector<std::uint32_t> keys;
    keys.reserve(n);
    for (const THybridData &h : RandomList(n))
        keys.push_back(static_cast<std::uint32_t>(h.Aspects.Con));
    return keys;
}

// A stable LSD radix sort of (key, index) pairs by 16-bit digits. The pass that counts the low
// digits also ands and ors the keys, since every key's digit lies between those two's: a digit
// all keys share is skipped without a count of its own, and only the counts between them are
// summed and cleared. No sort of 32-bit keys needs fewer passes over the pairs, and a stable
// order of the rows is what a heading click must produce.
void RadixSortPairs(std::vector<std::uint64_t> &pairs, std::vector<std::uint64_t> &scratch)
{
    if (pairs.empty())
        return;
    // Zero between sorts: each clears what it counted.
    static std::vector<std::uint32_t> counts(65536);
    std::uint32_t *count = counts.data();
    std::uint32_t all = 0xFFFFFFFFu, any = 0;
    for (const std::uint64_t p : pairs) {
        const auto key = static_cast<std::uint32_t>(p >> 32);
        ++count[key & 0xFFFF];
        all &= key;
        any |= key;
    }
    for (int digit = 0; digit < 2; ++digit) {
        const int shift = 16 * digit;
        const std::uint32_t first = all >> shift & 0xFFFF, last = any >> shift & 0xFFFF;
        if (first != last) {
            if (digit == 1)
                for (const std::uint64_t p : pairs)
                    ++count[p >> 48];
            std::uint32_t sum = 0;
            for (std::uint32_t d = first; d <= last; ++d)
                sum += std::exchange(count[d], sum);
            for (const std::uint64_t p : pairs)
                scratch[count[p >> (32 + shift) & 0xFFFF]++] = p;
            pairs.swap(scratch);
        }
        std::fill(count + first, count + last + 1, 0u);
    }
}

// The radix sort of the column's keys with their row indices, the pairs made before the clock.
void SortFloor(benchmark::State &state)
{
    const std::vector<std::uint32_t> keys = ColumnKeys(static_cast<std::size_t>(state.range(0)));
    std::vector<std::uint64_t> pairs(keys.size()), scratch(keys.size());
    for (auto _ : state) {
        state.PauseTiming();
        for (std::size_t i = 0; i < keys.size(); ++i)
            pairs[i] = std::uint64_t(keys[i]) << 32 | i;
        state.ResumeTiming();
        RadixSortPairs(pairs, scratch);
        benchmark::DoNotOptimize(pairs.data());
    }
}

// Small blocks from the arenas plus the large ones the allocator maps on their own.
std::size_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Real events, sent the way the window system would deliver them.
void Click(QWidget *target, QPoint at)
{
    const QPoint global = target->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(target, &release);
}

void Key(QWidget *target, int key, const QString &text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

void Type(QWidget *target, const QString &text)
{
    for (const QChar c : text)
        Key(target, Qt::Key_0 + (c.unicode() - '0'), QString(c));
}

// A shown grid over a random list, laid out and painted once.
struct TShownGrid {
    explicit TShownGrid(std::size_t rows, std::size_t spare = 0)
    {
        doc.HybridsLoaded(RandomList(rows));
        doc.Reserve(rows + spare);
        window.resize(540, 420);
        const std::size_t before = HeapInUse();
        grid = new THybridGrid(shared, &window);
        grid->setGeometry(10, 10, 500, 400);
        // The grid hears of the document's changes as in the main window.
        doc.OnListChanged = [this] { grid->RefreshHybridGrid(); };
        doc.OnEntryAppended = [this](std::size_t entry) { grid->EntryAppended(entry); };
        window.show();
        grid->RefreshHybridGrid();
        Paint();
        gridBytes = HeapInUse() - before;
    }
    // What the window system would have painted by now: the parts that changed.
    void Paint() { QApplication::processEvents(); }
    void ClickHeading(int column)
    {
        QHeaderView *header = grid->horizontalHeader();
        Click(header->viewport(), QPoint(header->sectionViewportPosition(column) + 10, header->height() / 2));
    }

    std::shared_ptr<THybridList> shared = std::make_shared<THybridList>();
    THybridList &doc = *shared;
    QWidget window;
    THybridGrid *grid = nullptr;
    std::size_t gridBytes = 0;
};

void BM_RefreshHybridGrid(benchmark::State &state)
{
    const auto rows = static_cast<std::size_t>(state.range(0));
    std::size_t fixedBytes = 0;
    {
        // The first grid of the process also loads fonts and style; keep that out of the count.
        TShownGrid warmUp(16);
        TShownGrid small(16);
        fixedBytes = small.gridBytes;
    }
    TShownGrid shown(rows, 1000);
    shown.ClickHeading(ColFirstAspect);
    std::int32_t kind = 0;
    // The Add announces itself and the grid shows the new list, as after any rebuild: the new
    // row in its sorted place, no focus or selection, the top in view.
    for (auto _ : state) {
        shown.doc.Add(kind++ % HybridKindCount);
        shown.Paint();
    }
    // The grid's heap (model, view, headers, backing store) beyond the records, from the
    // allocator's count: what a 16-row grid takes, and what each further row adds.
    state.counters["grid_fixed_bytes"] = static_cast<double>(fixedBytes);
    state.counters["grid_bytes_per_row"] =
        (static_cast<double>(shown.gridBytes) - static_cast<double>(fixedBytes)) / static_cast<double>(rows - 16);
    state.counters["model_bytes_per_row"] =
        static_cast<double>(shown.grid->gridModel()->OwnBytes()) / static_cast<double>(rows);
}

// The Add of BM_RefreshHybridGrid made as the window makes it: a recorded command, whose
// document announces the change, and the grid rebuilt for it.
void BM_AddWithUndo(benchmark::State &state)
{
    TShownGrid shown(static_cast<std::size_t>(state.range(0)), 1000);
    shown.ClickHeading(ColFirstAspect);
    THybridHistory history(shown.doc);
    std::int32_t kind = 0;
    for (auto _ : state) {
        history.Add(kind++ % HybridKindCount);
        shown.Paint();
    }
}

void BM_RefreshHybridGrid_Floor(benchmark::State &state) { SortFloor(state); }

void BM_SortByHeaderClick(benchmark::State &state)
{
    TShownGrid shown(static_cast<std::size_t>(state.range(0)));
    // Two columns in turn, so every click sorts an order unrelated to its key.
    int column = ColFirstAspect;
    for (auto _ : state) {
        shown.ClickHeading(column);
        shown.Paint();
        column = column == ColFirstAspect ? ColFirstAspect + 1 : ColFirstAspect;
    }
}

void BM_SortByHeaderClick_Floor(benchmark::State &state) { SortFloor(state); }

// One accepted edit in "Con" of a row in the middle, typed and ended with Enter, then painted.
void EditCell(benchmark::State &state, std::size_t rows)
{
    TShownGrid shown(rows);
    THybridGrid *grid = shown.grid;
    const int row = static_cast<int>(rows / 2);
    grid->setFocus();
    grid->scrollTo(grid->gridModel()->index(row, ColFirstAspect));
    shown.Paint();
    const QString digits[] = {QStringLiteral("4"), QStringLiteral("7")};
    int turn = 0;
    for (auto _ : state) {
        grid->setCurrentIndex(grid->gridModel()->index(row, ColFirstAspect));
        Type(grid, digits[turn ^= 1]);
        // The editor opened for this edit.
        auto *editor = grid->findChild<QLineEdit *>(QStringLiteral("edtInPlace"));
        if (!editor) {
            state.SkipWithError("no editor opened");
            break;
        }
        Type(editor, QStringLiteral("12"));
        Key(editor, Qt::Key_Return);
        shown.Paint();
    }
}

void BM_EditCell(benchmark::State &state) { EditCell(state, static_cast<std::size_t>(state.range(0))); }

// A line editor on the grid's viewport that takes the keys of BM_EditCell's steps itself.
class TBareLineEditor : public QObject {
public:
    TBareLineEditor(THybridGrid *grid, QRect cell, QRect row)
        : m_grid(grid), m_editor(new QLineEdit(grid->viewport())), m_cell(cell), m_row(row)
    {
        m_editor->hide();
        grid->installEventFilter(this);
        m_editor->installEventFilter(this);
    }
    QLineEdit *editor() const { return m_editor; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        const bool digit = text.size() == 1 && text[0] >= QLatin1Char('0') && text[0] <= QLatin1Char('9');
        if (watched == m_grid) {
            if (event->type() != QEvent::KeyPress || !digit)
                return false;
            m_editor->setGeometry(m_cell);
            m_editor->setText(text);
            m_editor->show();
            DropLayoutRequest();
            m_editor->setFocus();
            return true;
        }
        if (event->type() == QEvent::ShortcutOverride) {
            // Text is claimed from every shortcut and Return left to them, without matching the
            // key against every standard key first.
            key->setAccepted(digit);
            return true;
        }
        if (digit) {
            // What the editor's key handling comes to for a digit, after matching it against
            // every standard key, none of which is one.
            m_editor->insert(text);
            return true;
        }
        if (key->key() != Qt::Key_Return)
            return false;
        m_grid->setFocus();
        m_editor->hide();
        DropLayoutRequest();
        m_grid->viewport()->update(m_row);
        return true;
    }

    // Shown or hidden, the editor asks its parent for a layout, which the view would pass on as
    // its own, though nothing of its layout changed.
    void DropLayoutRequest() { QCoreApplication::removePostedEvents(m_grid->viewport(), QEvent::LayoutRequest); }

private:
    THybridGrid *m_grid;
    QLineEdit *m_editor;
    QRect m_cell, m_row;
};

// The least any grid with a real single-line editor must do on BM_EditCell's steps, as a
// reference beside the floor: a bare line editor on the viewport, over the cell of the
// focused, selected row, shown with the typed digit and given the focus, "12" typed into it as
// key events, hidden at Return with the focus back in the grid, and the row repainted. Each key
// is still dispatched and each focus change, show and hide still runs through the toolkit. The
// edit rule, the list, the current cell's move and the value shown are the grid's own, left out.
// The editor takes keys the shortest way its own handling comes to, and the layout its show and
// hide ask for is dropped: no implementation needs the longer way or the layout.
void BM_EditCell_LineEditorFloor(benchmark::State &state)
{
    const auto rows = static_cast<std::size_t>(state.range(0));
    TShownGrid shown(rows);
    THybridGrid *grid = shown.grid;
    const int row = static_cast<int>(rows / 2);
    const QModelIndex cell = grid->gridModel()->index(row, ColFirstAspect);
    grid->setFocus();
    grid->scrollTo(cell);
    grid->setCurrentIndex(cell);
    shown.Paint();
    // As the grid's editor stands over its cell, leaving the grid lines showing.
    TBareLineEditor bare(grid, grid->visualRect(cell).adjusted(0, 0, -1, -1),
                         QRect(0, grid->rowViewportPosition(row), grid->viewport()->width(), grid->rowHeight(row)));
    const QString digits[] = {QStringLiteral("4"), QStringLiteral("7")};
    int turn = 0;
    for (auto _ : state) {
        Type(grid, digits[turn ^= 1]);
        Type(bare.editor(), QStringLiteral("12"));
        Key(bare.editor(), Qt::Key_Return);
        shown.Paint();
    }
    if (bare.editor()->text() != digits[turn] + QStringLiteral("12") || bare.editor()->isVisible() || !grid->hasFocus())
        state.SkipWithError("the bare editor did not take the keys");
}

// Repaints a row in the middle, scrolled into view; `marked` makes it the selected row, its
// cell in "Con" current, with the focus in the grid, as an edited row is.
void RepaintRow(benchmark::State &state, bool marked)
{
    TShownGrid shown(static_cast<std::size_t>(state.range(0)));
    THybridGrid *grid = shown.grid;
    const int row = static_cast<int>(state.range(0) / 2);
    grid->scrollTo(grid->gridModel()->index(row, ColFirstAspect));
    if (marked) {
        grid->setFocus();
        grid->setCurrentIndex(grid->gridModel()->index(row, ColFirstAspect));
    }
    shown.Paint();
    const QRect rowRect(0, grid->rowViewportPosition(row), grid->viewport()->width(), grid->rowHeight(row));
    for (auto _ : state) {
        grid->viewport()->update(rowRect);
        shown.Paint();
    }
}

// Repainting the edited row: what the screen needs after any edit of one cell.
void BM_EditCell_Floor(benchmark::State &state) { RepaintRow(state, false); }

// The selected, focused row repainted alone, beside the same floor: what the marks of a row
// cost beyond its cells.
void BM_RepaintSelectedRow(benchmark::State &state) { RepaintRow(state, true); }
void BM_RepaintSelectedRow_Floor(benchmark::State &state) { RepaintRow(state, false); }

// Fixed iteration counts: each run builds its list once, and a million rows take a while.
#define QRN_GRID_BENCH(fn, at100k, at1m)                                                                     \
    BENCHMARK(fn)->Arg(100000)->Iterations(at100k)->Unit(benchmark::kMillisecond);                          \
    BENCHMARK(fn)->Arg(1000000)->Iterations(at1m)->Unit(benchmark::kMillisecond)

QRN_GRID_BENCH(BM_RefreshHybridGrid, 20, 5);
QRN_GRID_BENCH(BM_RefreshHybridGrid_Floor, 20, 5);
QRN_GRID_BENCH(BM_AddWithUndo, 20, 5);
QRN_GRID_BENCH(BM_SortByHeaderClick, 20, 6);
QRN_GRID_BENCH(BM_SortByHeaderClick_Floor, 20, 6);
QRN_GRID_BENCH(BM_EditCell, 200, 200);
QRN_GRID_BENCH(BM_EditCell_Floor, 200, 200);
QRN_GRID_BENCH(BM_EditCell_LineEditorFloor, 200, 200);
QRN_GRID_BENCH(BM_RepaintSelectedRow, 200, 200);
QRN_GRID_BENCH(BM_RepaintSelectedRow_Floor, 200, 200);

} // namespace
