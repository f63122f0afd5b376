#pragma once

// A sound of a cue that counts how often it was started: tests hang it on a cue of the device's
// sound manager to see that the cue plays.
#include <cstdint>

#include "engine/audio/Sound.h"

namespace velmora::test {

class CountingSound : public vyk::ISound {
public:
    explicit CountingSound(int32_t* plays) : ISound(0, vyk::NameKey()), m_plays(plays) {}
    ISound* createInstance() override { return new CountingSound(m_plays); }
    int32_t getState() const override { return kStateStopped; }
    bool play() override {
        ++*m_plays;
        return true;
    }
    void stop() override {}

private:
    int32_t* m_plays;
};

}  // namespace velmora::test
