/*
 * Records an image's size, with negative sides clamped to 0, and its format; lock hands out no
 * memory and unlock does nothing.
 */
#include "engine/video/NullTexture.h"

#include <algorithm>

#include "engine/video/Image.h"

namespace vyk {

CNullTexture::CNullTexture(const CImage* image) {
    if (image == nullptr) return;
    m_size = dimension2du(static_cast<uint32_t>(std::max(image->m_width, 0)),
                          static_cast<uint32_t>(std::max(image->m_height, 0)));
    m_format = image->m_format;
}

void* CNullTexture::lock(bool) {
    return nullptr;
}

void CNullTexture::unlock() {}

}  // namespace vyk
