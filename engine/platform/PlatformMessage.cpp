/*
 * Builds PlatformMessage values for window, input and lifetime events, and names message types for
 * logs. Every builder starts from makeMessage, which sets only the type on a default message, and
 * then fills in just the fields its event uses. makeWheelMessage builds on makeMouseMessage in
 * turn.
 */
#include "engine/platform/PlatformMessage.h"

namespace vyk {

// Fields a builder does not set keep the defaults PlatformMessage gives them.
PlatformMessage makeMessage(PlatformMessageType type) {
    PlatformMessage message;
    message.type = type;
    return message;
}

// The type is passed in, so one builder serves any message type that carries active and minimized
// flags.
PlatformMessage makeActivateMessage(PlatformMessageType type, bool active, bool minimized) {
    PlatformMessage message = makeMessage(type);
    message.active = active;
    message.minimized = minimized;
    return message;
}

// The type is passed in, and width, height and bits are stored without any check.
PlatformMessage makeSizeMessage(PlatformMessageType type, int32_t width, int32_t height,
                                int32_t bits) {
    PlatformMessage message = makeMessage(type);
    message.width = width;
    message.height = height;
    message.bits = bits;
    return message;
}

PlatformMessage makeMovedMessage(int32_t x, int32_t y) {
    PlatformMessage message = makeMessage(PlatformMessageType::Moved);
    message.x = x;
    message.y = y;
    return message;
}

// Key, character and modifiers are stored as given, for whichever type is passed.
PlatformMessage makeKeyMessage(PlatformMessageType type, int32_t virtualKey, char16_t character,
                               KeyModifiers modifiers) {
    PlatformMessage message = makeMessage(type);
    message.virtualKey = virtualKey;
    message.character = character;
    message.modifiers = modifiers;
    return message;
}

PlatformMessage makeMouseMessage(PlatformMessageType type, int32_t x, int32_t y,
                                 MouseButton button) {
    PlatformMessage message = makeMessage(type);
    message.x = x;
    message.y = y;
    message.button = button;
    return message;
}

// makeMouseMessage is called with three arguments, so button stays at that builder's default;
// wheelDelta is stored as given.
PlatformMessage makeWheelMessage(int32_t x, int32_t y, int32_t wheelDelta) {
    PlatformMessage message = makeMouseMessage(PlatformMessageType::MouseWheel, x, y);
    message.wheelDelta = wheelDelta;
    return message;
}

// Among these builders, only this one sets exitCode.
PlatformMessage makeQuitMessage(int32_t exitCode) {
    PlatformMessage message = makeMessage(PlatformMessageType::Quit);
    message.exitCode = exitCode;
    return message;
}

// Values the switch does not name, such as an integer cast to the enum, fall through to "Unknown".
const char* getPlatformMessageTypeName(PlatformMessageType type) {
    switch (type) {
        case PlatformMessageType::None:
            return "None";
        case PlatformMessageType::ApplicationActivate:
            return "ApplicationActivate";
        case PlatformMessageType::WindowActivate:
            return "WindowActivate";
        case PlatformMessageType::Minimized:
            return "Minimized";
        case PlatformMessageType::Hidden:
            return "Hidden";
        case PlatformMessageType::Restored:
            return "Restored";
        case PlatformMessageType::Resized:
            return "Resized";
        case PlatformMessageType::Moved:
            return "Moved";
        case PlatformMessageType::Paint:
            return "Paint";
        case PlatformMessageType::DisplayChange:
            return "DisplayChange";
        case PlatformMessageType::CloseRequest:
            return "CloseRequest";
        case PlatformMessageType::Terminate:
            return "Terminate";
        case PlatformMessageType::Destroyed:
            return "Destroyed";
        case PlatformMessageType::Quit:
            return "Quit";
        case PlatformMessageType::KeyDown:
            return "KeyDown";
        case PlatformMessageType::KeyUp:
            return "KeyUp";
        case PlatformMessageType::MouseMove:
            return "MouseMove";
        case PlatformMessageType::MouseButtonDown:
            return "MouseButtonDown";
        case PlatformMessageType::MouseButtonUp:
            return "MouseButtonUp";
        case PlatformMessageType::MouseWheel:
            return "MouseWheel";
    }
    return "Unknown";
}

}  // namespace vyk
