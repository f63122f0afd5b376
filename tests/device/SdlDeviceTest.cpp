/*
 * Runs the device on the real SDL backend under a private Xvfb display. One test opens a 640×480
 * OpenGL window, pushes keyboard, text, mouse and close events into SDL's queue, and checks what
 * the device's run loop reports for them and that the close ends the loop; the other checks the
 * device that getDevice hands out.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/DeviceEvents.h"
#include "engine/core/InputEvents.h"
#include "engine/device/Device.h"
#include "engine/platform/sdl/SdlPlatformBackend.h"
#include "engine/video/VideoDriver.h"
#include "tests/device/DeviceTestSupport.h"
#include "tests/support/XvfbDisplay.h"

namespace vyk {
namespace {

using test::EventRecorder;
using test::SeenEvent;

void push(SDL_Event event) {
    // SDL_PushEvent returns 1 only when the event was queued; anything else fails the test with
    // SDL's error text.
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

// Returns the first event with the id, or null. The pointer points into the vector, so two results
// can be compared to tell which event came first.
const SeenEvent* find(const std::vector<SeenEvent>& events, int32_t id) {
    const auto found = std::find_if(events.begin(), events.end(),
                                    [id](const SeenEvent& event) { return event.id == id; });
    return found == events.end() ? nullptr : &*found;
}

class SdlDeviceTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::ensureDisplay()) << "could not start a private Xvfb server";
        // Mesa's libGL reads this variable and renders in software, so the OpenGL window needs no
        // GPU under Xvfb.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    }
};

TEST_F(SdlDeviceTest, OpensItsWindowTakesInjectedEventsAndClosesCleanly) {
    test::ScopedGLCreator glCreator;
    RefPtr<IPlatformBackend> backend = createPlatformBackend(PlatformBackendKind::Sdl);
    ASSERT_STREQ(backend->getName(), "SDL");
    auto* sdl = static_cast<SdlPlatformBackend*>(backend.get());

    DeviceCreationParameters parameters;
    parameters.driverType = kDriverOpenGL;
    parameters.width = 640;
    parameters.height = 480;
    DevicePlatform platform;
    platform.backend = backend;
    // A no-op sleep keeps the run loop from waiting in real time between frames.
    platform.sleep = [](uint32_t) {};
    RefPtr<CVYKDevice> device = RefPtr<CVYKDevice>::adopt(createDevice(parameters, platform));
    ASSERT_TRUE(device);
    RefPtr<EventRecorder> recorder = RefPtr<EventRecorder>::adopt(new EventRecorder());
    device->addListener(recorder.get(), 10);

    ASSERT_TRUE(sdl->hasWindow());
    EXPECT_FALSE(sdl->isFullscreen());
    int32_t width = 0;
    int32_t height = 0;
    ASSERT_TRUE(sdl->getWindowSize(&width, &height));
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    EXPECT_NE(device->getVideoDriver(), nullptr);

    const Uint32 id = sdl->getSdlWindowId();
    SDL_Event key{};
    key.key.type = SDL_KEYDOWN;
    key.key.windowID = id;
    key.key.state = SDL_PRESSED;
    key.key.keysym.sym = SDLK_a;
    key.key.keysym.scancode = SDL_SCANCODE_A;
    push(key);
    SDL_Event text{};
    text.text.type = SDL_TEXTINPUT;
    text.text.windowID = id;
    std::strcpy(text.text.text, "a");
    push(text);
    SDL_Event button{};
    button.button.type = SDL_MOUSEBUTTONDOWN;
    button.button.windowID = id;
    button.button.button = SDL_BUTTON_LEFT;
    button.button.x = 10;
    button.button.y = 20;
    push(button);
    // The same button struct is sent again as a release at the same point, so the capture count
    // can be checked to be back at 0.
    button.button.type = SDL_MOUSEBUTTONUP;
    push(button);
    SDL_Event close{};
    close.window.type = SDL_WINDOWEVENT;
    close.window.windowID = id;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    push(close);

    int32_t steps = 0;
    bool running = true;
    // Up to 10000 runs give the queued close request room to end the loop; running stays true only
    // if it never does.
    while (running && steps < 10000) {
        running = device->run();
        ++steps;
    }
    ASSERT_FALSE(running) << "the close request did not end the loop";
    EXPECT_FALSE(sdl->hasWindow());
    EXPECT_FALSE(device->run());

    const std::vector<SeenEvent>& events = recorder->events;
    const SeenEvent* keyDown = find(events, CEventKeyDown::kTypeId);
    ASSERT_NE(keyDown, nullptr);
    EXPECT_EQ(keyDown->virtualKey, 'A');
    EXPECT_EQ(keyDown->character, u'a');
    const SeenEvent* leftDown = find(events, CEventMouseLeftDown::kTypeId);
    ASSERT_NE(leftDown, nullptr);
    EXPECT_EQ(leftDown->x, 10);
    EXPECT_EQ(leftDown->y, 20);
    EXPECT_NE(find(events, CEventMouseLeftUp::kTypeId), nullptr);
    EXPECT_EQ(device->getCaptureCount(), 0);
    ASSERT_NE(find(events, CEventCloseRequested::kTypeId), nullptr);
    ASSERT_NE(find(events, CEventWindowDestroyed::kTypeId), nullptr);
    // Both pointers point into one vector, so less means the close request was recorded before the
    // window was destroyed.
    EXPECT_LT(find(events, CEventCloseRequested::kTypeId),
              find(events, CEventWindowDestroyed::kTypeId));
}

// getDevice hands out the same device on each call, on the SDL backend with the null driver and no
// window.
TEST_F(SdlDeviceTest, TheGamesDeviceIsOneNullDriverDeviceOnSdl) {
    CVYKDevice* device = getDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(getDevice(), device);
    EXPECT_STREQ(device->getPlatformBackend()->getName(), "SDL");
    ASSERT_NE(device->getVideoDriver(), nullptr);
    EXPECT_EQ(device->getVideoDriver()->getDriverType(), kDriverNull);
    EXPECT_FALSE(device->getPlatformBackend()->hasWindow());
}

}  // namespace
}  // namespace vyk
