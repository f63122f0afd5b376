/*
 * Keeps one device texture per image file as shared content, either given at construction or made
 * on first draw through an ITextureMaker. getTextureForDrawing sets a drawn mark each time it is
 * asked. The free functions walk the manager's image-texture cache so a caller can clear the
 * marks, let a frame draw, and then drop the textures of made-on-use entries that nothing asked
 * for. The sizes stay in the object, so measuring never needs the pixels.
 */
#include "engine/video/ImageTexture.h"

#include "engine/content/ContentManager.h"
#include "engine/content/ContentType.h"
#include "engine/core/Logger.h"

namespace vyk {

// m_keepsSourceImage is fixed here from the first texture only. A made-on-use image texture starts
// with null, so it never keeps source images and each texture it makes drops its image in
// setTexture.
CImageTexture::CImageTexture(const NameKey& name, const stringw& fileName, ITexture* texture)
    : ContentObject(kContentFlagShared, name),
      m_texture(RefPtr<ITexture>::share(texture)),
      m_fileName(fileName),
      m_keepsSourceImage(texture != nullptr && texture->getImage() != nullptr) {
    if (texture != nullptr) {
        m_imageSize = texture->getImageSize();
        m_textureSize = texture->getSize();
    }
}

CImageTexture::~CImageTexture() = default;

CImageTexture* CImageTexture::createMadeOnUse(const NameKey& name, const stringw& fileName,
                                              const dimension2du& imageSize,
                                              const dimension2du& textureSize,
                                              ITextureMaker* maker) {
    auto* imageTexture = new CImageTexture(name, fileName, nullptr);
    imageTexture->m_imageSize = imageSize;
    imageTexture->m_textureSize = textureSize;
    imageTexture->m_maker = RefPtr<ITextureMaker>::share(maker);
    return imageTexture;
}

uint32_t CImageTexture::getContentType() const {
    return kContentTypeImageTexture;
}

void CImageTexture::setTexture(ITexture* texture) {
    // Taken before the old one goes, so passing the held texture again keeps it alive.
    m_texture = RefPtr<ITexture>::share(texture);
    // Null leaves the last known sizes in place, so layout and hit tests keep working while there
    // is no texture.
    if (texture == nullptr) return;
    if (!m_keepsSourceImage) texture->releaseImage();
    m_imageSize = texture->getImageSize();
    m_textureSize = texture->getSize();
}

bool CImageTexture::canDraw() const {
    return m_texture || (m_maker && !m_makeFailed);
}

ITexture* CImageTexture::getTextureForDrawing() {
    m_drawn = true;
    // m_makeFailed is not set when canMakeTextures is false, so the make is tried again on a later
    // draw once a driver can make textures.
    if (m_texture || !m_maker || m_makeFailed || !m_maker->canMakeTextures())
        return m_texture.get();
    // Copied before setTexture overwrites m_textureSize with the made texture's own size, so the
    // two can be compared below.
    const dimension2du expected = m_textureSize;
    const RefPtr<ITexture> texture = m_maker->makeTextureOf(*this);
    if (!texture) {
        // The image's loader has said why; every later frame would only say it again.
        m_makeFailed = true;
        getLogger()->write(stringw::concat(u"Texture not made: ", m_fileName), kLogWarning);
        return nullptr;
    }
    setTexture(texture.get());
    // The atlas rectangles were measured on the expected size.
    if (!(m_textureSize == expected))
        getLogger()->write(
            stringw::concat(u"Texture made at another size than its file gave: ", m_fileName),
            kLogWarning);
    return m_texture.get();
}

bool CImageTexture::dropTexture() {
    // Without a maker nothing would make the texture again, so only made-on-use entries that
    // currently hold a texture are dropped.
    if (!m_maker || !m_texture) return false;
    m_texture.release();
    return true;
}

array<CImageTexture*> listTexturesMadeOnUse(const CContentManager* manager) {
    array<CImageTexture*> textures;
    const ContentCacheMap* cache =
        manager != nullptr ? manager->getCache(kContentTypeImageTexture) : nullptr;
    if (cache == nullptr) return textures;
    // Entries that fail the dynamic_cast are skipped. The list stores plain pointers and takes no
    // reference of its own.
    for (const auto& entry : *cache) {
        auto* imageTexture = dynamic_cast<CImageTexture*>(entry.value.get());
        if (imageTexture != nullptr && imageTexture->isMadeOnUse())
            textures.push_back(imageTexture);
    }
    return textures;
}

void clearTexturesDrawnMarks(const CContentManager* manager) {
    for (CImageTexture* imageTexture : listTexturesMadeOnUse(manager))
        imageTexture->clearDrawnMark();
}

uint32_t dropTexturesNotDrawn(const CContentManager* manager) {
    uint32_t dropped = 0;
    // Counts only real drops: an entry that was never made, or was already dropped, gets false
    // from dropTexture.
    for (CImageTexture* imageTexture : listTexturesMadeOnUse(manager)) {
        if (!imageTexture->wasDrawn() && imageTexture->dropTexture()) ++dropped;
    }
    return dropped;
}

bool prepareTextureForDrawing(CContentManager* manager, const stringw& fileName) {
    if (manager == nullptr) return false;
    auto* imageTexture = dynamic_cast<CImageTexture*>(
        manager->findInCache(kContentTypeImageTexture, NameKey(manager, fileName)));
    // Counts as drawn: the screen being built draws it next.
    return imageTexture != nullptr && imageTexture->getTextureForDrawing() != nullptr;
}

}  // namespace vyk
