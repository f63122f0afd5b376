#pragma once

#include <cstdint>

#include "engine/content/ContentObject.h"
#include "engine/core/DeviceEvents.h"
#include "engine/core/EventListener.h"
#include "engine/core/NameRegistry.h"

namespace vyk {

class CContentManager;
class IReadFile;
class IWriteFile;

// Loads (and optionally saves) the content of one content type. Processors that follow driver
// changes set bit 0 (device events) of their event mask; the processors manager passes device
// events only to those.
class IContentProcessor : public CEventListener {
public:
    explicit IContentProcessor(uint32_t eventMask = 0) : CEventListener(eventMask) {}
    ~IContentProcessor() override = default;

    // Routes the four driver events to the driver hooks below.
    bool onEvent(CEvent* event) override;

    // Processors with lower numbers receive the content manager's cache event first.
    virtual int32_t getCacheEventOrder() const { return 0; }
    virtual uint32_t getContentType() const = 0;
    // A new object (one reference for the caller) or null. The stream stays the caller's.
    virtual ContentObject* loadContent(CContentManager* manager, IReadFile* file,
                                       const NameKey& key) = 0;
    virtual bool saveContent(CContentManager* manager, ContentObject* object, IWriteFile* file,
                             void* parameter);
    // A device event passed on by the content manager, with its cache of this content type.
    virtual void onCacheEvent(CEvent* event, ContentCacheMap& cache);

    // Driver hooks; each answers "not handled".
    virtual bool onVideoDriverReleased(CEventVideoDriverReleasing* event);
    virtual bool onVideoDriverCreated(CEventVideoDriverCreated* event);
    virtual bool onAudioDriverReleased(CEventAudioDriverReleasing* event);
    virtual bool onAudioDriverCreated(CEventAudioDriverCreated* event);

    static const EventHandlerMap& getEventHandlerMap();
};

}  // namespace vyk
