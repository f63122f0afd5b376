#include "engine/audio/NullAudioDriver.h"

namespace vyk {

CNullAudioDriver::CNullAudioDriver(int32_t, IFileSystem*, CSoundLoaderRegistry*) {}

CNullAudioDriver::~CNullAudioDriver() = default;

const char16_t* CNullAudioDriver::getName() const {
    return u"Null Audio";
}

}  // namespace vyk
