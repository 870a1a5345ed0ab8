#include "files/hybrids_file.h"

#include <simdjson.h>

#include "files/save_file.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace qrn {

namespace {

template <std::size_t N>
char *Put(char *out, const char (&text)[N])
{
    std::memcpy(out, text, N - 1);
    return out + N - 1;
}

char *PutInt(char *out, std::int32_t value)
{
    return std::to_chars(out, out + 11, value).ptr;
}

// Literal pieces of one entry; the widest entry adds ten numbers of at most 11 characters.
constexpr std::size_t EntryTextSize = sizeof("{\"HybridID\":,\"CY\":,\"Quantity\":,\"Status\":,"
                                             "\"Aspects\":{\"Con\":,\"Den\":,\"Mal\":,\"Rea\":,\"Res\":}},") - 1;
constexpr std::size_t MaxEntrySize = EntryTextSize + 10 * 11;

} // namespace

QByteArray WriteHybridsText(const THybridDataArray &hybrids)
{
    QByteArray text(qsizetype(sizeof("{\"Hybrids\":[]}") - 1 + hybrids.size() * MaxEntrySize), Qt::Uninitialized);
    char *out = Put(text.data(), "{\"Hybrids\":[");
    bool first = true;
    for (const THybridData &h : hybrids) {
        if (!first)
            *out++ = ',';
        first = false;
        out = PutInt(Put(out, "{\"HybridID\":"), h.HybridID);
        out = PutInt(Put(out, ",\"CY\":"), h.CY);
        out = PutInt(Put(out, ",\"Quantity\":"), h.Quantity);
        out = PutInt(Put(out, ",\"Status\":"), h.Status);
        out = PutInt(Put(out, ",\"Aspects\":{\"Con\":"), h.Aspects.Con);
        out = PutInt(Put(out, ",\"Den\":"), h.Aspects.Den);
        out = PutInt(Put(out, ",\"Mal\":"), h.Aspects.Mal);
        out = PutInt(Put(out, ",\"Rea\":"), h.Aspects.Rea);
        out = PutInt(Put(out, ",\"Res\":"), h.Aspects.Res);
        out = Put(out, "}}");
    }
    out = Put(out, "]}");
    text.truncate(out - text.constData());
    return text;
}

namespace {

using namespace simdjson;

// The file allows every byte 0..32 as whitespace between tokens; the parser only four of them.
constexpr bool IsForeignWhitespace(unsigned char c) { return c < 32 && c != '\t' && c != '\n' && c != '\r'; }

bool HasForeignWhitespace(const char *p, std::size_t n)
{
    // Eight bytes at a time: a word without any byte below 32, the common case, needs no look.
    constexpr std::uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        if (((word - ones * 32) & ~word & highs) == 0)
            continue;
        for (std::size_t j = i; j < i + 8; ++j)
            if (IsForeignWhitespace(static_cast<unsigned char>(p[j])))
                return true;
    }
    for (; i < n; ++i)
        if (IsForeignWhitespace(static_cast<unsigned char>(p[i])))
            return true;
    return false;
}

void BlankForeignWhitespace(char *p, std::size_t n)
{
    bool inString = false;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(p[i]);
        if (inString) {
            if (c == '\\')
                ++i; // the escaped character never ends the string
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c < 32) {
            p[i] = ' ';
        }
    }
}

std::int32_t LowBits(std::uint64_t value) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(value)); }

// Truncated toward zero, reduced to the low 32 bits. Beyond the 64-bit range the reduction is
// done exactly on the double (fmod is exact), so huge values keep the same rule instead of
// reaching an undefined conversion.
bool NumberValue(const dom::element &value, std::int32_t &out)
{
    switch (value.type()) {
    case dom::element_type::INT64:
        out = LowBits(static_cast<std::uint64_t>(value.get_int64().value_unsafe()));
        return true;
    case dom::element_type::UINT64:
        out = LowBits(value.get_uint64().value_unsafe());
        return true;
    case dom::element_type::DOUBLE: {
        const double d = std::trunc(value.get_double().value_unsafe());
        if (!std::isfinite(d))
            return false;
        const double reduced = std::fmod(d, 4294967296.0);
        out = LowBits(static_cast<std::uint64_t>(static_cast<std::int64_t>(reduced)));
        return true;
    }
    default:
        return false;
    }
}

// An entry's members: four numbers, then the aspects object.
constexpr std::array<std::string_view, 5> EntryNames = {"HybridID", "CY", "Quantity", "Status", "Aspects"};
constexpr std::array<std::int32_t THybridData::*, 4> EntryNumbers = {&THybridData::HybridID, &THybridData::CY,
                                                                     &THybridData::Quantity, &THybridData::Status};

bool ReadAspects(const dom::object &aspects, TAspect &out)
{
    unsigned seen = 0;
    for (const dom::key_value_pair field : aspects) {
        const auto name = std::find(AspectNames.begin(), AspectNames.end(), field.key);
        const int a = int(name - AspectNames.begin());
        if (name == AspectNames.end() || (seen & (1u << a)))
            continue;
        seen |= 1u << a;
        if (!NumberValue(field.value, AspectAt(out, a)))
            return false;
    }
    return true;
}

bool ReadEntry(const dom::element &element, THybridData &out)
{
    dom::object entry;
    if (element.get_object().get(entry))
        return false;
    unsigned seen = 0;
    for (const dom::key_value_pair field : entry) {
        const auto name = std::find(EntryNames.begin(), EntryNames.end(), field.key);
        const auto i = std::size_t(name - EntryNames.begin());
        if (name == EntryNames.end() || (seen & (1u << i)))
            continue; // other names are ignored, and the first of two equal names counts
        seen |= 1u << i;
        if (i < EntryNumbers.size()) {
            if (!NumberValue(field.value, out.*EntryNumbers[i]))
                return false;
            continue;
        }
        dom::object aspects;
        if (field.value.get_object().get(aspects) || !ReadAspects(aspects, out.Aspects))
            return false;
    }
    if (!(seen & (1u << EntryNumbers.size())))
        return false; // no aspects
    // Every view of an entry indexes the nine-kind tables, so an entry they cannot show is refused.
    return IsKnownKind(out.HybridID) && out.Status >= 0 && out.Status <= 3;
}

} // namespace

namespace {

std::optional<THybridDataArray> ReadHybridsBytes(std::string_view bytes, bool paddedInPlace)
{
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    if (bytes.empty())
        return std::nullopt;

    dom::parser parser;
    dom::element root;
    padded_string copy;
    if (HasForeignWhitespace(bytes.data(), bytes.size())) {
        copy = padded_string(bytes.data(), bytes.size());
        BlankForeignWhitespace(copy.data(), copy.size());
        bytes = copy;
    } else if (!paddedInPlace) {
        copy = padded_string(bytes.data(), bytes.size());
        bytes = copy;
    }
    if (parser.parse(bytes.data(), bytes.size(), false).get(root))
        return std::nullopt;
    dom::object rootObject;
    dom::element list;
    if (root.get_object().get(rootObject) || rootObject.at_key("Hybrids").get(list))
        return std::nullopt;

    THybridDataArray hybrids;
    if (list.type() == dom::element_type::OBJECT) {
        if (list.get_object().value_unsafe().size() != 0)
            return std::nullopt;
        return hybrids;
    }
    if (list.type() != dom::element_type::ARRAY)
        return hybrids;
    const dom::array entries = list.get_array().value_unsafe();
    hybrids.reserve(entries.size());
    for (const dom::element element : entries) {
        THybridData &h = hybrids.emplace_back();
        if (!ReadEntry(element, h))
            return std::nullopt;
    }
    return hybrids;
}

} // namespace

std::optional<THybridDataArray> ReadHybridsText(std::string_view bytes)
{
    return ReadHybridsBytes(bytes, false);
}

std::optional<THybridDataArray> ReadHybridsText(const QByteArray &bytes)
{
    static_assert(ReadPadding >= SIMDJSON_PADDING);
    return ReadHybridsBytes({bytes.constData(), std::size_t(bytes.size())}, bytes.capacity() - bytes.size() >= ReadPadding);
}

} // namespace qrn
