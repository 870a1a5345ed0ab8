// The undo history's own work, without a window: each case beside its floor.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <utility>

#include "model/hybrid_list.h"
#include "ui/main/undo_commands.h"

using namespace qrn;

namespace {

std::size_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

THybridDataArray Entries(std::size_t n) { return THybridDataArray(n, NewHybridData(5)); }

// Undoing a Clear gives the cleared entries back to the document. The grid's rebuild that
// follows in the window is BM_RefreshHybridGrid's work, not the history's.
void BM_UndoClear(benchmark::State &state)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    THybridList document;
    document.HybridsLoaded(Entries(n));
    THybridHistory history(document);
    double clearBytesPerEntry = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::size_t before = HeapInUse();
        history.Clear();
        clearBytesPerEntry = (static_cast<double>(HeapInUse()) - static_cast<double>(before)) / static_cast<double>(n);
        state.ResumeTiming();
        history.Undo();
        benchmark::DoNotOptimize(document.Hybrids().data());
    }
    // What the history of a Clear holds beyond the entries it took over: about nothing, as
    // they are moved, not copied.
    state.counters["clear_bytes_per_entry"] = clearBytesPerEntry;
}

// The least an undo of a Clear must do: move a vector of N records back where it was.
void BM_UndoClear_Floor(benchmark::State &state)
{
    THybridDataArray list = Entries(static_cast<std::size_t>(state.range(0)));
    THybridDataArray held;
    for (auto _ : state) {
        state.PauseTiming();
        held = std::exchange(list, {});
        state.ResumeTiming();
        list = std::move(held);
        benchmark::DoNotOptimize(list.data());
    }
}

BENCHMARK(BM_UndoClear)->Arg(100000)->Arg(1000000);
BENCHMARK(BM_UndoClear_Floor)->Arg(100000)->Arg(1000000);

} // namespace
