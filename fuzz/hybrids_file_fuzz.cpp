// Any bytes: the reader must not crash, must not depend on how the list is split for parsing,
// on how many threads parse it or on how much of the text is held at once, and what it accepts
// must survive a write and a read, and hold only entries the document can take, with the kinds
// the reader counts.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "files/hybrids_file.h"
#include "model/hybrid_list.h"

namespace {

struct TWay {
    std::size_t perChunk;
    unsigned threads;
    std::size_t window;
};

// Small chunks on one thread; several threads, with a window a few bytes wide that must grow
// and carry pieces over; several threads on the whole text at once, each reading and parsing
// the shares it takes.
constexpr TWay Ways[] = {{1, 1, 0},   {3, 1, 0}, {1, 2, 16}, {1, 2, 100}, {1, 3, 16},
                         {1, 3, 100}, {1, 2, 0}, {3, 3, 0},  {512, 8, 0}};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    const auto list = qrn::ReadHybridsText(bytes);
    // Read whole, the text must give the same answer.
    if (qrn::ReadHybridsTextInChunks(bytes, 0) != list)
        __builtin_trap();
    // And so must one other way of reading it, picked by a hash of the bytes: every way meets
    // every kind of input, at a ninth of the cost of reading each input every way.
    const TWay &way = Ways[std::hash<std::string_view>()(bytes) % std::size(Ways)];
    qrn::THybridKindRuns kindRuns;
    if (qrn::ReadHybridsTextInChunks(bytes, way.perChunk, way.threads, way.window, &kindRuns) != list)
        __builtin_trap();
    // A sort by kind trusts the kinds the reader counted: run by run, they are the list's.
    if (list && !qrn::KindRunsCover(kindRuns, list->size()))
        __builtin_trap();
    std::size_t at = 0;
    for (const qrn::THybridKindRun &run : kindRuns) {
        std::array<std::uint32_t, qrn::HybridKindCount> kinds{};
        for (std::size_t e = at; list && e < at + run.entries && e < list->size(); ++e)
            ++kinds[std::size_t((*list)[e].HybridID)];
        if (!list || kinds != run.kinds)
            __builtin_trap();
        at += run.entries;
    }
    // The document takes the reader's lists without looking at their entries again.
    if (list && !std::all_of(list->begin(), list->end(), qrn::IsValidHybrid))
        __builtin_trap();
    if (list) {
        const QByteArray text = qrn::WriteHybridsText(*list);
        if (qrn::ReadHybridsText(std::string_view(text.constData(), std::size_t(text.size()))) != list)
            __builtin_trap();
    }
    return 0;
}
