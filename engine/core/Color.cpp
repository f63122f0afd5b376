#include "engine/core/Color.h"

#include "engine/core/MathUtil.h"

namespace vyk {

namespace {

// The float nearest to 1/255 lies just above it, so channel products scaled by it and
// truncated give the exact integer floor.
constexpr float kInv255 = 1.0f / 255.0f;

uint32_t channelOf(uint32_t argb, uint32_t shift) {
    return (argb >> shift) & 0xFFu;
}

// Low 8 bits of a truncated float, as two's complement: -1 packs as 0xFF.
uint32_t truncatedByte(float value) {
    return static_cast<uint32_t>(truncToInt(value)) & 0xFFu;
}

}  // namespace

color color::getInterpolated(const color& other, float t) const {
    const float inverse = 1.0f - t;
    uint32_t result = 0;
    for (uint32_t shift = 0; shift < 32; shift += 8) {
        const float mine = static_cast<float>(channelOf(m_argb, shift));
        const float theirs = static_cast<float>(channelOf(other.m_argb, shift));
        result |= truncatedByte(mine * t + theirs * inverse) << shift;
    }
    return color(result);
}

color color::modulate(const color& other) const {
    uint32_t result = 0;
    for (uint32_t shift = 0; shift < 32; shift += 8) {
        const uint32_t product = channelOf(m_argb, shift) * channelOf(other.m_argb, shift);
        result |= truncatedByte(static_cast<float>(product) * kInv255) << shift;
    }
    return color(result);
}

void colorf::fromArgb(const color& argb) {
    r = static_cast<float>(argb.getRed()) * kInv255;
    g = static_cast<float>(argb.getGreen()) * kInv255;
    b = static_cast<float>(argb.getBlue()) * kInv255;
    a = static_cast<float>(argb.getAlpha()) * kInv255;
}

color colorf::toArgb() const {
    return color(truncatedByte(a * 255.0f), truncatedByte(r * 255.0f), truncatedByte(g * 255.0f),
                 truncatedByte(b * 255.0f));
}

}  // namespace vyk
