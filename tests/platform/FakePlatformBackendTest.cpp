/*
 * Tests the fake platform backend, which queues messages pushed by the test alongside the replies
 * that window calls produce, and records what the program asked for in a state() snapshot. The
 * tests either push messages or call window methods, then drain the queue with pollMessage and
 * compare the types and fields that come out. Calls that need a window require createWindow first.
 * The desktop acts as 1280 by 1024, as the centring and full-screen sizes show. A GL context only
 * works while the window it was made for still exists.
 */
#include "engine/platform/fake/FakePlatformBackend.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/platform/VirtualKeys.h"

namespace vyk {
namespace {

class FakePlatformBackendTest : public ::testing::Test {
protected:
    FakePlatformBackendTest() {
        m_fake = RefPtr<FakePlatformBackend>::adopt(new FakePlatformBackend());
    }

    bool openWindow(int32_t width = 640, int32_t height = 480, bool fullscreen = false) {
        PlatformWindowDesc desc;
        desc.title = stringw::fromChars("VYK Title");
        desc.width = width;
        desc.height = height;
        desc.fullscreen = fullscreen;
        return m_fake->createWindow(desc);
    }

    // Polls until pollMessage returns false, leaving the queue empty; with a poll hook that pushes
    // on every call this loop would not end.
    std::vector<PlatformMessage> drain() {
        std::vector<PlatformMessage> messages;
        PlatformMessage message;
        while (m_fake->pollMessage(&message))
            messages.push_back(message);
        return messages;
    }

    std::vector<PlatformMessageType> drainTypes() {
        std::vector<PlatformMessageType> types;
        for (const PlatformMessage& message : drain())
            types.push_back(message.type);
        return types;
    }

    RefPtr<FakePlatformBackend> m_fake;
};

TEST_F(FakePlatformBackendTest, EveryMessageKindComesBackAsPushedInOrder) {
    using T = PlatformMessageType;
    KeyModifiers shiftAlt;
    shiftAlt.shift = true;
    shiftAlt.alt = true;
    // Setting system, extended and repeat on one Alt+Enter message covers each key flag at once.
    PlatformMessage altEnter = makeKeyMessage(T::KeyDown, kVkReturn, u'\r', shiftAlt);
    altEnter.system = true;
    altEnter.extended = true;
    altEnter.repeat = true;
    const std::vector<PlatformMessage> pushed = {
        makeActivateMessage(T::ApplicationActivate, true, false),
        makeActivateMessage(T::WindowActivate, false, true),
        makeMessage(T::Minimized),
        makeMessage(T::Hidden),
        makeMessage(T::Restored),
        makeSizeMessage(T::Resized, 1024, 768),
        makeMovedMessage(-3, 7),
        makeMessage(T::Paint),
        makeSizeMessage(T::DisplayChange, 1920, 1080, 32),
        makeMessage(T::CloseRequest),
        makeMessage(T::Terminate),
        makeMessage(T::Destroyed),
        makeQuitMessage(5),
        altEnter,
        makeKeyMessage(T::KeyUp, 'Q', u'q', KeyModifiers{}),
        makeMouseMessage(T::MouseMove, 10, -20),
        makeMouseMessage(T::MouseButtonDown, 1, 2, MouseButton::Right),
        makeMouseMessage(T::MouseButtonUp, 3, 4, MouseButton::Middle),
        makeWheelMessage(5, 6, -240),
    };
    for (const PlatformMessage& message : pushed)
        m_fake->pushMessage(message);
    EXPECT_EQ(m_fake->getPendingMessageCount(), pushed.size());

    // Messages come back first in, first out, with every field unchanged, including negative
    // coordinates and the -240 wheel delta.
    const std::vector<PlatformMessage> received = drain();
    ASSERT_EQ(received.size(), pushed.size());
    for (size_t i = 0; i < pushed.size(); ++i) {
        SCOPED_TRACE(getPlatformMessageTypeName(pushed[i].type));
        const PlatformMessage& a = pushed[i];
        const PlatformMessage& b = received[i];
        EXPECT_EQ(a.type, b.type);
        EXPECT_EQ(a.active, b.active);
        EXPECT_EQ(a.minimized, b.minimized);
        EXPECT_EQ(a.x, b.x);
        EXPECT_EQ(a.y, b.y);
        EXPECT_EQ(a.button, b.button);
        EXPECT_EQ(a.wheelDelta, b.wheelDelta);
        EXPECT_EQ(a.width, b.width);
        EXPECT_EQ(a.height, b.height);
        EXPECT_EQ(a.bits, b.bits);
        EXPECT_EQ(a.virtualKey, b.virtualKey);
        EXPECT_EQ(a.character, b.character);
        EXPECT_EQ(a.modifiers.shift, b.modifiers.shift);
        EXPECT_EQ(a.modifiers.control, b.modifiers.control);
        EXPECT_EQ(a.modifiers.alt, b.modifiers.alt);
        EXPECT_EQ(a.repeat, b.repeat);
        EXPECT_EQ(a.extended, b.extended);
        EXPECT_EQ(a.system, b.system);
        EXPECT_EQ(a.exitCode, b.exitCode);
    }
    PlatformMessage none;
    EXPECT_FALSE(m_fake->pollMessage(&none));
    // On an empty queue even a wait given -1 returns false rather than waiting.
    EXPECT_FALSE(m_fake->waitMessage(&none, -1));
}

TEST_F(FakePlatformBackendTest, WindowChangesAnswerWithTheWindowSystemsMessages) {
    using T = PlatformMessageType;
    ASSERT_TRUE(openWindow(640, 480));
    EXPECT_FALSE(openWindow()) << "one window per backend";
    EXPECT_TRUE(drainTypes().empty()) << "creation queues nothing";
    // The window is centred on the 1280 by 1024 desktop: (1280 - 640) / 2 = 320 and (1024 - 480) /
    // 2 = 272.
    EXPECT_EQ(m_fake->state().x, (1280 - 640) / 2);
    EXPECT_EQ(m_fake->state().y, (1024 - 480) / 2);

    m_fake->minimizeWindow();
    // Minimizing an already minimized window queues nothing, so exactly one Minimized and one
    // Restored come out.
    m_fake->minimizeWindow();
    EXPECT_TRUE(m_fake->isWindowMinimized());
    m_fake->restoreWindow();
    EXPECT_FALSE(m_fake->isWindowMinimized());
    EXPECT_EQ(drainTypes(), (std::vector<T>{T::Minimized, T::Restored}));

    EXPECT_TRUE(m_fake->setWindowSize(800, 600));
    EXPECT_TRUE(m_fake->setWindowSize(800, 600));
    // Setting the same size again queues no second Resized, and a zero width is refused.
    EXPECT_FALSE(m_fake->setWindowSize(0, 600));
    auto messages = drain();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].type, T::Resized);
    EXPECT_EQ(messages[0].width, 800);

    // Full screen takes the desktop's size and gives the window size back afterwards.
    EXPECT_TRUE(m_fake->setFullscreen(true));
    EXPECT_TRUE(m_fake->isFullscreen());
    // While full screen the requested size is stored rather than applied: getWindowSize reports
    // 1280 by 1024, and leaving full screen applies the stored 1024 by 768.
    EXPECT_TRUE(m_fake->setWindowSize(1024, 768));
    int32_t width = 0;
    int32_t height = 0;
    ASSERT_TRUE(m_fake->getWindowSize(&width, &height));
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 1024);
    EXPECT_TRUE(m_fake->setFullscreen(false));
    ASSERT_TRUE(m_fake->getWindowSize(&width, &height));
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 768);
    messages = drain();
    // One Resized for entering full screen (1280 wide) and one for leaving (1024 wide); the size
    // set while full screen queued nothing.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].width, 1280);
    EXPECT_EQ(messages[1].width, 1024);

    m_fake->hideWindow();
    m_fake->showWindow();
    m_fake->destroyWindow();
    // The second destroy finds no window, so only one Destroyed is queued and windowsDestroyed
    // stays at 1.
    m_fake->destroyWindow();
    m_fake->postQuitMessage(0);
    EXPECT_EQ(drainTypes(), (std::vector<T>{T::Hidden, T::Restored, T::Destroyed, T::Quit}));
    EXPECT_FALSE(m_fake->hasWindow());
    EXPECT_EQ(m_fake->state().windowsDestroyed, 1);
}

TEST_F(FakePlatformBackendTest, WithoutAWindowNothingWindowBoundWorks) {
    int32_t x = 0;
    int32_t y = 0;
    uint16_t ramp[kGammaRampSize] = {};
    EXPECT_FALSE(m_fake->getWindowSize(&x, &y));
    EXPECT_FALSE(m_fake->getCursorPosition(&x, &y));
    EXPECT_FALSE(m_fake->warpCursor(1, 1));
    EXPECT_FALSE(m_fake->setFullscreen(true));
    EXPECT_FALSE(m_fake->setGammaRamp(ramp, ramp, ramp));
    EXPECT_FALSE(m_fake->createGLContext(GLContextAttributes{}));
    // Minimizing with no window queues no message.
    m_fake->minimizeWindow();
    EXPECT_EQ(m_fake->getPendingMessageCount(), 0u);

    m_fake->setWindowCreationFails(true);
    EXPECT_FALSE(openWindow());
}

TEST_F(FakePlatformBackendTest, RecordsWhatTheProgramAskedFor) {
    ASSERT_TRUE(openWindow());
    m_fake->setWindowTitle(stringw::fromChars("Velmora"));
    // The title given at creation is the first entry and the one set later is the second.
    ASSERT_EQ(m_fake->state().titles.size(), 2u);
    EXPECT_TRUE(m_fake->state().titles[1] == stringw::fromChars("Velmora"));

    const uint32_t icon[4] = {};
    EXPECT_TRUE(m_fake->setWindowIcon(icon, 2, 2));
    EXPECT_EQ(m_fake->state().iconWidth, 2);

    m_fake->raiseWindow();
    m_fake->setMouseCapture(true);
    EXPECT_TRUE(m_fake->hasMouseCapture());
    EXPECT_EQ(m_fake->state().raiseCount, 1);

    // The pointer: moved by the user, warped by the program.
    m_fake->movePointer(-4, 9);
    int32_t x = 0;
    int32_t y = 0;
    ASSERT_TRUE(m_fake->getCursorPosition(&x, &y));
    EXPECT_EQ(x, -4);
    EXPECT_EQ(y, 9);
    EXPECT_TRUE(m_fake->warpCursor(100, 50));
    ASSERT_TRUE(m_fake->getCursorPosition(&x, &y));
    EXPECT_EQ(x, 100);
    EXPECT_EQ(m_fake->state().warpCount, 1);
    m_fake->setCursorVisible(false);
    EXPECT_FALSE(m_fake->isCursorVisible());

    // A colour cursor: pixels copied, hot spot kept inside, absurd sizes refused.
    const uint32_t pixels[2 * 3] = {0xFF000000, 0xFFFFFFFF, 0, 1, 2, 3};
    // Worked: a 2 by 3 cursor with hot spot (5, -1) clamps it to (1, 0), the last column and the
    // first row.
    EXPECT_TRUE(m_fake->setColorCursor(pixels, 2, 3, 5, -1));
    EXPECT_TRUE(m_fake->state().colorCursor);
    EXPECT_EQ(m_fake->state().cursorPixels, std::vector<uint32_t>(pixels, pixels + 6));
    EXPECT_EQ(m_fake->state().cursorHotX, 1);
    EXPECT_EQ(m_fake->state().cursorHotY, 0);
    // A zero width, a width past kMaxCursorSize and null pixels are each refused.
    EXPECT_FALSE(m_fake->setColorCursor(pixels, 0, 3, 0, 0));
    EXPECT_FALSE(m_fake->setColorCursor(pixels, kMaxCursorSize + 1, 1, 0, 0));
    EXPECT_FALSE(m_fake->setColorCursor(nullptr, 2, 3, 0, 0));
    m_fake->setSystemCursor();
    EXPECT_FALSE(m_fake->state().colorCursor);

    // Gamma: identity until set; refused where the display has none.
    uint16_t red[kGammaRampSize];
    uint16_t green[kGammaRampSize];
    uint16_t blue[kGammaRampSize];
    // Before any set the ramp reads as identity, with entry 255 at 65535.
    ASSERT_TRUE(m_fake->getGammaRamp(red, green, blue));
    EXPECT_EQ(red[255], 65535);
    for (int32_t i = 0; i < kGammaRampSize; ++i)
        green[i] = static_cast<uint16_t>(i);
    EXPECT_TRUE(m_fake->setGammaRamp(red, green, blue));
    EXPECT_EQ(m_fake->state().gammaGreen[200], 200);
    // Once gamma is marked unsupported, both get and set fail.
    m_fake->setGammaSupported(false);
    EXPECT_FALSE(m_fake->setGammaRamp(red, green, blue));
    EXPECT_FALSE(m_fake->getGammaRamp(red, green, blue));

    EXPECT_TRUE(m_fake->showMessageBox(PlatformMessageBoxKind::Error, stringw::fromChars("T"),
                                       stringw::fromChars("Text")));
    ASSERT_EQ(m_fake->state().messageBoxes.size(), 1u);
    EXPECT_EQ(m_fake->state().messageBoxes[0].kind, PlatformMessageBoxKind::Error);

    // A software image: the source rectangle is clipped to the image.
    const uint32_t image[4 * 4] = {};
    PlatformImageView view;
    view.pixels = image;
    view.width = 4;
    view.height = 4;
    view.pitch = 16;
    // Worked clip on the 4 by 4 image: x 2 with width 10 is cut to width 2, and rows -1 up to 1
    // are cut to row 0 alone, height 1.
    PlatformRect source{2, -1, 10, 2};
    EXPECT_TRUE(m_fake->presentImage(view, &source));
    EXPECT_EQ(m_fake->state().lastPresentSource.x, 2);
    EXPECT_EQ(m_fake->state().lastPresentSource.y, 0);
    EXPECT_EQ(m_fake->state().lastPresentSource.width, 2);
    EXPECT_EQ(m_fake->state().lastPresentSource.height, 1);
    PlatformRect outside{5, 5, 1, 1};
    EXPECT_FALSE(m_fake->presentImage(view, &outside));
    // A pitch of 15 bytes is less than the 4 pixels times 4 bytes that a row needs, so the image
    // is refused.
    view.pitch = 15;
    EXPECT_FALSE(m_fake->presentImage(view, nullptr));
}

TEST_F(FakePlatformBackendTest, PollHookRunsOnEveryPollAndWait) {
    int calls = 0;
    // The hook runs before each poll or wait looks at the queue, so the Paint it pushes is what
    // that call returns.
    m_fake->setPollHook([&calls, this] {
        ++calls;
        m_fake->pushMessage(makeMessage(PlatformMessageType::Paint));
    });
    PlatformMessage message;
    ASSERT_TRUE(m_fake->pollMessage(&message));
    EXPECT_EQ(message.type, PlatformMessageType::Paint);
    ASSERT_TRUE(m_fake->waitMessage(&message, 20));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(m_fake->state().waitTimeouts, std::vector<int32_t>{20});
    // An empty function clears the hook: the next poll finds nothing and the call count stays at
    // 2.
    m_fake->setPollHook({});
    EXPECT_FALSE(m_fake->pollMessage(&message));
    EXPECT_EQ(calls, 2);
}

TEST_F(FakePlatformBackendTest, GLContextsFollowTheirWindow) {
    ASSERT_TRUE(openWindow());
    GLContextAttributes attributes;
    RefPtr<IGLContext> first = m_fake->createGLContext(attributes);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->makeCurrent());
    EXPECT_TRUE(first->setSwapInterval(1));
    EXPECT_TRUE(first->swapBuffers());
    EXPECT_EQ(m_fake->getLastGLContextState()->swapCount, 1);
    EXPECT_EQ(m_fake->getLastGLContextState()->swapInterval, 1);
    EXPECT_EQ(m_fake->state().windowsRemade, 0);

    // Another pixel format makes the window again; the old context is left without one.
    attributes.stencilBits = 8;
    // Changing the stencil bits asks for another pixel format, so the window is made again
    // (windowsRemade 1) and the first context is left without a window to swap to.
    RefPtr<IGLContext> second = m_fake->createGLContext(attributes);
    ASSERT_TRUE(second);
    EXPECT_EQ(m_fake->state().windowsRemade, 1);
    EXPECT_FALSE(first->swapBuffers());
    EXPECT_TRUE(second->swapBuffers());
    EXPECT_EQ(second->getAttributes().stencilBits, 8);

    m_fake->setGLExtensions({string::fromChars("GL_ARB_multitexture")});
    EXPECT_TRUE(second->isExtensionSupported("GL_ARB_multitexture"));
    EXPECT_FALSE(second->isExtensionSupported("GL_ARB_vertex_buffer_object"));

    // Once the window is gone, the remaining context can no longer be made current, swap buffers
    // or report a drawable size.
    m_fake->destroyWindow();
    EXPECT_FALSE(second->makeCurrent());
    EXPECT_FALSE(second->swapBuffers());
    int32_t width = 0;
    EXPECT_FALSE(second->getDrawableSize(&width, nullptr));
}

}  // namespace
}  // namespace vyk
