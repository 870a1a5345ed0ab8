/*
 * Makes fresh records from the catalogue's lower bounds and finds a kind by its name.
 */
#include "model/hybrid.h"

#include "model/scoring.h"

namespace qrn {

THybridData NewHybridData(std::int32_t kind)
{
    THybridData h;
    h.HybridID = kind;
    // The kind indexes the bounds table unchecked, so callers must pass a known one, as
    // THybridList::Add does.
    for (int a = 0; a < AspectCount; ++a)
        AspectAt(h.Aspects, a) = AspectMin(kind, a);
    h.CY = ComputeCY(h);
    return h;
}

namespace {
constexpr char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
} // namespace

std::int32_t FindHybridType(std::string_view name)
{
    for (int k = 0; k < HybridKindCount; ++k) {
        const std::string_view known = HybridNames[k];
        // Equal lengths keep name[i] in range below and rule out prefixes: "Basal" finds nothing,
        // "basalt" gives 1.
        if (known.size() != name.size())
            continue;
        bool same = true;
        for (std::size_t i = 0; i < known.size() && same; ++i)
            same = AsciiUpper(known[i]) == AsciiUpper(name[i]);
        if (same)
            return k;
    }
    return -1;
}

} // namespace qrn
