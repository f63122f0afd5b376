#pragma once

#include <cstdint>

#include "engine/content/ContentObject.h"
#include "engine/content/ContentType.h"
#include "engine/core/NameRegistry.h"

namespace vyk {

// Content "isnd": a playable sound the audio driver made from a file. The engine below the
// audio subsystem only holds sounds and reads their NameKey; the audio drivers derive their
// sounds from this. The base plays nothing.
class ISound : public ContentObject {
public:
    // getState answers.
    static constexpr int32_t kStateStopped = 0;
    static constexpr int32_t kStatePaused = 1;
    static constexpr int32_t kStatePlaying = 2;

    ~ISound() override = default;

    uint32_t getContentType() const override { return kContentTypeSound; }
    // The content manager hands out instances of a cached sound.
    ContentObject* cloneContent() override { return createInstance(); }

    // A new object (one reference for the caller) that plays the same sound independently, or
    // null.
    virtual ISound* createInstance() { return nullptr; }
    virtual int32_t getState() const { return kStateStopped; }
    // Starts or restarts playback; false when it cannot.
    virtual bool play() { return false; }
    virtual void stop() {}
    virtual void setPaused(bool paused) { (void)paused; }
    // 0.0 to 1.0.
    virtual float getVolume() const { return m_volume; }
    virtual void setVolume(float volume) { m_volume = volume; }
    virtual bool getLooping() const { return m_looping; }
    virtual void setLooping(bool looping) { m_looping = looping; }

protected:
    ISound(uint32_t contentFlags, const NameKey& key) : ContentObject(contentFlags, key) {}

private:
    float m_volume = 1.0f;
    bool m_looping = false;
};

}  // namespace vyk
