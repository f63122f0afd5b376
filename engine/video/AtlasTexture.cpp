/*
 * Splits atlas texture names into base name, frame number and extension, and gives an atlas
 * texture its sizes. The constructor runs the split once so the frame fields are ready to read.
 * The sizes are worked out on each call from the image texture's current device texture, so they
 * drop to zero while it cannot be drawn.
 */
#include "engine/video/AtlasTexture.h"

#include "engine/content/ContentType.h"
#include "engine/video/Texture.h"

namespace vyk {

namespace {

bool isDecimalDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

}  // namespace

void splitAtlasTextureName(const stringw& name, stringw& baseName, int32_t& frameNumber,
                           stringw& extension) {
    // position: the last character that may still belong to the base name; -1 before the first.
    const int32_t dot = name.findLastChar(u'.');
    // With no dot, or a dot first, position starts at -1 or on that dot, so the digit scan below
    // finds nothing.
    int32_t position = dot;
    if (dot > 0) {
        extension = name.substrFrom(dot);
        position = dot - 1;
    } else {
        extension = stringw();
    }

    // Names come from content files, so a long digit run must not overflow: digits whose
    // weight lies beyond 32 bits only count when they are not zero, and then saturate.
    constexpr int64_t kLimit = INT32_MAX;
    int64_t value = 0;
    int64_t weight = 1;
    bool anyDigit = false;
    bool saturated = false;
    // Digits are read right to left with the weight growing tenfold: "walk0012.png" reads 2, 1, 0,
    // 0 for 12, and position ends on the 'k'.
    while (position >= 0 && isDecimalDigit(name[static_cast<uint32_t>(position)])) {
        const int64_t digit = name[static_cast<uint32_t>(position)] - u'0';
        if (weight > kLimit) {
            if (digit != 0) saturated = true;
        } else {
            value += digit * weight;
            weight *= 10;
        }
        anyDigit = true;
        --position;
    }
    if (!anyDigit) {
        frameNumber = -1;
    } else {
        // After ten digits the weight passes kLimit, so a nonzero eleventh digit from the right,
        // or a ten-digit value over 2147483647, gives INT32_MAX.
        frameNumber = saturated || value > kLimit ? INT32_MAX : static_cast<int32_t>(value);
    }

    baseName = position >= 0 ? name.subString(0, position + 1) : stringw();
}

CAtlasTexture::CAtlasTexture(const NameKey& name, CImageTexture* imageTexture,
                             const rectf& textureRect, const vector2d& spaceBefore,
                             const vector2d& spaceAfter)
    : ContentObject(kContentFlagShared, name),
      m_imageTexture(RefPtr<CImageTexture>::share(imageTexture)),
      m_textureRect(textureRect),
      m_spaceBefore(spaceBefore),
      m_spaceAfter(spaceAfter) {
    splitAtlasTextureName(name.getName(), m_baseName, m_frameNumber, m_extension);
}

CAtlasTexture::~CAtlasTexture() = default;

uint32_t CAtlasTexture::getContentType() const {
    return kContentTypeAtlasTexture;
}

vector2d CAtlasTexture::getPixelSize() const {
    if (!m_imageTexture || !m_imageTexture->canDraw()) return vector2d();
    const dimension2du& size = m_imageTexture->getTextureSize();
    return vector2d(m_textureRect.getWidth() * static_cast<float>(size.width),
                    m_textureRect.getHeight() * static_cast<float>(size.height));
}

vector2d CAtlasTexture::getLogicalSize() const {
    return getPixelSize() + m_spaceBefore + m_spaceAfter;
}

}  // namespace vyk
