// Any bytes: cutting, splitting and importing must not crash, the one-pass import must give
// exactly what the line-by-line one gives (which splits every line with SplitCsvLine), cut into
// parts of any size too, and the empty-file check what the lines say.
#include <cstddef>
#include <cstdint>

#include "files/csv_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Kept from one input to the next, so that the lines' room is not asked for again each time.
    static qrn::TCsvLines lines;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    qrn::ReadCsvLines(bytes, lines);
    const qrn::THybridDataArray expected = qrn::ImportCsvLines(lines);
    if (qrn::ImportCsvText(bytes) != expected)
        __builtin_trap();
    // A part size by the input, from a byte a part to a few parts. The parts are independent, so
    // they are read on this thread: handing them to others would only slow the fuzzing down.
    if (size > 1 && qrn::ImportCsvText(bytes, 1 + size % 97 + (size % 3 == 0 ? size / 4 : 0), 1) != expected)
        __builtin_trap();
    // The import's empty-file check must agree with the lines without decoding them.
    if (qrn::CsvTextHasLines(bytes) == lines.lines.empty())
        __builtin_trap();
    return 0;
}
