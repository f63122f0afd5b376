/*
 * Keeps sound definitions by cue name, the playing instances in start order and the settings of
 * each group, and reacts to device and system events through a static handler map. play finds the
 * definition, fills in the group's fade-in and lets the definition start an instance; canPlay
 * applies the group's volume and instance limit and may stop the oldest counted instance. On every
 * update event each listed instance is advanced, and those whose state is 0 get a finished event
 * and are removed. Groups are created with SoundGroup defaults the first time getGroup names them.
 */
#include "engine/audio/SoundManager.h"

#include <algorithm>
#include <climits>

#include "engine/audio/Sound.h"
#include "engine/core/Logger.h"
#include "engine/core/SoundEvents.h"

namespace vyk {

// The driver is shared, so the caller keeps its own reference; a null driver is held as empty.
CSoundManager::CSoundManager(IAudioDriver* driver)
    : CEventListener(kEventCategoryDevice | kEventCategorySystem),
      m_driver(RefPtr<IAudioDriver>::share(driver)) {}

CSoundManager::~CSoundManager() {
    clear();
}

bool CSoundManager::onEvent(CEvent* event) {
    return handleOwnEvent(getEventHandlerMap(), event);
}

const EventHandlerMap& CSoundManager::getEventHandlerMap() {
    // Built once on first call: the base listener's handlers plus the three driver and update
    // handlers.
    static const EventHandlerMap handlers =
        extendEventHandlerMap(CEventListener::getEventHandlerMap(),
                              {eventHandlerRow<&CSoundManager::onAudioDriverReleasing>(),
                               eventHandlerRow<&CSoundManager::onAudioDriverCreated>(),
                               eventHandlerRow<&CSoundManager::onUpdate>()});
    return handlers;
}

Sound* CSoundManager::play(NameId cue, bool unique, int32_t fadeIn) {
    if (unique && isPlaying(cue)) return nullptr;
    Sound* definition = findDefinition(cue);
    if (definition == nullptr) return nullptr;
    // Only 0 means the group's default; a negative fadeIn is passed on unchanged. A group never
    // configured yields its default fadeInTime of 0.
    if (fadeIn == 0) fadeIn = getGroup(definition->getGroupId()).fadeInTime;
    Sound* instance = definition->play(fadeIn);
    // The level is checked first so the log line is only built when it will be written.
    if (instance != nullptr && getLogger()->getLogLevel() <= kLogDebug) logPlayed(instance);
    return instance;
}

void CSoundManager::logPlayed(const Sound* instance) {
    // Which file a cue played, for the memory checks of the sounds decoded when first played.
    stringw line =
        stringw::plusChars(stringw(u"Sound played: "), instance->getCueName().getString().c_str());
    const int32_t current = instance->getCurrentVariant();
    // The current variant is -1 when none was chosen, so it is range-checked before use.
    if (current >= 0 && static_cast<uint32_t>(current) < instance->getVariantCount()) {
        line.appendWide(u", ");
        line.append(instance->getVariant(static_cast<uint32_t>(current))->getNameKey().getName());
    }
    getLogger()->write(line, kLogDebug);
}

void CSoundManager::stop(NameId cue, int32_t fadeOut) {
    // Only the first match, the oldest instance of the cue, is stopped; later instances of the
    // same cue keep playing. The group's fade-out is looked up from that instance's group.
    for (const RefPtr<Sound>& instance : m_activeSounds) {
        if (instance->getCueName() != cue) continue;
        if (fadeOut == 0) fadeOut = getGroup(instance->getGroupId()).fadeOutTime;
        instance->stop(fadeOut);
        return;
    }
}

bool CSoundManager::isPlaying(NameId cue) const {
    for (const RefPtr<Sound>& instance : m_activeSounds) {
        if (instance->getCueName() == cue) return true;
    }
    return false;
}

void CSoundManager::stopGroup(int32_t groupId) {
    for (const RefPtr<Sound>& instance : m_activeSounds) {
        // 0 goes straight to Sound::stop, so the group's fade-out is not applied here.
        if (groupId == -1 || instance->getGroupId() == groupId) instance->stop(0);
    }
}

void CSoundManager::pauseGroup(bool paused, int32_t groupId) {
    for (const RefPtr<Sound>& instance : m_activeSounds) {
        if (groupId == -1 || instance->getGroupId() == groupId) instance->setPaused(paused);
    }
    // The master group -1 is never stored as paused; only the instances listed now are affected.
    if (groupId != -1) getGroup(groupId).paused = paused;
}

void CSoundManager::setGroupVolume(float volume, int32_t groupId) {
    getGroup(groupId).volume = volume;
    // Definitions are recomputed too, so instances cloned from them later start at the new volume;
    // for -1 every definition and instance is updated because the master volume scales all of
    // them.
    for (auto it = m_definitions.begin(); !it.atEnd(); ++it) {
        Sound* definition = it.getValue().get();
        if (groupId == -1 || definition->getGroupId() == groupId) definition->updateVolume();
    }
    for (const RefPtr<Sound>& instance : m_activeSounds) {
        if (groupId == -1 || instance->getGroupId() == groupId) instance->updateVolume();
    }
}

float CSoundManager::getGroupVolume(int32_t groupId) {
    return getGroup(groupId).volume;
}

SoundGroup& CSoundManager::getGroup(int32_t groupId) {
    return m_groups[groupId];
}

bool CSoundManager::addSound(Sound* definition) {
    if (definition == nullptr) return false;
    // A duplicate cue name is refused and the new definition is not held.
    if (findDefinition(definition->getCueName()) != nullptr) return false;
    m_definitions.insert(definition->getCueName(), RefPtr<Sound>::share(definition));
    definition->setManager(this);
    definition->updateVolume();
    return true;
}

bool CSoundManager::canPlay(Sound* definition) {
    if (definition == nullptr) return false;
    const int32_t groupId = definition->getGroupId();
    const SoundGroup& group = getGroup(groupId);
    // Only an exact 0.0 volume blocks playing.
    if (group.volume == 0.0f) return false;
    if (group.maxInstances == 0) return true;
    int32_t counted = 0;
    Sound* oldest = nullptr;
    for (const RefPtr<Sound>& instance : m_activeSounds) {
        if (instance->getGroupId() != groupId) continue;
        // Finished and fading-out instances leave the count, so a sound stolen earlier no longer
        // blocks a new one.
        if (instance->getState() == 0 || instance->isFadingOut()) continue;
        // The list is oldest first, so the first counted instance is the oldest.
        if (oldest == nullptr) oldest = instance.get();
        ++counted;
    }
    // Example: maxInstances 2 with two counted instances and stealPolicy 1 fades the oldest out
    // over fadeOutTime and returns true; with policy 0 it returns false.
    if (counted < group.maxInstances) return true;
    if (group.stealPolicy == 0) return false;
    if (group.stealPolicy == 1 && oldest != nullptr) oldest->stop(group.fadeOutTime);
    return true;
}

void CSoundManager::addActive(Sound* instance) {
    if (instance == nullptr) return;
    m_activeSounds.push_back(RefPtr<Sound>::share(instance));
}

void CSoundManager::clear() {
    // Manager pointers are cleared before the references are dropped, so a sound still held
    // elsewhere does not point at this manager.
    for (auto it = m_definitions.begin(); !it.atEnd(); ++it)
        it.getValue()->setManager(nullptr);
    for (const RefPtr<Sound>& instance : m_activeSounds)
        instance->setManager(nullptr);
    m_definitions.clear();
    m_activeSounds.clear();
}

Sound* CSoundManager::findDefinition(NameId cue) const {
    const auto found = m_definitions.find(cue);
    return found.atEnd() ? nullptr : found.getValue().get();
}

void CSoundManager::update(int32_t dt) {
    uint32_t index = 0;
    // index only advances past kept instances; after an erase the next instance has moved into the
    // same slot.
    while (index < m_activeSounds.size()) {
        // Held here: the finished-event handler may clear the manager.
        const RefPtr<Sound> instance = m_activeSounds[index];
        instance->update(dt);
        if (instance->getState() != 0) {
            ++index;
            continue;
        }
        const RefPtr<CEventSoundFinished> finished =
            RefPtr<CEventSoundFinished>::adopt(new CEventSoundFinished(instance.get()));
        // The finished event goes to the instance itself, and its handler may change or clear the
        // list.
        instance->onEvent(finished.get());
        // Erased only if the same instance still sits at index; if the list was cleared, the size
        // check ends the loop.
        if (index < m_activeSounds.size() && m_activeSounds[index] == instance)
            m_activeSounds.erase(index);
    }
}

bool CSoundManager::onAudioDriverReleasing(CEventAudioDriverReleasing*) {
    // The reference is dropped as soon as the driver is about to be released; getAudioDriver then
    // returns null until a new driver is created.
    m_driver.release();
    return false;
}

bool CSoundManager::onAudioDriverCreated(CEventAudioDriverCreated* event) {
    m_driver = RefPtr<IAudioDriver>::share(event->getDriver());
    return false;
}

bool CSoundManager::onUpdate(CEventUpdate* event) {
    // Clamped before the cast so a huge dt cannot turn negative; for example, 3000000000 becomes
    // INT_MAX.
    update(static_cast<int32_t>(std::min<uint32_t>(event->getDt(), INT_MAX)));
    return false;
}

}  // namespace vyk
