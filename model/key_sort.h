#pragma once
// A stable order of a list's entries by an unsigned key each: counting or radix, never
// comparing, on a few threads for a long list.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace qrn {

// What one part of the entries holds while its keys are gathered: its lowest and highest key
// and how often each value of the keys' low 16 bits occurs.
struct TKeyPart {
    std::uint32_t low = 0xFFFFFFFFu, high = 0;
    std::vector<std::uint32_t> lowDigits;
};

// The counts of a sort, kept on the calling thread from one sort to the next: a fresh 256 KB
// for each part costs more in page faults and clearing than the count itself. Between sorts
// every count is zero, and each part's range is empty when it is handed out.
std::vector<TKeyPart> &KeptKeyParts(std::size_t parts);

// Room for n values that keeps its memory for a list as long or a little shorter; what it held
// is not kept when it is made again.
template <class T>
class TKeyRoom {
public:
    T *Fit(std::size_t n)
    {
        // A list of half the length or less (another list, mostly) gives the rest back.
        if (m_room < n || n <= m_room / 2) {
            m_values.reset();
            m_values.reset(new T[n == 0 ? 1 : n]);
            m_room = n;
        }
        return m_values.get();
    }
    void Free()
    {
        m_values.reset();
        m_room = 0;
    }
    T *data() const { return m_values.get(); }
    std::size_t Bytes() const { return m_room * sizeof(T); }

private:
    std::unique_ptr<T[]> m_values;
    std::size_t m_room = 0;
};

// A list's keys as a sort gathered them, to order the entries again without reading them: each
// key's low 16 bits with how often each key occurs in each part when all lie within 65536 of
// the lowest (as a column of values 0..999 does), else the whole keys.
struct TGatheredKeys {
    std::size_t n = 0, parts = 1;
    std::uint32_t low = 0xFFFFFFFFu, high = 0;
    bool narrow = true;
    TKeyRoom<std::uint16_t> lowKeys;
    TKeyRoom<std::uint32_t> wholeKeys;
    // Narrow keys: for each part in turn, the count of each key low..high.
    std::vector<std::uint32_t> counts;

    // Heap bytes held.
    std::size_t Bytes() const { return lowKeys.Bytes() + wholeKeys.Bytes() + counts.capacity() * sizeof(std::uint32_t); }
    void Free();
};

// How many parts (threads) n entries are worth, at least entriesPerPart a part (below 250,000
// a helper's wake-up costs more than it saves on entries at hand) and at most mostParts, never
// more than the processors; calls fn(part, begin, end) for each, at once, on threads kept for
// it. Part p of n starts at KeyPartBegin(n, parts, p).
std::size_t KeyPartsFor(std::size_t n, std::size_t entriesPerPart = 250000, std::size_t mostParts = 4);
std::size_t KeyPartBegin(std::size_t n, std::size_t parts, std::size_t p);
void ForEachKeyPart(std::size_t n, std::size_t parts,
                    const std::function<void(std::size_t part, std::size_t begin, std::size_t end)> &fn);

// Ends a gather whose first pass counted the low digits into `parts` and wrote the low keys:
// keeps the counts of narrow keys (clearing those of the parts), or reads wide keys again whole.
void FinishGather(TGatheredKeys &gathered, std::vector<TKeyPart> &parts,
                  const std::function<void(std::uint32_t *keys)> &readWhole);

// gathered becomes the keys key(0) .. key(n-1), in `parts` parts (0: chosen by n).
template <class Key>
void GatherKeys(std::size_t n, const Key &key, TGatheredKeys &gathered, std::size_t parts = 0)
{
    if (parts == 0)
        parts = KeyPartsFor(n);
    std::vector<TKeyPart> &counted = KeptKeyParts(parts);
    gathered.n = n;
    gathered.parts = parts;
    std::uint16_t *lowKeys = gathered.lowKeys.Fit(n);
    ForEachKeyPart(n, parts, [&](std::size_t p, std::size_t begin, std::size_t end) {
        // A copy of its own, whose values no store below can change: kept in registers.
        const Key partKey = key;
        TKeyPart &part = counted[p];
        std::uint32_t low = 0xFFFFFFFFu, high = 0;
        std::uint32_t *digits = part.lowDigits.data();
        for (std::size_t e = begin; e < end; ++e) {
            const std::uint32_t k = partKey(e);
            lowKeys[e] = static_cast<std::uint16_t>(k);
            low = k < low ? k : low;
            high = k > high ? k : high;
            ++digits[k & 0xFFFFu];
        }
        part.low = low;
        part.high = high;
    });
    FinishGather(gathered, counted, [&](std::uint32_t *keys) {
        ForEachKeyPart(n, parts, [&](std::size_t, std::size_t begin, std::size_t end) {
            const Key partKey = key;
            for (std::size_t e = begin; e < end; ++e)
                keys[e] = partKey(e);
        });
    });
}

// order becomes the gathered entries ordered by key, ascending or descending; entries of equal
// keys stand in their own order either way.
void OrderByGatheredKeys(const TGatheredKeys &gathered, bool descending, std::vector<std::uint32_t> &order);
// The same, and places[k] becomes where entries[k] stands in the order, for entries ascending,
// no two the same, each below the gathered count: seen as each is placed, where the keys are
// narrow. False, with no places, where they are wide.
bool OrderByGatheredKeys(const TGatheredKeys &gathered, bool descending, std::vector<std::uint32_t> &order,
                         const std::vector<std::uint32_t> &entries, std::vector<std::int32_t> &places);

// Readies an order of n entries by keys whose counts are known already: counts[p * width + d]
// entries of part p have the key low + d, where width = high - low + 1, at most 65536, and low
// and high are keys that occur. gathered becomes what GatherKeys makes of the same keys but for
// the low keys, which the caller writes; starts[p * width + d] becomes where the first entry of
// part p with key low + d goes in order, ascending or descending. Returns order's room of n.
std::uint32_t *StartCountedOrder(std::size_t n, std::size_t parts, std::uint32_t low, std::uint32_t high,
                                 std::vector<std::uint32_t> counts, bool descending, TGatheredKeys &gathered,
                                 std::vector<std::uint32_t> &order, std::vector<std::uint32_t> &starts);

// What GatherKeys and OrderByGatheredKeys make, in one pass over the keys, where their counts
// are known (as StartCountedOrder takes them): the pass that counts them is left out.
template <class Key>
void OrderByCountedKeys(std::size_t n, const Key &key, std::size_t parts, std::uint32_t low, std::uint32_t high,
                        std::vector<std::uint32_t> counts, bool descending, TGatheredKeys &gathered,
                        std::vector<std::uint32_t> &order)
{
    std::vector<std::uint32_t> starts;
    std::uint32_t *const sorted =
        StartCountedOrder(n, parts, low, high, std::move(counts), descending, gathered, order, starts);
    std::uint16_t *const lowKeys = gathered.lowKeys.data();
    const std::size_t width = std::size_t(high - low) + 1;
    ForEachKeyPart(n, parts, [&](std::size_t p, std::size_t begin, std::size_t end) {
        // Copies of their own, which no store below can change: kept in registers.
        const Key partKey = key;
        const std::uint32_t partLow = low;
        std::uint32_t *const start = starts.data() + p * width;
        for (std::size_t e = begin; e < end; ++e) {
            const std::uint32_t k = partKey(e);
            lowKeys[e] = static_cast<std::uint16_t>(k);
            sorted[start[k - partLow]++] = static_cast<std::uint32_t>(e);
        }
    });
}

// Keys gathered for a sort that keeps none, kept on the calling thread for the next.
TGatheredKeys &ThreadGatheredKeys();

// order becomes the entries 0..n-1 ordered by key(entry) ascending; entries of equal keys stand
// in their own order. parts: 0 to choose by n (tests give more).
template <class Key>
void OrderByKey(std::size_t n, const Key &key, std::vector<std::uint32_t> &order, std::size_t parts = 0)
{
    TGatheredKeys &gathered = ThreadGatheredKeys();
    GatherKeys(n, key, gathered, parts);
    OrderByGatheredKeys(gathered, false, order);
}

} // namespace qrn
