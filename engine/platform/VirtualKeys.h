/*
 * Names the Windows virtual-key numbers carried in PlatformMessage::virtualKey, so key handling
 * compares against constants instead of bare numbers. Every backend translates its keys into these
 * same values, so they must keep the numbers Windows gives them.
 */
#pragma once

#include <cstdint>

namespace vyk {

// The Windows virtual-key numbers the game's input handling compares against. Letters and digits
// are their upper-case ASCII codes ('A' = 65, '0' = 48).
constexpr int32_t kVkBack = 8;
constexpr int32_t kVkTab = 9;
constexpr int32_t kVkClear = 12;
// With Alt held this is the one system key that reaches the window logic, as PlatformMessage's
// system flag describes.
constexpr int32_t kVkReturn = 13;
// Shift, Control and Alt here are the generic keys, not the left or right ones.
constexpr int32_t kVkShift = 16;
constexpr int32_t kVkControl = 17;
constexpr int32_t kVkMenu = 18;  // Alt
constexpr int32_t kVkPause = 19;
constexpr int32_t kVkCapital = 20;
constexpr int32_t kVkEscape = 27;
constexpr int32_t kVkSpace = 32;
constexpr int32_t kVkPrior = 33;  // Page Up
constexpr int32_t kVkNext = 34;   // Page Down
constexpr int32_t kVkEnd = 35;
constexpr int32_t kVkHome = 36;
constexpr int32_t kVkLeft = 37;
constexpr int32_t kVkUp = 38;
constexpr int32_t kVkRight = 39;
constexpr int32_t kVkDown = 40;
constexpr int32_t kVkSelect = 41;
constexpr int32_t kVkExecute = 43;
constexpr int32_t kVkSnapshot = 44;  // Print Screen
constexpr int32_t kVkInsert = 45;
constexpr int32_t kVkDelete = 46;
constexpr int32_t kVkHelp = 47;
// The ASCII digits (48 to 57) and upper-case letters (65 to 90) fill the gap between kVkHelp and
// kVkLWin.
constexpr int32_t kVkLWin = 91;
constexpr int32_t kVkRWin = 92;
constexpr int32_t kVkApps = 93;
constexpr int32_t kVkSleep = 95;
// The keypad digits run from 96 to 105, ending just below kVkMultiply at 106.
constexpr int32_t kVkNumpad0 = 96;  // to kVkNumpad0 + 9
constexpr int32_t kVkMultiply = 106;
constexpr int32_t kVkAdd = 107;
constexpr int32_t kVkSeparator = 108;
constexpr int32_t kVkSubtract = 109;
constexpr int32_t kVkDecimal = 110;
constexpr int32_t kVkDivide = 111;
// F1 to F24 run from 112 to 135, so kVkF2 is kVkF1 + 1 and kVkF10 is kVkF1 + 9.
constexpr int32_t kVkF1 = 112;  // to kVkF1 + 23 (F24)
constexpr int32_t kVkF2 = 113;
// F10 arrives with the system flag set even without Alt.
constexpr int32_t kVkF10 = 121;
constexpr int32_t kVkNumLock = 144;
constexpr int32_t kVkScroll = 145;
constexpr int32_t kVkBrowserBack = 166;
constexpr int32_t kVkBrowserForward = 167;
constexpr int32_t kVkBrowserRefresh = 168;
constexpr int32_t kVkBrowserStop = 169;
constexpr int32_t kVkBrowserSearch = 170;
constexpr int32_t kVkBrowserFavorites = 171;
constexpr int32_t kVkBrowserHome = 172;
constexpr int32_t kVkVolumeMute = 173;
constexpr int32_t kVkVolumeDown = 174;
constexpr int32_t kVkVolumeUp = 175;
constexpr int32_t kVkMediaNextTrack = 176;
constexpr int32_t kVkMediaPrevTrack = 177;
constexpr int32_t kVkMediaStop = 178;
constexpr int32_t kVkMediaPlayPause = 179;
constexpr int32_t kVkLaunchMail = 180;
constexpr int32_t kVkLaunchMediaSelect = 181;
// The Oem keys are named by the US-layout characters in their comments; other layouts put other
// characters on the same numbers.
constexpr int32_t kVkOem1 = 186;       // ;:
constexpr int32_t kVkOemPlus = 187;    // =+
constexpr int32_t kVkOemComma = 188;   // ,<
constexpr int32_t kVkOemMinus = 189;   // -_
constexpr int32_t kVkOemPeriod = 190;  // .>
constexpr int32_t kVkOem2 = 191;       // /?
constexpr int32_t kVkOem3 = 192;       // `~
constexpr int32_t kVkOem4 = 219;       // [{
constexpr int32_t kVkOem5 = 220;       // \|
constexpr int32_t kVkOem6 = 221;       // ]}
constexpr int32_t kVkOem7 = 222;       // '"
constexpr int32_t kVkOem102 = 226;     // the extra key beside left Shift on 102-key keyboards

}  // namespace vyk
