#pragma once

#include "engine/core/EventListener.h"
#include "engine/core/Map.h"
#include "engine/core/NameRegistry.h"
#include "engine/core/String.h"

namespace vyk {

class BaseEmitter;

// A new emitter of one class with the given key (one reference for the caller), or null.
using EmitterCreator = BaseEmitter* (*)(const NameKey& key);

// Creates emitters from their class names, as particle files name them. Names match exactly.
class CEmitterFactory : public CEventListener {
public:
    // Registers "PointEmitter" and "RectangleEmitter".
    CEmitterFactory();
    ~CEmitterFactory() override;
    CEmitterFactory(const CEmitterFactory&) = delete;
    CEmitterFactory& operator=(const CEmitterFactory&) = delete;

    // A name already registered keeps its first creator; a null creator is not registered.
    void registerEmitter(const stringw& className, EmitterCreator creator);
    // Null for a name without a creator.
    BaseEmitter* createEmitter(const stringw& className, const NameKey& key) const;
    uint32_t getEmitterClassCount() const { return m_creators.size(); }

private:
    map<stringw, EmitterCreator> m_creators;
};

// The factory of the process-wide engine services, created and installed there on the first
// call; null only when it could not be allocated. Main thread only.
CEmitterFactory* getEmitterFactory();

}  // namespace vyk
