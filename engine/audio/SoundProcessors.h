#pragma once

#include <cstdint>

#include "engine/content/ContentProcessor.h"
#include "engine/core/RefCounted.h"

namespace vyk {

class CContentProcessorsManager;
class IAudioDriver;
class IFileSystem;

// Content "isnd": a sound the current audio driver makes from the file. Follows the audio
// driver: event 12 lets go of it and of every cached sound (they belong to that driver), event
// 13 takes the new one.
class CSoundProcessor : public IContentProcessor {
public:
    // Held; may be null (every load then fails).
    explicit CSoundProcessor(IAudioDriver* audioDriver);
    ~CSoundProcessor() override;

    uint32_t getContentType() const override;
    ContentObject* loadContent(CContentManager* manager, IReadFile* file,
                               const NameKey& key) override;
    void onCacheEvent(CEvent* event, ContentCacheMap& cache) override;
    bool onAudioDriverReleased(CEventAudioDriverReleasing* event) override;
    bool onAudioDriverCreated(CEventAudioDriverCreated* event) override;

    IAudioDriver* getAudioDriver() const { return m_audioDriver.get(); }

private:
    RefPtr<IAudioDriver> m_audioDriver;
};

// Content "sndp": a sound pack file, its variants resolved against the file's folder. Sound
// packs cannot be saved.
class CSoundPackProcessor : public IContentProcessor {
public:
    // Held; without one the content manager's file system is used.
    explicit CSoundPackProcessor(IFileSystem* fileSystem);
    ~CSoundPackProcessor() override;

    uint32_t getContentType() const override;
    ContentObject* loadContent(CContentManager* manager, IReadFile* file,
                               const NameKey& key) override;

private:
    RefPtr<IFileSystem> m_fileSystem;
};

// The audio driver the manager's "isnd" processor follows now, or null.
IAudioDriver* getContentAudioDriver(CContentProcessorsManager* manager);

// Registers the "isnd" and "sndp" processors with the manager's audio driver and file system.
bool registerAudioContentProcessors(CContentProcessorsManager* manager);

}  // namespace vyk
