#include "files/csv_file.h"

#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <charconv>
#include <cstring>
#include <new>
#include <string>
#include <system_error>
#include <type_traits>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "files/byte_words.h"
#include "files/number_text.h"
#include "model/cores.h"
#include "model/integer_rule.h"
#include "model/key_sort.h"
#include "model/scoring.h"

namespace qrn {

namespace {

constexpr char CsvHeader[] = "Hybrid,CY,Con,Den,Mal,Rea,Res\r\n";

// Lines and fields are cut the same way on bytes (a plain ASCII text, the common case, needs no
// decoding) and on UTF-16 text; Ch is char or char16_t.
template <class Ch>
constexpr bool IsBlank(Ch c)
{
    const auto u = static_cast<std::make_unsigned_t<Ch>>(c);
    return u >= 1 && u <= 32;
}

// Units of Ch in a 64-bit word: each lane's lowest and highest bit.
template <class Ch>
struct TLanes {
    static constexpr int Count = 8 / sizeof(Ch);
    static constexpr std::uint64_t Ones = sizeof(Ch) == 1 ? 0x0101010101010101u : 0x0001000100010001u;
    static constexpr std::uint64_t Highs = Ones << (8 * sizeof(Ch) - 1);
};

// The highest bit of each lane of w below n (at most 128), exact for the lowest such lane, which
// is all a skip needs; zero when there is none.
template <class Ch>
[[gnu::always_inline]] inline std::uint64_t LanesBelow(std::uint64_t w, unsigned n)
{
    return (w - TLanes<Ch>::Ones * n) & ~w & TLanes<Ch>::Highs;
}

template <class Ch>
[[gnu::always_inline]] inline std::uint64_t LanesEqual(std::uint64_t w, unsigned c)
{
    return LanesBelow<Ch>(w ^ (TLanes<Ch>::Ones * c), 1);
}

// The first unit from p on that is below Below or equal to one of Marks, or end: sixteen bytes
// at a time where SSE2 is there, then eight, then one by one. The callers skip to the next such
// unit, not unit by unit, since each test costs much in an instrumented build.
template <class Ch, unsigned Below, char... Marks>
[[gnu::always_inline]] inline const Ch *NextCandidate(const Ch *p, const Ch *end)
{
    using U = std::make_unsigned_t<Ch>;
#ifdef QRN_SSE2
    for (constexpr int units = 16 / int(sizeof(Ch)); end - p >= units; p += units) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        __m128i hits = _mm_setzero_si128();
        if constexpr (sizeof(Ch) == 1) {
            if constexpr (Below > 0) // v <= Below - 1 exactly when nothing is left of it after the subtraction
                hits = _mm_cmpeq_epi8(_mm_subs_epu8(v, _mm_set1_epi8(char(Below - 1))), _mm_setzero_si128());
            ((hits = _mm_or_si128(hits, _mm_cmpeq_epi8(v, _mm_set1_epi8(Marks)))), ...);
        } else {
            if constexpr (Below > 0)
                hits = _mm_cmpeq_epi16(_mm_subs_epu16(v, _mm_set1_epi16(short(Below - 1))), _mm_setzero_si128());
            ((hits = _mm_or_si128(hits, _mm_cmpeq_epi16(v, _mm_set1_epi16(short(Marks))))), ...);
        }
        if (const int bits = _mm_movemask_epi8(hits); bits != 0)
            return p + std::countr_zero(unsigned(bits)) / int(sizeof(Ch));
    }
#endif
    if constexpr (std::endian::native == std::endian::little) {
        for (std::uint64_t w; end - p >= TLanes<Ch>::Count; p += TLanes<Ch>::Count) {
            std::memcpy(&w, p, 8);
            std::uint64_t hits = 0;
            if constexpr (Below > 0)
                hits = LanesBelow<Ch>(w, Below);
            ((hits |= LanesEqual<Ch>(w, unsigned(Marks))), ...);
            if (hits != 0) // the lowest lane is exact
                return p + std::countr_zero(hits) / (8 * int(sizeof(Ch)));
        }
    }
    for (; p != end; ++p) {
        const U u = U(*p);
        bool hit = ((u == U(Marks)) || ...);
        if constexpr (Below > 0)
            hit = hit || u < Below;
        if (hit)
            return p;
    }
    return end;
}

template <class Ch, class Fn>
void ForEachLine(const Ch *p, const Ch *end, Fn &&line)
{
    while (p != end) {
        const Ch *begin = p;
        // Every unit below 14 (CR is 13, LF 10), until one of the two.
        p = NextCandidate<Ch, 14>(p, end);
        while (p != end && *p != '\r' && *p != '\n')
            p = NextCandidate<Ch, 14>(p + 1, end);
        line(begin, p);
        if (p == end)
            return;
        p += (*p == '\r' && p + 1 != end && p[1] == '\n') ? 2 : 1;
    }
}

// Calls field(begin, end, quoted) for each field; a quoted field's range lies inside its quotes
// and still holds its doubled quotes. Stops early when field returns false.
template <class Ch, class Fn>
void ForEachField(const Ch *p, const Ch *end, Fn &&field)
{
    while (p != end && IsBlank(*p))
        ++p;
    while (p != end) {
        const Ch *begin;
        const Ch *stop;
        const bool quoted = *p == '"';
        if (quoted) {
            begin = ++p;
            for (;;) {
                p = NextCandidate<Ch, 0, '"'>(p, end);
                if (p == end) { // an unclosed quote runs to the end of the line
                    stop = p;
                    break;
                }
                if (p + 1 != end && p[1] == '"') {
                    p += 2;
                    continue;
                }
                stop = p++;
                break;
            }
        } else {
            begin = p;
            // A blank or a comma ends the field; a NUL, below the blanks, does not.
            p = NextCandidate<Ch, 33, ','>(p, end);
            while (p != end && *p == 0)
                p = NextCandidate<Ch, 33, ','>(p + 1, end);
            stop = p;
        }
        if (!field(begin, stop, quoted))
            return;
        while (p != end && IsBlank(*p))
            ++p;
        if (p == end)
            return;
        if (*p == ',') {
            const bool lastCharacter = p + 1 == end;
            ++p;
            while (p != end && IsBlank(*p))
                ++p;
            if (lastCharacter) {
                field(p, p, false);
                return;
            }
        }
    }
}

// The field's text in ASCII (doubled quotes of a quoted field made single), or nothing when it
// holds anything else; such a field is neither a kind name nor an integer. Plain fields of a byte
// text (known to be ASCII) are used where they lie.
template <class Ch>
[[gnu::always_inline]] inline std::optional<std::string_view> FieldToAscii(const Ch *p, const Ch *end, bool quoted, std::string &scratch)
{
    if constexpr (std::is_same_v<Ch, char>)
        if (!quoted)
            return std::string_view(p, std::size_t(end - p));
    scratch.resize(std::size_t(end - p)); // room for all, so that no unit asks for more
    char *const first = scratch.data();
    char *out = first;
    for (; p != end; ++p) {
        const auto u = static_cast<std::make_unsigned_t<Ch>>(*p);
        if (u > 127)
            return std::nullopt;
        *out++ = static_cast<char>(u);
        if (quoted && u == '"')
            ++p; // the pair's second quote; a quoted range always holds whole pairs
    }
    return std::string_view(first, std::size_t(out - first));
}

bool IsHeaderName(std::string_view name)
{
    constexpr std::string_view header = "HYBRID";
    if (name.size() != header.size())
        return false;
    for (std::size_t i = 0; i < header.size(); ++i) {
        const char c = name[i];
        if ((c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c) != header[i])
            return false;
    }
    return true;
}

// The integer rule, with its most common form first: a short run of decimal digits.
[[gnu::always_inline]] inline std::optional<std::int32_t> FieldInteger(std::string_view text)
{
    if (!text.empty() && text.size() <= 9) {
        std::int32_t value = 0;
        std::size_t i = 0;
        for (; i < text.size() && static_cast<unsigned>(text[i] - '0') < 10; ++i)
            value = value * 10 + (text[i] - '0');
        if (i == text.size())
            return value;
    }
    return ParseInteger(text);
}

// FindHybridType by one look: each kind name has its own length and first letter, so those
// give the one name that can match, compared without ASCII letter case.
struct TKindByLengthAndLetter {
    std::array<std::int8_t, 16 * 26> kind{};
    constexpr TKindByLengthAndLetter()
    {
        for (auto &k : kind)
            k = -1;
        for (int k = 0; k < HybridKindCount; ++k) {
            std::int8_t &slot = kind[HybridNames[k].size() * 26 + std::size_t(HybridNames[k][0] - 'A')];
            if (slot != -1)
                throw "two kind names of one length and first letter"; // stops the compilation
            slot = std::int8_t(k);
        }
    }
};
constexpr TKindByLengthAndLetter KindByLengthAndLetter{};

[[gnu::always_inline]] inline std::int32_t KindOfName(std::string_view name)
{
    if (name.empty() || name.size() >= 16)
        return -1;
    const char first = name[0] >= 'a' && name[0] <= 'z' ? char(name[0] - 32) : name[0];
    if (first < 'A' || first > 'Z')
        return -1;
    const std::int32_t kind = KindByLengthAndLetter.kind[name.size() * 26 + std::size_t(first - 'A')];
    if (kind < 0)
        return -1;
    const std::string_view known = HybridNames[std::size_t(kind)];
    for (std::size_t i = 1; i < known.size(); ++i) {
        const char c = name[i] >= 'a' && name[i] <= 'z' ? char(name[i] - 32) : name[i];
        const char k = known[i] >= 'a' && known[i] <= 'z' ? char(known[i] - 32) : known[i];
        if (c != k)
            return -1;
    }
    return kind;
}

// The entry that a line's fields make, if any: text(i) gives field i (of at least seven) in
// ASCII, or nothing when it holds anything else; kindOf is FindHybridType or the same by other
// means.
template <class FieldText, class KindOf = decltype(KindOfName)>
[[gnu::always_inline]] inline void ImportEntry(FieldText &&text, THybridDataArray &out, KindOf &&kindOf = KindOfName)
{
    const auto name = text(0);
    if (!name || IsHeaderName(*name))
        return;
    const std::int32_t kind = kindOf(*name);
    if (kind < 0)
        return;
    std::int32_t aspects[AspectCount];
    for (int a = 0; a < AspectCount; ++a) {
        const auto field = text(2 + a);
        const std::optional<std::int32_t> value = field ? FieldInteger(*field) : std::nullopt;
        aspects[a] = value ? *value : AspectMin(kind, a);
    }
    THybridData h;
    h.HybridID = kind;
    h.Aspects = {aspects[0], aspects[1], aspects[2], aspects[3], aspects[4]};
    h.CY = ComputeCY(h);
    CheckHybridBounds(h);
    out.push_back(h);
}

// The common line, as the export writes it: no byte below 33 (no blank), no quote, at least
// seven fields. The splitting rule cuts such a line at each comma and nowhere else, so at[k] is
// where field k begins and the field ends a byte before at[k + 1] (the last at the line's end);
// false for any other line, which takes the general way. Eight bytes at a time, the last eight
// read again where they overlap the ones before.
bool PlainFields(const char *begin, const char *end, const char *(&at)[8], int &count)
{
    constexpr std::uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u, low7 = ~highs;
    const std::size_t size = std::size_t(end - begin);
    if (size < 13) // "A,0,0,0,0,0,0" is the shortest
        return false;
    at[0] = begin;
    count = 1;
    for (std::size_t i = 0; i < size; i += 8) {
        std::uint64_t w, keep = ~std::uint64_t(0);
        std::size_t offset = i;
        if (size - i < 8) {
            offset = size - 8;
            keep <<= 8 * (i - offset); // the bytes before i were seen in the last word
        }
        std::memcpy(&w, begin + offset, 8);
        const std::uint64_t below33 = ~((w & low7) + ones * (0x80 - 33)) & ~w & highs;
        if (((below33 | ZeroBytes(w ^ (ones * '"'))) & keep) != 0)
            return false;
        for (std::uint64_t commas = ZeroBytes(w ^ (ones * ',')) & keep; commas != 0 && count < 8; commas &= commas - 1)
            at[count++] = begin + offset + std::size_t(std::countr_zero(commas) / 8) + 1;
    }
    return count >= 7;
}

template <class Ch>
void ImportLine(const Ch *begin, const Ch *end, std::string &scratch, THybridDataArray &out)
{
    if constexpr (std::is_same_v<Ch, char>) {
        if constexpr (std::endian::native == std::endian::little) {
            const char *at[8];
            int count;
            if (PlainFields(begin, end, at, count)) {
                ImportEntry([&](int i) {
                    const char *stop = i + 1 < count ? at[i + 1] - 1 : end;
                    return std::optional<std::string_view>(std::in_place, at[i], std::size_t(stop - at[i]));
                }, out);
                return;
            }
        }
    }
    struct Field {
        const Ch *begin, *end;
        bool quoted;
    } fields[7];
    int count = 0;
    ForEachField(begin, end, [&](const Ch *b, const Ch *e, bool quoted) {
        fields[count++] = {b, e, quoted};
        return count < 7; // fields after the seventh are not used
    });
    if (count < 7)
        return;
    ImportEntry([&](int i) { return FieldToAscii(fields[i].begin, fields[i].end, fields[i].quoted, scratch); }, out);
}

enum class TMark { None, Utf8, Utf16LE, Utf16BE };

TMark DetectMark(QByteArrayView bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return TMark::Utf8;
    if (bytes.startsWith("\xFF\xFE"))
        return TMark::Utf16LE;
    if (bytes.startsWith("\xFE\xFF"))
        return TMark::Utf16BE;
    return TMark::None;
}

// The text of the file up to its first NUL, without the mark. Single-byte texts that are plain
// ASCII are returned as bytes in ascii, since every 8-bit encoding and UTF-8 read them alike.
struct TCsvText {
    QString text;
    QByteArrayView ascii;
    bool isAscii = false;
};

bool IsAscii(QByteArrayView bytes)
{
    // Sixty-four bytes at a time where SSE2 is there, then eight; the compiler does not vectorise
    // the plain loop at this level.
    std::uint64_t any = 0;
    qsizetype i = 0;
#ifdef QRN_SSE2
    __m128i anyWide = _mm_setzero_si128();
    for (; i + 64 <= bytes.size(); i += 64) {
        const auto *at = reinterpret_cast<const __m128i *>(bytes.data() + i);
        anyWide = _mm_or_si128(anyWide, _mm_or_si128(_mm_or_si128(_mm_loadu_si128(at), _mm_loadu_si128(at + 1)),
                                                     _mm_or_si128(_mm_loadu_si128(at + 2), _mm_loadu_si128(at + 3))));
    }
    if (_mm_movemask_epi8(anyWide) != 0)
        return false;
#endif
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + i, 8);
        any |= word;
    }
    for (; i < bytes.size(); ++i)
        any |= static_cast<unsigned char>(bytes[i]);
    return (any & 0x8080808080808080u) == 0;
}

TCsvText DecodeCsvText(QByteArrayView bytes)
{
    const TMark mark = DetectMark(bytes);
    TCsvText result;
    const auto flags = QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;
    if (mark == TMark::Utf16LE || mark == TMark::Utf16BE) {
        QStringDecoder decoder(mark == TMark::Utf16LE ? QStringConverter::Utf16LE : QStringConverter::Utf16BE, flags);
        result.text = decoder.decode(bytes.sliced(2));
        const qsizetype nul = result.text.indexOf(QChar(0));
        if (nul >= 0)
            result.text.truncate(nul);
        return result;
    }
    if (mark == TMark::Utf8)
        bytes = bytes.sliced(3);
    if (const void *nul = bytes.isEmpty() ? nullptr : std::memchr(bytes.data(), 0, size_t(bytes.size())))
        bytes = bytes.first(static_cast<const char *>(nul) - bytes.data());
    if (IsAscii(bytes)) {
        result.ascii = bytes;
        result.isAscii = true;
        return result;
    }
    QStringDecoder decoder(mark == TMark::Utf8 ? QStringConverter::Utf8 : QStringConverter::System, flags);
    result.text = decoder.decode(bytes);
    return result;
}

} // namespace

namespace {

constexpr std::size_t MaxCsvLine = 16 + 6 * 12 + 2; // name (16 bytes copied) or number, six ",number", CR LF

// The kind names in 16 bytes each, so that one fixed-size copy puts any of them.
struct TPaddedNames {
    std::array<std::array<char, 16>, HybridKindCount> text{};
    constexpr TPaddedNames()
    {
        for (int k = 0; k < HybridKindCount; ++k)
            for (std::size_t i = 0; i < HybridNames[k].size(); ++i)
                text[std::size_t(k)][i] = HybridNames[k][i];
    }
};
constexpr TPaddedNames PaddedNames{};

char *PutCsvLine(char *out, const THybridData &h)
{
    if (IsKnownKind(h.HybridID)) {
        std::memcpy(out, PaddedNames.text[std::size_t(h.HybridID)].data(), 16);
        out += HybridNames[h.HybridID].size();
    } else {
        // No name to give; the number keeps the line readable and an import skips it.
        out = PutNumber(out, h.HybridID);
    }
    for (const std::int32_t value : {h.CY, h.Aspects.Con, h.Aspects.Den, h.Aspects.Mal, h.Aspects.Rea, h.Aspects.Res}) {
        *out++ = ',';
        out = PutNumber(out, value);
    }
    *out++ = '\r';
    *out++ = '\n';
    return out;
}

} // namespace

QByteArray WriteCsvText(const THybridDataArray &hybrids)
{
    QByteArray text(qsizetype(sizeof(CsvHeader) - 1 + hybrids.size() * MaxCsvLine), Qt::Uninitialized);
    char *out = PutText(text.data(), CsvHeader);
    for (const THybridData &h : hybrids)
        out = PutCsvLine(out, h);
    text.truncate(out - text.constData());
    return text;
}

TTextParts CsvTextParts(const THybridDataArray &hybrids)
{
    return TTextParts(CsvHeader, {}, hybrids.size(), MaxCsvLine, [&hybrids](char *out, std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i)
            out = PutCsvLine(out, hybrids[i]);
        return out;
    });
}

void ReadCsvLines(const QByteArray &bytes, TCsvLines &lines)
{
    lines.lines.clear();
    TCsvText text = DecodeCsvText(bytes);
    if (text.isAscii)
        lines.text = QLatin1String(text.ascii.data(), text.ascii.size());
    else
        lines.text = std::move(text.text);
    const char16_t *const begin = QStringView(lines.text).utf16();
    ForEachLine(begin, begin + lines.text.size(), [&](const char16_t *b, const char16_t *e) {
        lines.lines.emplace_back(b, e - b);
    });
}

TCsvLines ReadCsvLines(const QByteArray &bytes)
{
    TCsvLines lines;
    ReadCsvLines(bytes, lines);
    return lines;
}

bool CsvTextHasLines(QByteArrayView bytes)
{
    switch (DetectMark(bytes)) {
    case TMark::Utf16LE:
    case TMark::Utf16BE:
        // A lone byte after the mark decodes to nothing; a first unit of zero is a NUL.
        return bytes.size() >= 4 && (bytes[2] != 0 || bytes[3] != 0);
    case TMark::Utf8: return bytes.size() > 3 && bytes[3] != 0;
    case TMark::None: break;
    }
    return !bytes.isEmpty() && bytes[0] != 0;
}

void SplitCsvLine(QStringView line, std::vector<TCsvField> &fields)
{
    fields.clear();
    ForEachField(line.utf16(), line.utf16() + line.size(), [&](const char16_t *b, const char16_t *e, bool quoted) {
        fields.push_back({QStringView(b, e - b), quoted});
        return true;
    });
}

QStringList SplitCsvLine(QStringView line)
{
    std::vector<TCsvField> fields;
    SplitCsvLine(line, fields);
    QStringList texts;
    texts.reserve(qsizetype(fields.size()));
    for (const TCsvField &f : fields) {
        QString text = f.text.toString();
        if (f.quoted)
            text.replace(QLatin1String("\"\""), QLatin1String("\""));
        texts.append(std::move(text));
    }
    return texts;
}

THybridDataArray ImportCsvLines(const TCsvLines &lines)
{
    // Field by field as SplitCsvLine gives them and each kind by FindHybridType, apart from the
    // one-pass import's cutting and lookup; the fields' room and the ASCII copy serve every line.
    THybridDataArray hybrids;
    hybrids.reserve(lines.lines.size()); // at most an entry a line
    std::vector<TCsvField> fields;
    std::string scratch;
    for (const QStringView line : lines.lines) {
        SplitCsvLine(line, fields);
        if (fields.size() < 7)
            continue;
        ImportEntry([&](int i) -> std::optional<std::string_view> {
            // The field's text as SplitCsvLine's strings hold it (each "" of a quoted field made
            // one "), in ASCII, or nothing.
            const TCsvField &field = fields[std::size_t(i)];
            const char16_t *p = field.text.utf16();
            const char16_t *const end = p + field.text.size();
            scratch.resize(std::size_t(end - p));
            char *out = scratch.data();
            for (; p != end; ++p) {
                if (*p > 127)
                    return std::nullopt;
                *out++ = char(*p);
                if (field.quoted && *p == u'"' && p + 1 != end && p[1] == u'"')
                    ++p;
            }
            return std::string_view(scratch.data(), std::size_t(out - scratch.data()));
        }, hybrids, FindHybridType);
    }
    return hybrids;
}

namespace {

// The export's own line, read straight from the bytes: a kind's name, a second field that is
// not read, and five numbers of one to eight digits, the last ended by a comma, CR or LF, all
// within 64 bytes. Such a line is read as the splitting rule and the integer rule read it; any
// other line is left to ImportLine. A line's first 72 bytes may be read, so the caller keeps
// that much room before the text's end.
constexpr std::size_t ExportLineReach = 96;
constexpr std::uint64_t ByteOnes = 0x0101010101010101u;

[[gnu::always_inline]] inline std::uint64_t LoadWord(const char *p)
{
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

// Bit i of each for byte i of a line's first 64: a comma; not a decimal digit; below 33 (a
// blank or a line's end) or a quote.
struct TLineMasks {
    std::uint64_t commas = 0, nonDigits = 0, unplain = 0;
};

[[gnu::always_inline]] inline TLineMasks LineMasks(const char *p)
{
    TLineMasks m;
#ifdef QRN_SSE2
    const __m128i comma = _mm_set1_epi8(','), quote = _mm_set1_epi8('"'), zero = _mm_set1_epi8('0');
    const __m128i nine = _mm_set1_epi8(9), blank = _mm_set1_epi8(32);
    for (int i = 0; i < 4; ++i) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * i));
        const __m128i digit = _mm_sub_epi8(v, zero); // a digit exactly when at most 9, unsigned
        const __m128i unplain = _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(v, blank), v), _mm_cmpeq_epi8(v, quote));
        m.commas |= std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, comma)))) << (16 * i);
        m.nonDigits |= std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(digit, nine), digit))) ^ 0xFFFFu) << (16 * i);
        m.unplain |= std::uint64_t(unsigned(_mm_movemask_epi8(unplain))) << (16 * i);
    }
#else
    // The high bits of a word's bytes gathered into its low eight bits, in order.
    const auto gather = [](std::uint64_t highs) { return ((highs >> 7) * 0x0102040810204080u) >> 56; };
    constexpr std::uint64_t ByteHighs = 0x8080808080808080u, low7 = ~ByteHighs;
    for (int i = 0; i < 8; ++i) {
        const std::uint64_t w = LoadWord(p + 8 * i);
        const std::uint64_t belowZero = ((w | ByteHighs) - ByteOnes * '0') ^ ByteHighs; // ASCII only
        const std::uint64_t aboveNine = w + ByteOnes * (0x80 - '9' - 1);
        const std::uint64_t below33 = ~((w & low7) + ByteOnes * (0x80 - 33)) & ~w & ByteHighs;
        m.commas |= gather(ZeroBytes(w ^ (ByteOnes * ','))) << (8 * i);
        m.nonDigits |= gather((belowZero | aboveNine) & ByteHighs) << (8 * i);
        m.unplain |= gather(below33 | ZeroBytes(w ^ (ByteOnes * '"'))) << (8 * i);
    }
#endif
    return m;
}

// Each kind's name in lower case in two words, with masks of its bytes: a name's bytes with 0x20
// set equal these exactly when they are its letters in either case.
struct TLowerNames {
    std::array<std::uint64_t, HybridKindCount> word0{}, word1{}, mask0{}, mask1{};
    constexpr TLowerNames()
    {
        for (int k = 0; k < HybridKindCount; ++k)
            for (std::size_t i = 0; i < HybridNames[k].size(); ++i) {
                const std::uint64_t lower = std::uint64_t(std::uint8_t(HybridNames[k][i] | 0x20)) << (8 * (i % 8));
                (i < 8 ? word0 : word1)[std::size_t(k)] |= lower;
                (i < 8 ? mask0 : mask1)[std::size_t(k)] |= std::uint64_t(0xFF) << (8 * (i % 8));
            }
    }
};
constexpr TLowerNames LowerNames{};

// The value of the 1..8 digits at p: moved to the word's top, zeros below them, then valued
// two, four and eight at a time. The digits borrow nothing, so the bytes after them do not matter.
[[gnu::always_inline]] inline std::int32_t DigitsValue(const char *p, unsigned digits)
{
    const std::uint64_t w = LoadWord(p) - ByteOnes * '0';
    if (digits <= 4) { // the common aspect: half the steps
        std::uint32_t v = std::uint32_t(w) << (32 - 8 * digits);
        v = (v * 10 + (v >> 8)) & 0x00FF00FFu;
        return std::int32_t((v * 100 + (v >> 16)) & 0xFFFFu);
    }
    std::uint64_t v = w << (64 - 8 * digits);
    v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FFu;
    v = (v * 100 + (v >> 16)) & 0x0000FFFF0000FFFFu;
    return std::int32_t((v * 10000 + (v >> 32)) & 0xFFFFFFFFu);
}

// Reads the line at p as the export writes it, returning where the line ends (its CR or LF), or
// nullptr when it is any other line.
[[gnu::always_inline]] inline const char *ImportExportLine(const char *p, const char *end, THybridDataArray &out)
{
    const TLineMasks m = LineMasks(p);
    // The seven fields' ends: six commas, then the first byte after the sixth that is no digit.
    std::uint64_t commas = m.commas;
    unsigned at[AspectCount + 2];
    for (int f = 0; f < 6; ++f) {
        if (commas == 0)
            return nullptr;
        at[f] = unsigned(std::countr_zero(commas));
        commas &= commas - 1;
    }
    const std::uint64_t past = m.nonDigits & ~((std::uint64_t(2) << at[5]) - 1);
    if (past == 0)
        return nullptr;
    at[6] = unsigned(std::countr_zero(past));
    const char last = p[at[6]];
    if (last != ',' && last != '\r' && last != '\n')
        return nullptr;

    // The name: only letters become A..Z this way; the letter and length give the one name it
    // can be, compared in either case.
    const unsigned length = at[0], first = unsigned(std::uint8_t(p[0]) & ~0x20u) - 'A';
    if (length >= 16 || first >= 26)
        return nullptr;
    const std::int32_t kind = KindByLengthAndLetter.kind[length * 26 + first];
    if (kind < 0)
        return nullptr;
    const std::size_t k = std::size_t(kind);
    constexpr std::uint64_t lowerCase = ByteOnes * 0x20;
    if ((((LoadWord(p) | lowerCase) ^ LowerNames.word0[k]) & LowerNames.mask0[k]) != 0 ||
        (((LoadWord(p + 8) | lowerCase) ^ LowerNames.word1[k]) & LowerNames.mask1[k]) != 0)
        return nullptr;
    // The second field holds no blank or quote; between the second comma and the seventh
    // field's end lie only digits and the four commas, and no field is empty.
    const auto below = [](unsigned i) { return (std::uint64_t(1) << i) - 1; };
    const std::uint64_t second = below(at[1]) & ~below(at[0] + 1), numbers = below(at[6]) & ~below(at[1] + 1);
    const std::uint64_t ends = (m.commas & numbers) | std::uint64_t(1) << at[1] | std::uint64_t(1) << at[6];
    if ((m.unplain & second) != 0 || (m.nonDigits & numbers) != (m.commas & numbers) || (ends & ends >> 1) != 0)
        return nullptr;

    std::int32_t aspects[AspectCount];
    for (int a = 0; a < AspectCount; ++a) {
        const unsigned digits = at[a + 2] - at[a + 1] - 1;
        if (digits > 8)
            return nullptr;
        aspects[a] = DigitsValue(p + at[a + 1] + 1, digits);
    }
    const char *lineEnd = p + at[6];
    if (last == ',') {
        // Fields after the seventh are not read: on to the line's end.
        lineEnd = NextCandidate<char, 14>(lineEnd + 1, end);
        while (lineEnd != end && *lineEnd != '\r' && *lineEnd != '\n')
            lineEnd = NextCandidate<char, 14>(lineEnd + 1, end);
    }
    // Made in place: a record put together beside it and copied would be read back whole
    // before its parts were all written.
    THybridData &h = out.emplace_back();
    h.HybridID = kind;
    h.Aspects = {aspects[0], aspects[1], aspects[2], aspects[3], aspects[4]};
    h.CY = ComputeCY(h);
    CheckHybridBounds(h);
    return lineEnd;
}

// The entries of the plain lines from begin to end, where end is a line's end; textEnd is the
// end of the whole text, which the export lines' reading may reach towards.
void ImportAsciiLines(const char *p, const char *end, const char *textEnd, std::string &scratch, THybridDataArray &out)
{
    if constexpr (std::endian::native == std::endian::little) {
        const char *const fastEnd = textEnd - std::min<std::ptrdiff_t>(textEnd - p, ExportLineReach);
        while (p < fastEnd && p != end) {
            const char *lineEnd = ImportExportLine(p, end, out);
            if (lineEnd == nullptr) {
                lineEnd = NextCandidate<char, 14>(p, end);
                while (lineEnd != end && *lineEnd != '\r' && *lineEnd != '\n')
                    lineEnd = NextCandidate<char, 14>(lineEnd + 1, end);
                ImportLine(p, lineEnd, scratch, out);
            }
            if (lineEnd == end)
                return;
            p = lineEnd + ((*lineEnd == '\r' && lineEnd + 1 != end && lineEnd[1] == '\n') ? 2 : 1);
        }
    }
    ForEachLine(p, end, [&](const char *b, const char *e) { ImportLine(b, e, scratch, out); });
}

// A long plain text is cut after line feeds into parts, imported side by side on the sort's
// kept threads: a part begins where a line begins, and a CR LF pair never straddles a cut. Each
// thread takes the next part not yet taken, so a helper slow to wake up leaves its share to the
// others rather than holding up the import.
constexpr std::size_t BytesPerImportPart = std::size_t(1) << 17;
constexpr std::size_t MostImportThreads = 4, PartsPerThread = 4;
// An entry's line is rarely shorter than this; unused room is only address space.
constexpr std::size_t LeastLineBytes = 24;
// The export's line is about this long; the pages put in ahead for a list stop there, as pages
// put in and never used would stay with it.
constexpr std::size_t LikelyLineBytes = 32;
constexpr std::size_t WholeRoomBytes = std::size_t(8) << 20;

// Has the system put in the pages of a new list's room ahead of its entries: one call for a run
// of pages instead of a fault for each, which costs about as much as reading the entries. Nothing
// there is read or written; where this cannot be done the entries fault the pages in as usual.
void FaultInRoom(char *begin, std::size_t bytes)
{
#if defined(Q_OS_LINUX) && defined(MADV_POPULATE_WRITE)
    static const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(begin) + page - 1) & ~(page - 1);
    const std::uintptr_t last = (reinterpret_cast<std::uintptr_t>(begin) + bytes) & ~(page - 1);
    if (last > first)
        madvise(reinterpret_cast<void *>(first), last - first, MADV_POPULATE_WRITE); // an older kernel refuses: no harm
#else
    (void)begin;
    (void)bytes;
#endif
}

void ImportAsciiText(const char *begin, const char *end, std::size_t parts, std::size_t threads, THybridDataArray &hybrids)
{
    const std::size_t size = std::size_t(end - begin);
    if (parts == 1) {
        hybrids.reserve(size / LeastLineBytes);
        std::string scratch;
        ImportAsciiLines(begin, end, end, scratch, hybrids);
        return;
    }
    std::vector<const char *> cuts = {begin};
    for (std::size_t p = 1; p < parts; ++p) {
        const char *at = std::max(begin + std::ptrdiff_t(size / parts * p), cuts.back());
        const void *lf = at == end ? nullptr : std::memchr(at, '\n', std::size_t(end - at));
        cuts.push_back(lf ? static_cast<const char *>(lf) + 1 : end);
    }
    cuts.push_back(end);
    // The first part goes straight into the list, the others beside it until all are read; each
    // has room for its own share only, so that the parts together ask for no more than one list.
    // A short text's list has room for all at once, its pages put in by the first thread while
    // the others read: the first part is not moved, and the others are copied without a fault.
    std::vector<THybridDataArray> later(parts - 1);
    const bool wholeRoom = size <= WholeRoomBytes;
    if (wholeRoom)
        hybrids.reserve(size / LeastLineBytes);
    std::vector<char> failed(parts, 0);
    std::atomic<std::size_t> next{0};
    std::atomic<bool> roomTaken{!wholeRoom};
    threads = std::min(parts, threads);
    ForEachKeyPart(threads, threads, [&](std::size_t, std::size_t, std::size_t) {
        if (!roomTaken.exchange(true, std::memory_order_relaxed))
            FaultInRoom(reinterpret_cast<char *>(hybrids.data()), size / LikelyLineBytes * sizeof(THybridData));
        std::string partScratch;
        for (std::size_t p; (p = next.fetch_add(1, std::memory_order_relaxed)) < parts;) {
            try {
                THybridDataArray &out = p == 0 ? hybrids : later[p - 1];
                out.reserve(std::size_t(cuts[p + 1] - cuts[p]) / LeastLineBytes);
                ImportAsciiLines(cuts[p], cuts[p + 1], end, partScratch, out);
            } catch (const std::bad_alloc &) {
                failed[p] = 1;
            }
        }
    });
    if (std::find(failed.begin(), failed.end(), 1) != failed.end())
        throw std::bad_alloc();
    std::size_t total = hybrids.size();
    for (const THybridDataArray &part : later)
        total += part.size();
    hybrids.reserve(total);
    for (THybridDataArray &part : later) {
        hybrids.insert(hybrids.end(), part.begin(), part.end());
        part = {};
    }
}

} // namespace

THybridDataArray ImportCsvText(const QByteArray &bytes, std::size_t bytesPerPart, unsigned threads)
{
    THybridDataArray hybrids;
    const TCsvText text = DecodeCsvText(bytes);
    if (text.isAscii) {
        const std::size_t usualThreads = std::min<std::size_t>(MostImportThreads, UsableCores());
        const std::size_t size = std::size_t(text.ascii.size());
        const std::size_t parts = bytesPerPart != 0 ? std::max<std::size_t>(1, size / bytesPerPart)
                                  : usualThreads == 1 ? 1
                                                      : std::clamp<std::size_t>(size / BytesPerImportPart, 1, PartsPerThread * usualThreads);
        ImportAsciiText(text.ascii.data(), text.ascii.data() + size, parts, threads == 0 ? usualThreads : threads, hybrids);
        return hybrids;
    }
    hybrids.reserve(std::size_t(text.text.size()) / LeastLineBytes);
    std::string scratch;
    const char16_t *const begin = QStringView(text.text).utf16();
    ForEachLine(begin, begin + text.text.size(), [&](const char16_t *b, const char16_t *e) { ImportLine(b, e, scratch, hybrids); });
    return hybrids;
}

} // namespace qrn
