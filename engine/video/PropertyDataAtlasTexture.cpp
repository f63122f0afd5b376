/*
 * Holds an atlas texture as a property value and animates between two flip-book frames.
 * prepareInterpolation loads every frame from this value's frame number to the target's into
 * m_frameCache; interpolate then picks the frame at t, taking it from the cache or loading it by
 * name through the content manager that owns the current texture. Frame names are the texture's
 * base name, the frame number padded to four digits and its extension. The free functions and
 * PropertyCollection accessors wrap a texture pointer in this property type and unwrap it.
 */
#include "engine/video/PropertyDataAtlasTexture.h"

#include <cmath>
#include <cstdio>

#include "engine/content/ContentManager.h"
#include "engine/content/PropertyCollection.h"

namespace vyk {

namespace {

bool isFlipBookFrame(int32_t frame) {
    return frame >= 0 && frame <= CPropertyDataAtlasTexture::kMaxFlipBookFrame;
}

// The frame as the content manager that loaded texture finds it by name; null when the texture
// has no owner or the frame does not exist.
RefPtr<CAtlasTexture> loadFrame(const CAtlasTexture& texture, int32_t frame) {
    // The lookup goes to the manager that owns this texture, not to the property's
    // m_contentManager.
    const RefPtr<ContentObject> loaded =
        loadContentByName(texture.getNameKey().getOwner(), kContentTypeAtlasTexture,
                          makeAtlasFrameName(texture, frame), false);
    return RefPtr<CAtlasTexture>::share(dynamic_cast<CAtlasTexture*>(loaded.get()));
}

// trunc(t * span), towards zero. Positions outside [0, 1] come from overshooting curves; they
// are kept within one animation length past either end so the conversion stays defined.
int32_t frameOffset(float t, int32_t span) {
    // t = 0.5 and span -7 give -3; t = 2.5 and span 4 give 10, clamped to 4; a NaN t gives 0.
    const float offset = std::trunc(t * static_cast<float>(span));
    if (std::isnan(offset)) return 0;
    const float limit = static_cast<float>(span < 0 ? -span : span);
    return static_cast<int32_t>(std::fmin(std::fmax(offset, -limit), limit));
}

}  // namespace

stringw makeAtlasFrameName(const CAtlasTexture& texture, int32_t frame) {
    char digits[16];
    // %04d pads to four digits: 7 gives 0007 and 12345 stays 12345; 16 chars hold any int32_t.
    std::snprintf(digits, sizeof(digits), "%04d", frame);
    return stringw::plus(stringw::plusChars(texture.m_baseName, digits), texture.m_extension);
}

RefPtr<IPropertyData> CPropertyDataAtlasTexture::clone() const {
    auto* copy = new CPropertyDataAtlasTexture(m_contentManager);
    copy->setObject(m_object.get());
    // The copy gets the cached frames, so it can interpolate without loading them again.
    copy->m_frameCache = m_frameCache;
    return RefPtr<IPropertyData>::adopt(copy);
}

void CPropertyDataAtlasTexture::fromStringW(const stringw& text) {
    // Without a manager or with empty text the current object stays; a failed load or a non-atlas
    // result sets it to null through the dynamic_cast.
    if (m_contentManager == nullptr || text.empty()) return;
    const RefPtr<ContentObject> loaded =
        loadContentByName(m_contentManager, kContentTypeAtlasTexture, text, true);
    m_object = RefPtr<CAtlasTexture>::share(dynamic_cast<CAtlasTexture*>(loaded.get()));
}

void CPropertyDataAtlasTexture::prepareInterpolation(const IPropertyData& to) {
    const CPropertyDataAtlasTexture* target = asThisClass(to);
    if (target == nullptr || !m_object || !target->m_object) return;
    m_frameCache.clear();
    const int32_t first = m_object->m_frameNumber;
    const int32_t last = target->m_object->m_frameNumber;
    // Non-flip-book or equal frames leave the cache empty, so interpolate has to load by name.
    if (!isFlipBookFrame(first) || !isFlipBookFrame(last) || first == last) return;

    const int32_t step = last > first ? 1 : -1;
    // Room for both ends: frames 3 to 7 need 5 entries, index 0 holding frame 3; entries are null
    // for frames that are not found.
    m_frameCache.reallocate(static_cast<uint32_t>((last - first) * step + 1));
    // Testing after the push includes the last frame whichever way step runs.
    for (int32_t frame = first;; frame += step) {
        m_frameCache.push_back(loadFrame(*m_object, frame));
        if (frame == last) break;
    }
}

bool CPropertyDataAtlasTexture::interpolate(const IPropertyData& to, IPropertyData& out,
                                            float t) const {
    const CPropertyDataAtlasTexture* target = asThisClass(to);
    CPropertyDataAtlasTexture* result = asThisClass(out);
    if (target == nullptr || result == nullptr) return false;
    // At t of 1 or more the result is exactly the target's object, with no frame lookup.
    if (t >= 1.0f) return result->takeObject(target->getObject());

    // Stays this object when either side is not a flip-book frame.
    CAtlasTexture* candidate = m_object.get();
    RefPtr<CAtlasTexture> loaded;
    if (m_object && target->m_object && isFlipBookFrame(m_object->m_frameNumber) &&
        isFlipBookFrame(target->m_object->m_frameNumber)) {
        const int32_t first = m_object->m_frameNumber;
        const int32_t span = target->m_object->m_frameNumber - first;
        const int32_t offset = frameOffset(t, span);
        const uint32_t index = static_cast<uint32_t>(offset < 0 ? -offset : offset);
        // Cache entries run from this frame towards the target's; an offset the other way
        // (t below 0) is not in the cache.
        const bool towardsTarget = offset == 0 || (offset > 0) == (span > 0);
        // From frame 3 to 7 at t = 0.6, offset trunc(2.4) = 2 picks the cached frame 5; at t =
        // -0.3 the offset is -1 and frame 2 is loaded instead.
        if (towardsTarget && index < m_frameCache.size() && m_frameCache[index]) {
            candidate = m_frameCache[index].get();
        } else if (m_object->getNameKey().getOwner() != nullptr) {
            loaded = loadFrame(*m_object, first + offset);
            candidate = loaded.get();
        }
    }
    return result->takeObject(candidate);
}

RefPtr<IPropertyData> makeAtlasTextureProperty(CAtlasTexture* texture) {
    auto* value = new CPropertyDataAtlasTexture();
    value->setObject(texture);
    return RefPtr<IPropertyData>::adopt(value);
}

CAtlasTexture* getPropertyAtlasTexture(const RefPtr<IPropertyData>& handle) {
    // A null handle or another property type yields null; the kind check comes before the
    // static_cast.
    if (!handle || !handle->isKindOf(CPropertyDataAtlasTexture::kTypeId)) return nullptr;
    return static_cast<const CPropertyDataAtlasTexture*>(handle.get())->getObject();
}

void PropertyCollection::setAtlasTexture(const string& name, CAtlasTexture* texture) {
    setProperty(name, makeAtlasTextureProperty(texture));
}

CAtlasTexture* PropertyCollection::getAtlasTexture(const string& name) const {
    return getPropertyAtlasTexture(getProperty(name));
}

}  // namespace vyk
