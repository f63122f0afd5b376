#include "engine/audio/SoundManager.h"

namespace vyk {

CSoundManager::CSoundManager(IAudioDriver* driver)
    : CEventListener(kEventCategoryDevice | kEventCategorySystem),
      m_driver(RefPtr<IAudioDriver>::share(driver)) {}

CSoundManager::~CSoundManager() = default;

bool CSoundManager::onEvent(CEvent* event) {
    return handleOwnEvent(getEventHandlerMap(), event);
}

const EventHandlerMap& CSoundManager::getEventHandlerMap() {
    static const EventHandlerMap handlers =
        extendEventHandlerMap(CEventListener::getEventHandlerMap(),
                              {eventHandlerRow<&CSoundManager::onAudioDriverReleasing>(),
                               eventHandlerRow<&CSoundManager::onAudioDriverCreated>(),
                               eventHandlerRow<&CSoundManager::onUpdate>()});
    return handlers;
}

bool CSoundManager::onAudioDriverReleasing(CEventAudioDriverReleasing*) {
    m_driver.release();
    return false;
}

bool CSoundManager::onAudioDriverCreated(CEventAudioDriverCreated* event) {
    m_driver = RefPtr<IAudioDriver>::share(event->getDriver());
    return false;
}

bool CSoundManager::onUpdate(CEventUpdate*) {
    // Nothing plays yet, so there is nothing to advance.
    return false;
}

}  // namespace vyk
