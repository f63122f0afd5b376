/*
 * Maps SDL key events to Windows virtual-key numbers, and to the control characters Windows' key
 * translation would give. virtualKeyFromSdl tries the checks in a fixed order: the letter and
 * digit keycode ranges, the function-key ranges, the keypad table (which picks a column by Num
 * Lock), the general key table and, last, the physical scancode. The first match wins, so a later
 * table is reached only for keycodes that no earlier check claims. isExtendedSdlKey and
 * controlCharacterForKey are separate lookups. None of the three functions keeps state; they read
 * only constant tables.
 */
#include "engine/platform/sdl/KeyTable.h"

#include "engine/platform/VirtualKeys.h"

namespace vyk {

namespace {

// One keycode and the virtual key it stands for. Several keycodes can share a virtual key, such as
// both Shift keys, or Return and keypad Enter.
struct KeyRow {
    SDL_Keycode keycode;
    int32_t virtualKey;
};

// Searched front to back, only for keycodes outside the letter, digit, function-key and keypad
// ranges. The keypad digits and keypad period therefore never reach this table.
constexpr KeyRow kKeyRows[] = {
    {SDLK_BACKSPACE, kVkBack},
    {SDLK_TAB, kVkTab},
    {SDLK_CLEAR, kVkClear},
    {SDLK_RETURN, kVkReturn},
    {SDLK_RETURN2, kVkReturn},
    {SDLK_KP_ENTER, kVkReturn},
    {SDLK_LSHIFT, kVkShift},
    {SDLK_RSHIFT, kVkShift},
    {SDLK_LCTRL, kVkControl},
    {SDLK_RCTRL, kVkControl},
    {SDLK_LALT, kVkMenu},
    {SDLK_RALT, kVkMenu},
    {SDLK_MODE, kVkMenu},
    {SDLK_PAUSE, kVkPause},
    {SDLK_CAPSLOCK, kVkCapital},
    {SDLK_ESCAPE, kVkEscape},
    {SDLK_SPACE, kVkSpace},
    {SDLK_PAGEUP, kVkPrior},
    {SDLK_PAGEDOWN, kVkNext},
    {SDLK_END, kVkEnd},
    {SDLK_HOME, kVkHome},
    {SDLK_LEFT, kVkLeft},
    {SDLK_UP, kVkUp},
    {SDLK_RIGHT, kVkRight},
    {SDLK_DOWN, kVkDown},
    {SDLK_SELECT, kVkSelect},
    {SDLK_EXECUTE, kVkExecute},
    {SDLK_PRINTSCREEN, kVkSnapshot},
    {SDLK_INSERT, kVkInsert},
    {SDLK_DELETE, kVkDelete},
    {SDLK_HELP, kVkHelp},
    {SDLK_LGUI, kVkLWin},
    {SDLK_RGUI, kVkRWin},
    {SDLK_APPLICATION, kVkApps},
    {SDLK_MENU, kVkApps},
    {SDLK_SLEEP, kVkSleep},
    {SDLK_KP_MULTIPLY, kVkMultiply},
    {SDLK_KP_PLUS, kVkAdd},
    {SDLK_KP_COMMA, kVkSeparator},
    {SDLK_KP_MINUS, kVkSubtract},
    {SDLK_KP_DIVIDE, kVkDivide},
    {SDLK_NUMLOCKCLEAR, kVkNumLock},
    {SDLK_SCROLLLOCK, kVkScroll},
    {SDLK_AC_BACK, kVkBrowserBack},
    {SDLK_AC_FORWARD, kVkBrowserForward},
    {SDLK_AC_REFRESH, kVkBrowserRefresh},
    {SDLK_AC_STOP, kVkBrowserStop},
    {SDLK_AC_SEARCH, kVkBrowserSearch},
    {SDLK_AC_BOOKMARKS, kVkBrowserFavorites},
    {SDLK_AC_HOME, kVkBrowserHome},
    {SDLK_AUDIOMUTE, kVkVolumeMute},
    {SDLK_VOLUMEDOWN, kVkVolumeDown},
    {SDLK_VOLUMEUP, kVkVolumeUp},
    {SDLK_AUDIONEXT, kVkMediaNextTrack},
    {SDLK_AUDIOPREV, kVkMediaPrevTrack},
    {SDLK_AUDIOSTOP, kVkMediaStop},
    {SDLK_AUDIOPLAY, kVkMediaPlayPause},
    {SDLK_MAIL, kVkLaunchMail},
    {SDLK_MEDIASELECT, kVkLaunchMediaSelect},
    {SDLK_SEMICOLON, kVkOem1},
    {SDLK_EQUALS, kVkOemPlus},
    {SDLK_PLUS, kVkOemPlus},
    {SDLK_COMMA, kVkOemComma},
    {SDLK_MINUS, kVkOemMinus},
    {SDLK_PERIOD, kVkOemPeriod},
    {SDLK_SLASH, kVkOem2},
    {SDLK_BACKQUOTE, kVkOem3},
    {SDLK_LEFTBRACKET, kVkOem4},
    {SDLK_BACKSLASH, kVkOem5},
    {SDLK_RIGHTBRACKET, kVkOem6},
    {SDLK_QUOTE, kVkOem7},
    {SDLK_LESS, kVkOem102},
};

// Keypad keys: the number with Num Lock on, the navigation key with it off.
struct KeypadRow {
    SDL_Keycode keycode;
    int32_t withNumLock;
    int32_t withoutNumLock;
};

// kVkNumpad0 + n assumes the keypad virtual keys are consecutive. For example, SDLK_KP_7 gives
// kVkNumpad0 + 7 with Num Lock on and kVkHome with it off.
constexpr KeypadRow kKeypadRows[] = {
    {SDLK_KP_0, kVkNumpad0 + 0, kVkInsert},  {SDLK_KP_1, kVkNumpad0 + 1, kVkEnd},
    {SDLK_KP_2, kVkNumpad0 + 2, kVkDown},    {SDLK_KP_3, kVkNumpad0 + 3, kVkNext},
    {SDLK_KP_4, kVkNumpad0 + 4, kVkLeft},    {SDLK_KP_5, kVkNumpad0 + 5, kVkClear},
    {SDLK_KP_6, kVkNumpad0 + 6, kVkRight},   {SDLK_KP_7, kVkNumpad0 + 7, kVkHome},
    {SDLK_KP_8, kVkNumpad0 + 8, kVkUp},      {SDLK_KP_9, kVkNumpad0 + 9, kVkPrior},
    {SDLK_KP_PERIOD, kVkDecimal, kVkDelete},
};

// Position on a US keyboard, for layout characters with no key number of their own.
struct ScancodeRow {
    SDL_Scancode scancode;
    int32_t virtualKey;
};

// Reached only when the keycode matched nothing. A layout character such as an accented letter
// then gets the key of its physical position: the key at SDL_SCANCODE_SEMICOLON gives kVkOem1
// whatever it types.
constexpr ScancodeRow kScancodeRows[] = {
    {SDL_SCANCODE_MINUS, kVkOemMinus},
    {SDL_SCANCODE_EQUALS, kVkOemPlus},
    {SDL_SCANCODE_LEFTBRACKET, kVkOem4},
    {SDL_SCANCODE_RIGHTBRACKET, kVkOem6},
    {SDL_SCANCODE_BACKSLASH, kVkOem5},
    {SDL_SCANCODE_NONUSHASH, kVkOem5},
    {SDL_SCANCODE_SEMICOLON, kVkOem1},
    {SDL_SCANCODE_APOSTROPHE, kVkOem7},
    {SDL_SCANCODE_GRAVE, kVkOem3},
    {SDL_SCANCODE_COMMA, kVkOemComma},
    {SDL_SCANCODE_PERIOD, kVkOemPeriod},
    {SDL_SCANCODE_SLASH, kVkOem2},
    {SDL_SCANCODE_NONUSBACKSLASH, kVkOem102},
};

// Letters and digits are mapped by position: SDL_SCANCODE_C gives 'A' + 2 = 'C'. SDL numbers the
// digit row 1..9 and then 0, so 0 is checked apart from the range. A position with no table entry
// gives 0.
int32_t virtualKeyFromScancode(SDL_Scancode scancode) {
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
        return 'A' + (scancode - SDL_SCANCODE_A);
    }
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) {
        return '1' + (scancode - SDL_SCANCODE_1);
    }
    if (scancode == SDL_SCANCODE_0) return '0';
    for (const ScancodeRow& row : kScancodeRows) {
        if (row.scancode == scancode) return row.virtualKey;
    }
    return 0;
}

}  // namespace

int32_t virtualKeyFromSdl(SDL_Keycode keycode, SDL_Scancode scancode, bool numLock) {
    // Lowercase keycodes map to uppercase virtual keys: SDLK_q gives 'A' + 16 = 'Q'. Digit
    // keycodes already equal their ASCII characters, and those are the virtual keys.
    if (keycode >= SDLK_a && keycode <= SDLK_z) return 'A' + (keycode - SDLK_a);
    if (keycode >= SDLK_0 && keycode <= SDLK_9) return keycode;
    if (keycode >= SDLK_F1 && keycode <= SDLK_F12) return kVkF1 + (keycode - SDLK_F1);
    // F13 and above continue after F12: SDLK_F15 gives kVkF1 + 12 + 2 = kVkF1 + 14.
    if (keycode >= SDLK_F13 && keycode <= SDLK_F24) return kVkF1 + 12 + (keycode - SDLK_F13);
    // The keypad is checked before the general table so that Num Lock can choose between the
    // number and the navigation key.
    for (const KeypadRow& row : kKeypadRows) {
        if (row.keycode == keycode) return numLock ? row.withNumLock : row.withoutNumLock;
    }
    for (const KeyRow& row : kKeyRows) {
        if (row.keycode == keycode) return row.virtualKey;
    }
    return virtualKeyFromScancode(scancode);
}

bool isExtendedSdlKey(SDL_Keycode keycode) {
    switch (keycode) {
        case SDLK_RCTRL:
        case SDLK_RALT:
        case SDLK_INSERT:
        case SDLK_DELETE:
        case SDLK_HOME:
        case SDLK_END:
        case SDLK_PAGEUP:
        case SDLK_PAGEDOWN:
        case SDLK_LEFT:
        case SDLK_RIGHT:
        case SDLK_UP:
        case SDLK_DOWN:
        case SDLK_KP_ENTER:
        case SDLK_KP_DIVIDE:
        case SDLK_NUMLOCKCLEAR:
        case SDLK_PRINTSCREEN:
        case SDLK_LGUI:
        case SDLK_RGUI:
        case SDLK_APPLICATION:
            return true;
        default:
            return false;
    }
}

char16_t controlCharacterForKey(int32_t virtualKey, bool control, bool alt) {
    switch (virtualKey) {
        case kVkBack:
            return control ? u'\x7F' : u'\b';
        case kVkTab:
            return control ? 0 : u'\t';
        case kVkReturn:
            return control ? u'\n' : u'\r';
        case kVkEscape:
            return u'\x1B';
        default:
            break;
    }
    // The letter's position in the alphabet: Control+C gives 'C' - 'A' + 1 = 3. Tab with Control
    // gives 0 above, so that key carries no character.
    if (control && !alt && virtualKey >= 'A' && virtualKey <= 'Z') {
        return static_cast<char16_t>(virtualKey - 'A' + 1);
    }
    return 0;
}

}  // namespace vyk
