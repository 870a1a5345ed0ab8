#pragma once
// The user's hybrid list as a document: the entries, the unsaved-changes flag, the current
// file and the file-panel text, with the commands that change them. No window involved.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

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

class THybridList {
public:
    THybridDataArray recaHybrids;
    bool fHybridChanges = false;
    std::string sHybridsFile;

    // Called whenever the file-panel text is rewritten.
    std::function<void(const std::string &)> OnFilePanelChanged;

    const std::string &FilePanelText() const { return sFilePanel; }

    // Sets the flag and shows the current file's name, with " *" while the flag is set.
    void SetHybridChanges(bool value);
    // Shows the current file's name without the marker (the save does this just before writing).
    void ShowFileName();

    // Structural commands; each sets the flag. The caller rebuilds the grid.
    void Add(std::int32_t kind);
    void DeleteHybrid(std::size_t i); // only shifts the later entries down
    // Removes the focused entry, when there is one, and sets the flag either way.
    void Remove(std::optional<std::size_t> focused);
    void Clear();
    // source 0 spawned, 1 blended; the out-of-bounds part of Status is kept.
    void SetSource(std::size_t i, std::int32_t source);
    void Append(const THybridData &hybrid);

    // The value part of the edit rule. Returns whether the text is accepted (an integer in
    // 0..999). With an entry given, an accepted value is stored in the column's field, the flag
    // is set only when it differs, and CY and the bounds flag are recomputed.
    bool ApplyEdit(std::optional<std::size_t> entry, int column, std::string_view text);

private:
    void SetPanel(std::string text);
    std::string sFilePanel;
};

// The stored value that a grid column shows (column 0 has none and gives HybridID).
std::int32_t ColumnValue(const THybridData &hybrid, int column);

} // namespace qrn
