// The audio update's CPU time per second of audio with 1, 8 and 32 Ogg streams playing, beside
// the Vorbis decoder's own time for the same audio. The music is made at start by sox and
// oggenc; the mix goes to a loopback device, whose rendering is not counted.
#include <benchmark/benchmark.h>
#include <time.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/audio/SoundDecoder.h"
#include "engine/audio/openal/OpenALLoopbackDriver.h"
#include "engine/audio/openal/OpenALStreamedSound.h"
#include "engine/core/RefCounted.h"
#include "engine/io/DiskFile.h"
#include "engine/io/ReadFile.h"

namespace vyk {
namespace {

constexpr int32_t kRate = 44100;
// One update per 30 ms of audio, as the update thread wakes.
constexpr int32_t kFramesPerUpdate = kRate * 30 / 1000;

double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9;
}

// Ten seconds of stereo chords in Ogg Vorbis, made once per run; empty when the tools fail.
const std::string& musicFile() {
    static const std::string path = [] {
        const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                             ("vyk-audio-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        const std::string wav = (folder / "music.wav").string();
        const std::string ogg = (folder / "music.ogg").string();
        const std::string command = "sox -n -r 44100 -c 2 -b 16 '" + wav +
                                    "' synth 10 sine 220 sine 277 fade 0.1 10 0.5 gain -6 "
                                    ">/dev/null 2>&1 && oggenc -Q -q 4 -o '" +
                                    ogg + "' '" + wav + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) return std::string();
        return ogg;
    }();
    return path;
}

CSoundDecoder* openDecoder() {
    const std::string& path = musicFile();
    auto file = RefPtr<IReadFile>::adopt(createReadFile(stringw(path.c_str())));
    if (!file) return nullptr;
    return getSoundLoaderRegistry()->createDecoder(file.get(), NameKey());
}

void UpdatePerSecondOfAudio(benchmark::State& state) {
    if (musicFile().empty()) {
        state.SkipWithError("sox and oggenc could not make the music");
        return;
    }
    auto driver = RefPtr<COpenALLoopbackDriver>::adopt(
        new COpenALLoopbackDriver(0, nullptr, getSoundLoaderRegistry(), 2, kRate));
    if (!driver->init()) {
        state.SkipWithError("no OpenAL loopback device");
        return;
    }
    std::vector<RefPtr<COpenALStreamedSound>> streams;
    for (int64_t i = 0; i < state.range(0); ++i) {
        auto decoder = RefPtr<CSoundDecoder>::adopt(openDecoder());
        streams.push_back(RefPtr<COpenALStreamedSound>::adopt(new COpenALStreamedSound(
            driver.get(), decoder.get(), NameKey(), COpenALAudioDriver::kStreamFramesPerBuffer)));
        streams.back()->setLooping(true);
        streams.back()->setVolume(0.02f);
        streams.back()->play();
    }
    std::vector<float> mix(static_cast<size_t>(kFramesPerUpdate) * 2);
    // Past the first fill of four buffers per stream, which a steady second does not see.
    for (int32_t done = 0; done < 3 * kRate; done += kFramesPerUpdate) {
        driver->update();
        driver->render(mix.data(), kFramesPerUpdate);
    }
    for (auto _ : state) {
        double spent = 0.0;
        for (int32_t done = 0; done < kRate; done += kFramesPerUpdate) {
            const double before = threadCpuSeconds();
            driver->update();
            spent += threadCpuSeconds() - before;
            driver->render(mix.data(), kFramesPerUpdate);
        }
        state.SetIterationTime(spent);
    }
    state.SetLabel("per second of audio");
    streams.clear();
}
BENCHMARK(UpdatePerSecondOfAudio)
    ->Arg(1)
    ->Arg(8)
    ->Arg(32)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The decoder alone: one second of audio from as many decoders, looping at the end.
void DecodePerSecondOfAudio(benchmark::State& state) {
    if (musicFile().empty()) {
        state.SkipWithError("sox and oggenc could not make the music");
        return;
    }
    std::vector<RefPtr<CSoundDecoder>> decoders;
    for (int64_t i = 0; i < state.range(0); ++i)
        decoders.push_back(RefPtr<CSoundDecoder>::adopt(openDecoder()));
    std::vector<uint8_t> chunk(static_cast<size_t>(COpenALAudioDriver::kStreamFramesPerBuffer) * 4);
    for (auto _ : state) {
        for (const RefPtr<CSoundDecoder>& decoder : decoders) {
            int32_t left = kRate;
            while (left > 0) {
                int32_t got = decoder->read(
                    chunk.data(), std::min(left, COpenALAudioDriver::kStreamFramesPerBuffer));
                if (got <= 0) {
                    decoder->rewind();
                    continue;
                }
                left -= got;
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetLabel("per second of audio");
}
BENCHMARK(DecodePerSecondOfAudio)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vyk
