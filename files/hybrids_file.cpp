#include "files/hybrids_file.h"

#include <QFile>
#include <QScopeGuard>
#include <simdjson.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "files/byte_words.h"
#include "files/number_text.h"
#include "model/cores.h"

#ifdef Q_OS_UNIX
#include <cerrno>
#include <unistd.h>
#endif

namespace qrn {

namespace {

// Literal pieces of one entry; the widest entry adds ten numbers of at most 11 characters.
constexpr std::size_t EntryTextSize = sizeof("{\"HybridID\":,\"CY\":,\"Quantity\":,\"Status\":,"
                                             "\"Aspects\":{\"Con\":,\"Den\":,\"Mal\":,\"Rea\":,\"Res\":}},") - 1;
constexpr std::size_t MaxEntrySize = EntryTextSize + 10 * 11;

char *PutEntry(char *out, const THybridData &h)
{
    out = PutNumber(PutText(out, "{\"HybridID\":"), h.HybridID);
    out = PutNumber(PutText(out, ",\"CY\":"), h.CY);
    out = PutNumber(PutText(out, ",\"Quantity\":"), h.Quantity);
    out = PutNumber(PutText(out, ",\"Status\":"), h.Status);
    out = PutNumber(PutText(out, ",\"Aspects\":{\"Con\":"), h.Aspects.Con);
    out = PutNumber(PutText(out, ",\"Den\":"), h.Aspects.Den);
    out = PutNumber(PutText(out, ",\"Mal\":"), h.Aspects.Mal);
    out = PutNumber(PutText(out, ",\"Rea\":"), h.Aspects.Rea);
    out = PutNumber(PutText(out, ",\"Res\":"), h.Aspects.Res);
    return PutText(out, "}}");
}

} // namespace

QByteArray WriteHybridsText(const THybridDataArray &hybrids)
{
    QByteArray text(qsizetype(sizeof("{\"Hybrids\":[]}") - 1 + hybrids.size() * MaxEntrySize), Qt::Uninitialized);
    char *out = PutText(text.data(), "{\"Hybrids\":[");
    for (std::size_t i = 0; i < hybrids.size(); ++i) {
        if (i > 0)
            *out++ = ',';
        out = PutEntry(out, hybrids[i]);
    }
    out = PutText(out, "]}");
    text.truncate(out - text.constData());
    return text;
}

TTextParts HybridsTextParts(const THybridDataArray &hybrids)
{
    return TTextParts("{\"Hybrids\":[", "]}", hybrids.size(), MaxEntrySize + 1,
                      [&hybrids](char *out, std::size_t from, std::size_t to) {
                          for (std::size_t i = from; i < to; ++i) {
                              if (i > 0)
                                  *out++ = ',';
                              out = PutEntry(out, hybrids[i]);
                          }
                          return out;
                      });
}

namespace {

using namespace simdjson;

// Byte masks of an eight-byte word, exact per byte (no carry crosses from one byte into the
// next): the high bit of each byte that is below n, or equal to c.
constexpr std::uint64_t Ones = 0x0101010101010101u, Highs = 0x8080808080808080u, Lows = 0x7F7F7F7F7F7F7F7Fu;
constexpr std::uint64_t BytesBelow(std::uint64_t word, unsigned char n)
{
    return ~(((word & Lows) + Ones * (0x80 - n)) | word) & Highs;
}
constexpr std::uint64_t BytesEqual(std::uint64_t word, unsigned char c)
{
    const std::uint64_t x = word ^ (Ones * c);
    return ~(((x & Lows) + Lows) | x) & Highs;
}
std::uint64_t Word(const char *p)
{
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    return word;
}

// The file allows every byte 0..32 as whitespace between tokens; the parser only four of them.
// Eight bytes at a time, each word by masks alone: pretty-printed and fuzzed texts are full of
// tabs and line ends, so looking at the single bytes of such words would be the rule.
bool HasForeignWhitespace(const char *p, std::size_t n)
{
    const auto foreign = [](std::uint64_t word) {
        return BytesBelow(word, 32) & ~BytesEqual(word, '\t') & ~BytesEqual(word, '\n') & ~BytesEqual(word, '\r');
    };
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8)
        if (foreign(Word(p + i)) != 0)
            return true;
    if (i == n)
        return false;
    char tail[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    std::memcpy(tail, p + i, n - i);
    return foreign(Word(tail)) != 0;
}

// Blanks the bytes below 32 outside strings. Only quotes, backslashes and such bytes change
// anything, so the words between them are passed over whole.
void BlankForeignWhitespace(char *p, std::size_t n)
{
    bool inString = false;
    std::size_t i = 0;
    while (i < n) {
        if (i + 8 <= n) {
            const std::uint64_t word = Word(p + i);
            const std::uint64_t marks = BytesBelow(word, 32) | BytesEqual(word, '"') | BytesEqual(word, '\\');
            if (marks == 0) {
                i += 8;
                continue;
            }
            i += unsigned(std::countr_zero(marks)) / 8;
        }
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
        ++i;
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

// A member name of at most eight bytes as one word, so that it is matched by one switch rather
// than a byte compare per name; longer ones match no name.
constexpr std::uint64_t NameWord(std::string_view name)
{
    std::uint64_t word = 0;
    for (std::size_t k = 0; k < name.size() && k < 8; ++k)
        word |= std::uint64_t(static_cast<unsigned char>(name[k])) << (8 * k);
    return word;
}
std::uint64_t KeyWord(std::string_view key)
{
    if (key.size() > 8)
        return ~std::uint64_t(0);
    unsigned char bytes[8] = {};
    std::memcpy(bytes, key.data(), key.size());
    std::uint64_t word = 0;
    for (std::size_t k = 0; k < 8; ++k)
        word |= std::uint64_t(bytes[k]) << (8 * k);
    return word;
}
// The index of the key among Names, or Names.size(). The words pick the candidate; a zero byte
// in the key makes the sizes differ where the words agree.
template <const auto &Names>
std::size_t NameIndex(std::string_view key)
{
    static_assert(Names.size() == 5);
    std::size_t i = Names.size();
    switch (KeyWord(key)) {
    case NameWord(Names[0]): i = 0; break;
    case NameWord(Names[1]): i = 1; break;
    case NameWord(Names[2]): i = 2; break;
    case NameWord(Names[3]): i = 3; break;
    case NameWord(Names[4]): i = 4; break;
    default: break;
    }
    return i < Names.size() && Names[i].size() == key.size() ? i : Names.size();
}
constexpr std::array<std::int32_t THybridData::*, 4> EntryNumbers = {&THybridData::HybridID, &THybridData::CY,
                                                                     &THybridData::Quantity, &THybridData::Status};

bool ReadAspects(const dom::object &aspects, TAspect &out)
{
    unsigned seen = 0;
    for (const dom::key_value_pair field : aspects) {
        const int a = int(NameIndex<AspectNames>(field.key));
        if (a == int(AspectCount) || (seen & (1u << a)))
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
        const std::size_t i = NameIndex<EntryNames>(field.key);
        if (i == EntryNames.size() || (seen & (1u << i)))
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
// The text itself streams through a window that only grows for a piece larger than it.
constexpr std::size_t DefaultEntriesPerChunk = 512;
constexpr std::size_t DefaultWindowBytes = std::size_t(4) << 20;
// Zero bytes after the window's data, so that a 64-byte block may run past its end.
constexpr std::size_t WindowPadding = 64;
// The shortest entry this program writes; sizes the list up front from the size of the text.
constexpr std::size_t ShortestWrittenEntry = 95;
// Text below this much per thread is parsed sooner than another thread wakes up.
constexpr std::size_t MinBytesPerThread = std::size_t(32) << 10;
constexpr std::size_t WarmBytes = std::size_t(1) << 20;
// A thread copies this much of a file into the window sooner than another one wakes up.
constexpr std::size_t MinBytesPerReader = std::size_t(128) << 10;
// A text of known size up to this much is held whole in the window: one round of reading and
// parsing, where each round costs a wait for the slowest thread.
constexpr std::size_t WholeTextBytes = std::size_t(32) << 20;
// Such a text is cut into shares of about this much, each read and parsed by the thread that
// takes it; many small shares, so that a thread that comes late only takes fewer of them.
constexpr std::size_t ShareBytes = std::size_t(128) << 10;

// Whether a list's entries can be the document's: its member name decides, unless an escaped
// name before it might spell "Hybrids" too; then the outer document decides at the end.
enum class TListRole : unsigned char { NotHybrids, Hybrids, Maybe };

struct TListState {
    TListRole role = TListRole::NotHybrids;
    bool hasCuts = false;
    bool entriesOk = true;
    THybridDataArray records;
    // The records' kinds, counted run by run as they were read.
    THybridKindRuns kindRuns;

    // The next `entries` records, of these kinds, were added.
    void Counted(std::size_t entries, const std::array<std::uint32_t, HybridKindCount> &kinds)
    {
        // Short runs join the one before: a sort wants a few long runs, not one per piece.
        constexpr std::uint32_t JoinedBelow = 16384;
        if (kindRuns.empty() || kindRuns.back().entries >= JoinedBelow)
            kindRuns.emplace_back();
        THybridKindRun &run = kindRuns.back();
        run.entries += std::uint32_t(entries);
        for (std::size_t k = 0; k < kinds.size(); ++k)
            run.kinds[k] += kinds[k];
    }
};

// A piece of one list, as it lies in the window.
struct TChunkJob {
    const char *begin = nullptr;
    std::size_t size = 0;
    TListState *list = nullptr;
    std::size_t offset = 0, expected = 0;
    bool mustHoldEntries = false; // an empty piece is a list's interior only when it is the whole of it
    // Results.
    bool valid = false, entriesOk = false;
    std::size_t count = 0;
    std::array<std::uint32_t, HybridKindCount> kinds{}; // of the entries read, when they matter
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

// 64-bit masks of one 64-byte block: bit i for byte i.
struct TBlockMasks {
    std::uint64_t quote = 0, backslash = 0, open = 0, close = 0, comma = 0;
};

TBlockMasks MaskBlock(const char *p)
{
    TBlockMasks m;
#ifdef QRN_SSE2
    const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\'), comma = _mm_set1_epi8(','),
                  lower = _mm_set1_epi8(0x20), open = _mm_set1_epi8('{'), close = _mm_set1_epi8('}');
    for (int i = 0; i < 4; ++i) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * i));
        // '[' and ']' differ from '{' and '}' only in the 0x20 bit.
        const __m128i folded = _mm_or_si128(v, lower);
        const auto bits = [&](__m128i eq) {
            return std::uint64_t(std::uint16_t(_mm_movemask_epi8(eq))) << (16 * i);
        };
        m.quote |= bits(_mm_cmpeq_epi8(v, quote));
        m.backslash |= bits(_mm_cmpeq_epi8(v, backslash));
        m.comma |= bits(_mm_cmpeq_epi8(v, comma));
        m.open |= bits(_mm_cmpeq_epi8(folded, open));
        m.close |= bits(_mm_cmpeq_epi8(folded, close));
    }
#else
    for (int i = 0; i < 64; ++i) {
        const std::uint64_t bit = std::uint64_t(1) << i;
        switch (p[i]) {
        case '"': m.quote |= bit; break;
        case '\\': m.backslash |= bit; break;
        case ',': m.comma |= bit; break;
        case '[': case '{': m.open |= bit; break;
        case ']': case '}': m.close |= bit; break;
        default: break;
        }
    }
#endif
    return m;
}

// Bit i set when an odd number of the bits 0..i of x are set: the inside of each quoted string.
constexpr std::uint64_t PrefixXor(std::uint64_t x)
{
    x ^= x << 1;
    x ^= x << 2;
    x ^= x << 4;
    x ^= x << 8;
    x ^= x << 16;
    x ^= x << 32;
    return x;
}

constexpr std::uint64_t BitsFrom(unsigned from) { return from >= 64 ? 0 : ~std::uint64_t(0) << from; }

// Where a run of entries in the written form ended: before the entry at `next`, which is left
// for more bytes when waitForMore, or at the list's closing bracket at `next`.
struct TRun {
    std::size_t next = 0;
    bool listEnd = false, waitForMore = false;
};

// Finds every array that is a member value of the root and cuts it into pieces at every
// entriesPerChunk-th of its own commas; reports them through the sink as the bytes stream by.
// Inside a list, blocks without a backslash are read 64 bytes at a time.
template <class Sink>
class TCarver {
public:
    TCarver(std::size_t entriesPerChunk, Sink &sink) : m_perChunk(entriesPerChunk), m_sink(sink) {}

    // Reads text[from, to); text holds WindowPadding readable bytes past to. Nothing when the
    // brackets cannot balance, which no valid text allows, or when the sink refuses the text;
    // otherwise where the reading stopped: to, or the start of an entry left for more bytes.
    std::optional<std::size_t> Scan(const char *text, std::size_t from, std::size_t to)
    {
        std::size_t i = from;
        while (i < to) {
            if (m_runs && m_depth == 2 && !m_inString && !m_escapeNext && m_sink.RunAt(i)) {
                TRun run;
                if (!m_sink.Run(i, to, run))
                    return std::nullopt;
                if (run.listEnd) {
                    // The run took the list's last entry: its closing bracket ends the list.
                    m_depth = 1;
                    m_inList = m_runs = m_valueNext = m_keyNext = false;
                    i = run.next + 1;
                    continue;
                }
                if (run.next != i)
                    m_commas = 0; // a piece starts after the run's last comma
                i = run.next;
                if (run.waitForMore)
                    return i;
            }
            if (m_inList && m_depth >= 2 && !m_escapeNext) {
                const TBlockMasks m = MaskBlock(text + i);
                if (m.backslash == 0) {
                    i = ListBlock(m, i, std::min<std::size_t>(64, to - i));
                    continue;
                }
            }
            const std::size_t blockEnd = std::min(to, i + 64);
            while (i < blockEnd) {
                if (!Byte(text, i, blockEnd))
                    return std::nullopt;
                if (m_pieceStarted) {
                    m_pieceStarted = false;
                    break; // a run may start here
                }
            }
        }
        return to;
    }
    bool InList() const { return m_inList; }

private:
    // A block inside a list; returns where scanning goes on (after the list's end, if there).
    std::size_t ListBlock(const TBlockMasks &m, std::size_t at, std::size_t length)
    {
        const std::uint64_t inString = PrefixXor(m.quote) ^ (m_inString ? ~std::uint64_t(0) : 0);
        const std::uint64_t open = m.open & ~inString, comma = m.comma & ~inString;
        std::uint64_t brackets = (m.open | m.close) & ~inString;
        unsigned segment = 0;
        for (;;) {
            const unsigned next = brackets ? unsigned(std::countr_zero(brackets)) : 64;
            if (m_depth == 2) {
                std::uint64_t commas = comma & BitsFrom(segment) & ~BitsFrom(next);
                for (; commas; commas &= commas - 1)
                    if (++m_commas % m_perChunk == 0) {
                        const std::size_t cut = at + unsigned(std::countr_zero(commas));
                        m_sink.Cut(cut);
                        if (m_runs) {
                            m_inString = false;
                            return cut + 1; // a run may start here
                        }
                    }
            }
            if (next == 64)
                break;
            if (open & (std::uint64_t(1) << next)) {
                ++m_depth;
            } else if (--m_depth == 1) {
                m_sink.ListEnd(at + next, m_commas % m_perChunk);
                m_inList = m_inString = m_valueNext = m_runs = false;
                return at + next + 1;
            }
            brackets &= brackets - 1;
            segment = next + 1;
        }
        m_inString = (inString >> 63) != 0;
        return at + length;
    }

    // Reads the byte at `at` and moves it on, past the bytes after it that change nothing.
    bool Byte(const char *text, std::size_t &at, std::size_t end)
    {
        const std::size_t i = at++;
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const unsigned char cls = ByteClasses[c];
        if (m_inString) {
            if (m_escapeNext) {
                m_escapeNext = false;
                KeyByte(c, true);
            } else if (cls == bBackslash) {
                m_escapeNext = true;
                KeyByte(c, true);
            } else if (cls == bQuote) {
                m_inString = false;
                if (m_inKey)
                    EndKey();
            } else if (m_inKey) {
                KeyByte(c, false);
            } else {
                at = StringStop(text, at, end);
            }
            return true;
        }
        switch (cls) {
        case bQuote:
            m_inString = true;
            if (m_depth == 1 && m_keyNext) {
                m_inKey = true;
                m_keyLength = 0;
                m_keyPlain = m_keyMatches = true;
            }
            m_keyNext = m_valueNext = false;
            break;
        case bOpen:
            if (m_depth == 1 && m_valueNext && c == '[') {
                m_inList = true;
                m_commas = 0;
                m_runs = m_pieceStarted = m_sink.ListBegin(i, m_nextRole);
            }
            m_valueNext = false;
            m_keyNext = m_depth == 0;
            ++m_depth;
            break;
        case bClose:
            if (m_depth == 0)
                return false;
            if (--m_depth == 1 && m_inList) {
                m_sink.ListEnd(i, m_commas % m_perChunk);
                m_inList = m_runs = false;
            }
            m_valueNext = m_keyNext = false;
            break;
        case bComma:
            if (m_inList && m_depth == 2 && ++m_commas % m_perChunk == 0) {
                m_sink.Cut(i);
                m_pieceStarted = m_runs;
            }
            m_keyNext = m_depth == 1;
            m_valueNext = false;
            break;
        case bColon:
            m_valueNext = m_depth == 1;
            m_keyNext = false;
            break;
        case bBlank:
            break;
        default:
            m_valueNext = m_keyNext = false;
        }
        return true;
    }

    // Where the bytes of a string from i on start to matter again: at its next quote or
    // backslash, or at end. A word at a time; text holds readable bytes past end.
    static std::size_t StringStop(const char *text, std::size_t i, std::size_t end)
    {
        for (; i < end; i += 8) {
            const std::uint64_t word = Word(text + i);
            const std::uint64_t marks = BytesEqual(word, '"') | BytesEqual(word, '\\');
            if (marks != 0)
                return std::min(end, i + unsigned(std::countr_zero(marks)) / 8);
        }
        return end;
    }

    // The name of a root member, compared with "Hybrids" as it streams by.
    void KeyByte(unsigned char c, bool escaped)
    {
        if (!m_inKey)
            return;
        constexpr std::string_view hybrids = "Hybrids";
        m_keyPlain = m_keyPlain && !escaped;
        m_keyMatches = m_keyMatches && m_keyLength < hybrids.size() && hybrids[m_keyLength] == char(c);
        ++m_keyLength;
    }
    void EndKey()
    {
        m_inKey = false;
        const bool isHybrids = m_keyPlain && m_keyMatches && m_keyLength == 7;
        if (m_hybridsSeen || (m_keyPlain && !isHybrids))
            m_nextRole = TListRole::NotHybrids; // the first "Hybrids" member counts, and it was earlier
        else if (isHybrids && !m_escapedSeen)
            m_nextRole = TListRole::Hybrids;
        else
            m_nextRole = TListRole::Maybe;
        m_hybridsSeen = m_hybridsSeen || isHybrids;
        m_escapedSeen = m_escapedSeen || !m_keyPlain;
    }

    const std::size_t m_perChunk;
    Sink &m_sink;
    std::size_t m_depth = 0, m_commas = 0, m_keyLength = 0;
    bool m_inString = false, m_escapeNext = false, m_valueNext = false, m_keyNext = false, m_inList = false;
    // Whether the list's entries may be read in runs, and whether a piece of it just started.
    bool m_runs = false, m_pieceStarted = false;
    bool m_inKey = false, m_keyPlain = false, m_keyMatches = false, m_hybridsSeen = false, m_escapedSeen = false;
    TListRole m_nextRole = TListRole::NotHybrids;
};

class TChunkParser {
public:
    // Parses "[" + piece + "]"; the blanks are made standard on the copy.
    bool Parse(std::string_view piece, dom::array &out)
    {
        if (!m_allocated) {
            // One level less than the whole text has: the chunk's array stands for the root object.
            if (m_parser.allocate(64 * 1024, DEFAULT_MAX_DEPTH - 1))
                return false; // no memory now; the next piece tries again
            m_allocated = true;
        }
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

    // A parser grown for one huge piece is not kept for the rest of the thread's life.
    void Trim()
    {
        if (m_allocated && m_parser.capacity() > KeptCapacity) {
            m_parser = dom::parser();
            m_allocated = false;
        }
        if (m_buffer.capacity() > KeptCapacity)
            std::string().swap(m_buffer);
    }

    static constexpr std::size_t KeptCapacity = std::size_t(256) << 10;

private:
    dom::parser m_parser;
    std::string m_buffer;
    bool m_allocated = false;
};

template <class T>
T Load(const char *p)
{
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// The value of eight digits, the first in the lowest byte (each byte already less '0').
constexpr std::uint64_t EightDigits(std::uint64_t v)
{
    v = v * 10 + (v >> 8);
    return (((v & 0x000000FF000000FFu) * (100 + (1000000ull << 32))) +
            (((v >> 16) & 0x000000FF000000FFu) * (1 + (10000ull << 32)))) >>
           32;
}

// The form this program writes, read without a parser: the literal pieces of an entry with a
// number in each gap. Anything else, down to one byte, is left to the parser. Sixteen bytes
// past `end` must be readable (the window's padding); they never decide anything.
struct TWrittenForm {
    const char *p, *end;

    // A literal of fixed length, compared a word at a time.
    template <std::size_t N>
    bool Literal(const char (&text)[N])
    {
        constexpr std::size_t n = N - 1;
        if (std::size_t(end - p) < n || !Same<n>(p, text))
            return false;
        p += n;
        return true;
    }
    template <std::size_t n>
    static bool Same(const char *at, const char *text)
    {
        if constexpr (n >= 8) {
            for (std::size_t i = 0; i + 8 <= n; i += 8)
                if (Load<std::uint64_t>(at + i) != Load<std::uint64_t>(text + i))
                    return false;
            return n % 8 == 0 || Load<std::uint64_t>(at + n - 8) == Load<std::uint64_t>(text + n - 8);
        } else if constexpr (n >= 4) {
            return Load<std::uint32_t>(at) == Load<std::uint32_t>(text) &&
                   Load<std::uint32_t>(at + n - 4) == Load<std::uint32_t>(text + n - 4);
        } else if constexpr (n >= 2) {
            return Load<std::uint16_t>(at) == Load<std::uint16_t>(text) &&
                   Load<std::uint16_t>(at + n - 2) == Load<std::uint16_t>(text + n - 2);
        } else {
            return *at == *text;
        }
    }
    // A JSON integer of at most ten digits, reduced to its low 32 bits.
    bool Number(std::int32_t &out)
    {
        const bool negative = p != end && *p == '-';
        const char *digits = p + negative;
        const std::size_t room = std::size_t(end - digits);
        std::size_t n = 0;
#ifdef QRN_SSE2
        const __m128i less =
            _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(digits)), _mm_set1_epi8('0'));
        const __m128i isDigit = _mm_cmpeq_epi8(_mm_min_epu8(less, _mm_set1_epi8(9)), less);
        n = unsigned(std::countr_zero(~unsigned(_mm_movemask_epi8(isDigit))));
#else
        while (n < 16 && static_cast<unsigned>(digits[n] - '0') < 10)
            ++n;
#endif
        n = std::min(n, room);
        if (n == 0 || n > 10 || (n > 1 && *digits == '0'))
            return false;
        const std::uint64_t value = DigitsValue(digits, n);
        out = LowBits(negative ? 0 - value : value);
        p = digits + n;
        return true;
    }
    // The value of n digits, 1 to 10 of them; eight bytes from digits on must be readable.
    static std::uint64_t DigitsValue(const char *digits, std::size_t n)
    {
        constexpr std::uint64_t zeros = 0x3030303030303030u;
        if (n <= 4) {
            // Four digits or fewer, as most are: two pairs in one word, with two products.
            const std::uint32_t v = (Load<std::uint32_t>(digits) - 0x30303030u) << (8 * (4 - n));
            const std::uint32_t pairs = v * 10 + (v >> 8);
            return (pairs & 0xFF) * 100 + ((pairs >> 16) & 0xFF);
        }
        if (n <= 8)
            return EightDigits((Load<std::uint64_t>(digits) - zeros) << (8 * (8 - n)));
        std::uint64_t value = EightDigits(Load<std::uint64_t>(digits) - zeros);
        for (std::size_t i = 8; i < n; ++i)
            value = value * 10 + std::uint64_t(digits[i] - '0');
        return value;
    }
    // The common form in the caller's loop, the rest out of it, so that the loop keeps its
    // registers.
    [[gnu::always_inline]] bool Entry(THybridData &h)
    {
#ifdef QRN_SSE2
        if (ShortEntry(h))
            return true;
#endif
        return OtherEntry(h);
    }
    [[gnu::noinline]] bool OtherEntry(THybridData &h)
    {
#ifdef QRN_SSE2
        if (MaskedEntry(h))
            return true;
#endif
        return Literal("{\"HybridID\":") && Number(h.HybridID) && Literal(",\"CY\":") && Number(h.CY) &&
               Literal(",\"Quantity\":") && Number(h.Quantity) && Literal(",\"Status\":") && Number(h.Status) &&
               Literal(",\"Aspects\":{\"Con\":") && Number(h.Aspects.Con) && Literal(",\"Den\":") &&
               Number(h.Aspects.Den) && Literal(",\"Mal\":") && Number(h.Aspects.Mal) && Literal(",\"Rea\":") &&
               Number(h.Aspects.Rea) && Literal(",\"Res\":") && Number(h.Aspects.Res) && Literal("}}") &&
               IsKnownKind(h.HybridID) && h.Status >= 0 && h.Status <= 3;
    }
#ifdef QRN_SSE2
    // The entry as this program writes nearly all of them: kind and status of one digit, the
    // other numbers of 1 to 4 digits, and no sign but on CY (about one in twenty is negative).
    // Each number's place follows from the one before by a count over a digit mask, one mask
    // over CY and Quantity and one from Con on, and the literals are compared where the places
    // put them. A number is taken as at most four digits: a longer one leaves a digit where
    // its literal must start. Takes only what the byte-by-byte reading takes, with the same
    // values; the rest is left to the other readings. Each number is valued as soon as its
    // place is known, so that few places are held at once.
    [[gnu::always_inline]] bool ShortEntry(THybridData &h)
    {
        if (std::size_t(end - p) < 128)
            return false;
        // A number of n digits below 10^(n-1) starts with a zero; one of none is below all.
        // The differences of all are or'ed: the sign bit is set when one is below.
        static constexpr std::uint64_t least[5] = {~0u, 0, 10, 100, 1000};
        const std::uint64_t head = DigitBits<2>(p + 16); // bit i for p[16 + i]
        const std::size_t minus = p[19] == '-', cy = 19 + minus;
        const std::size_t n1 = Digits(head >> (cy - 16)), quantity = cy + n1 + 12;
        const std::size_t n2 = Digits(head >> (quantity - 16)), status = quantity + n2 + 10;
        std::uint64_t differs = Differs<12>(p, "{\"HybridID\":") | Differs<6>(p + 13, ",\"CY\":") |
                                Differs<12>(p + cy + n1, ",\"Quantity\":") |
                                Differs<10>(p + quantity + n2, ",\"Status\":") |
                                Differs<18>(p + status + 1, ",\"Aspects\":{\"Con\":");
        std::uint32_t cyValue, quantityValue;
        Pair(p + cy + n1, n1, p + quantity + n2, n2, cyValue, quantityValue);
        std::uint64_t below = (cyValue - least[n1]) | (quantityValue - least[n2]);
        const unsigned kind = unsigned(static_cast<unsigned char>(p[12])) - '0';
        const unsigned state = unsigned(static_cast<unsigned char>(p[status])) - '0';

        const char *const a = p + status + 1 + 18;
        const std::uint64_t tail = DigitBits<4>(a); // bit i for a[i]
        const std::size_t n4 = Digits(tail), s5 = n4 + 7;
        const std::size_t n5 = Digits(tail >> s5), s6 = s5 + n5 + 7;
        differs |= Differs<7>(a + n4, ",\"Den\":") | Differs<7>(a + s5 + n5, ",\"Mal\":");
        std::uint32_t con, den;
        Pair(a + n4, n4, a + s5 + n5, n5, con, den);
        below |= (con - least[n4]) | (den - least[n5]);
        const std::size_t n6 = Digits(tail >> s6), s7 = s6 + n6 + 7;
        const std::size_t n7 = Digits(tail >> s7), s8 = s7 + n7 + 7;
        differs |= Differs<7>(a + s6 + n6, ",\"Rea\":") | Differs<7>(a + s7 + n7, ",\"Res\":");
        std::uint32_t mal, rea;
        Pair(a + s6 + n6, n6, a + s7 + n7, n7, mal, rea);
        below |= (mal - least[n6]) | (rea - least[n7]);
        const std::size_t n8 = Digits(tail >> s8), last = s8 + n8;
        differs |= Differs<2>(a + last, "}}");
        const std::uint32_t res = Value(a + last, n8);
        below |= res - least[n8];
        if (differs != 0 || (below >> 63) != 0 || kind >= unsigned(HybridKindCount) || state > 3)
            return false;
        h.HybridID = std::int32_t(kind);
        h.CY = std::int32_t((cyValue ^ (0 - std::uint32_t(minus))) + std::uint32_t(minus));
        h.Quantity = std::int32_t(quantityValue);
        h.Status = std::int32_t(state);
        h.Aspects = {std::int32_t(con), std::int32_t(den), std::int32_t(mal), std::int32_t(rea), std::int32_t(res)};
        p = a + last + 2;
        return true;
    }
    // Bit i set when at[i] is a digit, for 16 bytes per vector.
    template <int Vectors>
    static std::uint64_t DigitBits(const char *at)
    {
        // Less 0xB0, '0'..'9' become -128..-119, the only bytes below -118.
        const __m128i shift = _mm_set1_epi8(char(0xB0)), below = _mm_set1_epi8(-118);
        std::uint64_t bits = 0;
        for (int i = 0; i < Vectors; ++i) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at + 16 * i));
            bits |= std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpgt_epi8(below, _mm_sub_epi8(v, shift)))))
                    << (16 * i);
        }
        return bits;
    }
    // The digits from bit 0 on, at most four of them.
    static std::size_t Digits(std::uint64_t bits) { return std::size_t(std::countr_zero(~bits | 16)); }
    // The values of two numbers of 1 to 4 digits, each given by its end and length: the digits
    // of each in one half of a word, the last in its top byte and zeros before the first; bytes
    // 0 and 2 of each half become the values of its two pairs, then its high 16 bits its value.
    static void Pair(const char *firstEnd, std::size_t n, const char *secondEnd, std::size_t m, std::uint32_t &first,
                     std::uint32_t &second)
    {
        const std::uint64_t digits = std::uint64_t(Group(firstEnd, n)) | std::uint64_t(Group(secondEnd, m)) << 32;
        const std::uint64_t pairs = (digits * 10 + (digits >> 8)) & 0x00FF00FF00FF00FFu;
        const std::uint64_t both = pairs * (1 + (std::uint64_t(100) << 16));
        first = std::uint32_t(both >> 16) & 0xFFFF;
        second = std::uint32_t(both >> 48);
    }
    static std::uint32_t Value(const char *end, std::size_t n)
    {
        const std::uint32_t digits = Group(end, n);
        const std::uint32_t pairs = (digits * 10 + (digits >> 8)) & 0x00FF00FFu;
        return (pairs * (1 + (100u << 16))) >> 16;
    }
    // The n digits before `end` as a word, less '0' each, the last in the top byte.
    static std::uint32_t Group(const char *end, std::size_t n)
    {
        static constexpr std::uint32_t keep[5] = {0, 0xFF000000u, 0xFFFF0000u, 0xFFFFFF00u, 0xFFFFFFFFu};
        return (Load<std::uint32_t>(end - 4) ^ 0x30303030u) & keep[n];
    }
    // The same entry read from masks of its bytes, without a branch per byte, with numbers of
    // any sign and up to ten digits: their rules are checked on the masks. Each number runs
    // from where its literal ends to the next byte that is not part of one, so the numbers'
    // places follow from one another by a shift and a count each, and each literal is compared
    // where they put it. Two masks of 64 bytes: the entry's start, and the aspects from the
    // first one's value on. Takes only what the byte-by-byte reading takes, with the same
    // values; anything else (a longer number, fewer bytes left) is left to it.
    bool MaskedEntry(THybridData &h)
    {
        if (std::size_t(end - p) < 128)
            return false;
        // A number from bit s is as long as the zeros from s in the mask of other bytes; with a
        // one put at bit 63, a number that reaches it puts the places past the mask.
        const auto run = [](std::uint64_t others, unsigned from) {
            return unsigned(std::countr_zero((others >> (from & 63)) | std::uint64_t(1) << 63));
        };
        // The places first, then the bytes there, which lie in the mask only when the last
        // number's end does (each place is past the one before).
        const TByteBits a = ByteBits(p);
        const unsigned n0 = run(~a.number, 12), s1 = 12 + n0 + 6;
        const unsigned n1 = run(~a.number, s1), s2 = s1 + n1 + 12;
        const unsigned n2 = run(~a.number, s2), s3 = s2 + n2 + 10;
        const unsigned n3 = run(~a.number, s3), aspectsAt = s3 + n3;
        if (aspectsAt >= 63 || std::size_t(end - p) < aspectsAt + 18 + 64)
            return false;
        TAnyNumbers numbers;
        numbers.Add<0>(p + 12, n0);
        numbers.Add<1>(p + s1, n1);
        numbers.Add<2>(p + s2, n2);
        numbers.Add<3>(p + s3, n3);
        std::uint64_t differs = Differs<12>(p, "{\"HybridID\":") | Differs<6>(p + s1 - 6, ",\"CY\":") |
                                Differs<12>(p + s2 - 12, ",\"Quantity\":") |
                                Differs<10>(p + s3 - 10, ",\"Status\":") |
                                Differs<18>(p + aspectsAt, ",\"Aspects\":{\"Con\":");
        const char *const q = p + aspectsAt + 18;
        const TByteBits b = ByteBits(q);
        const unsigned n4 = run(~b.number, 0), s5 = n4 + 7;
        const unsigned n5 = run(~b.number, s5), s6 = s5 + n5 + 7;
        const unsigned n6 = run(~b.number, s6), s7 = s6 + n6 + 7;
        const unsigned n7 = run(~b.number, s7), s8 = s7 + n7 + 7;
        const unsigned n8 = run(~b.number, s8), last = s8 + n8;
        if (last >= 63)
            return false;
        numbers.Add<4>(q, n4);
        numbers.Add<5>(q + s5, n5);
        numbers.Add<6>(q + s6, n6);
        numbers.Add<7>(q + s7, n7);
        numbers.Add<8>(q + s8, n8);
        differs |= Differs<7>(q + s5 - 7, ",\"Den\":") | Differs<7>(q + s6 - 7, ",\"Mal\":") |
                   Differs<7>(q + s7 - 7, ",\"Rea\":") | Differs<7>(q + s8 - 7, ",\"Res\":") |
                   Differs<2>(q + last, "}}");
        if (differs != 0 || !numbers.Read(a, aspectsAt, b, last))
            return false;
        const std::uint32_t *const values = numbers.values;
        const std::int32_t kind = std::int32_t(values[0]), status = std::int32_t(values[3]);
        if (!IsKnownKind(kind) || status < 0 || status > 3)
            return false;
        h.HybridID = kind;
        h.CY = std::int32_t(values[1]);
        h.Quantity = std::int32_t(values[2]);
        h.Status = status;
        h.Aspects = {std::int32_t(values[4]), std::int32_t(values[5]), std::int32_t(values[6]),
                     std::int32_t(values[7]), std::int32_t(values[8])};
        p = q + last + 2;
        return true;
    }
    // Bits of the 64 bytes from `at`: those that are part of a number (a digit or a minus sign),
    // the minus signs among them and the zeros.
    struct TByteBits {
        std::uint64_t number = 0, minus = 0, zero = 0;
    };
    static TByteBits ByteBits(const char *at)
    {
        const __m128i shift = _mm_set1_epi8(char(0xB0)), below = _mm_set1_epi8(-118), dash = _mm_set1_epi8('-'),
                      zero = _mm_set1_epi8('0');
        TByteBits bits;
        for (int i = 0; i < 4; ++i) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at + 16 * i));
            const __m128i minus = _mm_cmpeq_epi8(v, dash);
            const __m128i number = _mm_or_si128(_mm_cmpgt_epi8(below, _mm_sub_epi8(v, shift)), minus);
            bits.minus |= std::uint64_t(unsigned(_mm_movemask_epi8(minus))) << (16 * i);
            bits.zero |= std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)))) << (16 * i);
            bits.number |= std::uint64_t(unsigned(_mm_movemask_epi8(number))) << (16 * i);
        }
        return bits;
    }
    // Whether the numbers of a mask, in the bits of `range`, break the rules: a minus sign only
    // first and before a digit, a leading zero only as zero itself. The numbers end before the
    // mask's last byte, so each byte's next one is in the mask.
    static bool Malformed(const TByteBits &bits, std::uint64_t range)
    {
        const std::uint64_t minus = bits.minus & range, digits = bits.number & ~bits.minus;
        const std::uint64_t firstDigits = digits & ~(digits << 1);
        return ((minus & (bits.number << 1)) | (minus & ~(digits >> 1)) |
                (bits.zero & firstDigits & (digits >> 1) & range)) != 0;
    }
    // Any numbers: their rules are checked on the masks, their values read one by one.
    struct TAnyNumbers {
        std::uint32_t values[9];
        const char *from[9];
        unsigned length[9];

        template <int I>
        void Add(const char *at, unsigned n)
        {
            from[I] = at;
            length[I] = n;
        }
        // Past its numbers, the bytes of a mask are no concern.
        bool Read(const TByteBits &a, unsigned aEnd, const TByteBits &b, unsigned bEnd)
        {
            if (Malformed(a, (std::uint64_t(1) << aEnd) - 1) || Malformed(b, (std::uint64_t(1) << bEnd) - 1))
                return false;
            for (int i = 0; i < 9; ++i) {
                const bool negative = *from[i] == '-';
                const std::size_t n = length[i] - negative;
                if (n == 0 || n > 10)
                    return false;
                const std::uint64_t value = DigitsValue(from[i] + negative, n);
                values[i] = std::uint32_t(negative ? 0 - value : value);
            }
            return true;
        }
    };
    // Not zero when the bytes at `at` differ from text; compared a word at a time.
    template <std::size_t n, std::size_t N>
    static std::uint64_t Differs(const char *at, const char (&text)[N])
    {
        static_assert(n == N - 1);
        return DiffersAt<n>(at, text);
    }
    template <std::size_t n>
    static std::uint64_t DiffersAt(const char *at, const char *text)
    {
        static_assert(n >= 2 && n <= 24);
        if constexpr (n > 16) {
            return DiffersAt<8>(at, text) | DiffersAt<8>(at + 8, text + 8) | DiffersAt<n - 16>(at + 16, text + 16);
        } else if constexpr (n >= 8) {
            return (Load<std::uint64_t>(at) ^ Load<std::uint64_t>(text)) |
                   (Load<std::uint64_t>(at + n - 8) ^ Load<std::uint64_t>(text + n - 8));
        } else if constexpr (n >= 4) {
            return (Load<std::uint32_t>(at) ^ Load<std::uint32_t>(text)) |
                   (Load<std::uint32_t>(at + n - 4) ^ Load<std::uint32_t>(text + n - 4));
        } else {
            return (Load<std::uint16_t>(at) ^ Load<std::uint16_t>(text)) |
                   (Load<std::uint16_t>(at + n - 2) ^ Load<std::uint16_t>(text + n - 2));
        }
    }
#endif
};

// Exactly `count` entries in the written form, and nothing else.
bool ReadWrittenForm(std::string_view piece, THybridData *out, std::size_t count)
{
    TWrittenForm form{piece.data(), piece.data() + piece.size()};
    for (std::size_t i = 0; i < count; ++i)
        if ((i > 0 && !form.Literal(",")) || !form.Entry(out[i]))
            return false;
    return form.p == form.end;
}

void RunJob(TChunkJob &job, TChunkParser &parser)
{
    const std::string_view piece(job.begin, job.size);
    const bool entriesMatter = job.list->role != TListRole::NotHybrids;
    // Counted while the piece's records are at hand.
    const auto countKinds = [&job] {
        job.kinds = {};
        const THybridData *records = job.list->records.data() + job.offset;
        for (std::size_t i = 0; i < job.count; ++i)
            ++job.kinds[std::size_t(records[i].HybridID)];
    };
    if (entriesMatter && job.expected > 0 &&
        ReadWrittenForm(piece, job.list->records.data() + job.offset, job.expected)) {
        job.valid = job.entriesOk = true;
        job.count = job.expected;
        countKinds();
        return;
    }
    dom::array chunk;
    job.valid = parser.Parse(piece, chunk) && !(chunk.size() == 0 && job.mustHoldEntries) &&
                chunk.size() <= job.expected;
    job.count = job.valid ? chunk.size() : 0;
    job.entriesOk = job.valid;
    if (job.valid && entriesMatter) {
        THybridData *out = job.list->records.data() + job.offset;
        for (const dom::element element : chunk)
            if (!ReadEntry(element, *out++)) {
                job.entriesOk = false;
                break;
            }
        if (job.entriesOk)
            countKinds();
    }
}

// Each thread keeps its parser from read to read: allocating one costs more than a small read.
TChunkParser &ThreadParser()
{
    thread_local TChunkParser parser;
    return parser;
}

void SafeRun(TChunkJob &job)
{
    TChunkParser &parser = ThreadParser();
    try {
        RunJob(job, parser);
    } catch (const std::bad_alloc &) {
        job.valid = false; // no memory for the piece: the text is not read at all
    }
    parser.Trim();
}

using TClock = std::chrono::steady_clock;

// Helper threads shared by every read, started when a read first needs them and kept for the
// life of the process: starting threads for each read cost more than a small read takes. One
// read at a time uses them; a read that finds them busy works alone, with the same answer.
// A helper waits for the next batch by spinning, pausing the processor, then sleeps on an
// atomic until woken. It spins long only through a large read (its batches follow each other
// faster than a sleeping thread wakes up); otherwise it sleeps almost at once: a spinning
// thread costs a processor, and every processor the process runs on takes part in each change
// to its memory map.
class TParsePool {
public:
    // Never destroyed: its helpers may still wait for work when the process ends.
    static TParsePool &Shared()
    {
        static TParsePool *const pool = new TParsePool;
        return *pool;
    }

    // Wakes up to `helpers` threads ahead of a large read's first batch, so that they are
    // there when it comes, and keeps them spinning between its batches until Cool(). Whether
    // it did.
    bool Warm(unsigned helpers)
    {
        {
            const std::unique_lock busy(m_runMutex, std::try_to_lock);
            if (!busy || Start(std::min(helpers, MaxHelpers)) == 0)
                return false;
        }
        m_warmReads.fetch_add(1);
        m_warmUntil.store((TClock::now() + WarmTime).time_since_epoch().count());
        Signal(helpers);
        return true;
    }
    // Helpers not asleep now: spinning for the next batch, or at work on one.
    unsigned Awake()
    {
        const std::unique_lock busy(m_runMutex, std::try_to_lock);
        return busy ? m_started - std::min(m_started, m_sleepers.load()) : 0;
    }
    // Ends what Warm began. The helpers sleep once the last warm read is done: spinning on, they
    // would keep from their processors the threads that take over the list just read.
    void Cool()
    {
        if (m_warmReads.fetch_sub(1) == 1)
            m_warmUntil.store(TClock::now().time_since_epoch().count());
    }

    // Calls task(i) for every i below count, on the calling thread and up to `helpers` others.
    template <class Task>
    void Run(std::size_t count, unsigned helpers, const Task &task)
    {
        std::unique_lock busy(m_runMutex, std::defer_lock);
        if (helpers > 0 && count > 1 && count <= IndexMask && busy.try_lock())
            helpers = Start(std::min(helpers, MaxHelpers));
        else
            helpers = 0;
        if (helpers == 0) {
            for (std::size_t i = 0; i < count; ++i)
                task(i);
            return;
        }
        m_call.store([](const void *t, std::size_t i) { (*static_cast<const Task *>(t))(i); },
                     std::memory_order_relaxed);
        m_task.store(&task, std::memory_order_relaxed);
        m_done.store(0, std::memory_order_relaxed);
        // The batch's size and its first index, after what the helpers read.
        m_next.store(std::uint64_t(count) << CountShift, std::memory_order_release);
        // A new tag and `helpers` seats.
        m_tag = (m_tag + 1) & 0xFFFF;
        m_gate.store(m_tag << TagShift | helpers << SeatShift, std::memory_order_release);
        Signal(helpers);
        Work();
        m_gate.fetch_and(~SeatMask, std::memory_order_relaxed);
        // Done when every index is. A helper that the system holds back between two indices,
        // or before its first, is not waited for: it finds none left, or takes one of a later
        // batch as that batch's own.
        const TClock::time_point until = TClock::now() + Linger;
        for (unsigned n = 1;; ++n) {
            const std::uint32_t done = m_done.load(std::memory_order_acquire);
            if (done == count)
                break;
            if (n % 64 == 0 && TClock::now() > until)
                m_done.wait(done, std::memory_order_acquire);
            else
                Pause();
        }
    }

private:
    // The gate: the batch's tag and its free seats, in one word.
    static constexpr std::uint32_t TagShift = 16, SeatShift = 8, SeatMask = 0xFF << SeatShift;
    // The next index and the batch's size in one word, so that taking an index tells in the
    // same step whether it is in the batch.
    static constexpr unsigned CountShift = 32;
    static constexpr std::uint64_t IndexMask = 0x7FFFFFFF;
    static constexpr unsigned MaxHelpers = 0xFF;

    static void Pause()
    {
#ifdef QRN_SSE2
        _mm_pause();
#endif
    }
    // Starts helpers up to the number asked for; returns how many there are.
    unsigned Start(unsigned wanted)
    {
        try {
            for (; m_started < wanted; ++m_started)
                std::thread([this] { Help(); }).detach();
        } catch (const std::system_error &) {
            // No more threads to be had: the ones there are do the work.
        }
        return std::min(wanted, m_started);
    }
    // Tells the helpers that something changed, and wakes up to `wanted` of those asleep.
    void Signal(unsigned wanted)
    {
        m_signal.fetch_add(1);
        const unsigned sleeping = m_sleepers.load();
        if (sleeping == 0)
            return;
        if (wanted >= sleeping) {
            m_signal.notify_all();
        } else {
            for (; wanted > 0; --wanted)
                m_signal.notify_one();
        }
    }
    void Work()
    {
        for (;;) {
            const std::uint64_t next = m_next.fetch_add(1, std::memory_order_acquire);
            const std::uint64_t i = next & IndexMask, count = next >> CountShift;
            if (i >= count)
                return;
            m_call.load(std::memory_order_relaxed)(m_task.load(std::memory_order_relaxed), std::size_t(i));
            if (m_done.fetch_add(1, std::memory_order_release) + 1 == count)
                m_done.notify_one();
        }
    }
    // A seat in the batch at the gate, unless this thread had one in it already.
    bool Join(std::uint32_t &lastTag)
    {
        std::uint32_t gate = m_gate.load(std::memory_order_relaxed);
        while ((gate & SeatMask) != 0 && gate >> TagShift != lastTag)
            if (m_gate.compare_exchange_weak(gate, gate - (1u << SeatShift), std::memory_order_acquire,
                                             std::memory_order_relaxed)) {
                lastTag = gate >> TagShift;
                return true;
            }
        return false;
    }
    void Help()
    {
        std::uint32_t seen = m_signal.load(), lastTag = 0x10000; // no tag yet
        for (;;) {
            if (Join(lastTag))
                Work();
            // Between the batches of a small read a helper only looks a few times before it
            // sleeps: on a busy machine a spinning helper takes a processor from a thread with
            // work, which cost more than waking it for each batch.
            const TClock::time_point from = TClock::now();
            for (unsigned n = 1; m_signal.load(std::memory_order_relaxed) == seen; ++n) {
                Pause();
                if (n % 64 == 0 && TClock::now() > SpinUntil(from)) {
                    m_sleepers.fetch_add(1);
                    m_signal.wait(seen);
                    m_sleepers.fetch_sub(1);
                    break;
                }
            }
            seen = m_signal.load(std::memory_order_acquire);
        }
    }

    // Asked anew while a helper spins, so that the end of the last large read puts it to sleep
    // at once: taken before, the end showed only once the read's whole warm time had passed,
    // and up to 14 helpers spun on for milliseconds beside the threads that take the list over.
    TClock::time_point SpinUntil(TClock::time_point from) const
    {
        if (m_warmReads.load(std::memory_order_relaxed) == 0)
            return from;
        return std::max(from + Linger, TClock::time_point(TClock::duration(m_warmUntil.load(std::memory_order_relaxed))));
    }

    // How long a helper spins for the next batch of a large read before it sleeps (and the
    // reading thread for helpers still at work), and how long one woken ahead of a large read
    // spins for its first.
    static constexpr auto Linger = std::chrono::microseconds(500), WarmTime = std::chrono::microseconds(3000);

    std::mutex m_runMutex; // held by the read whose batch runs
    unsigned m_started = 0;
    // The batch, set before its first index is given out.
    std::atomic<void (*)(const void *task, std::size_t i)> m_call{nullptr};
    std::atomic<const void *> m_task{nullptr};
    std::uint32_t m_tag = 0;
    alignas(64) std::atomic<std::uint64_t> m_next{0};
    alignas(64) std::atomic<std::uint32_t> m_done{0}; // indices of the batch done
    alignas(64) std::atomic<std::uint32_t> m_gate{0};
    alignas(64) std::atomic<std::uint32_t> m_signal{0};
    std::atomic<unsigned> m_sleepers{0}, m_warmReads{0};
    std::atomic<TClock::rep> m_warmUntil{0};
};

// One thread's share of a run of entries in the written form.
struct alignas(64) TRunPart { // cache lines of its own per thread
    THybridDataArray records;
    const char *stop = nullptr; // after the last comma taken, or at the list's end
    bool listEnd = false;
    std::array<std::uint32_t, HybridKindCount> kinds{}; // of the records
};

// The window, the shares' records and the rest of a read's working memory, kept from one read
// to the next: memory first touched costs a page fault per 4 KB, which at 100k entries took
// longer than the parsing itself, and small reads (as fuzzing makes) would spend much of their
// time allocating. One read at a time uses the kept ones; a read that finds them taken has its
// own.
struct TReadBuffers {
    std::vector<char> window; // as large as the largest window since; a read uses a part of it
    std::vector<TRunPart> runParts;
    std::vector<TRunPart> shares; // those of a text read whole
    std::vector<TRunPart *> chain;
    std::unique_ptr<std::atomic<unsigned char>[]> sliceStates;
    std::size_t sliceStateCount = 0;
    std::vector<std::size_t> shareBegins, placeOffsets;
    std::vector<char> shareDone;
    std::string outer;
    std::vector<std::unique_ptr<TListState>> lists, spareLists;
    std::vector<TChunkJob> jobs;
    std::vector<std::size_t> runStarts, runOffsets;
    std::vector<qint64> sliceGot;

    // A list state as a new one is, from the spare ones if there are any.
    std::unique_ptr<TListState> NewList()
    {
        if (spareLists.empty())
            return std::make_unique<TListState>();
        std::unique_ptr<TListState> list = std::move(spareLists.back());
        spareLists.pop_back();
        return list;
    }
    // The read's lists become spare, empty; what a window grown for one huge entry, shares of a
    // huge run or a huge outer document hold is let go.
    void Trim()
    {
        for (std::unique_ptr<TListState> &list : lists) {
            if (spareLists.size() == KeptLists)
                break;
            *list = TListState{}; // its records are the list read, or no longer needed
            spareLists.push_back(std::move(list));
        }
        lists.clear();
        if (window.size() > std::max(DefaultWindowBytes, WholeTextBytes + 1) + WindowPadding)
            std::vector<char>().swap(window);
        for (std::vector<TRunPart> *parts : {&runParts, &shares})
            for (TRunPart &part : *parts)
                if (part.records.capacity() > KeptShareEntries)
                    THybridDataArray().swap(part.records);
        if (outer.capacity() > KeptOuterBytes)
            std::string().swap(outer);
        if (jobs.capacity() > KeptShareEntries)
            std::vector<TChunkJob>().swap(jobs);
    }
    static constexpr std::size_t KeptShareEntries = DefaultWindowBytes / ShortestWrittenEntry;
    static constexpr std::size_t KeptOuterBytes = std::size_t(256) << 10, KeptLists = 64;
};

class TKeptBuffers {
public:
    // The kept buffers, or nothing while another read has them.
    static TReadBuffers *Take()
    {
        TKeptBuffers &kept = Shared();
        return kept.m_taken.exchange(true, std::memory_order_acquire) ? nullptr : &kept.m_buffers;
    }
    static void Give() { Shared().m_taken.store(false, std::memory_order_release); }

private:
    static TKeptBuffers &Shared()
    {
        static TKeptBuffers *const kept = new TKeptBuffers; // never destroyed, like the pool
        return *kept;
    }
    std::atomic<bool> m_taken{false};
    TReadBuffers m_buffers;
};

// Parses a whole document (the outer one of a read, or a whole text); kept by the thread as the
// pieces' parsers are, unless a huge document grew it.
dom::parser &WholeParser()
{
    thread_local dom::parser parser;
    return parser;
}
void TrimWholeParser()
{
    dom::parser &parser = WholeParser();
    if (parser.capacity() > TChunkParser::KeptCapacity)
        parser = dom::parser();
}

// The window, the outer document and the lists, fed by the carver.
class TStreamReader {
public:
    TStreamReader(const THybridsReadOptions &options, bool exactThreads)
        : m_options(options), m_exactThreads(exactThreads), m_carver(options.entriesPerChunk, *this),
          m_kept(TKeptBuffers::Take()), m_buffers(m_kept ? *m_kept : m_ownBuffers), m_window(m_buffers.window),
          m_runParts(m_buffers.runParts), m_outer(m_buffers.outer), m_lists(m_buffers.lists), m_jobs(m_buffers.jobs),
          m_runStarts(m_buffers.runStarts), m_runOffsets(m_buffers.runOffsets), m_sliceGot(m_buffers.sliceGot),
          m_shares(m_buffers.shares), m_chain(m_buffers.chain), m_sliceStates(m_buffers.sliceStates),
          m_shareBegins(m_buffers.shareBegins), m_shareDone(m_buffers.shareDone), m_placeOffsets(m_buffers.placeOffsets)
    {
        m_outer.clear();
        m_jobs.clear();
        m_chain.clear();
    }
    ~TStreamReader()
    {
        m_buffers.Trim();
        if (m_kept)
            TKeptBuffers::Give();
    }
    TStreamReader(const TStreamReader &) = delete;
    TStreamReader &operator=(const TStreamReader &) = delete;

    std::optional<THybridDataArray> Read(const TReadSome &readSome)
    {
        // A window never needs to be larger than the text it holds; a text that turns out
        // longer than announced only makes it grow.
        std::size_t window = std::max<std::size_t>(m_options.windowBytes, 16);
        if (m_options.sizeHint > 0)
            window = std::min(window, std::max<std::size_t>(m_options.sizeHint + 1, 16));
        m_windowSize = window + WindowPadding;
        if (m_window.size() < m_windowSize)
            m_window.resize(m_windowSize);
        bool first = true;
        for (;;) {
            if (m_filled == m_windowSize - WindowPadding)
                Compact();
            const qint64 got = Fill(readSome);
            if (got < 0)
                return std::nullopt;
            m_filled += std::size_t(got);
            if (first) {
                // The mark may arrive in pieces; hold back until three bytes are there.
                if (got > 0 && m_filled < 3 && std::memcmp(m_window.data(), "\xEF\xBB\xBF", m_filled) == 0)
                    continue;
                first = false;
                if (m_filled >= 3 && std::memcmp(m_window.data(), "\xEF\xBB\xBF", 3) == 0)
                    m_scanned = m_outerFrom = 3;
            }
            std::memset(m_window.data() + m_filled, 0, WindowPadding);
            m_atEnd = got == 0;
            const std::optional<std::size_t> scanned = m_carver.Scan(m_window.data(), m_scanned, m_filled);
            if (!scanned)
                return std::nullopt;
            m_scanned = *scanned;
            if (!m_carver.InList()) {
                m_outer.append(m_window.data() + m_outerFrom, m_filled - m_outerFrom);
                m_outerFrom = m_filled;
            }
            if (!RunJobs())
                return std::nullopt;
            if (got == 0)
                break;
        }
        if (m_carver.InList() || m_outer.empty())
            return std::nullopt;
        return Finish();
    }

    // Reads into the window after its data. By position, a large window is read in slices on
    // several threads; a slice counts only when those before it were read whole, so the bytes
    // are those that one read after the other would give.
    qint64 Fill(const TReadSome &readSome)
    {
        char *const to = m_window.data() + m_filled;
        const std::size_t room = m_windowSize - WindowPadding - m_filled;
        if (!m_options.readAt)
            return readSome(to, qint64(room));
        if (m_readFrom == 0 && m_filled == 0 && m_options.sizeHint > 0 && room >= m_options.sizeHint)
            return FillWhole();
        // Threads copy only what a text of known size still holds, when that is much; the slices
        // a thread count asked for cuts a small window into are read one after the other.
        const std::size_t rest = std::size_t(std::max<qint64>(0, qint64(m_options.sizeHint) - m_readFrom));
        const std::size_t large = std::min(room, rest);
        const std::size_t slices = std::max<std::size_t>(
            1, std::min<std::size_t>(m_options.threads, m_exactThreads ? room : large / MinBytesPerReader));
        const std::size_t each = room / slices;
        const auto sliceSize = [&](std::size_t k) { return k + 1 == slices ? room - k * each : each; };
        m_sliceGot.assign(slices, 0);
        const std::size_t helpers = large >= 2 * MinBytesPerReader ? slices - 1 : 0;
        TParsePool::Shared().Run(slices, unsigned(helpers), [&](std::size_t k) {
            m_sliceGot[k] = m_options.readAt(to + k * each, qint64(sliceSize(k)), m_readFrom + qint64(k * each));
        });
        qint64 got = 0;
        for (std::size_t k = 0; k < slices; ++k) {
            if (m_sliceGot[k] < 0)
                return -1;
            got += m_sliceGot[k];
            if (std::size_t(m_sliceGot[k]) != sliceSize(k))
                break; // the text ends there, or the rest comes with the next fill
        }
        m_readFrom += got;
        return got;
    }

    // The whole text of known size, read into the window share by share on several threads.
    // Each thread that reads a share also reads the entries in the written form that start in
    // it, while its bytes are in that thread's cache; a run that starts where one of them does
    // takes them as they are (see Run). The text counts as for Fill: only when every share
    // before one came back whole.
    qint64 FillWhole()
    {
        const std::size_t size = m_options.sizeHint;
        // Read past by the shares' last entries, never written by a read, and no part of the text.
        std::memset(m_window.data() + size, 0, m_windowSize - size);
        std::size_t shares = m_exactThreads ? 2 * std::size_t(m_options.threads)
                                            : std::clamp<std::size_t>(size / ShareBytes, 1, 16 * m_options.threads);
        shares = std::min(shares, size);
        m_shareCount = shares;
        m_shareSize = size / shares;
        m_sliceGot.assign(shares, 0);
        if (m_buffers.sliceStateCount < shares) {
            m_sliceStates = std::make_unique<std::atomic<unsigned char>[]>(shares);
            m_buffers.sliceStateCount = shares;
        }
        for (std::size_t k = 0; k < shares; ++k)
            m_sliceStates[k].store(0, std::memory_order_relaxed);
        m_shareBegins.assign(shares, NoShare);
        if (m_shares.size() < shares)
            m_shares.resize(shares);
        m_shareDone.assign(shares, 0);
        m_placeOffsets.assign(shares, 0);
        std::size_t helpers = std::min<std::size_t>(m_options.threads - 1, shares - 1);
        if (!m_exactThreads)
            helpers = std::min(helpers, size / MinBytesPerThread);
        // First the room for the list, made while the others read shares. Its memory is taken
        // on this thread, which most likely freed the last list read, so that its pages are
        // there already whichever thread fills it.
        try {
            m_room.reserve(m_options.sizeHint / ShortestWrittenEntry + 1);
        } catch (const std::bad_alloc &) {
            // MakeRoom finds there is no room
        }
        TParsePool::Shared().Run(shares + 1, unsigned(helpers), [this](std::size_t task) {
            if (task == 0) {
                MakeRoom();
            } else {
                ReadShare(task - 1);
                Place(task - 1);
            }
        });
        qint64 got = 0;
        bool whole = true;
        for (std::size_t k = 0; k < shares; ++k) {
            if (m_sliceGot[k] < 0)
                return -1;
            got += m_sliceGot[k];
            if (std::size_t(m_sliceGot[k]) != SliceEnd(k) - k * m_shareSize) {
                whole = false;
                break;
            }
        }
        m_readFrom += got;
        m_sharesRead = whole;
        return got;
    }

    // Carver events, at indices into the window. ListBegin tells whether the list's entries
    // are kept, and so may be read in runs.
    bool ListBegin(std::size_t open, TListRole role)
    {
        m_outer.append(m_window.data() + m_outerFrom, open + 1 - m_outerFrom);
        m_lists.push_back(m_buffers.NewList());
        TListState &list = *m_lists.back();
        list.role = role;
        if (role == TListRole::Hybrids && m_options.sizeHint > 0 && m_room.empty())
            list.records.reserve(m_options.sizeHint / ShortestWrittenEntry + 1);
        m_pieceFrom = open + 1;
        m_runAtPiece = role != TListRole::NotHybrids;
        return m_runAtPiece;
    }
    void Cut(std::size_t comma)
    {
        m_lists.back()->hasCuts = true;
        AddJob(comma, true, m_options.entriesPerChunk);
        m_runAtPiece = true;
    }
    bool RunAt(std::size_t at) const { return m_runAtPiece && at == m_pieceFrom && m_lists.back()->entriesOk; }

    // Reads the entries from `at`, the start of a piece, for as long as they are in the
    // written form, without carving or parsing them: on several threads, each from a place
    // where the form's next entry seems to start, and each counting only when the one before
    // it ended exactly there, so the answer is the one the pieces would give. False when the
    // text is refused.
    bool Run(std::size_t at, std::size_t to, TRun &run)
    {
        m_runAtPiece = false;
        run.next = at;
        const char *const text = m_window.data();
        // Only an entry in the written form starts a run, and only then do the pieces before it
        // have to be parsed first.
        THybridData first;
        TWrittenForm form{text + at, text + to};
        if (!form.Entry(first) || form.p == text + to || (*form.p != ',' && *form.p != ']')) {
            if (!m_atEnd && to - at <= MaxEntrySize)
                run.waitForMore = m_runAtPiece = true; // it may be cut off by the window's end
            return true;
        }
        if (!RunJobs())
            return false; // pieces carved before the run hold earlier entries, and go first
        TListState &list = *m_lists.back();
        if (!list.entriesOk)
            return true;
        const bool fromShares = m_sharesRead && to == m_options.sizeHint;
        if (fromShares)
            ChainShares(at, to);
        else
            ReadRunParts(at, to);
        // The room holds the shares from the first on as they chain.
        const bool placed = fromShares && m_shareBegins[0] == at;
        const std::size_t parts = m_chain.size();
        const unsigned helpers = unsigned(std::min<std::size_t>(parts, m_options.threads) - 1);
        // Each part counts only when the one before it ended exactly where it starts.
        std::size_t taken = 0, entries = 0;
        while (taken < parts) {
            const TRunPart &part = *m_chain[taken++];
            entries += part.records.size();
            run.next = std::size_t(part.stop - text);
            if (part.listEnd || run.next != m_runStarts[taken])
                break;
        }
        for (std::size_t k = 0; k < taken; ++k)
            list.Counted(m_chain[k]->records.size(), m_chain[k]->kinds);
        if (placed && list.records.empty() && m_placedParts == taken && !m_room.empty()) {
            // The shares taken are in the room already, in order.
            list.records = std::move(m_room);
            list.records.resize(entries);
        } else {
            TakeRoom(list);
            const std::size_t offset = list.records.size();
            list.records.resize(offset + entries);
            m_runOffsets.assign(1, offset);
            for (std::size_t k = 0; k < taken; ++k)
                m_runOffsets.push_back(m_runOffsets.back() + m_chain[k]->records.size());
            // Copied on the threads too when there is enough to copy.
            const unsigned copiers = m_exactThreads || entries >= MinBytesPerThread / 8 ? helpers : 0;
            TParsePool::Shared().Run(taken, copiers, [&](std::size_t k) {
                const THybridDataArray &records = m_chain[k]->records;
                std::copy(records.begin(), records.end(), list.records.begin() + std::ptrdiff_t(m_runOffsets[k]));
            });
        }
        if (m_chain[taken - 1]->listEnd) {
            run.listEnd = true;
            m_outerFrom = run.next;
            return true;
        }
        if (run.next != at) {
            list.hasCuts = true; // the piece that follows has a comma before it
            m_pieceFrom = run.next;
        }
        // An entry cut off by the window's end is read when the rest of it has come.
        if (!m_atEnd && to - run.next <= MaxEntrySize) {
            run.waitForMore = true;
            m_runAtPiece = true;
        }
        return true;
    }
    // commas: those of the list's own level in its last piece.
    void ListEnd(std::size_t close, std::size_t commas)
    {
        AddJob(close, m_lists.back()->hasCuts, commas + 1);
        m_outerFrom = close;
    }

private:
    // The parts of a run from `at`, cut where the form's next entry seems to start and read on
    // several threads. More parts than threads, so that a thread the system holds back delays
    // the run by a small part only.
    void ReadRunParts(std::size_t at, std::size_t to)
    {
        const char *const text = m_window.data();
        const std::size_t bytes = to - at;
        std::size_t parts = m_exactThreads
                                ? m_options.threads
                                : std::clamp<std::size_t>(bytes / MinBytesPerThread, 1, 4 * m_options.threads);
        m_runStarts.assign(1, at);
        const std::string_view window(text, to);
        for (std::size_t k = 1; k < parts; ++k) {
            const std::size_t found = window.find(EntryMark, std::max(at + bytes / parts * k, m_runStarts.back()));
            if (found == std::string_view::npos)
                break;
            m_runStarts.push_back(found + 1);
        }
        parts = m_runStarts.size();
        m_runStarts.push_back(to);
        if (m_runParts.size() < parts)
            m_runParts.resize(parts);
        const unsigned helpers = unsigned(std::min<std::size_t>(parts, m_options.threads) - 1);
        TParsePool::Shared().Run(parts, helpers, [&](std::size_t k) {
            ReadRun(text + m_runStarts[k], text + m_runStarts[k + 1], text + to, m_runParts[k]);
        });
        m_chain.clear();
        for (std::size_t k = 0; k < parts; ++k)
            m_chain.push_back(&m_runParts[k]);
    }

    // The same parts from the shares already read: from the first share whose entries start at
    // or after `at`; the entries before that start, if any, are read here.
    void ChainShares(std::size_t at, std::size_t to)
    {
        std::size_t k = 0;
        while (k < m_shareCount && (m_shareBegins[k] == NoShare || m_shareBegins[k] < at))
            ++k;
        m_chain.clear();
        m_runStarts.clear();
        if (k == m_shareCount || m_shareBegins[k] != at) {
            if (m_runParts.empty())
                m_runParts.resize(1);
            const char *const text = m_window.data();
            ReadRun(text + at, text + (k < m_shareCount ? m_shareBegins[k] : to), text + to, m_runParts[0]);
            m_chain.push_back(&m_runParts[0]);
            m_runStarts.push_back(at);
        }
        for (; k < m_shareCount; ++k)
            if (m_shareBegins[k] != NoShare) {
                m_chain.push_back(&m_shares[k]);
                m_runStarts.push_back(m_shareBegins[k]);
            }
        m_runStarts.push_back(to);
    }

    std::size_t SliceEnd(std::size_t k) const
    {
        return k + 1 == m_shareCount ? m_options.sizeHint : (k + 1) * m_shareSize;
    }
    // Reads share k's bytes into the window unless another thread has; then they are there.
    void ReadSlice(std::size_t k)
    {
        std::atomic<unsigned char> &state = m_sliceStates[k];
        unsigned char unread = 0;
        if (state.compare_exchange_strong(unread, 1, std::memory_order_acquire)) {
            const std::size_t from = k * m_shareSize;
            m_sliceGot[k] = m_options.readAt(m_window.data() + from, qint64(SliceEnd(k) - from), qint64(from));
            state.store(2, std::memory_order_release);
            return;
        }
        // The thread that reads them is copying them now, for some microseconds; yielding the
        // processor meanwhile could keep this thread off it for a whole time slice.
        while (state.load(std::memory_order_acquire) != 2) {
#ifdef QRN_SSE2
            _mm_pause();
#endif
        }
    }
    // Where share k's first entry seems to start: at the first entry's opening for the first
    // share, after the first comma before one for the others. Only a mark that lies in the
    // share, short of its last 32 bytes, counts, so that the share before reads up to it
    // without reading past the share.
    std::size_t ShareBegin(std::size_t k) const
    {
        const std::size_t from = k * m_shareSize, end = SliceEnd(k);
        if (end < from + 32)
            return NoShare;
        const std::string_view mark = k == 0 ? EntryMark.substr(1) : EntryMark;
        const std::size_t found = std::string_view(m_window.data() + from, end - 32 - from).find(mark);
        return found == std::string_view::npos ? NoShare : from + found + (k == 0 ? 0 : 1);
    }
    // Share k read, and its entries in the written form up to where share k + 1's start, or as
    // far as its bytes and those of share k + 1 go. Its own bytes first: by the time its last
    // entry needs the next share's bytes, another thread has mostly read them.
    void ReadShare(std::size_t k)
    {
        ReadSlice(k);
        const std::size_t begin = ShareBegin(k);
        if (begin == NoShare)
            return;
        const char *const text = m_window.data();
        TRunPart &part = m_shares[k];
        if (k + 1 == m_shareCount) {
            ReadRun(text + begin, text + m_options.sizeHint, text + m_options.sizeHint, part);
        } else {
            // Sixteen bytes past a limit are read; past the last share, they are the padding.
            const std::size_t own = SliceEnd(k);
            ReadRun(text + begin, text + own, text + own - 16, part, own + MaxEntrySize - begin);
            ReadSlice(k + 1);
            const std::size_t limit = k + 2 < m_shareCount ? SliceEnd(k + 1) - 16 : m_options.sizeHint;
            const std::size_t next = ShareBegin(k + 1);
            GoOnRun(text + (next == NoShare ? limit : next), text + limit, part);
        }
        m_shareBegins[k] = begin;
    }

    // Room for as many entries as the text can hold in the written form, made on a helper so
    // that the list's memory is not filled on the reading thread once the shares are read.
    void MakeRoom()
    {
        try {
            m_room.resize(m_options.sizeHint / ShortestWrittenEntry + 1);
        } catch (const std::bad_alloc &) {
            THybridDataArray().swap(m_room);
            return; // the records are copied after the shares, as those of any run
        }
        Place(NoShare);
    }
    // Share k is read (NoShare: the room is made). The shares read so far that chain from the
    // first, each starting where the one before it stopped, as a run takes them, are copied
    // into the room by the thread that finds them there; the last one's records thus wait
    // only for their own copy.
    void Place(std::size_t k)
    {
        std::size_t from = 0, to = 0;
        {
            const std::lock_guard lock(m_placeMutex);
            if (k == NoShare)
                m_roomMade = true;
            else
                m_shareDone[k] = 1;
            if (!m_roomMade)
                return;
            from = m_placeNext;
            for (; m_placeNext < m_shareCount && m_shareDone[m_placeNext] && !m_placeStopped; ++m_placeNext) {
                const std::size_t s = m_placeNext;
                if (m_shareBegins[s] == NoShare)
                    continue;
                const TRunPart &part = m_shares[s];
                if ((m_placedParts > 0 && m_shareBegins[s] != m_placeStop) ||
                    m_placedEntries + part.records.size() > m_room.size()) {
                    m_placeStopped = true;
                    break;
                }
                m_placeOffsets[s] = m_placedEntries;
                m_placedEntries += part.records.size();
                ++m_placedParts;
                m_placeStop = std::size_t(part.stop - m_window.data());
                m_placeStopped = part.listEnd;
            }
            to = m_placeNext;
        }
        for (std::size_t s = from; s < to; ++s)
            if (m_shareBegins[s] != NoShare)
                std::copy(m_shares[s].records.begin(), m_shares[s].records.end(),
                          m_room.begin() + std::ptrdiff_t(m_placeOffsets[s]));
    }

    // A list not yet given room takes the room made for the text, if not its records.
    void TakeRoom(TListState &list)
    {
        if (list.records.capacity() == 0 && !m_room.empty()) {
            list.records = std::move(m_room);
            list.records.clear();
        }
    }

    // One thread's share of a run: entries while they are in the written form and end in a comma
    // or the list's end, from p until end is reached; limit ends the bytes there are. Room is
    // made for the entries of `bytes` (0: up to end).
    static void ReadRun(const char *p, const char *end, const char *limit, TRunPart &part, std::size_t bytes = 0)
    {
        part.records.clear(); // its room is kept from the last run
        part.stop = p;
        part.listEnd = false;
        part.kinds = {};
        try {
            part.records.reserve((bytes > 0 ? bytes : std::size_t(end - p)) / ShortestWrittenEntry + 1);
        } catch (const std::bad_alloc &) {
            return; // the pieces read it all, and refuse it if need be
        }
        GoOnRun(end, limit, part);
    }
    // The same run from where it stopped, up to a later end or limit.
    static void GoOnRun(const char *end, const char *limit, TRunPart &part)
    {
        if (part.listEnd)
            return;
        THybridDataArray &records = part.records;
        try {
            TWrittenForm form{part.stop, limit};
            THybridData h;
            while (form.p < end && form.Entry(h) && form.p != limit && (*form.p == ',' || *form.p == ']')) {
                records.push_back(h);
                ++part.kinds[std::size_t(h.HybridID)]; // a known kind, or Entry refused it
                part.stop = form.p;
                if (*form.p == ']') {
                    part.listEnd = true;
                    break;
                }
                part.stop = ++form.p;
            }
        } catch (const std::bad_alloc &) {
            // What was read stands; the rest goes through the pieces, which refuse it if need be.
        }
    }

    // A valid piece holds its commas plus one entries (or none, as a whole empty interior);
    // the parser finds any text where that does not hold.
    void AddJob(std::size_t end, bool mustHoldEntries, std::size_t expected)
    {
        TChunkJob job;
        job.begin = m_window.data() + m_pieceFrom;
        job.size = end - m_pieceFrom;
        job.list = m_lists.back().get();
        job.mustHoldEntries = mustHoldEntries;
        job.expected = expected;
        m_jobs.push_back(job);
        m_pieceFrom = end + 1;
    }

    bool RunJobs()
    {
        if (m_jobs.empty())
            return true;
        for (TChunkJob &job : m_jobs) {
            TListState &list = *job.list;
            if (list.role != TListRole::NotHybrids && list.entriesOk) {
                TakeRoom(list);
                job.offset = list.records.size();
                list.records.resize(job.offset + job.expected);
            } else {
                job.list = &m_validateOnly;
            }
        }
        std::size_t bytes = 0;
        for (const TChunkJob &job : m_jobs)
            bytes += job.size;
        // Another thread pays for itself only on enough text; a thread count asked for (as
        // tests do) is used on any batch, so that the threaded path is what they compare.
        std::size_t helpers = std::min<std::size_t>(m_options.threads - 1, m_jobs.size() - 1);
        if (!m_exactThreads)
            helpers = std::min(helpers, bytes / MinBytesPerThread);
        TParsePool::Shared().Run(m_jobs.size(), unsigned(helpers), [this](std::size_t j) { SafeRun(m_jobs[j]); });
        for (TChunkJob &job : m_jobs) {
            if (!job.valid)
                return false; // not JSON, wherever it lies: the whole text is refused
            TListState &list = *job.list;
            if (&list == &m_validateOnly)
                continue;
            if (!job.entriesOk) {
                if (list.role == TListRole::Hybrids)
                    return false;
                list.entriesOk = false;
                list.records = {};
                list.kindRuns = {};
            } else {
                if (job.count != job.expected)
                    list.records.resize(job.offset + job.count); // only an empty list's lone piece
                list.Counted(job.count, job.kinds);
            }
        }
        m_jobs.clear();
        return true;
    }

    // Keeps the bytes still needed at the start of the window, or grows it when all are.
    void Compact()
    {
        const std::size_t keep = m_carver.InList() ? m_pieceFrom : m_outerFrom;
        if (keep == 0) {
            m_sharesRead = false;
            m_windowSize = (m_windowSize - WindowPadding) * 2 + WindowPadding;
            if (m_window.size() < m_windowSize)
                m_window.resize(m_windowSize);
            return;
        }
        m_sharesRead = false; // they lie where the bytes were
        std::memmove(m_window.data(), m_window.data() + keep, m_filled - keep);
        m_filled -= keep;
        m_scanned -= keep;
        m_pieceFrom -= std::min(m_pieceFrom, keep);
        m_outerFrom -= std::min(m_outerFrom, keep);
    }

    std::optional<THybridDataArray> Finish()
    {
        if (HasForeignWhitespace(m_outer.data(), m_outer.size()))
            BlankForeignWhitespace(m_outer.data(), m_outer.size());
        const std::size_t length = m_outer.size();
        m_outer.append(SIMDJSON_PADDING, ' ');
        dom::parser &parser = WholeParser();
        const auto trim = qScopeGuard([] { TrimWholeParser(); });
        dom::element root;
        dom::object rootObject;
        if (parser.parse(m_outer.data(), length, false).get(root) || root.get_object().get(rootObject))
            return std::nullopt;

        // The first "Hybrids" member, and which of the carved lists (one per list-valued
        // member, in order) holds its entries.
        std::optional<dom::element> value;
        std::size_t listsBefore = 0;
        for (const dom::key_value_pair member : rootObject) {
            if (member.key == "Hybrids") {
                value = member.value;
                break;
            }
            listsBefore += member.value.type() == dom::element_type::ARRAY;
        }
        if (!value)
            return std::nullopt;
        switch (value->type()) {
        case dom::element_type::OBJECT:
            if (value->get_object().value_unsafe().size() != 0)
                return std::nullopt;
            return THybridDataArray{};
        case dom::element_type::ARRAY: {
            if (listsBefore >= m_lists.size())
                return std::nullopt;
            TListState &list = *m_lists[listsBefore];
            if (list.role == TListRole::NotHybrids || !list.entriesOk)
                return std::nullopt;
            if (m_options.kindRuns)
                *m_options.kindRuns = std::move(list.kindRuns);
            return std::move(list.records);
        }
        default:
            return THybridDataArray{};
        }
    }

    const THybridsReadOptions m_options;
    const bool m_exactThreads;
    TCarver<TStreamReader> m_carver;
    TReadBuffers *const m_kept;
    TReadBuffers m_ownBuffers;
    TReadBuffers &m_buffers;
    std::vector<char> &m_window; // m_windowSize bytes of it, the last WindowPadding of them zero
    std::vector<TRunPart> &m_runParts;
    std::size_t m_windowSize = 0;
    std::size_t m_filled = 0, m_scanned = 0, m_outerFrom = 0, m_pieceFrom = 0;
    std::string &m_outer;
    std::vector<std::unique_ptr<TListState>> &m_lists;
    TListState m_validateOnly;
    std::vector<TChunkJob> &m_jobs;
    bool m_atEnd = false, m_runAtPiece = false;
    std::vector<std::size_t> &m_runStarts, &m_runOffsets;
    std::vector<qint64> &m_sliceGot;
    qint64 m_readFrom = 0; // where the next fill reads from, by position
    // A text read whole: its shares, where the entries of each start, and whether all are there.
    static constexpr std::size_t NoShare = std::size_t(-1);
    static constexpr std::string_view EntryMark = ",{\"HybridID\":";
    std::vector<TRunPart> &m_shares;
    std::vector<TRunPart *> &m_chain; // the parts of the last run, in order
    std::size_t m_shareCount = 0, m_shareSize = 0;
    std::unique_ptr<std::atomic<unsigned char>[]> &m_sliceStates; // unread, being read, read
    std::vector<std::size_t> &m_shareBegins;
    bool m_sharesRead = false;
    // The list's room, and how much of it the shares fill, as they chain from the first one.
    THybridDataArray m_room;
    std::mutex m_placeMutex; // guards what follows while the shares are read
    std::vector<char> &m_shareDone;
    std::vector<std::size_t> &m_placeOffsets;
    std::size_t m_placeNext = 0, m_placedParts = 0, m_placedEntries = 0, m_placeStop = 0;
    bool m_roomMade = false, m_placeStopped = false;
};

// The whole text parsed at once: the plainest reading, which the chunked one must equal.
std::optional<THybridDataArray> ReadWhole(std::string_view bytes)
{
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    if (bytes.empty())
        return std::nullopt;
    // The copy and the parser are kept by the thread, unless a huge text grew them.
    thread_local std::string text;
    dom::parser &parser = WholeParser();
    const auto trim = qScopeGuard([] {
        TrimWholeParser();
        if (text.capacity() > TChunkParser::KeptCapacity)
            std::string().swap(text);
    });
    text.assign(bytes);
    if (HasForeignWhitespace(text.data(), text.size()))
        BlankForeignWhitespace(text.data(), text.size());
    text.append(SIMDJSON_PADDING, ' ');
    dom::element root;
    dom::object rootObject;
    if (parser.parse(text.data(), bytes.size(), false).get(root) || root.get_object().get(rootObject))
        return std::nullopt;
    std::optional<dom::element> list;
    for (const dom::key_value_pair member : rootObject)
        if (member.key == "Hybrids") {
            list = member.value;
            break;
        }
    if (!list)
        return std::nullopt;
    THybridDataArray hybrids;
    switch (list->type()) {
    case dom::element_type::OBJECT:
        if (list->get_object().value_unsafe().size() != 0)
            return std::nullopt;
        break;
    case dom::element_type::ARRAY: {
        dom::array entries;
        if (list->get_array().get(entries))
            return std::nullopt;
        for (const dom::element element : entries) {
            THybridData h;
            if (!ReadEntry(element, h))
                return std::nullopt;
            hybrids.push_back(h);
        }
        break;
    }
    default:
        break;
    }
    return hybrids;
}

// A few cores parse while the reading thread carves; more only wait on it. A text read whole
// is read and parsed share by share on every thread, so it takes each processor that no other
// thread keeps busy now: a thread that gets none holds up the share it took.
unsigned DefaultThreads(bool readWhole)
{
    const unsigned cores = UsableCores(), usual = std::min(cores, 8u);
    const std::optional<unsigned> runnable = readWhole ? RunnableThreads() : std::nullopt;
    if (!runnable)
        return usual;
    // This thread and the pool's helpers still spinning from the last read are no others.
    const unsigned own = 1 + TParsePool::Shared().Awake();
    const unsigned others = *runnable > own ? *runnable - own : 0;
    return std::max(usual, cores > others ? cores - others : 0);
}

} // namespace

std::optional<THybridDataArray> ReadHybridsStream(const TReadSome &readSome, THybridsReadOptions options)
{
    if (options.kindRuns)
        options.kindRuns->clear();
    try {
        if (options.entriesPerChunk == 0)
            options.entriesPerChunk = DefaultEntriesPerChunk;
        const bool exactThreads = options.threads != 0;
        if (options.threads == 0)
            options.threads = DefaultThreads(options.readAt && options.sizeHint >= WarmBytes &&
                                             options.sizeHint <= WholeTextBytes);
        if (options.windowBytes == 0)
            options.windowBytes = options.readAt && options.sizeHint > 0 && options.sizeHint <= WholeTextBytes
                                      ? std::max(DefaultWindowBytes, options.sizeHint + 1)
                                      : DefaultWindowBytes;
        // The helpers take a while to wake up; for a large text they start now, while its
        // first bytes are read.
        const bool warmed =
            options.sizeHint >= WarmBytes && options.threads > 1 && TParsePool::Shared().Warm(options.threads - 1);
        const auto cool = qScopeGuard([warmed] {
            if (warmed)
                TParsePool::Shared().Cool();
        });
        TStreamReader reader(options, exactThreads);
        return reader.Read(readSome);
    } catch (const std::bad_alloc &) {
        return std::nullopt; // a list too large for the memory left is not read at all
    } catch (const std::system_error &) {
        return std::nullopt; // no thread to be had
    }
}

std::optional<THybridDataArray> ReadHybridsTextInChunks(std::string_view bytes, std::size_t entriesPerChunk,
                                                        unsigned threads, std::size_t windowBytes,
                                                        THybridKindRuns *kindRuns)
{
    if (kindRuns)
        kindRuns->clear();
    if (entriesPerChunk == 0) {
        try {
            return ReadWhole(bytes);
        } catch (const std::bad_alloc &) {
            return std::nullopt;
        }
    }
    const auto readAt = [bytes](char *to, qint64 room, qint64 from) -> qint64 {
        const std::size_t start = std::min(bytes.size(), std::size_t(from));
        const std::size_t n = std::min(bytes.size() - start, std::size_t(room));
        if (n > 0)
            std::memcpy(to, bytes.data() + start, n);
        return qint64(n);
    };
    qint64 at = 0;
    const auto readSome = [&](char *to, qint64 room) {
        const qint64 n = readAt(to, room, at);
        at += n;
        return n;
    };
    THybridsReadOptions options{entriesPerChunk, threads, windowBytes, bytes.size(), {}};
    options.kindRuns = kindRuns;
    if (threads != 1)
        options.readAt = readAt;
    return ReadHybridsStream(readSome, options);
}

std::optional<THybridDataArray> ReadHybridsText(std::string_view bytes)
{
    return ReadHybridsTextInChunks(bytes, DefaultEntriesPerChunk, 0, 0);
}

std::optional<THybridDataArray> ReadHybridsFile(const QString &path, THybridKindRuns *kindRuns)
{
    if (kindRuns)
        kindRuns->clear();
    QFile file;
    // Unbuffered: the window is the only buffer the bytes pass through.
    if (OpenForReading(file, path, TLinks::Follow, QIODevice::Unbuffered))
        return std::nullopt;
    const qint64 size = file.size();
    bool failed = false;
    THybridsReadOptions options{DefaultEntriesPerChunk, 0, 0, size > 0 ? std::size_t(size) : 0, {}};
    options.kindRuns = kindRuns;
#ifdef Q_OS_UNIX
    // A regular file (as only it is opened) is read by position, on several threads at once.
    options.readAt = [fd = file.handle()](char *to, qint64 room, qint64 at) -> qint64 {
        for (;;) {
            const ssize_t got = ::pread(fd, to, std::size_t(room), off_t(at));
            if (got >= 0 || errno != EINTR)
                return got;
        }
    };
#endif
    auto list = ReadHybridsStream(
        [&](char *to, qint64 room) {
            const qint64 got = file.read(to, room);
            failed = failed || got < 0;
            return got;
        },
        options);
    if (failed) {
        if (kindRuns)
            kindRuns->clear();
        return std::nullopt;
    }
    return list;
}

} // namespace qrn
