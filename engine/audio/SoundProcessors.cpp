/*
 * Content processors for single sounds, which the current audio driver makes from a file, and for
 * sound packs, parsed as XML. The sound processor follows the driver's lifetime through device
 * events: on release it lets go of the driver, and its cache is cleared because the cached sounds
 * belong to that driver; on creation it shares the new driver. registerAudioContentProcessors
 * builds both processors and registers them with a processors manager.
 */
#include "engine/audio/SoundProcessors.h"

#include "engine/audio/AudioDriver.h"
#include "engine/audio/SoundPack.h"
#include "engine/content/ContentManager.h"
#include "engine/content/ContentProcessorsManager.h"
#include "engine/content/ContentType.h"
#include "engine/content/Sound.h"
#include "engine/io/FileSystem.h"
#include "engine/io/ReadFile.h"
#include "engine/io/XMLReader.h"

namespace vyk {

CSoundProcessor::CSoundProcessor(IAudioDriver* audioDriver)
    : IContentProcessor(kEventCategoryDevice),
      m_audioDriver(RefPtr<IAudioDriver>::share(audioDriver)) {}

CSoundProcessor::~CSoundProcessor() = default;

uint32_t CSoundProcessor::getContentType() const {
    return kContentTypeSound;
}

ContentObject* CSoundProcessor::loadContent(CContentManager*, IReadFile* file, const NameKey& key) {
    // Between a driver's release and the next driver's creation the driver is empty, so every load
    // fails.
    if (!m_audioDriver || file == nullptr) return nullptr;
    return m_audioDriver->createSound(file, key);
}

void CSoundProcessor::onCacheEvent(CEvent* event, ContentCacheMap& cache) {
    // Only the driver-release event empties the cache; every other event leaves it as it is.
    if (event != nullptr && event->getTypeId() == CEventAudioDriverReleasing::kTypeId)
        cache.clear();
}

bool CSoundProcessor::onAudioDriverReleased(CEventAudioDriverReleasing*) {
    m_audioDriver.release();
    return false;
}

bool CSoundProcessor::onAudioDriverCreated(CEventAudioDriverCreated* event) {
    m_audioDriver = RefPtr<IAudioDriver>::share(event->getDriver());
    return false;
}

CSoundPackProcessor::CSoundPackProcessor(IFileSystem* fileSystem)
    : m_fileSystem(RefPtr<IFileSystem>::share(fileSystem)) {}

CSoundPackProcessor::~CSoundPackProcessor() = default;

uint32_t CSoundPackProcessor::getContentType() const {
    return kContentTypeSoundPack;
}

ContentObject* CSoundPackProcessor::loadContent(CContentManager* manager, IReadFile* file,
                                                const NameKey& key) {
    if (file == nullptr) return nullptr;
    // The processor's own file system comes first, then the content manager's; with neither,
    // loading fails.
    IFileSystem* fileSystem =
        m_fileSystem ? m_fileSystem.get() : (manager ? manager->getFileSystem() : nullptr);
    if (fileSystem == nullptr) return nullptr;
    const RefPtr<CXMLReader> reader =
        RefPtr<CXMLReader>::adopt(fileSystem->createXMLReaderFromFile(file));
    if (!reader) return nullptr;
    auto* pack = new SoundPack(key);
    // The pack file's path is pushed as the base path while it is read, so variant paths resolve
    // against its folder; it is popped again straight after.
    if (manager != nullptr) manager->pushBasePath(file->getFileName());
    pack->readXml(reader.get());
    if (manager != nullptr) manager->popBasePath();
    return pack;
}

IAudioDriver* getContentAudioDriver(CContentProcessorsManager* manager) {
    if (manager == nullptr) return nullptr;
    auto* sounds = dynamic_cast<CSoundProcessor*>(manager->findProcessor(kContentTypeSound));
    return sounds != nullptr ? sounds->getAudioDriver() : nullptr;
}

bool registerAudioContentProcessors(CContentProcessorsManager* manager) {
    if (manager == nullptr) return false;
    // The cast yields null when the manager's driver is not an IAudioDriver; the sound processor
    // then loads nothing until a driver-created event arrives.
    auto* driver = dynamic_cast<IAudioDriver*>(manager->getAudioDriver());
    // adopt takes over the one reference from new, and the array drops it on return.
    const RefPtr<IContentProcessor> processors[] = {
        RefPtr<IContentProcessor>::adopt(new CSoundProcessor(driver)),
        RefPtr<IContentProcessor>::adopt(new CSoundPackProcessor(manager->getFileSystem())),
    };
    bool allRegistered = true;
    for (const RefPtr<IContentProcessor>& processor : processors)
        allRegistered = manager->registerProcessor(processor.get()) && allRegistered;
    return allRegistered;
}

}  // namespace vyk
