#pragma once

#include <cstdint>

#include "engine/core/Array.h"
#include "engine/core/DeviceEvents.h"
#include "engine/core/EventListener.h"
#include "engine/core/RefCounted.h"
#include "engine/core/String.h"

namespace vyk {

class IContentProcessor;
class IFileSystem;
class IVideoDriver;
class NodeFactory;

// The registry of content processors, one per content type, and the device listener (priority
// -1, device events) that keeps them in step with driver changes before any other listener
// reacts to the change.
class CContentProcessorsManager : public CEventListener {
public:
    // Any argument may be null. The file system and the audio driver are held (the audio driver
    // through its listener base, the only part of it this level knows: the sound processor
    // takes it as the audio subsystem's driver); the video driver and the node factory are not
    // held: their owner (the device) keeps them alive between their created and releasing
    // events.
    CContentProcessorsManager(IVideoDriver* videoDriver, CEventListener* audioDriver,
                              IFileSystem* fileSystem, NodeFactory* nodeFactory);
    ~CContentProcessorsManager() override;
    CContentProcessorsManager(const CContentProcessorsManager&) = delete;
    CContentProcessorsManager& operator=(const CContentProcessorsManager&) = delete;

    // Video driver events update the driver this manager hands to processors.
    bool onEvent(CEvent* event) override;
    // Passes the event to every processor whose mask accepts its category, in registration
    // order; the processors' answers are ignored.
    bool passToChildren(int32_t mode, CEvent* event) override;

    // The first registered processor of the type, or null; no reference is added.
    virtual IContentProcessor* findProcessor(uint32_t type) const;
    // Holds one reference to the processor. Null and a second processor for a registered type
    // are refused (false).
    virtual bool registerProcessor(IContentProcessor* processor);

    virtual bool onVideoDriverReleased(CEventVideoDriverReleasing* event);
    virtual bool onVideoDriverCreated(CEventVideoDriverCreated* event);

    uint32_t getProcessorCount() const { return m_processors.size(); }
    // Registration order; null past the end.
    IContentProcessor* getProcessor(uint32_t index) const;

    IVideoDriver* getVideoDriver() const { return m_videoDriver; }
    CEventListener* getAudioDriver() const { return m_audioDriver.get(); }
    IFileSystem* getFileSystem() const { return m_fileSystem.get(); }
    NodeFactory* getNodeFactory() const { return m_nodeFactory; }

    // The diagnostic text of the last refused registration (not written to the log).
    const string& getTraceText() const { return m_traceText; }

    static const EventHandlerMap& getEventHandlerMap();

private:
    IVideoDriver* m_videoDriver;
    RefPtr<CEventListener> m_audioDriver;
    RefPtr<IFileSystem> m_fileSystem;
    NodeFactory* m_nodeFactory;
    array<RefPtr<IContentProcessor>> m_processors;
    string m_traceText;
};

}  // namespace vyk
