/*
 * Loads and saves scene files as node trees for the content manager, and bounds each read. A
 * thread-local SceneRead record, reset by the outermost SceneReadScope, counts open scopes and
 * built objects and carries the failed and cut-short flags that SceneReadScope's static calls read
 * and set. loadContent checks each file against self-inclusion, nesting depth and file count using
 * m_openFiles and m_refusedFiles. readRoots then walks the XML for SceneNode elements, builds each
 * one through createSceneNode and lets the node read the rest of its element. saveContent writes a
 * node back through an XML writer, and registerSceneContentProcessors installs the processor along
 * with the device's scene manager creator.
 */
#include "engine/scene/SceneNodeProcessor.h"

#include "engine/content/ContentManager.h"
#include "engine/content/ContentProcessorsManager.h"
#include "engine/content/ContentType.h"
#include "engine/core/Logger.h"
#include "engine/device/Device.h"
#include "engine/io/FileSystem.h"
#include "engine/io/ReadFile.h"
#include "engine/io/WriteFile.h"
#include "engine/io/XMLReader.h"
#include "engine/io/XMLWriter.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/SceneManager.h"

namespace vyk {

namespace {

constexpr const char16_t* kSceneNodeElement = u"SceneNode";

// The read in progress on this thread (reading is main-thread work; a reader on another thread
// keeps its own count).
struct SceneRead {
    // Open SceneReadScope objects on this thread; zero means no read is running.
    int32_t depth = 0;
    uint64_t objects = 0;
    // Sticky for the whole read: once set, addObjects refuses everything and fail logs nothing
    // more.
    bool failed = false;
    bool cutShort = false;
};

thread_local SceneRead t_read;

bool isSceneNodeElement(const CXMLReader* reader) {
    return reader->getNodeType() == XmlNodeType::Element &&
           reader->getNodeName().equalsChars(kSceneNodeElement);
}

}  // namespace

// ---- read bounds ------------------------------------------------------------------------------

SceneReadScope::SceneReadScope() {
    // Only the outermost scope clears the record, so nested scopes share the counts and flags of
    // their read. A failure left over from a finished read is wiped when the next read starts.
    if (t_read.depth == 0) t_read = SceneRead();
    ++t_read.depth;
}

SceneReadScope::~SceneReadScope() {
    --t_read.depth;
}

int32_t SceneReadScope::getDepth() {
    return t_read.depth;
}

bool SceneReadScope::addObjects(uint64_t count) {
    if (t_read.failed) return false;
    // Comparing against the room that is left avoids overflowing the sum. With objects at 1048570,
    // a count of 10 exceeds the 6 left and fails, while a count of 6 passes and reaches the bound
    // exactly.
    if (count > kMaxSceneReadObjects - t_read.objects) {
        stringw message("Scene too large: more than ");
        message.appendUnsigned(kMaxSceneReadObjects);
        message.appendWide(u" nodes, states and animation values");
        fail(message);
        return false;
    }
    t_read.objects += count;
    return true;
}

void SceneReadScope::fail(const stringw& message) {
    if (t_read.failed) return;
    t_read.failed = true;
    getLogger()->write(message, kLogError);
}

bool SceneReadScope::hasFailed() {
    return t_read.failed;
}

void SceneReadScope::markCutShort() {
    t_read.cutShort = true;
}

bool SceneReadScope::takeCutShort() {
    // Reads and clears the flag in one step, so each file load sees only the cut that happened
    // during its own read.
    const bool cut = t_read.cutShort;
    t_read.cutShort = false;
    return cut;
}

bool SceneReadScope::isGivingNothing() {
    // Outside any scope the depth is zero, so a stale flag from a finished read reports nothing.
    return t_read.depth > 0 && (t_read.failed || t_read.cutShort);
}

// ---- shared element helpers -------------------------------------------------------------------

BaseNode* createSceneNode(CXMLReader* reader, NodeFactory* factory, const NameKey& key) {
    if (reader == nullptr || factory == nullptr) return nullptr;
    // Copied: the reader's attribute texts belong to its current node.
    const stringw classOverride = reader->getAttributeValue(u"ClassOverride");
    const stringw type = reader->getAttributeValue(u"Type");
    // An override that is set but cannot be created falls back to Type instead of failing the
    // node.
    if (!classOverride.empty()) {
        if (BaseNode* node = factory->create(classOverride, key)) return node;
    }
    if (BaseNode* node = factory->create(type, key)) return node;

    stringw message = stringw::concatChars("Scene node class not found: ", type);
    if (!classOverride.empty()) {
        message.appendWide(u" (ClassOverride ");
        message.append(classOverride);
        message.appendWide(u")");
    }
    getLogger()->write(message, kLogWarning);
    return nullptr;
}

void skipSceneElement(CXMLReader* reader) {
    // Returns without reading when the reader is not on an element start, or the element is empty
    // and has no end tag to seek.
    if (reader == nullptr || reader->getNodeType() != XmlNodeType::Element ||
        reader->isEmptyElement()) {
        return;
    }
    skipToElementEnd(reader);
}

// ---- the processor ----------------------------------------------------------------------------

CSceneNodeProcessor::CSceneNodeProcessor(IFileSystem* fileSystem, IVideoDriver* videoDriver,
                                         NodeFactory* nodeFactory)
    : m_fileSystem(RefPtr<IFileSystem>::share(fileSystem)),
      m_videoDriver(videoDriver),
      m_nodeFactory(nodeFactory) {}

CSceneNodeProcessor::~CSceneNodeProcessor() {
    m_fileSystem.release();
    m_videoDriver = nullptr;
    m_nodeFactory = nullptr;
}

uint32_t CSceneNodeProcessor::getContentType() const {
    return kContentTypeSceneNode;
}

NodeFactory* CSceneNodeProcessor::getFactory() const {
    return m_nodeFactory != nullptr ? m_nodeFactory : getNodeFactory();
}

int32_t CSceneNodeProcessor::findOpenFile(CContentManager* manager, int32_t nameId) const {
    // This is a linear search, and the list never holds more than kMaxSceneFileDepth entries,
    // because deeper loads are turned away before the push.
    for (uint32_t i = 0; i < m_openFiles.size(); ++i) {
        if (m_openFiles[i].manager == manager && m_openFiles[i].nameId == nameId) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

bool CSceneNodeProcessor::isRefused(CContentManager* manager, int32_t nameId) const {
    for (const OpenFile& file : m_refusedFiles) {
        if (file.manager == manager && file.nameId == nameId) return true;
    }
    return false;
}

ContentObject* CSceneNodeProcessor::loadContent(CContentManager* manager, IReadFile* file,
                                                const NameKey& key) {
    if (file == nullptr) return nullptr;
    // A scope opens on every call, so the first call of a read resets the thread's record and
    // nested loads join it. A read that has already failed stops here.
    const SceneReadScope scope;
    if (SceneReadScope::hasFailed()) return nullptr;
    // An empty open list means this is an outermost load, so the refused list and the file counter
    // start fresh; nested loads keep them.
    if (m_openFiles.empty()) {
        m_refusedFiles.clear();
        m_filesOpened = 0;
    }

    // A key with name id -1 has no name, so the file's own name is used for messages and the base
    // path. The id itself still goes into the loop check as it is.
    const stringw name = key.getNameId() != -1 ? key.getName() : file->getFileName();
    const int32_t nameId = key.getNameId();
    if (isRefused(manager, nameId)) return nullptr;
    const int32_t open = findOpenFile(manager, nameId);
    if (open >= 0) {
        getLogger()->write(stringw::concatChars("Scene file includes itself: ", name), kLogError);
        // Every file from the first opening on takes part in the loop.
        for (uint32_t i = static_cast<uint32_t>(open); i < m_openFiles.size(); ++i) {
            m_openFiles[i].refused = true;
            if (!isRefused(m_openFiles[i].manager, m_openFiles[i].nameId)) {
                m_refusedFiles.push_back(m_openFiles[i]);
            }
        }
        return nullptr;
    }
    // This is checked before the push, so at most kMaxSceneFileDepth files are open at once. One
    // more fails the whole read, not just that file.
    if (m_openFiles.size() >= static_cast<uint32_t>(kMaxSceneFileDepth)) {
        SceneReadScope::fail(stringw::concatChars("Scene files nested too deeply: ", name));
        return nullptr;
    }
    // m_filesOpened counts every file opened since the outermost load began, nested or not.
    if (m_filesOpened >= kMaxSceneReadFiles) {
        SceneReadScope::fail(stringw::concatChars("Scene includes too many files: ", name));
        return nullptr;
    }
    ++m_filesOpened;

    // The processor's own file system is used first; the manager's serves only when none was
    // given.
    IFileSystem* fileSystem =
        m_fileSystem ? m_fileSystem.get() : (manager ? manager->getFileSystem() : nullptr);
    if (fileSystem == nullptr) return nullptr;
    const RefPtr<CXMLReader> reader =
        RefPtr<CXMLReader>::adopt(fileSystem->createXMLReaderFromFile(file));
    if (!reader) return nullptr;

    OpenFile entry;
    entry.manager = manager;
    entry.nameId = nameId;
    const uint32_t index = m_openFiles.push_back(entry);
    // Relative paths inside the file resolve against it while it is read; the path is popped
    // before any of the returns below.
    if (manager != nullptr) manager->pushBasePath(name);
    // A file included by this one answers for itself.
    const bool includerCutShort = SceneReadScope::takeCutShort();
    BaseNode* root = readRoots(reader.get(), key);
    const bool cutShort = SceneReadScope::takeCutShort();
    // Restores the flag the includer had before this file was read, so the includer's own cut
    // state survives the child's read.
    if (includerCutShort) SceneReadScope::markCutShort();
    if (manager != nullptr) manager->popBasePath();
    const bool refused = m_openFiles[index].refused;
    // Nested loads have removed their entries by now, so this index is still this file's entry.
    m_openFiles.erase(index);

    // A root built by a refused file or a failed read is dropped, so the caller never receives a
    // partial tree.
    if (root != nullptr && (refused || SceneReadScope::hasFailed())) {
        root->drop();
        return nullptr;
    }
    if (root != nullptr && cutShort) {
        getLogger()->write(
            stringw::plus(name, stringw(u": ends inside a SceneNode element (cut short); the "
                                        u"scene is not used")),
            kLogWarning);
        root->drop();
        return nullptr;
    }
    return root;
}

BaseNode* CSceneNodeProcessor::readRoots(CXMLReader* reader, const NameKey& key) {
    NodeFactory* factory = getFactory();
    BaseNode* root = nullptr;
    // Reading stops at the first failure, at the end of input, or at a SceneNode end tag met at
    // this level; anything after that tag is ignored.
    while (!SceneReadScope::hasFailed() && reader->read()) {
        const XmlNodeType type = reader->getNodeType();
        if (type == XmlNodeType::ElementEnd &&
            reader->getNodeName().equalsChars(kSceneNodeElement)) {
            break;
        }
        // Text, comments and other elements between roots are passed over.
        if (!isSceneNodeElement(reader)) continue;

        // Each root counts as one object before it is built. Passing the bound ends the loop and
        // fails the read, and loadContent then drops any root kept so far.
        if (!SceneReadScope::addObjects(1)) break;
        BaseNode* node = createSceneNode(reader, factory, key);
        if (node == nullptr) {
            // Its content would otherwise be met as further roots.
            skipSceneElement(reader);
            continue;
        }
        // The node reads the rest of its own element, children included, so the loop resumes after
        // it.
        node->loadXml(reader, factory);
        // Files hold one root; of several, the last one counts.
        if (root != nullptr) root->drop();
        root = node;
    }
    return root;
}

bool CSceneNodeProcessor::saveContent(CContentManager* manager, ContentObject* object,
                                      IWriteFile* file, void*) {
    // Content that is not a node fails the cast and the save returns false.
    auto* node = dynamic_cast<BaseNode*>(object);
    if (node == nullptr || file == nullptr) return false;
    IFileSystem* fileSystem =
        m_fileSystem ? m_fileSystem.get() : (manager ? manager->getFileSystem() : nullptr);
    if (fileSystem == nullptr) return false;
    const RefPtr<CXMLWriter> writer =
        RefPtr<CXMLWriter>::adopt(fileSystem->createXMLWriterFromFile(file));
    if (!writer) return false;

    writer->writeXMLHeader();
    // Paths written by the nodes are made relative to the file being saved, and the path is popped
    // once saveXml returns.
    if (manager != nullptr) manager->pushBasePath(file->getFileName());
    node->saveXml(writer.get());
    if (manager != nullptr) manager->popBasePath();
    return true;
}

bool registerSceneContentProcessors(CContentProcessorsManager* manager) {
    // Runs before the null check, so the scene manager creator is installed even when the call
    // returns false.
    registerSceneLayer();
    if (manager == nullptr) return false;
    // The local reference ends with this call, so the processor lives on only if registerProcessor
    // keeps a reference of its own.
    const RefPtr<IContentProcessor> scenes =
        RefPtr<IContentProcessor>::adopt(new CSceneNodeProcessor(
            manager->getFileSystem(), manager->getVideoDriver(), manager->getNodeFactory()));
    return manager->registerProcessor(scenes.get());
}

namespace {

SceneManager* createDeviceSceneManager(CVYKDevice* device) {
    // The manager starts with an empty key, no parent and no scene manager, and is tied to the
    // device right after.
    auto* manager = new SceneManager(NameKey(), nullptr, nullptr);
    manager->setDevice(device);
    return manager;
}

}  // namespace

void registerSceneLayer() {
    CVYKDevice::registerSceneManagerCreator(&createDeviceSceneManager);
}

}  // namespace vyk
