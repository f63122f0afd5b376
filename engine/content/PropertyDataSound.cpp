/*
 * Builds and reads sound reference values through IPropertyData handles.
 */
#include "engine/content/PropertyDataSound.h"

namespace vyk {

RefPtr<IPropertyData> makeSoundProperty(ISound* sound) {
    auto* value = new CPropertyDataSound();
    // setObject also takes the sound's owner as the content manager, so the value can load names
    // later.
    value->setObject(sound);
    return RefPtr<IPropertyData>::adopt(value);
}

ISound* getPropertySound(const RefPtr<IPropertyData>& handle) {
    if (!handle || !handle->isKindOf(CPropertyDataSound::kTypeId)) return nullptr;
    // The handle keeps its reference, and the sound is returned raw.
    return static_cast<const CPropertyDataSound*>(handle.get())->getObject();
}

}  // namespace vyk
