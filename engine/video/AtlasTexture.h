#pragma once

#include <cstdint>

#include "engine/content/ContentObject.h"
#include "engine/core/NameRegistry.h"
#include "engine/core/Rect.h"
#include "engine/core/RefCounted.h"
#include "engine/core/String.h"
#include "engine/core/Vector.h"
#include "engine/video/ImageTexture.h"

namespace vyk {

// Content "atex": a named rectangle of an image texture with empty space around it. Everything
// drawn from images refers to atlas textures by name. Shared content. Users read the fields
// directly.
//
// The logical image is the rectangle's pixel size plus the space before and after it: a 30 x 20
// rectangle with m_spaceBefore (2, 3) and m_spaceAfter (4, 5) is drawn as a 36 x 28 image whose
// texture pixels start at (2, 3).
class CAtlasTexture : public ContentObject {
public:
    // Holds one reference to imageTexture and splits the name for frame stepping.
    CAtlasTexture(const NameKey& name, CImageTexture* imageTexture, const rectf& textureRect,
                  const vector2d& spaceBefore, const vector2d& spaceAfter);
    ~CAtlasTexture() override;
    CAtlasTexture(const CAtlasTexture&) = delete;
    CAtlasTexture& operator=(const CAtlasTexture&) = delete;

    uint32_t getContentType() const override;

    // The rectangle's size in texture pixels: its fractions times the device texture's size.
    // (0, 0) while the image texture cannot be drawn (no device texture, none to make).
    vector2d getPixelSize() const;
    // getPixelSize plus the space before and after.
    vector2d getLogicalSize() const;

    RefPtr<CImageTexture> m_imageTexture;
    // Edges as fractions of the device texture's width and height: x1 left, y1 top, x2 right,
    // y2 bottom.
    rectf m_textureRect;
    // Empty space in the logical image: x to the left and y above the rectangle.
    vector2d m_spaceBefore;
    // x to the right and y below the rectangle.
    vector2d m_spaceAfter;
    // The name without its extension and its trailing frame digits.
    stringw m_baseName;
    // From the last '.' to the end, dot included; empty without one.
    stringw m_extension;
    // The value of the digits that end the name before the extension; -1 when there are none.
    int32_t m_frameNumber = -1;
};

// Splits an atlas texture name into base name, frame number and extension:
// "hero_walk0012.png" gives "hero_walk", 12, ".png"; "panel.png" gives "panel", -1, ".png".
// A dot at index 0 does not start an extension. Without an extension nothing is taken as base
// name or frame ("icon" and "walk3" give "", -1, ""). Frame numbers beyond 2^31 - 1 saturate.
void splitAtlasTextureName(const stringw& name, stringw& baseName, int32_t& frameNumber,
                           stringw& extension);

}  // namespace vyk
