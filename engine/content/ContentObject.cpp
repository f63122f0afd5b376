/*
 * Defines the content object base, which stores its flags and name key and by default cannot copy
 * itself.
 */
#include "engine/content/ContentObject.h"

namespace vyk {

ContentObject::ContentObject(uint32_t contentFlags, const NameKey& key, uint32_t eventMask)
    : CEventListener(eventMask), m_contentFlags(contentFlags), m_key(key) {}

ContentObject::~ContentObject() = default;

ContentObject* ContentObject::cloneContent() {
    return nullptr;
}

}  // namespace vyk
