#pragma once
// CSV export and import of the hybrid list.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include "files/save_file.h"
#include "model/hybrid.h"

namespace qrn {

// Header and one line per entry in list order, every line ended by CR LF, ASCII, no mark.
QByteArray WriteCsvText(const THybridDataArray &hybrids);
// The same bytes, part by part, for SaveFileInParts; the list must outlive the parts.
TWriteSome CsvTextParts(const THybridDataArray &hybrids);

// The text's lines: decoded by its byte-order mark (UTF-8, UTF-16 LE/BE) or else the locale's
// 8-bit encoding, cut at CR LF, CR and LF, ended by a NUL.
QStringList ReadCsvLines(const QByteArray &bytes);

// Whether the text has any line, as ReadCsvLines(bytes) would find, without decoding it: false
// only for an empty text, a mark alone, or a text that begins with a NUL.
bool CsvTextHasLines(QByteArrayView bytes);

// The fields of one line by the splitting rule (comma, double quotes, blanks 1..32).
QStringList SplitCsvLine(QStringView line);

// The entries that the lines make, in order; lines that make none are skipped.
THybridDataArray ImportCsvLines(const QStringList &lines);

// ImportCsvLines(ReadCsvLines(bytes)) in one pass, without a string per line or field.
THybridDataArray ImportCsvText(const QByteArray &bytes);

} // namespace qrn
