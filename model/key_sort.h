#pragma once
// A stable order of a list's entries by an unsigned key each: counting or radix, never
// comparing, on a few threads for a long list.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace qrn {

// What one part of the entries holds: its lowest and highest key and how often each value of
// the keys' low 16 bits occurs.
struct TKeyPart {
    std::uint32_t low = 0xFFFFFFFFu, high = 0;
    std::vector<std::uint32_t> lowDigits;
};

// How many parts (threads) n entries are worth; calls fn(part, begin, end) for each, at once.
std::size_t KeyPartsFor(std::size_t n);
void ForEachKeyPart(std::size_t n, std::size_t parts,
                    const std::function<void(std::size_t part, std::size_t begin, std::size_t end)> &fn);
// The entries ordered by keys, counted in parts as OrderByKey does.
void OrderByCountedKeys(std::size_t n, const std::uint32_t *keys, std::vector<TKeyPart> &parts,
                        std::vector<std::uint32_t> &order);

// order becomes the entries 0..n-1 ordered by key(entry) ascending; entries of equal keys stand
// in their own order. parts: 0 to choose by n (tests give more).
template <class Key>
void OrderByKey(std::size_t n, const Key &key, std::vector<std::uint32_t> &order, std::size_t parts = 0)
{
    if (parts == 0)
        parts = KeyPartsFor(n);
    const std::unique_ptr<std::uint32_t[]> keys(new std::uint32_t[n > 0 ? n : 1]);
    std::vector<TKeyPart> counted(parts);
    ForEachKeyPart(n, parts, [&](std::size_t p, std::size_t begin, std::size_t end) {
        TKeyPart &part = counted[p];
        part.lowDigits.assign(std::size_t(1) << 16, 0);
        std::uint32_t low = 0xFFFFFFFFu, high = 0;
        std::uint32_t *digits = part.lowDigits.data();
        for (std::size_t e = begin; e < end; ++e) {
            const std::uint32_t k = key(e);
            keys[e] = k;
            low = k < low ? k : low;
            high = k > high ? k : high;
            ++digits[k & 0xFFFFu];
        }
        part.low = low;
        part.high = high;
    });
    OrderByCountedKeys(n, keys.get(), counted, order);
}

} // namespace qrn
