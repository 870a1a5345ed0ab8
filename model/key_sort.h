#pragma once
// A stable order of a list's entries by an unsigned key each: counting or radix, never
// comparing, on a few threads for a long list.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace qrn {

// What one part of the entries holds: its lowest and highest key and how often each value of
// the keys' low 16 bits occurs.
struct TKeyPart {
    std::uint32_t low = 0xFFFFFFFFu, high = 0;
    std::vector<std::uint32_t> lowDigits;
};

// The buffers of a sort, kept on the calling thread from one sort to the next: a fresh 256 KB
// of counts for each part, and the keys' arrays, cost more in page faults and clearing than the
// count itself. Between sorts every count is zero.
struct TKeyBuffers {
    std::vector<TKeyPart> parts;
    // Each key's low 16 bits, which order the keys when all lie within 65536 of the lowest (half
    // the bytes of whole keys to write and read again); the whole keys only when they do not.
    std::vector<std::uint16_t> lowKeys;
    std::vector<std::uint32_t> keys;
};
// This thread's buffers, with `parts` parts and room for n low keys; KeptWholeKeys gives room
// for n whole keys.
TKeyBuffers &KeptKeyBuffers(std::size_t n, std::size_t parts);
std::uint32_t *KeptWholeKeys(TKeyBuffers &buffers, std::size_t n);

// How many parts (threads) n entries are worth; calls fn(part, begin, end) for each, at once,
// on threads kept for it.
std::size_t KeyPartsFor(std::size_t n);
void ForEachKeyPart(std::size_t n, std::size_t parts,
                    const std::function<void(std::size_t part, std::size_t begin, std::size_t end)> &fn);
// Whether the keys counted in the parts all lie within 65536 of the lowest.
bool KeysAreNarrow(const std::vector<TKeyPart> &parts);
// The entries ordered by keys, counted in parts as OrderByKey does, from their low 16 bits when
// they are narrow, else from the whole keys; the counts are zero again afterwards.
void OrderByNarrowKeys(std::size_t n, const std::uint16_t *lowKeys, std::vector<TKeyPart> &parts,
                       std::vector<std::uint32_t> &order);
void OrderByWholeKeys(std::size_t n, const std::uint32_t *keys, std::vector<TKeyPart> &parts,
                      std::vector<std::uint32_t> &order);

// order becomes the entries 0..n-1 ordered by key(entry) ascending; entries of equal keys stand
// in their own order. parts: 0 to choose by n (tests give more).
template <class Key>
void OrderByKey(std::size_t n, const Key &key, std::vector<std::uint32_t> &order, std::size_t parts = 0)
{
    if (parts == 0)
        parts = KeyPartsFor(n);
    TKeyBuffers &buffers = KeptKeyBuffers(n, parts);
    std::uint16_t *lowKeys = buffers.lowKeys.data();
    ForEachKeyPart(n, parts, [&](std::size_t p, std::size_t begin, std::size_t end) {
        // A copy of its own, whose values no store below can change: kept in registers.
        const Key partKey = key;
        TKeyPart &part = buffers.parts[p];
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
    if (KeysAreNarrow(buffers.parts)) {
        OrderByNarrowKeys(n, lowKeys, buffers.parts, order);
        return;
    }
    // Read again whole: their low digits are counted already.
    std::uint32_t *keys = KeptWholeKeys(buffers, n);
    ForEachKeyPart(n, parts, [&](std::size_t, std::size_t begin, std::size_t end) {
        const Key partKey = key;
        for (std::size_t e = begin; e < end; ++e)
            keys[e] = partKey(e);
    });
    OrderByWholeKeys(n, keys, buffers.parts, order);
}

} // namespace qrn
