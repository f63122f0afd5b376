/*
 * Test helpers for the OpenAL loopback driver. ToneDecoder builds a 16-bit sine tone on demand,
 * and its public fields can make it stop early, return nothing after a rewind, or sleep on each
 * read. makeLoopbackDriver builds and initialises a driver at kRate. renderFed pulls float output
 * in blocks and feeds the streams before each block. peakOf and frequencyOf then measure what was
 * rendered.
 */
#include "tests/audio/OpenALTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "engine/core/Thread.h"

namespace vyk::test {

ToneDecoder::ToneDecoder(double toneHz, double toneAmplitude, int32_t frameCount,
                         int32_t channelCount)
    : hz(toneHz), amplitude(toneAmplitude) {
    name = "tone";
    channels = channelCount;
    frequency = kRate;
    // One channel gives mono16; any other count gives stereo16.
    format = channelCount == 1 ? kSoundFormatMono16 : kSoundFormatStereo16;
    frames = frameCount;
}

bool ToneDecoder::rewind() {
    m_position = 0;
    m_rewound = true;
    return true;
}

// Uses the same rounding to int16 as read, then scales by 1/32768, so it matches a read sample
// exactly; amplitude 1 at a quarter period gives 32767/32768.
float ToneDecoder::sampleAt(int32_t index) const {
    const double value = amplitude * std::sin(2.0 * std::numbers::pi * hz * index / kRate);
    return static_cast<float>(static_cast<int16_t>(std::lround(value * 32767.0))) / 32768.0f;
}

int32_t ToneDecoder::read(void* memory, int32_t count) {
    ++reads;
    if (slowReadMs > 0) sleepMs(slowReadMs);
    // reads has already been counted, so the first read ever still delivers data; only a read at
    // position 0 after a rewind, once any read has happened, returns nothing.
    if (emptyAfterRewind && m_rewound && m_position == 0 && reads > 1) return 0;
    int32_t end = frames;
    if (failAt >= 0) end = std::min(end, failAt);
    // Clamped at 0 once the position has reached end; for example frames 1000, failAt 300,
    // position 256 and count 256 give n = min(256, 44) = 44.
    const int32_t n = std::max(0, std::min(count, end - m_position));
    auto* out = static_cast<int16_t*>(memory);
    for (int32_t i = 0; i < n; ++i) {
        const double value =
            amplitude * std::sin(2.0 * std::numbers::pi * hz * (m_position + i) / kRate);
        const auto sample = static_cast<int16_t>(std::lround(value * 32767.0));
        // Channels are interleaved, and each one gets the same sample.
        for (int32_t c = 0; c < channels; ++c)
            out[i * channels + c] = sample;
    }
    m_position += n;
    return n;
}

RefPtr<COpenALLoopbackDriver> makeLoopbackDriver(bool threaded, int32_t channels) {
    auto driver = RefPtr<COpenALLoopbackDriver>::adopt(new COpenALLoopbackDriver(
        threaded ? 1 : 0, nullptr, getSoundLoaderRegistry(), channels, kRate));
    // A failed init yields an empty RefPtr, which callers treat as "no loopback device".
    if (!driver->init()) return {};
    return driver;
}

void waitForUpdatePasses(COpenALAudioDriver* driver) {
    const uint64_t target = driver->getUpdatePassCount() + 2;
    // Polls every millisecond with no time limit, so a driver thread that never advances blocks
    // the caller.
    while (driver->getUpdatePassCount() < target)
        sleepMs(1);
}

std::vector<float> renderFed(COpenALLoopbackDriver* driver, int32_t frames, int32_t blockFrames) {
    const int32_t channels = driver->getChannels();
    std::vector<float> out(static_cast<size_t>(frames) * channels);
    int32_t done = 0;
    while (done < frames) {
        // Streams are fed before every block, so the block size limits how much must be buffered
        // between feeds.
        if (driver->isThreaded())
            waitForUpdatePasses(driver);
        else
            driver->update();
        // The last block may be shorter; 5000 frames at 2205 render as 2205, 2205 and 590.
        const int32_t n = std::min(blockFrames, frames - done);
        driver->render(out.data() + static_cast<size_t>(done) * channels, n);
        done += n;
    }
    return out;
}

float peakOf(const std::vector<float>& samples, size_t from, size_t to) {
    float peak = 0.0f;
    // Only to is clamped; a from at or past to leaves the loop empty and returns 0.
    to = std::min(to, samples.size());
    for (size_t i = from; i < to; ++i)
        peak = std::max(peak, std::fabs(samples[i]));
    return peak;
}

// Steps through channel 0 only, every channels-th value, and counts upward crossings from negative
// to non-negative.
double frequencyOf(const std::vector<float>& samples, int32_t channels) {
    int32_t first = -1;
    int32_t last = -1;
    int32_t crossings = 0;
    const auto frames = static_cast<int32_t>(samples.size() / channels);
    for (int32_t i = 1; i < frames; ++i) {
        if (samples[(i - 1) * channels] < 0.0f && samples[i * channels] >= 0.0f) {
            if (first < 0) first = i;
            last = i;
            ++crossings;
        }
    }
    if (crossings < 2) return 0.0;
    // crossings - 1 whole periods span last - first frames; 10 crossings 902 frames apart give 9 ×
    // 44100 / 902 ≈ 440 Hz. Fewer than two crossings give 0.
    return (crossings - 1) * static_cast<double>(kRate) / (last - first);
}

}  // namespace vyk::test
