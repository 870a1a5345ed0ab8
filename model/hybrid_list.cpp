#include "model/hybrid_list.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <atomic>
#include <thread>
#include <utility>

#include "model/integer_rule.h"
#include "model/key_sort.h"
#include "model/scoring.h"

namespace qrn {

namespace {

// Giving a list of tens of MB back to the system frees its pages one by one: about 5 ms for a
// million entries, a tenth of their load, spent after the new list is in place and before the
// grid shows it. Nobody waits for that on a helper thread. A smaller list goes back to the heap
// at once and is freed here.
constexpr std::size_t ReleasedApartBytes = std::size_t(16) << 20;

void Release(THybridDataArray &&hybrids) noexcept
{
    if (hybrids.capacity() * sizeof(THybridData) >= ReleasedApartBytes) {
        try {
            std::thread([old = std::move(hybrids)]() mutable { THybridDataArray().swap(old); }).detach();
            return;
        } catch (...) {
            // No thread to be had: the list, moved into the task, was freed with it.
        }
    }
    THybridDataArray().swap(hybrids);
}

} // namespace

THybridList::TTakenHybrids &THybridList::TTakenHybrids::operator=(TTakenHybrids &&other) noexcept
{
    Release(std::exchange(m_hybrids, std::move(other.m_hybrids)));
    return *this;
}

THybridList::TTakenHybrids::~TTakenHybrids() { Release(std::move(m_hybrids)); }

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

bool KindRunsCover(const THybridKindRuns &runs, std::size_t entries)
{
    std::size_t covered = 0;
    for (const THybridKindRun &run : runs) {
        std::size_t kinds = 0;
        for (const std::uint32_t count : run.kinds)
            kinds += count;
        if (kinds != run.entries)
            return false;
        covered += run.entries;
    }
    return covered == entries;
}

bool IsValidHybrid(const THybridData &hybrid)
{
    return IsKnownKind(hybrid.HybridID) && hybrid.Status >= hsSpawned && hybrid.Status <= hsBlendedInvalid;
}

bool THybridList::AllValid(const THybridDataArray &hybrids)
{
    // A long list is checked in parts on the sort's threads: the check is the first to read a
    // freshly read list, and so waits on memory more than it computes.
    std::atomic<bool> valid{true};
    ForEachKeyPart(hybrids.size(), KeyPartsFor(hybrids.size()), [&](std::size_t, std::size_t begin, std::size_t end) {
        const THybridData *h = hybrids.data();
        if (!std::all_of(h + begin, h + end, IsValidHybrid))
            valid.store(false, std::memory_order_relaxed);
    });
    return valid.load(std::memory_order_relaxed);
}

void THybridList::SetPanel(std::string text)
{
    sFilePanel = std::move(text);
    if (OnFilePanelChanged)
        OnFilePanelChanged(sFilePanel);
}

// Every change of the entries is announced by one of these three, so each counts it first:
// a listener may read the list again at once.
void THybridList::ListChanged()
{
    ++m_version;
    if (OnListChanged)
        OnListChanged();
}

void THybridList::EntryChanged(std::size_t entry)
{
    ++m_version;
    if (OnEntryChanged)
        OnEntryChanged(entry);
}

void THybridList::EntryAppended()
{
    ++m_version;
    if (OnEntryAppended)
        OnEntryAppended(recaHybrids.size() - 1);
    else
        ListChanged();
}

void THybridList::SetHybridChanges(bool value)
{
    fHybridChanges = value;
    std::string text = FileNamePart(sHybridsFile);
    if (fHybridChanges)
        text += " *";
    SetPanel(std::move(text));
}

void THybridList::SetHybridsFile(std::string path) { sHybridsFile = std::move(path); }

bool THybridList::Add(std::int32_t kind)
{
    if (!IsKnownKind(kind))
        return false;
    recaHybrids.push_back(NewHybridData(kind));
    EntryAppended();
    SetHybridChanges(true);
    return true;
}

void THybridList::DeleteHybrid(std::size_t i)
{
    if (i >= recaHybrids.size())
        return;
    recaHybrids.erase(recaHybrids.begin() + static_cast<std::ptrdiff_t>(i));
    ListChanged();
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
    ListChanged();
    SetHybridChanges(true);
}

void THybridList::SetSource(std::size_t i, std::int32_t source)
{
    if (i < recaHybrids.size() && (source == hsSpawned || source == hsBlended)) {
        THybridData &e = recaHybrids[i];
        e.Status = e.Status >= hsInvalidFlag ? source + hsInvalidFlag : source;
        ListChanged();
    }
    SetHybridChanges(true);
}

bool THybridList::Append(const THybridData &hybrid)
{
    if (!IsValidHybrid(hybrid))
        return false;
    recaHybrids.push_back(hybrid);
    EntryAppended();
    SetHybridChanges(true);
    return true;
}

std::size_t ColumnFieldOffset(int column)
{
    switch (column) {
    case ColHybrid: return offsetof(THybridData, HybridID);
    case ColCY: return offsetof(THybridData, CY);
    case ColQty: return offsetof(THybridData, Quantity);
    default: {
        static constexpr std::array<std::size_t, AspectCount> Aspects = {
            offsetof(TAspect, Con), offsetof(TAspect, Den), offsetof(TAspect, Mal), offsetof(TAspect, Rea),
            offsetof(TAspect, Res)};
        // As AspectAt reads them: any other index is the last aspect.
        const int a = column - ColFirstAspect;
        return offsetof(THybridData, Aspects) + Aspects[std::size_t(a >= 0 && a < AspectCount ? a : AspectCount - 1)];
    }
    }
}

std::int32_t ColumnValue(const THybridData &hybrid, int column)
{
    std::int32_t value;
    std::memcpy(&value, reinterpret_cast<const unsigned char *>(&hybrid) + ColumnFieldOffset(column), sizeof value);
    return value;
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
    const bool differs = field && *field != value;
    if (field)
        *field = value;
    e.CY = ComputeCY(e);
    CheckHybridBounds(e);
    EntryChanged(*entry);
    if (differs)
        SetHybridChanges(true);
    return true;
}

bool THybridList::HybridsLoaded(THybridDataArray hybrids)
{
    if (!AllValid(hybrids))
        return false;
    TakeLoaded(std::move(hybrids));
    return true;
}

void THybridList::HybridsLoaded(TCheckedHybrids hybrids)
{
    TakeLoaded(std::move(hybrids.m_hybrids), std::move(hybrids.m_kindRuns));
}

void THybridList::TakeLoaded(THybridDataArray hybrids, THybridKindRuns kindRuns)
{
    Release(std::exchange(recaHybrids, std::move(hybrids)));
    // Runs that do not cover the list are of no use: a sort counts its kinds itself.
    if (!kindRuns.empty() && KindRunsCover(kindRuns, recaHybrids.size())) {
        m_kindRuns = std::move(kindRuns);
        m_kindRunsVersion = m_version + 1; // the version the change below makes
    } else {
        m_kindRuns.clear();
        m_kindRunsVersion = ~std::uint64_t(0);
    }
    ListChanged();
    SetHybridChanges(false);
}

void THybridList::HybridsLoadFailed()
{
    Release(std::exchange(recaHybrids, {}));
    sHybridsFile.clear();
    ListChanged();
}

bool THybridList::CsvImported(THybridDataArray hybrids, TTakenHybrids *replaced)
{
    if (!AllValid(hybrids))
        return false;
    if (replaced)
        replaced->m_hybrids = std::exchange(recaHybrids, std::move(hybrids));
    else
        recaHybrids = std::move(hybrids);
    sHybridsFile.clear();
    ListChanged();
    return true;
}

void THybridList::SaveStarting(std::optional<std::string> chosenPath)
{
    if (chosenPath)
        sHybridsFile = std::move(*chosenPath);
    SetPanel(FileNamePart(sHybridsFile));
}

void THybridList::SaveFinished(bool written)
{
    if (written)
        SetHybridChanges(false);
}

THybridList::TTakenHybrids THybridList::TakeHybrids()
{
    TTakenHybrids taken(std::exchange(recaHybrids, {}));
    ListChanged();
    return taken;
}

THybridList::TTakenHybrids THybridList::PutBackHybrids(TTakenHybrids hybrids)
{
    TTakenHybrids replaced(std::exchange(recaHybrids, std::move(hybrids.m_hybrids)));
    ListChanged();
    return replaced;
}

bool THybridList::Insert(std::size_t i, const THybridData &hybrid)
{
    if (i > recaHybrids.size() || !IsValidHybrid(hybrid))
        return false;
    recaHybrids.insert(recaHybrids.begin() + static_cast<std::ptrdiff_t>(i), hybrid);
    ListChanged();
    return true;
}

bool THybridList::SetEntry(std::size_t i, const THybridData &values)
{
    if (i >= recaHybrids.size() || !IsValidHybrid(values))
        return false;
    recaHybrids[i] = values;
    EntryChanged(i);
    return true;
}

} // namespace qrn

namespace qrn {

bool THybridList::SetStatus(std::size_t i, std::int32_t status)
{
    if (i >= recaHybrids.size() || status < hsSpawned || status > hsBlendedInvalid)
        return false;
    recaHybrids[i].Status = status;
    ListChanged();
    return true;
}

} // namespace qrn
