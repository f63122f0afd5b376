/*
 * Checks SdlEventTranslator one SDL event at a time, with no window or SDL video behind it. Small
 * builders fill SDL_Event unions for key, text, window, button and wheel events. The fixture feeds
 * a list of them through translate the way the backend does: each event goes in with the one after
 * it, and that one is skipped whenever translate reports it merged it. The translator keeps state
 * between calls, such as the characters of held keys and the buttons it reported pressed. The
 * tests therefore depend on event order within one run and on a window snapshot (id, modifiers,
 * minimized flag, desktop mode) that a test may change between runs.
 */
#include "engine/platform/sdl/SdlEventTranslator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <vector>

#include "engine/platform/VirtualKeys.h"

namespace vyk {
namespace {

// The id given to the fixture's window snapshot and stamped on every built event by default; tests
// use kWindowId + 1 for events of a foreign window.
constexpr Uint32 kWindowId = 7;

// Builds a key event for the fixture's window; the pressed or released state follows from the
// type, and repeat marks an auto-repeated press such as Alt+Enter held down.
SDL_Event keyEvent(Uint32 type, SDL_Keycode sym, SDL_Scancode scancode, Uint16 mod = KMOD_NONE,
                   bool repeat = false) {
    SDL_Event event{};
    event.key.type = type;
    event.key.windowID = kWindowId;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.sym = sym;
    event.key.keysym.scancode = scancode;
    event.key.keysym.mod = mod;
    return event;
}

SDL_Event textEvent(const char* utf8, Uint32 windowId = kWindowId) {
    SDL_Event event{};
    event.text.type = SDL_TEXTINPUT;
    event.text.windowID = windowId;
    // Copies one byte less than the buffer holds, so the last byte stays zero from the
    // value-initialised event and the text is always terminated.
    std::strncpy(event.text.text, utf8, sizeof event.text.text - 1);
    return event;
}

SDL_Event windowEvent(Uint8 kind, Sint32 data1 = 0, Sint32 data2 = 0, Uint32 windowId = kWindowId) {
    SDL_Event event{};
    event.window.type = SDL_WINDOWEVENT;
    event.window.windowID = windowId;
    event.window.event = kind;
    event.window.data1 = data1;
    event.window.data2 = data2;
    return event;
}

SDL_Event buttonEvent(Uint32 type, Uint8 button, Sint32 x, Sint32 y) {
    SDL_Event event{};
    event.button.type = type;
    event.button.windowID = kWindowId;
    event.button.button = button;
    event.button.x = x;
    event.button.y = y;
    return event;
}

// The pointer position is fixed at 33, 44, which WheelInWindowsUnits expects back as the message's
// x and y; preciseY is set apart from y so a row can tell which of the two the translator uses.
SDL_Event wheelEvent(Sint32 y, float preciseY, Uint32 direction, Sint32 x = 0) {
    SDL_Event event{};
    event.wheel.type = SDL_MOUSEWHEEL;
    event.wheel.windowID = kWindowId;
    event.wheel.x = x;
    event.wheel.y = y;
    event.wheel.preciseX = static_cast<float>(x);
    event.wheel.preciseY = preciseY;
    event.wheel.direction = direction;
    event.wheel.mouseX = 33;
    event.wheel.mouseY = 44;
    return event;
}

// Feeds events the way the backend does: each with the one after it, skipping a merged one.
class TranslatorTest : public ::testing::Test {
protected:
    // Most tests need only windowId; the 1280 x 1024 x 32 desktop mode is what DisplayChange
    // messages are expected to report.
    TranslatorTest() {
        m_window.windowId = kWindowId;
        m_window.desktopMode.width = 1280;
        m_window.desktopMode.height = 1024;
        m_window.desktopMode.bits = 32;
    }

    // Returns every message produced, in order; m_translator and m_window persist across calls, so
    // a second run in the same test sees state left by the first.
    std::vector<PlatformMessage> run(const std::vector<SDL_Event>& events) {
        std::deque<PlatformMessage> out;
        for (size_t i = 0; i < events.size(); ++i) {
            const SDL_Event* next = i + 1 < events.size() ? &events[i + 1] : nullptr;
            // A true result means translate also used next (a text event folded into the key
            // press), so the index skips it; otherwise next is translated on its own in the
            // following round.
            if (m_translator.translate(events[i], next, m_window, out)) ++i;
        }
        return {out.begin(), out.end()};
    }

    SdlEventTranslator m_translator;
    SdlWindowSnapshot m_window;
};

// Compares the character as an int so a failure prints the code unit's number rather than a raw
// char16_t.
void expectKey(const PlatformMessage& message, PlatformMessageType type, int32_t virtualKey,
               char16_t character) {
    EXPECT_EQ(message.type, type) << getPlatformMessageTypeName(message.type);
    EXPECT_EQ(message.virtualKey, virtualKey);
    EXPECT_EQ(static_cast<int>(message.character), static_cast<int>(character));
}

TEST_F(TranslatorTest, KeyPressTakesItsTextAndTheReleaseRepeatsIt) {
    const auto messages = run({keyEvent(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A, KMOD_LSHIFT),
                               textEvent("A"), keyEvent(SDL_KEYDOWN, SDLK_b, SDL_SCANCODE_B),
                               textEvent("b"), keyEvent(SDL_KEYUP, SDLK_a, SDL_SCANCODE_A),
                               keyEvent(SDL_KEYUP, SDLK_b, SDL_SCANCODE_B)});
    // Six events give four messages because each key press swallowed the text event right after
    // it. Each release repeats its press's character but carries its own modifiers, so shift is
    // off on the first release. The virtual key is the upper-case letter whatever the text, giving
    // 'B' with character 'b'.
    ASSERT_EQ(messages.size(), 4u);
    expectKey(messages[0], PlatformMessageType::KeyDown, 'A', u'A');
    EXPECT_TRUE(messages[0].modifiers.shift);
    EXPECT_FALSE(messages[0].modifiers.control);
    EXPECT_FALSE(messages[0].system);
    expectKey(messages[1], PlatformMessageType::KeyDown, 'B', u'b');
    expectKey(messages[2], PlatformMessageType::KeyUp, 'A', u'A');
    EXPECT_FALSE(messages[2].modifiers.shift);
    expectKey(messages[3], PlatformMessageType::KeyUp, 'B', u'b');
}

TEST_F(TranslatorTest, EnterAndAltEnter) {
    const auto messages =
        run({keyEvent(SDL_KEYDOWN, SDLK_RETURN, SDL_SCANCODE_RETURN),
             keyEvent(SDL_KEYDOWN, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT),
             keyEvent(SDL_KEYDOWN, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT, true),
             keyEvent(SDL_KEYDOWN, SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KMOD_LALT),
             keyEvent(SDL_KEYDOWN, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT | KMOD_LCTRL)});
    // None of the presses is followed by text, so each character comes from the key alone.
    ASSERT_EQ(messages.size(), 5u);
    // Plain Enter: an ordinary key with its carriage return.
    expectKey(messages[0], PlatformMessageType::KeyDown, kVkReturn, u'\r');
    EXPECT_FALSE(messages[0].system);
    EXPECT_FALSE(messages[0].modifiers.alt);
    // Alt+Enter: a system key, first press, not extended.
    EXPECT_TRUE(messages[1].system);
    EXPECT_TRUE(messages[1].modifiers.alt);
    EXPECT_FALSE(messages[1].repeat);
    EXPECT_FALSE(messages[1].extended);
    // Held down: repeats are marked.
    EXPECT_TRUE(messages[2].repeat);
    // Keypad Enter is extended.
    EXPECT_TRUE(messages[3].system);
    EXPECT_TRUE(messages[3].extended);
    // With Control too it is no system key.
    EXPECT_FALSE(messages[4].system);
}

TEST_F(TranslatorTest, AltItselfIsASystemKeyBothWays) {
    const auto messages = run({keyEvent(SDL_KEYDOWN, SDLK_LALT, SDL_SCANCODE_LALT, KMOD_LALT),
                               keyEvent(SDL_KEYUP, SDLK_LALT, SDL_SCANCODE_LALT)});
    // The release carries no modifier in its event yet is still a system key, reported as kVkMenu.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_TRUE(messages[0].system);
    EXPECT_TRUE(messages[1].system);
    EXPECT_EQ(messages[1].virtualKey, kVkMenu);
}

TEST_F(TranslatorTest, TextWithoutAKeyComesAsVirtualKeyZero) {
    // Text with no key before it takes its modifiers from the window snapshot.
    m_window.modifiers.shift = true;
    // U+00E9 and U+1F600 (a surrogate pair in UTF-16).
    const auto messages = run({textEvent("\xC3\xA9\xF0\x9F\x98\x80")});
    // Each UTF-16 code unit becomes its own KeyDown with virtual key 0: one for the first code
    // point, then high and low surrogate for the second.
    ASSERT_EQ(messages.size(), 3u);
    expectKey(messages[0], PlatformMessageType::KeyDown, 0, u'\u00E9');
    expectKey(messages[1], PlatformMessageType::KeyDown, 0, char16_t{0xD83D});
    expectKey(messages[2], PlatformMessageType::KeyDown, 0, char16_t{0xDE00});
    EXPECT_TRUE(messages[0].modifiers.shift);
}

TEST_F(TranslatorTest, KeyTypingSeveralUnitsKeepsTheRest) {
    const auto messages =
        run({keyEvent(SDL_KEYDOWN, SDLK_e, SDL_SCANCODE_E), textEvent("e\xCC\x81")});
    // The key takes only the first UTF-16 unit of its text; the leftover U+0301 follows as a
    // key-less KeyDown with virtual key 0.
    ASSERT_EQ(messages.size(), 2u);
    expectKey(messages[0], PlatformMessageType::KeyDown, 'E', u'e');
    expectKey(messages[1], PlatformMessageType::KeyDown, 0, u'\u0301');
}

TEST_F(TranslatorTest, ControlLetterIsItsControlCharacterAndLeavesLaterText) {
    const auto messages =
        run({keyEvent(SDL_KEYDOWN, SDLK_c, SDL_SCANCODE_C, KMOD_LCTRL), textEvent("x")});
    // With Control held the character is the letter's control code, 3 for C (its place in the
    // alphabet), and the following text is not merged but comes as its own virtual-key-0 message.
    ASSERT_EQ(messages.size(), 2u);
    expectKey(messages[0], PlatformMessageType::KeyDown, 'C', char16_t{3});
    EXPECT_TRUE(messages[0].modifiers.control);
    expectKey(messages[1], PlatformMessageType::KeyDown, 0, u'x');
}

TEST_F(TranslatorTest, TextOfAnotherWindowIsNeitherMergedNorKept) {
    const auto messages =
        run({keyEvent(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A), textEvent("a", kWindowId + 1)});
    // Text stamped with another window id is neither taken by the key, which keeps character 0,
    // nor emitted on its own.
    ASSERT_EQ(messages.size(), 1u);
    expectKey(messages[0], PlatformMessageType::KeyDown, 'A', 0);
}

TEST_F(TranslatorTest, MouseButtonsMoveAndWheel) {
    SDL_Event motion{};
    motion.motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = kWindowId;
    motion.motion.x = -5;
    motion.motion.y = 300;
    // Motion becomes MouseMove with the event's coordinates, negative ones included; the X1 button
    // yields nothing, so eight events give seven messages.
    const auto messages = run({
        motion,
        buttonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 2),
        buttonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 3, 4),
        buttonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 5, 6),
        buttonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 7, 8),  // no message
        buttonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 9, 10),
        buttonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 11, 12),
        buttonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE, 13, 14),
    });
    struct Expected {
        PlatformMessageType type;
        MouseButton button;
        int32_t x;
        int32_t y;
    };
    const Expected expected[] = {
        {PlatformMessageType::MouseMove, MouseButton::Left, -5, 300},
        {PlatformMessageType::MouseButtonDown, MouseButton::Left, 1, 2},
        {PlatformMessageType::MouseButtonDown, MouseButton::Right, 3, 4},
        {PlatformMessageType::MouseButtonDown, MouseButton::Middle, 5, 6},
        {PlatformMessageType::MouseButtonUp, MouseButton::Left, 9, 10},
        {PlatformMessageType::MouseButtonUp, MouseButton::Right, 11, 12},
        {PlatformMessageType::MouseButtonUp, MouseButton::Middle, 13, 14},
    };
    ASSERT_EQ(messages.size(), std::size(expected));
    for (size_t i = 0; i < messages.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(messages[i].type, expected[i].type);
        if (expected[i].type != PlatformMessageType::MouseMove) {
            EXPECT_EQ(messages[i].button, expected[i].button);
        }
        EXPECT_EQ(messages[i].x, expected[i].x);
        EXPECT_EQ(messages[i].y, expected[i].y);
    }
}

TEST_F(TranslatorTest, WheelInWindowsUnits) {
    struct Row {
        SDL_Event event;
        int32_t delta;  // 0: no message
    };
    // Deltas are 120 per notch and follow preciseY when it is non-zero: 0.5 gives 0.5 * 120 = 60,
    // while y = 2 with preciseY 0 falls back to y, 2 * 120 = 240. A flipped direction negates the
    // sign, and a purely sideways scroll gives no message.
    const Row rows[] = {
        {wheelEvent(1, 1.0f, SDL_MOUSEWHEEL_NORMAL), 120},     // away from the user
        {wheelEvent(-1, -1.0f, SDL_MOUSEWHEEL_NORMAL), -120},  // towards the user
        {wheelEvent(1, 1.0f, SDL_MOUSEWHEEL_FLIPPED), -120},
        {wheelEvent(0, 0.5f, SDL_MOUSEWHEEL_NORMAL), 60},
        {wheelEvent(2, 0.0f, SDL_MOUSEWHEEL_NORMAL), 240},   // no precise value reported
        {wheelEvent(0, 0.0f, SDL_MOUSEWHEEL_NORMAL, 1), 0},  // sideways only
    };
    for (const Row& row : rows) {
        const auto messages = run({row.event});
        if (row.delta == 0) {
            EXPECT_TRUE(messages.empty());
            continue;
        }
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].type, PlatformMessageType::MouseWheel);
        EXPECT_EQ(messages[0].wheelDelta, row.delta);
        EXPECT_EQ(messages[0].x, 33);
        EXPECT_EQ(messages[0].y, 44);
    }
}

TEST_F(TranslatorTest, WindowEvents) {
    struct Row {
        Uint8 event;
        PlatformMessageType type;  // None: no message
    };
    // Shown, maximized and restored all map to Restored; only SIZE_CHANGED, checked below, gives
    // Resized, while RESIZED, ENTER and LEAVE produce nothing.
    const Row rows[] = {
        {SDL_WINDOWEVENT_SHOWN, PlatformMessageType::Restored},
        {SDL_WINDOWEVENT_HIDDEN, PlatformMessageType::Hidden},
        {SDL_WINDOWEVENT_EXPOSED, PlatformMessageType::Paint},
        {SDL_WINDOWEVENT_MINIMIZED, PlatformMessageType::Minimized},
        {SDL_WINDOWEVENT_MAXIMIZED, PlatformMessageType::Restored},
        {SDL_WINDOWEVENT_RESTORED, PlatformMessageType::Restored},
        {SDL_WINDOWEVENT_CLOSE, PlatformMessageType::CloseRequest},
        {SDL_WINDOWEVENT_RESIZED, PlatformMessageType::None},
        {SDL_WINDOWEVENT_ENTER, PlatformMessageType::None},
        {SDL_WINDOWEVENT_LEAVE, PlatformMessageType::None},
    };
    for (const Row& row : rows) {
        const auto messages = run({windowEvent(row.event)});
        SCOPED_TRACE(static_cast<int>(row.event));
        if (row.type == PlatformMessageType::None) {
            EXPECT_TRUE(messages.empty());
        } else {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].type, row.type);
        }
    }

    // data1 and data2 become width and height for a size change and x and y for a move.
    const auto resized = run({windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 640, 480)});
    ASSERT_EQ(resized.size(), 1u);
    EXPECT_EQ(resized[0].type, PlatformMessageType::Resized);
    EXPECT_EQ(resized[0].width, 640);
    EXPECT_EQ(resized[0].height, 480);

    const auto moved = run({windowEvent(SDL_WINDOWEVENT_MOVED, -10, 20)});
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0].type, PlatformMessageType::Moved);
    EXPECT_EQ(moved[0].x, -10);
    EXPECT_EQ(moved[0].y, 20);

    // A display event has no window id, yet, like the window's own DISPLAY_CHANGED, it yields one
    // DisplayChange carrying the snapshot's desktop mode rather than anything from the event.
    SDL_Event display{};
    display.display.type = SDL_DISPLAYEVENT;
    for (const auto& messages :
         {run({windowEvent(SDL_WINDOWEVENT_DISPLAY_CHANGED, 1)}), run({display})}) {
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].type, PlatformMessageType::DisplayChange);
        EXPECT_EQ(messages[0].bits, 32);
        EXPECT_EQ(messages[0].width, 1280);
        EXPECT_EQ(messages[0].height, 1024);
    }

    // SDL_QUIT carries no window either and becomes Terminate.
    SDL_Event quit{};
    quit.quit.type = SDL_QUIT;
    const auto terminate = run({quit});
    ASSERT_EQ(terminate.size(), 1u);
    EXPECT_EQ(terminate[0].type, PlatformMessageType::Terminate);
}

TEST_F(TranslatorTest, FocusActivatesApplicationAndWindowInWindowsOrder) {
    // Gaining focus emits ApplicationActivate before WindowActivate, and losing it emits them in
    // the reverse order; the minimized flag on the loss comes from the snapshot set just before.
    auto messages = run({windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED)});
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].type, PlatformMessageType::ApplicationActivate);
    EXPECT_TRUE(messages[0].active);
    EXPECT_EQ(messages[1].type, PlatformMessageType::WindowActivate);
    EXPECT_TRUE(messages[1].active);
    EXPECT_FALSE(messages[1].minimized);

    m_window.minimized = true;
    messages = run({windowEvent(SDL_WINDOWEVENT_FOCUS_LOST)});
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].type, PlatformMessageType::WindowActivate);
    EXPECT_FALSE(messages[0].active);
    EXPECT_TRUE(messages[0].minimized);
    EXPECT_EQ(messages[1].type, PlatformMessageType::ApplicationActivate);
    EXPECT_FALSE(messages[1].active);
}

TEST_F(TranslatorTest, EventsOfOtherWindowsOrWithoutAWindowAreDropped) {
    const std::vector<SDL_Event> foreign = {windowEvent(SDL_WINDOWEVENT_CLOSE, 0, 0, kWindowId + 1),
                                            textEvent("q", kWindowId + 1)};
    EXPECT_TRUE(run(foreign).empty());

    // With id 0 in the snapshot, even events stamped with kWindowId are dropped.
    m_window.windowId = 0;
    EXPECT_TRUE(
        run({windowEvent(SDL_WINDOWEVENT_CLOSE), keyEvent(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A)})
            .empty());
}

TEST_F(TranslatorTest, FocusLossForgetsHeldKeysCharacters) {
    const auto messages =
        run({keyEvent(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A), textEvent("a"),
             windowEvent(SDL_WINDOWEVENT_FOCUS_LOST), keyEvent(SDL_KEYUP, SDLK_a, SDL_SCANCODE_A)});
    // Key down, the two focus-loss messages, then the key up, which no longer finds its press's
    // character and carries 0.
    ASSERT_EQ(messages.size(), 4u);
    expectKey(messages[3], PlatformMessageType::KeyUp, 'A', 0);
}

// A button held when the focus goes is let go: a release that still comes for it (SDL handing
// over the release it never saw, or the button let go over the window later) reports nothing,
// and the next press and release of it come through. A release of a button never reported
// pressed still comes through.
TEST_F(TranslatorTest, FocusLossLetsGoOfHeldButtons) {
    const auto messages = run({
        buttonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 2),
        windowEvent(SDL_WINDOWEVENT_FOCUS_LOST),
        buttonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 3, 4),   // let go: nothing
        buttonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 5, 6),  // never pressed: as it comes
        windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED),
        buttonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 7, 8),
        buttonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 9, 10),
    });
    std::vector<PlatformMessage> buttons;
    for (const PlatformMessage& message : messages)
        if (message.type == PlatformMessageType::MouseButtonDown ||
            message.type == PlatformMessageType::MouseButtonUp)
            buttons.push_back(message);
    ASSERT_EQ(buttons.size(), 4u);
    // Each message is identified by its x. The left press is at 1, the never-pressed right release
    // at 5, and the new click at 7 and 9. The left release at 3, coming after the focus loss let
    // go of the button, is missing.
    const int32_t xs[] = {1, 5, 7, 9};
    for (size_t i = 0; i < buttons.size(); ++i)
        EXPECT_EQ(buttons[i].x, xs[i]) << i;
    EXPECT_EQ(buttons[1].button, MouseButton::Right);
    EXPECT_EQ(buttons[2].type, PlatformMessageType::MouseButtonDown);
    EXPECT_EQ(buttons[3].type, PlatformMessageType::MouseButtonUp);
}

}  // namespace
}  // namespace vyk
