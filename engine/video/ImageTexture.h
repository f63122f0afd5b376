#pragma once

#include "engine/content/ContentObject.h"
#include "engine/core/NameRegistry.h"
#include "engine/core/RefCounted.h"
#include "engine/core/String.h"
#include "engine/video/Texture.h"

namespace vyk {

// Content "itex": a device texture made from one image file. Shared content: the cache hands
// out the object itself. Sprites, fonts and materials read the fields directly.
class CImageTexture : public ContentObject {
public:
    // Holds one reference to texture (which may be null). The image texture keeps source
    // images from now on exactly when this first texture still holds its own.
    CImageTexture(const NameKey& name, const stringw& fileName, ITexture* texture);
    ~CImageTexture() override;
    CImageTexture(const CImageTexture&) = delete;
    CImageTexture& operator=(const CImageTexture&) = delete;

    uint32_t getContentType() const override;

    // Replaces the held texture (null while the video driver is away). A new texture drops its
    // source image unless this image texture keeps source images.
    void setTexture(ITexture* texture);

    // Null while the video driver is away.
    RefPtr<ITexture> m_texture;
    // The name the image was loaded from, as the opened file reported it; the processor makes
    // new textures from it when a new driver comes.
    stringw m_fileName;
    bool m_keepsSourceImage = false;
};

}  // namespace vyk
