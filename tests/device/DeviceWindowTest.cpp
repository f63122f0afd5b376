/*
 * Checks how the device turns fake platform messages into engine events and window state. Each
 * test starts from an open 800x600 OpenGL window whose startup messages have already been handled
 * and whose recording has been cleared. deliver pushes one message, runs a single step and returns
 * what the listeners got. Tests compare those event lists, then check the capture count, the
 * backend's window and capture flags, and the captured log text.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/DeviceEvents.h"
#include "engine/core/InputEvents.h"
#include "engine/device/Device.h"
#include "engine/platform/PlatformMessage.h"
#include "engine/platform/VirtualKeys.h"
#include "engine/video/VideoDriver.h"
#include "tests/device/DeviceTestSupport.h"

namespace vyk {
namespace {

using test::FakeDeviceTest;
using test::LogFileCapture;
using test::SeenEvent;
using Type = PlatformMessageType;

// Builds on makeKeyMessage and adds the system, repeat and extended flags that the table rows
// switch on to reach the Alt+Enter cases.
PlatformMessage key(Type type, int32_t virtualKey, char16_t character, KeyModifiers modifiers = {},
                    bool system = false, bool repeat = false, bool extended = false) {
    PlatformMessage message = makeKeyMessage(type, virtualKey, character, modifiers);
    message.system = system;
    message.repeat = repeat;
    message.extended = extended;
    return message;
}

// The three builders set only the fields of their event class. The rest stay at the defaults the
// recorder leaves, so == compares cleanly.
SeenEvent keyEvent(int32_t id, char16_t character, int32_t virtualKey, bool shift, bool control,
                   bool alt) {
    SeenEvent event;
    event.id = id;
    event.character = character;
    event.virtualKey = virtualKey;
    event.shift = shift;
    event.control = control;
    event.alt = alt;
    return event;
}

SeenEvent mouseEvent(int32_t id, int32_t x, int32_t y, float wheel = 0.0f) {
    SeenEvent event;
    event.id = id;
    event.x = x;
    event.y = y;
    event.wheel = wheel;
    return event;
}

SeenEvent activeEvent(int32_t id, bool active) {
    SeenEvent event;
    event.id = id;
    event.active = active;
    return event;
}

class DeviceWindowTest : public FakeDeviceTest {
protected:
    // Handles the messages that creation queued and clears the recording, so the first deliver
    // sees only its own events. ASSERT here stops the test if the device cannot be made.
    void SetUp() override {
        ASSERT_TRUE(makeDevice(windowed()));
        ASSERT_TRUE(handleQueued());
        m_recorder->clear();
    }

    // Handles the message and gives back what the listeners got.
    std::vector<SeenEvent> deliver(const PlatformMessage& message) {
        // Clears before pushing so the result holds only this message's events. EXPECT rather than
        // ASSERT still returns what was recorded when run answers false.
        m_recorder->clear();
        push(message);
        EXPECT_TRUE(m_device->run());
        return m_recorder->events;
    }
};

TEST_F(DeviceWindowTest, TranslatesEveryMessageIntoItsEvent) {
    // The expected events show the KeyModifiers order: shift, control, alt.
    const KeyModifiers shift{true, false, false};
    const KeyModifiers alt{false, false, true};
    const KeyModifiers controlAlt{false, true, true};
    // A row with an empty expected list is a message that reaches no listener. Alt+Enter with the
    // system flag arrives with character 0 but is delivered as u'\r'. Its held, keypad, released,
    // Alt+F4 and Alt-alone variants produce nothing. Without the system flag, Control+Alt+Enter
    // keeps character 0. Wheel deltas are expected in steps of 120: -120 gives -1, 240 gives 2,
    // and 30 gives 0.25. A window activated while minimised is reported as inactive.
    const struct {
        const char* name;
        PlatformMessage message;
        std::vector<SeenEvent> expected;
    } rows[] = {
        {"window gains focus",
         makeActivateMessage(Type::WindowActivate, true, false),
         {activeEvent(CEventWindowActivated::kTypeId, true)}},
        {"window activated while minimised",
         makeActivateMessage(Type::WindowActivate, true, true),
         {activeEvent(CEventWindowActivated::kTypeId, false)}},
        {"window loses focus",
         makeActivateMessage(Type::WindowActivate, false, false),
         {activeEvent(CEventWindowActivated::kTypeId, false)}},
        {"display change", makeSizeMessage(Type::DisplayChange, 1280, 1024, 32), {[] {
             // Built inline because no helper sets width, height and bits together.
             SeenEvent event;
             event.id = CEventDisplayChanged::kTypeId;
             event.width = 1280;
             event.height = 1024;
             event.bits = 32;
             return event;
         }()}},
        {"key down",
         key(Type::KeyDown, 'A', u'A', shift),
         {keyEvent(CEventKeyDown::kTypeId, u'A', 'A', true, false, false)}},
        {"key up",
         key(Type::KeyUp, 'A', u'A', shift),
         {keyEvent(CEventKeyUp::kTypeId, u'A', 'A', true, false, false)}},
        {"text without a key",
         key(Type::KeyDown, 0, u'\u00E9'),
         {keyEvent(CEventKeyDown::kTypeId, u'\u00E9', 0, false, false, false)}},
        {"auto-repeated key",
         key(Type::KeyDown, kVkLeft, 0, {}, false, true),
         {keyEvent(CEventKeyDown::kTypeId, 0, kVkLeft, false, false, false)}},
        {"plain Enter",
         key(Type::KeyDown, kVkReturn, u'\r'),
         {keyEvent(CEventKeyDown::kTypeId, u'\r', kVkReturn, false, false, false)}},
        {"Alt+Enter",
         key(Type::KeyDown, kVkReturn, 0, alt, true),
         {keyEvent(CEventKeyDown::kTypeId, u'\r', kVkReturn, false, false, true)}},
        {"Alt+Enter held down", key(Type::KeyDown, kVkReturn, 0, alt, true, true), {}},
        {"Alt+keypad Enter", key(Type::KeyDown, kVkReturn, 0, alt, true, false, true), {}},
        {"Alt+Enter released", key(Type::KeyUp, kVkReturn, 0, alt, true), {}},
        {"Alt+F4", key(Type::KeyDown, kVkF1 + 3, 0, alt, true), {}},
        {"Alt alone", key(Type::KeyDown, kVkMenu, 0, alt, true), {}},
        {"Control+Alt+Enter is no system key",
         key(Type::KeyDown, kVkReturn, 0, controlAlt),
         {keyEvent(CEventKeyDown::kTypeId, 0, kVkReturn, false, true, true)}},
        {"mouse move",
         makeMouseMessage(Type::MouseMove, 10, -20),
         {mouseEvent(CEventMouseMove::kTypeId, 10, -20)}},
        {"left down",
         makeMouseMessage(Type::MouseButtonDown, 1, 2, MouseButton::Left),
         {mouseEvent(CEventMouseLeftDown::kTypeId, 1, 2)}},
        {"right down",
         makeMouseMessage(Type::MouseButtonDown, 3, 4, MouseButton::Right),
         {mouseEvent(CEventMouseRightDown::kTypeId, 3, 4)}},
        {"middle down",
         makeMouseMessage(Type::MouseButtonDown, 5, 6, MouseButton::Middle),
         {mouseEvent(CEventMouseMiddleDown::kTypeId, 5, 6)}},
        {"left up",
         makeMouseMessage(Type::MouseButtonUp, 7, 8, MouseButton::Left),
         {mouseEvent(CEventMouseLeftUp::kTypeId, 7, 8)}},
        {"right up",
         makeMouseMessage(Type::MouseButtonUp, 9, 10, MouseButton::Right),
         {mouseEvent(CEventMouseRightUp::kTypeId, 9, 10)}},
        {"middle up",
         makeMouseMessage(Type::MouseButtonUp, 11, 12, MouseButton::Middle),
         {mouseEvent(CEventMouseMiddleUp::kTypeId, 11, 12)}},
        {"wheel towards the user",
         makeWheelMessage(5, 6, -120),
         {mouseEvent(CEventMouseWheel::kTypeId, 5, 6, -1.0f)}},
        {"wheel two notches away",
         makeWheelMessage(7, 8, 240),
         {mouseEvent(CEventMouseWheel::kTypeId, 7, 8, 2.0f)}},
        {"fine wheel",
         makeWheelMessage(0, 0, 30),
         {mouseEvent(CEventMouseWheel::kTypeId, 0, 0, 0.25f)}},
        {"moved", makeMovedMessage(40, 50), {}},
        {"paint while frames run", makeMessage(Type::Paint), {}},
        {"none", makeMessage(Type::None), {}},
    };
    for (const auto& row : rows) {
        // Names the failing row. EXPECT lets the loop go on checking the remaining rows.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(deliver(row.message), row.expected);
    }
}

TEST_F(DeviceWindowTest, ApplicationActivationSetsTheActiveFlagAndIsLogged) {
    LogFileCapture log;
    // Deactivating the application sends one event and clears the window's active flag.
    EXPECT_EQ(deliver(makeActivateMessage(Type::ApplicationActivate, false, false)),
              std::vector<SeenEvent>{activeEvent(CEventApplicationActivated::kTypeId, false)});
    EXPECT_FALSE(m_device->isWindowActive());
    // Already inactive: nothing more.
    EXPECT_TRUE(deliver(makeActivateMessage(Type::ApplicationActivate, false, false)).empty());

    // While inactive a window paints through a render event, and the wheel is ignored.
    EXPECT_EQ(deliver(makeMessage(Type::Paint)).size(), 1u);
    // Index 0 is safe because deliver cleared the recording and the size check above matched.
    EXPECT_EQ(m_recorder->events[0].id, CEventRender::kTypeId);
    // The wheel is dropped while inactive, but a mouse move still gets through.
    EXPECT_TRUE(deliver(makeWheelMessage(1, 1, 120)).empty());
    EXPECT_EQ(deliver(makeMouseMessage(Type::MouseMove, 1, 1)).size(), 1u);

    EXPECT_EQ(deliver(makeActivateMessage(Type::ApplicationActivate, true, false)),
              std::vector<SeenEvent>{activeEvent(CEventApplicationActivated::kTypeId, true)});
    EXPECT_TRUE(m_device->isWindowActive());
    const std::string text = log.text();
    const size_t deactivated = text.find("Application deactivated.");
    ASSERT_NE(deactivated, std::string::npos);
    // Searching from the deactivation position checks both log lines and their order.
    EXPECT_NE(text.find("Application activated.", deactivated), std::string::npos);
}

TEST_F(DeviceWindowTest, AMinimisedWindowPassesNoMouseMoves) {
    // Minimising queues backend messages, which are handled before the checks.
    m_backend->minimizeWindow();
    ASSERT_TRUE(handleQueued());
    // Once minimised, the window passes no mouse moves.
    EXPECT_TRUE(deliver(makeMouseMessage(Type::MouseMove, 1, 1)).empty());
    // A resize reported while minimised does not wake the loop.
    EXPECT_TRUE(deliver(makeSizeMessage(Type::Resized, 640, 480)).empty());
    EXPECT_FALSE(m_device->isWindowVisible());
    EXPECT_FALSE(m_device->isWindowActive());
}

TEST_F(DeviceWindowTest, FullScreenPaintPostsNothing) {
    // The device is switched to fullscreen and then deactivated. Unlike the windowed case, a paint
    // then yields no render event.
    DeviceCreationParameters parameters = windowed();
    parameters.fullscreen = true;
    ASSERT_TRUE(m_device->setCreationParameters(parameters));
    ASSERT_TRUE(handleQueued());
    ASSERT_TRUE(deliver(makeActivateMessage(Type::ApplicationActivate, false, false)).size() == 1);
    EXPECT_TRUE(deliver(makeMessage(Type::Paint)).empty());
}

// The capture count tracks held buttons, and the backend keeps the mouse captured while it is
// above 0. Left and right down give 2, left up gives 1 and stays captured, right up gives 0 and
// releases.
TEST_F(DeviceWindowTest, TheCaptureGoesWithTheLastHeldButton) {
    deliver(makeMouseMessage(Type::MouseButtonDown, 0, 0, MouseButton::Left));
    deliver(makeMouseMessage(Type::MouseButtonDown, 0, 0, MouseButton::Right));
    EXPECT_EQ(m_device->getCaptureCount(), 2);
    EXPECT_TRUE(m_backend->state().mouseCaptured);

    deliver(makeMouseMessage(Type::MouseButtonUp, 0, 0, MouseButton::Left));
    EXPECT_EQ(m_device->getCaptureCount(), 1);
    EXPECT_TRUE(m_backend->state().mouseCaptured);

    deliver(makeMouseMessage(Type::MouseButtonUp, 0, 0, MouseButton::Right));
    EXPECT_EQ(m_device->getCaptureCount(), 0);
    EXPECT_FALSE(m_backend->state().mouseCaptured);
}

// After another window takes the capture, the next button up still delivers its event. The count
// drops to 0, not 1, even though middle is still nominally held.
TEST_F(DeviceWindowTest, ACaptureLostElsewhereResetsTheCount) {
    deliver(makeMouseMessage(Type::MouseButtonDown, 0, 0, MouseButton::Left));
    deliver(makeMouseMessage(Type::MouseButtonDown, 0, 0, MouseButton::Middle));
    // Another window took the mouse.
    m_backend->setMouseCapture(false);
    EXPECT_EQ(deliver(makeMouseMessage(Type::MouseButtonUp, 2, 3, MouseButton::Left)),
              std::vector<SeenEvent>{mouseEvent(CEventMouseLeftUp::kTypeId, 2, 3)});
    EXPECT_EQ(m_device->getCaptureCount(), 0);

    // A release without a press never makes the count negative.
    deliver(makeMouseMessage(Type::MouseButtonUp, 0, 0, MouseButton::Right));
    EXPECT_EQ(m_device->getCaptureCount(), 0);
    // A press after the reset captures again, starting from 1.
    deliver(makeMouseMessage(Type::MouseButtonDown, 0, 0, MouseButton::Left));
    EXPECT_EQ(m_device->getCaptureCount(), 1);
    EXPECT_TRUE(m_backend->state().mouseCaptured);
}

TEST_F(DeviceWindowTest, AHandledCloseRequestKeepsTheWindowOpen) {
    LogFileCapture log;
    // The recorder now answers true for the close request, which tells the device it was handled.
    m_recorder->handledIds.insert(CEventCloseRequested::kTypeId);
    EXPECT_EQ(deliver(makeMessage(Type::CloseRequest)).size(), 1u);
    EXPECT_TRUE(m_backend->state().windowExists);
    // Handling the request leaves no destroy message queued, so the loop goes on.
    EXPECT_EQ(m_backend->getPendingMessageCount(), 0u);
    EXPECT_TRUE(m_device->run());
    EXPECT_TRUE(log.contains("SC_CLOSE command received"));
}

TEST_F(DeviceWindowTest, AnUnhandledCloseRequestEndsTheLoop) {
    LogFileCapture log;
    // With nobody handling the close, the device destroys the window. The loop ends with close
    // requested followed by window destroyed.
    push(makeMessage(Type::CloseRequest));
    EXPECT_FALSE(handleQueued());
    EXPECT_EQ(m_recorder->ids(), (std::vector<int32_t>{CEventCloseRequested::kTypeId,
                                                       CEventWindowDestroyed::kTypeId}));
    EXPECT_FALSE(m_backend->state().windowExists);
    // Once the window is gone, every later run answers false.
    EXPECT_FALSE(m_device->run());
    EXPECT_TRUE(log.contains("WM_DESTROY command received"));
}

TEST_F(DeviceWindowTest, TerminationClosesWithoutAsking) {
    // Termination skips the close request; listeners see only the window being destroyed.
    push(makeMessage(Type::Terminate));
    EXPECT_FALSE(handleQueued());
    EXPECT_EQ(m_recorder->ids(), std::vector<int32_t>{CEventWindowDestroyed::kTypeId});
    EXPECT_FALSE(m_device->run());
}

TEST_F(DeviceWindowTest, CloseDeviceDestroysTheWindow) {
    LogFileCapture log;
    // closeDevice destroys the window at once. The first run afterwards still answers true and the
    // next one false.
    m_device->closeDevice();
    EXPECT_FALSE(m_backend->state().windowExists);
    EXPECT_TRUE(log.contains("closeDevice() was called"));
    EXPECT_TRUE(m_device->run());
    EXPECT_FALSE(m_device->run());
}

TEST_F(DeviceWindowTest, ResizesReachTheDriverUnlessTooSmall) {
    LogFileCapture log;
    // Resizing queues backend messages. The extra run after handling them is where the resize is
    // checked to have reached listeners and the driver.
    ASSERT_TRUE(m_backend->setWindowSize(640, 480));
    ASSERT_TRUE(handleQueued());
    ASSERT_TRUE(m_device->run());
    ASSERT_EQ(m_recorder->count(CEventWindowResized::kTypeId), 1);
    EXPECT_EQ(m_recorder->events[0].width, 640);
    EXPECT_EQ(m_recorder->events[0].height, 480);
    EXPECT_EQ(m_device->getVideoDriver()->getScreenSize(), dimension2du(640, 480));
    EXPECT_TRUE(log.contains("Resizing window (640 480)"));

    m_recorder->clear();
    // A 1x1 size is ignored: no resized event is sent and the driver keeps 640x480.
    ASSERT_TRUE(m_backend->setWindowSize(1, 1));
    ASSERT_TRUE(handleQueued());
    ASSERT_TRUE(m_device->run());
    EXPECT_EQ(m_recorder->count(CEventWindowResized::kTypeId), 0);
    EXPECT_EQ(m_device->getVideoDriver()->getScreenSize(), dimension2du(640, 480));
    EXPECT_TRUE(log.contains("Ignoring resize operation to (1 1)"));
}

}  // namespace
}  // namespace vyk
