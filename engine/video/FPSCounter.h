#pragma once

#include <cstdint>

namespace vyk {

// Frames and primitives per second, measured over windows of at least 1.5 seconds. The driver
// feeds it once per frame from endScene; until the first window closes it answers 60 frames
// per second.
class CFPSCounter {
public:
    CFPSCounter() = default;

    // now: the device clock in milliseconds; primitives: what the frame drew.
    void registerFrame(uint32_t now, uint32_t primitives);

    int32_t getFPS() const { return m_fps; }
    // Primitives of the last registered frame.
    uint32_t getPrimitive() const { return m_primitivesLastFrame; }
    // Primitives per second over the last closed window.
    uint32_t getPrimitiveAverage() const { return m_primitivesPerSecond; }
    // Every primitive registered so far (wraps at 32 bits).
    uint32_t getPrimitiveTotal() const { return m_primitivesTotal; }

private:
    int32_t m_fps = 60;
    uint32_t m_primitivesLastFrame = 0;
    uint32_t m_windowStart = 0;
    uint32_t m_framesInWindow = 0;
    uint32_t m_primitivesInWindow = 0;
    uint32_t m_primitivesPerSecond = 0;
    uint32_t m_primitivesTotal = 0;
};

}  // namespace vyk
