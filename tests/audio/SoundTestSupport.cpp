/*
 * Gives tests a sound whose play, stop and pause only change recorded state and counters, and
 * whose play fails when refusePlay is set. It also gives a driver that decodes each file just to
 * measure it and marks the TestSound streamed when the size passes the threshold. createInstance
 * copies a definition's settings but starts fresh counters.
 */
#include "tests/audio/SoundTestSupport.h"

#include <cstdint>

#include "engine/audio/SoundDecoder.h"

namespace vyk::test {

ISound* TestSound::createInstance() {
    auto* instance = new TestSound(getNameKey(), streamed);
    instance->refusePlay = refusePlay;
    instance->setVolume(getVolume());
    instance->setLooping(getLooping());
    return instance;
}

bool TestSound::play() {
    if (refusePlay) return false;
    state = kStatePlaying;
    ++plays;
    return true;
}

void TestSound::stop() {
    state = kStateStopped;
    ++stops;
}

void TestSound::setPaused(bool paused) {
    // A stopped sound ignores pause and resume.
    if (state != kStateStopped) state = paused ? kStatePaused : kStatePlaying;
}

TestAudioDriver::TestAudioDriver() : CNullAudioDriver(0, nullptr, getSoundLoaderRegistry()) {}

ISound* TestAudioDriver::createSound(IReadFile* file, const NameKey& key) {
    ++createCalls;
    CSoundDecoder* decoder = getLoaderRegistry()->createDecoder(file, key);
    if (decoder == nullptr) return nullptr;
    // The size is multiplied in 64 bits and compared strictly: 262144 bytes against a 262144
    // threshold stays whole, while 262148 is streamed.
    const uint64_t bytes =
        static_cast<uint64_t>(decoder->frames) * static_cast<uint64_t>(decoder->getFrameBytes());
    decoder->drop();
    return new TestSound(key, bytes > getStreamingThreshold());
}

}  // namespace vyk::test
