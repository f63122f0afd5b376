#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/EventListener.h"
#include "engine/device/Device.h"
#include "engine/platform/fake/FakePlatformBackend.h"
#include "tests/support/LogFileCapture.h"
#include "tests/support/TempDir.h"

namespace vyk::test {

// What a listener saw of one event: its id and the payload fields of its class.
struct SeenEvent {
    int32_t id = 0;
    uint32_t dt = 0;  // update
    bool active = false;
    int32_t x = 0;  // mouse
    int32_t y = 0;
    float wheel = 0.0f;
    char16_t character = 0;  // keys
    int32_t virtualKey = 0;
    bool shift = false;
    bool control = false;
    bool alt = false;
    int32_t width = 0;  // display change, resize
    int32_t height = 0;
    int32_t bits = 0;
    const void* driver = nullptr;  // driver created

    bool operator==(const SeenEvent& other) const = default;
};

void PrintTo(const SeenEvent& event, std::ostream* out);

// A device listener of every category that writes down what it gets, and handles the ids it
// is told to.
class EventRecorder : public CEventListener {
public:
    EventRecorder() : CEventListener(0xFFFFFFFFu) {}

    bool onEvent(CEvent* event) override;

    std::vector<SeenEvent> events;
    std::set<int32_t> handledIds;

    std::vector<int32_t> ids() const;
    std::vector<uint32_t> updateSteps() const;
    int32_t count(int32_t id) const;
    void clear() { events.clear(); }
};

// A real-time source for the engine clock that the test moves by hand.
struct FakeClock {
    uint32_t now = 0;
};

CTimer::RealTimeSource realTimeOf(const std::shared_ptr<FakeClock>& clock);

// An OpenGL creator for tests: a null driver of the asked size, or null while failing is set.
struct TestGLCreator {
    static IVideoDriver* create(const DeviceCreationParameters& parameters, IFileSystem* fileSystem,
                                IPlatformBackend* backend);
    static int32_t calls;
    static bool failing;
    static IPlatformBackend* lastBackend;
    static void reset();
};

// Registers TestGLCreator for OpenGL while it lives, then puts back what was there.
class ScopedGLCreator {
public:
    ScopedGLCreator();
    ~ScopedGLCreator();
    ScopedGLCreator(const ScopedGLCreator&) = delete;
    ScopedGLCreator& operator=(const ScopedGLCreator&) = delete;

private:
    VideoDriverCreator m_previous;
};

// A device on the fake window system with a hand-moved clock and a sleep that only writes
// down how long it was asked to sleep. OpenGL is TestGLCreator, so an OpenGL device gets a
// window and a null driver.
class FakeDeviceTest : public testing::Test {
protected:
    FakeDeviceTest();
    ~FakeDeviceTest() override;

    // OpenGL in a window of the given client size.
    static DeviceCreationParameters windowed(int32_t width = 800, int32_t height = 600);
    // createDevice on the fake backend; adds the recorder at priority 10. False when it failed.
    bool makeDevice(const DeviceCreationParameters& parameters);
    void push(const PlatformMessage& message) { m_backend->pushMessage(message); }
    // One run step per queued message; false when a step answered false.
    bool handleQueued();
    void advance(uint32_t ms) { m_clock->now += ms; }

    ScopedGLCreator m_glCreator;
    RefPtr<FakePlatformBackend> m_backend;
    std::shared_ptr<FakeClock> m_clock;
    std::vector<uint32_t> m_sleeps;
    // When set, the device's sleeps move the fake clock on.
    bool m_sleepAdvancesClock = false;
    RefPtr<EventRecorder> m_recorder;
    RefPtr<CVYKDevice> m_device;
};

}  // namespace vyk::test
