#pragma once

#include <cstdint>

#include "engine/audio/AudioDriver.h"
#include "engine/core/Array.h"
#include "engine/core/DeviceEvents.h"
#include "engine/core/EventListener.h"
#include "engine/core/Map.h"
#include "engine/core/NameRegistry.h"
#include "engine/core/RefCounted.h"

namespace vyk {

class Sound;

// The settings of one numbered sound group. Group -1 is the master group: its volume scales
// every sound.
struct SoundGroup {
    // At the instance limit: 0 refuses a new sound; 1 fades the oldest counted one out and
    // starts the new one; anything else starts the new one beyond the limit.
    int32_t stealPolicy = 0;
    // Milliseconds used when stop is asked with 0, and for the sound policy 1 steals from.
    int32_t fadeOutTime = 0;
    // Milliseconds used when play is asked with 0.
    int32_t fadeInTime = 0;
    // Most sounds that may play at once; 0 means no limit.
    int32_t maxInstances = 0;
    float volume = 1.0f;
    // Sounds of the group start paused while set.
    bool paused = false;
};

// Plays named sound cues: keeps the sound definitions under their cue names, the instances
// that play now (oldest first) and the sound groups. A device listener (priority 1, device
// and system events): it advances fades and drops finished sounds on every update, and takes
// up a new audio driver when one is created and lets go of it before the device releases it.
class CSoundManager : public CEventListener {
public:
    // driver may be null; one reference is held while the manager uses it.
    explicit CSoundManager(IAudioDriver* driver);
    ~CSoundManager() override;
    CSoundManager(const CSoundManager&) = delete;
    CSoundManager& operator=(const CSoundManager&) = delete;

    bool onEvent(CEvent* event) override;

    // Null between a driver's release and the next driver's creation.
    IAudioDriver* getAudioDriver() const { return m_driver.get(); }

    // The started instance, owned by the active list (the caller gets no reference), or null.
    // unique: nothing starts while an instance of the cue is still listed. fadeIn 0 takes the
    // group's fade-in; a negative value means none.
    Sound* play(NameId cue, bool unique, int32_t fadeIn);
    // Stops the oldest listed instance of the cue; fadeOut 0 takes the group's fade-out.
    void stop(NameId cue, int32_t fadeOut);
    // True while an instance of the cue is listed, paused and fading ones included.
    bool isPlaying(NameId cue) const;
    // Stops every instance of the group at once (every instance for -1).
    void stopGroup(int32_t groupId);
    // Pauses or resumes the group's instances and remembers the flag for sounds started later;
    // -1 pauses or resumes every instance and remembers nothing.
    void pauseGroup(bool paused, int32_t groupId);
    // Stores the volume and recomputes the definitions and instances of the group (all of them
    // for -1).
    void setGroupVolume(float volume, int32_t groupId);
    // Both create the group with its defaults when it is missing.
    float getGroupVolume(int32_t groupId);
    SoundGroup& getGroup(int32_t groupId);

    // Registers a definition under its cue name; a name already taken keeps its definition and
    // the new one is refused (false, not held).
    bool addSound(Sound* definition);
    // The group's volume and instance limit allow a new sound of the definition; may steal.
    bool canPlay(Sound* definition);
    // Lists a started instance and holds it.
    void addActive(Sound* instance);
    // Forgets every definition and instance; the groups stay.
    void clear();

    // Advances every listed instance by dt and drops those that have finished.
    void update(int32_t dt);

    Sound* findDefinition(NameId cue) const;
    uint32_t getDefinitionCount() const { return m_definitions.size(); }
    uint32_t getActiveCount() const { return m_activeSounds.size(); }
    Sound* getActiveSound(uint32_t index) const { return m_activeSounds[index].get(); }

    // Each answers false so the event goes on to the other listeners.
    virtual bool onAudioDriverReleasing(CEventAudioDriverReleasing* event);
    virtual bool onAudioDriverCreated(CEventAudioDriverCreated* event);
    virtual bool onUpdate(CEventUpdate* event);

    static const EventHandlerMap& getEventHandlerMap();

private:
    // "Sound played: cue, file" at the debug level.
    static void logPlayed(const Sound* instance);

    RefPtr<IAudioDriver> m_driver;
    map<int32_t, SoundGroup> m_groups;
    map<NameId, RefPtr<Sound>> m_definitions;
    array<RefPtr<Sound>> m_activeSounds;
};

}  // namespace vyk
