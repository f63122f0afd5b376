#pragma once

#include <cstdint>

#include "engine/core/EventListener.h"
#include "engine/core/NameRegistry.h"
#include "engine/core/String.h"

namespace vyk {

class IReadFile;
class ISound;

// A sound output: turns sound files into playable sounds and decides which are decoded whole
// and which are streamed. Every driver is a device listener (priority 1); the device logs its
// name when it starts using it.
class IAudioDriver : public CEventListener {
public:
    explicit IAudioDriver(uint32_t eventMask = 0) : CEventListener(eventMask) {}
    ~IAudioDriver() override = default;

    // A fixed text, never null.
    virtual const char16_t* getName() const = 0;

    virtual void setActive(bool active) = 0;
    virtual bool isActive() const = 0;
    // A sound whose decoded PCM data is larger than this many bytes is streamed; one of exactly
    // this size is decoded whole.
    virtual void setStreamingThreshold(uint32_t bytes) = 0;
    virtual uint32_t getStreamingThreshold() const = 0;
    // A sound (one reference for the caller) from an opened file, or null. The file stays the
    // caller's.
    virtual ISound* createSound(IReadFile* file, const NameKey& key) = 0;
    // Opens the named file and hands it to createSound; null when it cannot be opened.
    virtual ISound* createSoundByName(const stringw& fileName, const NameKey& key) = 0;
    virtual string getDescription() const = 0;
    // "Decoded sounds: N, K KiB: file K KiB; ..." for the log: the sounds held decoded whole.
    virtual stringw describeDecodedSounds() const { return stringw(u"Decoded sounds: 0, 0 KiB"); }
};

}  // namespace vyk
