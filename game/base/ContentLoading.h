#pragma once

#include <cstdint>

#include "engine/content/ContentManager.h"
#include "engine/core/RefCounted.h"
#include "engine/core/String.h"

namespace velmora {

// Content of one class through a content manager, with the caller's reference; null when the
// manager is missing, the load fails or the object is of another class.
template <class T>
vyk::RefPtr<T> loadContentAs(vyk::CContentManager* manager, uint32_t type, const vyk::stringw& name,
                             bool resolveRelative = false) {
    if (manager == nullptr) return vyk::RefPtr<T>();
    vyk::ContentObject* object = manager->load(type, name, resolveRelative);
    T* typed = dynamic_cast<T*>(object);
    if (typed == nullptr && object != nullptr) object->drop();
    return vyk::RefPtr<T>::adopt(typed);
}

}  // namespace velmora
