#pragma once

#include <SDL_keycode.h>

#include <cstdint>

namespace vyk {

// The Windows virtual-key number of an SDL key (VirtualKeys.h), 0 for keys without one. Letters
// and digits follow the keyboard layout like Windows does; a key whose layout character has no
// number of its own (an accented letter, a Cyrillic letter) gets the number of its position on a
// US keyboard. With Num Lock off the keypad gives the navigation keys, as on Windows.
int32_t virtualKeyFromSdl(SDL_Keycode keycode, SDL_Scancode scancode, bool numLock);

// Whether Windows flags the key as extended: right Control and Alt, the navigation block beside
// the main keys, keypad Enter and Divide, Num Lock, Print Screen and the Windows keys.
bool isExtendedSdlKey(SDL_Keycode keycode);

// The character Windows' key translation gives for keys that type no text through SDL:
// Backspace 8 (127 with Control), Tab 9, Enter 13 (10 with Control), Escape 27, and Control plus
// a letter 1..26 (not with Alt, which makes AltGr characters). 0 for every other key.
char16_t controlCharacterForKey(int32_t virtualKey, bool control, bool alt);

}  // namespace vyk
