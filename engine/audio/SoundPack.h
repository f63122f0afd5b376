#pragma once

#include <cstdint>

#include "engine/content/ContentObject.h"
#include "engine/core/Array.h"
#include "engine/core/NameRegistry.h"
#include "engine/core/RefCounted.h"

namespace vyk {

class CSoundManager;
class CXMLReader;
class Sound;

// Content "sndp": the sound definitions of one sound pack file, in file order.
class SoundPack : public ContentObject {
public:
    explicit SoundPack(const NameKey& key);
    ~SoundPack() override;

    uint32_t getContentType() const override;

    // Appends one definition per SoundCue element, up to the end tag of SoundPack. Variants
    // load through the content manager that owns the pack's key.
    void readXml(CXMLReader* reader);
    // Registers every definition in file order; a cue name already registered keeps its first
    // definition.
    void registerSounds(CSoundManager* manager);

    uint32_t getSoundCount() const { return m_sounds.size(); }
    Sound* getSound(uint32_t index) const { return m_sounds[index].get(); }

private:
    array<RefPtr<Sound>> m_sounds;
};

}  // namespace vyk
