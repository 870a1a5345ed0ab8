#include "ui/grid/hybrid_grid_model.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numeric>

#include "assets/pictures.h"
#include "model/key_sort.h"
#include "model/scoring.h"
#include "ui/look.h"

namespace qrn {

namespace {

constexpr std::array<const char *, ColumnCount> Headings = {"Hybrid", "CY", "Qty", "Con", "Den", "Mal", "Rea", "Res"};

// The status pictures follow the first two of the main list.
constexpr int StatusPictureOf(std::int32_t status) { return status + 2; }

// A signed key turned into an unsigned one with the same order.
constexpr std::uint32_t OrderedKey(std::int32_t key) { return static_cast<std::uint32_t>(key) ^ 0x80000000u; }

// A rebuild reads records that are mostly in other processors' caches, or in none (a new list
// was just written by the reader's threads): that pass waits on memory far more than it
// computes, so it is worth the sort's threads from a tenth of the entries a sort of records at
// hand needs.
constexpr std::size_t RebuildEntriesPerPart = 25000;

// A heading click's sort of a long list waits on memory about as much as it computes: placing
// a million rows in eight parts took 0.68-0.78 ms against 0.91-1.0 ms in four.
constexpr std::size_t ClickEntriesPerPart = 125000;
constexpr std::size_t MostClickParts = 8;

// The kind column's keys of the whole list, as GatherKeys gathers them, in half its steps an
// entry: a kind is one of nine, so no range is followed, and the entries are counted in four
// sets of counts in turn, so that two in a row never wait on the same count.
void GatherKinds(const THybridDataArray &list, std::size_t parts, TGatheredKeys &gathered)
{
    const std::size_t n = list.size();
    std::vector<TKeyPart> &counted = KeptKeyParts(parts);
    gathered.n = n;
    gathered.parts = parts;
    std::uint16_t *lowKeys = gathered.lowKeys.Fit(n);
    const THybridData *records = list.data();
    ForEachKeyPart(n, parts, [&](std::size_t p, std::size_t begin, std::size_t end) {
        constexpr std::size_t Sets = 4;
        std::array<std::array<std::uint32_t, HybridKindCount>, Sets> counts{};
        std::size_t e = begin;
        for (; e + Sets <= end; e += Sets)
            for (std::size_t i = 0; i < Sets; ++i) {
                const std::int32_t kind = records[e + i].HybridID;
                lowKeys[e + i] = static_cast<std::uint16_t>(OrderedKey(kind));
                ++counts[i][static_cast<std::size_t>(kind)];
            }
        for (; e < end; ++e) {
            const std::int32_t kind = records[e].HybridID;
            lowKeys[e] = static_cast<std::uint16_t>(OrderedKey(kind));
            ++counts[0][static_cast<std::size_t>(kind)];
        }
        TKeyPart &part = counted[p];
        for (std::int32_t kind = 0; kind < HybridKindCount; ++kind) {
            std::uint32_t count = 0;
            for (const auto &set : counts)
                count += set[static_cast<std::size_t>(kind)];
            if (count == 0)
                continue;
            const std::uint32_t key = OrderedKey(kind);
            part.lowDigits[key & 0xFFFFu] = count;
            part.low = std::min(part.low, key);
            part.high = std::max(part.high, key);
        }
    });
    // Nine kinds lie within any range of low digits, so no key is read again whole.
    FinishGather(gathered, counted, [](std::uint32_t *) {});
}

// The rows of the whole list ordered by kind, where its reader counted the kinds run by run: the
// count of each part (cut as the sort cuts the list) is the sum of the runs within it, so the
// entries are placed in one pass, as GatherKinds and the order would place them in two. Where a
// run crosses a part's edge, the shorter side of it is counted and the rest is the difference.
void OrderKindsByRuns(const THybridDataArray &list, const THybridKindRuns &runs, std::size_t parts, bool descending,
                      TGatheredKeys &gathered, std::vector<std::uint32_t> &order)
{
    using TKinds = std::array<std::uint32_t, HybridKindCount>;
    const std::size_t n = list.size();
    const THybridData *records = list.data();
    std::vector<TKinds> partKinds(parts, TKinds{});
    const auto countInto = [records](TKinds &kinds, std::size_t begin, std::size_t end) {
        for (std::size_t e = begin; e < end; ++e)
            ++kinds[static_cast<std::size_t>(records[e].HybridID)];
    };
    std::size_t runBegin = 0, p = 0;
    for (const THybridKindRun &run : runs) {
        const std::size_t runEnd = runBegin + run.entries;
        while (KeyPartBegin(n, parts, p + 1) <= runBegin && p + 1 < parts)
            ++p;
        // The run's pieces in parts p, p + 1, ...: all but the longest counted, that one the rest.
        std::size_t longest = p, longestLength = 0;
        for (std::size_t q = p; q < parts && KeyPartBegin(n, parts, q) < runEnd; ++q) {
            const std::size_t begin = std::max(runBegin, KeyPartBegin(n, parts, q));
            const std::size_t end = std::min(runEnd, KeyPartBegin(n, parts, q + 1));
            if (end - begin > longestLength) {
                longest = q;
                longestLength = end - begin;
            }
        }
        TKinds rest = run.kinds;
        for (std::size_t q = p; q < parts && KeyPartBegin(n, parts, q) < runEnd; ++q) {
            if (q == longest)
                continue;
            TKinds piece{};
            countInto(piece, std::max(runBegin, KeyPartBegin(n, parts, q)), std::min(runEnd, KeyPartBegin(n, parts, q + 1)));
            for (std::size_t k = 0; k < piece.size(); ++k) {
                partKinds[q][k] += piece[k];
                rest[k] -= piece[k];
            }
        }
        for (std::size_t k = 0; k < rest.size(); ++k)
            partKinds[longest][k] += rest[k];
        runBegin = runEnd;
    }
    // The keys of the kinds there are, lowest to highest.
    std::size_t first = HybridKindCount, last = 0;
    for (const TKinds &kinds : partKinds)
        for (std::size_t k = 0; k < kinds.size(); ++k)
            if (kinds[k] != 0) {
                first = std::min(first, k);
                last = std::max(last, k);
            }
    const std::size_t width = last - first + 1;
    std::vector<std::uint32_t> counts(parts * width);
    for (std::size_t q = 0; q < parts; ++q)
        for (std::size_t d = 0; d < width; ++d)
            counts[q * width + d] = partKinds[q][first + d];
    OrderByCountedKeys(
        n, [records](std::size_t e) { return OrderedKey(records[e].HybridID); }, parts,
        OrderedKey(static_cast<std::int32_t>(first)), OrderedKey(static_cast<std::int32_t>(last)), std::move(counts),
        descending, gathered, order);
}

} // namespace

THybridGridModel::THybridGridModel(THybridList &document, QObject *parent)
    : QAbstractTableModel(parent), m_document(document)
{
}

int THybridGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int THybridGridModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : ColumnCount; }

const THybridData *THybridGridModel::Entry(int row) const
{
    if (row < 0 || static_cast<std::size_t>(row) >= m_rows.size())
        return nullptr;
    const std::size_t entry = m_rows[static_cast<std::size_t>(row)];
    // The list may shrink before the rebuild that follows it.
    return entry < m_document.size() ? &m_document[entry] : nullptr;
}

const QString *THybridGridModel::TypedText(std::size_t entry, int column) const
{
    for (const TTypedText &t : m_typed)
        if (t.entry == entry && t.column == column)
            return &t.text;
    return nullptr;
}

QString THybridGridModel::CellText(int row, int column) const
{
    const THybridData *h = Entry(row);
    if (!h)
        return {};
    if (column == ColHybrid) {
        const std::string_view name = HybridNames[static_cast<std::size_t>(h->HybridID)];
        return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
    }
    if (const QString *typed = TypedText(Tag(row), column))
        return *typed;
    return QString::number(ColumnValue(*h, column));
}

QStringView THybridGridModel::CellTextView(int row, int column, TCellScratch &scratch) const
{
    const THybridData *h = Entry(row);
    if (!h)
        return {};
    std::size_t n = 0;
    if (column == ColHybrid) {
        const std::string_view name = HybridNames[static_cast<std::size_t>(h->HybridID)];
        for (; n < name.size() && n < scratch.size(); ++n)
            scratch[n] = QLatin1Char(name[n]);
        return {scratch.data(), static_cast<qsizetype>(n)};
    }
    if (const QString *typed = TypedText(Tag(row), column))
        return *typed;
    const std::int32_t value = ColumnValue(*h, column);
    // Digits from the right, in unsigned arithmetic so that the lowest value has its minus too.
    std::uint32_t magnitude = value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    std::size_t at = scratch.size();
    do {
        scratch[--at] = QLatin1Char(static_cast<char>('0' + magnitude % 10));
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        scratch[--at] = QLatin1Char('-');
    return {scratch.data() + at, static_cast<qsizetype>(scratch.size() - at)};
}

QColor THybridGridModel::CYColour(int row) const
{
    const THybridData *h = Entry(row);
    return h ? BgrColour(CYTierTextColours[static_cast<std::size_t>(CYTier(h->CY) + 1)]) : QColor();
}

int THybridGridModel::KindPicture(int row) const
{
    const THybridData *h = Entry(row);
    return h ? h->HybridID : -1;
}

int THybridGridModel::StatusPicture(int row) const
{
    const THybridData *h = Entry(row);
    return h ? StatusPictureOf(h->Status) : -1;
}

void THybridGridModel::RenderRowPictures(qreal ratio)
{
    for (int kind = 0; kind < HybridKindCount; ++kind)
        Picture(PictureList::Hybrids, kind, ratio);
    for (int status = hsSpawned; status <= hsBlendedInvalid; ++status)
        Picture(PictureList::Main, StatusPictureOf(status), ratio);
}

QVariant THybridGridModel::data(const QModelIndex &index, int role) const
{
    const THybridData *h = Entry(index.row());
    if (!h || index.column() < 0 || index.column() >= ColumnCount)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return CellText(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignVCenter | (index.column() == ColHybrid ? Qt::AlignLeft : Qt::AlignRight));
    case Qt::ForegroundRole:
        if (index.column() == ColCY)
            return CYColour(index.row());
        return {};
    case KindPictureRole:
        return KindPicture(index.row());
    case StatusPictureRole:
        return StatusPicture(index.row());
    default:
        return {};
    }
}

QVariant THybridGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    if (role == Qt::DisplayRole)
        return QString::fromLatin1(Headings[static_cast<std::size_t>(section)]);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignVCenter | (section == ColHybrid ? Qt::AlignLeft : Qt::AlignRight));
    return {};
}

Qt::ItemFlags THybridGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return IsEditableColumn(index.column()) ? flags | Qt::ItemIsEditable : flags;
}

bool THybridGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !IsEditableColumn(index.column()) || !Entry(index.row()))
        return false;
    const QString typed = value.toString();
    const auto entry = static_cast<std::uint32_t>(Tag(index.row()));
    m_editingRow = index.row();
    const std::string text = typed.toStdString();
    const bool accepted = m_editRule ? m_editRule(entry, index.column(), text)
                                     : m_document.ApplyEdit(entry, index.column(), text);
    m_editingRow = -1;
    if (!accepted)
        return false;
    SetTypedText(entry, index.column(), typed);
    NoteChangedRow(index.row());
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), ColumnCount - 1));
    return true;
}

THybridGridModel::TKeptKeys &THybridGridModel::KeptKeysFor(int column)
{
    TKeptKeys *use = &m_kept.front();
    for (TKeptKeys &kept : m_kept) {
        if (kept.column == column)
            return kept;
        if (kept.lastSort < use->lastSort)
            use = &kept;
    }
    return *use;
}

bool THybridGridModel::SortRows(std::size_t rows, bool rebuild, const std::vector<std::uint32_t> *entries,
                                std::vector<std::int32_t> *places)
{
    // Every row, by its column's key, rows of equal keys in list order: what a rebuild shows,
    // so that a rebuild after a heading click, or after an Add, keeps the order of ties. A
    // counting sort, no comparisons. Typed texts need no look: an accepted text always reads as
    // the value stored.
    const THybridDataArray &list = m_document.Hybrids();
    const std::uint64_t version = m_document.Version();
    TKeptKeys &kept = KeptKeysFor(m_sortColumn);
    const bool descending = m_sortDirection == TSortDirection::Descending;
    bool ordered = false;
    if (!kept.current || kept.column != m_sortColumn || kept.version != version || kept.keys.n != rows
        || rows != list.size()) {
        // The kind names are in alphabetical order, so the kind index sorts them. The key is read
        // by its place in the record, all in values the loop keeps at hand: read through the list
        // and a member pointer, each entry's key cost three loads more. Keys ascend; the order
        // takes the direction.
        const auto *records = reinterpret_cast<const unsigned char *>(list.data()) + ColumnFieldOffset(m_sortColumn);
        const std::size_t present = std::min(rows, list.size());
        // The list may shrink before the rebuild that follows it; such rows sort as -1.
        constexpr std::uint32_t noEntry = OrderedKey(-1);
        const std::size_t parts =
            rebuild ? KeyPartsFor(rows, RebuildEntriesPerPart) : KeyPartsFor(rows, ClickEntriesPerPart, MostClickParts);
        const THybridKindRuns *kindRuns = m_document.KindRuns();
        if (rebuild && m_sortColumn == ColHybrid && rows == list.size() && rows > 0 && kindRuns && !entries) {
            OrderKindsByRuns(list, *kindRuns, parts, descending, kept.keys, m_rows);
            ordered = true;
        } else if (rebuild && m_sortColumn == ColHybrid && rows == list.size()) {
            GatherKinds(list, parts, kept.keys);
        } else {
            GatherKeys(
                rows,
                [records, present](std::size_t e) {
                    if (e >= present)
                        return noEntry;
                    std::int32_t value;
                    std::memcpy(&value, records + e * sizeof(THybridData), sizeof value);
                    return OrderedKey(value);
                },
                kept.keys, parts);
        }
        kept.column = m_sortColumn;
        kept.current = rows == list.size();
        kept.version = version;
    }
    kept.lastSort = ++m_sorts;
    bool placed = false;
    if (entries)
        placed = OrderByGatheredKeys(kept.keys, descending, m_rows, *entries, *places);
    else if (!ordered)
        OrderByGatheredKeys(kept.keys, descending, m_rows);
    m_inOrder = true;
    // Keys of a list that has changed since are of no more use.
    for (TKeptKeys &other : m_kept)
        if (&other != &kept && other.version != version)
            other = {};
    return placed;
}

std::uint32_t THybridGridModel::SortKey(std::size_t entry) const
{
    const std::uint32_t flip = m_sortDirection == TSortDirection::Descending ? 0xFFFFFFFFu : 0u;
    const std::int32_t value = entry < m_document.size() ? ColumnValue(m_document[entry], m_sortColumn) : -1;
    return OrderedKey(value) ^ flip;
}

void THybridGridModel::NoteChangedRow(int row)
{
    if (!m_inOrder || row < 0)
        return;
    const auto before = [this](std::uint32_t a, std::uint32_t b) {
        const std::uint32_t ka = SortKey(a), kb = SortKey(b);
        return ka < kb || (ka == kb && a < b);
    };
    // Only this row changed: in order with its neighbours, it is in order with all.
    const auto r = static_cast<std::size_t>(row);
    m_inOrder = (r == 0 || before(m_rows[r - 1], m_rows[r])) && (r + 1 >= m_rows.size() || before(m_rows[r], m_rows[r + 1]));
}

int THybridGridModel::InsertAppended(std::size_t entry)
{
    if (!m_inOrder || entry != m_rows.size() || entry + 1 != m_document.size())
        return -1;
    // The new entry is the last in list order, so it goes after every row of its key.
    const std::uint32_t key = SortKey(entry);
    const auto at = std::upper_bound(m_rows.begin(), m_rows.end(), key,
                                     [this](std::uint32_t k, std::uint32_t e) { return k < SortKey(e); });
    const auto row = static_cast<int>(at - m_rows.begin());
    // A little room at a time: each append must not double the row order, nor copy it whole.
    if (m_rows.size() == m_rows.capacity())
        m_rows.reserve(m_rows.size() + m_rows.size() / 64 + 64);
    beginInsertRows({}, row, row);
    m_rows.insert(m_rows.begin() + row, static_cast<std::uint32_t>(entry));
    endInsertRows();
    DropAllTypedTexts();
    return row;
}

void THybridGridModel::DropAllTypedTexts()
{
    if (m_typed.empty())
        return;
    m_typed.clear();
    m_typed.shrink_to_fit();
    emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
}

void THybridGridModel::Rebuild()
{
    beginResetModel();
    m_typed.clear();
    m_typed.shrink_to_fit();
    SortRows(m_document.size(), true);
    endResetModel();
}

void THybridGridModel::SortByHeaderClick(int column)
{
    if (column < 0 || column >= ColumnCount)
        return;
    m_sortDirection = column == m_sortColumn && m_sortDirection == TSortDirection::Ascending
                          ? TSortDirection::Descending
                          : TSortDirection::Ascending;
    m_sortColumn = column;

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<std::uint32_t> entries;
    entries.reserve(static_cast<std::size_t>(before.size()));
    for (const QModelIndex &i : before)
        entries.push_back(m_rows[static_cast<std::size_t>(i.row())]);
    // The view keeps a few indices (focus, selection, all in a row or two): the sort tells their
    // new rows as it places their entries, else one pass over the rows finds them.
    std::vector<std::uint32_t> wanted = entries;
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    std::vector<std::int32_t> places;
    const bool placed = SortRows(m_rows.size(), false, &wanted, &places);
    if (!before.isEmpty()) {
        std::vector<std::int32_t> rowOfEntry;
        if (placed) {
            rowOfEntry.reserve(entries.size());
            for (const std::uint32_t entry : entries)
                rowOfEntry.push_back(places[static_cast<std::size_t>(
                    std::lower_bound(wanted.begin(), wanted.end(), entry) - wanted.begin())]);
        } else {
            rowOfEntry = RowsOfEntries(entries);
        }
        QModelIndexList after;
        after.reserve(before.size());
        for (qsizetype k = 0; k < before.size(); ++k) {
            const std::int32_t row = rowOfEntry[static_cast<std::size_t>(k)];
            after.push_back(row >= 0 ? index(row, before[k].column()) : QModelIndex());
        }
        changePersistentIndexList(before, after);
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

std::vector<std::int32_t> THybridGridModel::RowsOfEntries(const std::vector<std::uint32_t> &entries) const
{
    // The view keeps a few indices (focus, selection, all in one row or two): one pass over the
    // rows finds them, in parts, where a map from every entry to its row would cost a write per
    // row to memory far apart. Blocks of rows are tested against up to four entries at once
    // without a branch, and only a block with one of them is looked through.
    std::vector<std::uint32_t> wanted = entries;
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    std::vector<std::int32_t> wantedRow(wanted.size(), -1);
    if (!wanted.empty()) {
        constexpr std::size_t Block = 64;
        std::array<std::uint32_t, 4> four{};
        for (std::size_t j = 0; j < four.size(); ++j)
            four[j] = wanted[std::min(j, wanted.size() - 1)];
        const bool fewWanted = wanted.size() <= four.size();
        const std::uint32_t *rows = m_rows.data();
        const auto lookThrough = [&](std::size_t begin, std::size_t end) {
            for (std::size_t r = begin; r < end; ++r) {
                const auto at = std::lower_bound(wanted.begin(), wanted.end(), rows[r]);
                if (at != wanted.end() && *at == rows[r])
                    wantedRow[static_cast<std::size_t>(at - wanted.begin())] = static_cast<std::int32_t>(r);
            }
        };
        // Each entry stands in one row, so no two parts write the same place.
        ForEachKeyPart(m_rows.size(), KeyPartsFor(m_rows.size()), [&](std::size_t, std::size_t begin, std::size_t end) {
            std::size_t r = begin;
            for (; fewWanted && r + Block <= end; r += Block) {
                std::uint32_t hit = 0;
                for (std::size_t i = 0; i < Block; ++i) {
                    const std::uint32_t entry = rows[r + i];
                    hit |= std::uint32_t(entry == four[0]) | std::uint32_t(entry == four[1])
                           | std::uint32_t(entry == four[2]) | std::uint32_t(entry == four[3]);
                }
                if (hit != 0)
                    lookThrough(r, r + Block);
            }
            lookThrough(r, end);
        });
    }
    std::vector<std::int32_t> found(entries.size());
    for (std::size_t k = 0; k < entries.size(); ++k)
        found[k] = wantedRow[static_cast<std::size_t>(
            std::lower_bound(wanted.begin(), wanted.end(), entries[k]) - wanted.begin())];
    return found;
}

void THybridGridModel::SetTypedText(std::uint32_t entry, int column, const QString &typed)
{
    auto it = std::find_if(m_typed.begin(), m_typed.end(),
                           [&](const TTypedText &t) { return t.entry == entry && t.column == column; });
    if (it != m_typed.end())
        it->text = typed;
    else
        m_typed.push_back({entry, column, typed});
}

void THybridGridModel::DropTypedTexts(std::uint32_t entry)
{
    std::erase_if(m_typed, [entry](const TTypedText &t) { return t.entry == entry; });
}

int THybridGridModel::RowOfEntry(std::size_t entry) const
{
    const auto it = std::find(m_rows.begin(), m_rows.end(), static_cast<std::uint32_t>(entry));
    return it == m_rows.end() ? -1 : static_cast<int>(it - m_rows.begin());
}

void THybridGridModel::EntryChanged(std::size_t entry)
{
    if (m_editingRow >= 0)
        return; // setData refreshes the row itself, once
    const int row = RowOfEntry(entry);
    if (row < 0)
        return;
    DropTypedTexts(static_cast<std::uint32_t>(entry));
    NoteChangedRow(row);
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

std::size_t THybridGridModel::OwnBytes() const
{
    std::size_t bytes = m_rows.capacity() * sizeof(std::uint32_t) + m_typed.capacity() * sizeof(TTypedText);
    for (const TKeptKeys &kept : m_kept)
        bytes += kept.keys.Bytes();
    for (const TTypedText &t : m_typed)
        bytes += static_cast<std::size_t>(t.text.capacity()) * sizeof(QChar);
    return bytes;
}

} // namespace qrn
