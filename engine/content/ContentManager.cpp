#include "engine/content/ContentManager.h"

#include <utility>

#include "engine/content/ContentProcessor.h"
#include "engine/content/ContentProcessorsManager.h"
#include "engine/core/Logger.h"
#include "engine/io/FileSystem.h"
#include "engine/io/PathUtil.h"
#include "engine/io/ReadFile.h"
#include "engine/io/WriteFile.h"

namespace vyk {

namespace {

// Types whose files may exist only in the engine's own image format.
bool mayFallBackToVimg(uint32_t type) {
    return type == kContentTypeImage || type == kContentTypeAtlasTexture ||
           type == kContentTypeImageTexture;
}

// The name with its extension replaced by ".vimg". Only a '.' in the file part starts an
// extension: "dir.v2/picture" becomes "dir.v2/picture.vimg", not "dir.vimg".
stringw vimgNameFor(const stringw& name) {
    const int32_t dot = name.findLastChar(u'.');
    const int32_t separator = name.findLastOfAny(u"/\\", 2);
    stringw result = dot > separator ? name.subString(0, dot) : name;
    result.appendWide(u".vimg");
    return result;
}

// A copy of cache without the entry of nameId (the map cannot remove single keys).
ContentCacheMap withoutEntry(const ContentCacheMap& cache, uint32_t nameId) {
    ContentCacheMap kept;
    for (const auto& node : cache) {
        if (node.key != nameId) kept.insert(node.key, node.value);
    }
    return kept;
}

// What a load failure calls the content of a type.
const char* contentKindName(uint32_t type) {
    switch (type) {
        case kContentTypeImageTexture:
            return "image texture";
        case kContentTypeAtlasTexture:
            return "atlas texture";
        case kContentTypeAtlasTextureCollection:
            return "atlas description";
        case kContentTypeImage:
            return "image";
        case kContentTypeSceneNode:
            return "scene";
        case kContentTypeFont:
            return "font";
        case kContentTypeParticleCollection:
            return "particle collection";
        case kContentTypeParticleEmitter:
            return "particle emitter";
        case kContentTypeSound:
            return "sound";
        case kContentTypeSoundPack:
            return "sound pack";
        default:
            return "content";
    }
}

uint32_t cacheIdOf(const NameKey& key) {
    return static_cast<uint32_t>(key.getNameId());
}

// One processor's turn in a cache event.
struct CacheEventEntry {
    RefPtr<IContentProcessor> processor;
    ContentCacheMap* cache = nullptr;
    int32_t order = 0;

    bool operator<(const CacheEventEntry& other) const { return order < other.order; }
};

}  // namespace

CContentManager::CContentManager(IVideoDriver* videoDriver, IFileSystem* fileSystem,
                                 CContentProcessorsManager* processorsManager)
    : CEventListener(kEventCategoryDevice),
      m_videoDriver(videoDriver),
      m_fileSystem(RefPtr<IFileSystem>::share(fileSystem)),
      m_processorsManager(RefPtr<CContentProcessorsManager>::share(processorsManager)) {
    m_basePaths.push_back(stringw());
}

CContentManager::~CContentManager() {
    clearCache();
    m_processorsManager.release();
    m_videoDriver = nullptr;
    m_fileSystem.release();
}

bool CContentManager::onEvent(CEvent* event) {
    return handleOwnEvent(getEventHandlerMap(), event);
}

bool CContentManager::passToChildren(int32_t, CEvent* event) {
    if (event == nullptr || !m_processorsManager) return false;

    array<CacheEventEntry> entries;
    for (auto& node : m_cache) {
        if (node.value.empty()) continue;
        IContentProcessor* processor = m_processorsManager->findProcessor(node.key);
        if (processor == nullptr) continue;
        CacheEventEntry entry;
        entry.processor = RefPtr<IContentProcessor>::share(processor);
        entry.cache = &node.value;
        entry.order = processor->getCacheEventOrder();
        entries.push_back(entry);
    }
    entries.sort();
    // Cache maps live in nodes that are never freed while the cache is not cleared, so a
    // processor may load (and cache) further content during its turn.
    for (CacheEventEntry& entry : entries)
        entry.processor->onCacheEvent(event, *entry.cache);
    return false;
}

void CContentManager::setCachingEnabled(bool enabled) {
    m_cachingEnabled = enabled;
}

bool CContentManager::isCachingEnabled() const {
    return m_cachingEnabled;
}

ContentObject* CContentManager::loadFromFile(uint32_t type, IReadFile* file) {
    if (file == nullptr) return nullptr;
    const NameKey key(this, file->getFileName());
    if (ContentObject* hit = findInCache(type, key)) return handOut(hit, true);

    bool cached = false;
    ContentObject* object = loadWithProcessor(type, key, file, cached);
    if (object == nullptr) return nullptr;
    return handOut(object, cached);
}

ContentObject* CContentManager::load(uint32_t type, const stringw& name, bool resolveRelative) {
    if (name.empty()) return nullptr;
    const stringw path = resolveRelative ? resolvePath(name) : name;
    const NameKey key(this, path);
    if (ContentObject* hit = findInCache(type, key)) return handOut(hit, true);

    IReadFile* file = openForLoad(type, path);
    if (file == nullptr) {
        reportNestedLoadFailure(type, key);
        return nullptr;
    }
    bool cached = false;
    ContentObject* object = loadWithProcessor(type, key, file, cached);
    file->drop();
    if (object == nullptr) {
        reportNestedLoadFailure(type, key);
        return nullptr;
    }
    return handOut(object, cached);
}

void CContentManager::reportNestedLoadFailure(uint32_t type, const NameKey& key) {
    // Loads that a scene or another content file asks for run inside that file's own load.
    // The caller of a top-level load has its own answer to a failure.
    if (m_loadDepth == 0) return;
    // Once per file: a collection retries its image for every entry, and a file may be named
    // by many scenes.
    if (!m_reportedLoadFailures.insert(cacheIdOf(key), true).inserted) return;
    stringw message = stringw::plusChars(stringw(u"Could not load "), contentKindName(type));
    message.appendWide(u": ");
    message.append(key.getName());
    getLogger()->write(message, kLogWarning);
}

ContentObject* CContentManager::getAtlasTexture(const stringw& name, bool resolveRelative) {
    return load(kContentTypeAtlasTexture, name, resolveRelative);
}

ContentObject* CContentManager::findInCache(uint32_t type, const NameKey& key) const {
    const auto typeNode = m_cache.find(type);
    if (typeNode.atEnd()) return nullptr;
    const auto found = typeNode.getValue().find(cacheIdOf(key));
    return found.atEnd() ? nullptr : found.getValue().get();
}

bool CContentManager::save(uint32_t type, ContentObject* object, const stringw& fileName,
                           void* parameter) {
    IContentProcessor* processor =
        m_processorsManager ? m_processorsManager->findProcessor(type) : nullptr;
    if (processor == nullptr) {
        m_traceText = stringw("CContentManager: ");
        m_traceText.appendWide(u"IContentProcessor for saving the content ");
        m_traceText.append(fileName);
        m_traceText.appendWide(u" of type #");
        m_traceText.appendUnsigned(type);
        m_traceText.appendWide(u" not found");
        return false;
    }
    // Processors dereference what they save; nothing is created for nothing.
    if (object == nullptr || !m_fileSystem) return false;

    IWriteFile* file = m_fileSystem->createAndWriteFile(fileName, false);
    if (file == nullptr) return false;
    const bool saved = processor->saveContent(this, object, file, parameter);
    file->drop();
    return saved;
}

bool CContentManager::addToCacheAs(const NameKey& key, ContentObject* object) {
    return addToCacheUnder(cacheIdOf(key), object);
}

bool CContentManager::addToCache(ContentObject* object) {
    if (object == nullptr) return false;
    return addToCacheUnder(cacheIdOf(object->getNameKey()), object);
}

void CContentManager::removeFromCache(ContentObject* object) {
    if (object == nullptr) return;
    auto typeNode = m_cache.find(object->getContentType());
    if (typeNode.atEnd()) return;
    ContentCacheMap& cache = typeNode.getValue();
    const uint32_t nameId = cacheIdOf(object->getNameKey());
    const auto found = cache.find(nameId);
    if (found.atEnd()) return;

    // Released only once the cache is consistent again: the object's destructor may call back.
    const RefPtr<ContentObject> removed = found.getValue();
    cache = withoutEntry(cache, nameId);
}

void CContentManager::removeUnusedContent() {
    for (auto& typeNode : m_cache) {
        ContentCacheMap& cache = typeNode.value;
        array<RefPtr<ContentObject>> unused;
        ContentCacheMap kept;
        for (const auto& node : cache) {
            if (node.value->getReferenceCount() == 1) {
                unused.push_back(node.value);
            } else {
                kept.insert(node.key, node.value);
            }
        }
        if (unused.empty()) continue;
        cache = std::move(kept);
        // Dropped type by type, so an object released here (an image texture held by an atlas
        // texture) counts as unused when its own type comes.
        unused.clear();
    }
}

void CContentManager::clearCache() {
    // Emptied before anything is released: destructors may call back into the cache.
    map<uint32_t, ContentCacheMap> released(std::move(m_cache));
    released.clear();
}

void CContentManager::pushBasePath(const stringw& path) {
    m_basePaths.push_back(path);
}

stringw CContentManager::popBasePath() {
    if (m_basePaths.size() <= 1) return stringw();
    const uint32_t top = m_basePaths.size() - 1;
    stringw path = m_basePaths[top];
    m_basePaths.erase(top);
    return path;
}

stringw CContentManager::resolvePath(const stringw& name) const {
    return resolveRelativePath(m_basePaths[m_basePaths.size() - 1], name);
}

stringw CContentManager::makeRelativePath(const stringw& path) const {
    return vyk::makeRelativePath(m_basePaths[m_basePaths.size() - 1], path);
}

bool CContentManager::onVideoDriverReleasing(CEventVideoDriverReleasing*) {
    m_videoDriver = nullptr;
    return false;
}

bool CContentManager::onVideoDriverCreated(CEventVideoDriverCreated* event) {
    m_videoDriver = event->getDriver();
    return false;
}

const ContentCacheMap* CContentManager::getCache(uint32_t type) const {
    const auto typeNode = m_cache.find(type);
    return typeNode.atEnd() ? nullptr : &typeNode.getValue();
}

const EventHandlerMap& CContentManager::getEventHandlerMap() {
    static const EventHandlerMap handlers =
        extendEventHandlerMap(CEventListener::getEventHandlerMap(),
                              {eventHandlerRow<&CContentManager::onVideoDriverReleasing>(),
                               eventHandlerRow<&CContentManager::onVideoDriverCreated>()});
    return handlers;
}

bool CContentManager::addToCacheUnder(uint32_t nameId, ContentObject* object) {
    if (object == nullptr || !m_cachingEnabled || object->isNeverCached()) return false;
    ContentCacheMap& cache = m_cache[object->getContentType()];
    return cache.insert(nameId, RefPtr<ContentObject>::share(object)).inserted;
}

ContentObject* CContentManager::loadWithProcessor(uint32_t type, const NameKey& key,
                                                  IReadFile* file, bool& cached) {
    cached = false;
    IContentProcessor* processor =
        m_processorsManager ? m_processorsManager->findProcessor(type) : nullptr;
    if (processor == nullptr) {
        m_traceText = stringw("CContentManager: ");
        m_traceText.appendWide(u"IContentProcessor for the content ");
        m_traceText.append(file->getFileName());
        m_traceText.appendWide(u" and type #");
        m_traceText.appendUnsigned(type);
        m_traceText.appendWide(u" not found");
        return nullptr;
    }
    if (m_loadDepth >= kMaxLoadDepth) {
        getLogger()->write(stringw::concatChars("Content nested too deeply: ", file->getFileName()),
                           kLogError);
        return nullptr;
    }

    ++m_loadDepth;
    ContentObject* object = processor->loadContent(this, file, key);
    --m_loadDepth;

    if (addToCache(object)) {
        // The cache's reference is now the only one.
        object->drop();
        cached = true;
    }
    return object;
}

ContentObject* CContentManager::handOut(ContentObject* object, bool cached) {
    // A new object the cache did not take (caching off, never cached, or its name already
    // taken) goes to the caller with the processor's reference; copying or grabbing it here
    // would leak that reference.
    if (!cached) return object;
    if (object->isSharedContent() || object->isNeverCached()) {
        // Even a never-cached object found in the cache gets a reference for the caller, so
        // the caller's drop cannot take the cache's reference away.
        object->grab();
        return object;
    }
    return object->cloneContent();
}

IReadFile* CContentManager::openForLoad(uint32_t type, const stringw& name) const {
    if (!m_fileSystem) return nullptr;
    IReadFile* file = m_fileSystem->createAndOpenFile(name);
    if (file != nullptr || !mayFallBackToVimg(type)) return file;
    const stringw vimgName = vimgNameFor(name);
    if (vimgName == name) return nullptr;
    return m_fileSystem->createAndOpenFile(vimgName);
}

}  // namespace vyk
