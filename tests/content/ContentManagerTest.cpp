/*
 * Unit tests for CContentManager that run it over a MemoryFileSystem and scripted TestProcessor
 * instances. The fixture registers one processor per content type in a CContentProcessorsManager,
 * then builds the manager on both. Each test loads files whose text tells the processor what to
 * build. It then checks cache entries, reference counts, the names the file system was asked to
 * open, and trace or log text. TestObject counts its live instances, so the fixture teardown can
 * check that releasing the manager and processors frees every loaded object.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/content/ContentManager.h"
#include "engine/content/ContentObject.h"
#include "engine/content/ContentProcessor.h"
#include "engine/content/ContentProcessorsManager.h"
#include "engine/content/ContentType.h"
#include "engine/core/DeviceEvents.h"
#include "engine/core/RefCounted.h"
#include "engine/io/FileSystem.h"
#include "engine/io/MemoryFile.h"
#include "engine/io/ReadFile.h"
#include "engine/io/WriteFile.h"
#include "tests/support/LogFileCapture.h"

namespace vyk {
namespace {

// Copies exactly size() characters from c_str(), so names can be compared in gtest expectations
// and used as std::map keys.
std::u16string str(const stringw& text) {
    return std::u16string(text.c_str(), text.size());
}

// Collects what is written into a string of the test's.
class StringWriteFile : public IWriteFile {
public:
    // m_target is not owned and must outlive the writer; MemoryFileSystem points it at an
    // m_written entry, and std::map keeps that address stable across later insertions.
    StringWriteFile(const stringw& name, std::string* target) : m_name(name), m_target(target) {}
    // A zero or negative count writes nothing and returns 0; otherwise every byte is appended and
    // the full count returned, so this writer never reports a short write.
    int32_t write(const void* buffer, int32_t count) override {
        if (count <= 0) return 0;
        m_target->append(static_cast<const char*>(buffer), static_cast<size_t>(count));
        return count;
    }
    // Seeking is refused; the position is always the end of what has been appended.
    bool seek(int32_t, bool) override { return false; }
    int32_t getPos() const override { return static_cast<int32_t>(m_target->size()); }
    const stringw& getFileName() const override { return m_name; }

private:
    stringw m_name;
    std::string* m_target;
};

// Files held in memory; every open and create request is recorded.
class MemoryFileSystem : public IFileSystem {
public:
    // Overwrites any earlier content under the same name, so tests may add the same file again, as
    // the fallback test does on each case.
    void addFile(const std::u16string& name, const std::string& content) {
        m_files[name] = content;
    }

    IReadFile* createAndOpenFile(const stringw& name) override {
        // The name is recorded before the lookup, so failed opens also appear in m_opened; tests
        // compare this list to see fallback retries and resolved names.
        m_opened.push_back(str(name));
        const auto found = m_files.find(str(name));
        if (found == m_files.end()) return nullptr;
        const std::string& content = found->second;
        // The copy gets one spare byte beyond the content; only content.size() is passed as the
        // file's length.
        auto* data = new char[content.size() + 1];
        std::memcpy(data, content.data(), content.size());
        return new CMemoryFile(data, static_cast<int32_t>(content.size()), name, true);
    }
    // The request is recorded even when writes are refused, so tests can tell a refused create
    // from one never attempted.
    IWriteFile* createAndWriteFile(const stringw& name, bool) override {
        m_created.push_back(str(name));
        if (m_refuseWrites) return nullptr;
        // operator[] creates an empty string the first time a name is written, and the writer
        // appends into it.
        return new StringWriteFile(name, &m_written[str(name)]);
    }

    // The remaining overrides are inert and return false, zero, empty names or nullptr; only
    // opening and creating files take part in these tests.
    bool existFile(const stringw&, bool) override { return false; }
    bool removeFile(const stringw&) override { return false; }
    bool renameFile(const stringw&, const stringw&) override { return false; }
    stringw makeUniqueFileName(const stringw&, const stringw&) override { return {}; }
    IReadFile* createMemoryReadFile(void*, int32_t, const stringw&, bool) override {
        return nullptr;
    }
    CVirtualFile* createVirtualFile(const stringw&, uint32_t) override { return nullptr; }
    IWriteFile* createMemoryWriteFile(void*, int32_t, const stringw&, bool) override {
        return nullptr;
    }
    IFileArchive* addArchiveFromFile(IReadFile*, const char*) override { return nullptr; }
    IFileArchive* addArchive(const stringw&, const char*) override { return nullptr; }
    void removeArchive(IFileArchive*) override {}
    uint32_t getArchiveCount() const override { return 0; }
    IFileArchive* getArchive(uint32_t) const override { return nullptr; }
    void addArchiveLoader(IArchiveLoader*) override {}
    CXMLReader* createXMLReaderFromFile(IReadFile*) override { return nullptr; }
    CXMLReader* createXMLReader(const stringw&) override { return nullptr; }
    CXMLWriter* createXMLWriterFromFile(IWriteFile*) override { return nullptr; }
    CXMLWriter* createXMLWriter(const stringw&) override { return nullptr; }
    void setUserDataFolder(const stringw&) override {}
    stringw getUserDataFolder() override { return {}; }
    void setCommonDataFolder(const stringw&) override {}
    stringw getCommonDataFolder() override { return {}; }
    void setCacheFolder(const stringw&) override {}
    stringw getCacheFolder() override { return {}; }

    // File contents by name, served by createAndOpenFile.
    std::map<std::u16string, std::string> m_files;
    // Every open request in call order, including names that were not found.
    std::vector<std::u16string> m_opened;
    // Every create request in call order, including refused ones.
    std::vector<std::u16string> m_created;
    // Bytes written per created name.
    std::map<std::u16string, std::string> m_written;
    // When set, createAndWriteFile returns nullptr after recording the name.
    bool m_refuseWrites = false;
};

// A loaded file. Counts the live instances so that leaks and early releases show.
class TestObject : public ContentObject {
public:
    // Each construction raises s_live and the destructor lowers it, so s_live is the number of
    // TestObjects not yet deleted.
    TestObject(uint32_t type, uint32_t flags, const NameKey& key, std::string payload)
        : ContentObject(flags, key), m_type(type), m_payload(std::move(payload)) {
        ++s_live;
    }
    // Used by cloneContent. The IRefCounted base is set up by its default constructor instead of
    // from other. The payload, type and child reference are copied, so a clone and its source hold
    // the same child. m_isCopy lets tests tell a clone from the instance the processor loaded.
    TestObject(const TestObject& other)
        : IRefCounted(),
          ContentObject(other),
          m_type(other.m_type),
          m_payload(other.m_payload),
          m_child(other.m_child) {
        ++s_live;
        m_isCopy = true;
    }
    ~TestObject() override { --s_live; }

    // Returns nullptr for objects loaded from a "nocopy" payload; for copied types the manager
    // then hands the caller null.
    ContentObject* cloneContent() override { return m_canClone ? new TestObject(*this) : nullptr; }
    uint32_t getContentType() const override { return m_type; }

    // One counter shared by all tests; the fixture records its value at start instead of assuming
    // zero.
    static inline int s_live = 0;
    uint32_t m_type;
    std::string m_payload;
    bool m_canClone = true;
    bool m_isCopy = false;
    // Content this object loaded while it was being loaded.
    RefPtr<ContentObject> m_child;
};

// Makes a TestObject of its type from the file's bytes. Payloads that start with a command:
//   "null"              load fails
//   "load:TYPE:NAME"    loads NAME (resolved against this file) while loading
//   "key:NAME"          the object is named NAME instead of the requested name
//   "nocopy"            the object cannot be copied
class TestProcessor : public IContentProcessor {
public:
    // cacheEventOrder sets when this processor receives cache events relative to other processors;
    // the fixture gives only the image-texture processor order 1.
    TestProcessor(uint32_t type, uint32_t flags, int32_t cacheEventOrder = 0)
        : m_type(type), m_flags(flags), m_order(cacheEventOrder) {}

    uint32_t getContentType() const override { return m_type; }
    int32_t getCacheEventOrder() const override { return m_order; }

    ContentObject* loadContent(CContentManager* manager, IReadFile* file,
                               const NameKey& key) override {
        ++m_loads;
        m_lastKey = key;
        // Reads the whole file into a string of getSize() bytes. m_loads and m_lastKey are updated
        // before this, so failing loads are counted too.
        std::string payload(static_cast<size_t>(file->getSize()), '\0');
        file->read(payload.data(), file->getSize());
        // No object is created on failure, so nothing is counted in s_live.
        if (payload == "null") return nullptr;

        NameKey objectKey = key;
        // rfind(prefix, 0) == 0 is a starts-with test. The new key takes the text after the
        // four-character "key:" prefix, with the manager as owner.
        if (payload.rfind("key:", 0) == 0)
            objectKey = NameKey(manager, stringw(payload.c_str() + 4));
        auto* object = new TestObject(m_type, m_flags, objectKey, payload);
        // Only the exact payload "nocopy" disables cloning.
        object->m_canClone = payload != "nocopy";
        // For "load:TYPE:NAME" the type comes from indices 5 to 8 and the name starts at index 10.
        // For example, "load:imag:pics/a.png" gives the type from 'i','m','a','g' and the name
        // "pics/a.png".
        if (payload.rfind("load:", 0) == 0) {
            const uint32_t childType =
                makeContentType(payload[5], payload[6], payload[7], payload[8]);
            // The base path is pushed so the nested name, loaded with resolve true, resolves
            // against this file. For example, "scenes/main.vscn" with "pics/a.png" becomes
            // "scenes/pics/a.png". It is popped afterwards so the stack returns to its earlier
            // depth, which several tests check.
            manager->pushBasePath(file->getFileName());
            // A failed nested load leaves m_child null, but the parent object is still returned;
            // the failed-load reporting test relies on this.
            object->m_child.assignRaw(
                manager->load(childType, stringw(payload.c_str() + 10), true));
            manager->popBasePath();
        }
        return object;
    }

    // Records the opaque parameter for comparison. It succeeds only if write reports the whole
    // payload length.
    bool saveContent(CContentManager*, ContentObject* object, IWriteFile* file,
                     void* parameter) override {
        m_lastParameter = parameter;
        const std::string& payload = static_cast<TestObject*>(object)->m_payload;
        return file->write(payload.data(), static_cast<int32_t>(payload.size())) ==
               static_cast<int32_t>(payload.size());
    }

    // Records the event's type id and the cache map's size at the time of the call. It appends
    // this processor's type to the shared log when one is set. It may clear the map it was given.
    void onCacheEvent(CEvent* event, ContentCacheMap& cache) override {
        m_cacheEvents.push_back({event->getTypeId(), cache.size()});
        if (m_log != nullptr) m_log->push_back(m_type);
        if (m_clearOnCacheEvent) cache.clear();
    }

    uint32_t m_type;
    uint32_t m_flags;
    int32_t m_order;
    int m_loads = 0;
    NameKey m_lastKey;
    void* m_lastParameter = nullptr;
    std::vector<std::pair<int32_t, uint32_t>> m_cacheEvents;
    std::vector<uint32_t>* m_log = nullptr;
    bool m_clearOnCacheEvent = false;
};

const uint32_t kTypeShared = kContentTypeImage;       // "imag", flags 1
const uint32_t kTypeCopied = kContentTypeSceneNode;   // "snod", flags 0
const uint32_t kTypeNeverCached = kContentTypeSound;  // "isnd", flags 2
// No processor is ever registered for this type, so loads and saves of it fail.
const uint32_t kTypeUnregistered = makeContentType("none");

class ContentManagerTest : public ::testing::Test {
protected:
    // Order matters: the file system is created first, then the processors manager over it, then
    // the processors, and the content manager last over both. s_live is recorded before anything
    // is loaded.
    ContentManagerTest() {
        m_liveAtStart = TestObject::s_live;
        m_fileSystem = RefPtr<MemoryFileSystem>::adopt(new MemoryFileSystem());
        m_processors = RefPtr<CContentProcessorsManager>::adopt(
            new CContentProcessorsManager(nullptr, nullptr, m_fileSystem.get(), nullptr));
        // Only this processor has cache-event order 1; the cache event test expects it to be
        // called after all order-0 processors.
        addProcessor(kContentTypeImageTexture, kContentFlagShared, 1);
        addProcessor(kContentTypeAtlasTexture, kContentFlagShared);
        addProcessor(kTypeShared, kContentFlagShared);
        addProcessor(kTypeCopied, 0);
        addProcessor(kTypeNeverCached, kContentFlagNeverCached);
        m_manager = RefPtr<CContentManager>::adopt(
            new CContentManager(nullptr, m_fileSystem.get(), m_processors.get()));
    }

    // The manager and processors manager are released explicitly, because members are destroyed
    // only after this body runs. Without that, the s_live check would run while cached objects
    // still existed.
    ~ContentManagerTest() override {
        m_manager.release();
        m_processors.release();
        EXPECT_EQ(TestObject::s_live, m_liveAtStart) << "content objects leaked or lost";
    }

    // adopt takes the creation reference, so the processor survives this function only through a
    // reference registerProcessor keeps. ASSERT_TRUE here returns from this helper only, not from
    // the calling test.
    void addProcessor(uint32_t type, uint32_t flags, int32_t order = 0) {
        auto processor = RefPtr<TestProcessor>::adopt(new TestProcessor(type, flags, order));
        ASSERT_TRUE(m_processors->registerProcessor(processor.get()));
    }
    // The static_cast holds because the fixture registers only TestProcessors.
    TestProcessor* processor(uint32_t type) {
        return static_cast<TestProcessor*>(m_processors->findProcessor(type));
    }
    // adopt takes the reference load hands out without adding one. That is why a shared object
    // reads 2 (cache and caller) and a copy reads 1.
    RefPtr<ContentObject> load(uint32_t type, const char16_t* name, bool resolve = false) {
        return RefPtr<ContentObject>::adopt(m_manager->load(type, stringw(name), resolve));
    }
    // A missing cache map reads as 0, the same as an empty one; RemovingAndClearing checks
    // getCache for null separately.
    uint32_t cacheSize(uint32_t type) const {
        const ContentCacheMap* cache = m_manager->getCache(type);
        return cache == nullptr ? 0 : cache->size();
    }
    // The result is used as a plain pointer; counts checked after calls to this helper show that
    // the lookup adds no reference.
    ContentObject* cached(uint32_t type, const char16_t* name) {
        return m_manager->findInCache(type, NameKey(m_manager.get(), stringw(name)));
    }

    int m_liveAtStart = 0;
    RefPtr<MemoryFileSystem> m_fileSystem;
    RefPtr<CContentProcessorsManager> m_processors;
    RefPtr<CContentManager> m_manager;
};

// Shared content: one open and one processor load, and every caller gets the cached object itself
// with one more reference.
TEST_F(ContentManagerTest, SharedContentIsLoadedOnceAndHandedOutItself) {
    m_fileSystem->addFile(u"picture.png", "pixels");
    auto first = load(kTypeShared, u"picture.png");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->getReferenceCount(), 2) << "the cache's and the caller's";
    auto second = load(kTypeShared, u"picture.png");
    EXPECT_EQ(second.get(), first.get());
    EXPECT_EQ(first->getReferenceCount(), 3);
    EXPECT_EQ(m_fileSystem->m_opened.size(), 1u);
    EXPECT_EQ(processor(kTypeShared)->m_loads, 1);

    EXPECT_EQ(first->getNameKey().getOwner(), m_manager.get());
    EXPECT_EQ(str(first->getNameKey().getName()), u"picture.png");
    EXPECT_EQ(cached(kTypeShared, u"picture.png"), first.get());
    // The cache is per type.
    EXPECT_EQ(cached(kTypeCopied, u"picture.png"), nullptr);
}

// An object whose flags change to never-cached after it was cached is still handed out with a
// reference of the caller's own, so the caller's drop cannot take the cache's reference.
TEST_F(ContentManagerTest, CachedObjectMarkedNeverCachedStillGivesTheCallerAReference) {
    m_fileSystem->addFile(u"late.png", "late");
    // The temporary RefPtr is dropped at the end of this statement, leaving only the cache's
    // reference to keep the object alive.
    ContentObject* object = load(kTypeShared, u"late.png").get();
    ASSERT_NE(object, nullptr);
    object->setContentFlags(kContentFlagNeverCached);
    auto again = load(kTypeShared, u"late.png");
    EXPECT_EQ(again.get(), object);
    // The cache's reference plus the one for again.
    EXPECT_EQ(object->getReferenceCount(), 2);
}

// Copied content: the cached instance is held only by the cache, and each load returns a new clone
// whose only holder is the caller.
TEST_F(ContentManagerTest, CopiedContentGivesEachCallerAFreshCopyOfOneCachedInstance) {
    m_fileSystem->addFile(u"menu.vscn", "tree");
    auto first = load(kTypeCopied, u"menu.vscn");
    auto second = load(kTypeCopied, u"menu.vscn");
    ASSERT_TRUE(first && second);
    ContentObject* instance = cached(kTypeCopied, u"menu.vscn");
    ASSERT_NE(instance, nullptr);
    EXPECT_NE(first.get(), second.get());
    EXPECT_NE(first.get(), instance);
    EXPECT_TRUE(static_cast<TestObject*>(first.get())->m_isCopy);
    EXPECT_EQ(static_cast<TestObject*>(second.get())->m_payload, "tree");
    EXPECT_EQ(first->getReferenceCount(), 1);
    EXPECT_EQ(instance->getReferenceCount(), 1);
    EXPECT_EQ(m_fileSystem->m_opened.size(), 1u);

    // Removed only while the cache alone holds it.
    instance->grab();
    m_manager->removeUnusedContent();
    EXPECT_EQ(cached(kTypeCopied, u"menu.vscn"), instance);
    instance->drop();
    m_manager->removeUnusedContent();
    EXPECT_EQ(cached(kTypeCopied, u"menu.vscn"), nullptr);
    EXPECT_EQ(cacheSize(kTypeCopied), 0u);
}

// Load fails because cloneContent returns null, yet the loaded instance remains cached.
TEST_F(ContentManagerTest, ACopyThatCannotBeMadeGivesNull) {
    m_fileSystem->addFile(u"fixed.vscn", "nocopy");
    EXPECT_FALSE(load(kTypeCopied, u"fixed.vscn"));
    EXPECT_NE(cached(kTypeCopied, u"fixed.vscn"), nullptr) << "the instance stays cached";
}

// Never-cached content opens the file on each load, and no cache entries are made for its type.
TEST_F(ContentManagerTest, NeverCachedContentIsLoadedEveryTime) {
    m_fileSystem->addFile(u"beep.ogg", "sound");
    auto first = load(kTypeNeverCached, u"beep.ogg");
    auto second = load(kTypeNeverCached, u"beep.ogg");
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(first->getReferenceCount(), 1);
    EXPECT_EQ(m_fileSystem->m_opened.size(), 2u);
    EXPECT_EQ(cacheSize(kTypeNeverCached), 0u);
}

TEST_F(ContentManagerTest, DisabledCachingHandsOutNewObjectsAsLoaded) {
    m_fileSystem->addFile(u"old.png", "old");
    m_fileSystem->addFile(u"new.vscn", "new");
    ContentObject* old = load(kTypeShared, u"old.png").get();  // only the cache holds it now

    // With caching off, a copied type hands out the processor's own object (not a clone) with the
    // caller as sole holder, caches nothing, and loads again next time.
    m_manager->setCachingEnabled(false);
    EXPECT_FALSE(m_manager->isCachingEnabled());
    auto fresh = load(kTypeCopied, u"new.vscn");
    ASSERT_TRUE(fresh);
    EXPECT_FALSE(static_cast<TestObject*>(fresh.get())->m_isCopy);
    EXPECT_EQ(fresh->getReferenceCount(), 1);
    EXPECT_EQ(cacheSize(kTypeCopied), 0u);
    auto again = load(kTypeCopied, u"new.vscn");
    EXPECT_NE(again.get(), fresh.get());

    // What was cached before the switch is still found and handed out by the caching rule.
    const size_t opens = m_fileSystem->m_opened.size();
    // No new open happens: the entry cached before the switch is served, with one added reference
    // as for any shared object.
    auto stillCached = load(kTypeShared, u"old.png");
    EXPECT_EQ(stillCached.get(), old);
    EXPECT_EQ(old->getReferenceCount(), 2);
    EXPECT_EQ(m_fileSystem->m_opened.size(), opens);
}

// For image, image-texture and atlas types, a failed open is retried with the extension replaced
// by ".vimg", or with ".vimg" appended when there is none. Other types are opened only once.
TEST_F(ContentManagerTest, ImagesAndTexturesFallBackToVimg) {
    struct Case {
        uint32_t type;
        const char16_t* name;
        const char16_t* retried;  // null: no second open
    };
    const Case cases[] = {
        {kContentTypeImage, u"picture.png", u"picture.vimg"},
        {kContentTypeImageTexture, u"art/tex.jpg", u"art/tex.vimg"},
        {kContentTypeAtlasTexture, u"noext", u"noext.vimg"},
        // Only a '.' after the last separator starts an extension.
        {kContentTypeImage, u"dir.v2/pic", u"dir.v2/pic.vimg"},
        {kContentTypeImage, u"a.b\\pic", u"a.b\\pic.vimg"},
        {kTypeCopied, u"scene.vscn", nullptr},
        {kTypeNeverCached, u"sound.ogg", nullptr},
    };
    // SCOPED_TRACE labels any failure with the case name, narrowed through string for printing.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(string(c.name).c_str()));
        // The open log is cleared per case; files added by earlier cases stay in the file system.
        m_fileSystem->m_opened.clear();
        if (c.retried != nullptr) m_fileSystem->addFile(c.retried, "vimg");
        // These .vimg files exist so that a null result for the scene and sound cases shows that
        // no retry was made, not that a retry found nothing.
        m_fileSystem->addFile(u"scene.vimg", "vimg");
        m_fileSystem->addFile(u"sound.vimg", "vimg");

        auto object = load(c.type, c.name);
        if (c.retried == nullptr) {
            EXPECT_FALSE(object);
            EXPECT_EQ(m_fileSystem->m_opened, std::vector<std::u16string>{c.name});
            continue;
        }
        ASSERT_TRUE(object);
        EXPECT_EQ(m_fileSystem->m_opened, (std::vector<std::u16string>{c.name, c.retried}));
        // The object and its cache entry keep the requested name.
        EXPECT_EQ(str(object->getNameKey().getName()), c.name);
        EXPECT_EQ(cached(c.type, c.name), object.get());
    }
}

// Base paths form a stack whose bottom entry is empty and is never popped.
TEST_F(ContentManagerTest, NamesResolveAgainstTheTopBasePath) {
    m_fileSystem->addFile(u"scenes/images/x.png", "x");
    // Popping the bottom entry returns it without removing it.
    EXPECT_EQ(str(m_manager->popBasePath()), u"");
    EXPECT_EQ(m_manager->getBasePathCount(), 1u) << "the initial entry is never popped";

    m_manager->pushBasePath(stringw(u"scenes/menu/main.vscn"));
    // Resolution is against the pushed file's folder: "scenes/menu/" plus "../images/x.png" gives
    // "scenes/images/x.png"; makeRelativePath strips that folder again.
    EXPECT_EQ(str(m_manager->resolvePath(stringw(u"../images/x.png"))), u"scenes/images/x.png");
    EXPECT_EQ(str(m_manager->makeRelativePath(stringw(u"scenes/menu/y.png"))), u"y.png");
    // With resolve true the resolved name is opened and cached. With false the raw name is opened
    // and not found, as the two open records show.
    EXPECT_TRUE(load(kTypeShared, u"../images/x.png", true));
    EXPECT_FALSE(load(kTypeShared, u"../images/x.png", false));
    EXPECT_EQ(m_fileSystem->m_opened[0], u"scenes/images/x.png");
    EXPECT_EQ(m_fileSystem->m_opened[1], u"../images/x.png");
    EXPECT_NE(cached(kTypeShared, u"scenes/images/x.png"), nullptr);

    EXPECT_EQ(str(m_manager->popBasePath()), u"scenes/menu/main.vscn");
    EXPECT_EQ(m_manager->getBasePathCount(), 1u);
    // With the empty base, names stay as they are.
    EXPECT_EQ(str(m_manager->resolvePath(stringw(u"../images/x.png"))), u"../images/x.png");
}

// The processor loads the picture through the manager while loading the scene, relative to
// "scenes/", and restores the base path stack afterwards.
TEST_F(ContentManagerTest, ProcessorsLoadNestedContentRelativeToTheirFile) {
    m_fileSystem->addFile(u"scenes/main.vscn", "load:imag:pics/a.png");
    m_fileSystem->addFile(u"scenes/pics/a.png", "a");
    auto scene = load(kTypeCopied, u"scenes/main.vscn");
    ASSERT_TRUE(scene);
    EXPECT_EQ(m_manager->getBasePathCount(), 1u);
    ContentObject* picture = cached(kTypeShared, u"scenes/pics/a.png");
    ASSERT_NE(picture, nullptr);
    // The cached scene and its copy share the picture: the picture has three holders.
    EXPECT_EQ(static_cast<TestObject*>(scene.get())->m_child.get(), picture);
    // The holders are the cache, the cached scene's m_child, and the clone's m_child copied from
    // it.
    EXPECT_EQ(picture->getReferenceCount(), 3);
}

// While a file is still being loaded it is not yet cached, so a self-referencing file recurses.
// The manager stops nested loads at kMaxLoadDepth and returns null there, ending the chain.
TEST_F(ContentManagerTest, ContentThatLoadsItselfIsCutOffAtTheNestingLimit) {
    m_fileSystem->addFile(u"loop.vscn", "load:snod:loop.vscn");
    auto scene = load(kTypeCopied, u"loop.vscn");
    ASSERT_TRUE(scene);
    int depth = 0;
    // Walks the m_child links down from the returned clone to the first null.
    for (ContentObject* o = scene.get(); o != nullptr;
         o = static_cast<TestObject*>(o)->m_child.get()) {
        ++depth;
    }
    EXPECT_GT(depth, 1);
    EXPECT_LE(depth, CContentManager::kMaxLoadDepth + 1);
    // The processor runs exactly kMaxLoadDepth times, and every pushed base path has been popped
    // on the way back.
    EXPECT_EQ(processor(kTypeCopied)->m_loads, CContentManager::kMaxLoadDepth);
    EXPECT_EQ(m_manager->getBasePathCount(), 1u);
}

// The cache refuses a second entry under a name it already holds for the type. The manager then
// gives the caller the processor's own object, not a clone, with the caller as sole holder.
TEST_F(ContentManagerTest, NewObjectTheCacheRefusesGoesToTheCallerAsLoaded) {
    // The processor names its object "taken", a name already cached for the type.
    auto holder = RefPtr<TestObject>::adopt(
        new TestObject(kTypeCopied, 0, NameKey(m_manager.get(), stringw(u"taken")), "first"));
    // The fixture's holder keeps its reference, and the cache adds its own.
    ASSERT_TRUE(m_manager->addToCache(holder.get()));
    m_fileSystem->addFile(u"other.vscn", "key:taken");

    auto object = load(kTypeCopied, u"other.vscn");
    ASSERT_TRUE(object);
    EXPECT_FALSE(static_cast<TestObject*>(object.get())->m_isCopy);
    EXPECT_EQ(object->getReferenceCount(), 1);
    EXPECT_EQ(cached(kTypeCopied, u"taken"), holder.get());
}

// Each failure returns null and adds nothing to the cache.
TEST_F(ContentManagerTest, FailuresGiveNullAndLeaveTheCacheUnchanged) {
    m_fileSystem->addFile(u"x.dat", "data");
    m_fileSystem->addFile(u"broken.png", "null");

    // An empty name fails before the file system is asked.
    EXPECT_FALSE(load(kTypeShared, u""));
    EXPECT_TRUE(m_fileSystem->m_opened.empty()) << "an empty name opens nothing";
    EXPECT_FALSE(load(kTypeShared, u"missing.png"));
    EXPECT_FALSE(load(kTypeShared, u"broken.png"));
    EXPECT_EQ(cacheSize(kTypeShared), 0u);

    // A type without a processor fails and leaves a message in the manager's trace text.
    EXPECT_FALSE(load(kTypeUnregistered, u"x.dat"));
    EXPECT_EQ(str(m_manager->getTraceText()),
              u"CContentManager: IContentProcessor for the content x.dat and type #1701736302 "
              u"not found");
    // A null stream gives null.
    EXPECT_EQ(m_manager->loadFromFile(kTypeShared, nullptr), nullptr);

    // Without a file system or processors manager nothing loads.
    auto bare = RefPtr<CContentManager>::adopt(new CContentManager(nullptr, nullptr, nullptr));
    // Both load and save fail when the manager has no file system or processors manager.
    EXPECT_EQ(bare->load(kTypeShared, stringw(u"x.dat"), false), nullptr);
    EXPECT_FALSE(bare->save(kTypeShared, nullptr, stringw(u"x.dat"), nullptr));
}

// Counts overlapping occurrences, since each search resumes one character after the last match;
// for example, "aa" occurs twice in "aaa".
size_t countOf(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Nested loads that fail are written to the log once per missing or broken file, even when several
// files or repeated loads ask for the same one.
TEST_F(ContentManagerTest, FailedLoadsThatContentAskedForAreReportedOncePerFile) {
    m_fileSystem->addFile(u"a.vscn", "load:imag:gone.png");
    m_fileSystem->addFile(u"b.vscn", "load:imag:gone.png");
    m_fileSystem->addFile(u"c.vscn", "load:font:broken.vfnt");
    m_fileSystem->addFile(u"broken.vfnt", "null");
    addProcessor(kContentTypeFont, 0);
    // The capture collects log output produced while it exists; its text is read after all loads
    // below.
    const test::LogFileCapture log;

    // The scenes load; what they asked for does not.
    EXPECT_TRUE(load(kTypeCopied, u"a.vscn"));
    EXPECT_TRUE(load(kTypeCopied, u"b.vscn"));
    EXPECT_TRUE(load(kTypeCopied, u"c.vscn"));
    // The second load of c.vscn is served from the cached scene, yet the font failure still
    // appears only once in the log.
    EXPECT_TRUE(load(kTypeCopied, u"c.vscn"));
    // A top-level load answers its own caller and is not logged here.
    EXPECT_FALSE(load(kTypeShared, u"toplevel.png"));

    const std::string text = log.text();
    EXPECT_EQ(countOf(text, "Could not load image: gone.png"), 1u) << text;
    EXPECT_EQ(countOf(text, "Could not load font: broken.vfnt"), 1u) << text;
    EXPECT_EQ(countOf(text, "toplevel.png"), 0u) << text;
}

// loadFromFile names and caches the object under the stream's file name and never goes through the
// file system.
TEST_F(ContentManagerTest, LoadFromFileCachesUnderTheStreamName) {
    char data[] = "bytes";
    auto stream = RefPtr<CMemoryFile>::adopt(new CMemoryFile(data, 5, stringw(u"mem.png"), false));
    auto first = RefPtr<ContentObject>::adopt(m_manager->loadFromFile(kTypeShared, stream.get()));
    ASSERT_TRUE(first);
    // The manager does not keep the stream after loading.
    EXPECT_EQ(stream->getReferenceCount(), 1) << "the caller keeps its stream";
    EXPECT_EQ(str(processor(kTypeShared)->m_lastKey.getName()), u"mem.png");
    EXPECT_EQ(cached(kTypeShared, u"mem.png"), first.get());

    // The same stream name finds the cached object, so the processor does not run again.
    auto second = RefPtr<ContentObject>::adopt(m_manager->loadFromFile(kTypeShared, stream.get()));
    EXPECT_EQ(second.get(), first.get());
    EXPECT_EQ(processor(kTypeShared)->m_loads, 1);
    EXPECT_TRUE(m_fileSystem->m_opened.empty());
}

// Caching rules: null and never-cached objects are refused, a new name takes a cache reference,
// and a duplicate name is refused without taking one.
TEST_F(ContentManagerTest, AddToCacheRules) {
    const NameKey key(m_manager.get(), stringw(u"item"));
    auto first = RefPtr<TestObject>::adopt(new TestObject(kTypeShared, 1, key, "1"));
    auto second = RefPtr<TestObject>::adopt(new TestObject(kTypeShared, 1, key, "2"));
    auto never = RefPtr<TestObject>::adopt(new TestObject(kTypeShared, 2, key, "n"));

    EXPECT_FALSE(m_manager->addToCache(nullptr));
    EXPECT_FALSE(m_manager->addToCache(never.get()));
    EXPECT_TRUE(m_manager->addToCache(first.get()));
    EXPECT_EQ(first->getReferenceCount(), 2);
    // Refused because "item" is already cached for this type; second's count stays at its creation
    // reference.
    EXPECT_FALSE(m_manager->addToCacheAs(key, second.get()));
    EXPECT_EQ(second->getReferenceCount(), 1);
    EXPECT_EQ(cached(kTypeShared, u"item"), first.get());

    // The owner part of a key is not compared; addToCacheAs files under the given name.
    EXPECT_EQ(m_manager->findInCache(kTypeShared, NameKey(nullptr, stringw(u"item"))), first.get());
    // Keys compare by name only, so a key with no owner finds "item", and addToCacheAs files
    // second under the new name "alias".
    EXPECT_TRUE(m_manager->addToCacheAs(NameKey(nullptr, stringw(u"alias")), second.get()));
    EXPECT_EQ(cached(kTypeShared, u"alias"), second.get());

    // With caching off, new entries are refused; the map keeps "item" and "alias".
    m_manager->setCachingEnabled(false);
    auto third = RefPtr<TestObject>::adopt(
        new TestObject(kTypeShared, 1, NameKey(m_manager.get(), stringw(u"third")), "3"));
    EXPECT_FALSE(m_manager->addToCache(third.get()));
    EXPECT_EQ(cacheSize(kTypeShared), 2u);
}

// removeFromCache drops the cache's reference and touches only the object's own type. clearCache
// releases every entry and removes the maps themselves.
TEST_F(ContentManagerTest, RemovingAndClearing) {
    const NameKey a(m_manager.get(), stringw(u"a")), b(m_manager.get(), stringw(u"b"));
    auto first = RefPtr<TestObject>::adopt(new TestObject(kTypeShared, 1, a, "a"));
    auto second = RefPtr<TestObject>::adopt(new TestObject(kTypeShared, 1, b, "b"));
    auto scene = RefPtr<TestObject>::adopt(new TestObject(kTypeCopied, 0, a, "s"));
    ASSERT_TRUE(m_manager->addToCache(first.get()));
    ASSERT_TRUE(m_manager->addToCache(second.get()));
    ASSERT_TRUE(m_manager->addToCache(scene.get()));

    m_manager->removeFromCache(first.get());
    EXPECT_EQ(first->getReferenceCount(), 1);
    EXPECT_EQ(cached(kTypeShared, u"a"), nullptr);
    EXPECT_EQ(cached(kTypeShared, u"b"), second.get());
    EXPECT_EQ(cached(kTypeCopied, u"a"), scene.get()) << "other types keep their entries";
    // Removing an object that is no longer cached, or null, changes nothing.
    m_manager->removeFromCache(first.get());  // no longer cached: nothing happens
    m_manager->removeFromCache(nullptr);
    EXPECT_EQ(cacheSize(kTypeShared), 1u);

    m_manager->clearCache();
    EXPECT_EQ(second->getReferenceCount(), 1);
    EXPECT_EQ(scene->getReferenceCount(), 1);
    EXPECT_EQ(m_manager->getCache(kTypeShared), nullptr);
}

TEST_F(ContentManagerTest, UnusedContentIsReleasedEvenWhenFreedByOtherUnusedContent) {
    // An atlas texture ("atex") holds its image texture ("itex"): once the atlas goes, the
    // texture is unused too, and "itex" comes after "atex" in type order.
    m_fileSystem->addFile(u"atlas", "load:itex:tex.png");
    m_fileSystem->addFile(u"tex.png", "t");
    auto atlas = load(kContentTypeAtlasTexture, u"atlas");
    ASSERT_TRUE(atlas);
    // Dropping the caller's reference leaves both the atlas and its texture held only by the cache
    // and the atlas.
    atlas.release();
    EXPECT_EQ(cacheSize(kContentTypeAtlasTexture), 1u);
    EXPECT_EQ(cacheSize(kContentTypeImageTexture), 1u);
    // A single call must remove both, although the texture becomes unused only once the atlas is
    // gone.
    m_manager->removeUnusedContent();
    EXPECT_EQ(cacheSize(kContentTypeAtlasTexture), 0u);
    EXPECT_EQ(cacheSize(kContentTypeImageTexture), 0u);
}

// save creates the file under the given name, writes through the type's processor, and passes the
// caller's parameter unchanged.
TEST_F(ContentManagerTest, SaveWritesThroughTheTypesProcessor) {
    auto object = RefPtr<TestObject>::adopt(
        new TestObject(kTypeShared, 1, NameKey(m_manager.get(), stringw(u"x")), "payload"));
    // The pushed base path has no effect on save, as the written name shows.
    m_manager->pushBasePath(stringw(u"scenes/main.vscn"));
    int quality = 80;
    EXPECT_TRUE(m_manager->save(kTypeShared, object.get(), stringw(u"out.png"), &quality));
    EXPECT_EQ(m_fileSystem->m_written[u"out.png"], "payload") << "the name is not resolved";
    EXPECT_EQ(processor(kTypeShared)->m_lastParameter, &quality);

    // A null object fails before any file is created, since "null.png" never appears in m_created.
    EXPECT_FALSE(m_manager->save(kTypeShared, nullptr, stringw(u"null.png"), nullptr));
    // A refused create makes save fail after the create request was made.
    m_fileSystem->m_refuseWrites = true;
    EXPECT_FALSE(m_manager->save(kTypeShared, object.get(), stringw(u"locked.png"), nullptr));

    // A type without a processor fails with a trace message and creates no file.
    EXPECT_FALSE(m_manager->save(kTypeUnregistered, object.get(), stringw(u"x.dat"), nullptr));
    EXPECT_EQ(str(m_manager->getTraceText()),
              u"CContentManager: IContentProcessor for saving the content x.dat of type "
              u"#1701736302 not found");
    // Only the saves with a valid object and a registered processor asked for a file.
    EXPECT_EQ(m_fileSystem->m_created, (std::vector<std::u16string>{u"out.png", u"locked.png"}));
}

// A video-driver event is passed to the processors of types with a non-empty cache map, by
// ascending cache-event order and then ascending type. The manager also records or clears its
// driver from these events.
TEST_F(ContentManagerTest, CacheEventReachesProcessorsOfCachedTypesInTheirOrder) {
    std::vector<uint32_t> log;
    for (uint32_t type : {kContentTypeImageTexture, kContentTypeAtlasTexture, kTypeShared,
                          kTypeCopied, kTypeNeverCached}) {
        processor(type)->m_log = &log;
    }
    processor(kTypeShared)->m_clearOnCacheEvent = true;
    for (const char16_t* name : {u"a.png", u"b.png", u"t.tex", u"x.atex", u"s.vscn"})
        m_fileSystem->addFile(name, "x");
    // Loaded and released: only the cache holds them.
    load(kTypeShared, u"a.png");
    // Each returned RefPtr is discarded at once, leaving the cache as the only holder.
    load(kTypeShared, u"b.png");
    load(kContentTypeImageTexture, u"t.tex");
    load(kContentTypeAtlasTexture, u"x.atex");
    load(kTypeCopied, u"s.vscn");
    // Removing the only copied-type entry leaves an empty map, and no event goes to that
    // processor; never-cached content has no map at all.
    m_manager->removeFromCache(cached(kTypeCopied, u"s.vscn"));  // an empty map gets no event
    const int liveBefore = TestObject::s_live;

    // Only the pointer's identity is checked, through getVideoDriver.
    char storage = 0;
    auto* driver = reinterpret_cast<IVideoDriver*>(&storage);
    CEventVideoDriverCreated* created = new CEventVideoDriverCreated(driver);
    // The test drops its own reference to the event once dispatch has returned.
    EXPECT_FALSE(m_manager->dispatch(kDispatchOwnThenChildren, created));
    created->drop();

    EXPECT_EQ(m_manager->getVideoDriver(), driver);
    // Order 0 first, in ascending type order ("atex" < "imag"), then "itex" with order 1.
    EXPECT_EQ(log, (std::vector<uint32_t>{kContentTypeAtlasTexture, kTypeShared,
                                          kContentTypeImageTexture}));
    // The shared-type processor saw one event with both cached images present, before it cleared
    // its map.
    EXPECT_EQ(processor(kTypeShared)->m_cacheEvents,
              (std::vector<std::pair<int32_t, uint32_t>>{{11, 2u}}));
    // A processor may empty its cache map, which releases what it held.
    EXPECT_EQ(cacheSize(kTypeShared), 0u);
    // Clearing the map freed both images, since the cache was their only holder.
    EXPECT_EQ(TestObject::s_live, liveBefore - 2);

    // The releasing event sets the manager's driver back to null.
    CEventVideoDriverReleasing* releasing = new CEventVideoDriverReleasing();
    m_manager->dispatch(kDispatchOwnThenChildren, releasing);
    releasing->drop();
    EXPECT_EQ(m_manager->getVideoDriver(), nullptr);
}

// Releasing the manager drops its references to cached content, the processors manager and the
// file system.
TEST_F(ContentManagerTest, DestructionReleasesEverythingItHolds) {
    m_fileSystem->addFile(u"a.png", "a");
    auto picture = load(kTypeShared, u"a.png");
    // The fixture's reference and the manager's.
    EXPECT_EQ(m_processors->getReferenceCount(), 2);
    EXPECT_EQ(m_fileSystem->getReferenceCount(), 3);  // test, processors manager, manager
    m_manager.release();
    // Only the test's reference to the picture remains after the cache is gone.
    EXPECT_EQ(picture->getReferenceCount(), 1);
    EXPECT_EQ(m_processors->getReferenceCount(), 1);
    EXPECT_EQ(m_fileSystem->getReferenceCount(), 2);
}

}  // namespace
}  // namespace vyk
