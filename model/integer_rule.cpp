/*
 * Reads the text left to right by index: spaces and sign first, then the prefix picks the hex or
 * the decimal branch, and the first character that does not fit ends it with nullopt.
 */
#include "model/integer_rule.h"

namespace qrn {

namespace {
int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
} // namespace

std::optional<std::int32_t> ParseInteger(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::string_view body = text.substr(i);
    // Empty text, blanks alone or a lone sign stop here, so body[0] below exists.
    if (body.empty())
        return std::nullopt;

    std::size_t hexStart = 0;
    if (body[0] == '$' || body[0] == 'x' || body[0] == 'X')
        hexStart = 1;
    else if (body.size() >= 2 && body[0] == '0' && (body[1] == 'x' || body[1] == 'X'))
        hexStart = 2;

    if (hexStart != 0) {
        const std::string_view digits = body.substr(hexStart);
        // Leading zeros count towards the eight.
        if (digits.empty() || digits.size() > 8)
            return std::nullopt;
        std::uint32_t pattern = 0;
        for (char c : digits) {
            const int d = HexDigit(c);
            if (d < 0)
                return std::nullopt;
            pattern = (pattern << 4) | static_cast<std::uint32_t>(d);
        }
        // Wraps modulo 2^32: "-$1" gives FFFFFFFF, which is -1.
        if (negative)
            pattern = 0u - pattern;
        return static_cast<std::int32_t>(pattern);
    }

    // Decimal: the magnitude may reach 2^31 only with a minus sign.
    const std::uint64_t limit = negative ? 2147483648ull : 2147483647ull;
    std::uint64_t magnitude = 0;
    for (char c : body) {
        if (c < '0' || c > '9')
            return std::nullopt;
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
        // Tested after each digit, so the 64-bit magnitude cannot wrap however long the text.
        if (magnitude > limit)
            return std::nullopt;
    }
    // Negated unsigned because 2147483648 has no positive int32: "-2147483648" gives 80000000 hex,
    // the lowest value.
    const std::uint32_t pattern = negative ? 0u - static_cast<std::uint32_t>(magnitude) : static_cast<std::uint32_t>(magnitude);
    return static_cast<std::int32_t>(pattern);
}

} // namespace qrn
