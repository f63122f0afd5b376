#pragma once

#include <cstdint>

#include "engine/content/PropertyDataStringWArray.h"
#include "engine/content/PropertyValues.h"
#include "engine/video/PropertyDataAtlasTexture.h"

namespace velmora {

// Row codecs (game/base/NodeProperties.h) for the widgets' values that have no plain value class.
// An atlas image: a null value, or one of another type, sets no image.
struct AtlasTexturePropertyValue {
    using ValueType = vyk::CAtlasTexture*;
    static vyk::CAtlasTexture* read(const vyk::RefPtr<vyk::IPropertyData>& value) {
        return vyk::getPropertyAtlasTexture(value);
    }
    static vyk::RefPtr<vyk::IPropertyData> make(vyk::CAtlasTexture* texture) {
        return vyk::makeAtlasTextureProperty(texture);
    }
    static bool holds(const vyk::RefPtr<vyk::IPropertyData>& value) {
        return value && value->isKindOf(vyk::kPropertyTypeAtlasTexture);
    }
};

// A list of wide texts; lists of the same texts are the same value.
struct StringWArrayPropertyValue {
    using ValueType = vyk::array<vyk::stringw>;
    static ValueType read(const vyk::RefPtr<vyk::IPropertyData>& value) {
        return vyk::getPropertyStringWArray(value);
    }
    static vyk::RefPtr<vyk::IPropertyData> make(const ValueType& strings) {
        return vyk::makeStringWArrayProperty(strings);
    }
    static bool holds(const vyk::RefPtr<vyk::IPropertyData>& value) {
        return value && value->isKindOf(vyk::kPropertyTypeStringWArray);
    }
    static bool same(const ValueType& a, const ValueType& b) {
        if (a.size() != b.size()) return false;
        for (uint32_t i = 0; i < a.size(); ++i) {
            if (!(a[i] == b[i])) return false;
        }
        return true;
    }
};

}  // namespace velmora
