#pragma once

#include <cstdint>

#include "engine/audio/AudioDriver.h"
#include "engine/core/DeviceEvents.h"
#include "engine/core/RefCounted.h"

namespace vyk {

class CSoundLoaderRegistry;
class IFileSystem;

// The driver that plays nothing: every sound load yields null, so the game and its tests run
// without a sound device. Also the base of the real drivers, which share its file system,
// loader registry and streaming threshold.
class CNullAudioDriver : public IAudioDriver {
public:
    static constexpr uint32_t kDefaultStreamingThreshold = 0x40000;

    // Holds the file system and the loader registry (either may be null); the option is read
    // by the drivers that have one.
    CNullAudioDriver(int32_t audioOption, IFileSystem* fileSystem,
                     CSoundLoaderRegistry* soundLoaders);
    ~CNullAudioDriver() override;
    CNullAudioDriver(const CNullAudioDriver&) = delete;
    CNullAudioDriver& operator=(const CNullAudioDriver&) = delete;

    bool onEvent(CEvent* event) override;

    // "Null Audio".
    const char16_t* getName() const override;
    void setActive(bool active) override;
    bool isActive() const override;
    void setStreamingThreshold(uint32_t bytes) override;
    uint32_t getStreamingThreshold() const override;
    ISound* createSound(IReadFile* file, const NameKey& key) override;
    ISound* createSoundByName(const stringw& fileName, const NameKey& key) override;
    // "Null audio device".
    string getDescription() const override;

    // The update event; answers false so the event goes on.
    virtual bool OnUpdateEvent(CEventUpdate* event);

    IFileSystem* getFileSystem() const { return m_fileSystem.get(); }
    CSoundLoaderRegistry* getLoaderRegistry() const { return m_loaderRegistry.get(); }

    static const EventHandlerMap& getEventHandlerMap();

private:
    RefPtr<IFileSystem> m_fileSystem;
    RefPtr<CSoundLoaderRegistry> m_loaderRegistry;
    uint32_t m_streamingThreshold = kDefaultStreamingThreshold;
};

}  // namespace vyk
