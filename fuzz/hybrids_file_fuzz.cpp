// Any bytes: the reader must not crash, and what it accepts must survive a write and a read.
#include <cstddef>
#include <cstdint>

#include "files/hybrids_file.h"
#include "files/save_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const auto list = qrn::ReadHybridsText(std::string_view(reinterpret_cast<const char *>(data), size));
    // In place, the padding being all the parser may read past the end.
    QByteArray padded;
    padded.reserve(qsizetype(size) + qrn::ReadPadding);
    padded.append(reinterpret_cast<const char *>(data), qsizetype(size));
    if (qrn::ReadHybridsText(padded) != list)
        __builtin_trap();
    if (list) {
        const QByteArray text = qrn::WriteHybridsText(*list);
        if (qrn::ReadHybridsText(std::string_view(text.constData(), std::size_t(text.size()))) != list)
            __builtin_trap();
    }
    return 0;
}
