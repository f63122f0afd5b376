/*
 * Wraps a font in a new font property value, and reads the font back from a property handle.
 */
#include "engine/video/PropertyDataFont.h"

namespace vyk {

RefPtr<IPropertyData> makeFontProperty(CFontResource* font) {
    auto* value = new CPropertyDataFont();
    value->setObject(font);
    return RefPtr<IPropertyData>::adopt(value);
}

CFontResource* getPropertyFont(const RefPtr<IPropertyData>& handle) {
    // The kind check guards the downcast, so other property kinds answer null.
    if (!handle || !handle->isKindOf(CPropertyDataFont::kTypeId)) return nullptr;
    return static_cast<const CPropertyDataFont*>(handle.get())->getObject();
}

}  // namespace vyk
