/*
 * Checks the Win32 platform backend on real, shown windows from sharedWindow. It tests that the
 * client size is reported and can be changed, and that no OpenGL context can be made on a window
 * created without OpenGL. It also tests that posted and directly translated Win32 messages come
 * out as the matching PlatformMessage values.
 */
#include <gtest/gtest.h>

#include "tests/d3d/WineTestSupport.h"

using namespace vyk;
using namespace vyk::test;

TEST(Win32BackendTest, MakesAWindowOfTheClientSize) {
    auto backend = sharedWindow(200, 150);
    ASSERT_TRUE(backend);
    EXPECT_TRUE(backend->hasWindow());
    EXPECT_NE(backend->getWindow(), nullptr);
    int32_t width = 0, height = 0;
    ASSERT_TRUE(backend->getWindowSize(&width, &height));
    EXPECT_EQ(width, 200);
    EXPECT_EQ(height, 150);
    EXPECT_TRUE(backend->setWindowSize(120, 90));
    ASSERT_TRUE(backend->getWindowSize(&width, &height));
    EXPECT_EQ(width, 120);
    EXPECT_EQ(height, 90);
    // makeWindow sets openGL to false, so this window cannot give a GL context.
    EXPECT_EQ(backend->createGLContext(GLContextAttributes()).get(), nullptr);
}

TEST(Win32BackendTest, TranslatesWindowMessages) {
    auto backend = sharedWindow(176, 132);
    ASSERT_TRUE(backend);
    PlatformMessage message;
    // Drains whatever is already queued, so the loop below sees only the three posted messages.
    while (backend->pollMessage(&message)) {
    }
    HWND window = backend->getWindow();
    PostMessageW(window, WM_KEYDOWN, 'A', 0x001E0001);
    PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 20));
    PostMessageW(window, WM_CLOSE, 0, 0);
    bool key = false, button = false, close = false;
    // Up to 50 waits of 20 ms, about a second, stopping as soon as all three messages have been
    // seen.
    for (int i = 0; i < 50 && !(key && button && close); ++i) {
        if (!backend->waitMessage(&message, 20)) continue;
        if (message.type == PlatformMessageType::KeyDown && message.virtualKey == 'A') key = true;
        if (message.type == PlatformMessageType::MouseButtonDown && message.x == 10 &&
            message.y == 20 && message.button == MouseButton::Left)
            button = true;
        if (message.type == PlatformMessageType::CloseRequest) close = true;
    }
    EXPECT_TRUE(key);
    EXPECT_TRUE(button);
    // A close request leaves the window to the program.
    EXPECT_TRUE(close);
    EXPECT_TRUE(backend->hasWindow());
    PlatformMessage translated;
    EXPECT_TRUE(backend->translate(WM_SIZE, SIZE_RESTORED, MAKELPARAM(64, 48), &translated));
    EXPECT_EQ(translated.type, PlatformMessageType::Resized);
    EXPECT_EQ(translated.width, 64);
    EXPECT_EQ(translated.height, 48);
    EXPECT_TRUE(
        backend->translate(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0, &translated));
    EXPECT_EQ(translated.wheelDelta, -120);
    backend->postQuitMessage(3);
    ASSERT_TRUE(backend->pollMessage(&translated));
    EXPECT_EQ(translated.type, PlatformMessageType::Quit);
    EXPECT_EQ(translated.exitCode, 3);
}
