#pragma once
// The user's hybrid list as a document: the entries, the unsaved-changes flag, the current
// file and the file-panel text, with the operations that change them. No window involved.
//
// The entries are valid at every moment (a known kind, Status 0..3): whatever comes from
// outside is checked by the operation that takes it in, so no reader of the list needs a
// branch for a damaged entry. Each operation announces what it changed to the listeners.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "model/hybrid.h"

namespace qrn {

// Grid columns, by identity: 0 Hybrid, 1 CY, 2 Qty, 3 Con .. 7 Res.
inline constexpr int ColHybrid = 0;
inline constexpr int ColCY = 1;
inline constexpr int ColQty = 2;
inline constexpr int ColFirstAspect = 3;
inline constexpr int ColumnCount = 8;
inline constexpr bool IsEditableColumn(int column) { return column >= ColQty && column < ColumnCount; }

// The name after the last path separator ("\", ":" or "/" on Windows, "/" elsewhere); the
// whole text when it has none.
std::string FileNamePart(std::string_view path);

// A known kind and a Status of 0..3: what every entry of a document satisfies.
bool IsValidHybrid(const THybridData &hybrid);

// The key of the readers that refuse every entry IsValidHybrid refuses, each as they read it
// (files/checked_read.h); nobody else can make one.
class TReaderKey;

// Whether the runs cover the list exactly, each counting as many kinds as it has entries.
bool KindRunsCover(const THybridKindRuns &runs, std::size_t entries);

// A list such a reader made: a document takes it without passing over its entries again, which
// for a freshly read list costs about as much as sorting it. The reader may give its kinds too,
// counted run by run; they are trusted as the entries are.
class TCheckedHybrids {
public:
    TCheckedHybrids(const TReaderKey &, THybridDataArray hybrids, THybridKindRuns kindRuns = {})
        : m_hybrids(std::move(hybrids)), m_kindRuns(std::move(kindRuns))
    {
    }
    std::size_t size() const { return m_hybrids.size(); }
    const THybridDataArray &hybrids() const { return m_hybrids; }
    const THybridKindRuns &kindRuns() const { return m_kindRuns; }

private:
    friend class THybridList;
    THybridDataArray m_hybrids;
    THybridKindRuns m_kindRuns;
};

class THybridList {
public:
    // A whole list taken out of a document. Only a document makes one, so it can be put back
    // without checking its entries again (a million of them, for an undone Clear).
    class TTakenHybrids {
    public:
        TTakenHybrids() = default;
        TTakenHybrids(TTakenHybrids &&) = default;
        TTakenHybrids &operator=(TTakenHybrids &&other) noexcept;
        // A long list is freed on a helper thread, as a document frees the list a load replaced.
        ~TTakenHybrids();
        std::size_t size() const { return m_hybrids.size(); }
        const THybridDataArray &hybrids() const { return m_hybrids; }

    private:
        friend class THybridList;
        explicit TTakenHybrids(THybridDataArray hybrids) : m_hybrids(std::move(hybrids)) {}
        THybridDataArray m_hybrids;
    };

    // --- Listeners ---
    // The list changed in a way that needs the grid rebuilt (its structure, or a Source change,
    // which the grid shows by a rebuild).
    std::function<void()> OnListChanged;
    // One entry's values changed in place; the grid updates that row and does not re-sort.
    std::function<void(std::size_t entry)> OnEntryChanged;
    // An entry was appended at the end (Add, Append), nothing else changed; without this
    // listener OnListChanged hears of it.
    std::function<void(std::size_t entry)> OnEntryAppended;
    // The file-panel text was rewritten.
    std::function<void(const std::string &)> OnFilePanelChanged;

    const THybridDataArray &Hybrids() const { return recaHybrids; }
    std::size_t size() const { return recaHybrids.size(); }
    const THybridData &operator[](std::size_t i) const { return recaHybrids[i]; }
    bool HybridChanges() const { return fHybridChanges; }
    const std::string &HybridsFile() const { return sHybridsFile; }
    const std::string &FilePanelText() const { return sFilePanel; }
    // Changes with every change of the entries (each is announced): what was read from them at
    // one version holds while the version is the same.
    std::uint64_t Version() const { return m_version; }
    // The kinds of the list, counted run by run by the reader of a file just loaded; nothing once
    // the list has changed, or when the reader gave none.
    const THybridKindRuns *KindRuns() const { return m_kindRunsVersion == m_version ? &m_kindRuns : nullptr; }

    // Room for n entries, so that appending up to n moves nothing.
    void Reserve(std::size_t n) { recaHybrids.reserve(n); }

    // Sets the flag and shows the current file's name, with " *" while the flag is set.
    void SetHybridChanges(bool value);
    // The current file; the panel shows a new name at the next SetHybridChanges or ShowFileName.
    void SetHybridsFile(std::string path);

    // --- The list commands; each sets the flag ---
    // Appends a fresh hybrid of a known kind; an unknown kind changes nothing (returns false).
    bool Add(std::int32_t kind);
    // Removes the focused entry, when there is one, and sets the flag either way.
    void Remove(std::optional<std::size_t> focused);
    void Clear();
    // source 0 spawned, 1 blended; the out-of-bounds part of Status is kept.
    void SetSource(std::size_t i, std::int32_t source);
    // Appends an entry from outside (a drop): refused (false, nothing changes) unless valid.
    bool Append(const THybridData &hybrid);

    // The value part of the edit rule. Returns whether the text is accepted (an integer in
    // 0..999). With an entry given, an accepted value is stored in the column's field, the flag
    // is set only when it differs, and CY and the bounds flag are recomputed.
    bool ApplyEdit(std::optional<std::size_t> entry, int column, std::string_view text);

    // --- Load and save outcomes ---
    // A hybrids file was read: its entries become the list, the changes count as saved.
    // Refused (false, nothing changes) when an entry is not valid.
    bool HybridsLoaded(THybridDataArray hybrids);
    // The same for a list its reader has checked: never refused.
    void HybridsLoaded(TCheckedHybrids hybrids);
    // A hybrids file could not be read: the list is emptied and there is no current file; the
    // flag and the file panel stay as they were.
    void HybridsLoadFailed();
    // A CSV import replaced the list (with nothing, when its file could not be read) and left
    // no current file; flag and file panel stay. Refused like HybridsLoaded. With `replaced`
    // given, the entries before the import go there rather than being freed.
    bool CsvImported(THybridDataArray hybrids, TTakenHybrids *replaced = nullptr);
    // Just before a save writes: the file chosen (when a dialog asked) becomes the current one,
    // kept even when the write fails, and the panel shows its name without the marker.
    void SaveStarting(std::optional<std::string> chosenPath);
    // The save ended: when it wrote the file the changes count as saved; when it failed the
    // flag, the current file and the panel stay as SaveStarting left them.
    void SaveFinished(bool written);

    // --- Operations that give back an earlier state (undo and redo) ---
    // Empties the list and hands its entries over without copying them.
    TTakenHybrids TakeHybrids();
    // Makes taken entries the list again, handing the replaced ones back.
    TTakenHybrids PutBackHybrids(TTakenHybrids hybrids);
    // Inserts an entry at index i (at most the list's size); refused unless valid.
    bool Insert(std::size_t i, const THybridData &hybrid);
    // Removes entry i without touching the flag.
    void DeleteHybrid(std::size_t i);
    // Gives entry i the values of `values`, announced as that entry's change; refused unless
    // valid.
    bool SetEntry(std::size_t i, const THybridData &values);
    // Gives entry i back a Status it had (0..3), announced as Source announces it.
    bool SetStatus(std::size_t i, std::int32_t status);

private:
    static bool AllValid(const THybridDataArray &hybrids);
    void TakeLoaded(THybridDataArray hybrids, THybridKindRuns kindRuns = {});
    void SetPanel(std::string text);
    void ListChanged();
    void EntryChanged(std::size_t entry);
    void EntryAppended();

    THybridDataArray recaHybrids;
    bool fHybridChanges = false;
    std::string sHybridsFile;
    std::string sFilePanel;
    std::uint64_t m_version = 0;
    THybridKindRuns m_kindRuns;
    std::uint64_t m_kindRunsVersion = ~std::uint64_t(0);
};

// The stored value that a grid column shows (column 0 has none and gives HybridID), and where
// in the record it is stored, for code that reads one column of many records.
std::int32_t ColumnValue(const THybridData &hybrid, int column);
std::size_t ColumnFieldOffset(int column);

} // namespace qrn
