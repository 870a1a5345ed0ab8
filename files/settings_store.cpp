#include "files/settings_store.h"

#include <QFile>

#include <cmath>

#include "files/save_file.h"

namespace qrn {

namespace {

constexpr char WarningLine[] = ";Automatically generated file. DO NOT MODIFY!!!";

bool SameName(const QString &a, const QString &b)
{
    return QStringView(a).trimmed().compare(QStringView(b).trimmed(), Qt::CaseInsensitive) == 0;
}

bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Plain decimal as the program writes it: an optional minus, no leading zeros, within 64 bits.
std::optional<std::int64_t> PlainInteger(QStringView text)
{
    const QStringView digits = text.startsWith(u'-') ? text.sliced(1) : text;
    if (digits.isEmpty() || (digits.size() > 1 && digits[0] == u'0') || (text != digits && digits == u"0"))
        return std::nullopt;
    for (const QChar c : digits)
        if (!IsDigit(c))
            return std::nullopt;
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    return ok ? std::optional<std::int64_t>(value) : std::nullopt;
}

// "0x" or "$" and upper-case hex digits without leading zeros, read as the 64-bit pattern.
std::optional<std::int64_t> HexInteger(QStringView text)
{
    QStringView digits;
    if (text.startsWith(u"0x"))
        digits = text.sliced(2);
    else if (text.startsWith(u'$'))
        digits = text.sliced(1);
    else
        return std::nullopt;
    if (digits.isEmpty() || digits.size() > 16 || (digits.size() > 1 && digits[0] == u'0'))
        return std::nullopt;
    std::uint64_t value = 0;
    for (const QChar c : digits) {
        int d;
        if (IsDigit(c))
            d = c.unicode() - u'0';
        else if (c >= u'A' && c <= u'F')
            d = c.unicode() - u'A' + 10;
        else
            return std::nullopt;
        value = value << 4 | std::uint64_t(d);
    }
    return static_cast<std::int64_t>(value);
}

// A plain decimal fraction ("12.5", "-0.25"), taken as its nearest whole number.
std::optional<std::int64_t> Fraction(QStringView text)
{
    const QStringView body = text.startsWith(u'-') ? text.sliced(1) : text;
    const qsizetype dot = body.indexOf(u'.');
    if (dot <= 0 || dot == body.size() - 1)
        return std::nullopt;
    for (qsizetype i = 0; i < body.size(); ++i)
        if (i != dot && !IsDigit(body[i]))
            return std::nullopt;
    bool ok = false;
    const double rounded = std::nearbyint(text.toDouble(&ok));
    // Outside the 64-bit range it stays text rather than reach an undefined conversion.
    if (!ok || !(std::fabs(rounded) < 9223372036854775808.0))
        return std::nullopt;
    return static_cast<std::int64_t>(rounded);
}

TSettingsStore::Value TypedValue(const QString &text)
{
    if (text.compare(u"true", Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(u"false", Qt::CaseInsensitive) == 0)
        return false;
    if (auto n = PlainInteger(text))
        return *n;
    if (auto n = HexInteger(text))
        return *n;
    if (auto n = Fraction(text))
        return *n;
    return text;
}

// The position of the first ch outside double quotes, or -1.
qsizetype IndexOutsideQuotes(QStringView line, QChar ch)
{
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == u'"')
            quoted = !quoted;
        else if (!quoted && line[i] == ch)
            return i;
    }
    return -1;
}

} // namespace

const TSettingsStore::Entry *TSettingsStore::Find(const QString &section, const QString &name) const
{
    for (const Section &s : m_sections) {
        if (!SameName(s.name, section))
            continue;
        for (const Entry &e : s.entries)
            if (SameName(e.name, name))
                return &e;
        return nullptr;
    }
    return nullptr;
}

TSettingsStore::Section &TSettingsStore::SectionNamed(const QString &name)
{
    for (Section &s : m_sections)
        if (SameName(s.name, name))
            return s;
    return m_sections.emplace_back(Section{name, {}});
}

void TSettingsStore::SetEntry(Section &section, const QString &name, Value value)
{
    for (Entry &e : section.entries)
        if (SameName(e.name, name)) {
            e.value = std::move(value);
            return;
        }
    section.entries.push_back(Entry{name, std::move(value)});
}

void TSettingsStore::Parse(const QByteArray &text)
{
    m_sections.clear();
    m_modified = false;
    const QString all = QString::fromLocal8Bit(text);
    Section *current = nullptr;
    QStringView rest(all);
    while (!rest.isEmpty()) {
        qsizetype end = 0;
        while (end < rest.size() && rest[end] != u'\r' && rest[end] != u'\n')
            ++end;
        const QStringView line = rest.first(end);
        rest = rest.sliced(end);
        if (rest.startsWith(u"\r\n"))
            rest = rest.sliced(2);
        else if (!rest.isEmpty())
            rest = rest.sliced(1);

        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[')) {
            QStringView name = line.sliced(1);
            if (const qsizetype comment = name.indexOf(u';'); comment >= 0)
                name = name.first(comment);
            if (const qsizetype close = name.lastIndexOf(u']'); close >= 0)
                name = name.first(close);
            current = &SectionNamed(name.toString());
            continue;
        }
        // A ";" outside quotes ends the line, before or after the "=".
        QStringView entry = line;
        if (const qsizetype comment = IndexOutsideQuotes(entry, u';'); comment >= 0)
            entry = entry.first(comment);
        // Entries before the first section belong to none and are not kept.
        const qsizetype eq = IndexOutsideQuotes(entry, u'=');
        if (!current || eq < 0)
            continue;
        SetEntry(*current, entry.first(eq).toString(), TypedValue(entry.sliced(eq + 1).toString()));
    }
}

QByteArray TSettingsStore::Serialize() const
{
    QString out = QLatin1String(WarningLine) + QLatin1String("\r\n");
    for (const Section &s : m_sections) {
        out += QLatin1String("\r\n[") + s.name + QLatin1String("]\r\n");
        for (const Entry &e : s.entries) {
            out += e.name + u'=';
            if (const auto *n = std::get_if<std::int64_t>(&e.value))
                out += QString::number(*n);
            else if (const auto *b = std::get_if<bool>(&e.value))
                out += *b ? u'1' : u'0';
            else
                out += std::get<QString>(e.value);
            out += QLatin1String("\r\n");
        }
    }
    return out.toLocal8Bit();
}

std::optional<std::int64_t> TSettingsStore::ReadInteger(const QString &section, const QString &name) const
{
    const Entry *e = Find(section, name);
    if (!e)
        return std::nullopt;
    if (const auto *n = std::get_if<std::int64_t>(&e->value))
        return *n;
    if (const auto *b = std::get_if<bool>(&e->value))
        return *b ? 1 : 0;
    return std::nullopt;
}

std::optional<bool> TSettingsStore::ReadBool(const QString &section, const QString &name) const
{
    const Entry *e = Find(section, name);
    if (!e)
        return std::nullopt;
    if (const auto *b = std::get_if<bool>(&e->value))
        return *b;
    if (const auto *n = std::get_if<std::int64_t>(&e->value))
        return *n != 0;
    return std::nullopt;
}

void TSettingsStore::WriteInteger(const QString &section, const QString &name, std::int64_t value)
{
    m_modified = true;
    SetEntry(SectionNamed(section), name, value);
}

bool TSettingsStore::LoadFile(const QString &path)
{
    m_sections.clear();
    m_modified = false;
    QFile file(path);
    if (!file.exists()) {
        // A first start leaves an empty file behind, as the program always has one to rewrite.
        return file.open(QIODevice::WriteOnly);
    }
    const TReadResult read = ReadWholeFile(path);
    if (!read.bytes)
        return false;
    Parse(*read.bytes);
    return true;
}

bool TSettingsStore::SaveFile(const QString &path) const
{
    return !SaveFileAtomically(path, Serialize()).has_value();
}

} // namespace qrn
