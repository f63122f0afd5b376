/*
 * Compares the engine's map with std::map, first for inserting and then for finding the same
 * shuffled keys. The insert benchmarks build a new map in each iteration. The find benchmarks
 * build one map before timing and then look up every key, all of which are present.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "engine/core/Map.h"

namespace {

// Distinct keys in random order.
std::vector<uint32_t> shuffledKeys(int64_t count) {
    std::vector<uint32_t> keys(static_cast<size_t>(count));
    // 2654435761 is odd, so multiplying by it is one-to-one modulo 2^32 and the keys stay
    // distinct; e.g. i=1 gives 2654435761 and i=2 wraps to 1013904226.
    for (size_t i = 0; i < keys.size(); ++i)
        keys[i] = static_cast<uint32_t>(i * 2654435761u);
    // The shuffle seed is fixed, so the engine and standard benchmarks insert in the same order.
    std::shuffle(keys.begin(), keys.end(), std::mt19937(7));
    return keys;
}

void BM_MapInsert(benchmark::State& state) {
    const std::vector<uint32_t> keys = shuffledKeys(state.range(0));
    for (auto _ : state) {
        vyk::map<uint32_t, int32_t> m;
        for (uint32_t k : keys)
            m.insert(k, 1);
        benchmark::DoNotOptimize(m.getRoot());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_StdMapInsert(benchmark::State& state) {
    const std::vector<uint32_t> keys = shuffledKeys(state.range(0));
    for (auto _ : state) {
        std::map<uint32_t, int32_t> m;
        for (uint32_t k : keys)
            m.insert({k, 1});
        benchmark::DoNotOptimize(m.begin());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_MapFind(benchmark::State& state) {
    const std::vector<uint32_t> keys = shuffledKeys(state.range(0));
    vyk::map<uint32_t, int32_t> m;
    for (uint32_t k : keys)
        m.insert(k, 1);
    for (auto _ : state) {
        // Every key was inserted with value 1, so each find hits and sum ends equal to the key
        // count; it exists only so the lookups have a used result.
        int64_t sum = 0;
        for (uint32_t k : keys)
            sum += m.find(k).getValue();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_StdMapFind(benchmark::State& state) {
    const std::vector<uint32_t> keys = shuffledKeys(state.range(0));
    std::map<uint32_t, int32_t> m;
    for (uint32_t k : keys)
        m.insert({k, 1});
    for (auto _ : state) {
        int64_t sum = 0;
        for (uint32_t k : keys)
            sum += m.find(k)->second;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_MapInsert)->Arg(64)->Arg(4096)->Arg(100000);
BENCHMARK(BM_StdMapInsert)->Arg(64)->Arg(4096)->Arg(100000);
BENCHMARK(BM_MapFind)->Arg(64)->Arg(4096)->Arg(100000);
BENCHMARK(BM_StdMapFind)->Arg(64)->Arg(4096)->Arg(100000);
