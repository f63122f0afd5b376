/*
 * Implements sound cues. A cue read from XML holds the loaded sound variants. Playing it makes a
 * clone with fresh variant instances, which the manager keeps as active, and starts one variant
 * chosen at random. update advances fade-in and fade-out ramps, and for a looping cue it starts
 * another variant when the current one stops. The effective volume is the cue volume times the
 * volume of group -1 and of the cue's own group, and it is pushed to every variant.
 * m_currentVariant of -1 means nothing is playing.
 */
#include "engine/audio/Sound.h"

#include <cmath>
#include <cstdint>

#include "engine/audio/AudioDriver.h"
#include "engine/audio/SoundManager.h"
#include "engine/audio/SoundProcessors.h"
#include "engine/content/ContentManager.h"
#include "engine/core/EngineServices.h"
#include "engine/core/Random.h"
#include "engine/io/XMLReader.h"

namespace vyk {

namespace {

IAudioDriver* audioDriverOf(CContentManager* contentManager) {
    if (contentManager == nullptr) return nullptr;
    return getContentAudioDriver(contentManager->getProcessorsManager());
}

// Without a random service every draw is 0, so the first variant is picked, or the last one after
// a replay of the first.
uint32_t nextRandom() {
    CRandom* random = getEngineServices()->getRandom();
    return random != nullptr ? random->next() : 0;
}

}  // namespace

// With no manager and no variants yet, this only copies m_vol into the effective volume.
Sound::Sound(NameId cueName) : CEventListener(kEventCategorySound), m_cueName(cueName) {
    updateVolume();
}

Sound::~Sound() = default;

void Sound::readXml(CXMLReader* reader, CContentManager* contentManager) {
    if (reader == nullptr) return;
    m_groupId = reader->getAttributeValueAsInt(u"GroupID", -1);
    m_vol = reader->getAttributeValueAsFloat(u"Vol", 1.0f);
    m_loop = reader->getAttributeValue(u"Loop").equalsChars(u"true");

    // StreamingType 1 sets the threshold to 0, so every non-empty sound streams. StreamingType 2
    // sets it to UINT32_MAX, so sounds are decoded whole. This holds only for the loads in this
    // cue, and the old threshold is restored after the loop.
    IAudioDriver* driver = audioDriverOf(contentManager);
    uint32_t savedThreshold = 0;
    int32_t streamingType = 0;
    if (driver != nullptr) {
        savedThreshold = driver->getStreamingThreshold();
        streamingType = reader->getAttributeValueAsInt(u"StreamingType", 0);
        if (streamingType == 1) driver->setStreamingThreshold(0);
        if (streamingType == 2) driver->setStreamingThreshold(UINT32_MAX);
    }

    // A cue written as an empty element has no variants; reading on would take the next cue's.
    if (!reader->isEmptyElement()) {
        // Reads up to this cue's closing SoundCue element and loads the Filename of each Sound
        // child as sound content. Other nodes are skipped.
        while (reader->read()) {
            const XmlNodeType type = reader->getNodeType();
            if (type == XmlNodeType::ElementEnd && reader->getNodeName().equalsChars(u"SoundCue"))
                break;
            if (type != XmlNodeType::Element || !reader->getNodeName().equalsChars(u"Sound"))
                continue;
            if (contentManager == nullptr) continue;
            const stringw fileName = reader->getAttributeValue(u"Filename");
            ContentObject* loaded = contentManager->load(kContentTypeSound, fileName, true);
            if (loaded == nullptr) continue;
            if (auto* sound = dynamic_cast<ISound*>(loaded)) addVariant(sound);
            // load handed back a reference, which is dropped here. addVariant took its own.
            loaded->drop();
        }
    }

    if (driver != nullptr && streamingType != 0) driver->setStreamingThreshold(savedThreshold);
    updateVolume();
}

void Sound::addVariant(ISound* sound) {
    if (sound == nullptr) return;
    m_variants.push_back(RefPtr<ISound>::share(sound));
    // The new variant takes the current effective volume at once, so it matches the others.
    sound->setVolume(m_effectiveVolume);
}

void Sound::updateVolume() {
    m_effectiveVolume = m_vol;
    if (m_manager != nullptr) {
        m_effectiveVolume *= m_manager->getGroupVolume(-1);
        if (m_groupId != -1) m_effectiveVolume *= m_manager->getGroupVolume(m_groupId);
    }
    for (const RefPtr<ISound>& variant : m_variants)
        variant->setVolume(m_effectiveVolume);
}

// Each clone plays its own instances rather than the cue's loaded sounds. A variant whose
// createInstance yields null is left out, so the clone can hold fewer variants.
Sound* Sound::clone(CSoundManager* manager) const {
    auto* instance = new Sound(m_cueName);
    instance->m_manager = manager;
    instance->m_groupId = m_groupId;
    instance->m_vol = m_vol;
    instance->m_loop = m_loop;
    for (const RefPtr<ISound>& variant : m_variants) {
        const RefPtr<ISound> copy = RefPtr<ISound>::adopt(variant->createInstance());
        if (copy) instance->m_variants.push_back(copy);
    }
    instance->updateVolume();
    return instance;
}

Sound* Sound::play(int32_t fadeIn) {
    if (m_manager == nullptr || !m_manager->canPlay(this)) return nullptr;
    const RefPtr<Sound> instance = RefPtr<Sound>::adopt(clone(m_manager));
    // If no variant starts, the clone is released when instance goes out of scope, and null is
    // returned.
    if (!instance->pickVariant()) return nullptr;
    if (fadeIn > 0) {
        instance->m_fadeLength = fadeIn;
        instance->m_fadePosition = 0;
        instance->m_fadeState = kFadeIn;
        instance->setCurrentVolume(0.0f);
    }
    // A clone in a paused group is started and then paused at once.
    if (m_manager->getGroup(m_groupId).paused) instance->setPaused(true);
    m_manager->addActive(instance.get());
    return instance.get();
}

void Sound::stop(int32_t fadeOut) {
    ISound* current = currentSound();
    if (current == nullptr) return;
    // A fade-out is taken only after kMinElapsedForFade of play and only while not paused.
    // Otherwise the sound stops at once. A call during a fade-out keeps the fade that is running.
    if (fadeOut > 0 && m_elapsed >= kMinElapsedForFade &&
        current->getState() != ISound::kStatePaused) {
        // From no fade, the ramp starts at full volume. From a fade-in at 300 of 1000 with fadeOut
        // 500, the position becomes floor(0.3 * 500 + 0.5) = 150 of 500, the same 30% volume.
        if (m_fadeState == kFadeNone) {
            m_fadeLength = fadeOut;
            m_fadePosition = fadeOut;
        } else if (m_fadeState == kFadeIn) {
            // The volume reached so far carries over into the fade-out.
            const double ratio =
                m_fadeLength > 0 ? static_cast<double>(m_fadePosition) / m_fadeLength : 1.0;
            m_fadeLength = fadeOut;
            m_fadePosition = static_cast<int32_t>(std::floor(ratio * fadeOut + 0.5));
        }
        m_fadeState = kFadeOut;
        return;
    }
    m_fadeState = kFadeNone;
    current->stop();
    m_currentVariant = -1;
}

void Sound::update(int32_t dt) {
    ISound* current = currentSound();
    if (current == nullptr) return;
    m_elapsed += dt;
    switch (m_fadeState) {
        case kFadeNone:
            // With no fade, a stopped variant ends the cue unless the cue loops and another
            // variant starts.
            if (current->getState() == ISound::kStateStopped) {
                const int32_t ended = m_currentVariant;
                if (!m_loop || !pickVariant(ended)) m_currentVariant = -1;
            }
            break;
        case kFadeIn:
            m_fadePosition += dt;
            if (m_fadePosition < m_fadeLength) {
                // The volume rises linearly: at 250 of 1000 with an effective volume of 0.8 it is
                // 0.2.
                setCurrentVolume(m_effectiveVolume * static_cast<float>(m_fadePosition) /
                                 static_cast<float>(m_fadeLength));
            } else {
                m_fadeState = kFadeNone;
                setCurrentVolume(m_effectiveVolume);
            }
            break;
        case kFadeOut:
            m_fadePosition -= dt;
            if (m_fadePosition > 0) {
                setCurrentVolume(m_effectiveVolume * static_cast<float>(m_fadePosition) /
                                 static_cast<float>(m_fadeLength));
            } else {
                // The fade-out has run down, so the variant stops and the cue counts as not
                // playing.
                current->stop();
                m_currentVariant = -1;
                m_fadeState = kFadeNone;
            }
            break;
        default:
            break;
    }
}

// After a variant ends, the pick is uniform over the other count - 1 variants. A draw equal to
// previous is moved to the last index, which the draw itself never reaches. With count 3 and
// previous 1, draws 0 and 1 give variants 0 and 2. A single variant is set to loop by itself
// instead.
bool Sound::pickVariant(int32_t previous) {
    const uint32_t count = m_variants.size();
    if (count == 0) return false;
    uint32_t chosen = 0;
    if (count == 1) {
        m_variants[0]->setLooping(m_loop);
    } else if (previous >= 0) {
        chosen = nextRandom() % (count - 1);
        if (chosen == static_cast<uint32_t>(previous)) chosen = count - 1;
    } else {
        chosen = nextRandom() % count;
    }
    // If play fails, m_currentVariant keeps its old value, and the callers reset it.
    if (!m_variants[chosen]->play()) return false;
    m_currentVariant = static_cast<int32_t>(chosen);
    return true;
}

// 0 when nothing is playing, 1 when paused, 2 otherwise.
int32_t Sound::getState() const {
    const ISound* current = currentSound();
    if (current == nullptr) return 0;
    return current->getState() == ISound::kStatePaused ? 1 : 2;
}

void Sound::setPaused(bool paused) {
    if (ISound* current = currentSound()) current->setPaused(paused);
}

ISound* Sound::currentSound() const {
    if (m_currentVariant < 0 || static_cast<uint32_t>(m_currentVariant) >= m_variants.size())
        return nullptr;
    return m_variants[static_cast<uint32_t>(m_currentVariant)].get();
}

void Sound::setCurrentVolume(float volume) {
    if (ISound* current = currentSound()) current->setVolume(volume);
}

}  // namespace vyk
