/*
 * Implements the driver that produces no sounds. createSoundByName opens the file and hands it to
 * the virtual createSound, which here answers null. The file system and loader registry are shared
 * references taken at construction, and the streaming threshold is only stored and handed back.
 * Events are dispatched through a handler map built once from the base listener's rows plus the
 * update handler, which lets each update event pass on.
 */
#include "engine/audio/NullAudioDriver.h"

#include "engine/audio/SoundDecoder.h"
#include "engine/content/Sound.h"
#include "engine/io/FileSystem.h"
#include "engine/io/ReadFile.h"

namespace vyk {

// The option is not read here. Both pointers are shared, so the driver holds a reference to each
// for its whole life.
CNullAudioDriver::CNullAudioDriver(int32_t, IFileSystem* fileSystem,
                                   CSoundLoaderRegistry* soundLoaders)
    : IAudioDriver(kEventCategoryDevice | kEventCategorySystem),
      m_fileSystem(RefPtr<IFileSystem>::share(fileSystem)),
      m_loaderRegistry(RefPtr<CSoundLoaderRegistry>::share(soundLoaders)) {}

CNullAudioDriver::~CNullAudioDriver() = default;

bool CNullAudioDriver::onEvent(CEvent* event) {
    return handleOwnEvent(getEventHandlerMap(), event);
}

const EventHandlerMap& CNullAudioDriver::getEventHandlerMap() {
    // Built on the first call and reused by every later onEvent.
    static const EventHandlerMap handlers =
        extendEventHandlerMap(CEventListener::getEventHandlerMap(),
                              {eventHandlerRow<&CNullAudioDriver::OnUpdateEvent>()});
    return handlers;
}

const char16_t* CNullAudioDriver::getName() const {
    return u"Null Audio";
}

void CNullAudioDriver::setActive(bool) {}

bool CNullAudioDriver::isActive() const {
    return false;
}

void CNullAudioDriver::setStreamingThreshold(uint32_t bytes) {
    m_streamingThreshold = bytes;
}

uint32_t CNullAudioDriver::getStreamingThreshold() const {
    return m_streamingThreshold;
}

ISound* CNullAudioDriver::createSound(IReadFile*, const NameKey&) {
    return nullptr;
}

ISound* CNullAudioDriver::createSoundByName(const stringw& fileName, const NameKey& key) {
    if (!m_fileSystem) return nullptr;
    IReadFile* file = m_fileSystem->createAndOpenFile(fileName);
    if (file == nullptr) return nullptr;
    ISound* sound = createSound(file, key);
    // createSound leaves the file with the caller, so the reference from createAndOpenFile is
    // dropped here whether or not a sound came back.
    file->drop();
    return sound;
}

string CNullAudioDriver::getDescription() const {
    return string("Null audio device");
}

bool CNullAudioDriver::OnUpdateEvent(CEventUpdate*) {
    return false;
}

}  // namespace vyk
