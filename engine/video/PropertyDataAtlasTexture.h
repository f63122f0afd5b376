#pragma once

#include <cstdint>

#include "engine/content/ContentType.h"
#include "engine/content/PropertyData.h"
#include "engine/content/PropertyDataReference.h"
#include "engine/core/Array.h"
#include "engine/core/RefCounted.h"
#include "engine/core/String.h"
#include "engine/video/AtlasTexture.h"

namespace vyk {

class CContentManager;

// A reference to an atlas texture, written as its content name and loaded as "atex" when read.
// Between two numbered frames of one animation ("walk0001.png" to "walk0005.png") it
// interpolates as a flip-book: the frames in between are shown in turn, named from this value's
// base name and extension.
class CPropertyDataAtlasTexture
    : public TPropertyDataReference<CPropertyDataAtlasTexture, CAtlasTexture,
                                    kPropertyTypeAtlasTexture, kContentTypeAtlasTexture> {
public:
    // Frame numbers above this do not take part in flip-books: their names would need more than
    // four digits, and a range of that size would mean loading that many frames.
    static constexpr int32_t kMaxFlipBookFrame = 9999;

    using TPropertyDataReference::TPropertyDataReference;

    // The same texture and a copy of the frame cache; the texture's owner as content manager,
    // or this value's content manager when there is no texture.
    RefPtr<IPropertyData> clone() const override;
    // Without a content manager, or for the empty text, the value stays as it is.
    void fromStringW(const stringw& text) override;
    // Flip-book between two frame-numbered textures; otherwise steps to the target at t = 1.
    // True when out was given another texture.
    bool interpolate(const IPropertyData& to, IPropertyData& out, float t) const override;
    // Loads every frame from this texture's frame to the target's into the frame cache (null
    // for a frame that is not found); entry k is frame a + k or a - k.
    void prepareInterpolation(const IPropertyData& to) override;

    const array<RefPtr<CAtlasTexture>>& getFrameCache() const { return m_frameCache; }

private:
    array<RefPtr<CAtlasTexture>> m_frameCache;
};

// The name of frame number frame of texture's animation: its base name, the number with at
// least four digits (zero-padded) and its extension.
stringw makeAtlasFrameName(const CAtlasTexture& texture, int32_t frame);

// A handle to a new value holding texture (may be null), loading through the texture's owner.
RefPtr<IPropertyData> makeAtlasTextureProperty(CAtlasTexture* texture);
// The texture of an "atlasTexture" value; null for any other value or a null handle.
CAtlasTexture* getPropertyAtlasTexture(const RefPtr<IPropertyData>& handle);

}  // namespace vyk
