/*
 * Compares the engine's wide string with std::u16string in two ways: built up one character at a
 * time, and built by appending an eight-character word. Each iteration grows a string from empty
 * inside the timed loop.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "engine/core/String.h"

namespace {

// The word has eight characters, so at count 4096 the text benchmarks build a 32768-character
// string.
constexpr char16_t kWord[] = u"velmora ";

// Character by character: the engine grows to 2 * used + 1, the standard string by its own rule.
void BM_StringwAppendChar(benchmark::State& state) {
    const int64_t count = state.range(0);
    for (auto _ : state) {
        vyk::stringw s;
        // i % 26 keeps the character inside a to z, cycling through the alphabet.
        for (int64_t i = 0; i < count; ++i)
            s.appendChar(static_cast<char16_t>(u'a' + i % 26));
        // Reads the result, so the appends cannot be optimised away.
        benchmark::DoNotOptimize(s.c_str());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_U16StringAppendChar(benchmark::State& state) {
    const int64_t count = state.range(0);
    for (auto _ : state) {
        std::u16string s;
        for (int64_t i = 0; i < count; ++i)
            s.push_back(static_cast<char16_t>(u'a' + i % 26));
        benchmark::DoNotOptimize(s.c_str());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// By text: the engine reallocates to the exact size on every append.
void BM_StringwAppendText(benchmark::State& state) {
    const int64_t count = state.range(0);
    for (auto _ : state) {
        vyk::stringw s;
        for (int64_t i = 0; i < count; ++i)
            s.appendWide(kWord);
        benchmark::DoNotOptimize(s.c_str());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_U16StringAppendText(benchmark::State& state) {
    const int64_t count = state.range(0);
    for (auto _ : state) {
        std::u16string s;
        for (int64_t i = 0; i < count; ++i)
            s.append(kWord);
        benchmark::DoNotOptimize(s.c_str());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// With multiplier 8, the counts run 8, 64, 512 and 4096.
BENCHMARK(BM_StringwAppendChar)->RangeMultiplier(8)->Range(8, 4096);
BENCHMARK(BM_U16StringAppendChar)->RangeMultiplier(8)->Range(8, 4096);
BENCHMARK(BM_StringwAppendText)->RangeMultiplier(8)->Range(8, 4096);
BENCHMARK(BM_U16StringAppendText)->RangeMultiplier(8)->Range(8, 4096);

}  // namespace
