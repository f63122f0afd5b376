/*
 * Plays sound through OpenAL: it opens the device and context, optionally ahead on a worker
 * thread, lends pooled source and buffer names to sound objects, chooses how each sound is held,
 * and refills streamed sounds. createOpenALAudioDriver takes a device opened ahead if there is
 * one, else init opens its own; both paths end in finishInit, which makes the context current,
 * starts the update thread when threaded and fills the pools. Streams enter the pending list from
 * the main thread, update moves them into the active list and refills each one still listed and
 * playing. The destructor stops the thread before deleting sources, buffers, context and device.
 */
#include "engine/audio/openal/OpenALAudioDriver.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <system_error>
#include <thread>

#include "engine/audio/SoundDecoder.h"
#include "engine/audio/openal/OpenALBuffer.h"
#include "engine/audio/openal/OpenALSound.h"
#include "engine/audio/openal/OpenALStreamedSound.h"
#include "engine/audio/openal/SoundPCMData.h"
#include "engine/core/Logger.h"
#include "engine/io/ReadFile.h"
#include "engine/platform/AudioDeviceNames.h"

namespace vyk {

namespace {

void logError(const char* text) {
    getLogger()->logNarrow(text, kLogError);
}

// Removes the first entry equal to stream; the last entry takes its place.
void removeFrom(array<COpenALStreamedSound*>& list, COpenALStreamedSound* stream) {
    for (uint32_t i = 0; i < list.size(); ++i) {
        if (list[i] != stream) continue;
        list[i] = list[list.size() - 1];
        list.erase(list.size() - 1);
        return;
    }
}

// Up to count names made one at a time, each into a cleared name; stops at the first failure.
void createNames(int32_t count, array<uint32_t>& names, void (*generate)(ALsizei, ALuint*)) {
    for (int32_t i = 0; i < count; ++i) {
        ALuint name = 0;
        // Clears any earlier error so the check below sees only this call's.
        alGetError();
        generate(1, &name);
        // The pool may end up smaller than count when the device allows fewer names; later names
        // are not tried.
        if (alGetError() != AL_NO_ERROR || name == 0) return;
        names.push_back(name);
    }
}

// Linear search; update uses it to skip a stream removed after its list was copied.
bool contains(const array<COpenALStreamedSound*>& list, const COpenALStreamedSound* stream) {
    for (uint32_t i = 0; i < list.size(); ++i)
        if (list[i] == stream) return true;
    return false;
}

// The default device: "Generic Software", else the best one.
ALCdevice* openDefaultDevice() {
    ALCdevice* device = alcOpenDevice(mapOpenALDeviceName("Generic Software"));
    if (device != nullptr) return device;
    // The failure is logged and the device OpenAL picks by default is tried next.
    logError("Failed to open the OpenAL \"Generic Software\" audio device");
    device = alcOpenDevice(nullptr);
    if (device == nullptr) logError("Failed to open the OpenAL best audio device");
    return device;
}

// A device and context opened on a thread. The worker writes the fields and ends; the owning
// thread reads them only after joining it.
struct OpenedAhead {
    std::thread worker;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    array<HeldLogLine> lines;

    void open() {
        // The opening's log lines collect in lines: createOpenALAudioDriver writes them later, and
        // the discard drops them.
        const LogMuteScope keep(&lines);
        device = openDefaultDevice();
        if (device == nullptr) return;
        // Null attributes, unlike init, which asks getContextAttributes.
        context = alcCreateContext(device, nullptr);
        if (context == nullptr) {
            alcCloseDevice(device);
            device = nullptr;
            logError("Failed to create the OpenAL audio context");
        }
    }
};

// Owned by the thread that opened it ahead.
std::unique_ptr<OpenedAhead> g_openedAhead;

// Moves the pending opening out and joins its worker, so device, context and lines are complete
// when returned; null when nothing was opened ahead.
std::unique_ptr<OpenedAhead> takeOpenedAhead() {
    std::unique_ptr<OpenedAhead> opened = std::move(g_openedAhead);
    if (opened && opened->worker.joinable()) opened->worker.join();
    return opened;
}

}  // namespace

void openOpenALDeviceAhead() {
    if (g_openedAhead) return;
    auto opened = std::make_unique<OpenedAhead>();
    try {
        opened->worker = std::thread(&OpenedAhead::open, opened.get());
    } catch (const std::system_error&) {
        return;  // the driver opens the device itself
    }
    // Stored only once the thread exists, so isOpenALDeviceOpeningAhead reports only an opening
    // that really runs.
    g_openedAhead = std::move(opened);
}

bool isOpenALDeviceOpeningAhead() {
    return static_cast<bool>(g_openedAhead);
}

void discardOpenALDeviceAhead() {
    std::unique_ptr<OpenedAhead> opened = takeOpenedAhead();
    if (!opened) return;
    if (opened->context != nullptr) alcDestroyContext(opened->context);
    if (opened->device != nullptr) alcCloseDevice(opened->device);
}

COpenALAudioDriver::COpenALAudioDriver(int32_t audioOption, IFileSystem* fileSystem,
                                       CSoundLoaderRegistry* soundLoaders)
    : CNullAudioDriver(audioOption, fileSystem, soundLoaders), m_threaded(audioOption != 0) {}

COpenALAudioDriver::~COpenALAudioDriver() {
    // Unregistered first so an engine shutdown cannot reach a driver being destroyed.
    removeShutdownHandler(this);
    // The update thread must be gone before the sources and buffers it refills are deleted.
    stopThread();
    if (!m_allSources.empty()) {
        for (uint32_t i = 0; i < m_allSources.size(); ++i) {
            ALuint source = m_allSources[i];
            alSourceStop(source);
            // Detaches the buffer so the buffer deletions below are not refused for a buffer still
            // in use.
            alSourcei(source, AL_BUFFER, 0);
            alDeleteSources(1, &source);
        }
    }
    for (uint32_t i = 0; i < m_allBuffers.size(); ++i) {
        ALuint buffer = m_allBuffers[i];
        alDeleteBuffers(1, &buffer);
    }
    if (m_context != nullptr) {
        // A context that is still current is released before it is destroyed.
        if (alcGetCurrentContext() == m_context) alcMakeContextCurrent(nullptr);
        alcDestroyContext(m_context);
    }
    if (m_device != nullptr) alcCloseDevice(m_device);
}

void COpenALAudioDriver::onEngineShutdown() {
    stopThread();
}

void COpenALAudioDriver::stopThread() {
    {
        // Clearing the flag under m_wakeMutex means the run loop either sees it before waiting or
        // is waiting when notify_all arrives, so the wakeup is never lost.
        std::lock_guard<std::mutex> lock(m_wakeMutex);
        m_initialised = false;
    }
    m_wake.notify_all();
    // Joined only if started, so a second call, from the destructor after onEngineShutdown, does
    // nothing more.
    if (m_threadStarted) {
        join();
        m_threadStarted = false;
    }
}

ALCdevice* COpenALAudioDriver::openDevice() {
    return openDefaultDevice();
}

bool COpenALAudioDriver::init() {
    // A second call returns the first result without opening another device.
    if (m_device != nullptr) return m_initialised;
    m_device = openDevice();
    if (m_device == nullptr) return false;

    m_context = alcCreateContext(m_device, getContextAttributes());
    if (m_context == nullptr) {
        // The device is closed and the pointer cleared, so a later init can try again.
        alcCloseDevice(m_device);
        m_device = nullptr;
        logError("Failed to create the OpenAL audio context");
        return false;
    }
    return finishInit();
}

bool COpenALAudioDriver::initOpened(ALCdevice* device, ALCcontext* context) {
    if (m_device != nullptr) {
        // Already open: what came ahead is not needed.
        if (context != nullptr) alcDestroyContext(context);
        if (device != nullptr) alcCloseDevice(device);
        return m_initialised;
    }
    // A partial opening is freed and refused.
    if (device == nullptr || context == nullptr) {
        if (context != nullptr) alcDestroyContext(context);
        if (device != nullptr) alcCloseDevice(device);
        return false;
    }
    m_device = device;
    m_context = context;
    return finishInit();
}

bool COpenALAudioDriver::finishInit() {
    // Set before start, so the thread's loop runs; cleared again if the thread cannot start.
    m_initialised = true;
    // Null when the library lacks alBufferDataStatic; getBufferDataStatic hands out whatever was
    // found.
    m_bufferDataStatic = reinterpret_cast<BufferDataStaticFunction>(
        alcGetProcAddress(nullptr, "alBufferDataStatic"));
    m_mixerOutputRate = alcGetProcAddress(nullptr, "alcMacOSXMixerOutputRate");
    // m_active turns true only when the context really became current.
    if (alcMakeContextCurrent(m_context)) m_active = true;

    if (m_threaded) {
        if (!start()) {
            m_initialised = false;
            logError("Failed to create the OpenAL update thread");
            return false;
        }
        m_threadStarted = true;
        setPriority(kThreadPriorityLowest);
        // Only a threaded driver registers, since only it has a thread to stop at shutdown.
        addShutdownHandler(this);
    }

    createNames(kMaxSources, m_allSources, alGenSources);
    // Every name made starts free.
    m_freeSources.assign(m_allSources);
    createNames(kMaxBuffers, m_allBuffers, alGenBuffers);
    m_freeBuffers.assign(m_allBuffers);
    return true;
}

const char16_t* COpenALAudioDriver::getName() const {
    return u"OpenAL";
}

void COpenALAudioDriver::setActive(bool active) {
    if (m_context == nullptr) return;
    if (active) {
        if (alcMakeContextCurrent(m_context)) {
            alcProcessContext(m_context);
            m_active = true;
        }
    } else {
        alcMakeContextCurrent(nullptr);
        // Suspends mixing as well as releasing the context; reactivation makes it current and
        // processes it again.
        alcSuspendContext(m_context);
        m_active = false;
    }
}

bool COpenALAudioDriver::isActive() const {
    return m_active;
}

ISound* COpenALAudioDriver::createSound(IReadFile* file, const NameKey& key) {
    if (!m_initialised || file == nullptr || getLoaderRegistry() == nullptr) return nullptr;
    const RefPtr<CSoundDecoder> decoder =
        RefPtr<CSoundDecoder>::adopt(getLoaderRegistry()->createDecoder(file, key));
    // A decoder with no frames gives no sound.
    if (!decoder || decoder->frames <= 0) return nullptr;

    // 16-bit stereo, 1000 frames: 2 × 2 × 1000 = 4000 bytes; a negative channel count counts as 0.
    const uint64_t decodedBytes =
        static_cast<uint64_t>(getSoundBytesPerSample(decoder->format)) *
        static_cast<uint64_t>(decoder->channels > 0 ? decoder->channels : 0) *
        static_cast<uint64_t>(decoder->frames);
    // Above the threshold the sound is streamed in buffers of 22050 frames each.
    if (decodedBytes > getStreamingThreshold())
        return new COpenALStreamedSound(this, decoder.get(), key, kStreamFramesPerBuffer);

    // Most effects of a pack are never played on a given screen: decoded when first played, they
    // cost neither the load's time nor memory meanwhile. The header was read, so a file that is
    // no sound is still refused here.
    const stringw& fileName = file->getFileName();
    // The lazy path needs a file that holds every announced frame, a size within
    // kLargestFirstPlayDecode, a file system and a file name to reopen it by.
    if (decoder->hasAllFramesInFile() && decodedBytes <= kLargestFirstPlayDecode &&
        getFileSystem() != nullptr && !fileName.empty()) {
        const RefPtr<COpenALBuffer> buffer =
            RefPtr<COpenALBuffer>::adopt(new COpenALBuffer(this, *decoder, fileName, key));
        return new COpenALSound(this, buffer.get(), key);
    }

    const RefPtr<CSoundPCMData> data =
        RefPtr<CSoundPCMData>::adopt(new CSoundPCMData(decoder.get()));
    // Samples that fail to decode give no sound.
    if (!data->hasSamples()) return nullptr;
    const RefPtr<COpenALBuffer> buffer =
        RefPtr<COpenALBuffer>::adopt(new COpenALBuffer(this, data.get()));
    return new COpenALSound(this, buffer.get(), key);
}

string COpenALAudioDriver::getDescription() const {
    string text("OpenAL\r Device: ");
    const ALCchar* deviceName =
        m_device != nullptr ? alcGetString(m_device, ALC_DEVICE_SPECIFIER) : nullptr;
    if (deviceName != nullptr) text.appendChars(deviceName);
    text.appendChars("\r");
    if (alcIsExtensionPresent(nullptr, "ALC_ENUMERATION_EXT")) {
        text.appendChars(" Available devices: ");
        // A list of names, each ended by a zero, the list by a second zero.
        const ALCchar* names = alcGetString(nullptr, ALC_DEVICE_SPECIFIER);
        // No names, or an empty list, prints "none".
        if (names == nullptr || *names == '\0') {
            text.appendChars("none");
        } else {
            // Steps past each name and its zero; the empty name made by the closing second zero
            // ends the walk, so "A\0BB\0\0" prints "A BB ".
            for (const ALCchar* name = names; *name != '\0';
                 name += std::char_traits<char>::length(name) + 1) {
                text.appendChars(name);
                text.appendChars(" ");
            }
        }
        text.appendChars("\r");
    }
    return text;
}

bool COpenALAudioDriver::OnUpdateEvent(CEventUpdate*) {
    // A threaded driver is fed by run, so updating here as well would refill twice.
    if (!m_threaded) update();
    return false;
}

void COpenALAudioDriver::update() {
    {
        // The pending lock is taken before the active lock, the order the class keeps everywhere.
        MutexGuard pending(m_pendingLock);
        if (!m_pendingStreams.empty()) {
            MutexGuard active(m_activeLock);
            for (uint32_t i = 0; i < m_pendingStreams.size(); ++i)
                m_activeStreams.push_back(m_pendingStreams[i]);
            m_pendingStreams.clear();
        }
    }

    array<COpenALStreamedSound*> visit;
    {
        MutexGuard active(m_activeLock);
        // A copy, so streams can be added or removed while the list is walked one lock at a time.
        visit.assign(m_activeStreams);
    }
    for (uint32_t i = 0; i < visit.size(); ++i) {
        // Released between streams, so the main thread never waits for more than one refill.
        MutexGuard active(m_activeLock);
        COpenALStreamedSound* stream = visit[i];
        // The stream is re-checked under the lock, since removeStream may have taken it out after
        // the copy.
        if (contains(m_activeStreams, stream) && stream->isPlayingFlagSet()) stream->streamUpdate();
    }
    // Counted after the pass, so a waiter seeing the count rise knows at least one full pass has
    // finished.
    ++m_updatePasses;
}

void COpenALAudioDriver::run() {
    std::unique_lock<std::mutex> lock(m_wakeMutex);
    while (m_initialised) {
        // Unlocked during the update so stopThread can take m_wakeMutex and clear the flag
        // meanwhile.
        lock.unlock();
        update();
        lock.lock();
        // Sleeps 30 ms between passes, or wakes at once when stopThread clears the flag.
        m_wake.wait_for(lock, std::chrono::milliseconds(kUpdateIntervalMs),
                        [this] { return !m_initialised; });
    }
}

uint32_t COpenALAudioDriver::takeSource() {
    MutexGuard guard(m_sourcePoolLock);
    if (m_freeSources.empty()) return 0;
    // Names are handed out from the end, so the most recently returned name is lent first.
    const uint32_t source = m_freeSources[m_freeSources.size() - 1];
    m_freeSources.erase(m_freeSources.size() - 1);
    return source;
}

void COpenALAudioDriver::returnSource(uint32_t source) {
    if (source == 0) return;
    MutexGuard guard(m_sourcePoolLock);
    m_freeSources.push_back(source);
}

bool COpenALAudioDriver::takeBuffers(int32_t count, uint32_t* names) {
    if (count <= 0 || names == nullptr) return false;
    MutexGuard guard(m_bufferPoolLock);
    // Checked before any name is taken, so a failed call leaves the pool untouched.
    if (m_freeBuffers.size() < static_cast<uint32_t>(count)) return false;
    for (int32_t i = 0; i < count; ++i) {
        names[i] = m_freeBuffers[m_freeBuffers.size() - 1];
        m_freeBuffers.erase(m_freeBuffers.size() - 1);
    }
    return true;
}

void COpenALAudioDriver::returnBuffers(int32_t count, const uint32_t* names) {
    if (count <= 0 || names == nullptr) return;
    MutexGuard guard(m_bufferPoolLock);
    for (int32_t i = 0; i < count; ++i)
        if (names[i] != 0) m_freeBuffers.push_back(names[i]);
}

void COpenALAudioDriver::addPendingStream(COpenALStreamedSound* stream) {
    MutexGuard guard(m_pendingLock);
    m_pendingStreams.push_back(stream);
}

void COpenALAudioDriver::removeStream(COpenALStreamedSound* stream) {
    {
        MutexGuard guard(m_pendingLock);
        removeFrom(m_pendingStreams, stream);
    }
    MutexGuard guard(m_activeLock);
    removeFrom(m_activeStreams, stream);
}

uint64_t COpenALAudioDriver::getDecodedBytes() const {
    uint64_t bytes = 0;
    // Reads the list without a lock, relying on the buffers keeping it only on the main thread.
    for (uint32_t i = 0; i < m_decodedBuffers.size(); ++i)
        bytes += m_decodedBuffers[i]->getFilledBytes();
    return bytes;
}

void COpenALAudioDriver::noteDecodedBuffer(COpenALBuffer* buffer) {
    m_decodedBuffers.push_back(buffer);
}

void COpenALAudioDriver::forgetDecodedBuffer(COpenALBuffer* buffer) {
    for (uint32_t i = 0; i < m_decodedBuffers.size(); ++i) {
        if (m_decodedBuffers[i] != buffer) continue;
        m_decodedBuffers.erase(i);
        return;
    }
}

stringw COpenALAudioDriver::describeDecodedSounds() const {
    char text[96];
    // Produces e.g. "Decoded sounds: 2, 48 KiB: a.wav 16 KiB; b.wav 32 KiB", each size rounded
    // down to whole KiB.
    std::snprintf(text, sizeof text, "Decoded sounds: %u, %llu KiB", m_decodedBuffers.size(),
                  static_cast<unsigned long long>(getDecodedBytes() / 1024));
    stringw line(text);
    for (uint32_t i = 0; i < m_decodedBuffers.size(); ++i) {
        line.append(stringw(i == 0 ? u": " : u"; "));
        line.append(m_decodedBuffers[i]->getFileName());
        std::snprintf(text, sizeof text, " %u KiB", m_decodedBuffers[i]->getFilledBytes() / 1024);
        line.append(stringw(text));
    }
    return line;
}

uint32_t COpenALAudioDriver::getFreeSourceCount() {
    MutexGuard guard(m_sourcePoolLock);
    return m_freeSources.size();
}

uint32_t COpenALAudioDriver::getFreeBufferCount() {
    MutexGuard guard(m_bufferPoolLock);
    return m_freeBuffers.size();
}

uint32_t COpenALAudioDriver::getPendingStreamCount() {
    MutexGuard guard(m_pendingLock);
    return m_pendingStreams.size();
}

uint32_t COpenALAudioDriver::getActiveStreamCount() {
    MutexGuard guard(m_activeLock);
    return m_activeStreams.size();
}

IAudioDriver* createOpenALAudioDriver(int32_t audioOption, IFileSystem* fileSystem,
                                      CSoundLoaderRegistry* soundLoaders) {
    auto* driver = new COpenALAudioDriver(audioOption, fileSystem, soundLoaders);
    bool opened = false;
    if (std::unique_ptr<OpenedAhead> ahead = takeOpenedAhead()) {
        // The opening's held log lines are written before init, so they appear ahead of anything
        // init logs.
        for (uint32_t i = 0; i < ahead->lines.size(); ++i)
            getLogger()->write(ahead->lines[i].message, ahead->lines[i].level);
        // initOpened takes ownership of both handles whether or not it succeeds.
        opened = driver->initOpened(ahead->device, ahead->context);
    } else {
        opened = driver->init();
    }
    if (!opened) {
        // A driver that failed to open is released and null returned.
        driver->drop();
        return nullptr;
    }
    return driver;
}

}  // namespace vyk
