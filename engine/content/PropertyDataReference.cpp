/*
 * Free helpers behind the reference template: turning an object into its content name and loading
 * an object back by name.
 */
#include "engine/content/PropertyDataReference.h"

#include "engine/content/ContentManager.h"

namespace vyk {

stringw makeContentNameText(const ContentObject* object) {
    if (object == nullptr) return stringw();
    const NameKey& key = object->getNameKey();
    // The owner builds the path, so the stored text depends on that manager's base folder when it
    // is written.
    if (key.getOwner() != nullptr) return key.getOwner()->makeRelativePath(key.getName());
    return key.getName();
}

RefPtr<ContentObject> loadContentByName(CContentManager* manager, uint32_t type,
                                        const stringw& name, bool resolveRelative) {
    if (manager == nullptr) return RefPtr<ContentObject>();
    // adopt takes over the reference the load returns without raising the count again.
    return RefPtr<ContentObject>::adopt(manager->load(type, name, resolveRelative));
}

}  // namespace vyk
