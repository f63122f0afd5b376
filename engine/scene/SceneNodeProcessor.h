#pragma once

#include <cstdint>

#include "engine/content/ContentProcessor.h"
#include "engine/core/Array.h"
#include "engine/core/NameRegistry.h"
#include "engine/core/RefCounted.h"
#include "engine/core/String.h"

namespace vyk {

class BaseNode;
class CContentProcessorsManager;
class CXMLReader;
class IFileSystem;
class IVideoDriver;
class NodeFactory;

// Bounds on one scene read (a scene file with its sub-scenes, or a loadXml called directly), so
// that no file can exhaust the stack, the memory or the time of the reader.
// Open scene elements and scene files together.
inline constexpr int32_t kMaxSceneReadDepth = 128;
// Scene files being loaded inside one another.
inline constexpr int32_t kMaxSceneFileDepth = 16;
// What one read may build, in nodes, states, animators and key frame values; every node read
// from a file counts, and every sub-scene copy counts whole.
inline constexpr uint32_t kMaxSceneReadObjects = 1u << 20;
// Scene files one read may open (cached sub-scenes are not opened again).
inline constexpr uint32_t kMaxSceneReadFiles = 1024;

// The scene read in progress on this thread. The outermost scope starts a read; each nested
// scene element and scene file opens one more. A read that passes a bound fails: every step of
// it still to come stops at once, and the scene file load that started it gives nothing.
class SceneReadScope {
public:
    SceneReadScope();
    ~SceneReadScope();
    SceneReadScope(const SceneReadScope&) = delete;
    SceneReadScope& operator=(const SceneReadScope&) = delete;

    // Open scopes, this one included.
    static int32_t getDepth();
    // Counts what the read builds; false (the read failed) once the total passes its bound.
    static bool addObjects(uint64_t count);
    // Logs the message as an error, unless the read has failed already, and fails the read.
    static void fail(const stringw& message);
    static bool hasFailed();
    // An element's content reached the document's end before its end tag: the file was cut
    // short. The scene file load asks (and clears) it for its own file.
    static void markCutShort();
    static bool takeCutShort();
    // Whether the read in progress gives nothing: it has failed, or its file was cut short. A
    // node's onLoaded asks, so as not to tell what a half-read screen lacks. False outside a read.
    static bool isGivingNothing();
};

// The class rule of scene files, for the "SceneNode" element the reader stands on: the class
// named by "ClassOverride" when that is registered, else the class named by "Type". Null, with
// a warning naming the class, when neither can be created.
BaseNode* createSceneNode(CXMLReader* reader, NodeFactory* factory, const NameKey& key);

// Reads past the content of the element the reader stands on, up to its own end tag; nothing
// for an empty element.
void skipSceneElement(CXMLReader* reader);

// Content "snod": scene files read into node trees. Every tree is cached once and handed out
// as a copy, except shared ones (template collections), which are handed out themselves.
//
// A scene file that includes itself, directly or through other files, is refused with an error
// line: the files of the loop give nothing, a file that only includes one of them loads without
// that child. A file cut short (its document ends inside a SceneNode element) gives nothing
// either, with a warning naming it: a half-read screen or level would miss what holds it
// together (a button, the heroine) without a word.
class CSceneNodeProcessor : public IContentProcessor {
public:
    // Any argument may be null. The file system is held; the driver and the factory belong to
    // the device, which outlives its processors. Without a factory the engine's is used.
    CSceneNodeProcessor(IFileSystem* fileSystem, IVideoDriver* videoDriver,
                        NodeFactory* nodeFactory);
    ~CSceneNodeProcessor() override;
    CSceneNodeProcessor(const CSceneNodeProcessor&) = delete;
    CSceneNodeProcessor& operator=(const CSceneNodeProcessor&) = delete;

    uint32_t getContentType() const override;
    // The tree of the file's last root element, its root keyed by key; null when the file holds
    // no root that can be created, includes itself or passes a bound of the read.
    ContentObject* loadContent(CContentManager* manager, IReadFile* file,
                               const NameKey& key) override;
    // Writes a node and its listed subtree as a scene file; false for anything else.
    bool saveContent(CContentManager* manager, ContentObject* object, IWriteFile* file,
                     void* parameter) override;

    // The files this processor is loading right now, outermost first.
    uint32_t getOpenFileCount() const { return m_openFiles.size(); }

private:
    struct OpenFile {
        CContentManager* manager = nullptr;
        int32_t nameId = -1;
        // Part of a loop of inclusions: the load gives nothing.
        bool refused = false;
    };

    int32_t findOpenFile(CContentManager* manager, int32_t nameId) const;
    bool isRefused(CContentManager* manager, int32_t nameId) const;
    NodeFactory* getFactory() const;
    BaseNode* readRoots(CXMLReader* reader, const NameKey& key);

    RefPtr<IFileSystem> m_fileSystem;
    IVideoDriver* m_videoDriver;
    NodeFactory* m_nodeFactory;
    array<OpenFile> m_openFiles;
    // Files found in a loop during the current outermost load; asked for again, they give
    // nothing at once instead of being read (and refused) once more.
    array<OpenFile> m_refusedFiles;
    uint32_t m_filesOpened = 0;
};

// Registers the scene graph's content processors ("snod") with the manager, with the manager's
// file system, video driver and node factory, and the scene layer (registerSceneLayer). False
// when a processor could not be registered (a type that has a processor already keeps it).
bool registerSceneContentProcessors(CContentProcessorsManager* manager);

// Lets the device make scene managers (CVYKDevice::createSceneManager). Process-wide.
void registerSceneLayer();

}  // namespace vyk
