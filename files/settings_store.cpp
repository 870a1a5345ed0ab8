#include "files/settings_store.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "files/byte_words.h"
#include "files/save_file.h"

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace qrn {

namespace {

constexpr char WarningLine[] = ";Automatically generated file. DO NOT MODIFY!!!\r\n";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// The blanks that trimming a name takes off, as far as they are ASCII.
bool IsAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
// The same as a bit without a branch: the byte's bit in a mask of the blanks below 64, and none
// from 64 on.
[[gnu::always_inline]] inline std::uint64_t AsciiSpaceBit(char c)
{
    constexpr std::uint64_t blanks = std::uint64_t(1) << ' ' | std::uint64_t(0x1F) << '\t';
    const auto u = static_cast<unsigned char>(c);
    return (blanks >> (u & 63)) & ((std::uint64_t(u >> 6) - 1) >> 63);
}

// "0x" or "$" and upper-case hex digits without leading zeros, read as the 64-bit pattern.
std::optional<std::int64_t> HexInteger(std::string_view text)
{
    std::string_view digits;
    if (text.starts_with("0x"))
        digits = text.substr(2);
    else if (text.starts_with('$'))
        digits = text.substr(1);
    else
        return std::nullopt;
    if (digits.empty() || digits.size() > 16 || (digits.size() > 1 && digits[0] == '0'))
        return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : digits) {
        int d;
        if (IsDigit(c))
            d = c - '0';
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return std::nullopt;
        value = value << 4 | std::uint64_t(d);
    }
    return static_cast<std::int64_t>(value);
}

// A plain decimal fraction ("12.5", "-0.25"), taken as its nearest whole number.
std::optional<std::int64_t> Fraction(std::string_view text)
{
    const std::string_view body = text.starts_with('-') ? text.substr(1) : text;
    const std::size_t dot = body.find('.');
    if (dot == std::string_view::npos || dot == 0 || dot == body.size() - 1)
        return std::nullopt;
    for (std::size_t i = 0; i < body.size(); ++i)
        if (i != dot && !IsDigit(body[i]))
            return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    const double rounded = std::nearbyint(value);
    // Outside the 64-bit range it stays text rather than reach an undefined conversion.
    if (error != std::errc() || end != text.data() + text.size() || !(std::fabs(rounded) < 9223372036854775808.0))
        return std::nullopt;
    return static_cast<std::int64_t>(rounded);
}

// The word with its ASCII capitals made small; other bytes stay as they are.
[[gnu::always_inline]] inline std::uint64_t LowerWord(std::uint64_t w)
{
    constexpr std::uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
    const std::uint64_t low7 = w & ~highs;
    const std::uint64_t fromA = low7 + ones * (0x80 - 'A'), pastZ = low7 + ones * (0x80 - 'Z' - 1);
    return w | ((fromA & ~pastZ & ~w & highs) >> 2);
}

// The eight bytes at p as a word, the first in its lowest byte, on any machine.
[[gnu::always_inline]] inline std::uint64_t LittleWord(const unsigned char *p)
{
    std::uint64_t w = 0;
    for (int i = 0; i < 8; ++i)
        w |= std::uint64_t(p[i]) << (8 * i);
    return w;
}

// The n bytes (at most eight) at p as a word, the first in its lowest byte, zeros above the
// last: one load when the buffer holds eight bytes ending at p + n (it begins at base), as it
// does for nearly every name of a file, not a byte loop with a test for each byte.
[[gnu::always_inline]] inline std::uint64_t ShortWord(const char *p, std::size_t n, const char *base)
{
    if (n == 0)
        return 0;
    std::uint64_t w = 0;
    if constexpr (std::endian::native == std::endian::little) {
        if (p + n - base >= 8) {
            std::memcpy(&w, p + n - 8, 8);
            return w >> (64 - 8 * n);
        }
    }
    for (std::size_t i = 0; i < n; ++i)
        w |= std::uint64_t(static_cast<unsigned char>(p[i])) << (8 * i);
    return w;
}

// A hash of the key without ASCII letter case, eight bytes at a time; any gathers the bits of
// every byte, so that a key that is not plain ASCII shows in its high bits, and first is the
// key's first eight bytes (or all, padded with zeros) without letter case.
[[gnu::always_inline]] inline std::uint32_t HashKey(const char *p, qsizetype size, const char *base, std::uint64_t &any,
                                                    std::uint64_t &first)
{
    std::uint64_t h = std::uint64_t(size) * 0x9E3779B97F4A7C15u;
    if (size <= 8) { // nearly every name: one word
        any = ShortWord(p, std::size_t(size), base);
        first = LowerWord(any);
        h = (h ^ first) * 0x94D049BB133111EBu;
        h ^= h >> 31;
        return std::uint32_t(h ^ (h >> 32));
    }
    any = 0;
    std::memcpy(&first, p, 8);
    first = LowerWord(first);
    qsizetype i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        any |= w;
        h = (h ^ LowerWord(w)) * 0xBF58476D1CE4E5B9u;
        h ^= h >> 29;
    }
    if (i < size) {
        const std::uint64_t w = ShortWord(p + i, std::size_t(size - i), base);
        any |= w;
        h = (h ^ LowerWord(w)) * 0x94D049BB133111EBu;
        h ^= h >> 31;
    }
    return std::uint32_t(h ^ (h >> 32));
}

[[gnu::always_inline]] inline std::uint32_t HashKey(const char *p, qsizetype size, const char *base)
{
    std::uint64_t any, first;
    return HashKey(p, size, base, any, first);
}

// The first CR, LF, '"' or ';' (and '=' when asked) from p on, or end; eight bytes at a time.
const char *NextMark(const char *p, const char *end, bool equals)
{
    constexpr std::uint64_t ones = 0x0101010101010101u;
    const std::uint64_t eq = equals ? ones * '=' : ones * '\r';
#ifdef QRN_SSE2
    // Sixteen at a time where the machine has it: a name or a short value in one step.
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'), quote = _mm_set1_epi8('"'),
                  semicolon = _mm_set1_epi8(';'), equal = _mm_set1_epi8(equals ? '=' : '\r');
    for (; end - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i marks = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)),
                                           _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, semicolon)),
                                                        _mm_cmpeq_epi8(v, equal)));
        if (const int bits = _mm_movemask_epi8(marks); bits != 0)
            return p + std::countr_zero(unsigned(bits));
    }
#endif
    for (std::uint64_t w; end - p >= 8; p += 8) {
        std::memcpy(&w, p, 8);
        const std::uint64_t marks = ZeroBytes(w ^ (ones * '\r')) | ZeroBytes(w ^ (ones * '\n')) | ZeroBytes(w ^ (ones * '"'))
            | ZeroBytes(w ^ (ones * ';')) | ZeroBytes(w ^ eq);
        if (marks != 0)
            return p + std::countr_zero(marks) / 8;
    }
    for (; p != end; ++p)
        if (*p == '\r' || *p == '\n' || *p == '"' || *p == ';' || (equals && *p == '='))
            return p;
    return end;
}

// The common line's marks in one pass: the first CR, LF, '"' or ';' from p on (or end), and the
// first "=" before it (or none). When the stop is a CR or LF whose CR LF is told from the same
// sixteen bytes, next is where the next line begins; else it is null.
struct TLineMarks {
    const char *equals = nullptr;
    const char *stop = nullptr;
    const char *next = nullptr;
};

TLineMarks ScanLine(const char *p, const char *end)
{
    const char *equals = nullptr;
#ifdef QRN_SSE2
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'), quote = _mm_set1_epi8('"'),
                  semicolon = _mm_set1_epi8(';'), equal = _mm_set1_epi8('=');
    for (; end - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const auto crs = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, cr)));
        const auto lfs = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf)));
        const auto others = unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, semicolon))));
        const unsigned stops = crs | lfs | others;
        // The "=" before the first stop; with no stop, all of them.
        const unsigned marks = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, equal))) & ((stops & (0u - stops)) - 1u);
        if (marks != 0 && !equals)
            equals = p + std::countr_zero(marks);
        if (stops != 0) {
            // Told without a test of its own (each costs much in the instrumented build): a
            // line end before the last byte, and whether a LF follows its CR.
            const auto k = unsigned(std::countr_zero(stops));
            if ((((others >> k) | ((k + 1) >> 4)) & 1u) == 0)
                return {equals, p + k, p + k + 1 + ((crs >> k) & (lfs >> (k + 1)) & 1u)};
            return {equals, p + k};
        }
    }
#endif
    for (; p != end; ++p) {
        const char c = *p;
        if (c == '\r' || c == '\n' || c == '"' || c == ';')
            return {equals, p};
        if (c == '=' && !equals)
            equals = p;
    }
    return {equals, end};
}

// The last c in [begin, end), or null; sixteen bytes at a time where SSE2 is there.
const char *LastOf(const char *begin, const char *end, char c)
{
#ifdef QRN_SSE2
    const __m128i cs = _mm_set1_epi8(c);
    for (; end - begin >= 16; end -= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(end - 16));
        if (const auto bits = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, cs))); bits != 0)
            return end - 16 + (31 - std::countl_zero(bits));
    }
#endif
    for (; end != begin; --end)
        if (end[-1] == c)
            return end - 1;
    return nullptr;
}

// The first CR or LF from p on, or end.
const char *LineEnd(const char *p, const char *end)
{
#ifdef QRN_SSE2
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    for (; end - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        if (const int bits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf))); bits != 0)
            return p + std::countr_zero(unsigned(bits));
    }
#endif
    for (; p != end; ++p)
        if (*p == '\r' || *p == '\n')
            return p;
    return end;
}

// The marks of the 64 bytes from p on, one bit for each byte; of fewer where the text ends,
// whose end then counts as a line end.
struct TWindow {
    std::uint64_t ends = 0; // CR and LF
    std::uint64_t quotes = 0, semicolons = 0, equals = 0, brackets = 0;
    std::uint64_t crlf = 0; // a CR whose LF follows in the window
};

TWindow WindowAt(const char *p, std::size_t left)
{
    std::uint64_t ends = 0, quotes = 0, semicolons = 0, equals = 0, brackets = 0, cr = 0, lf = 0;
#ifdef QRN_SSE2
    __m128i v[4];
#else
    unsigned char v[64];
#endif
    if (left >= 64) {
#ifdef QRN_SSE2
        // Loaded in place, not copied: a copy goes through a call in the instrumented build.
        for (int k = 0; k < 4; ++k)
            v[k] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * k));
#else
        std::memcpy(&v, p, 64);
#endif
    } else {
        std::memset(&v, 0, 64);
        std::memcpy(&v, p, left);
        ends = std::uint64_t(1) << left; // the text's end
    }
#ifdef QRN_SSE2
    // Vector compares and their masks need no test of their own, which in the instrumented
    // build each cost a call.
    const __m128i crs = _mm_set1_epi8('\r'), lfs = _mm_set1_epi8('\n'), quote = _mm_set1_epi8('"'),
                  semicolon = _mm_set1_epi8(';'), equal = _mm_set1_epi8('='), bracket = _mm_set1_epi8('[');
    for (int k = 0; k < 4; ++k) {
        const auto mask = [k](__m128i m) { return std::uint64_t(unsigned(_mm_movemask_epi8(m))) << (16 * k); };
        cr |= mask(_mm_cmpeq_epi8(v[k], crs));
        lf |= mask(_mm_cmpeq_epi8(v[k], lfs));
        quotes |= mask(_mm_cmpeq_epi8(v[k], quote));
        semicolons |= mask(_mm_cmpeq_epi8(v[k], semicolon));
        equals |= mask(_mm_cmpeq_epi8(v[k], equal));
        brackets |= mask(_mm_cmpeq_epi8(v[k], bracket));
    }
#else
    for (unsigned i = 0; i < 64; ++i) {
        const unsigned char c = v[i];
        const std::uint64_t bit = std::uint64_t(1) << i;
        cr |= c == '\r' ? bit : 0;
        lf |= c == '\n' ? bit : 0;
        quotes |= c == '"' ? bit : 0;
        semicolons |= c == ';' ? bit : 0;
        equals |= c == '=' ? bit : 0;
        brackets |= c == '[' ? bit : 0;
    }
#endif
    return {ends | cr | lf, quotes, semicolons, equals, brackets, cr & (lf >> 1)};
}

// Bit i: whether an odd number of the bits 0..i are set.
[[gnu::always_inline]] inline std::uint64_t PrefixXor(std::uint64_t x)
{
    for (int shift = 1; shift < 64; shift *= 2)
        x ^= x << shift;
    return x;
}

// The section's number mixed into an entry key's hash, and every bit of it spread to the low
// ones that pick a slot.
[[gnu::always_inline]] inline std::uint32_t EntryHash(std::uint32_t keyHash, std::uint32_t section)
{
    std::uint32_t h = keyHash ^ (section * 0x9E3779B9u);
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    // Never the hash of an empty slot (0), so that one test on a slot's hash sees a match.
    return h | 0x80000000u;
}

// Equal bytes but for ASCII letter case, eight at a time; a and b lie in buffers that begin at
// baseA and baseB.
bool SameBytesNoCase(const char *a, const char *b, qsizetype size, const char *baseA, const char *baseB)
{
    qsizetype i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t wa, wb;
        std::memcpy(&wa, a + i, 8);
        std::memcpy(&wb, b + i, 8);
        if (LowerWord(wa) != LowerWord(wb))
            return false;
    }
    return i == size
        || LowerWord(ShortWord(a + i, std::size_t(size - i), baseA)) == LowerWord(ShortWord(b + i, std::size_t(size - i), baseB));
}

} // namespace

void TSettingsStore::TIndex::Reset(std::size_t expected)
{
    std::size_t size = 16;
    while (size < expected * 2)
        size *= 2;
    m_slots.assign(size, 0);
    m_used = 0;
}

template <class Same>
std::int64_t TSettingsStore::TIndex::Find(std::uint32_t hash, Same &&same)
{
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const std::uint64_t slot = m_slots[i];
        // The hash first: a match then costs two tests, an empty slot after a miss two.
        if (std::uint32_t(slot >> 32) == hash && same(std::uint32_t(slot) - 1))
            return std::uint32_t(slot) - 1;
        if (slot == 0) {
            m_free = i;
            return -1;
        }
    }
}

template <class Same>
std::int64_t TSettingsStore::TIndex::Lookup(std::uint32_t hash, Same &&same) const
{
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const std::uint64_t slot = m_slots[i];
        if (std::uint32_t(slot >> 32) == hash && same(std::uint32_t(slot) - 1))
            return std::uint32_t(slot) - 1;
        if (slot == 0)
            return -1;
    }
}

void TSettingsStore::TIndex::Insert(std::uint32_t hash, std::uint32_t number)
{
    m_slots[m_free] = std::uint64_t(hash) << 32 | (std::uint64_t(number) + 1);
    if (++m_used * 2 > m_slots.size())
        Grow();
}

void TSettingsStore::TIndex::Grow()
{
    std::vector<std::uint64_t> old(m_slots.size() * 2, 0);
    old.swap(m_slots);
    const std::size_t mask = m_slots.size() - 1;
    for (const std::uint64_t slot : old) {
        if (slot == 0)
            continue;
        std::size_t i = std::uint32_t(slot >> 32) & mask;
        while (m_slots[i] != 0)
            i = (i + 1) & mask;
        m_slots[i] = slot;
    }
}

void TSettingsStore::TKeyIndex::Reset(std::size_t expected)
{
    std::size_t size = 16;
    while (size < expected * 2)
        size *= 2;
    if (m_slots.size() < size)
        m_slots.resize(size);
    std::memset(static_cast<void *>(m_slots.data()), 0, size * sizeof(TSlot));
    m_mask = size - 1;
    m_used = 0;
}

inline std::size_t TSettingsStore::TKeyIndex::Start(std::uint64_t word, std::uint32_t section)
{
    std::uint64_t h = word * 0x9E3779B97F4A7C15u ^ std::uint64_t(section) * 0xC2B2AE3D27D4EB4Fu;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9u;
    return std::size_t(h ^ (h >> 32));
}

template <class Same>
inline std::int64_t TSettingsStore::TKeyIndex::Find(std::uint64_t word, std::uint32_t section, Same &&same)
{
    for (std::size_t i = Start(word, section) & m_mask;; i = (i + 1) & m_mask) {
        TSlot slot;
        std::memcpy(&slot, &m_slots[i], sizeof slot);
        // Word and section in one test; an empty slot after a miss in one more.
        if (((slot.word ^ word) | (slot.section ^ section)) == 0 && same(slot.number))
            return slot.number;
        if (slot.word == 0) {
            m_free = i;
            return -1;
        }
    }
}

void TSettingsStore::TKeyIndex::Insert(std::uint64_t word, std::uint32_t section, std::uint32_t number)
{
    m_slots[m_free] = TSlot{word, section, number};
    if (++m_used * 2 > m_mask)
        Grow();
}

void TSettingsStore::TKeyIndex::Grow()
{
    const std::size_t size = (m_mask + 1) * 2;
    if (m_spare.size() < size)
        m_spare.resize(size);
    std::memset(static_cast<void *>(m_spare.data()), 0, size * sizeof(TSlot));
    const std::size_t mask = size - 1;
    for (std::size_t j = 0; j <= m_mask; ++j) {
        const TSlot slot = m_slots[j];
        if (slot.word == 0)
            continue;
        std::size_t i = Start(slot.word, slot.section) & mask;
        while (m_spare[i].word != 0)
            i = (i + 1) & mask;
        m_spare[i] = slot;
    }
    m_slots.swap(m_spare);
    m_mask = mask;
}

inline const char *TSettingsStore::Bytes(qsizetype begin) const
{
    return begin < m_text.size() ? m_text.constData() + begin : m_added.constData() + (begin - m_text.size());
}

inline const char *TSettingsStore::Base(qsizetype begin) const
{
    return begin < m_text.size() ? m_text.constData() : m_added.constData();
}

inline bool TSettingsStore::SameKey(TText stored, const char *key, qsizetype size, const char *keyBase) const
{
    if (stored.size != size)
        return false;
    // One test picks both the bytes and their buffer.
    const bool inText = stored.begin < m_text.size();
    const char *const base = inText ? m_text.constData() : m_added.constData();
    return SameBytesNoCase(base + (inText ? stored.begin : stored.begin - m_text.size()), key, size, base, keyBase);
}

TSettingsStore::TText TSettingsStore::AddBytes(const QByteArray &bytes) const
{
    const TText text{std::uint32_t(m_text.size() + m_added.size()), std::uint32_t(bytes.size())};
    m_added += bytes;
    return text;
}

// The common key, inline: a name of plain ASCII, trimmed. base is the start of the buffer that
// holds the name, whose place in it is name.begin - baseBegin.
[[gnu::always_inline]] inline TSettingsStore::TKey TSettingsStore::KeyIn(TText name, const char *base, std::uint32_t baseBegin) const
{
    const char *const p = base + (name.begin - baseBegin);
    std::uint32_t begin = 0, end = name.size;
    // One test for the common name, which has no blank at either end.
    if (end != 0 && (AsciiSpaceBit(p[0]) | AsciiSpaceBit(p[end - 1])) != 0) {
        while (begin < end && IsAsciiSpace(p[begin]))
            ++begin;
        while (end > begin && IsAsciiSpace(p[end - 1]))
            --end;
    }
    std::uint64_t any, first;
    const std::uint32_t hash = HashKey(p + begin, end - begin, base, any, first);
    if ((any & 0x8080808080808080u) == 0) [[likely]]
        return {{name.begin + begin, end - begin}, hash, first};
    return KeyOfText(name, p, begin, end);
}

TSettingsStore::TKey TSettingsStore::KeyOf(TText name) const
{
    return name.begin < m_text.size() ? KeyIn(name, m_text.constData(), 0)
                                      : KeyIn(name, m_added.constData(), std::uint32_t(m_text.size()));
}

TSettingsStore::TKey TSettingsStore::KeyOfText(TText name, const char *p, std::uint32_t begin, std::uint32_t end) const
{
    // Trimming and letter case go by the decoded text. The key is put down in m_added through
    // kept buffers, as an allocation costs much in the instrumented build; p may lie in m_added.
    QStringDecoder decoder(QStringConverter::System, QStringConverter::Flag::Stateless);
    m_decoded.resize(decoder.requiredSpace(name.size));
    m_decoded.truncate(decoder.appendToBuffer(m_decoded.data(), QByteArrayView(p, name.size)) - m_decoded.constData());
    const auto at = std::uint32_t(m_added.size());
    if (!decoder.hasError()) {
        m_decoded = std::move(m_decoded).trimmed().toCaseFolded();
        QStringEncoder encoder(QStringConverter::Utf8);
        m_added.resize(at + encoder.requiredSpace(m_decoded.size()));
        m_added.truncate(encoder.appendToBuffer(m_added.data() + at, m_decoded) - m_added.constData());
    } else { // valid UTF-8, as every key above is, never holds the byte FF: these keys stay apart
        const char *const added = m_added.constData();
        const bool inAdded = !std::less<const char *>()(p, added) && std::less<const char *>()(p, added + at);
        const std::ptrdiff_t offset = inAdded ? p - added : 0;
        m_added.resize(at + 1 + (end - begin));
        char *const out = m_added.data() + at;
        out[0] = '\xFF';
        std::memcpy(out + 1, (inAdded ? m_added.constData() + offset : p) + begin, end - begin);
    }
    const TText key{std::uint32_t(m_text.size()) + at, std::uint32_t(m_added.size()) - at};
    std::uint64_t any, first;
    const std::uint32_t hash = HashKey(Bytes(key.begin), key.size, Base(key.begin), any, first);
    return {key, hash, first};
}

QByteArray TSettingsStore::LookupKey(const QString &name) { return name.trimmed().toCaseFolded().toUtf8(); }

std::uint32_t TSettingsStore::SectionFor(TText name)
{
    const qsizetype added = m_added.size();
    const TKey key = KeyOf(name);
    const std::uint32_t hash = EntryHash(key.hash, 0);
    const char *const bytes = Bytes(key.text.begin), *const base = Base(key.text.begin);
    const std::int64_t found = m_sectionIndex.Find(hash, [&](std::uint32_t s) {
        return SameKey(m_sections[s].key, bytes, key.text.size, base);
    });
    if (found >= 0) {
        m_added.resize(added); // a key KeyOf put there is not needed again
        return std::uint32_t(found);
    }
    const auto index = static_cast<std::uint32_t>(m_sections.size());
    m_sections.push_back(TSection{name, key.text, hash});
    m_sectionIndex.Insert(hash, index);
    return index;
}

std::int64_t TSettingsStore::FindEntry(std::uint32_t section, std::uint64_t word, const char *key, qsizetype size,
                                      const char *keyBase) const
{
    IndexSection(section);
    return m_entryIndex.Find(word, section, [&](std::uint32_t k) {
        return (word & 0x8080u) != 0x8080u || SameKey(m_entries[m_kept[k].first].key, key, size, keyBase);
    });
}

std::uint64_t TSettingsStore::SlotWord(const TKey &key)
{
    constexpr std::uint64_t highs = 0x8080808080808080u;
    if (key.text.size - 1u < 8u && (key.word & highs) == 0)
        return key.word | std::uint64_t(0x80) << (8 * (key.text.size - 1));
    return std::uint64_t(key.hash) << 16 | 0x8080u;
}

void TSettingsStore::Keep(std::uint32_t i, std::uint32_t section, TSection &s, TText key, std::uint64_t word) const
{
    const auto k = std::uint32_t(m_kept.size());
    m_entries[i].key = key;
    m_entryIndex.Insert(word, section, k);
    m_kept.push_back({i, i});
    (s.lastKept == UINT32_MAX ? s.firstKept : m_kept[s.lastKept].next) = k;
    s.lastKept = k;
}

void TSettingsStore::IndexRun(const TRun &run, std::uint32_t section) const
{
    constexpr std::uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
    const char *const text = m_text.constData();
    // Below eight bytes of text no name takes the short way (nor would its load fit).
    const std::uint64_t tiny = m_text.size() < 8;
    static constexpr char Zeros[8] = {};
    const char *const loads = tiny ? Zeros : text;
    const TEntry *const entries = m_entries.get();
    TSection &s = m_sections[section];
    for (std::uint32_t i = run.first; i != run.end; ++i) {
        // The common name, of one to eight ASCII bytes eight bytes into the text, is told by
        // one test (a compare and a branch cost much in the instrumented build): its bytes are
        // loaded at once, and its blanks at either end are found in the word.
        const TText name = entries[i].name;
        const std::uint64_t n = name.size, nameEnd = std::uint64_t(name.begin) + n;
        const std::uint64_t shortOfEight = (nameEnd - 8) >> 63 | tiny;
        std::uint64_t raw;
        std::memcpy(&raw, loads + ((nameEnd - 8) & (shortOfEight - 1)), 8);
        const std::uint64_t word = raw >> ((64 - 8 * n) & 63);
        // The high bit of each byte that is a blank (exact for ASCII, and zeros above the name
        // are none); of each other byte of the name.
        const std::uint64_t blanks = (ZeroBytes(word ^ (ones * ' '))
                                      | ((word + ones * (0x80 - '\t')) & ~(word + ones * (0x7F - '\r'))))
            & highs;
        const std::uint64_t others = ~blanks & highs & (~std::uint64_t(0) >> ((64 - 8 * n) & 63));
        const std::uint64_t uncommon = ((n - 1) >> 3) | shortOfEight | (word & highs) | (((others | (0 - others)) >> 63) ^ 1);
        const auto lead = std::uint64_t(std::countr_zero(others | std::uint64_t(1) << 63)) / 8;
        const auto size = (63 - std::uint64_t(std::countl_zero(others | 1))) / 8 + 1 - lead;
        TText key{name.begin + std::uint32_t(lead), std::uint32_t(size)};
        std::uint64_t slotWord =
            LowerWord((word >> ((8 * lead) & 63)) & (~std::uint64_t(0) >> ((64 - 8 * size) & 63))) | std::uint64_t(0x80) << ((8 * size - 8) & 63);
        std::int64_t found;
        if (uncommon == 0) [[likely]] {
            found = m_entryIndex.Find(slotWord, section, [](std::uint32_t) { return true; });
        } else {
            const qsizetype added = m_added.size();
            const TKey k = KeyIn(name, text, 0); // a parsed name lies in the text
            key = k.text;
            slotWord = SlotWord(k);
            const char *const bytes = Bytes(key.begin), *const base = Base(key.begin);
            found = m_entryIndex.Find(slotWord, section, [&](std::uint32_t f) {
                return (slotWord & 0x8080u) != 0x8080u || SameKey(entries[m_kept[f].first].key, bytes, key.size, base);
            });
            if (found >= 0)
                m_added.resize(added); // a key KeyIn put there is not needed again
        }
        if (found < 0) {
            Keep(i, section, s, key, slotWord);
            continue;
        }
        // A name given twice keeps its first place and spelling, and the value read last.
        m_kept[std::size_t(found)].last = i;
    }
}

void TSettingsStore::IndexSection(std::uint32_t section) const
{
    TSection &s = m_sections[section];
    for (std::uint32_t run = s.firstRun; run != UINT32_MAX; run = m_runs[run].next)
        IndexRun(m_runs[run], section);
    s.firstRun = s.lastRun = UINT32_MAX;
}

void TSettingsStore::IndexAll() const
{
    // In the order of the text rather than section by section, whose lines may lie all over it:
    // the entries and the text are then read front to back.
    for (const TRun &run : m_runs) {
        if (run.first == run.end)
            continue;
        const std::uint32_t section = m_entries[run.first].section;
        if (m_sections[section].firstRun != UINT32_MAX) // not indexed yet
            IndexRun(run, section);
    }
    for (TSection &s : m_sections)
        s.firstRun = s.lastRun = UINT32_MAX;
}

std::pair<TSettingsStore::TKind, std::int64_t> TSettingsStore::Typed(TKind kind, std::int64_t number, std::string_view value,
                                                                     std::size_t before, std::size_t after)
{
    if (kind != TKind::Unread)
        return {kind, number};
    const std::size_t n = value.size();
    if (n - 1 >= 24) { // longer, only a fraction could be a number
        if (n == 0)
            return {TKind::Text, number};
        if (auto f = Fraction(value))
            return {TKind::Integer, *f};
        return {TKind::Text, number};
    }
    // The value of up to 24 bytes is told from the marks of its bytes, in few tests (each costs
    // much in the instrumented build); a hex number or a fraction is read by its reader only
    // when it has the shape of one. Where the text holds 24 bytes before the value and 32 from
    // its start, they are read in place, as a copy goes through a call in that build; the
    // marks of bytes past the value are then left out.
    const char *const p = value.data();
    const bool inPlace = ((before - 24) | (after - 32)) >> 63 == 0;
    struct TBytes {
        unsigned char b[32];
    } bytes;
    if (inPlace) {
        std::memcpy(&bytes, p, 32);
    } else {
        std::memset(&bytes, 0, 32);
        std::memcpy(&bytes, p, n);
    }
    const std::uint32_t all = (std::uint32_t(1) << n) - 1;
    const std::uint64_t raw = LittleWord(bytes.b);
    // Its first eight bytes, those past it as zeros (for a value of four or five bytes).
    const std::uint64_t first = LowerWord(raw & (~std::uint64_t(0) >> ((64 - 8 * n) & 63)));
    constexpr std::uint64_t True = 't' | 'r' << 8 | 'u' << 16 | std::uint64_t('e') << 24;
    constexpr std::uint64_t False = 'f' | 'a' << 8 | 'l' << 16 | std::uint64_t('s') << 24 | std::uint64_t('e') << 32;
    // "true" or "false" in one test: each difference has its high bit set when not 0.
    const std::uint64_t notTrue = (first ^ True) | (n ^ 4), notFalse = (first ^ False) | (n ^ 5);
    if ((((notTrue | (0 - notTrue)) & (notFalse | (0 - notFalse))) >> 63) == 0)
        return {TKind::Bool, std::int64_t(((notTrue | (0 - notTrue)) >> 63) ^ 1)};
    std::uint32_t digits = 0, dots = 0, zeros = 0;
#ifdef QRN_SSE2
    for (int k = 0; k < 2; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes.b + 16 * k));
        const auto mask = [k](__m128i m) { return std::uint32_t(unsigned(_mm_movemask_epi8(m))) << (16 * k); };
        digits |= mask(_mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('0' - 1)), _mm_cmplt_epi8(v, _mm_set1_epi8('9' + 1))));
        dots |= mask(_mm_cmpeq_epi8(v, _mm_set1_epi8('.')));
        zeros |= mask(_mm_cmpeq_epi8(v, _mm_set1_epi8('0')));
    }
#else
    for (unsigned i = 0; i < 24; ++i) {
        digits |= std::uint32_t(IsDigit(char(bytes.b[i]))) << i;
        dots |= std::uint32_t(bytes.b[i] == '.') << i;
        zeros |= std::uint32_t(bytes.b[i] == '0') << i;
    }
#endif
    digits &= all;
    dots &= all;
    const std::uint32_t minus = std::uint32_t((raw & 0xFF) == '-');
    if ((digits | minus) == all) {
        // Plain decimal: no leading zeros but "0" itself, within 64 bits.
        const std::size_t count = n - minus;
        if (count - 1 >= 19 || (((zeros >> minus) & 1) != 0 && n != 1))
            return {TKind::Text, number};
        // The digits in three words of eight, the last one's ending where the value ends, "0"s
        // before the first; each word read at once.
        constexpr std::uint64_t ones = 0x0101010101010101u;
        std::uint64_t words[3];
        if (inPlace) {
            for (int c = 0; c < 3; ++c) {
                unsigned char eight[8];
                std::memcpy(eight, p + n - 8 * (c + 1), 8);
                // The digits of this word: count - 8c of them, if from 0 to 8.
                const auto left = std::int64_t(count) - 8 * c;
                const std::int64_t some = left & ~(left >> 63);
                const auto valid = std::uint64_t(8 + ((some - 8) & ((some - 8) >> 63)));
                const std::uint64_t keep = (~std::uint64_t(0) << ((64 - 8 * valid) & 63)) & (0 - ((valid + 7) >> 3));
                words[c] = (LittleWord(eight) & keep) | (ones * '0' & ~keep);
            }
        } else {
            unsigned char places[24];
            std::memset(places, '0', 24);
            std::memcpy(places + (24 - count), p + minus, count);
            for (int c = 0; c < 3; ++c)
                words[c] = LittleWord(places + 16 - 8 * c);
        }
        const auto eight = [](std::uint64_t w) {
            w = (w & 0x0F0F0F0F0F0F0F0Fu) * 2561 >> 8;
            w = (w & 0x00FF00FF00FF00FFu) * 6553601 >> 16;
            return (w & 0x0000FFFF0000FFFFu) * 42949672960001u >> 32;
        };
        const std::uint64_t magnitude = eight(words[2]) * 10000000000000000u + eight(words[1]) * 100000000u + eight(words[0]);
        if (magnitude > std::uint64_t(INT64_MAX) + minus)
            return {TKind::Text, number};
        return {TKind::Integer, std::int64_t(minus ? 0 - magnitude : magnitude)};
    }
    if ((raw & 0xFF) == '$' || (raw & 0xFFFF) == ('0' | 'x' << 8)) {
        if (auto h = HexInteger(value))
            return {TKind::Integer, *h};
        return {TKind::Text, number};
    }
    if (dots != 0 && (digits | dots | minus) == all) {
        if (auto f = Fraction(value))
            return {TKind::Integer, *f};
    }
    return {TKind::Text, number};
}

std::pair<TSettingsStore::TKind, std::int64_t> TSettingsStore::Typed(const TEntry &e) const
{
    if (e.kind != TKind::Unread)
        return {e.kind, e.number};
    // Only read lines are not typed yet, and their values lie in the text.
    return Typed(e.kind, e.number, std::string_view(m_text.constData() + e.number, e.textSize), std::size_t(e.number),
                 std::size_t(m_text.size() - e.number));
}

TSettingsStore::TEntry *TSettingsStore::ReserveEntries(std::size_t room, std::uint32_t keep)
{
    if (m_entryRoom < room) {
        auto more = std::make_unique_for_overwrite<TEntry[]>(room);
        std::copy_n(m_entries.get(), keep, more.get());
        m_entries = std::move(more);
        m_entryRoom = room;
    }
    return m_entries.get();
}

const char *TSettingsStore::ParseLine(const char *line, std::uint32_t &current, std::uint32_t &count)
{
    const char *const all = m_text.constData();
    const char *const end = all + m_text.size();
    const char *p = line;
    if (*p == '[') {
        p = LineEnd(p, end);
        // The name ends at the first ";" and then before the last "]".
        const auto *nameEnd = static_cast<const char *>(std::memchr(line + 1, ';', std::size_t(p - line - 1)));
        nameEnd = nameEnd ? nameEnd : p;
        if (const char *close = LastOf(line + 1, nameEnd, ']'))
            nameEnd = close;
        current = SectionFor({std::uint32_t(line + 1 - all), std::uint32_t(nameEnd - line - 1)});
        TSection &section = m_sections[current];
        const auto run = std::uint32_t(m_runs.size());
        if (run != 0) // the run before ends here
            m_runs.back().end = count;
        m_runs.push_back({count, count});
        (section.lastRun == UINT32_MAX ? section.firstRun : m_runs[section.lastRun].next) = run;
        section.lastRun = run;
    } else {
        // One pass finds the "=" and the line's end in the common line (no quotes, no ";").
        const TLineMarks marks = ScanLine(line, end);
        if (marks.next) [[likely]] {
            // Such a line does not begin with ";", which would have been its stop.
            if (marks.equals && current != UINT32_MAX) {
                const TText name{std::uint32_t(line - all), std::uint32_t(marks.equals - line)};
                const auto valueSize = std::uint32_t(marks.stop - marks.equals - 1);
                m_entries[count++] = TEntry{name, {}, current, marks.equals + 1 - all, valueSize, TKind::Unread};
            }
            return marks.next;
        }
        const char *eq = marks.equals, *stop = nullptr;
        p = marks.stop;
        if (p != end && (*p == '"' || *p == ';')) {
            // A quote or a ";": from the line's start again, mark by mark, for the first "="
            // and the first ";" outside quotes.
            eq = nullptr;
            bool quoted = false;
            for (p = line;; ++p) {
                p = NextMark(p, end, !eq);
                if (p == end || *p == '\r' || *p == '\n')
                    break;
                if (*p == '"') {
                    quoted = !quoted;
                } else if (!quoted && *p == ';') {
                    stop = p;
                    p = LineEnd(p, end);
                    break;
                } else if (!quoted && *p == '=' && !eq) {
                    eq = p;
                }
            }
        }
        // Empty lines and comments hold nothing; entries before the first section belong
        // to none and are not kept.
        if (eq && *line != ';' && current != UINT32_MAX) {
            const TText name{std::uint32_t(line - all), std::uint32_t(eq - line)};
            const auto valueSize = std::uint32_t((stop ? stop : p) - eq - 1);
            m_entries[count++] = TEntry{name, {}, current, eq + 1 - all, valueSize, TKind::Unread};
        }
    }
    if (p != end)
        p += (*p == '\r' && p + 1 != end && p[1] == '\n') ? 2 : 1;
    return p;
}

void TSettingsStore::Parse(const QByteArray &text)
{
    m_sections.clear();
    m_kept.clear();
    m_runs.clear();
    m_added.resize(0); // its room is kept
    m_modified = false;
    // Places in the text and in m_added are 32-bit numbers.
    m_text = text.size() < qsizetype(INT32_MAX) ? text : QByteArray();
    const char *const all = m_text.constData();
    const std::size_t size = std::size_t(m_text.size());
    // Room for the entries, kept from one text to the next, grows as they come: first as a
    // guess from the text's size, then before each window as its lines could need (one place
    // each, and one more, as the common line below puts its entry down before it knows whether
    // it holds one). The indexes start from such a guess too, the entries' up to 64 KB.
    ReserveEntries(size / 16 + 65, 0);
    m_sectionIndex.Reset(std::min<std::size_t>(size / 256, 4096));
    m_entryIndex.Reset(std::min<std::size_t>(size / 16, 2048));
    // A UTF-8 mark before the first line is no part of it.
    std::size_t pos = m_text.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    std::uint32_t current = UINT32_MAX, count = 0;
    TEntry *entries = m_entries.get();
    while (pos < size) {
        if (m_entryRoom - count < 66) [[unlikely]]
            entries = ReserveEntries(m_entryRoom * 2, count);
        // The lines of 64 bytes at a time, told from their marks: each costs a few steps and
        // no test per byte. A section line, and a line that runs past the window of its first
        // byte, goes through ParseLine.
        const TWindow w = WindowAt(all + pos, size - pos);
        const std::uint64_t inSection = current != UINT32_MAX;
        std::uint64_t o = 0; // where the next line begins in the window
        bool rare = false;
        // With quotes or ";" in the window or without (most files have none): the same steps,
        // those for them left out.
        const auto lines = [&](auto marked) {
            constexpr bool Marked = decltype(marked)::value;
            const std::uint64_t openQuotes = Marked ? PrefixXor(w.quotes) : 0; // bit i: after an odd number of quotes
            for (;;) {
                // From 64 on (after a line that ends the window) no end is left. Every other
                // place below lies in the window: "& 63" only tells the compiler so, that it
                // needs no range test for a shift.
                const std::uint64_t ends = (w.ends >> (o & 63)) & ((o >> 6) - 1);
                if (ends == 0)
                    break;
                if (((w.brackets >> (o & 63)) & 1) != 0) {
                    rare = true;
                    break;
                }
                const auto end = std::uint64_t(std::countr_zero(ends | std::uint64_t(1) << 63));
                // Quotes from the line's start on: a ";" or "=" between two of them is text
                // (the window's quotes before the line, if odd, turn its marks over). The
                // line's entry ends at its first other ";", or its end.
                std::uint64_t quoted = 0, stop = end;
                if constexpr (Marked) {
                    quoted = (openQuotes >> (o & 63)) ^ (0 - (((openQuotes << 1) >> (o & 63)) & 1));
                    const std::uint64_t semicolons = (w.semicolons >> (o & 63)) & ~quoted & ((std::uint64_t(1) << end) - 1);
                    stop = std::uint64_t(std::countr_zero(semicolons | std::uint64_t(1) << end));
                }
                // Its first other "=" before that, if any: the entry is put down either way,
                // and counted only when there is one in a section (a comment has none before
                // its ";").
                const std::uint64_t before = (w.equals >> (o & 63)) & ~quoted & ((std::uint64_t(1) << stop) - 1);
                const auto eq = std::uint64_t(std::countr_zero(before | std::uint64_t(1) << 63));
                entries[count] = TEntry{{std::uint32_t(pos + o), std::uint32_t(eq)}, {}, current, std::int64_t(pos + o + eq + 1),
                                        std::uint32_t(stop - eq - 1), TKind::Unread};
                count += std::uint32_t(inSection & ((before | (0 - before)) >> 63));
                o = (o + end) & 63;
                o += 1 + ((w.crlf >> o) & 1);
            }
        };
        if ((w.quotes | w.semicolons) != 0)
            lines(std::true_type());
        else
            lines(std::false_type());
        if (rare || o == 0)
            pos = std::size_t(ParseLine(all + pos + o, current, count) - all);
        else
            pos += o;
    }
    if (!m_runs.empty())
        m_runs.back().end = count;
    m_entryCount = count;
}

QByteArray TSettingsStore::Serialize() const
{
    IndexAll();
    // Each section with its kept entries, in the order they were kept (in a section, that of
    // their lines), put down in the kept room: each line is first given room for its longest
    // form (a number takes at most 20 characters), then the text is copied out at its size.
    std::vector<char> &room = m_written;
    std::size_t at = 0;
    const auto make = [&room, &at](std::size_t n) {
        if (room.size() - at < n) [[unlikely]]
            room.resize(std::max(room.size() * 2, at + n));
        return room.data() + at;
    };
    const auto put = [](char *o, const char *bytes, std::size_t n) {
        std::memcpy(o, bytes, n);
        return o + n;
    };
    char *o = put(make(sizeof WarningLine - 1), WarningLine, sizeof WarningLine - 1);
    at = std::size_t(o - room.data());
    const char *const text = m_text.constData();
    const auto textSize = std::size_t(m_text.size());
    for (const TSection &section : m_sections) {
        o = make(section.name.size + 6);
        o = put(o, "\r\n[", 3);
        o = put(o, Bytes(section.name.begin), section.name.size);
        o = put(o, "]\r\n", 3);
        at = std::size_t(o - room.data());
        for (std::uint32_t k = section.firstKept; k != UINT32_MAX;) {
            const TKept kept = m_kept[k];
            const TEntry &first = m_entries[kept.first], &last = m_entries[kept.last];
            const auto [kind, value] =
                last.kind != TKind::Unread ? std::pair{last.kind, last.number}
                                           : Typed(last.kind, last.number, std::string_view(text + last.number, last.textSize),
                                                   std::size_t(last.number), textSize - std::size_t(last.number));
            o = make(first.name.size + 3 + std::max<std::size_t>(last.textSize, 20));
            o = put(o, Bytes(first.name.begin), first.name.size);
            *o++ = '=';
            switch (kind) {
            case TKind::Integer: o = std::to_chars(o, o + 20, value).ptr; break;
            case TKind::Bool: *o++ = value ? '1' : '0'; break;
            case TKind::Text: o = put(o, text + last.number, last.textSize); break; // only read lines hold text
            case TKind::Unread: break;
            }
            o = put(o, "\r\n", 2);
            at = std::size_t(o - room.data());
            k = kept.next;
        }
    }
    return QByteArray(room.data(), qsizetype(at));
}

const TSettingsStore::TEntry *TSettingsStore::Find(const QString &section, const QString &name) const
{
    if (m_sections.empty())
        return nullptr;
    const QByteArray sectionKey = LookupKey(section);
    const std::uint32_t sectionHash = EntryHash(HashKey(sectionKey.constData(), sectionKey.size(), sectionKey.constData()), 0);
    const std::int64_t s = m_sectionIndex.Lookup(sectionHash, [&](std::uint32_t i) {
        return SameKey(m_sections[i].key, sectionKey.constData(), sectionKey.size(), sectionKey.constData());
    });
    if (s < 0)
        return nullptr;
    const QByteArray key = LookupKey(name);
    TKey k{{0, std::uint32_t(key.size())}};
    std::uint64_t any;
    k.hash = HashKey(key.constData(), key.size(), key.constData(), any, k.word);
    const std::int64_t e = FindEntry(std::uint32_t(s), SlotWord(k), key.constData(), key.size(), key.constData());
    return e < 0 ? nullptr : &m_entries[m_kept[std::size_t(e)].last];
}

std::optional<std::int64_t> TSettingsStore::ReadInteger(const QString &section, const QString &name) const
{
    const TEntry *e = Find(section, name);
    if (!e)
        return std::nullopt;
    const auto [kind, value] = Typed(*e);
    if (kind == TKind::Text)
        return std::nullopt;
    return value;
}

std::optional<bool> TSettingsStore::ReadBool(const QString &section, const QString &name) const
{
    const TEntry *e = Find(section, name);
    if (!e)
        return std::nullopt;
    const auto [kind, value] = Typed(*e);
    if (kind == TKind::Text)
        return std::nullopt;
    return value != 0;
}

void TSettingsStore::WriteInteger(const QString &section, const QString &name, std::int64_t value)
{
    m_modified = true;
    const std::uint32_t index = SectionFor(AddBytes(section.toLocal8Bit()));
    IndexSection(index);
    const TText nameText = AddBytes(name.toLocal8Bit());
    const TKey key = KeyOf(nameText);
    const QByteArray keyBytes(Bytes(key.text.begin), key.text.size); // m_added may move below
    const std::uint64_t word = SlotWord(key);
    if (const std::int64_t found = FindEntry(index, word, keyBytes.constData(), keyBytes.size(), keyBytes.constData());
        found >= 0) {
        TEntry &e = m_entries[m_kept[std::size_t(found)].last];
        e.kind = TKind::Integer;
        e.number = value;
        return;
    }
    // Not found: Find has marked the empty slot that Keep fills.
    if (m_entryCount == m_entryRoom)
        ReserveEntries(m_entryRoom * 2 + 16, m_entryCount);
    m_entries[m_entryCount] = TEntry{nameText, key.text, index, value, 0, TKind::Integer};
    Keep(m_entryCount++, index, m_sections[index], key.text, word);
}

bool TSettingsStore::LoadFile(const QString &path)
{
    Parse({});
    m_keepFile = false;
    // settings.ini is found by its name in the working folder, not chosen: a link there is not
    // followed (it could point at any file of the user's), nor is anything but a regular file read.
    const TReadResult read = ReadWholeFile(path, TLinks::Refuse);
    if (read.bytes) {
        try {
            if (read.bytes->size() >= qsizetype(INT32_MAX))
                throw std::bad_alloc();
            Parse(*read.bytes);
        } catch (const std::bad_alloc &) {
            Parse({});
            m_keepFile = true;
            return false;
        }
        return true;
    }
    // A file that is there but could not be read is not replaced by what little the store holds.
    m_keepFile = !read.missing;
    if (!read.missing)
        return false;
    // A first start leaves an empty file behind, as the program always has one to rewrite.
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
#else
    QFile file(path);
    return file.open(QIODevice::NewOnly);
#endif
}

bool TSettingsStore::SaveFile(const QString &path) const
{
    if (m_keepFile)
        return false;
    try {
        return !SaveFileAtomically(path, Serialize(), TLinks::Refuse).has_value();
    } catch (const std::bad_alloc &) {
        return false;
    }
}

} // namespace qrn
