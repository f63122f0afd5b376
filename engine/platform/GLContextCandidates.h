#pragma once

#include <cstdint>
#include <vector>

#include "engine/platform/GLContext.h"

namespace vyk {

// The OpenGL attributes tried, in order, to make a context for a colour depth, depth buffer,
// stencil wish and anti-aliasing level: with anti-aliasing first every sample count from
// min(antiAlias, 16) down to 2, then the plain formats (with stencil when asked, then without,
// depth 24, then depth 16 unless the colour depth is 16). The window is made with the first, so
// that the driver's first try needs no new window.
struct GLContextCandidate {
    GLContextAttributes attributes;
    // The anti-aliasing level this candidate gives (its sample count, 0 without).
    uint8_t antiAlias = 0;
    // The warning to log before this candidate, or null.
    const char* warning = nullptr;
};
std::vector<GLContextCandidate> buildGLContextCandidates(int32_t bits, int32_t zBufferBits,
                                                         bool stencilBuffer, uint8_t antiAlias);

}  // namespace vyk
