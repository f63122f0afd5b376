#pragma once

#include <cstdint>

#include "engine/core/Event.h"

namespace vyk {

class Sound;

// Events of the audio subsystem (category sound, kind of 9).
class CEventSound : public CEvent {
public:
    CEventSound() : CEvent(kEventCategorySound) {}
    bool isKindOf(int32_t id) const override;
};

// Handed to a playing sound instance that has ended; the pointer is not counted.
class CEventSoundFinished final : public EventType<CEventSound, 87> {
public:
    explicit CEventSoundFinished(Sound* sound) : m_sound(sound) {}
    Sound* getSound() const { return m_sound; }

private:
    Sound* m_sound;
};

}  // namespace vyk
