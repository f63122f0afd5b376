#include "engine/video/ImageTexture.h"

#include "engine/content/ContentType.h"

namespace vyk {

CImageTexture::CImageTexture(const NameKey& name, const stringw& fileName, ITexture* texture)
    : ContentObject(kContentFlagShared, name),
      m_texture(RefPtr<ITexture>::share(texture)),
      m_fileName(fileName),
      m_keepsSourceImage(texture != nullptr && texture->getImage() != nullptr) {}

CImageTexture::~CImageTexture() = default;

uint32_t CImageTexture::getContentType() const {
    return kContentTypeImageTexture;
}

void CImageTexture::setTexture(ITexture* texture) {
    // Taken before the old one goes, so passing the held texture again keeps it alive.
    m_texture = RefPtr<ITexture>::share(texture);
    if (texture != nullptr && !m_keepsSourceImage) texture->releaseImage();
}

}  // namespace vyk
