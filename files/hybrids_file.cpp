#include "files/hybrids_file.h"

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <new>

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

// The list is parsed a few hundred entries at a time, so that the parsed form of a large file
// (several times the size of its text) never exists whole. Splitting is sound for any bytes:
// the outer document with its list arrays emptied, and each piece of a list as an array of its
// own, are all valid exactly when the whole text is, and each keeps the nesting limit.
constexpr std::size_t DefaultEntriesPerChunk = 512;

// A list array's interior inside the text, with the commas at which it is cut into chunks.
struct TCarvedList {
    std::size_t begin = 0, end = 0;
    std::vector<std::size_t> cuts;
};

enum : unsigned char { bOther, bQuote, bBackslash, bOpen, bClose, bComma, bColon, bBlank };
constexpr std::array<unsigned char, 256> ByteClasses = [] {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c <= 32; ++c)
        t[c] = bBlank;
    t['"'] = bQuote;
    t['\\'] = bBackslash;
    t['['] = t['{'] = bOpen;
    t[']'] = t['}'] = bClose;
    t[','] = bComma;
    t[':'] = bColon;
    return t;
}();

// Finds every array that is a member value of the root, with its cuts. False when the brackets
// cannot balance, which no valid text allows.
bool CarveLists(std::string_view text, std::size_t entriesPerChunk, std::vector<TCarvedList> &lists)
{
    std::size_t depth = 0, commas = 0;
    bool inString = false, valueNext = false, inList = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char cls = ByteClasses[static_cast<unsigned char>(text[i])];
        if (inString) {
            if (cls == bBackslash)
                ++i;
            else if (cls == bQuote)
                inString = false;
            continue;
        }
        switch (cls) {
        case bQuote:
            inString = true;
            valueNext = false;
            break;
        case bOpen:
            if (depth == 1 && valueNext && text[i] == '[') {
                lists.push_back({i + 1, 0, {}});
                inList = true;
                commas = 0;
            }
            valueNext = false;
            ++depth;
            break;
        case bClose:
            if (depth == 0)
                return false;
            if (--depth == 1 && inList) {
                lists.back().end = i;
                inList = false;
            }
            valueNext = false;
            break;
        case bComma:
            if (inList && depth == 2 && ++commas % entriesPerChunk == 0)
                lists.back().cuts.push_back(i);
            valueNext = false;
            break;
        case bColon:
            valueNext = depth == 1;
            break;
        case bBlank:
            break;
        default:
            valueNext = false;
        }
    }
    return !inList;
}

class TChunkParser {
public:
    TChunkParser()
    {
        // One level less than the whole text has: the chunk's array stands for the root object.
        m_ok = !m_parser.allocate(64 * 1024, DEFAULT_MAX_DEPTH - 1);
    }
    // Parses "[" + piece + "]"; the blanks are made standard on the copy.
    bool Parse(std::string_view piece, dom::array &out)
    {
        if (!m_ok)
            return false;
        m_buffer.assign(1, '[');
        m_buffer.append(piece);
        m_buffer.push_back(']');
        if (HasForeignWhitespace(m_buffer.data(), m_buffer.size()))
            BlankForeignWhitespace(m_buffer.data(), m_buffer.size());
        m_buffer.append(SIMDJSON_PADDING, ' ');
        dom::element root;
        return !m_parser.parse(m_buffer.data(), m_buffer.size() - SIMDJSON_PADDING, false).get(root) &&
               !root.get_array().get(out);
    }

private:
    dom::parser m_parser;
    std::string m_buffer;
    bool m_ok = false;
};

bool AppendEntries(const dom::array &entries, THybridDataArray *out)
{
    for (const dom::element element : entries) {
        THybridData h;
        if (!ReadEntry(element, h))
            return false;
        if (out)
            out->push_back(h);
    }
    return true;
}

// Validates a carved list chunk by chunk, appending its entries when out is given.
bool ReadCarvedList(std::string_view text, const TCarvedList &list, TChunkParser &parser, THybridDataArray *out,
                    bool entriesMatter)
{
    std::size_t begin = list.begin;
    for (std::size_t c = 0; c <= list.cuts.size(); ++c) {
        const std::size_t end = c < list.cuts.size() ? list.cuts[c] : list.end;
        dom::array chunk;
        if (!parser.Parse(text.substr(begin, end - begin), chunk))
            return false;
        // An empty piece is a list's empty interior only when it is the whole of it.
        if (chunk.size() == 0 && !list.cuts.empty())
            return false;
        if (entriesMatter && !AppendEntries(chunk, out))
            return false;
        begin = end + 1;
    }
    return true;
}

} // namespace

std::optional<THybridDataArray> ReadHybridsTextInChunks(std::string_view bytes, std::size_t entriesPerChunk)
{
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    if (bytes.empty())
        return std::nullopt;

    std::vector<TCarvedList> lists;
    if (entriesPerChunk > 0 && !CarveLists(bytes, entriesPerChunk, lists))
        return std::nullopt;

    // The outer document, with every carved list left empty.
    padded_string outer(bytes.size() - [&] {
        std::size_t carved = 0;
        for (const TCarvedList &l : lists)
            carved += l.end - l.begin;
        return carved;
    }());
    char *o = outer.data();
    if (!o)
        return std::nullopt; // no memory for the copy: not readable here

    std::size_t from = 0;
    for (const TCarvedList &l : lists) {
        o = std::copy(bytes.data() + from, bytes.data() + l.begin, o);
        from = l.end;
    }
    std::copy(bytes.data() + from, bytes.data() + bytes.size(), o);
    if (HasForeignWhitespace(outer.data(), outer.size()))
        BlankForeignWhitespace(outer.data(), outer.size());

    dom::parser parser;
    dom::element root;
    dom::object rootObject;
    if (parser.parse(outer).get(root) || root.get_object().get(rootObject))
        return std::nullopt;

    // The first "Hybrids" member, and which of the carved lists (one per list-valued member, in
    // order) holds its entries.
    std::optional<dom::element> list;
    std::size_t listsBefore = 0;
    for (const dom::key_value_pair member : rootObject) {
        if (member.key == "Hybrids") {
            list = member.value;
            break;
        }
        listsBefore += member.value.type() == dom::element_type::ARRAY;
    }
    if (!list)
        return std::nullopt;

    THybridDataArray hybrids;
    TChunkParser chunks;
    for (std::size_t i = 0; i < lists.size(); ++i) {
        const bool isHybrids = i == listsBefore && list->type() == dom::element_type::ARRAY;
        if (!ReadCarvedList(bytes, lists[i], chunks, &hybrids, isHybrids))
            return std::nullopt;
    }
    switch (list->type()) {
    case dom::element_type::OBJECT:
        if (list->get_object().value_unsafe().size() != 0)
            return std::nullopt;
        break;
    case dom::element_type::ARRAY: // empty here when its entries were read in chunks
        if (!AppendEntries(list->get_array().value_unsafe(), &hybrids))
            return std::nullopt;
        break;
    default:
        break;
    }
    return hybrids;
}

std::optional<THybridDataArray> ReadHybridsText(std::string_view bytes)
{
    try {
        return ReadHybridsTextInChunks(bytes, DefaultEntriesPerChunk);
    } catch (const std::bad_alloc &) {
        return std::nullopt; // a list too large for the memory left is not read at all
    }
}

} // namespace qrn
