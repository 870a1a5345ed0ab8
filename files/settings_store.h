#pragma once
// The in-memory image of settings.ini: sections and entries in file order, typed values.

#include <QByteArray>
#include <QString>
#include <optional>
#include <variant>
#include <vector>

namespace qrn {

class TSettingsStore {
public:
    using Value = std::variant<std::int64_t, bool, QString>;

    // Replaces the image with the parsed text (comments dropped, duplicates merged).
    void Parse(const QByteArray &text);
    // The file's bytes: the warning line, then each section after an empty line, CR LF endings.
    QByteArray Serialize() const;

    // Whole-number reading: a number as is, true/false as 1/0, text or missing as absent.
    std::optional<std::int64_t> ReadInteger(const QString &section, const QString &name) const;
    // True/false reading: true/false as is, a number as "not 0", text or missing as absent.
    std::optional<bool> ReadBool(const QString &section, const QString &name) const;

    // Appends the entry (and section) when missing; sets the modified flag.
    void WriteInteger(const QString &section, const QString &name, std::int64_t value);

    bool Modified() const { return m_modified; }

    // File helpers: never throw and show nothing; false when the file could not be used.
    // Load creates an empty file when none exists.
    bool LoadFile(const QString &path);
    bool SaveFile(const QString &path) const; // through an atomic save

private:
    struct Entry {
        QString name;
        Value value;
    };
    struct Section {
        QString name;
        std::vector<Entry> entries;
    };
    const Entry *Find(const QString &section, const QString &name) const;
    // The section of that name, appended when missing; an entry set in place or appended.
    Section &SectionNamed(const QString &name);
    static void SetEntry(Section &section, const QString &name, Value value);
    std::vector<Section> m_sections;
    bool m_modified = false;
};

} // namespace qrn
