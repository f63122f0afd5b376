#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "engine/content/Sound.h"
#include "engine/core/RefCounted.h"

namespace vyk {

class COpenALAudioDriver;
class CSoundDecoder;

// A sound decoded while it plays: four buffers of framesPerBuffer frames queued on one source
// and refilled by the driver's update. Never cached, so every load opens the file with its own
// decoder. Keeps its source from its first play to its destruction.
//
// The main thread changes the state (play, stop, pause, looping) under the driver's active
// lock, the lock the update holds while it refills, so a refill never sees half a change; the
// flags are atomic as well because getState and the update's list walk read them unlocked.
class COpenALStreamedSound : public ISound {
public:
    static constexpr int32_t kBufferCount = 4;

    // Takes four buffers from the pool, or none when fewer are free (the sound then never
    // sounds and ends at its first update).
    COpenALStreamedSound(COpenALAudioDriver* driver, CSoundDecoder* decoder, const NameKey& key,
                         int32_t framesPerBuffer);
    // Leaves the driver's lists first, then gives back the source and the buffers.
    ~COpenALStreamedSound() override;

    // Loads the same content name again (a new decoder); null when that fails.
    ISound* createInstance() override;
    int32_t getState() const override;
    // Rewinds and queues fresh buffers at the next update; false without a decoder, a usable
    // format or a free source.
    bool play() override;
    void stop() override;
    void setPaused(bool paused) override;
    float getVolume() const override { return m_volume.load(); }
    void setVolume(float volume) override;
    bool getLooping() const override { return m_looping.load(); }
    void setLooping(bool looping) override;

    // The driver's refill; runs under the driver's active lock.
    void streamUpdate();
    bool isPlayingFlagSet() const { return m_playing.load(); }

    uint32_t getSource() const { return m_source; }
    uint32_t getStreamBuffer(int32_t index) const { return m_streamBuffers[index]; }
    int32_t getFramesPerBuffer() const { return m_framesPerBuffer; }
    int32_t getChunkFrames() const { return m_chunkFrames; }
    bool isRegistered() const { return m_registered; }

private:
    bool fillAndQueue(uint32_t buffer);
    // The caller holds the active lock.
    void stopLocked();

    RefPtr<COpenALAudioDriver> m_driver;
    bool m_registered = false;
    uint32_t m_source = 0;
    int32_t m_alFormat = 0;
    uint32_t m_streamBuffers[kBufferCount] = {0, 0, 0, 0};
    RefPtr<CSoundDecoder> m_decoder;
    std::unique_ptr<uint8_t[]> m_chunk;
    int32_t m_chunkFrames = 0;
    int32_t m_framesPerBuffer;
    std::atomic<float> m_volume{1.0f};
    std::atomic<bool> m_looping{false};
    std::atomic<bool> m_playing{false};
    std::atomic<bool> m_paused{false};
    std::atomic<bool> m_restart{false};
};

}  // namespace vyk
