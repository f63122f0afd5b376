// The demo sound pack loaded through the content manager on a loopback OpenAL device, and the
// first play of its largest effect decoded whole (the file opened, read and uploaded then).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/audio/SoundDecoder.h"
#include "engine/audio/SoundPack.h"
#include "engine/audio/SoundProcessors.h"
#include "engine/audio/openal/OpenALLoopbackDriver.h"
#include "engine/content/ContentManager.h"
#include "engine/content/ContentProcessorsManager.h"
#include "engine/content/ContentType.h"
#include "engine/content/Sound.h"
#include "engine/core/RefCounted.h"
#include "engine/io/LinuxFileSystem.h"

namespace vyk {
namespace {

// Owns the three pieces a load needs. open builds them in dependency order: the driver reads
// through the file system, and the processors manager is given both.
struct Audio {
    RefPtr<CLinuxFileSystem> files;
    RefPtr<COpenALLoopbackDriver> driver;
    RefPtr<CContentProcessorsManager> processors;

    bool open() {
        files = RefPtr<CLinuxFileSystem>::adopt(new CLinuxFileSystem());
        // A null result means the assets folder could not be mounted, and the benchmarks then skip
        // instead of measuring.
        if (files->addArchive(stringw(VYK_ASSETS_DIR), nullptr) == nullptr) return false;
        driver = RefPtr<COpenALLoopbackDriver>::adopt(
            new COpenALLoopbackDriver(0, files.get(), getSoundLoaderRegistry(), 1, 44100));
        if (!driver->init()) return false;
        processors = RefPtr<CContentProcessorsManager>::adopt(
            new CContentProcessorsManager(nullptr, driver.get(), files.get(), nullptr));
        // Registers the audio processors, so the content managers made by content() find one for
        // the sound types loaded below.
        return registerAudioContentProcessors(processors.get());
    }
    // A fresh cache, so that every load reads its files again.
    RefPtr<CContentManager> content() const {
        return RefPtr<CContentManager>::adopt(
            new CContentManager(nullptr, files.get(), processors.get()));
    }
};

// The largest WAV file of the demo sounds whose samples fit under the streaming threshold.
std::string largestWholeEffect() {
    std::string best;
    uintmax_t bestSize = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(VYK_ASSETS_DIR) + "/sounds")) {
        if (entry.path().extension() != ".wav") continue;
        // size - 44 is the sample bytes, e.g. a 100044-byte file counts 100000 against the
        // threshold. Files over the threshold are left out.
        const uintmax_t size = entry.file_size();
        // The 44-byte header of the content tool's files.
        if (size - 44 > COpenALAudioDriver::kDefaultStreamingThreshold || size <= bestSize)
            continue;
        // Only a strictly larger size replaces the best, so ties keep the first file the iterator
        // yields. The path is relative to the assets folder; it stays empty when no file
        // qualifies, which the caller treats as a skip.
        best = "sounds/" + entry.path().filename().string();
        bestSize = size;
    }
    return best;
}

void BM_DemoSoundPackLoad(benchmark::State& state) {
    Audio audio;
    if (!audio.open()) {
        state.SkipWithError("no assets or no OpenAL loopback device");
        return;
    }
    for (auto _ : state) {
        // A new manager in each iteration, and the pack is dropped at the end of it, so every
        // iteration loads the pack from its files again.
        RefPtr<CContentManager> content = audio.content();
        auto pack = RefPtr<ContentObject>::adopt(
            content->load(kContentTypeSoundPack, stringw("sounds/SoundPack.xml"), false));
        benchmark::DoNotOptimize(pack.get());
    }
    // Integer division before the cast rounds down to whole KiB, e.g. 1500 bytes report 1.
    state.counters["decoded_KiB"] = static_cast<double>(audio.driver->getDecodedBytes() / 1024);
}
BENCHMARK(BM_DemoSoundPackLoad)->Unit(benchmark::kMillisecond);

void BM_FirstPlayOfTheLargestEffect(benchmark::State& state) {
    Audio audio;
    const std::string name = largestWholeEffect();
    if (name.empty() || !audio.open()) {
        state.SkipWithError("no assets or no OpenAL loopback device");
        return;
    }
    for (auto _ : state) {
        // Loading is left out of the time and only play() is measured. Because the manager is
        // fresh, the loaded sound has never been played, so each iteration is a first play.
        state.PauseTiming();
        RefPtr<CContentManager> content = audio.content();
        auto sound = RefPtr<ISound>::adopt(
            static_cast<ISound*>(content->load(kContentTypeSound, stringw(name.c_str()), false)));
        state.ResumeTiming();
        const bool played = sound && sound->play();
        state.PauseTiming();
        // A null sound and a failed play both end here; the run stops instead of timing a play
        // that did nothing.
        if (!played) {
            state.SkipWithError("the effect did not play");
            break;
        }
        // Stopping is kept out of the measured time as well.
        sound->stop();
        state.ResumeTiming();
    }
    state.SetLabel(name);
}
BENCHMARK(BM_FirstPlayOfTheLargestEffect)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vyk
