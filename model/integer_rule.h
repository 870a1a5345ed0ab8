#pragma once
// The one reading of a typed or stored whole number used everywhere in the program.

#include <cstdint>
#include <optional>
#include <string_view>

namespace qrn {

// Leading spaces, an optional sign, then decimal digits within the 32-bit signed range, or
// "$", "x", "X", "0x", "0X" and one to eight hex digits taken as the 32-bit pattern.
// Anything else (trailing blanks included) is not an integer.
std::optional<std::int32_t> ParseInteger(std::string_view text);

inline std::int32_t StrToIntDef(std::string_view text, std::int32_t fallback)
{
    return ParseInteger(text).value_or(fallback);
}

} // namespace qrn
