/*
 * Fills pooled OpenAL buffers with whole decoded sounds, either at once from decoded PCM data or
 * later from a file that a decoder has described. Both constructors take a buffer name through
 * takeBufferName. upload hands the samples to OpenAL and records the byte count with the driver.
 * fill runs the deferred path: it moves Waiting to Failed before doing any work and to Done only
 * after an upload, so a failed file is tried once. The destructor undoes noteDecodedBuffer and
 * returns the name to the pool.
 */
#include "engine/audio/openal/OpenALBuffer.h"

#include <AL/al.h>

#include "engine/audio/SoundDecoder.h"
#include "engine/audio/openal/OpenALAudioDriver.h"
#include "engine/audio/openal/SoundPCMData.h"
#include "engine/core/Logger.h"
#include "engine/core/Utf.h"
#include "engine/io/FileSystem.h"
#include "engine/io/ReadFile.h"

namespace vyk {

// Maps the engine's four sample format codes to OpenAL formats. Any other code gives 0, which
// takeBufferName treats as unsupported.
int32_t getOpenALFormat(int32_t sampleFormat) {
    switch (sampleFormat) {
        case kSoundFormatMono8:
            return AL_FORMAT_MONO8;
        case kSoundFormatStereo8:
            return AL_FORMAT_STEREO8;
        case kSoundFormatMono16:
            return AL_FORMAT_MONO16;
        case kSoundFormatStereo16:
            return AL_FORMAT_STEREO16;
        default:
            return 0;
    }
}

namespace {

// A name from the pool for a sound of the format, 0 when the format is unsupported (logged) or
// the pool is empty.
uint32_t takeBufferName(COpenALAudioDriver* driver, int32_t alFormat) {
    // The format is checked before the pool is asked, so an unsupported sound takes no name from
    // it.
    if (alFormat == 0) {
        getLogger()->logNarrow("Unsupported OpenAL buffer format", kLogError);
        return 0;
    }
    uint32_t name = 0;
    // A pool without a free name yields 0 rather than a partly set name.
    if (!driver->takeBuffers(1, &name)) return 0;
    return name;
}

}  // namespace

COpenALBuffer::COpenALBuffer(COpenALAudioDriver* driver, CSoundPCMData* data)
    : m_driver(RefPtr<COpenALAudioDriver>::share(driver)) {
    // With a null driver or data the object keeps name 0, no samples and no record with the
    // driver.
    if (driver == nullptr || data == nullptr) return;
    m_fileName = fromUtf8(data->name);
    m_alFormat = getOpenALFormat(data->format);
    m_name = takeBufferName(driver, m_alFormat);
    // A buffer that got a name but no samples stays unfilled while m_fill stays Done, so fill
    // reports success for it and it plays silence.
    if (m_name == 0 || !data->hasSamples()) return;
    upload(data);
}

COpenALBuffer::COpenALBuffer(COpenALAudioDriver* driver, const CSoundDecoder& described,
                             const stringw& fileName, const NameKey& key)
    : m_driver(RefPtr<COpenALAudioDriver>::share(driver)),
      m_fileName(fileName),
      m_key(key),
      m_channels(described.channels),
      m_frequency(described.frequency),
      m_format(described.format),
      m_frames(described.frames) {
    // Without a driver, m_name stays 0 and m_fill stays Done, so fill never runs for this buffer.
    if (driver == nullptr) return;
    m_alFormat = getOpenALFormat(described.format);
    m_name = takeBufferName(driver, m_alFormat);
    // Without a name there is nothing to fill: it plays silence, as a sound made whole would.
    if (m_name != 0) m_fill = Fill::Waiting;
}

COpenALBuffer::~COpenALBuffer() {
    if (!m_driver) return;
    // Only a buffer that went through upload was noted with the driver, and only upload sets
    // m_filledBytes, so only such a buffer is forgotten.
    if (m_filledBytes != 0) m_driver->forgetDecodedBuffer(this);
    if (m_name != 0) m_driver->returnBuffers(1, &m_name);
}

void COpenALBuffer::upload(CSoundPCMData* data) {
    const auto size = static_cast<ALsizei>(data->getByteSize());
    // With the static-data function, OpenAL reads the samples in place, so m_data keeps the PCM
    // data alive for the buffer's lifetime. alBufferData copies the samples, so that path keeps no
    // reference.
    if (COpenALAudioDriver::BufferDataStaticFunction uploadStatic =
            m_driver->getBufferDataStatic()) {
        uploadStatic(m_name, m_alFormat, data->getSamples(), size, data->frequency);
        m_data = RefPtr<CSoundPCMData>::share(data);
    } else {
        alBufferData(m_name, m_alFormat, data->getSamples(), size, data->frequency);
    }
    // Set on both paths; isFilled and the destructor's forgetDecodedBuffer depend on it.
    m_filledBytes = data->getByteSize();
    m_driver->noteDecodedBuffer(this);
}

bool COpenALBuffer::fill() {
    // Done and Failed answer without work, and a buffer built from PCM data starts as Done.
    if (m_fill != Fill::Waiting) return m_fill == Fill::Done;
    // Marked Failed before any step can return, so every early exit below leaves a state that is
    // never retried.
    m_fill = Fill::Failed;
    IFileSystem* files = m_driver->getFileSystem();
    CSoundLoaderRegistry* loaders = m_driver->getLoaderRegistry();
    // Each step passes null on when the step before it failed, so a missing file system, file or
    // loader registry ends in an empty decoder.
    const RefPtr<IReadFile> file =
        RefPtr<IReadFile>::adopt(files != nullptr ? files->createAndOpenFile(m_fileName) : nullptr);
    const RefPtr<CSoundDecoder> decoder = RefPtr<CSoundDecoder>::adopt(
        file && loaders != nullptr ? loaders->createDecoder(file.get(), m_key) : nullptr);
    // The file must still be the sound that was made from it.
    if (decoder && decoder->channels == m_channels && decoder->frequency == m_frequency &&
        decoder->format == m_format && decoder->frames == m_frames) {
        // The PCM data decodes every frame from the start, and a short read leaves it without
        // samples.
        const RefPtr<CSoundPCMData> data =
            RefPtr<CSoundPCMData>::adopt(new CSoundPCMData(decoder.get()));
        if (data->hasSamples()) {
            upload(data.get());
            m_fill = Fill::Done;
            return true;
        }
    }
    // Logged once per buffer, since m_fill is already Failed and later calls return at the first
    // check.
    getLogger()->write(stringw::concat(u"Could not decode sound: ", m_fileName), kLogWarning);
    return false;
}

}  // namespace vyk
