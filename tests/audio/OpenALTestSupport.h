#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "engine/audio/SoundDecoder.h"
#include "engine/audio/openal/OpenALLoopbackDriver.h"
#include "engine/core/RefCounted.h"

namespace vyk::test {

constexpr int32_t kRate = 44100;

// A sine tone made on the fly, 16-bit, with an optional failure part-way: from failAt on,
// reads deliver nothing, as a file whose data breaks off. slowReadMs makes every read sleep.
class ToneDecoder : public CSoundDecoder {
public:
    ToneDecoder(double hz, double amplitude, int32_t frameCount, int32_t channelCount = 1);

    bool rewind() override;
    int32_t read(void* memory, int32_t count) override;

    // The sample of frame index (channel 0) as a float in [-1, 1).
    float sampleAt(int32_t index) const;

    double hz;
    double amplitude;
    int32_t failAt = -1;
    // Once set, reads after a rewind deliver nothing.
    bool emptyAfterRewind = false;
    int32_t slowReadMs = 0;
    std::atomic<int32_t> reads{0};

private:
    int32_t m_position = 0;
    bool m_rewound = false;
};

// A loopback driver rendering mono float at 44,100 Hz, initialised; null when the library has
// no loopback device.
RefPtr<COpenALLoopbackDriver> makeLoopbackDriver(bool threaded, int32_t channels = 1);

// Renders seconds of sound; between blocks of blockFrames the streams are fed: by an update
// call when the driver is unthreaded, by waiting for two passes of its thread otherwise.
std::vector<float> renderFed(COpenALLoopbackDriver* driver, int32_t frames,
                             int32_t blockFrames = 2205);
// Waits until the driver's thread has finished two more passes (one whole pass after now).
void waitForUpdatePasses(COpenALAudioDriver* driver);

float peakOf(const std::vector<float>& samples, size_t from = 0, size_t to = SIZE_MAX);
// Frequency from the rising zero crossings of channel 0.
double frequencyOf(const std::vector<float>& samples, int32_t channels = 1);

}  // namespace vyk::test
