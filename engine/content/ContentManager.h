#pragma once

#include <cstdint>

#include "engine/content/ContentObject.h"
#include "engine/content/ContentType.h"
#include "engine/core/Array.h"
#include "engine/core/DeviceEvents.h"
#include "engine/core/EventListener.h"
#include "engine/core/Map.h"
#include "engine/core/NameRegistry.h"
#include "engine/core/RefCounted.h"
#include "engine/core/String.h"

namespace vyk {

class CContentProcessorsManager;
class IFileSystem;
class IReadFile;
class IVideoDriver;

// Loads content by type and name through the registered content processors and caches it by
// (type, name): shared objects are handed out themselves, never-cached ones are loaded every
// time, and the rest are cached once and handed out as copies.
class CContentManager : public CEventListener {
public:
    // Nesting of loads that processors start while loading (a scene loading its sub-scenes):
    // deeper requests fail, so a file that refers to itself cannot exhaust the stack.
    static constexpr int32_t kMaxLoadDepth = 32;

    // Any argument may be null. The file system and the processors manager are held; the video
    // driver is declared only at this level and is not held: the device keeps it alive between
    // its created and releasing events.
    CContentManager(IVideoDriver* videoDriver, IFileSystem* fileSystem,
                    CContentProcessorsManager* processorsManager);
    ~CContentManager() override;
    CContentManager(const CContentManager&) = delete;
    CContentManager& operator=(const CContentManager&) = delete;

    // Video driver events update the held driver; not handled.
    bool onEvent(CEvent* event) override;
    // The cache event: every device event that no earlier listener handled reaches the
    // processors of the cached types, in their cache-event order. Not handled.
    bool passToChildren(int32_t mode, CEvent* event) override;

    // Affects later calls only; what is cached stays cached.
    virtual void setCachingEnabled(bool enabled);
    virtual bool isCachingEnabled() const;

    // Every object handed out below carries one reference for the caller.

    // Loads from an open stream under the stream's file name; the caller keeps the stream.
    virtual ContentObject* loadFromFile(uint32_t type, IReadFile* file);
    // Opens name (relative to the top base path when resolveRelative) through the file system.
    // Images and textures fall back to the ".vimg" file of the same name.
    virtual ContentObject* load(uint32_t type, const stringw& name, bool resolveRelative);
    virtual ContentObject* getAtlasTexture(const stringw& name, bool resolveRelative);
    // Matches the type and the key's name id (not its owner); no reference is added.
    virtual ContentObject* findInCache(uint32_t type, const NameKey& key) const;
    // Writes the object to a new file name (not resolved) with the type's processor.
    virtual bool save(uint32_t type, ContentObject* object, const stringw& fileName,
                      void* parameter);

    // Both refuse null, never-cached objects, a disabled cache and a name already cached for
    // the object's type; on success the cache holds a reference of its own.
    virtual bool addToCacheAs(const NameKey& key, ContentObject* object);
    virtual bool addToCache(ContentObject* object);
    // Drops the cache entry of the object's type and name id, whichever object it holds.
    virtual void removeFromCache(ContentObject* object);
    // Drops every cached object that nothing but the cache holds.
    virtual void removeUnusedContent();
    virtual void clearCache();

    // The base-path stack always keeps its initial empty entry.
    virtual void pushBasePath(const stringw& path);
    // The removed top, or the empty text (removing nothing) when only the initial entry is left.
    virtual stringw popBasePath();
    virtual stringw resolvePath(const stringw& name) const;
    virtual stringw makeRelativePath(const stringw& path) const;

    virtual bool onVideoDriverReleasing(CEventVideoDriverReleasing* event);
    virtual bool onVideoDriverCreated(CEventVideoDriverCreated* event);

    IVideoDriver* getVideoDriver() const { return m_videoDriver; }
    IFileSystem* getFileSystem() const { return m_fileSystem.get(); }
    CContentProcessorsManager* getProcessorsManager() const { return m_processorsManager.get(); }
    uint32_t getBasePathCount() const { return m_basePaths.size(); }
    // The cached objects of a type, or null when none was ever cached.
    const ContentCacheMap* getCache(uint32_t type) const;
    // The diagnostic text of the last missing-processor failure (not written to the log).
    const stringw& getTraceText() const { return m_traceText; }

    static const EventHandlerMap& getEventHandlerMap();

private:
    bool addToCacheUnder(uint32_t nameId, ContentObject* object);
    // cached tells whether the cache took the new object (and holds its only reference).
    ContentObject* loadWithProcessor(uint32_t type, const NameKey& key, IReadFile* file,
                                     bool& cached);
    ContentObject* handOut(ContentObject* object, bool cached);
    IReadFile* openForLoad(uint32_t type, const stringw& name) const;
    // One warning per file whose load, asked for by another content file, failed.
    void reportNestedLoadFailure(uint32_t type, const NameKey& key);

    IVideoDriver* m_videoDriver;
    RefPtr<IFileSystem> m_fileSystem;
    bool m_cachingEnabled = true;
    RefPtr<CContentProcessorsManager> m_processorsManager;
    array<stringw> m_basePaths;
    map<uint32_t, ContentCacheMap> m_cache;
    int32_t m_loadDepth = 0;
    stringw m_traceText;
    // Name ids of the files whose failed nested load was reported.
    map<uint32_t, bool> m_reportedLoadFailures;
};

}  // namespace vyk
