// Any bytes: cutting, splitting and importing must not crash, the one-pass import must give
// exactly what the line-by-line one gives (which splits every line with SplitCsvLine), and the
// empty-file check what the lines say.
#include <cstddef>
#include <cstdint>

#include "files/csv_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList lines = qrn::ReadCsvLines(bytes);
    if (qrn::ImportCsvLines(lines) != qrn::ImportCsvText(bytes))
        __builtin_trap();
    // The import's empty-file check must agree with the lines without decoding them.
    if (qrn::CsvTextHasLines(bytes) == lines.isEmpty())
        __builtin_trap();
    return 0;
}
