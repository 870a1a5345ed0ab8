#pragma once
// The in-memory image of settings.ini: sections and entries in file order, typed values.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace qrn {

class TSettingsStore {
public:
    // Replaces the image with the parsed text (comments dropped, duplicates merged). Names and
    // text values are kept as the bytes they were, whatever their encoding; the store keeps a
    // shared copy of text, so raw data given to it must outlive the store. A text of 2 GiB or
    // more is not read.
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
    // left alone, and so is a file that Load could not read (for its permissions, its size or
    // the memory left). Load creates an empty file when nothing of that name exists.
    bool LoadFile(const QString &path);
    bool SaveFile(const QString &path) const; // through an atomic save

private:
    // A run of bytes: in the parsed text, or (from m_text.size() on) in m_added.
    struct TText {
        std::uint32_t begin;
        std::uint32_t size;
    };
    // Unread: a value not typed yet, its bytes at number, textSize long.
    enum class TKind : std::uint8_t { Unread, Integer, Bool, Text };
    // Without defaults, so that room for entries is not filled before they are put there.
    struct TEntry {
        TText name, key; // key: filled when the entry is kept by the index
        std::uint32_t section;
        std::int64_t number; // the integer, or 0/1; for text the value's begin
        std::uint32_t textSize;
        TKind kind;
    };
    // An entry the index holds: its first line (place and spelling), the line whose value
    // counts (the last one read, or the first again), and the next of its section; UINT32_MAX:
    // none.
    struct TKept {
        std::uint32_t first = 0, last = 0, next = UINT32_MAX;
    };
    // Parsed entries that follow one section line, [first, end) of m_entries.
    struct TRun {
        std::uint32_t first = 0, end = 0, next = UINT32_MAX;
    };
    struct TSection {
        TText name, key;
        std::uint32_t hash = 0;
        // Runs whose entries are not in the index yet, and its kept entries; UINT32_MAX: none.
        std::uint32_t firstRun = UINT32_MAX, lastRun = UINT32_MAX;
        std::uint32_t firstKept = UINT32_MAX, lastKept = UINT32_MAX;
    };
    // Open addressing over item numbers: each slot holds a hash and the number + 1 (0: empty).
    class TIndex {
    public:
        void Reset(std::size_t expected);
        // The number of the item that same(number) matches, or -1 after remembering the empty
        // slot that Insert fills.
        template <class Same> std::int64_t Find(std::uint32_t hash, Same &&same);
        template <class Same> std::int64_t Lookup(std::uint32_t hash, Same &&same) const;
        void Insert(std::uint32_t hash, std::uint32_t number);

    private:
        void Grow();
        std::vector<std::uint64_t> m_slots = std::vector<std::uint64_t>(16, 0);
        std::size_t m_used = 0, m_free = 0;
    };
    // The kept entries by section and key word (see SlotWord): open addressing over slots of
    // both and the entry's number in m_kept. A slot of word 0 is empty. The room of both tables
    // is kept from one text to the next.
    class TKeyIndex {
    public:
        void Reset(std::size_t expected);
        // The number of the kept entry of that word and section that same(number) matches, or
        // -1 after remembering the empty slot that Insert fills.
        template <class Same> std::int64_t Find(std::uint64_t word, std::uint32_t section, Same &&same);
        void Insert(std::uint64_t word, std::uint32_t section, std::uint32_t number);

    private:
        struct TSlot {
            std::uint64_t word;
            std::uint32_t section, number;
        };
        static std::size_t Start(std::uint64_t word, std::uint32_t section);
        void Grow();
        std::vector<TSlot> m_slots = std::vector<TSlot>(16), m_spare;
        std::size_t m_mask = 15, m_used = 0, m_free = 0;
    };

    const char *Bytes(qsizetype begin) const;
    // Where the buffer that holds those bytes begins (m_text's or m_added's).
    const char *Base(qsizetype begin) const;
    bool SameKey(TText stored, const char *key, qsizetype size, const char *keyBase) const;
    // The key a name is found by: its trimmed bytes when they are ASCII (compared without letter
    // case), else its trimmed, case-folded text (or, for bytes that are no text of the system's
    // encoding, the bytes themselves) kept in m_added; and the key's hash.
    struct TKey {
        TText text;
        std::uint32_t hash = 0;
        std::uint64_t word = 0; // its first eight bytes (or all, padded with zeros) without letter case
    };
    TKey KeyOf(TText name) const;
    // The word a key is found by in the entry index: for a key of one to eight ASCII bytes,
    // its bytes without letter case and the high bit of its last byte, which tell it exactly;
    // for any other, its hash and the high bits of its first two bytes, which no such key has,
    // so that only keys of one hash are compared byte by byte. Never 0.
    static std::uint64_t SlotWord(const TKey &key);
    // The same for a name in the buffer at base, whose place baseBegin is the buffer's start.
    TKey KeyIn(TText name, const char *base, std::uint32_t baseBegin) const;
    // The key of a name that is not plain ASCII; its bytes at p, trimmed of ASCII blanks to
    // [begin, end).
    TKey KeyOfText(TText name, const char *p, std::uint32_t begin, std::uint32_t end) const;
    static QByteArray LookupKey(const QString &name);

    const TEntry *Find(const QString &section, const QString &name) const;
    // The kept entry (its number in m_kept) of that section and key, or -1.
    std::int64_t FindEntry(std::uint32_t section, std::uint64_t word, const char *key, qsizetype size,
                           const char *keyBase) const;
    // Keeps entry i of the section as the first of its key.
    void Keep(std::uint32_t i, std::uint32_t section, TSection &s, TText key, std::uint64_t word) const;
    std::uint32_t SectionFor(TText name);
    // Room for at least that many entries, the first keep of them kept; where they begin.
    TEntry *ReserveEntries(std::size_t room, std::uint32_t keep);
    // One line from line on, of any kind, its entry put at m_entries[count]; where the next begins.
    const char *ParseLine(const char *line, std::uint32_t &current, std::uint32_t &count);
    // Puts the section's parsed entries into the index, merging the lines that name one entry
    // again. A reading needs only its own section, so the others wait until asked for or written.
    void IndexSection(std::uint32_t section) const;
    // Every section not indexed yet, as writing the file needs.
    void IndexAll() const;
    void IndexRun(const TRun &run, std::uint32_t section) const;
    TText AddBytes(const QByteArray &bytes) const;
    // The value's kind and number; the text it lies in holds before and after bytes from its
    // start on either side (after counting the value's own).
    static std::pair<TKind, std::int64_t> Typed(TKind kind, std::int64_t number, std::string_view value, std::size_t before,
                                                std::size_t after);
    std::pair<TKind, std::int64_t> Typed(const TEntry &e) const;

    QByteArray m_text;  // the parsed text, shared with the caller's
    // The rest is completed as sections are indexed, also by a reading.
    mutable QByteArray m_added; // names written by the program, keys of names that are not plain ASCII
    mutable QString m_decoded;  // room for a name's decoded text
    mutable std::vector<TSection> m_sections;
    // In the order they were first read or written, the first m_entryCount of them; the rest
    // is room kept for the next text.
    std::unique_ptr<TEntry[]> m_entries;
    std::size_t m_entryRoom = 0;
    std::uint32_t m_entryCount = 0;
    // The entries in the index (none merged away), in the order they were put there.
    mutable std::vector<TKept> m_kept;
    std::vector<TRun> m_runs;
    TIndex m_sectionIndex;
    mutable TKeyIndex m_entryIndex;
    mutable std::vector<char> m_written; // room for Serialize, kept
    bool m_modified = false;
    bool m_keepFile = false; // the file LoadFile found could not be read: SaveFile leaves it
};

} // namespace qrn
