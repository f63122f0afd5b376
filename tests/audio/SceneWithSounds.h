/*
 * Builds a null-driver device on the fake platform with a clock that never moves. It attaches a
 * scene manager and a timer manager made by that device as device listeners. Tests then define
 * cues backed by TestSound variants and drive time only through update, which dispatches an update
 * event through the device. The destructor unregisters both listeners before dropping the manager,
 * then clears every definition in the device's sound manager.
 */
#pragma once

#include <cstdint>

#include "engine/audio/Sound.h"
#include "engine/audio/SoundManager.h"
#include "engine/device/Device.h"
#include "engine/device/TimerManager.h"
#include "engine/platform/fake/FakePlatformBackend.h"
#include "engine/scene/SceneManager.h"
#include "engine/video/VideoTypes.h"
#include "tests/audio/SoundTestSupport.h"

namespace vyk::test {

// A device on the fake platform with the null drivers, a scene manager on it, and cues whose
// variants are test sounds registered in the device's sound manager.
class SceneWithSounds {
public:
    SceneWithSounds() {
        DeviceCreationParameters parameters;
        parameters.driverType = kDriverNull;
        DevicePlatform platform;
        platform.backend = RefPtr<IPlatformBackend>::adopt(new FakePlatformBackend());
        // Real time stays at 0 and sleeping does nothing, so time passes only through the dt given
        // to update.
        platform.realTime = [] { return 0u; };
        platform.sleep = [](uint32_t) {};
        device = RefPtr<CVYKDevice>::adopt(createDevice(parameters, platform));
        manager = RefPtr<SceneManager>::adopt(new SceneManager(NameKey(), nullptr, nullptr));
        managerTimer = RefPtr<CTimerManager>::adopt(device->createTimerManager());
        manager->setDevice(device.get());
        manager->setTimerManager(managerTimer.get());
        device->addListener(manager.get(), 2);
        device->addListener(managerTimer.get(), 2);
    }

    // Listeners are removed and the timer manager is detached before the manager reference is
    // released.
    ~SceneWithSounds() {
        device->removeListener(manager.get());
        device->removeListener(managerTimer.get());
        manager->setTimerManager(nullptr);
        manager.release();
        // Removes the cues added by defineCue from the device's sound manager.
        sounds()->clear();
    }

    CSoundManager* sounds() const { return device->getSoundManager(); }

    // Registers a cue with one test-sound variant.
    void defineCue(NameId cue, int32_t group = 0, bool loop = false) {
        // Each cue gets exactly one variant, so the cue always plays that TestSound.
        const RefPtr<Sound> sound = RefPtr<Sound>::adopt(new Sound(cue));
        sound->setGroupId(group);
        sound->setLoop(loop);
        const RefPtr<TestSound> variant = RefPtr<TestSound>::adopt(new TestSound(NameKey()));
        sound->addVariant(variant.get());
        sounds()->addSound(sound.get());
    }

    // The event is sent to the device first and then to its children, which include the two
    // listeners added in the constructor.
    void update(uint32_t dt) {
        const RefPtr<CEventUpdate> event = RefPtr<CEventUpdate>::adopt(new CEventUpdate(dt));
        device->dispatch(kDispatchOwnThenChildren, event.get());
    }

    RefPtr<CVYKDevice> device;
    RefPtr<SceneManager> manager;
    RefPtr<CTimerManager> managerTimer;
};

}  // namespace vyk::test
