#pragma once
// The grid's table model: a view of the document that owns only the row order (one list index
// per row) and the few cells shown as typed since the last rebuild. Edits come in through
// setData(), which runs the edit rule once.

#include <QAbstractTableModel>
#include <QColor>
#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "model/hybrid_list.h"
#include "model/key_sort.h"

namespace qrn {

enum class TSortDirection { None, Ascending, Descending };

class THybridGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Picture indices for the delegate: the kind in imlHybrids, the status in imlMain.
    enum Role { KindPictureRole = Qt::UserRole + 1, StatusPictureRole };

    explicit THybridGridModel(THybridList &document, QObject *parent = nullptr);

    // Runs the edit rule for a text typed into an entry's column; true when it was accepted.
    // The document's own rule unless the owner routes edits elsewhere (to record them); an
    // empty rule goes back to the document's.
    using TEditRule = std::function<bool(std::size_t entry, int column, std::string_view text)>;
    void SetEditRule(TEditRule rule) { m_editRule = std::move(rule); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Columns 2..7, as text: runs the edit rule once; an accepted text stays shown as typed
    // until the next rebuild, and the row's CY and pictures refresh.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // One row per list entry in list order, then sorted the current way; as-typed texts go.
    void Rebuild();
    // The entry just appended to the list gets the row a rebuild would give it, as-typed texts
    // going as at a rebuild, when the rows still stand in their order (no edit moved a key
    // since the last sort). Returns that row, or -1 (nothing changed) when only a rebuild can tell.
    int InsertAppended(std::size_t entry);
    // A heading click: the column becomes the sort column, descending only when it was
    // ascending; the rows are re-ordered at once, keeping the focus on its entry.
    void SortByHeaderClick(int column);
    int SortColumn() const { return m_sortColumn; }
    TSortDirection SortDirection() const { return m_sortDirection; }

    // The row's tag: the index of its entry in the list.
    std::size_t Tag(int row) const { return m_rows[static_cast<std::size_t>(row)]; }
    // The text a cell shows now.
    QString CellText(int row, int column) const;
    // The same text without a copy: into `scratch` or onto the model's own, valid until the
    // model changes.
    using TCellScratch = std::array<QChar, 24>;
    QStringView CellTextView(int row, int column, TCellScratch &scratch) const;
    // What data() gives a row for these roles, without a variant: the CY column's text colour
    // and the numbers of the row's kind and status pictures (-1 for no row).
    QColor CYColour(int row) const;
    int KindPicture(int row) const;
    int StatusPicture(int row) const;
    // Renders every picture a row can show, at a device pixel ratio, into the pictures' cache.
    static void RenderRowPictures(qreal ratio);
    // The row that shows an entry, or -1.
    int RowOfEntry(std::size_t entry) const;
    // An entry's values changed outside an edit (an undo): its row shows the stored values.
    void EntryChanged(std::size_t entry);

    // Heap bytes the model holds beyond the records (the row order, the kept sort keys and the
    // typed texts).
    std::size_t OwnBytes() const;

private:
    struct TTypedText {
        std::uint32_t entry;
        int column;
        QString text;
    };
    const THybridData *Entry(int row) const;
    const QString *TypedText(std::size_t entry, int column) const;
    // Makes the rows entries 0..rows-1, sorted the current way; for a rebuild, keys that must be
    // read are read as records mostly out of reach of this thread's caches. Given entries
    // (ascending, no two the same), places becomes the row of each, seen as the rows are made;
    // false, with no places, where they were not seen.
    bool SortRows(std::size_t rows, bool rebuild = false, const std::vector<std::uint32_t> *entries = nullptr,
                  std::vector<std::int32_t> *places = nullptr);
    // A column's keys as its last sort gathered them, and the list's version then: sorting by
    // it again reads no record while the list has not changed.
    struct TKeptKeys {
        int column = -1;
        // Gathered from the whole list at `version` (not from rows it had lost).
        bool current = false;
        std::uint64_t version = 0;
        std::uint64_t lastSort = 0;
        TGatheredKeys keys;
    };
    // Where the sort column's keys are, or go: its own, else the least recently sorted by.
    TKeptKeys &KeptKeysFor(int column);
    // The key an entry sorts by the current way, as SortRows orders it.
    std::uint32_t SortKey(std::size_t entry) const;
    // After a row's values changed in place: whether the rows still stand in the order a sort
    // gives, by key and, among equal keys, by entry.
    void NoteChangedRow(int row);
    void DropAllTypedTexts();
    // The row that shows each entry, or -1.
    std::vector<std::int32_t> RowsOfEntries(const std::vector<std::uint32_t> &entries) const;

    void SetTypedText(std::uint32_t entry, int column, const QString &typed);
    void DropTypedTexts(std::uint32_t entry);

    THybridList &m_document;
    TEditRule m_editRule;
    // The row an edit is being applied to: the document's announcement of it needs no second
    // refresh.
    int m_editingRow = -1;
    std::vector<std::uint32_t> m_rows;
    // The rows stand in sort order (an edit keeps its row in place, which may break it).
    bool m_inOrder = true;
    std::vector<TTypedText> m_typed;
    // The columns sorted by last: two heading clicks back and forth, and one more.
    std::array<TKeptKeys, 3> m_kept;
    std::uint64_t m_sorts = 0;
    int m_sortColumn = ColHybrid;
    TSortDirection m_sortDirection = TSortDirection::None;
};

} // namespace qrn
