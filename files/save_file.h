#pragma once
// Writes a user's file so that a failure never leaves it half written: a temporary file in the
// same folder, committed by rename. Reads a whole file. Both touch only regular files: a FIFO
// would block, a device would be read forever or replaced, a folder is not a file.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <functional>
#include <optional>
#include <string_view>

namespace qrn {

// Makes a write beyond the file-size limit fail with "File too large" rather than end the
// process by a signal; called once at start-up.
void IgnoreFileSizeLimitSignal();

// The reason given when a text could not be built or read for lack of memory.
QString NotEnoughMemoryText();

// What a path that is a symbolic link stands for. A file the user chose is the link's target; a
// file the program finds by its own name (settings.ini) is refused as a link.
enum class TLinks { Follow, Refuse };

// Nothing on success; the error's text on failure (the old file is then untouched). An existing
// path that is not a regular file is refused and left as it was.
std::optional<QString> SaveFileAtomically(const QString &path, const QByteArray &bytes, TLinks links = TLinks::Follow);
// The same with the bytes built by makeBytes just before they are written; running out of memory
// there is a failure like any other.
std::optional<QString> SaveFileAtomically(const QString &path, const std::function<QByteArray()> &makeBytes,
                                          TLinks links = TLinks::Follow);

// The bytes of a file in parts: each call puts the next part at `to` (at most room bytes, and
// room is always at least SavePartBytes) and returns its size; 0 when there is nothing more.
using TWriteSome = std::function<std::size_t(char *to, std::size_t room)>;
// SaveFileAtomically with the bytes made part by part into one reused buffer, so that the
// whole text never has to exist at once.
std::optional<QString> SaveFileInParts(const QString &path, const TWriteSome &nextPart, TLinks links = TLinks::Follow);
inline constexpr std::size_t SavePartBytes = std::size_t(256) << 10;

// A file's text made of a head, the texts of `count` items and a tail, where any run of items
// can be made apart from the others: a save makes several runs at once on helper threads.
class TTextParts {
public:
    // Puts the text of items [from, to) at out, which has room for maxItemBytes per item, and
    // returns its end. Called on several threads at once, for runs that do not overlap.
    using TPutItems = std::function<char *(char *out, std::size_t from, std::size_t to)>;
    TTextParts(std::string_view head, std::string_view tail, std::size_t count, std::size_t maxItemBytes,
               TPutItems putItems);

    std::string_view Head() const { return m_head; }
    std::string_view Tail() const { return m_tail; }
    std::size_t Count() const { return m_count; }
    std::size_t MaxItemBytes() const { return m_maxItemBytes; }
    char *PutItems(char *out, std::size_t from, std::size_t to) const { return m_putItems(out, from, to); }

    // The text in order, one part per call, as a TWriteSome gives it; room must hold at least
    // the head, one item and the tail.
    std::size_t operator()(char *to, std::size_t room);

private:
    std::string_view m_head, m_tail;
    std::size_t m_count, m_maxItemBytes;
    TPutItems m_putItems;
    std::size_t m_next = 0;
    bool m_started = false, m_ended = false;
};
// SaveFileAtomically with the text made run by run on several threads into a ring of a few MB,
// written in order while later runs are made.
std::optional<QString> SaveFileInParts(const QString &path, const TTextParts &text, TLinks links = TLinks::Follow);

// The whole file, or the error's text; missing tells that nothing of that name exists.
struct TReadResult {
    std::optional<QByteArray> bytes;
    QString error;
    bool missing = false;
};
TReadResult ReadWholeFile(const QString &path, TLinks links = TLinks::Follow);
// Opens a regular file for reading under the same rules (extra open flags in mode): nothing
// when it is open, else why not, as ReadWholeFile would report it.
std::optional<TReadResult> OpenForReading(QFile &file, const QString &path, TLinks links,
                                          QIODevice::OpenMode mode = {});

// What is at a path: nothing, a regular file, or something else.
enum class TPathKind { Missing, RegularFile, Folder, Link, Other };
TPathKind PathKind(const QString &path, TLinks links);
// The reason a path of that kind cannot be used as a file.
QString NotAFileText(TPathKind kind);

} // namespace qrn
