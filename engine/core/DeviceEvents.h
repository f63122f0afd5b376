/*
 * Declares the device and system events. Each category has a base class that passes its category
 * to CEvent and overrides isKindOf. Each concrete event is a final EventType over one of these
 * bases with its own number: the device events use 10 to 15 and the system events use 18 to 24.
 * Events only store what their constructors receive and return it through getters. The driver
 * pointers are raw, so the events neither copy nor own those objects.
 */
#pragma once

#include <cstdint>

#include "engine/core/Event.h"

namespace vyk {

// Only declared here, because the events below just store and return pointers to these types.
class IVideoDriver;
class IAudioDriver;

// Payload pointers in events are not held: the poster keeps the object alive while it delivers.

// Drivers, display and window size (category device, kind of 1).
class CEventDevice : public CEvent {
public:
    CEventDevice() : CEvent(kEventCategoryDevice) {}
    bool isKindOf(int32_t id) const override;
};

// Carries no payload, so only its number sets it apart from the other device events.
class CEventVideoDriverReleasing final : public EventType<CEventDevice, 10> {};

class CEventVideoDriverCreated final : public EventType<CEventDevice, 11> {
public:
    // The pointer is stored as given, with no null check.
    explicit CEventVideoDriverCreated(IVideoDriver* driver) : m_driver(driver) {}
    IVideoDriver* getDriver() const { return m_driver; }

private:
    IVideoDriver* m_driver;
};

class CEventAudioDriverReleasing final : public EventType<CEventDevice, 12> {};

class CEventAudioDriverCreated final : public EventType<CEventDevice, 13> {
public:
    explicit CEventAudioDriverCreated(IAudioDriver* driver) : m_driver(driver) {}
    IAudioDriver* getDriver() const { return m_driver; }

private:
    IAudioDriver* m_driver;
};

class CEventDisplayChanged final : public EventType<CEventDevice, 14> {
public:
    // All three values are stored as passed, with no range checks.
    CEventDisplayChanged(int32_t bits, int32_t width, int32_t height)
        : m_bits(bits), m_width(width), m_height(height) {}
    int32_t getBits() const { return m_bits; }
    int32_t getWidth() const { return m_width; }
    int32_t getHeight() const { return m_height; }

private:
    int32_t m_bits;
    int32_t m_width;
    int32_t m_height;
};

class CEventWindowResized final : public EventType<CEventDevice, 15> {
public:
    CEventWindowResized(int32_t width, int32_t height) : m_width(width), m_height(height) {}
    int32_t getWidth() const { return m_width; }
    int32_t getHeight() const { return m_height; }

private:
    int32_t m_width;
    int32_t m_height;
};

// Frame and window state (category system, kind of 2).
class CEventSystem : public CEvent {
public:
    CEventSystem() : CEvent(kEventCategorySystem) {}
    bool isKindOf(int32_t id) const override;
};

class CEventUpdate final : public EventType<CEventSystem, 18> {
public:
    // Unsigned, so a step can never be negative, and zero is stored unchanged.
    explicit CEventUpdate(uint32_t dt) : m_dt(dt) {}
    // Milliseconds of this update step.
    uint32_t getDt() const { return m_dt; }

private:
    uint32_t m_dt;
};

// Empty like the other payload-free events, so listeners tell it apart only by its number.
class CEventRender final : public EventType<CEventSystem, 19> {};

class CEventWindowActivated final : public EventType<CEventSystem, 21> {
public:
    explicit CEventWindowActivated(bool active) : m_active(active) {}
    bool isActive() const { return m_active; }

private:
    bool m_active;
};

class CEventApplicationActivated final : public EventType<CEventSystem, 22> {
public:
    explicit CEventApplicationActivated(bool active) : m_active(active) {}
    bool isActive() const { return m_active; }

private:
    bool m_active;
};

// A listener that handles it keeps the window open.
class CEventCloseRequested final : public EventType<CEventSystem, 23> {};

class CEventWindowDestroyed final : public EventType<CEventSystem, 24> {};

}  // namespace vyk
