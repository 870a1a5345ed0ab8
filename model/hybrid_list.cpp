#include "model/hybrid_list.h"

#include "model/integer_rule.h"
#include "model/scoring.h"

namespace qrn {

std::string FileNamePart(std::string_view path)
{
#ifdef _WIN32
    constexpr std::string_view separators = "\\:/";
#else
    // "\\" and ":" are ordinary characters of a file name here.
    constexpr std::string_view separators = "/";
#endif
    const std::size_t cut = path.find_last_of(separators);
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

void THybridList::SetPanel(std::string text)
{
    sFilePanel = std::move(text);
    if (OnFilePanelChanged)
        OnFilePanelChanged(sFilePanel);
}

void THybridList::SetHybridChanges(bool value)
{
    fHybridChanges = value;
    std::string text = FileNamePart(sHybridsFile);
    if (fHybridChanges)
        text += " *";
    SetPanel(std::move(text));
}

void THybridList::ShowFileName() { SetPanel(FileNamePart(sHybridsFile)); }

void THybridList::Add(std::int32_t kind)
{
    recaHybrids.push_back(NewHybridData(kind));
    SetHybridChanges(true);
}

void THybridList::DeleteHybrid(std::size_t i)
{
    if (i < recaHybrids.size())
        recaHybrids.erase(recaHybrids.begin() + static_cast<std::ptrdiff_t>(i));
}

void THybridList::Remove(std::optional<std::size_t> focused)
{
    if (focused)
        DeleteHybrid(*focused);
    SetHybridChanges(true);
}

void THybridList::Clear()
{
    recaHybrids.clear();
    SetHybridChanges(true);
}

void THybridList::SetSource(std::size_t i, std::int32_t source)
{
    if (i < recaHybrids.size()) {
        THybridData &e = recaHybrids[i];
        e.Status = e.Status >= hsInvalidFlag ? source + hsInvalidFlag : source;
    }
    SetHybridChanges(true);
}

void THybridList::Append(const THybridData &hybrid)
{
    recaHybrids.push_back(hybrid);
    SetHybridChanges(true);
}

std::int32_t ColumnValue(const THybridData &hybrid, int column)
{
    switch (column) {
    case ColHybrid: return hybrid.HybridID;
    case ColCY: return hybrid.CY;
    case ColQty: return hybrid.Quantity;
    default: return AspectAt(hybrid.Aspects, column - ColFirstAspect);
    }
}

bool THybridList::ApplyEdit(std::optional<std::size_t> entry, int column, std::string_view text)
{
    const std::int32_t value = StrToIntDef(text, -1);
    if (value < 0 || value > 999)
        return false;
    if (!entry || *entry >= recaHybrids.size())
        return true;

    THybridData &e = recaHybrids[*entry];
    std::int32_t *field = nullptr;
    if (column == ColQty)
        field = &e.Quantity;
    else if (IsEditableColumn(column))
        field = &AspectAt(e.Aspects, column - ColFirstAspect);
    if (field) {
        if (*field != value)
            SetHybridChanges(true);
        *field = value;
    }
    e.CY = ComputeCY(e);
    CheckHybridBounds(e);
    return true;
}

} // namespace qrn
