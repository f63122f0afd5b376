/*
 * Implements CRandom's two independent generators on shared object state. seed fills the 624-word
 * Mersenne Twister table and resets its index. next tempers one table word per call and
 * regenerates the whole table only when the index reaches 624. The multiply-with-carry pair m_z
 * and m_w feeds randMwc, and the range and float helpers build on it. Because seed also overwrites
 * m_w, the constructor presets both words after seeding.
 */
#include "engine/core/Random.h"

namespace vyk {

namespace {

constexpr uint32_t kDefaultSeed = 5489;
constexpr uint32_t kPresetW = 0x29169588;
constexpr uint32_t kPresetZ = 0x38D4B27C;

constexpr uint32_t kShift = 397;
constexpr uint32_t kMatrixA = 0x9908B0DF;
constexpr uint32_t kUpperMask = 0x80000000;
constexpr uint32_t kLowerMask = 0x7FFFFFFF;

}  // namespace

CRandom::CRandom() {
    seed(static_cast<int32_t>(kDefaultSeed));
    m_w = kPresetW;
    m_z = kPresetZ;
}

CRandom::~CRandom() = default;

void CRandom::seed(int32_t seedValue) {
    m_mt[0] = static_cast<uint32_t>(seedValue);
    for (uint32_t i = 1; i < kStateSize; ++i) {
        m_mt[i] = 1812433253u * (m_mt[i - 1] ^ (m_mt[i - 1] >> 30)) + i;
    }
    m_index = 0;
    m_w = static_cast<uint32_t>(seedValue);
}

void CRandom::regenerate() {
    for (uint32_t i = 0; i < kStateSize; ++i) {
        // Each new word joins the top bit of word i with the low 31 bits of the next word; the
        // modulo pairs word 623 with word 0.
        const uint32_t y = (m_mt[i] & kUpperMask) | (m_mt[(i + 1) % kStateSize] & kLowerMask);
        m_mt[i] = m_mt[(i + kShift) % kStateSize] ^ (y >> 1) ^ ((y & 1) ? kMatrixA : 0);
    }
    m_index = 0;
}

uint32_t CRandom::next() {
    if (m_index >= kStateSize) regenerate();
    uint32_t y = m_mt[m_index++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680;
    y ^= (y << 15) & 0xEFC60000;
    y ^= y >> 18;
    return y;
}

uint32_t CRandom::randMwc() {
    m_z = 36969 * (m_z & 0xFFFF) + (m_z >> 16);
    m_w = 18000 * (m_w & 0xFFFF) + (m_w >> 16);
    return (m_z << 16) + m_w;
}

uint32_t CRandom::randMwcRange(uint32_t a, uint32_t b) {
    // The arithmetic is unsigned and wraps: a = 5, b = 7 gives count 3 and a result in 5..7.
    const uint32_t count = b - a + 1;
    if (count == 0) return a;
    return a + randMwc() % count;
}

float CRandom::randMwcFloat() {
    // The product is exact in double; the one rounding happens in the conversion to float.
    return static_cast<float>(static_cast<double>(randMwc()) * (1.0 / 4294967296.0));
}

float CRandom::randMwcFloatRange(float a, float b) {
    const float span = b - a;
    if (span == 0.0f) return a;
    return a + span * randMwcFloat();
}

}  // namespace vyk
