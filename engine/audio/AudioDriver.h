#pragma once

#include <cstdint>

#include "engine/core/EventListener.h"

namespace vyk {

// A sound output. Every driver is a device listener (priority 1); the device logs its name when
// it starts using it.
class IAudioDriver : public CEventListener {
public:
    explicit IAudioDriver(uint32_t eventMask = 0) : CEventListener(eventMask) {}
    ~IAudioDriver() override = default;

    // A fixed text, never null.
    virtual const char16_t* getName() const = 0;
};

}  // namespace vyk
