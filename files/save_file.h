#pragma once
// Writes a user's file so that a failure never leaves it half written: a temporary file in the
// same folder, committed by rename. Reads a whole file. Both touch only regular files: a FIFO
// would block, a device would be read forever or replaced, a folder is not a file.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <functional>
#include <optional>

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
// room is always at least FirstSavePartBytes) and returns its size; 0 when there is nothing more.
using TWriteSome = std::function<std::size_t(char *to, std::size_t room)>;
// SaveFileAtomically with the bytes made part by part into two reused buffers, so that the
// whole text never has to exist at once.
std::optional<QString> SaveFileInParts(const QString &path, const TWriteSome &nextPart, TLinks links = TLinks::Follow);
// The room each part of SaveFileInParts is given: the first parts less, doubling up to this.
inline constexpr std::size_t FirstSavePartBytes = std::size_t(256) << 10;
inline constexpr std::size_t SavePartBytes = std::size_t(1) << 20;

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
