/*
 * Turns each SDL event into zero, one or several platform messages, appended to the caller's queue
 * the way Windows would report them. translate dispatches on the event type. It drops window-bound
 * events whose window ID differs from the snapshot's and hands keys, text and window events to
 * helpers. Two kinds of state last between calls: the character each held key typed, which is
 * returned with its release, and bit sets of held and let-go mouse buttons. The let-go set
 * swallows a release whose press came before the focus went. reset clears the characters and moves
 * the held buttons into the let-go set; it runs on focus loss and when the caller calls it.
 */
#include "engine/platform/sdl/SdlEventTranslator.h"

#include <cmath>
#include <cstring>

#include "engine/core/String.h"
#include "engine/core/Utf.h"
#include "engine/platform/VirtualKeys.h"
#include "engine/platform/sdl/KeyTable.h"

namespace vyk {

namespace {

// Units per wheel notch carried in a mouse-wheel message.
constexpr int32_t kWheelDelta = 120;

KeyModifiers modifiersOf(uint16_t mod) {
    KeyModifiers modifiers;
    modifiers.shift = (mod & KMOD_SHIFT) != 0;
    modifiers.control = (mod & KMOD_CTRL) != 0;
    modifiers.alt = (mod & KMOD_ALT) != 0;
    return modifiers;
}

// SDL's text field is a fixed array that need not end in a terminator when it is full. strnlen
// keeps the length within the array before the UTF-8 conversion.
stringw textOf(const SDL_TextInputEvent& text) {
    const size_t length = strnlen(text.text, sizeof text.text);
    return fromUtf8(text.text, static_cast<uint32_t>(length));
}

// A zero window ID never matches, so with no window every window-bound event is dropped, even one
// whose own ID is 0.
bool isOurs(uint32_t eventWindowId, const SdlWindowSnapshot& window) {
    return window.windowId != 0 && eventWindowId == window.windowId;
}

void push(std::deque<PlatformMessage>& out, const PlatformMessage& message) {
    out.push_back(message);
}

// Each MouseButton value selects its own bit, so Left, Right and Middle are tracked separately in
// the held and let-go sets.
uint32_t bitOf(MouseButton button) {
    return 1u << static_cast<uint32_t>(button);
}

}  // namespace

// The character array has no initialiser, so reset zeroes it here. The button sets start at 0 from
// their initialisers.
SdlEventTranslator::SdlEventTranslator() {
    reset();
}

void SdlEventTranslator::reset() {
    std::memset(m_keyCharacters, 0, sizeof m_keyCharacters);
    // Held buttons are moved into the let-go set rather than simply forgotten. Their later
    // release, if one comes, is then swallowed instead of being reported without a press.
    m_letGoButtons |= m_heldButtons;
    m_heldButtons = 0;
}

// Returns true only from a key-down that used next's text. Every other path returns false.
bool SdlEventTranslator::translate(const SDL_Event& event, const SDL_Event* next,
                                   const SdlWindowSnapshot& window,
                                   std::deque<PlatformMessage>& out) {
    switch (event.type) {
        case SDL_QUIT:
            push(out, makeMessage(PlatformMessageType::Terminate));
            return false;
        case SDL_DISPLAYEVENT:
            // Size and depth come from the snapshot's desktop mode, not from the event.
            push(out, makeSizeMessage(PlatformMessageType::DisplayChange, window.desktopMode.width,
                                      window.desktopMode.height, window.desktopMode.bits));
            return false;
        case SDL_WINDOWEVENT:
            if (isOurs(event.window.windowID, window))
                translateWindowEvent(event.window, window, out);
            return false;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (!isOurs(event.key.windowID, window)) return false;
            return translateKey(event.key, next, out);
        case SDL_TEXTINPUT:
            if (isOurs(event.text.windowID, window)) translateText(event.text, window, out);
            return false;
        case SDL_MOUSEMOTION:
            if (isOurs(event.motion.windowID, window)) {
                push(out, makeMouseMessage(PlatformMessageType::MouseMove, event.motion.x,
                                           event.motion.y));
            }
            return false;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (!isOurs(event.button.windowID, window)) return false;
            MouseButton button;
            switch (event.button.button) {
                case SDL_BUTTON_LEFT:
                    button = MouseButton::Left;
                    break;
                case SDL_BUTTON_RIGHT:
                    button = MouseButton::Right;
                    break;
                case SDL_BUTTON_MIDDLE:
                    button = MouseButton::Middle;
                    break;
                default:
                    return false;  // side buttons have no message of their own
            }
            // A press marks the button held and clears any let-go mark, so its next release is
            // reported. The release of a let-go button is swallowed once and clears that mark. Any
            // other release is reported and clears the held mark. Example: left held, focus lost
            // (reset), left released gives no MouseButtonUp; the next press and release are both
            // reported.
            const bool down = event.type == SDL_MOUSEBUTTONDOWN;
            const uint32_t bit = bitOf(button);
            if (down) {
                m_heldButtons |= bit;
                m_letGoButtons &= ~bit;
            } else if ((m_letGoButtons & bit) != 0) {
                m_letGoButtons &= ~bit;
                return false;
            } else {
                m_heldButtons &= ~bit;
            }
            const PlatformMessageType type =
                down ? PlatformMessageType::MouseButtonDown : PlatformMessageType::MouseButtonUp;
            push(out, makeMouseMessage(type, event.button.x, event.button.y, button));
            return false;
        }
        case SDL_MOUSEWHEEL: {
            if (!isOurs(event.wheel.windowID, window)) return false;
            // Smooth-scrolling devices report fractions of a notch; whole-notch wheels report
            // the same value in both fields.
            float notches = event.wheel.preciseY != 0.0f ? event.wheel.preciseY
                                                         : static_cast<float>(event.wheel.y);
            if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
            // For example, a half-notch from a smooth-scrolling device gives lround(0.5 * 120) =
            // 60, and a flipped whole notch gives -120.
            const long delta = std::lround(notches * kWheelDelta);
            // A purely sideways scroll has y 0. A tiny fraction also rounds to 0 and is dropped:
            // 0.004 * 120 = 0.48.
            if (delta == 0) return false;  // sideways scrolling only
            push(out, makeWheelMessage(event.wheel.mouseX, event.wheel.mouseY,
                                       static_cast<int32_t>(delta)));
            return false;
        }
        default:
            return false;
    }
}

bool SdlEventTranslator::translateKey(const SDL_KeyboardEvent& key, const SDL_Event* next,
                                      std::deque<PlatformMessage>& out) {
    const bool down = key.type == SDL_KEYDOWN;
    const KeyModifiers modifiers = modifiersOf(key.keysym.mod);
    // The Num Lock state comes from the event's own modifier bits, so the keypad reads as it did
    // when the key was pressed.
    const int32_t virtualKey =
        virtualKeyFromSdl(key.keysym.sym, key.keysym.scancode, (key.keysym.mod & KMOD_NUM) != 0);
    // The scancode indexes the per-key character table. A scancode out of range still produces a
    // message but has no character remembered.
    const size_t slot = static_cast<size_t>(key.keysym.scancode);
    const bool slotValid = slot < SDL_NUM_SCANCODES;

    PlatformMessage message = makeKeyMessage(
        down ? PlatformMessageType::KeyDown : PlatformMessageType::KeyUp, virtualKey, 0, modifiers);
    message.repeat = key.repeat != 0;
    message.extended = isExtendedSdlKey(key.keysym.sym);
    // Alt itself counts while it goes up too: its release no longer shows in the modifiers.
    message.system =
        (!modifiers.control && (modifiers.alt || virtualKey == kVkMenu)) || virtualKey == kVkF10;

    bool merged = false;
    stringw extra;
    if (down) {
        // Keys that type no text through SDL get Windows' control character first. The following
        // text event is used only when that character is 0.
        message.character = controlCharacterForKey(virtualKey, modifiers.control, modifiers.alt);
        // The text must be the very next event and belong to the same window. merged is set even
        // when the text is empty, so the caller still drops that text event.
        if (message.character == 0 && next && next->type == SDL_TEXTINPUT &&
            next->text.windowID == key.windowID) {
            const stringw text = textOf(next->text);
            if (!text.empty()) {
                message.character = text[0];
                extra = text.substrFrom(1);
            }
            merged = true;
        }
        // The character is stored even when it is 0, so the release of a key that typed nothing
        // reports no stale character.
        if (slotValid) m_keyCharacters[slot] = message.character;
    } else if (slotValid) {
        // A release reports its press's character and clears the slot, so a second release with no
        // press between carries 0.
        message.character = m_keyCharacters[slot];
        m_keyCharacters[slot] = 0;
    }
    push(out, message);
    // A key that typed more than one unit (a surrogate pair, a composed sequence): the rest
    // comes as text of its own.
    for (uint32_t i = 0; i < extra.size(); ++i) {
        // Each remaining unit is a separate key-down with virtual key 0 and the key's modifiers.
        // For a surrogate pair, the key message carries the high unit and one extra message
        // carries the low unit.
        push(out, makeKeyMessage(PlatformMessageType::KeyDown, 0, extra[i], modifiers));
    }
    return merged;
}

void SdlEventTranslator::translateText(const SDL_TextInputEvent& text,
                                       const SdlWindowSnapshot& window,
                                       std::deque<PlatformMessage>& out) {
    // Text with no key press before it (an input method, a compose sequence): each unit is a
    // key-down of virtual key 0 carrying it, with no release.
    const stringw units = textOf(text);
    // The modifiers come from the snapshot's keyboard state, because a text event carries none.
    for (uint32_t i = 0; i < units.size(); ++i) {
        push(out, makeKeyMessage(PlatformMessageType::KeyDown, 0, units[i], window.modifiers));
    }
}

void SdlEventTranslator::translateWindowEvent(const SDL_WindowEvent& event,
                                              const SdlWindowSnapshot& window,
                                              std::deque<PlatformMessage>& out) {
    switch (event.event) {
        // Shown, restored and maximised all report Restored, so the program sees any return from
        // hidden or minimised the same way.
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            push(out, makeMessage(PlatformMessageType::Restored));
            break;
        case SDL_WINDOWEVENT_HIDDEN:
            push(out, makeMessage(PlatformMessageType::Hidden));
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            push(out, makeMessage(PlatformMessageType::Minimized));
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            push(out, makeMessage(PlatformMessageType::Paint));
            break;
        case SDL_WINDOWEVENT_MOVED:
            push(out, makeMovedMessage(event.data1, event.data2));
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            // Every size change, whoever made it; the RESIZED event that precedes a change made
            // by the user would report it twice.
            push(out, makeSizeMessage(PlatformMessageType::Resized, event.data1, event.data2));
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            // Gaining the focus reports the application's activation before the window's. Losing
            // it reports them in the reverse order. The window message carries whether the window
            // is minimised.
            push(out, makeActivateMessage(PlatformMessageType::ApplicationActivate, true, false));
            push(out,
                 makeActivateMessage(PlatformMessageType::WindowActivate, true, window.minimized));
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            push(out,
                 makeActivateMessage(PlatformMessageType::WindowActivate, false, window.minimized));
            push(out, makeActivateMessage(PlatformMessageType::ApplicationActivate, false, false));
            // Nothing typed or pressed before the focus went carries over to a later release:
            // the release may well go to the window that took the focus.
            reset();
            break;
        case SDL_WINDOWEVENT_CLOSE:
            push(out, makeMessage(PlatformMessageType::CloseRequest));
            break;
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
            push(out, makeSizeMessage(PlatformMessageType::DisplayChange, window.desktopMode.width,
                                      window.desktopMode.height, window.desktopMode.bits));
            break;
        default:
            break;
    }
}

}  // namespace vyk
