#pragma once

#include <cstdint>

#include "engine/core/EventListener.h"
#include "engine/core/Map.h"
#include "engine/core/NameRegistry.h"
#include "engine/core/RefCounted.h"

namespace vyk {

// Content flags. With neither bit the content manager caches the object and hands out copies.
inline constexpr uint32_t kContentFlagShared = 0x1;
inline constexpr uint32_t kContentFlagNeverCached = 0x2;

// The base of every object a content processor produces: a listener that knows how it is to be
// cached, under which name it was loaded and which content type it is.
class ContentObject : public CEventListener {
public:
    ContentObject(uint32_t contentFlags, const NameKey& key, uint32_t eventMask = 0);
    ~ContentObject() override;

    // A new object copying this one, owned by the caller; null when the class cannot copy.
    virtual ContentObject* cloneContent();
    virtual uint32_t getContentType() const = 0;

    uint32_t getContentFlags() const { return m_contentFlags; }
    void setContentFlags(uint32_t flags) { m_contentFlags = flags; }
    bool isSharedContent() const { return (m_contentFlags & kContentFlagShared) != 0; }
    bool isNeverCached() const { return (m_contentFlags & kContentFlagNeverCached) != 0; }

    // The owner is the content manager that loaded the object, or null.
    const NameKey& getNameKey() const { return m_key; }
    void setNameKey(const NameKey& key) { m_key = key; }

protected:
    // For cloneContent of derived classes: copies flags, key and listener state; the copy
    // starts with one reference.
    ContentObject(const ContentObject& other) = default;
    ContentObject& operator=(const ContentObject&) = delete;

private:
    uint32_t m_contentFlags;
    NameKey m_key;
};

// One content type's share of the content manager's cache: wide-name id to a held object.
using ContentCacheMap = map<uint32_t, RefPtr<ContentObject>>;

}  // namespace vyk
