#pragma once

#include <SDL_events.h>

#include <cstdint>
#include <deque>

#include "engine/platform/PlatformBackend.h"
#include "engine/platform/PlatformMessage.h"

namespace vyk {

// What the translation needs to know about the window, read by the caller when an event comes.
struct SdlWindowSnapshot {
    // Events of other windows are dropped; with 0 (no window) every window-bound event is.
    uint32_t windowId = 0;
    bool minimized = false;
    PlatformDisplayMode desktopMode;  // for DisplayChange
    KeyModifiers modifiers;           // the keyboard's state, for text without a key
};

// Turns SDL events into platform messages. Kept apart from the window so that it can be tested
// with hand-made events.
class SdlEventTranslator {
public:
    SdlEventTranslator();

    // Appends the messages event stands for (none, one or several) to out. next is the event
    // queued after it, or null: when it is the text a key press typed, the text is merged into
    // the key message and the function returns true, and the caller drops next.
    bool translate(const SDL_Event& event, const SDL_Event* next, const SdlWindowSnapshot& window,
                   std::deque<PlatformMessage>& out);

    // Forgets the characters remembered for held keys and lets go of the buttons held.
    void reset();

private:
    bool translateKey(const SDL_KeyboardEvent& key, const SDL_Event* next,
                      std::deque<PlatformMessage>& out);
    void translateText(const SDL_TextInputEvent& text, const SdlWindowSnapshot& window,
                       std::deque<PlatformMessage>& out);
    void translateWindowEvent(const SDL_WindowEvent& event, const SdlWindowSnapshot& window,
                              std::deque<PlatformMessage>& out);

    // The character each key typed when it went down, given back with its release (Windows
    // translates a release with the keyboard state of the last press). Indexed by scancode.
    char16_t m_keyCharacters[SDL_NUM_SCANCODES];
    // Buttons whose press was reported and whose release was not (bits of MouseButton).
    uint32_t m_heldButtons = 0;
    // Buttons let go when the focus went while they were held: their release, if one still
    // comes, belongs to no press the program saw.
    uint32_t m_letGoButtons = 0;
};

}  // namespace vyk
