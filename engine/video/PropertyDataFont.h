#pragma once

#include "engine/content/ContentType.h"
#include "engine/content/PropertyData.h"
#include "engine/content/PropertyDataReference.h"
#include "engine/core/RefCounted.h"
#include "engine/video/Font.h"

namespace vyk {

// A reference to a font, written as its content name and loaded as "font" when read.
class CPropertyDataFont : public TPropertyDataReference<CPropertyDataFont, CFontResource,
                                                        kPropertyTypeFont, kContentTypeFont> {
public:
    using TPropertyDataReference::TPropertyDataReference;
};

// A handle to a new value holding font (may be null), loading through the font's owner.
RefPtr<IPropertyData> makeFontProperty(CFontResource* font);
// The font of a "font" value; null for any other value or a null handle.
CFontResource* getPropertyFont(const RefPtr<IPropertyData>& handle);

}  // namespace vyk
