/*
 * Default bodies for the optional texture features: no mipmaps, kept image or frame-buffer object,
 * no-op binding, and a render-target flag set through setIsRenderTarget.
 */
#include "engine/video/Texture.h"

namespace vyk {

bool ITexture::hasMipMaps() const {
    return false;
}

void ITexture::regenerateMipMapLevels() {}

bool ITexture::isRenderTarget() const {
    return m_isRenderTarget;
}

CImage* ITexture::getImage() const {
    return nullptr;
}

void ITexture::releaseImage() {}

bool ITexture::isFrameBufferObject() const {
    return false;
}

void ITexture::bindRenderTarget() {}

void ITexture::unbindRenderTarget() {}

}  // namespace vyk
