/*
 * Test helpers that run a device on the fake platform backend, with no real window or GPU.
 * EventRecorder turns each event the device sends into a SeenEvent by probing its class with
 * dynamic_cast, so tests can compare plain values. TestGLCreator stands in for the OpenGL driver
 * creator, and ScopedGLCreator installs it for the life of a fixture. FakeDeviceTest ties these
 * together: makeDevice passes the fake backend, a shared hand-moved clock and a recording sleep
 * into createDevice, then adds the recorder as a listener. handleQueued then drives run until the
 * backend's queue is empty.
 */
#include "tests/device/DeviceTestSupport.h"

#include <fstream>
#include <iterator>

#include "engine/core/Events.h"
#include "engine/core/Logger.h"
#include "engine/core/Utf.h"
#include "engine/video/NullDriver.h"
#include "engine/video/VideoTypes.h"

namespace vyk::test {

// gtest calls this to print every field of a SeenEvent that fails a comparison. The character is
// cast to int so the code unit prints as a number.
void PrintTo(const SeenEvent& event, std::ostream* out) {
    *out << "{id " << event.id << " dt " << event.dt << " active " << event.active << " at "
         << event.x << "," << event.y << " wheel " << event.wheel << " char "
         << static_cast<int>(event.character) << " vk " << event.virtualKey << " shift "
         << event.shift << " control " << event.control << " alt " << event.alt << " size "
         << event.width << "x" << event.height << "x" << event.bits << "}";
}

bool EventRecorder::onEvent(CEvent* event) {
    // Fields that no matching class fills keep their defaults, so an expected SeenEvent only needs
    // the fields of its own event class.
    SeenEvent seen;
    seen.id = event->getTypeId();
    if (auto* update = dynamic_cast<CEventUpdate*>(event)) seen.dt = update->getDt();
    // Window and application activation both write the same active field; the id is what tells
    // them apart.
    if (auto* window = dynamic_cast<CEventWindowActivated*>(event))
        seen.active = window->isActive();
    if (auto* application = dynamic_cast<CEventApplicationActivated*>(event)) {
        seen.active = application->isActive();
    }
    if (auto* mouse = dynamic_cast<CEventMouse*>(event)) {
        seen.x = mouse->getX();
        seen.y = mouse->getY();
    }
    if (auto* wheel = dynamic_cast<CEventMouseWheel*>(event)) seen.wheel = wheel->getDelta();
    if (auto* key = dynamic_cast<CEventKey*>(event)) {
        seen.character = key->getCharacter();
        seen.virtualKey = key->getVirtualKey();
        seen.shift = key->isShift();
        seen.control = key->isControl();
        seen.alt = key->isAlt();
    }
    // Display changes and window resizes share width and height; only a display change fills bits.
    if (auto* display = dynamic_cast<CEventDisplayChanged*>(event)) {
        seen.bits = display->getBits();
        seen.width = display->getWidth();
        seen.height = display->getHeight();
    }
    if (auto* resized = dynamic_cast<CEventWindowResized*>(event)) {
        seen.width = resized->getWidth();
        seen.height = resized->getHeight();
    }
    // Video and audio driver creation both store the driver pointer in the same field.
    if (auto* created = dynamic_cast<CEventVideoDriverCreated*>(event)) {
        seen.driver = created->getDriver();
    }
    if (auto* created = dynamic_cast<CEventAudioDriverCreated*>(event)) {
        seen.driver = created->getDriver();
    }
    // Every event is recorded, handled or not. The return value reports the event as handled only
    // when its id was put in handledIds.
    events.push_back(seen);
    return handledIds.count(seen.id) != 0;
}

std::vector<int32_t> EventRecorder::ids() const {
    std::vector<int32_t> result;
    for (const SeenEvent& event : events)
        result.push_back(event.id);
    return result;
}

// Keeps only the dt of update events, in order. For example, events update(16), key, update(17)
// give {16, 17}.
std::vector<uint32_t> EventRecorder::updateSteps() const {
    std::vector<uint32_t> result;
    for (const SeenEvent& event : events) {
        if (event.id == CEventUpdate::kTypeId) result.push_back(event.dt);
    }
    return result;
}

int32_t EventRecorder::count(int32_t id) const {
    int32_t result = 0;
    for (const SeenEvent& event : events)
        result += event.id == id ? 1 : 0;
    return result;
}

CTimer::RealTimeSource realTimeOf(const std::shared_ptr<FakeClock>& clock) {
    // Captures the shared_ptr by value, so the source keeps the clock alive. It reads now on each
    // call, so a later advance is seen by the engine.
    return [clock]() { return clock->now; };
}

// Static state is shared by every test. ScopedGLCreator resets it both on entry and on exit.
int32_t TestGLCreator::calls = 0;
bool TestGLCreator::failing = false;
IPlatformBackend* TestGLCreator::lastBackend = nullptr;

IVideoDriver* TestGLCreator::create(const DeviceCreationParameters& parameters,
                                    IFileSystem* fileSystem, IPlatformBackend* backend) {
    // The call and the backend are recorded before the failing check, so failed creations are
    // still counted.
    ++calls;
    lastBackend = backend;
    if (failing) return nullptr;
    // The null driver takes its screen size and bit depth from the signed creation parameters,
    // cast to unsigned.
    return createNullDriver(fileSystem,
                            dimension2du(static_cast<uint32_t>(parameters.width),
                                         static_cast<uint32_t>(parameters.height)),
                            static_cast<uint32_t>(parameters.bits));
}

void TestGLCreator::reset() {
    calls = 0;
    failing = false;
    lastBackend = nullptr;
}

ScopedGLCreator::ScopedGLCreator() {
    TestGLCreator::reset();
    // Keeps whatever creator was registered before, so the destructor can restore it.
    m_previous = CVYKDevice::registerVideoDriverCreator(kDriverOpenGL, &TestGLCreator::create);
}

ScopedGLCreator::~ScopedGLCreator() {
    // Restores the earlier creator first, then clears the counters, so nothing carries over into
    // the next test.
    CVYKDevice::registerVideoDriverCreator(kDriverOpenGL, m_previous);
    TestGLCreator::reset();
}

// m_glCreator is declared first, so the test creator is in place before makeDevice can run and
// stays until every other member is gone.
FakeDeviceTest::FakeDeviceTest()
    : m_backend(RefPtr<FakePlatformBackend>::adopt(new FakePlatformBackend())),
      m_clock(std::make_shared<FakeClock>()),
      m_recorder(RefPtr<EventRecorder>::adopt(new EventRecorder())) {}

FakeDeviceTest::~FakeDeviceTest() {
    // Runs in the destructor body, before any member is destroyed.
    m_device.release();
}

// Only the driver type and size are set; fullscreen and everything else keep their defaults.
DeviceCreationParameters FakeDeviceTest::windowed(int32_t width, int32_t height) {
    DeviceCreationParameters parameters;
    parameters.driverType = kDriverOpenGL;
    parameters.width = width;
    parameters.height = height;
    return parameters;
}

bool FakeDeviceTest::makeDevice(const DeviceCreationParameters& parameters) {
    DevicePlatform platform;
    platform.backend = m_backend;
    platform.realTime = realTimeOf(m_clock);
    // Each requested sleep is written down. With m_sleepAdvancesClock set, a 5 ms sleep also moves
    // the fake clock on by 5.
    platform.sleep = [this](uint32_t ms) {
        m_sleeps.push_back(ms);
        if (m_sleepAdvancesClock) advance(ms);
    };
    m_device = RefPtr<CVYKDevice>::adopt(createDevice(parameters, platform));
    // On failure no listener is added and m_device stays null.
    if (!m_device) return false;
    m_device->addListener(m_recorder.get(), 10);
    return true;
}

bool FakeDeviceTest::handleQueued() {
    // Needs a device from a successful makeDevice. It stops at the first run that answers false,
    // possibly with messages still queued.
    while (m_backend->getPendingMessageCount() > 0) {
        if (!m_device->run()) return false;
    }
    return true;
}

}  // namespace vyk::test
