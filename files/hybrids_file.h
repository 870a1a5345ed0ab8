#pragma once
// The hybrids file: one compact JSON text holding the whole list.

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <string_view>

#include "files/save_file.h"
#include "model/hybrid.h"

namespace qrn {

// The exact bytes of the file for a list: {"Hybrids":[{...},...]}, no whitespace.
QByteArray WriteHybridsText(const THybridDataArray &hybrids);
// The same bytes, part by part, for SaveFileInParts; the list must outlive the parts.
TTextParts HybridsTextParts(const THybridDataArray &hybrids);

// The list a file holds, or nothing when the bytes are not a hybrids file.
std::optional<THybridDataArray> ReadHybridsText(std::string_view bytes);
// The same, read from the file at path; nothing as well when it cannot be read. With kindRuns
// given, it becomes the list's kinds as THybridsReadOptions tells.
std::optional<THybridDataArray> ReadHybridsFile(const QString &path, THybridKindRuns *kindRuns = nullptr);

// Fills up to n bytes at `to` with the next part of the text: how many, 0 at its end, -1 on error.
using TReadSome = std::function<qint64(char *to, qint64 n)>;
// The same for the text from byte `at` on; called on several threads at once, for parts that
// do not overlap.
using TReadAt = std::function<qint64(char *to, qint64 n, qint64 at)>;

struct THybridsReadOptions {
    // The reader parses the list that many entries at a time, so that memory stays near the
    // size of the text; tests compare sizes (0: the usual size).
    std::size_t entriesPerChunk = 0;
    // Threads that parse the chunks (0: a few, by the machine, and only on batches large enough
    // to pay for them; a number given here is used on every batch of more than one chunk).
    unsigned threads = 0;
    // Bytes of text held at once, grown only for a chunk larger than that (0: the whole text
    // when it is read by position and its size, known, is at most a few tens of MB; else a few MB).
    std::size_t windowBytes = 0;
    // The expected size of the text, when known: room for the list is made up front.
    std::size_t sizeHint = 0;
    // When given, the text is read through it instead, a large window's bytes on several threads.
    TReadAt readAt;
    // When given, becomes the kinds of the list read, counted run by run in list order (left
    // empty when the text is refused or holds no list of entries).
    THybridKindRuns *kindRuns = nullptr;
};
std::optional<THybridDataArray> ReadHybridsStream(const TReadSome &readSome, THybridsReadOptions options);

// ReadHybridsText with the given chunk size (0: the whole text parsed at once), threads and
// window; every choice gives the same answer. One thread reads the text in order, more read it
// by position, as a file is.
// With kindRuns given, it becomes the list's kinds as THybridsReadOptions tells (except with no
// chunks, where it stays empty).
std::optional<THybridDataArray> ReadHybridsTextInChunks(std::string_view bytes, std::size_t entriesPerChunk,
                                                        unsigned threads = 1, std::size_t windowBytes = 0,
                                                        THybridKindRuns *kindRuns = nullptr);

} // namespace qrn
