#pragma once
// The in-memory image of settings.ini: sections and entries in file order, typed values.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace qrn {

class TSettingsStore {
public:
    // Replaces the image with the parsed text (comments dropped, duplicates merged). Names and
    // text values are kept as the bytes they were, whatever their encoding.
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

    // File helpers: never throw and show nothing; false when the file could not be used. Only a
    // regular file is read or written: a symbolic link, FIFO, device or folder of that name is
    // left alone. Load creates an empty file when nothing of that name exists.
    bool LoadFile(const QString &path);
    bool SaveFile(const QString &path) const; // through an atomic save

private:
    // A run of bytes: in the parsed text, or (from m_text.size() on) in m_added.
    struct TText {
        qsizetype begin = 0;
        qsizetype size = 0;
    };
    enum class TKind : std::uint8_t { Integer, Bool, Text };
    struct TEntry {
        TText name, key;
        TKind kind = TKind::Text;
        std::int64_t number = 0; // the integer, or 0/1
        TText text;
    };
    struct TSection {
        TText name, key;
        std::vector<TEntry> entries;
    };
    // An open-addressing index of sections (entry unused) or of entries by section and key.
    struct TSlot {
        std::uint32_t hash = 0;
        std::uint32_t section = Empty;
        std::uint32_t entry = 0;
        static constexpr std::uint32_t Empty = UINT32_MAX;
    };
    class TIndex {
    public:
        void Clear() { m_slots.clear(), m_used = 0; }
        // The slot holding a match for hash, as told by same(slot), or the empty one to fill.
        template <class Same> TSlot &Find(std::uint32_t hash, Same &&same);
        // The slot holding a match, or none.
        template <class Same> const TSlot *Lookup(std::uint32_t hash, Same &&same) const;
        // Fills an empty slot that Find returned; may move every slot.
        void Fill(TSlot &slot, std::uint32_t hash, std::uint32_t section, std::uint32_t entry);

    private:
        void Grow();
        std::vector<TSlot> m_slots;
        std::size_t m_used = 0;
    };

    const char *Bytes(TText t) const;
    bool SameKey(TText stored, const char *key, qsizetype size) const;
    // The key a name is found by: its trimmed bytes when they are ASCII (compared without letter
    // case), else its trimmed, case-folded text (or, for bytes that are no text of the system's
    // encoding, the bytes themselves) kept in m_added.
    TText KeyOf(TText name);
    static QByteArray LookupKey(const QString &name);

    const TEntry *Find(const QString &section, const QString &name) const;
    std::uint32_t SectionFor(TText name);
    void SetEntry(std::uint32_t section, TText name, TKind kind, std::int64_t number, TText text);
    TText AddBytes(const QByteArray &bytes);

    QByteArray m_text;  // the parsed text
    QByteArray m_added; // names written by the program, keys of names that are not plain ASCII
    std::vector<TSection> m_sections;
    TIndex m_sectionIndex, m_entryIndex;
    bool m_modified = false;
};

} // namespace qrn
