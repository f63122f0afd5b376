#pragma once

#include <cstdint>

#include "engine/content/Sound.h"
#include "engine/core/RefCounted.h"

namespace vyk {

class COpenALAudioDriver;
class COpenALBuffer;

// A sound decoded whole: plays the buffer it shares with its other instances from a source it
// borrows from the driver between play and stop. Holds a reference to the driver, so the
// driver's pools outlive it even when the device has moved on to another driver.
class COpenALSound : public ISound {
public:
    COpenALSound(COpenALAudioDriver* driver, COpenALBuffer* buffer, const NameKey& key);
    ~COpenALSound() override;

    // Another sound on the same buffer, with this one's volume and looping.
    ISound* createInstance() override;
    int32_t getState() const override;
    // False when no source is free.
    bool play() override;
    void stop() override;
    void setPaused(bool paused) override;
    float getVolume() const override { return m_volume; }
    void setVolume(float volume) override;
    bool getLooping() const override { return m_looping; }
    void setLooping(bool looping) override;
    // Applied to the source when the sound takes one.
    void setPosition(float x, float y, float z);

    COpenALBuffer* getBuffer() const { return m_buffer.get(); }
    uint32_t getSource() const { return m_source; }

private:
    RefPtr<COpenALAudioDriver> m_driver;
    RefPtr<COpenALBuffer> m_buffer;
    uint32_t m_source = 0;
    float m_volume = 1.0f;
    bool m_looping = false;
    float m_position[3] = {0.0f, 0.0f, 0.0f};
};

}  // namespace vyk
