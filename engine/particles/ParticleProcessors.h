#pragma once

#include <cstdint>

#include "engine/content/ContentProcessor.h"
#include "engine/core/RefCounted.h"

namespace vyk {

class CContentProcessorsManager;
class CXMLReader;
class IFileSystem;

// Saving is the same for both particle content types: nothing is written.
class CParticleContentProcessor : public IContentProcessor {
public:
    // Held; without one the content manager's file system is used.
    explicit CParticleContentProcessor(IFileSystem* fileSystem);
    ~CParticleContentProcessor() override;

    // Logs "Particle collection can't be saved: " + file name (warning); false.
    bool saveContent(CContentManager* manager, ContentObject* object, IWriteFile* file,
                     void* parameter) override;

protected:
    // A reader on file through the held file system (else the manager's); null without one.
    RefPtr<CXMLReader> openReader(CContentManager* manager, IReadFile* file) const;

private:
    RefPtr<IFileSystem> m_fileSystem;
};

// Content "prtc": a particle collection file.
class CParticleCollectionProcessor : public CParticleContentProcessor {
public:
    using CParticleContentProcessor::CParticleContentProcessor;

    uint32_t getContentType() const override;
    // The collection (also an empty one); null only when the file cannot be read as XML.
    ContentObject* loadContent(CContentManager* manager, IReadFile* file,
                               const NameKey& key) override;
};

// Content "pemt": one emitter, from a file holding a "ParticleEmitter" element. The emitter
// takes the requested key; a named one is also cached under its name.
class CParticleEmitterProcessor : public CParticleContentProcessor {
public:
    using CParticleContentProcessor::CParticleContentProcessor;

    uint32_t getContentType() const override;
    // The emitter of the last "ParticleEmitter" element made, or null.
    ContentObject* loadContent(CContentManager* manager, IReadFile* file,
                               const NameKey& key) override;
};

// Registers the particle system and spawner node classes with the node factory and installs
// the emitter factory in the engine services. Safe to call more than once.
void registerParticleLayer();

// registerParticleLayer, then "prtc" and "pemt" with the manager's file system. False when one
// could not be registered (a type that has a processor already keeps it).
bool registerParticleContentProcessors(CContentProcessorsManager* manager);

}  // namespace vyk
