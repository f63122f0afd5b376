/*
 * Builds the ordered candidate list from the requested colour depth. colorBitsFor turns the bit
 * count into channel sizes, and every format goes through pushCandidate, which drops exact
 * duplicates so a format reached twice is tried once. Multisampled entries keep the requested
 * depth-buffer size, while the plain ones ignore it and use 24, then 16.
 */
#include "engine/platform/GLContextCandidates.h"

#include <algorithm>

namespace vyk {

namespace {

// Any depth of 24 or more gets 8-bit channels, with 8-bit alpha only for exactly 32; anything
// lower, 16 or 0 included, becomes 5-6-5 without alpha.
void colorBitsFor(int32_t bits, GLContextAttributes* attributes) {
    if (bits >= 24) {
        attributes->redBits = attributes->greenBits = attributes->blueBits = 8;
        attributes->alphaBits = bits == 32 ? 8 : 0;
    } else {
        attributes->redBits = 5;
        attributes->greenBits = 6;
        attributes->blueBits = 5;
        attributes->alphaBits = 0;
    }
}

// The first entry with equal attributes stays, so its antiAlias and warning win over a later
// duplicate.
void pushCandidate(std::vector<GLContextCandidate>* candidates,
                   const GLContextAttributes& attributes, uint8_t antiAlias, const char* warning) {
    for (const GLContextCandidate& existing : *candidates) {
        if (existing.attributes == attributes) return;
    }
    candidates->push_back(GLContextCandidate{attributes, antiAlias, warning});
}

}  // namespace

std::vector<GLContextCandidate> buildGLContextCandidates(int32_t bits, int32_t zBufferBits,
                                                         bool stencilBuffer, uint8_t antiAlias) {
    std::vector<GLContextCandidate> candidates;
    GLContextAttributes requested;
    colorBitsFor(bits, &requested);
    requested.doubleBuffer = true;
    requested.multisampleSamples = 0;
    const int32_t stencilBits = stencilBuffer ? 8 : 0;

    if (antiAlias > 0) {
        GLContextAttributes multisampled = requested;
        multisampled.depthBits = zBufferBits;
        multisampled.stencilBits = stencilBits;
        // antiAlias 4 yields samples 4, 3 and 2; antiAlias 1 yields none.
        for (int32_t samples = std::min<int32_t>(antiAlias, 16); samples > 1; --samples) {
            multisampled.multisampleSamples = samples;
            pushCandidate(&candidates, multisampled, static_cast<uint8_t>(samples), nullptr);
        }
    }

    // The plain search; when the colour depth asked for alpha, once more without it, since
    // a virtual X server may have no visual with an alpha channel.
    const bool retryWithoutAlpha = requested.alphaBits > 0;
    for (int32_t round = 0; round < (retryWithoutAlpha ? 2 : 1); ++round) {
        GLContextAttributes plain = requested;
        if (round == 1) plain.alphaBits = 0;
        plain.depthBits = 24;
        plain.stencilBits = stencilBits;
        pushCandidate(&candidates, plain, 0, nullptr);
        if (stencilBits > 0) {
            plain.stencilBits = 0;
            // Only round 0 attaches the warning, so it appears on one candidate at most.
            pushCandidate(&candidates, plain, 0,
                          round == 0 ? "Cannot create a GL device with stencil buffer, disabling "
                                       "stencil shadows."
                                     : nullptr);
        }
        plain.stencilBits = 0;
        plain.depthBits = 24;
        pushCandidate(&candidates, plain, 0, nullptr);
        // With bits 16 no depth-16 entry is added; with bits 32 the second round repeats these
        // formats with alpha 0.
        if (bits != 16) {
            plain.depthBits = 16;
            pushCandidate(&candidates, plain, 0, nullptr);
        }
    }
    return candidates;
}

}  // namespace vyk
