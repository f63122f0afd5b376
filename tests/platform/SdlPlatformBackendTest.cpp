/*
 * Runs SdlPlatformBackend against a private Xvfb display with a real SDL video subsystem. The
 * suite holds SDL video open for all tests, and each test gets a fresh backend from
 * createPlatformBackend. Some tests push hand-made SDL events and read back the translated
 * messages with drain, which stops once the queue stays quiet. Others drive the X server with
 * xdotool and a second program's window to reproduce focus and button sequences. The remaining
 * tests cover full screen, gamma, cursors, software presentation, OpenGL contexts and the poll
 * hook.
 */
#include "engine/platform/sdl/SdlPlatformBackend.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/XvfbDisplay.h"

namespace vyk {
namespace {

class SdlPlatformBackendTest : public ::testing::Test {
protected:
    // The suite holds one reference to SDL's video subsystem, so the X server does not see its
    // last client leave (and reset itself) between tests. A reset started by an earlier test
    // can refuse connections for a moment: retry until the server is back.
    static void SetUpTestSuite() {
        // Without a display nothing is initialised; s_videoHeld stays false and each test's SetUp
        // fails with its own message.
        if (!test::ensureDisplay()) return;
        // Mesa reads this variable and then renders in software; it is set before SDL makes any
        // window or context.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        // Up to 100 tries 50 ms apart, about five seconds, for a server still resetting after an
        // earlier test.
        for (int attempt = 0; attempt < 100; ++attempt) {
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
                s_videoHeld = true;
                return;
            }
            SDL_Delay(50);
        }
    }
    static void TearDownTestSuite() {
        if (s_videoHeld) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        s_videoHeld = false;
    }

    void SetUp() override {
        ASSERT_TRUE(test::ensureDisplay()) << "could not start a private Xvfb server";
        // SDL_GetError still holds the reason the last init attempt failed.
        ASSERT_TRUE(s_videoHeld) << SDL_GetError();
        RefPtr<IPlatformBackend> backend = createPlatformBackend(PlatformBackendKind::Sdl);
        ASSERT_STREQ(backend->getName(), "SDL");
        // The downcast relies on the factory returning an SdlPlatformBackend for
        // PlatformBackendKind::Sdl, which the name check above guards.
        m_sdl = RefPtr<SdlPlatformBackend>::share(static_cast<SdlPlatformBackend*>(backend.get()));
    }

    // Drops the fixture's reference; SetUp makes a new backend for the next test.
    void TearDown() override { m_sdl.release(); }

    bool openWindow(bool openGL, int32_t width = 640, int32_t height = 480) {
        PlatformWindowDesc desc;
        // The title is how PressAfterAReleaseInAnotherWindowCounts finds this window with xdotool
        // search.
        desc.title = stringw::fromChars("VYK Title");
        desc.width = width;
        desc.height = height;
        desc.openGL = openGL;
        return m_sdl->createWindow(desc);
    }

    // Messages until the window system has been quiet for quietMs.
    std::vector<PlatformMessage> drain(int32_t quietMs = 200) {
        std::vector<PlatformMessage> messages;
        PlatformMessage message;
        // waitMessage returns false once quietMs pass with no message, which ends the loop.
        while (m_sdl->waitMessage(&message, quietMs))
            messages.push_back(message);
        return messages;
    }

    // Waits (up to a few seconds) until done() holds, handling messages meanwhile.
    bool waitUntil(const std::function<bool()>& done) {
        // 50 rounds of up to 100 ms bound the wait at about five seconds, and done() is tested
        // once more after the last round.
        for (int i = 0; i < 50; ++i) {
            if (done()) return true;
            PlatformMessage message;
            m_sdl->waitMessage(&message, 100);
        }
        return done();
    }

    // SDL_PushEvent returns 1 when the event was queued; a failed ASSERT here leaves only this
    // helper, not the calling test.
    void push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }

    RefPtr<SdlPlatformBackend> m_sdl;
    static bool s_videoHeld;
};

bool SdlPlatformBackendTest::s_videoHeld = false;

TEST_F(SdlPlatformBackendTest, TranslatesInjectedEventsAndClosesCleanly) {
    ASSERT_TRUE(openWindow(false));
    // A second createWindow on the same backend is refused while the first window exists.
    EXPECT_FALSE(openWindow(false)) << "one window per backend";
    // Discards whatever the new window produced, so only injected events and server noise follow.
    drain();
    const Uint32 id = m_sdl->getSdlWindowId();
    ASSERT_NE(id, 0u);

    SDL_Event key{};
    key.key.type = SDL_KEYDOWN;
    // Stamped with the window's own id, since events of other windows are dropped.
    key.key.windowID = id;
    key.key.state = SDL_PRESSED;
    key.key.keysym.sym = SDLK_a;
    key.key.keysym.scancode = SDL_SCANCODE_A;
    key.key.keysym.mod = KMOD_LSHIFT;
    push(key);
    SDL_Event text{};
    text.text.type = SDL_TEXTINPUT;
    text.text.windowID = id;
    std::strcpy(text.text.text, "A");
    // The text directly follows the key press in the queue, so the translator can merge it into
    // the press as its character.
    push(text);
    // The same event reused as the release, with the modifiers cleared.
    key.key.type = SDL_KEYUP;
    key.key.state = SDL_RELEASED;
    key.key.keysym.mod = KMOD_NONE;
    push(key);
    SDL_Event button{};
    button.button.type = SDL_MOUSEBUTTONDOWN;
    button.button.windowID = id;
    button.button.button = SDL_BUTTON_LEFT;
    button.button.x = 10;
    button.button.y = 20;
    push(button);
    // A release of the right button, never pressed, at the same 10, 20; it still comes through.
    button.button.type = SDL_MOUSEBUTTONUP;
    button.button.button = SDL_BUTTON_RIGHT;
    push(button);
    // direction stays 0 from value-initialisation, SDL_MOUSEWHEEL_NORMAL, so preciseY -1 gives -1
    // * 120 = -120.
    SDL_Event wheel{};
    wheel.wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.windowID = id;
    wheel.wheel.y = -1;
    wheel.wheel.preciseY = -1.0f;
    wheel.wheel.mouseX = 7;
    wheel.wheel.mouseY = 8;
    push(wheel);
    SDL_Event close{};
    close.window.type = SDL_WINDOWEVENT;
    close.window.windowID = id;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    push(close);

    // Whatever the X server adds (pointer moves, exposes), the injected events come through
    // translated and in order.
    std::vector<PlatformMessage> input;
    for (const PlatformMessage& message : drain()) {
        switch (message.type) {
            case PlatformMessageType::KeyDown:
            case PlatformMessageType::KeyUp:
            case PlatformMessageType::MouseButtonDown:
            case PlatformMessageType::MouseButtonUp:
            case PlatformMessageType::MouseWheel:
            case PlatformMessageType::CloseRequest:
                input.push_back(message);
                break;
            default:
                break;
        }
    }
    // Seven pushed events give six messages because the text was merged into the key press.
    ASSERT_EQ(input.size(), 6u);
    EXPECT_EQ(input[0].type, PlatformMessageType::KeyDown);
    EXPECT_EQ(input[0].virtualKey, 'A');
    EXPECT_EQ(input[0].character, u'A');
    EXPECT_TRUE(input[0].modifiers.shift);
    EXPECT_EQ(input[1].type, PlatformMessageType::KeyUp);
    EXPECT_EQ(input[1].character, u'A');
    EXPECT_EQ(input[2].type, PlatformMessageType::MouseButtonDown);
    EXPECT_EQ(input[2].button, MouseButton::Left);
    EXPECT_EQ(input[2].x, 10);
    EXPECT_EQ(input[2].y, 20);
    EXPECT_EQ(input[3].type, PlatformMessageType::MouseButtonUp);
    EXPECT_EQ(input[3].button, MouseButton::Right);
    EXPECT_EQ(input[4].type, PlatformMessageType::MouseWheel);
    EXPECT_EQ(input[4].wheelDelta, -120);
    EXPECT_EQ(input[4].x, 7);
    EXPECT_EQ(input[5].type, PlatformMessageType::CloseRequest);

    // A close request alone leaves the window; destroying it is the program's decision.
    EXPECT_TRUE(m_sdl->hasWindow());
    m_sdl->destroyWindow();
    EXPECT_FALSE(m_sdl->hasWindow());
    // Destroyed, queued by destroyWindow, comes out before Quit, which carries the exit code given
    // here.
    m_sdl->postQuitMessage(3);
    PlatformMessage message;
    ASSERT_TRUE(m_sdl->pollMessage(&message));
    EXPECT_EQ(message.type, PlatformMessageType::Destroyed);
    ASSERT_TRUE(m_sdl->pollMessage(&message));
    EXPECT_EQ(message.type, PlatformMessageType::Quit);
    EXPECT_EQ(message.exitCode, 3);
    int32_t x = 0;
    // With no window the cursor position is unavailable; one variable serves both outputs since
    // its value is not checked.
    EXPECT_FALSE(m_sdl->getCursorPosition(&x, &x));
}

// Runs an xdotool command on the private display; false when it fails.
bool xdotool(const std::string& arguments) {
    // std::system returns 0 only when the shell reports success; xdotool's output is discarded.
    return std::system(("xdotool " + arguments + " >/dev/null 2>&1").c_str()) == 0;
}

// Another program's window at the top-left corner of the screen, to take the focus and the
// button's release; closed when the test ends.
class OtherXWindow {
public:
    // xmessage runs in the background while the shell writes its pid ($!) to a temp file; if the
    // shell fails, m_pid stays 0 and nothing is killed later.
    OtherXWindow() {
        const std::string pidFile = ::testing::TempDir() + "vyk_other_window.pid";
        const std::string command =
            "xmessage -title VykOtherWindow -geometry 200x80+0+0 'another program' "
            ">/dev/null 2>&1 & echo $! >" +
            pidFile;
        if (std::system(command.c_str()) != 0) return;
        std::ifstream(pidFile) >> m_pid;
        // The window's id once it is mapped.
        const std::string idFile = ::testing::TempDir() + "vyk_other_window.id";
        // --sync makes xdotool wait until a visible window of that name appears, and timeout stops
        // it after 10 seconds; on failure the id stays empty, which the test asserts against.
        const std::string search =
            "timeout 10 xdotool search --sync --onlyvisible --name VykOtherWindow >" + idFile;
        if (std::system(search.c_str()) != 0) return;
        std::ifstream(idFile) >> m_window;
    }
    ~OtherXWindow() {
        // Only a pid actually read is signalled.
        if (m_pid > 0) kill(m_pid, SIGTERM);
    }
    const std::string& id() const { return m_window; }

private:
    pid_t m_pid = 0;
    std::string m_window;
};

// The player holds the button in the window, another program's window takes the focus and the
// release happens over it, then the window gets the focus back. SDL never sees that release;
// the next click in the window is still a press and a release, and the press let go with the
// focus reports no release of its own.
TEST_F(SdlPlatformBackendTest, PressAfterAReleaseInAnotherWindowCounts) {
    ASSERT_TRUE(openWindow(false));
    drain();
    const OtherXWindow other;
    ASSERT_FALSE(other.id().empty()) << "xmessage and xdotool make the other window";
    int32_t left = 0;
    int32_t top = 0;
    ASSERT_TRUE(m_sdl->getWindowPosition(&left, &top));
    // Screen coordinates 100, 80 into the window; the messages report them relative to the window,
    // as 100, 80.
    const std::string inside = std::to_string(left + 100) + " " + std::to_string(top + 80);
    // A point inside the xmessage window, which covers 200 x 80 pixels from the screen's top-left
    // corner.
    const std::string overOther = "100 40";
    // The shell that std::system runs expands this into the id of the first window titled VYK
    // Title.
    const std::string ours = "$(xdotool search --name 'VYK Title' | head -1)";

    std::vector<PlatformMessage> seen;
    // Handles messages until one of the type (and the activation state, for the focus) comes.
    const auto waitFor = [&](PlatformMessageType type, bool active = true) {
        for (int i = 0; i < 100; ++i) {
            PlatformMessage message;
            if (!m_sdl->waitMessage(&message, 50)) continue;
            seen.push_back(message);
            if (message.type == type &&
                (type != PlatformMessageType::WindowActivate || message.active == active))
                return true;
        }
        return false;
    };
    const auto count = [&](PlatformMessageType type) {
        int32_t n = 0;
        for (const PlatformMessage& message : seen)
            n += message.type == type ? 1 : 0;
        return n;
    };

    ASSERT_TRUE(xdotool("windowfocus --sync " + ours));
    ASSERT_TRUE(xdotool("mousemove --sync " + inside));
    // The press happens while this window has the focus, so SDL reports it.
    ASSERT_TRUE(xdotool("mousedown 1"));
    ASSERT_TRUE(waitFor(PlatformMessageType::MouseButtonDown));
    ASSERT_TRUE(xdotool("windowfocus --sync " + other.id()));
    ASSERT_TRUE(waitFor(PlatformMessageType::WindowActivate, false));
    // The release happens over the other program's window while it has the focus, so SDL never
    // receives it.
    ASSERT_TRUE(xdotool("mousemove --sync " + overOther));
    ASSERT_TRUE(xdotool("mouseup 1"));
    ASSERT_TRUE(xdotool("windowfocus --sync " + ours));
    ASSERT_TRUE(waitFor(PlatformMessageType::WindowActivate, true));
    ASSERT_TRUE(xdotool("mousemove --sync " + inside));
    // Drains the rest, so a late release for the old press would still be counted.
    for (const PlatformMessage& message : drain())
        seen.push_back(message);
    EXPECT_EQ(count(PlatformMessageType::MouseButtonUp), 0)
        << "a release for the press let go with the focus";

    seen.clear();
    ASSERT_TRUE(xdotool("mousedown 1"));
    ASSERT_TRUE(xdotool("mouseup 1"));
    // The result is not asserted; the size check below reports a missing release.
    waitFor(PlatformMessageType::MouseButtonUp);
    std::vector<PlatformMessage> buttons;
    for (const PlatformMessage& message : seen)
        if (message.type == PlatformMessageType::MouseButtonDown ||
            message.type == PlatformMessageType::MouseButtonUp)
            buttons.push_back(message);
    ASSERT_EQ(buttons.size(), 2u) << "the click after the focus came back";
    EXPECT_EQ(buttons[0].type, PlatformMessageType::MouseButtonDown);
    EXPECT_EQ(buttons[1].type, PlatformMessageType::MouseButtonUp);
    for (const PlatformMessage& message : buttons) {
        EXPECT_EQ(message.button, MouseButton::Left);
        EXPECT_EQ(message.x, 100);
        EXPECT_EQ(message.y, 80);
    }
}

TEST_F(SdlPlatformBackendTest, DesktopFullScreenCoversTheDisplayAndComesBack) {
    PlatformDisplayMode desktop;
    // The test expects the private server's screen to be 1280 x 1024 at 32 bits.
    ASSERT_TRUE(m_sdl->getDesktopMode(&desktop));
    EXPECT_EQ(desktop.width, 1280);
    EXPECT_EQ(desktop.height, 1024);
    EXPECT_EQ(desktop.bits, 32);
    const array<PlatformDisplayMode> modes = m_sdl->getDisplayModes();
    ASSERT_FALSE(modes.empty());

    ASSERT_TRUE(openWindow(false));
    drain();
    ASSERT_TRUE(m_sdl->setFullscreen(true));
    EXPECT_TRUE(m_sdl->isFullscreen());
    int32_t width = 0;
    int32_t height = 0;
    // The new size arrives asynchronously, so the check polls while messages are handled.
    EXPECT_TRUE(waitUntil([&] {
        m_sdl->getWindowSize(&width, &height);
        return width == desktop.width && height == desktop.height;
    })) << width
        << " x " << height;

    ASSERT_TRUE(m_sdl->setFullscreen(false));
    EXPECT_FALSE(m_sdl->isFullscreen());
    // Leaving full screen must bring back the size the window was opened with.
    EXPECT_TRUE(waitUntil([&] {
        m_sdl->getWindowSize(&width, &height);
        return width == 640 && height == 480;
    })) << width
        << " x " << height;
}

TEST_F(SdlPlatformBackendTest, GammaAnswersEitherWayWithoutCrashing) {
    uint16_t ramp[kGammaRampSize];
    for (int32_t i = 0; i < kGammaRampSize; ++i)
        ramp[i] = static_cast<uint16_t>(i * 257);
    EXPECT_FALSE(m_sdl->setGammaRamp(ramp, ramp, ramp)) << "no window yet";
    ASSERT_TRUE(openWindow(false));
    // Setting may fail on this server; reading the ramp back is required to work only when it
    // succeeded.
    if (m_sdl->setGammaRamp(ramp, ramp, ramp)) {
        uint16_t red[kGammaRampSize];
        uint16_t green[kGammaRampSize];
        uint16_t blue[kGammaRampSize];
        EXPECT_TRUE(m_sdl->getGammaRamp(red, green, blue));
    }
    // A null channel is rejected even with a window.
    EXPECT_FALSE(m_sdl->setGammaRamp(nullptr, ramp, ramp));
}

TEST_F(SdlPlatformBackendTest, PointerWarpsAndTakesColourCursors) {
    ASSERT_TRUE(openWindow(false));
    drain();
    ASSERT_TRUE(m_sdl->warpCursor(30, 40));
    int32_t x = 0;
    int32_t y = 0;
    // The warp takes effect asynchronously, so the position is polled.
    EXPECT_TRUE(waitUntil([&] {
        m_sdl->getCursorPosition(&x, &y);
        return x == 30 && y == 40;
    })) << x
        << ", " << y;

    // Opaque red pixels, used both as the icon and as the cursor image.
    std::vector<uint32_t> pixels(16 * 16, 0xFFFF0000);
    EXPECT_TRUE(m_sdl->setWindowIcon(pixels.data(), 16, 16));
    EXPECT_FALSE(m_sdl->setWindowIcon(nullptr, 16, 16));
    // A hotspot of 40, 3 lies outside the 16 x 16 image and is still accepted; a width of 0 below
    // is not.
    EXPECT_TRUE(m_sdl->setColorCursor(pixels.data(), 16, 16, 40, 3));
    EXPECT_TRUE(m_sdl->setColorCursor(pixels.data(), 16, 16, 0, 0)) << "replacing one";
    EXPECT_FALSE(m_sdl->setColorCursor(pixels.data(), 0, 16, 0, 0));
    m_sdl->setSystemCursor();

    m_sdl->setCursorVisible(false);
    EXPECT_FALSE(m_sdl->isCursorVisible());
    m_sdl->setCursorVisible(true);
    EXPECT_TRUE(m_sdl->isCursorVisible());
}

TEST_F(SdlPlatformBackendTest, PresentedImageFillsTheWindow) {
    ASSERT_TRUE(openWindow(false, 64, 32));
    drain();
    // Left column red, right column blue, stretched over the window.
    const uint32_t image[2 * 2] = {0xFFFF0000, 0xFF0000FF, 0xFFFF0000, 0xFF0000FF};
    PlatformImageView view;
    view.pixels = image;
    view.width = 2;
    view.height = 2;
    // Pitch is in bytes: two 32-bit pixels per row.
    view.pitch = 8;
    ASSERT_TRUE(m_sdl->presentImage(view, nullptr));
    SDL_Surface* surface = SDL_GetWindowSurface(m_sdl->getSdlWindow());
    ASSERT_NE(surface, nullptr);
    // Reads one pixel in the surface's own format and packs it as 0xRRGGBB, so the checks do not
    // depend on that format.
    auto pixelAt = [surface](int x, int y) {
        Uint32 value = 0;
        std::memcpy(&value,
                    static_cast<const Uint8*>(surface->pixels) + y * surface->pitch +
                        x * surface->format->BytesPerPixel,
                    surface->format->BytesPerPixel);
        Uint8 r = 0;
        Uint8 g = 0;
        Uint8 b = 0;
        SDL_GetRGB(value, surface->format, &r, &g, &b);
        return (Uint32{r} << 16) | (Uint32{g} << 8) | b;
    };
    // The 2 x 2 image is stretched to 64 x 32: x = 5 falls in the left half, red, and x = 60 in
    // the right half, blue.
    EXPECT_EQ(pixelAt(5, 5), 0xFF0000u);
    EXPECT_EQ(pixelAt(60, 30), 0x0000FFu);

    // Presenting only this source rectangle stretches the right column over the whole window, so
    // the left side turns blue too.
    PlatformRect rightColumn{1, 0, 1, 2};
    ASSERT_TRUE(m_sdl->presentImage(view, &rightColumn));
    EXPECT_EQ(pixelAt(5, 5), 0x0000FFu);
    view.bitsPerPixel = 8;
    // An 8-bit image view is refused.
    EXPECT_FALSE(m_sdl->presentImage(view, nullptr));
}

TEST_F(SdlPlatformBackendTest, OpenGLContextOnTheWindowAndAfterAFormatChange) {
    ASSERT_TRUE(openWindow(true));
    GLContextAttributes attributes;
    RefPtr<IGLContext> context = m_sdl->createGLContext(attributes);
    // Fails the test, with SDL's reason, when the server offers no OpenGL.
    ASSERT_TRUE(context) << "no OpenGL under Xvfb: " << SDL_GetError();
    EXPECT_TRUE(context->makeCurrent());
    // Xvfb has no swap control, so only the answer's existence is certain here.
    context->setSwapInterval(0);
    EXPECT_NE(context->getProcAddress("glClear"), nullptr);
    EXPECT_FALSE(context->isExtensionSupported("GL_VYK_no_such_extension"));
    EXPECT_TRUE(context->swapBuffers());
    int32_t width = 0;
    int32_t height = 0;
    ASSERT_TRUE(context->getDrawableSize(&width, &height));
    // The drawable matches the window's 640 x 480.
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);

    // A stencil buffer needs another visual: the window is made again in its place.
    const Uint32 oldId = m_sdl->getSdlWindowId();
    attributes.stencilBits = 8;
    RefPtr<IGLContext> stencil = m_sdl->createGLContext(attributes);
    ASSERT_TRUE(stencil) << SDL_GetError();
    // A new id shows the window was recreated.
    EXPECT_NE(m_sdl->getSdlWindowId(), oldId);
    EXPECT_FALSE(context->makeCurrent()) << "the old context lost its window";
    EXPECT_FALSE(context->swapBuffers());
    EXPECT_FALSE(context->setSwapInterval(1));
    EXPECT_TRUE(stencil->makeCurrent());
    int stencilBits = 0;
    SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &stencilBits);
    EXPECT_GE(stencilBits, 8);
    // Dropping the dead context leaves the new one working.
    context.release();
    EXPECT_TRUE(stencil->swapBuffers());

    // Destroying the window leaves the stencil context unable to swap as well.
    m_sdl->destroyWindow();
    EXPECT_FALSE(stencil->swapBuffers());
}

TEST_F(SdlPlatformBackendTest, PollHookRunsWhenPollingAndWaiting) {
    ASSERT_TRUE(openWindow(false));
    drain();
    int calls = 0;
    m_sdl->setPollHook([&calls] { ++calls; });
    PlatformMessage message;
    // A zero timeout returns at once with no message but still runs the hook at least once.
    EXPECT_FALSE(m_sdl->waitMessage(&message, 0));
    EXPECT_GE(calls, 1);
    const int before = calls;
    EXPECT_FALSE(m_sdl->pollMessage(&message));
    // Each poll runs the hook exactly once.
    EXPECT_EQ(calls, before + 1);
    // An empty function clears the hook before the lambda's captured calls goes out of scope.
    m_sdl->setPollHook({});
}

}  // namespace
}  // namespace vyk
