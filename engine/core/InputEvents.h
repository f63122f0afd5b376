#pragma once

#include <cstdint>

#include "engine/core/Event.h"

namespace vyk {

// Keyboard and mouse events (kind of 3). Scene managers route input only to the current scene.
class CEventInput : public CEvent {
public:
    explicit CEventInput(uint32_t category) : CEvent(category) {}
    bool isKindOf(int32_t id) const override;
};

// Pointer position in client pixels (category mouse, kind of 3 and 5).
class CEventMouse : public CEventInput {
public:
    CEventMouse(int32_t x, int32_t y) : CEventInput(kEventCategoryMouse), m_x(x), m_y(y) {}
    bool isKindOf(int32_t id) const override;

    int32_t getX() const { return m_x; }
    int32_t getY() const { return m_y; }

private:
    int32_t m_x;
    int32_t m_y;
};

class CEventMouseMove final : public EventType<CEventMouse, 25> {
public:
    using EventType::EventType;
};

class CEventMouseLeftDown final : public EventType<CEventMouse, 26> {
public:
    using EventType::EventType;
};

class CEventMouseRightDown final : public EventType<CEventMouse, 27> {
public:
    using EventType::EventType;
};

class CEventMouseMiddleDown final : public EventType<CEventMouse, 28> {
public:
    using EventType::EventType;
};

class CEventMouseLeftUp final : public EventType<CEventMouse, 29> {
public:
    using EventType::EventType;
};

class CEventMouseRightUp final : public EventType<CEventMouse, 30> {
public:
    using EventType::EventType;
};

class CEventMouseMiddleUp final : public EventType<CEventMouse, 31> {
public:
    using EventType::EventType;
};

class CEventMouseWheel final : public EventType<CEventMouse, 35> {
public:
    CEventMouseWheel(int32_t x, int32_t y, float delta) : EventType(x, y), m_delta(delta) {}
    // Wheel notches; positive away from the user.
    float getDelta() const { return m_delta; }

private:
    float m_delta;
};

// A key with the character it typed (category keyboard, kind of 3 and 4).
class CEventKey : public CEventInput {
public:
    CEventKey(char16_t character, int32_t virtualKey, bool shift, bool control, bool alt)
        : CEventInput(kEventCategoryKeyboard),
          m_character(character),
          m_virtualKey(virtualKey),
          m_shift(shift),
          m_control(control),
          m_alt(alt) {}
    bool isKindOf(int32_t id) const override;

    // One UTF-16 unit, 0 when the key types nothing.
    char16_t getCharacter() const { return m_character; }
    int32_t getVirtualKey() const { return m_virtualKey; }
    bool isShift() const { return m_shift; }
    bool isControl() const { return m_control; }
    bool isAlt() const { return m_alt; }

private:
    char16_t m_character;
    int32_t m_virtualKey;
    bool m_shift;
    bool m_control;
    bool m_alt;
};

class CEventKeyDown final : public EventType<CEventKey, 36> {
public:
    using EventType::EventType;
};

class CEventKeyUp final : public EventType<CEventKey, 37> {
public:
    using EventType::EventType;
};

}  // namespace vyk
