/*
 * Times ComputeCY and Blend, each over its own pool of 1024 pseudo-random hybrids, filled before
 * the timed loop so that making them is not measured.
 */
#include <benchmark/benchmark.h>

#include <random>

#include "model/blender.h"
#include "model/scoring.h"

using namespace qrn;

namespace {
std::vector<THybridData> RandomHybrids(std::size_t n)
{
    // The fixed seed gives every run the same records, which keeps timings comparable.
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> kind(0, HybridKindCount - 1), aspect(0, 999), qty(0, 5000);
    std::vector<THybridData> v(n);
    for (THybridData &h : v) {
        h = NewHybridData(kind(rng));
        for (int a = 0; a < AspectCount; ++a)
            AspectAt(h.Aspects, a) = aspect(rng);
        h.Quantity = qty(rng);
    }
    return v;
}

void BM_ComputeCY(benchmark::State &state)
{
    const auto hybrids = RandomHybrids(1024);
    std::size_t i = 0;
    for (auto _ : state) {
        // The mask wraps the index, as 1024 is a power of two: 1024 & 1023 is 0.
        benchmark::DoNotOptimize(ComputeCY(hybrids[i++ & 1023]));
    }
}
BENCHMARK(BM_ComputeCY);

void BM_Blend(benchmark::State &state)
{
    auto hybrids = RandomHybrids(1024);
    TBlenderState b;
    std::size_t i = 0;
    for (auto _ : state) {
        // Copies, so that changing h2's kind below leaves the pool as it was.
        THybridData h1 = hybrids[i++ & 1023];
        THybridData h2 = hybrids[i++ & 1023];
        h2.HybridID = h1.HybridID;
        b.Input(1) = h1;
        b.Input(2) = h2;
        b.Blend();
        benchmark::DoNotOptimize(b.OutputHybrid);
    }
}
BENCHMARK(BM_Blend);
} // namespace
