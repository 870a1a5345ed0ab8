#include "files/settings_store.h"

#include <QFile>
#include <QStringDecoder>

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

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
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }
// The blanks that trimming a name takes off, as far as they are ASCII.
bool IsAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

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

// FNV-1a over the key without ASCII letter case.
std::uint32_t HashKey(const char *p, qsizetype size)
{
    std::uint32_t hash = 2166136261u;
    for (qsizetype i = 0; i < size; ++i)
        hash = (hash ^ static_cast<unsigned char>(LowerAscii(p[i]))) * 16777619u;
    return hash;
}

// The section's number mixed into an entry key's hash, and every bit of it spread to the low
// ones that pick a slot.
std::uint32_t EntryHash(std::uint32_t keyHash, std::uint32_t section)
{
    std::uint32_t h = keyHash ^ (section * 0x9E3779B9u);
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}

bool SameBytesNoCase(const char *a, const char *b, qsizetype size)
{
    for (qsizetype i = 0; i < size; ++i)
        if (a[i] != b[i] && LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    return true;
}

// What each byte means to the line scanner: 1 ends a line, 2 may end or split an entry.
constexpr auto ByteClasses = [] {
    std::array<std::uint8_t, 256> classes{};
    classes['\r'] = classes['\n'] = 1;
    classes['"'] = classes[';'] = classes['='] = 2;
    return classes;
}();

} // namespace

template <class Same>
TSettingsStore::TSlot &TSettingsStore::TIndex::Find(std::uint32_t hash, Same &&same)
{
    if (m_slots.empty())
        m_slots.resize(64);
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        TSlot &slot = m_slots[i];
        if (slot.section == TSlot::Empty || (slot.hash == hash && same(slot)))
            return slot;
    }
}

template <class Same>
const TSettingsStore::TSlot *TSettingsStore::TIndex::Lookup(std::uint32_t hash, Same &&same) const
{
    if (m_slots.empty())
        return nullptr;
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const TSlot &slot = m_slots[i];
        if (slot.section == TSlot::Empty)
            return nullptr;
        if (slot.hash == hash && same(slot))
            return &slot;
    }
}

void TSettingsStore::TIndex::Fill(TSlot &slot, std::uint32_t hash, std::uint32_t section, std::uint32_t entry)
{
    slot = {hash, section, entry};
    if (++m_used * 2 > m_slots.size())
        Grow();
}

void TSettingsStore::TIndex::Grow()
{
    std::vector<TSlot> old(m_slots.size() * 2);
    old.swap(m_slots);
    const std::size_t mask = m_slots.size() - 1;
    for (const TSlot &slot : old) {
        if (slot.section == TSlot::Empty)
            continue;
        std::size_t i = slot.hash & mask;
        while (m_slots[i].section != TSlot::Empty)
            i = (i + 1) & mask;
        m_slots[i] = slot;
    }
}

const char *TSettingsStore::Bytes(TText t) const
{
    return t.begin < m_text.size() ? m_text.constData() + t.begin : m_added.constData() + (t.begin - m_text.size());
}

bool TSettingsStore::SameKey(TText stored, const char *key, qsizetype size) const
{
    return stored.size == size && SameBytesNoCase(Bytes(stored), key, size);
}

TSettingsStore::TText TSettingsStore::AddBytes(const QByteArray &bytes)
{
    const TText text{m_text.size() + m_added.size(), bytes.size()};
    m_added += bytes;
    return text;
}

TSettingsStore::TText TSettingsStore::KeyOf(TText name)
{
    const char *p = Bytes(name);
    qsizetype begin = 0, end = name.size;
    while (begin < end && IsAsciiSpace(p[begin]))
        ++begin;
    while (end > begin && IsAsciiSpace(p[end - 1]))
        --end;
    bool ascii = true;
    for (qsizetype i = begin; i < end && ascii; ++i)
        ascii = static_cast<unsigned char>(p[i]) < 0x80;
    if (ascii)
        return {name.begin + begin, end - begin};
    // Rare: trimming and letter case go by the decoded text.
    const QByteArray bytes(p, name.size);
    QStringDecoder decoder(QStringConverter::System, QStringConverter::Flag::Stateless);
    const QString decoded = decoder.decode(bytes);
    if (!decoder.hasError())
        return AddBytes(decoded.trimmed().toCaseFolded().toUtf8());
    // Valid UTF-8, as every key above is, never holds the byte FF: these keys stay apart.
    return AddBytes(QByteArray(1, '\xFF') + QByteArray(p + begin, end - begin));
}

QByteArray TSettingsStore::LookupKey(const QString &name) { return name.trimmed().toCaseFolded().toUtf8(); }

std::uint32_t TSettingsStore::SectionFor(TText name)
{
    const TText key = KeyOf(name);
    const QByteArray keyBytes(Bytes(key), key.size); // Bytes may move while the section is added
    const std::uint32_t hash = EntryHash(HashKey(keyBytes.constData(), key.size), 0);
    TSlot &slot = m_sectionIndex.Find(hash, [&](const TSlot &s) {
        return SameKey(m_sections[s.section].key, keyBytes.constData(), key.size);
    });
    if (slot.section != TSlot::Empty)
        return slot.section;
    const auto index = static_cast<std::uint32_t>(m_sections.size());
    m_sections.push_back(TSection{name, key, {}});
    m_sectionIndex.Fill(slot, hash, index, 0);
    return index;
}

void TSettingsStore::SetEntry(std::uint32_t section, TText name, TKind kind, std::int64_t number, TText text)
{
    const TText key = KeyOf(name);
    const char *keyBytes = Bytes(key);
    const std::uint32_t hash = EntryHash(HashKey(keyBytes, key.size), section);
    std::vector<TEntry> &entries = m_sections[section].entries;
    TSlot &slot = m_entryIndex.Find(hash, [&](const TSlot &s) {
        return s.section == section && SameKey(entries[s.entry].key, keyBytes, key.size);
    });
    if (slot.section != TSlot::Empty) {
        // A name given twice keeps its first place and spelling, and the value read last.
        TEntry &e = entries[slot.entry];
        e.kind = kind;
        e.number = number;
        e.text = text;
        return;
    }
    const auto index = static_cast<std::uint32_t>(entries.size());
    entries.push_back(TEntry{name, key, kind, number, text});
    m_entryIndex.Fill(slot, hash, section, index);
}

void TSettingsStore::Parse(const QByteArray &text)
{
    m_sections.clear();
    m_sectionIndex.Clear();
    m_entryIndex.Clear();
    m_added.clear();
    m_modified = false;
    // The store's own copy: names and values are kept as places in it.
    m_text = QByteArray(text.constData(), text.size());
    const char *const all = m_text.constData();
    const char *p = all;
    const char *const end = all + m_text.size();
    // A UTF-8 mark before the first line is no part of it.
    if (m_text.startsWith("\xEF\xBB\xBF"))
        p += 3;
    std::uint32_t current = TSlot::Empty;
    while (p != end) {
        const char *const line = p;
        if (*p == '[') {
            while (p != end && *p != '\r' && *p != '\n')
                ++p;
            std::string_view name(line + 1, std::size_t(p - line - 1));
            name = name.substr(0, name.find(';'));
            if (const std::size_t close = name.rfind(']'); close != std::string_view::npos)
                name = name.substr(0, close);
            current = SectionFor({name.data() - all, qsizetype(name.size())});
        } else {
            // One scan finds the line's end, its first "=" and its first ";" outside quotes.
            const char *eq = nullptr, *stop = nullptr;
            bool quoted = false;
            for (; p != end; ++p) {
                const std::uint8_t cls = ByteClasses[static_cast<unsigned char>(*p)];
                if (cls == 0)
                    continue;
                if (cls == 1)
                    break;
                if (*p == '"')
                    quoted = !quoted;
                else if (!quoted && !stop) {
                    if (*p == ';')
                        stop = p;
                    else if (!eq)
                        eq = p;
                }
            }
            // Empty lines and comments hold nothing; entries before the first section belong
            // to none and are not kept.
            if (eq && line != p && *line != ';' && current != TSlot::Empty) {
                const std::string_view value(eq + 1, std::size_t((stop ? stop : p) - eq - 1));
                const TText name{line - all, eq - line};
                const TText valueText{eq + 1 - all, qsizetype(value.size())};
                if (EqualsNoCase(value, "true"))
                    SetEntry(current, name, TKind::Bool, 1, {});
                else if (EqualsNoCase(value, "false"))
                    SetEntry(current, name, TKind::Bool, 0, {});
                else if (auto n = PlainInteger(value))
                    SetEntry(current, name, TKind::Integer, *n, {});
                else if (auto h = HexInteger(value))
                    SetEntry(current, name, TKind::Integer, *h, {});
                else if (auto f = Fraction(value))
                    SetEntry(current, name, TKind::Integer, *f, {});
                else
                    SetEntry(current, name, TKind::Text, 0, valueText);
            }
        }
        if (p != end)
            p += (*p == '\r' && p + 1 != end && p[1] == '\n') ? 2 : 1;
    }
}

QByteArray TSettingsStore::Serialize() const
{
    QByteArray out;
    out.reserve(m_text.size() + m_added.size() + 64);
    out += WarningLine;
    char number[24];
    for (const TSection &s : m_sections) {
        out += "\r\n[";
        out.append(Bytes(s.name), s.name.size);
        out += "]\r\n";
        for (const TEntry &e : s.entries) {
            out.append(Bytes(e.name), e.name.size);
            out += '=';
            switch (e.kind) {
            case TKind::Integer: out.append(number, std::to_chars(number, number + sizeof number, e.number).ptr - number); break;
            case TKind::Bool: out += e.number ? '1' : '0'; break;
            case TKind::Text: out.append(Bytes(e.text), e.text.size); break;
            }
            out += "\r\n";
        }
    }
    return out;
}

const TSettingsStore::TEntry *TSettingsStore::Find(const QString &section, const QString &name) const
{
    const QByteArray sectionKey = LookupKey(section);
    const std::uint32_t sectionHash = EntryHash(HashKey(sectionKey.constData(), sectionKey.size()), 0);
    const TSlot *s = m_sectionIndex.Lookup(sectionHash, [&](const TSlot &slot) {
        return SameKey(m_sections[slot.section].key, sectionKey.constData(), sectionKey.size());
    });
    if (!s)
        return nullptr;
    const QByteArray key = LookupKey(name);
    const std::uint32_t hash = EntryHash(HashKey(key.constData(), key.size()), s->section);
    const std::vector<TEntry> &entries = m_sections[s->section].entries;
    const TSlot *e = m_entryIndex.Lookup(hash, [&](const TSlot &slot) {
        return slot.section == s->section && SameKey(entries[slot.entry].key, key.constData(), key.size());
    });
    return e ? &entries[e->entry] : nullptr;
}

std::optional<std::int64_t> TSettingsStore::ReadInteger(const QString &section, const QString &name) const
{
    const TEntry *e = Find(section, name);
    if (!e || e->kind == TKind::Text)
        return std::nullopt;
    return e->number;
}

std::optional<bool> TSettingsStore::ReadBool(const QString &section, const QString &name) const
{
    const TEntry *e = Find(section, name);
    if (!e || e->kind == TKind::Text)
        return std::nullopt;
    return e->number != 0;
}

void TSettingsStore::WriteInteger(const QString &section, const QString &name, std::int64_t value)
{
    m_modified = true;
    const std::uint32_t index = SectionFor(AddBytes(section.toLocal8Bit()));
    SetEntry(index, AddBytes(name.toLocal8Bit()), TKind::Integer, value, {});
}

bool TSettingsStore::LoadFile(const QString &path)
{
    Parse({});
    // settings.ini is found by its name in the working folder, not chosen: a link there is not
    // followed (it could point at any file of the user's), nor is anything but a regular file read.
    const TReadResult read = ReadWholeFile(path, TLinks::Refuse);
    if (read.bytes) {
        Parse(*read.bytes);
        return true;
    }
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
    try {
        return !SaveFileAtomically(path, Serialize(), TLinks::Refuse).has_value();
    } catch (const std::bad_alloc &) {
        return false;
    }
}

} // namespace qrn
