#include "engine/audio/openal/OpenALBuffer.h"

#include <AL/al.h>

#include "engine/audio/SoundDecoder.h"
#include "engine/audio/openal/OpenALAudioDriver.h"
#include "engine/audio/openal/SoundPCMData.h"
#include "engine/core/Logger.h"

namespace vyk {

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

COpenALBuffer::COpenALBuffer(COpenALAudioDriver* driver, CSoundPCMData* data)
    : m_driver(RefPtr<COpenALAudioDriver>::share(driver)) {
    if (driver == nullptr || data == nullptr) return;
    const int32_t alFormat = getOpenALFormat(data->format);
    if (alFormat == 0) {
        getLogger()->logNarrow("Unsupported OpenAL buffer format", kLogError);
        return;
    }
    uint32_t name = 0;
    if (!driver->takeBuffers(1, &name)) return;
    m_name = name;
    if (!data->hasSamples()) return;
    const auto size = static_cast<ALsizei>(data->getByteSize());
    if (COpenALAudioDriver::BufferDataStaticFunction upload = driver->getBufferDataStatic()) {
        upload(m_name, alFormat, data->getSamples(), size, data->frequency);
        m_data = RefPtr<CSoundPCMData>::share(data);
    } else {
        alBufferData(m_name, alFormat, data->getSamples(), size, data->frequency);
    }
}

COpenALBuffer::~COpenALBuffer() {
    if (m_driver && m_name != 0) m_driver->returnBuffers(1, &m_name);
}

}  // namespace vyk
