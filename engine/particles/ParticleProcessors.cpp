/*
 * Content processors that read particle XML files, either as a whole collection or as a single
 * emitter, plus the calls that register them and the particle node classes with the engine. Both
 * processors share a base that opens an XML reader through the held or the content manager's file
 * system and refuses to save. While emitters read, the file's name is pushed as the manager's base
 * path and popped afterwards. Registration sets up the node classes and the emitter factory before
 * any processor is registered.
 */
#include "engine/particles/ParticleProcessors.h"

#include "engine/content/ContentManager.h"
#include "engine/content/ContentProcessorsManager.h"
#include "engine/content/ContentType.h"
#include "engine/core/Logger.h"
#include "engine/io/FileSystem.h"
#include "engine/io/ReadFile.h"
#include "engine/io/WriteFile.h"
#include "engine/io/XMLReader.h"
#include "engine/particles/BaseEmitter.h"
#include "engine/particles/EmitterFactory.h"
#include "engine/particles/ParticleCollection.h"
#include "engine/particles/ParticleSystemNode.h"
#include "engine/particles/SpawnerNode.h"
#include "engine/scene/NodeFactory.h"

namespace vyk {

CParticleContentProcessor::CParticleContentProcessor(IFileSystem* fileSystem)
    : m_fileSystem(RefPtr<IFileSystem>::share(fileSystem)) {}

CParticleContentProcessor::~CParticleContentProcessor() = default;

RefPtr<CXMLReader> CParticleContentProcessor::openReader(CContentManager* manager,
                                                         IReadFile* file) const {
    IFileSystem* fileSystem = m_fileSystem
                                  ? m_fileSystem.get()
                                  : (manager != nullptr ? manager->getFileSystem() : nullptr);
    if (fileSystem == nullptr || file == nullptr) return {};
    // The created reader's reference is adopted, so the reader goes when the returned pointer
    // does.
    return RefPtr<CXMLReader>::adopt(fileSystem->createXMLReaderFromFile(file));
}

bool CParticleContentProcessor::saveContent(CContentManager*, ContentObject*, IWriteFile* file,
                                            void*) {
    stringw line(u"Particle collection can't be saved: ");
    if (file != nullptr) line.append(file->getFileName());
    getLogger()->write(line, kLogWarning);
    return false;
}

// ---- collections ------------------------------------------------------------------------------

uint32_t CParticleCollectionProcessor::getContentType() const {
    return kContentTypeParticleCollection;
}

ContentObject* CParticleCollectionProcessor::loadContent(CContentManager* manager, IReadFile* file,
                                                         const NameKey& key) {
    const RefPtr<CXMLReader> reader = openReader(manager, file);
    if (!reader) return nullptr;
    auto* collection = new ParticleCollection(key);
    // file is non-null here, since openReader returns null without one; every push is paired with
    // the pop below.
    if (manager != nullptr) manager->pushBasePath(file->getFileName());
    collection->load(reader.get());
    if (manager != nullptr) manager->popBasePath();
    // Returned with the reference from new, which passes to the caller.
    return collection;
}

// ---- single emitters --------------------------------------------------------------------------

uint32_t CParticleEmitterProcessor::getContentType() const {
    return kContentTypeParticleEmitter;
}

ContentObject* CParticleEmitterProcessor::loadContent(CContentManager* manager, IReadFile* file,
                                                      const NameKey& key) {
    const RefPtr<CXMLReader> reader = openReader(manager, file);
    if (!reader) return nullptr;
    CEmitterFactory* factory = getEmitterFactory();

    RefPtr<BaseEmitter> result;
    while (reader->read()) {
        const XmlNodeType type = reader->getNodeType();
        // Only the end tag of an element without a registered class gets here: a made
        // emitter reads its own end tag.
        if (type == XmlNodeType::ElementEnd &&
            reader->getNodeName().equalsChars(u"ParticleEmitter")) {
            break;
        }
        if (type != XmlNodeType::Element ||
            !reader->getNodeName().equalsChars(u"ParticleEmitter")) {
            continue;
        }
        // Unlike a collection's emitters, this one takes the requested key.
        RefPtr<BaseEmitter> emitter = RefPtr<BaseEmitter>::adopt(
            factory != nullptr ? factory->createEmitter(reader->getAttributeValue(u"Type"), key)
                               : nullptr);
        if (!emitter) continue;
        // The same file, already checked by openReader, gives the base path while the emitter
        // reads.
        if (manager != nullptr) manager->pushBasePath(file->getFileName());
        emitter->load(reader.get());
        if (manager != nullptr) manager->popBasePath();
        ParticleCollection::cacheByName(manager, emitter.get());
        // A later element replaces an earlier result, dropping this function's reference to it.
        result = emitter;
    }
    // The caller's reference; result's own goes when it does.
    BaseEmitter* made = result.get();
    if (made != nullptr) made->grab();
    return made;
}

// ---- registration -----------------------------------------------------------------------------

namespace {

// Class names the node factory maps to their creation functions.
constexpr NodeClassRegistration kParticleNodeClasses[] = {
    {u"ParticleSystemNode", &createNodeOfClass<ParticleSystemNode>},
    {u"SpawnerNode", &createNodeOfClass<SpawnerNode>},
};

}  // namespace

void registerParticleLayer() {
    if (NodeFactory* nodes = getNodeFactory()) nodes->registerClasses(kParticleNodeClasses);
    // Called for its effect of installing the emitter factory; the returned pointer is not needed.
    getEmitterFactory();
}

bool registerParticleContentProcessors(CContentProcessorsManager* manager) {
    // Node classes are registered even when no manager is given.
    registerParticleLayer();
    if (manager == nullptr) return false;
    const RefPtr<IContentProcessor> collections = RefPtr<IContentProcessor>::adopt(
        new CParticleCollectionProcessor(manager->getFileSystem()));
    const RefPtr<IContentProcessor> emitters =
        RefPtr<IContentProcessor>::adopt(new CParticleEmitterProcessor(manager->getFileSystem()));
    const bool collectionsRegistered = manager->registerProcessor(collections.get());
    // Both are tried even when the first fails, so one failure does not leave the other type
    // unregistered.
    const bool emittersRegistered = manager->registerProcessor(emitters.get());
    return collectionsRegistered && emittersRegistered;
}

}  // namespace vyk
