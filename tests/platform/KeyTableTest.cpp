/*
 * Tests how SDL keys are turned into Windows virtual-key numbers, which keys count as extended,
 * and which control characters a key combination types. The first test feeds keycode, scancode and
 * Num Lock state to virtualKeyFromSdl and compares the number returned. The second checks
 * isExtendedSdlKey. The third checks controlCharacterForKey with the Control and Alt states. Each
 * table test keeps looping after a failure and names the failing row.
 */
#include "engine/platform/sdl/KeyTable.h"

#include <gtest/gtest.h>

#include "engine/platform/VirtualKeys.h"

namespace vyk {
namespace {

// F1 to F24 run without a gap from 112 to 135, so F13 follows F12's 123 with 124. Keypad Enter
// gives the same 13 as Return; only isExtendedSdlKey in the next test tells the two apart.
TEST(KeyTableTest, MapsSdlKeysToWindowsNumbers) {
    struct Row {
        SDL_Keycode keycode;
        SDL_Scancode scancode;
        // Only the keypad rows ever set this to false; every other row keeps Num Lock on.
        bool numLock;
        int32_t expected;
    };
    // With Num Lock off, keypad keys report the navigation number their key also carries: KP_7
    // gives 36 like Home, and KP_PERIOD gives 46 like Delete. KP_MINUS gives 109 with Num Lock off
    // too.
    const Row rows[] = {
        // The numbers the game compares against.
        {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, true, 8},
        {SDLK_TAB, SDL_SCANCODE_TAB, true, 9},
        {SDLK_RETURN, SDL_SCANCODE_RETURN, true, 13},
        {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, true, 13},
        {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, true, 27},
        {SDLK_SPACE, SDL_SCANCODE_SPACE, true, 32},
        {SDLK_END, SDL_SCANCODE_END, true, 35},
        {SDLK_HOME, SDL_SCANCODE_HOME, true, 36},
        {SDLK_LEFT, SDL_SCANCODE_LEFT, true, 37},
        {SDLK_UP, SDL_SCANCODE_UP, true, 38},
        {SDLK_RIGHT, SDL_SCANCODE_RIGHT, true, 39},
        {SDLK_DOWN, SDL_SCANCODE_DOWN, true, 40},
        {SDLK_DELETE, SDL_SCANCODE_DELETE, true, 46},
        {SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, true, 107},
        {SDLK_F1, SDL_SCANCODE_F1, true, 112},
        {SDLK_F2, SDL_SCANCODE_F2, true, 113},
        {SDLK_F12, SDL_SCANCODE_F12, true, 123},
        {SDLK_F13, SDL_SCANCODE_F13, true, 124},
        {SDLK_F24, SDL_SCANCODE_F24, true, 135},
        // Letters upper case, digits as they are, whatever Shift does.
        {SDLK_a, SDL_SCANCODE_A, true, 'A'},
        {SDLK_z, SDL_SCANCODE_Z, true, 'Z'},
        {SDLK_0, SDL_SCANCODE_0, true, '0'},
        {SDLK_9, SDL_SCANCODE_9, true, '9'},
        // Modifiers without left and right.
        {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, true, 16},
        {SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, true, 16},
        {SDLK_RCTRL, SDL_SCANCODE_RCTRL, true, 17},
        {SDLK_LALT, SDL_SCANCODE_LALT, true, 18},
        // The keypad follows Num Lock.
        {SDLK_KP_7, SDL_SCANCODE_KP_7, true, 103},
        {SDLK_KP_7, SDL_SCANCODE_KP_7, false, 36},
        {SDLK_KP_0, SDL_SCANCODE_KP_0, false, 45},
        {SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, true, 110},
        {SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, false, 46},
        {SDLK_KP_MINUS, SDL_SCANCODE_KP_MINUS, false, 109},
        // Punctuation on a US keyboard.
        {SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, true, 186},
        {SDLK_EQUALS, SDL_SCANCODE_EQUALS, true, 187},
        {SDLK_MINUS, SDL_SCANCODE_MINUS, true, 189},
        {SDLK_QUOTE, SDL_SCANCODE_APOSTROPHE, true, 222},
        // Layout letters without a number use the key's position: a French 'é' on the 2 key,
        // a Russian letter on the A key.
        {0xE9, SDL_SCANCODE_2, true, '2'},
        {0x0444, SDL_SCANCODE_A, true, 'A'},
        // An AZERTY 'a' on the Q position keeps its layout letter.
        {SDLK_a, SDL_SCANCODE_Q, true, 'A'},
        // Nothing known.
        {0x1234, SDL_SCANCODE_UNKNOWN, true, 0},
    };
    // EXPECT_EQ rather than ASSERT_EQ, so one bad row does not hide the rows after it; the
    // streamed text identifies the row that failed.
    for (const Row& row : rows) {
        EXPECT_EQ(virtualKeyFromSdl(row.keycode, row.scancode, row.numLock), row.expected)
            << "keycode " << row.keycode << " scancode " << row.scancode << " numLock "
            << row.numLock;
    }
}

// Right Alt and the arrow and Delete keys are extended, while Left Alt, Return and the keypad
// digits are not. This is what separates keys that share a virtual-key number.
TEST(KeyTableTest, ExtendedKeysAreTheNavigationBlockNotTheKeypad) {
    EXPECT_TRUE(isExtendedSdlKey(SDLK_KP_ENTER));
    EXPECT_TRUE(isExtendedSdlKey(SDLK_LEFT));
    EXPECT_TRUE(isExtendedSdlKey(SDLK_DELETE));
    EXPECT_TRUE(isExtendedSdlKey(SDLK_RALT));
    EXPECT_FALSE(isExtendedSdlKey(SDLK_RETURN));
    EXPECT_FALSE(isExtendedSdlKey(SDLK_LALT));
    EXPECT_FALSE(isExtendedSdlKey(SDLK_KP_7));
    EXPECT_FALSE(isExtendedSdlKey(SDLK_a));
}

// Backspace types 8, or 127 with Control. Return types 13, or 10 with Control. Control plus a
// letter types the letter's place in the alphabet: 'A' gives 1 and 'Z' gives 26. A result of 0
// means no control character, as for a plain letter, a digit or Delete.
TEST(KeyTableTest, ControlCharactersAsWindowsTypesThem) {
    struct Row {
        int32_t virtualKey;
        bool control;
        bool alt;
        char16_t expected;
    };
    const Row rows[] =
        {
            {kVkBack, false, false, 8},    {kVkBack, true, false, 127},
            {kVkTab, false, false, 9},     {kVkReturn, false, false, 13},
            {kVkReturn, false, true, 13},  {kVkReturn, true, false, 10},
            {kVkEscape, false, false, 27}, {'A', true, false, 1},
            {'Z', true, false, 26},        {'A', false, false, 0},
            {'A', true, true, 0},  // Control+Alt is AltGr: its text comes from the layout
            {'1', true, false, 0},         {kVkDelete, false, false, 0},
        };
    // Each row calls controlCharacterForKey with its Control and Alt state and compares the UTF-16
    // unit returned.
    for (const Row& row : rows) {
        EXPECT_EQ(controlCharacterForKey(row.virtualKey, row.control, row.alt), row.expected)
            << "key " << row.virtualKey << " control " << row.control << " alt " << row.alt;
    }
}

}  // namespace
}  // namespace vyk
