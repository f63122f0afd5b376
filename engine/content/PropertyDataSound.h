#pragma once

#include "engine/content/ContentType.h"
#include "engine/content/PropertyData.h"
#include "engine/content/PropertyDataReference.h"
#include "engine/content/Sound.h"
#include "engine/core/RefCounted.h"

namespace vyk {

class CContentManager;

// A reference to a sound, written as its content name and loaded as "isnd" when read.
class CPropertyDataSound : public TPropertyDataReference<CPropertyDataSound, ISound,
                                                         kPropertyTypeSound, kContentTypeSound> {
public:
    using TPropertyDataReference::TPropertyDataReference;
};

// A handle to a new value holding sound (may be null), loading through the sound's owner.
RefPtr<IPropertyData> makeSoundProperty(ISound* sound);
// The sound of a "sound" value; null for any other value or a null handle.
ISound* getPropertySound(const RefPtr<IPropertyData>& handle);

}  // namespace vyk
