/*
 * Plays a whole decoded sound from a shared COpenALBuffer on a source borrowed from the driver.
 * play fills the buffer on first use, takes a source or stops the one it holds, then applies
 * buffer, gain, looping and position before starting. stop detaches the buffer and returns the
 * source, and the destructor calls stop. Volume and looping are kept in fields and applied at each
 * play; position reaches the source only at play.
 */
#include "engine/audio/openal/OpenALSound.h"

#include <AL/al.h>

#include "engine/audio/openal/OpenALAudioDriver.h"
#include "engine/audio/openal/OpenALBuffer.h"

namespace vyk {

COpenALSound::COpenALSound(COpenALAudioDriver* driver, COpenALBuffer* buffer, const NameKey& key)
    : ISound(0, key),
      m_driver(RefPtr<COpenALAudioDriver>::share(driver)),
      m_buffer(RefPtr<COpenALBuffer>::share(buffer)) {}

COpenALSound::~COpenALSound() {
    stop();
}

ISound* COpenALSound::createInstance() {
    // The new instance shares the driver and buffer and starts without a source. Its position is
    // not copied.
    auto* instance = new COpenALSound(m_driver.get(), m_buffer.get(), getNameKey());
    instance->m_volume = m_volume;
    instance->m_looping = m_looping;
    return instance;
}

int32_t COpenALSound::getState() const {
    // Without a source the sound is stopped, and OpenAL is not asked.
    if (m_source == 0) return kStateStopped;
    ALint state = AL_STOPPED;
    alGetSourcei(m_source, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) return kStatePlaying;
    if (state == AL_PAUSED) return kStatePaused;
    return kStateStopped;
}

bool COpenALSound::play() {
    if (!m_driver) return false;
    // The first play of a sound decodes it (once for every instance sharing the buffer).
    if (m_buffer && !m_buffer->fill()) return false;
    if (m_source == 0) {
        m_source = m_driver->takeSource();
        // The sound stays without a source, so a later play tries the pool again.
        if (m_source == 0) return false;
    } else {
        // A playing source refuses a new buffer; play starts it from the beginning anyway.
        alSourceStop(m_source);
    }
    // A sound without a buffer attaches name 0 and so plays nothing.
    alSourcei(m_source, AL_BUFFER, m_buffer ? static_cast<ALint>(m_buffer->getName()) : 0);
    alSourcef(m_source, AL_GAIN, m_volume);
    alSourcei(m_source, AL_LOOPING, m_looping ? AL_TRUE : AL_FALSE);
    alSource3f(m_source, AL_POSITION, m_position[0], m_position[1], m_position[2]);
    alSourcePlay(m_source);
    return true;
}

void COpenALSound::stop() {
    if (m_source == 0) return;
    alSourceStop(m_source);
    // The buffer is detached before the source goes back to the pool, so a pooled source holds no
    // buffer of this sound.
    alSourcei(m_source, AL_BUFFER, 0);
    if (m_driver) m_driver->returnSource(m_source);
    m_source = 0;
}

void COpenALSound::setPaused(bool paused) {
    if (m_source == 0) return;
    if (paused)
        alSourcePause(m_source);
    else
        alSourcePlay(m_source);
}

void COpenALSound::setVolume(float volume) {
    m_volume = volume;
    if (m_source != 0) alSourcef(m_source, AL_GAIN, volume);
}

void COpenALSound::setLooping(bool looping) {
    m_looping = looping;
    if (m_source != 0) alSourcei(m_source, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
}

void COpenALSound::setPosition(float x, float y, float z) {
    m_position[0] = x;
    m_position[1] = y;
    m_position[2] = z;
}

}  // namespace vyk
