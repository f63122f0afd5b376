/*
 * Keeps the registered content processors, one per content type, and forwards device events to
 * them. Registering a processor takes a reference to it and refuses a second processor for a type
 * already present, recording why in the trace text. Lookups walk the list in registration order.
 * The manager's own handler table follows video driver creation and release so that the driver it
 * hands out tracks the device's driver.
 */
#include "engine/content/ContentProcessorsManager.h"

#include "engine/content/ContentProcessor.h"
#include "engine/io/FileSystem.h"

namespace vyk {

CContentProcessorsManager::CContentProcessorsManager(IVideoDriver* videoDriver,
                                                     CEventListener* audioDriver,
                                                     IFileSystem* fileSystem,
                                                     NodeFactory* nodeFactory)
    : CEventListener(kEventCategoryDevice),
      m_videoDriver(videoDriver),
      m_audioDriver(RefPtr<CEventListener>::share(audioDriver)),
      m_fileSystem(RefPtr<IFileSystem>::share(fileSystem)),
      m_nodeFactory(nodeFactory) {}

CContentProcessorsManager::~CContentProcessorsManager() {
    // Registration order, then the file system.
    for (RefPtr<IContentProcessor>& processor : m_processors)
        processor.release();
    m_processors.clear();
    // The video driver and node factory were never held, so they are only forgotten here, not
    // released.
    m_videoDriver = nullptr;
    m_audioDriver.release();
    m_fileSystem.release();
    m_nodeFactory = nullptr;
}

bool CContentProcessorsManager::onEvent(CEvent* event) {
    return handleOwnEvent(getEventHandlerMap(), event);
}

bool CContentProcessorsManager::passToChildren(int32_t, CEvent* event) {
    if (event == nullptr) return false;
    // A processor's handler may register another processor; the walk keeps to a copy.
    const array<RefPtr<IContentProcessor>> processors(m_processors);
    for (const RefPtr<IContentProcessor>& processor : processors) {
        if (processor->acceptsCategoryOf(event)) processor->onEvent(event);
    }
    return false;
}

IContentProcessor* CContentProcessorsManager::findProcessor(uint32_t type) const {
    for (const RefPtr<IContentProcessor>& processor : m_processors) {
        // This is a linear scan. Registration keeps at most one processor per type, so the first
        // match is the only one.
        if (processor->getContentType() == type) return processor.get();
    }
    return nullptr;
}

bool CContentProcessorsManager::registerProcessor(IContentProcessor* processor) {
    if (processor == nullptr) return false;
    const uint32_t type = processor->getContentType();
    if (findProcessor(type) != nullptr) {
        // Assigning the text replaces any earlier message, so it describes only the latest
        // refusal; the type is written as its decimal value.
        m_traceText = string("CContentProcessorsManager: ");
        m_traceText.appendChars("IContentProcessor for the type #");
        m_traceText.appendUnsigned(type);
        m_traceText.appendChars(" is already present");
        return false;
    }
    m_processors.push_back(RefPtr<IContentProcessor>::share(processor));
    return true;
}

bool CContentProcessorsManager::onVideoDriverReleased(CEventVideoDriverReleasing*) {
    m_videoDriver = nullptr;
    return false;
}

bool CContentProcessorsManager::onVideoDriverCreated(CEventVideoDriverCreated* event) {
    // The event's driver replaces the previous one without taking a reference.
    m_videoDriver = event->getDriver();
    return false;
}

IContentProcessor* CContentProcessorsManager::getProcessor(uint32_t index) const {
    // The index is unsigned, so any value past the end, including one converted from a negative
    // number, yields null.
    return index < m_processors.size() ? m_processors[index].get() : nullptr;
}

const EventHandlerMap& CContentProcessorsManager::getEventHandlerMap() {
    static const EventHandlerMap handlers = extendEventHandlerMap(
        CEventListener::getEventHandlerMap(),
        {eventHandlerRow<&CContentProcessorsManager::onVideoDriverReleased>(),
         eventHandlerRow<&CContentProcessorsManager::onVideoDriverCreated>()});
    return handlers;
}

}  // namespace vyk
