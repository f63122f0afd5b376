#include "engine/core/EngineServices.h"

#include <new>

#include "engine/core/Random.h"

namespace vyk {

CNamedObjectRegistry::~CNamedObjectRegistry() {
    m_objects.clear();
}

void CNamedObjectRegistry::registerObject(const string& name, IRefCounted* object) {
    if (object == nullptr) return;
    m_objects[name] = RefPtr<IRefCounted>::share(object);
}

IRefCounted* CNamedObjectRegistry::findObject(const string& name) const {
    const auto found = m_objects.find(name);
    return found.atEnd() ? nullptr : found.getValue().get();
}

CEngineServices* CEngineServices::s_instance = nullptr;

CEngineServices::CEngineServices() {
    // The property-data factory, sound loader registry, dictionary, image loader registry, node
    // factory and emitter factory belong to higher layers, whose accessors install them on first
    // use; destruction below still drops every service in the fixed order. A failed allocation
    // leaves a null.
    m_namedObjectRegistry.adopt(new (std::nothrow) CNamedObjectRegistry());
    m_random.adopt(new (std::nothrow) CRandom());
}

CEngineServices::~CEngineServices() {
    if (s_instance == this) s_instance = nullptr;
    m_propertyDataFactory.release();
    m_soundLoaderRegistry.release();
    m_dictionary.release();
    m_namedObjectRegistry.release();
    m_imageLoaderRegistry.release();
    m_nodeFactory.release();
    m_emitterFactory.release();
    m_random.release();
}

CEngineServices* getEngineServices() {
    // Destroyed by the run time at exit, in reverse order of registration with the other exit
    // handlers (the logger's among them).
    static CEngineServices services;
    static const bool published = (CEngineServices::s_instance = &services, true);
    (void)published;
    return &services;
}

}  // namespace vyk
