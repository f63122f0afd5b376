#pragma once

#include <memory>
#include <string>

#include "engine/core/RefCounted.h"
#include "engine/device/Device.h"
#include "engine/platform/fake/FakePlatformBackend.h"
#include "game/application/Application.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

namespace velmora::test {

// A null driver of the asked size for the OpenGL type, or none while failing is set.
struct FakeOpenGL {
    static bool failing;
    // Only a driver of this width fails (0: none).
    static int32_t failWidth;
    static int32_t calls;
    static vyk::IVideoDriver* create(const vyk::DeviceCreationParameters& parameters,
                                     vyk::IFileSystem* fileSystem, vyk::IPlatformBackend* backend);
};

// The game on the fake window system and the null drivers, in a private home, with the built
// assets mounted from the build folder. Owns the device and the application.
class GameHarness {
public:
    // desktopHeight: the fake desktop's height (width 1280).
    explicit GameHarness(int32_t desktopHeight = 1024);
    ~GameHarness();

    vyk::CVYKDevice* device() const { return m_device.get(); }
    vyk::FakePlatformBackend* backend() const { return m_backend.get(); }
    GApplication* app() const { return m_app.get(); }
    const vyk::test::TempDir& home() const { return m_home; }

    // Makes the application and runs its start-up.
    bool init();
    // Adds a player, makes it current and gives it the values.
    vyk::CProfile* addCurrentPlayer(const char16_t* name);
    // Posts update events of dt milliseconds (count of them).
    void update(uint32_t dt, int count = 1);

private:
    vyk::test::TempDir m_home;
    vyk::test::ScopedEnv m_dataHome;
    vyk::test::ScopedEnv m_runtime;
    vyk::RefPtr<vyk::FakePlatformBackend> m_backend;
    vyk::RefPtr<vyk::CVYKDevice> m_device;
    vyk::RefPtr<GApplication> m_app;
    vyk::VideoDriverCreator m_previousGL = nullptr;
};

}  // namespace velmora::test
