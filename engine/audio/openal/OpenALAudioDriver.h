#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "engine/audio/NullAudioDriver.h"
#include "engine/core/Array.h"
#include "engine/core/Mutex.h"
#include "engine/core/Shutdown.h"
#include "engine/core/Thread.h"

namespace vyk {

class COpenALBuffer;
class COpenALStreamedSound;

// Plays sound through OpenAL. Sources and buffers are made once at start and lent to the sound
// objects from two pools; short sounds are decoded whole into one shared buffer, longer ones are
// streamed and refilled every 30 ms by the driver's own update thread (threaded), or by the main
// thread's update events (unthreaded).
//
// Locks: pendingLock guards the streams started since the last update, activeLock the streams
// the update visits; activeLock is held while a stream is refilled and while the main thread
// changes a stream's state, so a refill never overlaps a play, stop or destruction of the same
// stream. pendingLock is taken before activeLock. The pool locks are taken alone.
class COpenALAudioDriver : public CNullAudioDriver, public CThread, public IShutdownHandler {
public:
    static constexpr int32_t kMaxSources = 64;
    static constexpr int32_t kMaxBuffers = 512;
    static constexpr int32_t kUpdateIntervalMs = 30;
    static constexpr int32_t kStreamFramesPerBuffer = 22050;
    // The most a sound decoded whole may hold to be decoded on its first play, where the decode
    // delays the frame: a sound kept whole over the streaming threshold is decoded when made.
    static constexpr uint64_t kLargestFirstPlayDecode = kDefaultStreamingThreshold;

    // A non-zero audioOption runs the updates on the driver's own thread.
    COpenALAudioDriver(int32_t audioOption, IFileSystem* fileSystem,
                       CSoundLoaderRegistry* soundLoaders);
    // Stops and joins the update thread before anything it uses goes away.
    ~COpenALAudioDriver() override;

    // Opens the device and context, starts the thread and fills the pools; false, with an error
    // line, when the device, the context or the thread cannot be made.
    bool init();
    // init with the device and context opened ahead (see openOpenALDeviceAhead): a null device
    // fails, as opening it did. The driver owns both from now on.
    bool initOpened(ALCdevice* device, ALCcontext* context);

    // "OpenAL".
    const char16_t* getName() const override;
    void setActive(bool active) override;
    bool isActive() const override;
    // Over the streaming threshold a streamed sound; otherwise a sound decoded whole, at once or,
    // when the file holds every frame it announces and can be opened again by its name and the
    // sound is not longer than kLargestFirstPlayDecode, when it is first played.
    ISound* createSound(IReadFile* file, const NameKey& key) override;
    string getDescription() const override;
    stringw describeDecodedSounds() const override;
    // Feeds the streams when there is no update thread; the event goes on.
    bool OnUpdateEvent(CEventUpdate* event) override;

    // One pass: moves the pending streams into the active list and refills every active stream.
    void update();
    // The update thread's loop.
    void run() override;
    // The engine is going down: the update thread stops and is joined; the driver plays no more.
    void onEngineShutdown() override;

    // A free source name, or 0 when none is left.
    uint32_t takeSource();
    // 0 is ignored.
    void returnSource(uint32_t source);
    // All or nothing: count names into names when at least count are free.
    bool takeBuffers(int32_t count, uint32_t* names);
    // Zeros are skipped.
    void returnBuffers(int32_t count, const uint32_t* names);
    void addPendingStream(COpenALStreamedSound* stream);
    // Takes the stream out of both lists; after this no update touches it.
    void removeStream(COpenALStreamedSound* stream);
    // Held by the main thread around every change of a stream's state.
    CMutex& getActiveLock() { return m_activeLock; }

    bool isInitialised() const { return m_initialised.load(); }
    bool isThreaded() const { return m_threaded; }
    // The upload that lets OpenAL read the sample memory in place, when the library has one.
    using BufferDataStaticFunction = void (*)(ALuint, ALenum, const ALvoid*, ALsizei, ALsizei);
    BufferDataStaticFunction getBufferDataStatic() const { return m_bufferDataStatic; }

    uint32_t getSourceCount() const { return m_allSources.size(); }
    uint32_t getBufferCount() const { return m_allBuffers.size(); }
    uint32_t getFreeSourceCount();
    uint32_t getFreeBufferCount();
    uint32_t getPendingStreamCount();
    uint32_t getActiveStreamCount();
    // The buffers that hold a whole decoded sound now (main thread), and their bytes.
    uint32_t getDecodedBufferCount() const { return m_decodedBuffers.size(); }
    uint64_t getDecodedBytes() const;
    // Kept by the buffers themselves, on the main thread.
    void noteDecodedBuffer(COpenALBuffer* buffer);
    void forgetDecodedBuffer(COpenALBuffer* buffer);
    // Update passes completed so far; tests and benchmarks wait on it.
    uint64_t getUpdatePassCount() const { return m_updatePasses.load(); }
    ALCdevice* getALDevice() const { return m_device; }

protected:
    // The device to play on; the default opens the "Generic Software" device, then the best one.
    virtual ALCdevice* openDevice();
    // Attributes of the context, or null for the device's own.
    virtual const ALCint* getContextAttributes() const { return nullptr; }

private:
    void stopThread();
    // init's steps after the device and its context exist.
    bool finishInit();

    std::atomic<bool> m_initialised{false};
    bool m_active = false;
    bool m_threaded;
    ALCdevice* m_device = nullptr;
    ALCcontext* m_context = nullptr;
    CMutex m_sourcePoolLock;
    array<uint32_t> m_freeSources;
    array<uint32_t> m_allSources;
    CMutex m_bufferPoolLock;
    array<uint32_t> m_freeBuffers;
    array<uint32_t> m_allBuffers;
    array<COpenALStreamedSound*> m_activeStreams;
    array<COpenALStreamedSound*> m_pendingStreams;
    CMutex m_pendingLock;
    CMutex m_activeLock;
    array<COpenALBuffer*> m_decodedBuffers;
    BufferDataStaticFunction m_bufferDataStatic = nullptr;
    void* m_mixerOutputRate = nullptr;

    // Wakes the update thread early when the driver shuts down.
    std::mutex m_wakeMutex;
    std::condition_variable m_wake;
    bool m_threadStarted = false;
    std::atomic<uint64_t> m_updatePasses{0};
};

// The creator the device calls for audio type 1: a driver with its device open, or null. It
// takes the device and context that openOpenALDeviceAhead opened (waiting for them), with the
// log lines of that opening written now.
IAudioDriver* createOpenALAudioDriver(int32_t audioOption, IFileSystem* fileSystem,
                                      CSoundLoaderRegistry* soundLoaders);

// Opening the device and making its context take a noticeable while (the mixer's buffers are
// touched page by page): this starts both on a thread, so that the caller can make its window
// meanwhile; the next createOpenALAudioDriver takes them. Nothing while one is pending. Call
// both, and the discard, from one thread.
void openOpenALDeviceAhead();
// Whether an opening ahead waits to be taken.
bool isOpenALDeviceOpeningAhead();
// Joins an opening that no driver took and closes what it opened; its log lines are dropped.
void discardOpenALDeviceAhead();

}  // namespace vyk
