#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/core/String.h"
#include "engine/io/VcaArchive.h"

namespace {

constexpr uint32_t kBlockSize = 1 << 20;

// The byte-at-a-time loop the archive used before, kept to show what the word loop buys.
uint32_t scrambleByteByByte(uint8_t* data, uint32_t count, const vyk::string& password,
                            uint32_t keyIndex) {
    const uint32_t length = password.size();
    if (length == 0) return 0;
    uint32_t k = keyIndex % length;
    const char* key = password.c_str();
    for (uint32_t i = 0; i < count; ++i) {
        data[i] ^= static_cast<uint8_t>(key[k]);
        if (++k == length) k = 0;
    }
    return k;
}

// A 1 MiB entry descrambled with a password of typical length, from an odd key index.
void BM_VcaDescramble(benchmark::State& state) {
    std::vector<uint8_t> block(kBlockSize, 0x5A);
    const vyk::string password("archive-password-21");
    const bool words = state.range(0) != 0;
    for (auto _ : state) {
        const uint32_t next = words ? vyk::scrambleVcaBytes(block.data(), kBlockSize, password, 7)
                                    : scrambleByteByByte(block.data(), kBlockSize, password, 7);
        benchmark::DoNotOptimize(next);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBlockSize);
}
BENCHMARK(BM_VcaDescramble)->ArgName("words")->Arg(0)->Arg(1);

}  // namespace
