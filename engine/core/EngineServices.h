#pragma once

#include <type_traits>

#include "engine/core/EventListener.h"
#include "engine/core/Map.h"
#include "engine/core/RefCounted.h"
#include "engine/core/String.h"

namespace vyk {

class CPropertyDataFactory;
class CDictionary;
class CNamedObjectRegistry;
class CImageLoaderRegistry;
class NodeFactory;
class CEmitterFactory;
class CRandom;
class CSoundLoaderRegistry;

// Objects kept under a name for the whole run. Holds one reference to each and drops them all
// when destroyed.
class CNamedObjectRegistry : public CEventListener {
public:
    CNamedObjectRegistry() = default;
    ~CNamedObjectRegistry() override;

    // Holds object under name, replacing (and dropping) what was there; null removes nothing
    // and stores nothing.
    void registerObject(const string& name, IRefCounted* object);
    // Null when nothing is held under name; the caller gets no reference.
    IRefCounted* findObject(const string& name) const;
    uint32_t getObjectCount() const { return m_objects.size(); }

private:
    map<string, RefPtr<IRefCounted>> m_objects;
};

// The factories and registries every subsystem reaches through getEngineServices(). One
// instance per process, created on first use and destroyed by the run time at exit.
class CEngineServices {
public:
    CEngineServices();
    ~CEngineServices();
    CEngineServices(const CEngineServices&) = delete;
    CEngineServices& operator=(const CEngineServices&) = delete;

    // The process-wide object, or null before the first getEngineServices() and after exit.
    // Other instances (tests) never become it.
    static CEngineServices* getInstance() { return s_instance; }

    CPropertyDataFactory* getPropertyDataFactory() const { return m_propertyDataFactory.get(); }
    CDictionary* getDictionary() const { return m_dictionary.get(); }
    CNamedObjectRegistry* getNamedObjectRegistry() const { return m_namedObjectRegistry.get(); }
    CImageLoaderRegistry* getImageLoaderRegistry() const { return m_imageLoaderRegistry.get(); }
    NodeFactory* getNodeFactory() const { return m_nodeFactory.get(); }
    CEmitterFactory* getEmitterFactory() const { return m_emitterFactory.get(); }
    CRandom* getRandom() const { return m_random.get(); }
    CSoundLoaderRegistry* getSoundLoaderRegistry() const { return m_soundLoaderRegistry.get(); }

    // The services of higher layers are installed by those layers' accessors on first use (this
    // library cannot create them); each setter takes over the caller's reference. They are
    // templates so that only the installing code needs the complete class.
    template <class T>
    void setPropertyDataFactory(T* service) {
        install<CPropertyDataFactory>(m_propertyDataFactory, service);
    }
    template <class T>
    void setDictionary(T* service) {
        install<CDictionary>(m_dictionary, service);
    }
    template <class T>
    void setImageLoaderRegistry(T* service) {
        install<CImageLoaderRegistry>(m_imageLoaderRegistry, service);
    }
    template <class T>
    void setNodeFactory(T* service) {
        install<NodeFactory>(m_nodeFactory, service);
    }
    template <class T>
    void setEmitterFactory(T* service) {
        install<CEmitterFactory>(m_emitterFactory, service);
    }
    template <class T>
    void setSoundLoaderRegistry(T* service) {
        install<CSoundLoaderRegistry>(m_soundLoaderRegistry, service);
    }

private:
    friend CEngineServices* getEngineServices();

    // One owned reference to a service. The reference is kept as IRefCounted so that this
    // header, and the destructor, need only forward declarations of the service classes;
    // adopt() is the one place that needs the complete class.
    template <class T>
    class ServiceRef {
    public:
        T* get() const { return m_service; }
        // Takes over the creator's reference.
        void adopt(T* service) {
            release();
            m_service = service;
            m_reference.assignRaw(service);
        }
        void release() {
            m_service = nullptr;
            m_reference.release();
        }

    private:
        T* m_service = nullptr;
        RefPtr<IRefCounted> m_reference;
    };

    template <class Expected, class T, class Slot>
    static void install(Slot& slot, T* service) {
        static_assert(std::is_same_v<Expected, T>, "installing a service into the wrong slot");
        slot.adopt(service);
    }

    static CEngineServices* s_instance;

    ServiceRef<CPropertyDataFactory> m_propertyDataFactory;
    ServiceRef<CDictionary> m_dictionary;
    ServiceRef<CNamedObjectRegistry> m_namedObjectRegistry;
    ServiceRef<CImageLoaderRegistry> m_imageLoaderRegistry;
    ServiceRef<NodeFactory> m_nodeFactory;
    ServiceRef<CEmitterFactory> m_emitterFactory;
    ServiceRef<CRandom> m_random;
    ServiceRef<CSoundLoaderRegistry> m_soundLoaderRegistry;
};

// The process-wide services, constructed on the first call. Main thread only; not to be called
// once the run time has destroyed them at exit.
CEngineServices* getEngineServices();

}  // namespace vyk
