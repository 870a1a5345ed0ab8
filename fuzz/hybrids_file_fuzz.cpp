// Any bytes: the reader must not crash, must not depend on how the list is split for parsing,
// on how many threads parse it or on how much of the text is held at once, and what it accepts
// must survive a write and a read.
#include <cstddef>
#include <cstdint>

#include "files/hybrids_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    const auto list = qrn::ReadHybridsText(bytes);
    // Read whole, or split into small chunks, the text must give the same answer.
    for (const std::size_t perChunk : {0, 1, 3})
        if (qrn::ReadHybridsTextInChunks(bytes, perChunk) != list)
            __builtin_trap();
    // Several threads, and a window a few bytes wide that must grow and carry pieces over.
    for (const unsigned threads : {2, 3})
        for (const std::size_t window : {16, 100})
            if (qrn::ReadHybridsTextInChunks(bytes, 1, threads, window) != list)
                __builtin_trap();
    if (list) {
        const QByteArray text = qrn::WriteHybridsText(*list);
        if (qrn::ReadHybridsText(std::string_view(text.constData(), std::size_t(text.size()))) != list)
            __builtin_trap();
    }
    return 0;
}
