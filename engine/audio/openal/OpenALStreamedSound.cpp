/*
 * Streams a decoder through four pooled buffers queued on one source, refilled by streamUpdate,
 * which the driver's update calls under its active lock. play resets the source under that lock,
 * takes a source from the pool outside it, rewinds the decoder, sets m_restart and registers with
 * the driver once. The next streamUpdate fills and queues the buffers and starts the source. Later
 * updates unqueue processed buffers, refill them through fillAndQueue and restart a source that
 * ran dry. When nothing is queued and the playing flag is down, stopLocked detaches the buffers,
 * while the source and the registration stay until destruction.
 */
#include "engine/audio/openal/OpenALStreamedSound.h"

#include <AL/al.h>

#include "engine/audio/SoundDecoder.h"
#include "engine/audio/openal/OpenALAudioDriver.h"
#include "engine/audio/openal/OpenALBuffer.h"
#include "engine/content/ContentManager.h"
#include "engine/content/ContentObject.h"
#include "engine/content/ContentType.h"
#include "engine/core/Logger.h"
#include "engine/core/Mutex.h"

namespace vyk {

COpenALStreamedSound::COpenALStreamedSound(COpenALAudioDriver* driver, CSoundDecoder* decoder,
                                           const NameKey& key, int32_t framesPerBuffer)
    : ISound(kContentFlagNeverCached, key),
      m_driver(RefPtr<COpenALAudioDriver>::share(driver)),
      m_decoder(RefPtr<CSoundDecoder>::share(decoder)),
      m_framesPerBuffer(framesPerBuffer > 0 ? framesPerBuffer : 1) {
    if (decoder != nullptr) m_alFormat = getOpenALFormat(decoder->format);
    // When the pool is short the names stay 0, and fillAndQueue refuses name 0, so such a stream
    // queues nothing.
    if (driver != nullptr) driver->takeBuffers(kBufferCount, m_streamBuffers);
}

COpenALStreamedSound::~COpenALStreamedSound() {
    if (!m_driver) return;
    // Out of the update's reach before anything it uses goes away.
    if (m_registered) m_driver->removeStream(this);
    if (m_source != 0) {
        alSourceStop(m_source);
        alSourcei(m_source, AL_BUFFER, 0);
        m_driver->returnSource(m_source);
    }
    m_driver->returnBuffers(kBufferCount, m_streamBuffers);
}

ISound* COpenALStreamedSound::createInstance() {
    CContentManager* manager = getNameKey().getOwner();
    // A key without an owning content manager cannot reload the sound.
    if (manager == nullptr) return nullptr;
    // The key holds the name as it was resolved when this sound was loaded.
    ContentObject* loaded = manager->load(kContentTypeSound, getNameKey().getName(), false);
    if (loaded == nullptr) return nullptr;
    // The loaded object is dropped here, since the caller never receives it.
    if (loaded->getContentType() != kContentTypeSound) {
        loaded->drop();
        return nullptr;
    }
    auto* instance = static_cast<ISound*>(loaded);
    // Only volume and looping carry over to the new stream.
    instance->setVolume(m_volume.load());
    instance->setLooping(m_looping.load());
    return instance;
}

int32_t COpenALStreamedSound::getState() const {
    if (m_source == 0) return kStateStopped;
    // Paused is checked first because a paused stream keeps its playing flag.
    if (m_paused.load()) return kStatePaused;
    if (m_playing.load()) return kStatePlaying;
    return kStateStopped;
}

bool COpenALStreamedSound::play() {
    if (!m_decoder || m_alFormat == 0 || !m_driver) {
        getLogger()->logNarrow("Failed to play streamed sound", kLogError);
        return false;
    }
    {
        MutexGuard guard(m_driver->getActiveLock());
        // Clears the flags and detaches the previous play's buffers, so the restart queues fresh
        // ones.
        stopLocked();
    }
    // The pool lock is never taken under the active lock.
    if (m_source == 0) {
        const uint32_t source = m_driver->takeSource();
        if (source == 0) return false;
        MutexGuard guard(m_driver->getActiveLock());
        m_source = source;
    }
    {
        MutexGuard guard(m_driver->getActiveLock());
        alSourcef(m_source, AL_GAIN, m_volume.load());
        alSourcei(m_source, AL_LOOPING, AL_FALSE);
        // A failed rewind leaves the source taken and the flags down. No restart is requested.
        if (!m_decoder->rewind()) return false;
        m_playing = true;
        m_paused = false;
        // The queueing itself waits for the next streamUpdate, which runs under the same lock.
        m_restart = true;
    }
    // m_registered is never cleared, so the stream joins the driver's list at most once.
    if (!m_registered) {
        m_registered = true;
        m_driver->addPendingStream(this);
    }
    return true;
}

void COpenALStreamedSound::stop() {
    if (!m_driver) return;
    MutexGuard guard(m_driver->getActiveLock());
    stopLocked();
}

void COpenALStreamedSound::stopLocked() {
    if (m_source == 0) return;
    m_playing = false;
    m_paused = false;
    alSourceStop(m_source);
    // Detaching the buffer also unqueues every buffer, so a restart starts from an empty queue.
    alSourcei(m_source, AL_BUFFER, 0);
}

void COpenALStreamedSound::setPaused(bool paused) {
    if (!m_driver) {
        m_paused = paused;
        return;
    }
    MutexGuard guard(m_driver->getActiveLock());
    m_paused = paused;
    if (m_source == 0) return;
    // Unpausing only resumes a stream whose playing flag is up, so a stopped stream stays silent.
    if (paused)
        alSourcePause(m_source);
    else if (m_playing.load())
        alSourcePlay(m_source);
}

void COpenALStreamedSound::setVolume(float volume) {
    m_volume = volume;
    if (m_source != 0) alSourcef(m_source, AL_GAIN, volume);
}

void COpenALStreamedSound::setLooping(bool looping) {
    // Read at each fillAndQueue, so a change takes effect with the next refilled buffer.
    m_looping = looping;
}

void COpenALStreamedSound::streamUpdate() {
    if (m_source == 0) return;
    // exchange consumes the request, so each play refills the queue once.
    if (m_restart.exchange(false)) {
        if (!m_chunk) {
            // Allocated once at the first restart. Example: 4096 frames of 4-byte stereo 16-bit
            // frames make 16384 bytes.
            const uint64_t bytes = static_cast<uint64_t>(m_framesPerBuffer) *
                                   static_cast<uint64_t>(m_decoder->getFrameBytes());
            m_chunk.reset(new uint8_t[bytes]);
        }
        for (uint32_t buffer : m_streamBuffers)
            if (!fillAndQueue(buffer)) break;
        // A paused stream is queued but not started; setPaused(false) starts it.
        if (!m_paused.load()) alSourcePlay(m_source);
    } else {
        ALint state = AL_STOPPED;
        ALint processed = 0;
        alGetSourcei(m_source, AL_SOURCE_STATE, &state);
        alGetSourcei(m_source, AL_BUFFERS_PROCESSED, &processed);
        bool refilled = false;
        for (ALint i = 0; i < processed; ++i) {
            ALuint buffer = 0;
            alSourceUnqueueBuffers(m_source, 1, &buffer);
            // A buffer that gets no data stays unqueued, which ends the stream at the end of the
            // file.
            if (!fillAndQueue(buffer)) continue;
            // A stream that ran dry starts again as soon as it has sound.
            if (!refilled && state == AL_STOPPED) alSourcePlay(m_source);
            refilled = true;
        }
        if (!refilled) {
            ALint queued = 0;
            alGetSourcei(m_source, AL_BUFFERS_QUEUED, &queued);
            // Lowering the flag lets the check below return the stream to stopped once the source
            // has drained.
            if (queued == 0) m_playing = false;
        }
    }

    ALint state = AL_STOPPED;
    ALint queued = 0;
    alGetSourcei(m_source, AL_SOURCE_STATE, &state);
    alGetSourcei(m_source, AL_BUFFERS_QUEUED, &queued);
    // Stops only when the source is idle, its queue is empty and the flag is down, so a dry but
    // refilled stream keeps playing.
    if (state == AL_STOPPED && queued == 0 && !m_playing.load()) stopLocked();
}

bool COpenALStreamedSound::fillAndQueue(uint32_t buffer) {
    if (buffer == 0 || !m_chunk) return false;
    const int32_t frameBytes = m_decoder->getFrameBytes();
    m_chunkFrames = m_decoder->read(m_chunk.get(), m_framesPerBuffer);
    // A count outside 0..framesPerBuffer from the decoder is treated as no data.
    if (m_chunkFrames < 0 || m_chunkFrames > m_framesPerBuffer) m_chunkFrames = 0;
    // Example: with 4096 frames per buffer and 1000 left, the loop rewinds and reads 3096 more
    // into the same chunk.
    while (m_chunkFrames < m_framesPerBuffer && m_looping.load()) {
        // The loop point falls inside the buffer, so the loop has no gap. A decoder that
        // cannot rewind or gives nothing after a rewind ends the fill instead of looping on.
        if (!m_decoder->rewind()) break;
        const int32_t more = m_decoder->read(
            m_chunk.get() + static_cast<size_t>(m_chunkFrames) * static_cast<size_t>(frameBytes),
            m_framesPerBuffer - m_chunkFrames);
        // A read that gives nothing or too much ends the loop, so a decoder that rewinds to
        // nothing cannot spin here.
        if (more <= 0 || more > m_framesPerBuffer - m_chunkFrames) break;
        m_chunkFrames += more;
    }
    // An empty chunk is not queued, and the caller sees the end of the stream.
    if (m_chunkFrames <= 0) return false;
    // The byte size is frames times frame bytes, at most the chunk's framesPerBuffer frames.
    alBufferData(buffer, m_alFormat, m_chunk.get(), m_chunkFrames * frameBytes,
                 m_decoder->frequency);
    ALuint name = buffer;
    alSourceQueueBuffers(m_source, 1, &name);
    return true;
}

}  // namespace vyk
