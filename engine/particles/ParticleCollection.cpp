/*
 * Loads a particle collection document into a name-keyed map of emitters and puts each named
 * emitter into the content manager's cache. load walks the XML reader up to the collection's end
 * tag. For each ParticleEmitter element it has the emitter factory make an emitter, lets that
 * emitter read its own element, then caches and keeps it. The map's references keep the emitters
 * alive; releaseAll drops them and the destructor calls it.
 */
#include "engine/particles/ParticleCollection.h"

#include "engine/content/ContentManager.h"
#include "engine/content/ContentType.h"
#include "engine/io/XMLReader.h"
#include "engine/particles/BaseEmitter.h"
#include "engine/particles/EmitterFactory.h"

namespace vyk {

ParticleCollection::ParticleCollection(const NameKey& key)
    : ContentObject(kContentFlagNeverCached, key) {}

ParticleCollection::~ParticleCollection() {
    releaseAll();
}

uint32_t ParticleCollection::getContentType() const {
    return kContentTypeParticleCollection;
}

void ParticleCollection::addEmitter(BaseEmitter* emitter) {
    if (emitter == nullptr) return;
    m_emitters.insert(emitter->getName(), RefPtr<BaseEmitter>::share(emitter));
}

void ParticleCollection::releaseAll() {
    m_emitters.clear();
}

void ParticleCollection::cacheByName(CContentManager* manager, BaseEmitter* emitter) {
    if (manager == nullptr || emitter == nullptr || emitter->getName().empty()) return;
    const stringw wideName = stringw::fromChars(emitter->getName().c_str());
    manager->addToCacheAs(NameKey(manager, wideName), emitter);
}

BaseEmitter* ParticleCollection::findEmitter(const string& name) const {
    const auto found = m_emitters.find(name);
    return found.atEnd() ? nullptr : found.getValue().get();
}

void ParticleCollection::load(CXMLReader* reader) {
    // Cleared first, so a repeated load replaces the emitters instead of adding to them, and a
    // load that reads nothing leaves the collection empty.
    releaseAll();
    CContentManager* manager = getNameKey().getOwner();
    if (manager == nullptr || reader == nullptr) return;
    CEmitterFactory* factory = getEmitterFactory();

    while (reader->read()) {
        const XmlNodeType type = reader->getNodeType();
        if (type == XmlNodeType::ElementEnd &&
            reader->getNodeName().equalsChars(u"ParticleCollection")) {
            return;
        }
        if (type != XmlNodeType::Element ||
            !reader->getNodeName().equalsChars(u"ParticleEmitter")) {
            continue;
        }
        // An unknown class leaves the element to be read on as ordinary nodes.
        const RefPtr<BaseEmitter> emitter = RefPtr<BaseEmitter>::adopt(
            factory != nullptr ? factory->createEmitter(reader->getAttributeValue(u"Type"),
                                                        NameKey(manager, stringw()))
                               : nullptr);
        if (!emitter) continue;
        emitter->load(reader);
        // An unnamed emitter is neither cached nor kept: its only reference, the one adopted
        // above, drops at the end of this pass.
        if (emitter->getName().empty()) continue;
        cacheByName(manager, emitter.get());
        addEmitter(emitter.get());
    }
}

}  // namespace vyk
