#pragma once
// CSV export and import of the hybrid list.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

#include "files/save_file.h"
#include "model/hybrid.h"

namespace qrn {

// Header and one line per entry in list order, every line ended by CR LF, ASCII, no mark.
QByteArray WriteCsvText(const THybridDataArray &hybrids);
// The same bytes, part by part, for SaveFileInParts; the list must outlive the parts.
TTextParts CsvTextParts(const THybridDataArray &hybrids);

// The text's lines: decoded by its byte-order mark (UTF-8, UTF-16 LE/BE) or else the locale's
// 8-bit encoding, cut at CR LF, CR and LF, ended by a NUL. The lines view the decoded text, one
// string for the whole file rather than one per line; moving keeps them valid, copying would not.
struct TCsvLines {
    QString text;
    std::vector<QStringView> lines;

    TCsvLines() = default;
    TCsvLines(TCsvLines &&) = default;
    TCsvLines &operator=(TCsvLines &&) = default;
    TCsvLines(const TCsvLines &) = delete;
    TCsvLines &operator=(const TCsvLines &) = delete;
};
TCsvLines ReadCsvLines(const QByteArray &bytes);
// The same into lines, whose room is used again.
void ReadCsvLines(const QByteArray &bytes, TCsvLines &lines);

// Whether the text has any line, as ReadCsvLines(bytes) would find, without decoding it: false
// only for an empty text, a mark alone, or a text that begins with a NUL.
bool CsvTextHasLines(QByteArrayView bytes);

// One field of a line: a quoted field's text lies inside its quotes and still holds its
// doubled quotes.
struct TCsvField {
    QStringView text;
    bool quoted = false;
};
// The fields of one line by the splitting rule (comma, double quotes, blanks 1..32), into
// fields, whose room is used again from line to line.
void SplitCsvLine(QStringView line, std::vector<TCsvField> &fields);
// The same as strings, doubled quotes made single.
QStringList SplitCsvLine(QStringView line);

// The entries that the lines make, in order; lines that make none are skipped.
THybridDataArray ImportCsvLines(const TCsvLines &lines);

// ImportCsvLines(ReadCsvLines(bytes)) in one pass, without a string per line or field. A plain
// text is cut into parts of about bytesPerPart bytes (0: the usual size), read on a few threads
// (or all on the calling one when threads is 1); every size gives the same entries.
THybridDataArray ImportCsvText(const QByteArray &bytes, std::size_t bytesPerPart = 0, unsigned threads = 0);

} // namespace qrn
