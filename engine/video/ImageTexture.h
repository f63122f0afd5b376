#pragma once

#include "engine/content/ContentObject.h"
#include "engine/core/Array.h"
#include "engine/core/NameRegistry.h"
#include "engine/core/RefCounted.h"
#include "engine/core/String.h"
#include "engine/video/Texture.h"
#include "engine/video/VideoTypes.h"

namespace vyk {

class CContentManager;
class CImageTexture;

// Makes the device texture of an image texture whose pixels come on first use.
class ITextureMaker : public virtual IRefCounted {
public:
    // False while there is no video driver to make textures with.
    virtual bool canMakeTextures() const = 0;
    // The device texture from the image texture's file, or null when the image does not load.
    virtual RefPtr<ITexture> makeTextureOf(const CImageTexture& imageTexture) = 0;
};

// Content "itex": a device texture made from one image file. Shared content: the cache hands
// out the object itself. Sprites, fonts and materials read the fields directly.
//
// An image texture made on use knows its sizes from the file's header and makes its device
// texture when something first draws it (getTextureForDrawing); dropTexture lets the pixels go
// again and the next draw makes them anew. Everything that only measures it (layout, hit tests,
// atlas rectangles) reads the sizes and never makes it.
class CImageTexture : public ContentObject {
public:
    // Holds one reference to texture (which may be null). The image texture keeps source
    // images from now on exactly when this first texture still holds its own.
    CImageTexture(const NameKey& name, const stringw& fileName, ITexture* texture);
    ~CImageTexture() override;
    CImageTexture(const CImageTexture&) = delete;
    CImageTexture& operator=(const CImageTexture&) = delete;

    // An image texture without pixels yet, of an image of imageSize that the driver will put on a
    // texture of textureSize; maker (held) makes the texture at the first draw.
    static CImageTexture* createMadeOnUse(const NameKey& name, const stringw& fileName,
                                          const dimension2du& imageSize,
                                          const dimension2du& textureSize, ITextureMaker* maker);

    uint32_t getContentType() const override;

    // Replaces the held texture (null while the video driver is away). A new texture drops its
    // source image unless this image texture keeps source images.
    void setTexture(ITexture* texture);

    bool isMadeOnUse() const { return static_cast<bool>(m_maker); }
    // True when the texture is there or a draw can make it (made on use and not failed).
    bool canDraw() const;
    // The texture to draw with, made now when it is made on use and not there; null when there is
    // none (a file that fails is reported once and not tried again). Marks the image texture
    // drawn.
    ITexture* getTextureForDrawing();
    // Lets the pixels of an image texture made on use go; false for any other (nothing dropped).
    bool dropTexture();
    // The sizes of the image and of its device texture, also while the pixels are not made;
    // (0, 0) before any texture was known.
    const dimension2du& getImageSize() const { return m_imageSize; }
    const dimension2du& getTextureSize() const { return m_textureSize; }

    // Set by getTextureForDrawing, cleared by clearDrawnMark: whether a draw asked since then.
    bool wasDrawn() const { return m_drawn; }
    void clearDrawnMark() { m_drawn = false; }

    // Null while the video driver is away.
    RefPtr<ITexture> m_texture;
    // The name the image was loaded from, as the opened file reported it; the processor makes
    // new textures from it when a new driver comes.
    stringw m_fileName;
    bool m_keepsSourceImage = false;

private:
    dimension2du m_imageSize;
    dimension2du m_textureSize;
    RefPtr<ITextureMaker> m_maker;
    bool m_makeFailed = false;
    bool m_drawn = false;
};

// The cached image textures of the manager that are made on use.
array<CImageTexture*> listTexturesMadeOnUse(const CContentManager* manager);
// Clears the drawn mark of every image texture made on use.
void clearTexturesDrawnMarks(const CContentManager* manager);
// Drops the pixels of every image texture made on use that no draw asked for since the marks
// were cleared; the number dropped.
uint32_t dropTexturesNotDrawn(const CContentManager* manager);
// Makes the pixels of the cached image texture of that file ahead of its first draw (a screen
// that will draw it is being built); it counts as drawn. False when it is not cached or cannot
// be made.
bool prepareTextureForDrawing(CContentManager* manager, const stringw& fileName);

}  // namespace vyk
