#include "files/settings_store.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>
#include <utility>

#include "files/byte_words.h"
#include "files/save_file.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace qrn {

namespace {

constexpr char WarningLine[] = ";Automatically generated file. DO NOT MODIFY!!!\r\n";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }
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

bool EqualsNoCase(std::string_view text, std::string_view lower)
{
    if (text.size() != lower.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (LowerAscii(text[i]) != lower[i])
            return false;
    return true;
}

// Plain decimal as the program writes it: an optional minus, no leading zeros, within 64 bits.
std::optional<std::int64_t> PlainInteger(std::string_view text)
{
    const std::string_view digits = text.starts_with('-') ? text.substr(1) : text;
    if (digits.empty() || (digits.size() > 1 && digits[0] == '0') || (text.size() != digits.size() && digits == "0"))
        return std::nullopt;
    for (const char c : digits)
        if (!IsDigit(c))
            return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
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
#ifdef __SSE2__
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
#ifdef __SSE2__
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

// The first CR or LF from p on, or end.
const char *LineEnd(const char *p, const char *end)
{
#ifdef __SSE2__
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

// How many "=" and "[" the bytes hold, sixteen at a time where SSE2 is there.
std::pair<std::size_t, std::size_t> CountEntryMarks(const char *p, const char *end)
{
    std::size_t equals = 0, brackets = 0;
#ifdef __SSE2__
    const __m128i equal = _mm_set1_epi8('='), bracket = _mm_set1_epi8('['), zero = _mm_setzero_si128();
    while (end - p >= 16) {
        // Byte counters, each match subtracting -1, summed before any of them can overflow;
        // 64 bytes a step where there are, as each step's tests cost much in an instrumented build.
        __m128i e = zero, b = zero;
        int i = 0;
        for (; i < 63 && end - p >= 64; ++i, p += 64) {
            for (int k = 0; k < 4; ++k) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * k));
                e = _mm_sub_epi8(e, _mm_cmpeq_epi8(v, equal));
                b = _mm_sub_epi8(b, _mm_cmpeq_epi8(v, bracket));
            }
        }
        for (i *= 4; i < 255 && end - p >= 16; ++i, p += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            e = _mm_sub_epi8(e, _mm_cmpeq_epi8(v, equal));
            b = _mm_sub_epi8(b, _mm_cmpeq_epi8(v, bracket));
        }
        const __m128i se = _mm_sad_epu8(e, zero), sb = _mm_sad_epu8(b, zero);
        equals += std::size_t(_mm_cvtsi128_si32(se)) + std::size_t(_mm_cvtsi128_si32(_mm_srli_si128(se, 8)));
        brackets += std::size_t(_mm_cvtsi128_si32(sb)) + std::size_t(_mm_cvtsi128_si32(_mm_srli_si128(sb, 8)));
    }
#endif
    for (; p != end; ++p) {
        equals += *p == '=';
        brackets += *p == '[';
    }
    return {equals, brackets};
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
    // Trimming and letter case go by the decoded text.
    QStringDecoder decoder(QStringConverter::System, QStringConverter::Flag::Stateless);
    QString decoded = decoder.decode(QByteArrayView(p, name.size));
    TText key;
    if (!decoder.hasError())
        key = AddBytes(std::move(decoded).trimmed().toCaseFolded().toUtf8());
    else // valid UTF-8, as every key above is, never holds the byte FF: these keys stay apart
        key = AddBytes(QByteArray(1, '\xFF') + QByteArray(p + begin, end - begin));
    std::uint64_t any, first;
    const std::uint32_t hash = HashKey(Bytes(key.begin), key.size, Base(key.begin), any, first);
    return {key, hash, first};
}

QByteArray TSettingsStore::LookupKey(const QString &name) { return name.trimmed().toCaseFolded().toUtf8(); }

std::uint32_t TSettingsStore::SectionFor(TText name)
{
    const TKey key = KeyOf(name);
    const std::uint32_t hash = EntryHash(key.hash, 0);
    const char *const bytes = Bytes(key.text.begin), *const base = Base(key.text.begin);
    const std::int64_t found = m_sectionIndex.Find(hash, [&](std::uint32_t s) {
        return SameKey(m_sections[s].key, bytes, key.text.size, base);
    });
    if (found >= 0)
        return std::uint32_t(found);
    const auto index = static_cast<std::uint32_t>(m_sections.size());
    m_sections.push_back(TSection{name, key.text, hash});
    m_sectionIndex.Insert(hash, index);
    return index;
}

std::int64_t TSettingsStore::FindEntry(std::uint32_t section, std::uint32_t hash, const char *key, qsizetype size,
                                      const char *keyBase) const
{
    IndexSection(section);
    return m_entryIndex.Lookup(hash, [&](std::uint32_t e) {
        return m_entries[e].section == section && SameKey(m_entries[e].key, key, size, keyBase);
    });
}

void TSettingsStore::IndexRun(const TRun &run, std::uint32_t section) const
{
    const char *const text = m_text.constData();
    // Below eight bytes of text no name takes the short way (nor would its load fit).
    const std::uint64_t tiny = m_text.size() < 8;
    static constexpr char Zeros[8] = {};
    const char *const loads = tiny ? Zeros : text;
    TEntry *const entries = m_entries.data();
    std::uint32_t i = run.first;
    for (TEntry *e = entries + run.first, *const last = entries + run.end; e != last; ++e, ++i) {
        // The common name, of one to eight ASCII bytes without a blank at either end and eight
        // bytes into the text, is told by one test (a compare and a branch cost much in the
        // instrumented build): its key is its bytes, loaded at once.
        const std::uint64_t n = e->name.size, nameEnd = std::uint64_t(e->name.begin) + n;
        const std::uint64_t shortOfEight = (nameEnd - 8) >> 63 | tiny;
        std::uint64_t raw;
        std::memcpy(&raw, loads + ((nameEnd - 8) & (shortOfEight - 1)), 8);
        const std::uint64_t word = raw >> ((64 - 8 * n) & 63);
        const std::uint64_t uncommon = ((n - 1) >> 3) | shortOfEight | (word & 0x8080808080808080u)
            | AsciiSpaceBit(char(word)) | AsciiSpaceBit(char(raw >> 56));
        TKey key;
        const bool common = uncommon == 0;
        if (common) [[likely]] {
            const std::uint64_t lower = LowerWord(word);
            std::uint64_t h = (n * 0x9E3779B97F4A7C15u ^ lower) * 0x94D049BB133111EBu;
            h ^= h >> 31;
            key = {e->name, std::uint32_t(h ^ (h >> 32)), lower};
        } else {
            key = KeyIn(e->name, text, 0); // a parsed name lies in the text
        }
        e->key = key.text;
        const std::uint32_t hash = EntryHash(key.hash, section);
        e->keyWord = key.word;
        // Section, size and first word in one test: they decide for a key of up to eight bytes,
        // and turn away most others.
        const auto differ = [&](std::uint32_t f) {
            const TEntry &other = entries[f];
            return (std::uint64_t(other.section ^ section) << 32 | (other.key.size ^ key.text.size)) | (other.keyWord ^ key.word);
        };
        const std::int64_t found = common ? m_entryIndex.Find(hash, [&](std::uint32_t f) { return differ(f) == 0; })
                                          : m_entryIndex.Find(hash, [&](std::uint32_t f) {
                                                return differ(f) == 0
                                                    && (key.text.size <= 8
                                                        || SameKey(entries[f].key, Bytes(key.text.begin), key.text.size,
                                                                   Base(key.text.begin)));
                                            });
        if (found < 0) {
            m_entryIndex.Insert(hash, i);
            m_kept.push_back(i);
            continue;
        }
        // A name given twice keeps its first place and spelling, and the value read last.
        TEntry &first = entries[found];
        first.kind = e->kind;
        first.number = e->number;
        first.textSize = e->textSize;
        e->kind = TKind::Merged;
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

std::pair<TSettingsStore::TKind, std::int64_t> TSettingsStore::Typed(TKind kind, std::int64_t number, std::string_view value)
{
    if (kind != TKind::Unread)
        return {kind, number};
    if (EqualsNoCase(value, "true"))
        return {TKind::Bool, 1};
    if (EqualsNoCase(value, "false"))
        return {TKind::Bool, 0};
    if (auto n = PlainInteger(value))
        return {TKind::Integer, *n};
    if (auto h = HexInteger(value))
        return {TKind::Integer, *h};
    if (auto f = Fraction(value))
        return {TKind::Integer, *f};
    return {TKind::Text, number};
}

std::pair<TSettingsStore::TKind, std::int64_t> TSettingsStore::Typed(const TEntry &e) const
{
    if (e.kind != TKind::Unread)
        return {e.kind, e.number};
    return Typed(e.kind, e.number, std::string_view(Bytes(e.number), e.textSize));
}

void TSettingsStore::Parse(const QByteArray &text)
{
    m_sections.clear();
    m_entries.clear();
    m_kept.clear();
    m_runs.clear();
    m_added.clear();
    m_modified = false;
    // Places in the text and in m_added are 32-bit numbers.
    m_text = text.size() < qsizetype(INT32_MAX) ? text : QByteArray();
    const char *const all = m_text.constData();
    const char *p = all;
    const char *const end = all + m_text.size();
    // Room for as many entries as the text has "=" and sections as it has "[": a guess from
    // its size would be too little for short lines and far too much for a text of few entries.
    const auto [equals, brackets] = CountEntryMarks(p, end);
    m_entries.reserve(equals);
    m_sectionIndex.Reset(brackets);
    m_entryIndex.Reset(16);
    // A UTF-8 mark before the first line is no part of it.
    if (m_text.startsWith("\xEF\xBB\xBF"))
        p += 3;
    std::uint32_t current = UINT32_MAX;
    while (p != end) {
        const char *const line = p;
        if (*p == '[') {
            p = LineEnd(p, end);
            std::string_view name(line + 1, std::size_t(p - line - 1));
            name = name.substr(0, name.find(';'));
            if (const std::size_t close = name.rfind(']'); close != std::string_view::npos)
                name = name.substr(0, close);
            current = SectionFor({std::uint32_t(name.data() - all), std::uint32_t(name.size())});
            TSection &section = m_sections[current];
            const auto run = std::uint32_t(m_runs.size());
            if (run != 0) // the run before ends here
                m_runs.back().end = std::uint32_t(m_entries.size());
            m_runs.push_back({std::uint32_t(m_entries.size()), std::uint32_t(m_entries.size())});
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
                    m_entries.push_back(TEntry{name, {}, current, marks.equals + 1 - all, valueSize, TKind::Unread});
                }
                p = marks.next;
                continue;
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
                m_entries.push_back(TEntry{name, {}, current, eq + 1 - all, valueSize, TKind::Unread});
            }
        }
        if (p != end)
            p += (*p == '\r' && p + 1 != end && p[1] == '\n') ? 2 : 1;
    }
    if (!m_runs.empty())
        m_runs.back().end = std::uint32_t(m_entries.size());
}

QByteArray TSettingsStore::Serialize() const
{
    IndexAll();
    // The entries written, grouped by section, each group in entry order: a counting sort by
    // section. The same pass bounds the text's size (a number takes at most 20 characters), so
    // that it is put down in one buffer of about its size, whatever the lines merged away.
    // Only the kept entries are gone through, which within a section come in entry order.
    std::vector<std::uint32_t> start(m_sections.size() + 1, 0);
    std::size_t size = sizeof WarningLine - 1;
    for (const TSection &section : m_sections)
        size += section.name.size + 6;
    for (const std::uint32_t i : m_kept) {
        const TEntry &e = m_entries[i];
        ++start[e.section + 1];
        size += e.name.size + 3 + std::max<std::size_t>(e.textSize, 20);
    }
    for (std::size_t s = 1; s < start.size(); ++s)
        start[s] += start[s - 1];
    std::vector<std::uint32_t> order(start.back());
    {
        std::vector<std::uint32_t> next(start.begin(), start.end() - 1);
        for (const std::uint32_t i : m_kept)
            order[next[m_entries[i].section]++] = i;
    }
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    char *o = out.data();
    const auto put = [&o](const char *bytes, std::size_t n) {
        std::memcpy(o, bytes, n);
        o += n;
    };
    put(WarningLine, sizeof WarningLine - 1);
    for (std::size_t s = 0; s < m_sections.size(); ++s) {
        put("\r\n[", 3);
        put(Bytes(m_sections[s].name.begin), m_sections[s].name.size);
        put("]\r\n", 3);
        for (std::uint32_t i = start[s]; i < start[s + 1]; ++i) {
            const TEntry &e = m_entries[order[i]];
            put(Bytes(e.name.begin), e.name.size);
            *o++ = '=';
            const auto [kind, value] = Typed(e);
            switch (kind) {
            case TKind::Integer: o = std::to_chars(o, o + 20, value).ptr; break;
            case TKind::Bool: *o++ = value ? '1' : '0'; break;
            case TKind::Text: put(Bytes(e.number), e.textSize); break;
            case TKind::Unread:
            case TKind::Merged: break;
            }
            put("\r\n", 2);
        }
    }
    out.truncate(o - out.constData());
    return out;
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
    const std::uint32_t hash = EntryHash(HashKey(key.constData(), key.size(), key.constData()), std::uint32_t(s));
    const std::int64_t e = FindEntry(std::uint32_t(s), hash, key.constData(), key.size(), key.constData());
    return e < 0 ? nullptr : &m_entries[std::size_t(e)];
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
    const std::uint32_t hash = EntryHash(key.hash, index);
    if (const std::int64_t found = FindEntry(index, hash, keyBytes.constData(), keyBytes.size(), keyBytes.constData());
        found >= 0) {
        TEntry &e = m_entries[std::size_t(found)];
        e.kind = TKind::Integer;
        e.number = value;
        return;
    }
    // Not found: Find only marks the empty slot that Insert fills.
    (void)m_entryIndex.Find(hash, [](std::uint32_t) { return false; });
    m_entryIndex.Insert(hash, std::uint32_t(m_entries.size()));
    m_kept.push_back(std::uint32_t(m_entries.size()));
    m_entries.push_back(TEntry{nameText, key.text, index, value, 0, TKind::Integer, key.word});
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
