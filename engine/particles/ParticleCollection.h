#pragma once

#include <cstdint>

#include "engine/content/ContentObject.h"
#include "engine/core/Map.h"
#include "engine/core/RefCounted.h"
#include "engine/core/String.h"

namespace vyk {

class BaseEmitter;
class CContentManager;
class CXMLReader;

// Content "prtc": the named emitters of one particle file. Loading it also puts every named
// emitter into the content manager's cache as "pemt" content under its name, which is how
// particle system nodes find them. Never cached itself; whoever loads it keeps it alive.
class ParticleCollection : public ContentObject {
public:
    explicit ParticleCollection(const NameKey& key);
    ~ParticleCollection() override;
    ParticleCollection(const ParticleCollection&) = delete;
    ParticleCollection& operator=(const ParticleCollection&) = delete;

    uint32_t getContentType() const override;

    // Drops the emitters held, then reads a "ParticleCollection" document: each
    // "ParticleEmitter" element whose "Type" names a registered class becomes an emitter; the
    // named ones are cached (an earlier emitter of the same name stays there) and kept here.
    // Nothing is read without a content manager owning the key.
    void load(CXMLReader* reader);
    // Takes a reference under the emitter's name; a name present already keeps its emitter.
    void addEmitter(BaseEmitter* emitter);
    void releaseAll();

    // Caches a named emitter as "pemt" content under its name (an emitter already cached under
    // that name stays). Nothing for an unnamed emitter or without a manager.
    static void cacheByName(CContentManager* manager, BaseEmitter* emitter);

    // Null when no emitter of that name is held; no reference is added.
    BaseEmitter* findEmitter(const string& name) const;
    const map<string, RefPtr<BaseEmitter>>& getEmitters() const { return m_emitters; }

private:
    map<string, RefPtr<BaseEmitter>> m_emitters;
};

}  // namespace vyk
