// Any bytes: cutting, splitting and importing must not crash, the one-pass import must give
// exactly what the line-by-line one gives (which splits every line with SplitCsvLine), and the
// empty-file check what the lines say.
#include <cstddef>
#include <cstdint>

#include "files/csv_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Kept from one input to the next, so that the lines' room is not asked for again each time.
    static qrn::TCsvLines lines;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    qrn::ReadCsvLines(bytes, lines);
    if (qrn::ImportCsvLines(lines) != qrn::ImportCsvText(bytes))
        __builtin_trap();
    // The import's empty-file check must agree with the lines without decoding them.
    if (qrn::CsvTextHasLines(bytes) == lines.lines.empty())
        __builtin_trap();
    return 0;
}
