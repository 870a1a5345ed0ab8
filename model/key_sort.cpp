#include "model/key_sort.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <utility>

namespace qrn {

namespace {

constexpr std::uint32_t DigitMask = 0xFFFFu;
// Below this many entries per part a thread costs more than it saves.
constexpr std::size_t EntriesPerPart = 250000;
constexpr std::size_t MostParts = 4;

std::size_t PartBegin(std::size_t n, std::size_t parts, std::size_t p) { return n / parts * p + std::min(p, n % parts); }

} // namespace

std::size_t KeyPartsFor(std::size_t n)
{
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    return std::clamp<std::size_t>(n / EntriesPerPart, 1, std::min(MostParts, cores));
}

void ForEachKeyPart(std::size_t n, std::size_t parts,
                    const std::function<void(std::size_t part, std::size_t begin, std::size_t end)> &fn)
{
    std::vector<std::thread> helpers;
    for (std::size_t p = 1; p < parts; ++p) {
        try {
            helpers.emplace_back(fn, p, PartBegin(n, parts, p), PartBegin(n, parts, p + 1));
        } catch (const std::system_error &) {
            fn(p, PartBegin(n, parts, p), PartBegin(n, parts, p + 1)); // no thread to be had: here, then
        }
    }
    fn(0, 0, PartBegin(n, parts, 1));
    for (std::thread &t : helpers)
        t.join();
}

void OrderByCountedKeys(std::size_t n, const std::uint32_t *keys, std::vector<TKeyPart> &parts,
                        std::vector<std::uint32_t> &order)
{
    std::uint32_t low = 0xFFFFFFFFu, high = 0;
    for (const TKeyPart &part : parts) {
        low = std::min(low, part.low);
        high = std::max(high, part.high);
    }
    // The order is written straight into the vector it replaces (the keys are all that is
    // read), kept at exactly n entries so that a grown list leaves no spare room behind.
    if (order.size() != n || order.capacity() != n)
        std::vector<std::uint32_t>(n).swap(order);
    std::uint32_t *sorted = order.data();
    if (n == 0 || high - low <= DigitMask) {
        // All keys within 65536 of the lowest: their low 16 bits, counted from the lowest's,
        // order them. Each part's entries go after the same keys of the parts before it.
        std::uint32_t at = 0;
        for (std::uint32_t d = 0; d <= (n == 0 ? 0 : high - low); ++d) {
            const std::size_t digit = (low + d) & DigitMask;
            for (TKeyPart &part : parts)
                at += std::exchange(part.lowDigits[digit], at);
        }
        ForEachKeyPart(n, parts.size(), [&](std::size_t p, std::size_t begin, std::size_t end) {
            std::uint32_t *start = parts[p].lowDigits.data();
            for (std::size_t e = begin; e < end; ++e)
                sorted[start[keys[e] & DigitMask]++] = std::uint32_t(e);
        });
    } else {
        // Wide keys: two stable passes of 16 bits each, low digit first.
        std::vector<std::uint32_t> start(std::size_t(DigitMask) + 2);
        const std::unique_ptr<std::uint32_t[]> byLow(new std::uint32_t[n]);
        for (std::size_t d = 0; d <= DigitMask; ++d) {
            std::uint32_t count = 0;
            for (const TKeyPart &part : parts)
                count += part.lowDigits[d];
            start[d + 1] = start[d] + count;
        }
        for (std::size_t e = 0; e < n; ++e)
            byLow[start[keys[e] & DigitMask]++] = std::uint32_t(e);
        std::fill(start.begin(), start.end(), 0u);
        for (std::size_t e = 0; e < n; ++e)
            ++start[(keys[e] >> 16) + 1];
        for (std::size_t d = 1; d < start.size(); ++d)
            start[d] += start[d - 1];
        for (std::size_t i = 0; i < n; ++i)
            sorted[start[keys[byLow[i]] >> 16]++] = byLow[i];
    }
}

} // namespace qrn
