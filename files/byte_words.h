#pragma once
// Tests on the eight bytes of a 64-bit word at once, for the readers' scanners.

#include <cstdint>

// Every x86-64 processor has SSE2; MSVC says so only by _M_X64, not by __SSE2__.
#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define QRN_SSE2 1
#endif

namespace qrn {

// The high bit of each byte of w that is zero, and of no other (exact, whatever the bytes).
[[gnu::always_inline]] inline std::uint64_t ZeroBytes(std::uint64_t w)
{
    constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7Fu;
    return ~(((w & low7) + low7) | w | low7);
}

} // namespace qrn
