#pragma once
// Decimal text of the 32-bit numbers the writers put out, most of them small.

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace qrn {

// The digits of 0..9999, four bytes each with the length beside: the values of a list are
// nearly all in this range, and a table lookup beats dividing.
struct TSmallNumberTable {
    std::array<char, 4 * 10000> digits{};
    std::array<std::uint8_t, 10000> lengths{};
    constexpr TSmallNumberTable()
    {
        for (int v = 0; v < 10000; ++v) {
            const int length = v < 10 ? 1 : v < 100 ? 2 : v < 1000 ? 3 : 4;
            lengths[std::size_t(v)] = std::uint8_t(length);
            for (int i = length - 1, rest = v; i >= 0; --i, rest /= 10)
                digits[std::size_t(4 * v + i)] = char('0' + rest % 10);
        }
    }
};
inline constexpr TSmallNumberTable SmallNumbers{};

// Writes the decimal text of value at out and returns its end; out needs room for 11 bytes
// (4 are always written for a small value).
inline char *PutNumber(char *out, std::int32_t value)
{
    if (static_cast<std::uint32_t>(value) < 10000u) {
        std::memcpy(out, &SmallNumbers.digits[4 * std::size_t(value)], 4);
        return out + SmallNumbers.lengths[std::size_t(value)];
    }
    return std::to_chars(out, out + 11, value).ptr;
}

// A literal without its terminating NUL.
template <std::size_t N>
inline char *PutText(char *out, const char (&text)[N])
{
    std::memcpy(out, text, N - 1);
    return out + N - 1;
}

} // namespace qrn
