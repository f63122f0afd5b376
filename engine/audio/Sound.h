#pragma once

#include <cstdint>

#include "engine/content/Sound.h"
#include "engine/core/Array.h"
#include "engine/core/EventListener.h"
#include "engine/core/NameRegistry.h"
#include "engine/core/RefCounted.h"

namespace vyk {

class CContentManager;
class CSoundManager;
class CXMLReader;

// A sound cue. A definition, read from a sound pack and registered in the sound manager, holds
// the loaded sounds of its variants and never plays itself; playing it makes an instance with
// its own sound instances, which carries the chosen variant, the fade and the time since it
// started.
class Sound : public CEventListener {
public:
    static constexpr int32_t kFadeNone = 0;
    static constexpr int32_t kFadeIn = 1;
    static constexpr int32_t kFadeOut = 2;
    // A stop with a fade this soon after the start cuts the sound at once: a fade of something
    // that has hardly sounded is only a click.
    static constexpr int32_t kMinElapsedForFade = 50;

    explicit Sound(NameId cueName);
    ~Sound() override;
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

    // Reads the attributes and the variants of the SoundCue element the reader stands on.
    void readXml(CXMLReader* reader, CContentManager* contentManager);
    // Effective volume = Vol x master volume x own group volume, set on every variant.
    void updateVolume();
    // A new instance (one reference for the caller) with instances of the variants.
    Sound* clone(CSoundManager* manager) const;
    // On a definition: starts an instance, which the manager's active list owns, or null.
    // fadeIn above 0 fades the instance in over that many milliseconds.
    Sound* play(int32_t fadeIn);
    // Fades the instance out over fadeOut milliseconds, or stops it at once.
    void stop(int32_t fadeOut);
    // Advances fades and looping by dt milliseconds.
    void update(int32_t dt);
    // Chooses a variant at random (never previous again when there are several) and starts it.
    bool pickVariant(int32_t previous = -1);
    // 0 no current variant, 1 the current variant is paused, 2 otherwise.
    int32_t getState() const;
    void setPaused(bool paused);

    // Holds one reference to the sound; null is ignored.
    void addVariant(ISound* sound);
    uint32_t getVariantCount() const { return m_variants.size(); }
    ISound* getVariant(uint32_t index) const { return m_variants[index].get(); }
    int32_t getCurrentVariant() const { return m_currentVariant; }

    CSoundManager* getManager() const { return m_manager; }
    void setManager(CSoundManager* manager) { m_manager = manager; }
    NameId getCueName() const { return m_cueName; }
    int32_t getGroupId() const { return m_groupId; }
    void setGroupId(int32_t groupId) { m_groupId = groupId; }
    float getVol() const { return m_vol; }
    void setVol(float vol) { m_vol = vol; }
    float getEffectiveVolume() const { return m_effectiveVolume; }
    bool getLoop() const { return m_loop; }
    void setLoop(bool loop) { m_loop = loop; }
    int32_t getElapsed() const { return m_elapsed; }
    int32_t getFadeState() const { return m_fadeState; }
    int32_t getFadePosition() const { return m_fadePosition; }
    int32_t getFadeLength() const { return m_fadeLength; }
    bool isFadingOut() const { return m_fadeState == kFadeOut; }

private:
    ISound* currentSound() const;
    void setCurrentVolume(float volume);

    CSoundManager* m_manager = nullptr;
    NameId m_cueName;
    int32_t m_groupId = -1;
    float m_vol = 1.0f;
    float m_effectiveVolume = 1.0f;
    bool m_loop = false;
    int32_t m_elapsed = 0;
    int32_t m_fadeState = kFadeNone;
    int32_t m_fadePosition = 0;
    int32_t m_fadeLength = 0;
    array<RefPtr<ISound>> m_variants;
    int32_t m_currentVariant = -1;
};

}  // namespace vyk
