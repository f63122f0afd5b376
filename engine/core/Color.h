#pragma once

#include <cstdint>

namespace vyk {

// A packed 32-bit ARGB colour: alpha in bits 24-31, red 16-23, green 8-15, blue 0-7.
class color {
public:
    constexpr color() = default;
    constexpr explicit color(uint32_t argb) : m_argb(argb) {}
    // Only the low 8 bits of each argument are used.
    constexpr color(uint32_t alpha, uint32_t red, uint32_t green, uint32_t blue)
        : m_argb(((alpha & 0xFFu) << 24) | ((red & 0xFFu) << 16) | ((green & 0xFFu) << 8) |
                 (blue & 0xFFu)) {}

    // Per channel: this * t + other * (1 - t), truncated; t = 1 gives this colour.
    color getInterpolated(const color& other, float t) const;

    // Per channel: floor(this * other / 255), so white leaves a colour unchanged.
    color modulate(const color& other) const;

    constexpr uint32_t getArgb() const { return m_argb; }
    constexpr uint32_t getAlpha() const { return m_argb >> 24; }
    constexpr uint32_t getRed() const { return (m_argb >> 16) & 0xFFu; }
    constexpr uint32_t getGreen() const { return (m_argb >> 8) & 0xFFu; }
    constexpr uint32_t getBlue() const { return m_argb & 0xFFu; }

    constexpr void setArgb(uint32_t argb) { m_argb = argb; }
    constexpr void setAlpha(uint32_t alpha) { setChannel(24, alpha); }
    constexpr void setRed(uint32_t red) { setChannel(16, red); }
    constexpr void setGreen(uint32_t green) { setChannel(8, green); }
    constexpr void setBlue(uint32_t blue) { setChannel(0, blue); }

    constexpr bool operator==(const color& other) const = default;

private:
    constexpr void setChannel(uint32_t shift, uint32_t value) {
        m_argb = (m_argb & ~(0xFFu << shift)) | ((value & 0xFFu) << shift);
    }

    uint32_t m_argb = 0;
};

// Float colour; 0 to 1 spans the range of one color channel.
struct colorf {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    constexpr colorf() = default;
    constexpr colorf(float red, float green, float blue, float alpha)
        : r(red), g(green), b(blue), a(alpha) {}

    // Sets all four components from the channels of argb, each times 1/255.
    void fromArgb(const color& argb);

    // Each component times 255, truncated; no clamping, only the low 8 bits of each are kept.
    color toArgb() const;

    constexpr bool operator==(const colorf& other) const = default;
};

static_assert(sizeof(color) == 4);

}  // namespace vyk
