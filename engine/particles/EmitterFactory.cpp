/*
 * Maps emitter class names to creator functions, with two built-in classes registered at
 * construction. One factory instance is kept in the engine services and is made on its first
 * request.
 */
#include "engine/particles/EmitterFactory.h"

#include <new>

#include "engine/core/EngineServices.h"
#include "engine/particles/Emitters.h"

namespace vyk {

namespace {

template <class Emitter>
BaseEmitter* createEmitterOfClass(const NameKey& key) {
    // Nothrow new gives null when allocation fails, which matches the creator rule that null means
    // no emitter.
    return new (std::nothrow) Emitter(key);
}

}  // namespace

CEmitterFactory::CEmitterFactory() {
    registerEmitter(stringw(u"PointEmitter"), &createEmitterOfClass<PointEmitter>);
    registerEmitter(stringw(u"RectangleEmitter"), &createEmitterOfClass<RectangleEmitter>);
}

CEmitterFactory::~CEmitterFactory() {
    m_creators.clear();
}

void CEmitterFactory::registerEmitter(const stringw& className, EmitterCreator creator) {
    if (creator == nullptr) return;
    m_creators.insert(className, creator);
}

BaseEmitter* CEmitterFactory::createEmitter(const stringw& className, const NameKey& key) const {
    const auto found = m_creators.find(className);
    // Reports a missing name as null; a creator's own null result passes through the same way.
    return found.atEnd() ? nullptr : found.getValue()(key);
}

CEmitterFactory* getEmitterFactory() {
    CEngineServices* services = getEngineServices();
    CEmitterFactory* factory = services->getEmitterFactory();
    if (factory == nullptr) {
        // If allocation fails, nothing is installed, so the next call tries again.
        factory = new (std::nothrow) CEmitterFactory();
        if (factory != nullptr) services->setEmitterFactory(factory);
    }
    return factory;
}

}  // namespace vyk
