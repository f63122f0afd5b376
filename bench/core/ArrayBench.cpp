/*
 * Times the engine's array against std::vector for growing by push_back and for sorting the same
 * random values. The sort benchmarks copy the unsorted source in each iteration with timing
 * paused, so only the sort itself is measured. Every benchmark counts items as elements handled
 * per pass.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "engine/core/Array.h"

namespace {

std::vector<int32_t> randomValues(int64_t count) {
    // The seed is fixed, so for a given size both sort benchmarks sort the very same values and
    // their times compare.
    std::mt19937 rng(42);
    std::vector<int32_t> values(static_cast<size_t>(count));
    for (int32_t& v : values)
        v = static_cast<int32_t>(rng());
    return values;
}

void BM_ArrayPush(benchmark::State& state) {
    const auto count = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        vyk::array<int32_t> a;
        for (int32_t i = 0; i < count; ++i)
            a.push_back(i);
        // Keeps the filled buffer observable, so the pushes cannot be optimised away.
        benchmark::DoNotOptimize(a.data());
    }
    // Items are elements pushed, e.g. 1000 per pass at the middle size.
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_VectorPush(benchmark::State& state) {
    const auto count = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        std::vector<int32_t> v;
        for (int32_t i = 0; i < count; ++i)
            v.push_back(i);
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_ArrayHeapsort(benchmark::State& state) {
    const std::vector<int32_t> values = randomValues(state.range(0));
    vyk::array<int32_t> source;
    for (int32_t v : values)
        source.push_back(v);
    for (auto _ : state) {
        state.PauseTiming();
        // The copy is untimed but still needed: sorting in place would leave every later iteration
        // an already sorted array.
        vyk::array<int32_t> a(source);
        state.ResumeTiming();
        a.sort();
        benchmark::DoNotOptimize(a.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_StdSort(benchmark::State& state) {
    const std::vector<int32_t> values = randomValues(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<int32_t> v(values);
        state.ResumeTiming();
        std::sort(v.begin(), v.end());
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_ArrayPush)->Arg(16)->Arg(1000)->Arg(100000);
BENCHMARK(BM_VectorPush)->Arg(16)->Arg(1000)->Arg(100000);
BENCHMARK(BM_ArrayHeapsort)->Arg(100)->Arg(10000)->Arg(1000000);
BENCHMARK(BM_StdSort)->Arg(100)->Arg(10000)->Arg(1000000);
