#pragma once

#include <cstdint>

#include "engine/audio/AudioDriver.h"
#include "engine/core/DeviceEvents.h"
#include "engine/core/EventListener.h"
#include "engine/core/RefCounted.h"

namespace vyk {

// Keeps the sounds in step with the device's audio driver. A device listener (priority 1,
// device and system events): it takes up a new driver when one is created and lets go of it
// before the device releases it.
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

    // Each answers false so the event goes on to the other listeners.
    virtual bool onAudioDriverReleasing(CEventAudioDriverReleasing* event);
    virtual bool onAudioDriverCreated(CEventAudioDriverCreated* event);
    virtual bool onUpdate(CEventUpdate* event);

    static const EventHandlerMap& getEventHandlerMap();

private:
    RefPtr<IAudioDriver> m_driver;
};

}  // namespace vyk
