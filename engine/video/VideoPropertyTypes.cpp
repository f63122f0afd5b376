/*
 * Registers the font and atlas-texture property value types with a property data factory. Each
 * type is created through createReference, which builds the value around the content manager it is
 * given and adopts the new object into a RefPtr.
 */
#include "engine/video/VideoPropertyTypes.h"

#include "engine/content/PropertyDataFactory.h"
#include "engine/video/PropertyDataAtlasTexture.h"
#include "engine/video/PropertyDataFont.h"

namespace vyk {

namespace {

// Values that refer to content keep the owner of the collection being read.
template <class Value>
RefPtr<IPropertyData> createReference(CContentManager* owner) {
    return RefPtr<IPropertyData>::adopt(new Value(owner));
}

}  // namespace

void registerVideoPropertyTypes(CPropertyDataFactory* factory) {
    // A null factory falls back to the global one. If that is null too, nothing is registered.
    if (factory == nullptr) factory = getPropertyDataFactory();
    if (factory == nullptr) return;
    factory->registerType(getPropertyTypeName(kPropertyTypeFont),
                          &createReference<CPropertyDataFont>);
    factory->registerType(getPropertyTypeName(kPropertyTypeAtlasTexture),
                          &createReference<CPropertyDataAtlasTexture>);
}

}  // namespace vyk
