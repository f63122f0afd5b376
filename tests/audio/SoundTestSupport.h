#pragma once

#include <cstdint>
#include <vector>

#include "engine/audio/NullAudioDriver.h"
#include "engine/content/Sound.h"

namespace vyk::test {

// A sound that records what it is asked and changes state as a playing sound would; the test
// ends it by hand.
class TestSound : public ISound {
public:
    explicit TestSound(const NameKey& key, bool isStreamed = false)
        : ISound(0, key), streamed(isStreamed) {}

    ISound* createInstance() override;
    int32_t getState() const override { return state; }
    bool play() override;
    void stop() override;
    void setPaused(bool paused) override;

    // Ends playback by itself, as a sound that reached its end.
    void finish() { state = kStateStopped; }

    bool streamed;
    bool refusePlay = false;
    int32_t state = kStateStopped;
    int32_t plays = 0;
    int32_t stops = 0;
};

// The null driver, except that a file the loader registry can decode gives a TestSound that
// says whether its decoded size passed the streaming threshold.
class TestAudioDriver : public CNullAudioDriver {
public:
    TestAudioDriver();

    ISound* createSound(IReadFile* file, const NameKey& key) override;

    int32_t createCalls = 0;
};

}  // namespace vyk::test
