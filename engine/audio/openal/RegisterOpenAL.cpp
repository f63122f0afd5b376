/*
 * Registers createOpenALAudioDriver with the device as the creator for audio type 1.
 */
#include "engine/audio/openal/RegisterOpenAL.h"

#include "engine/audio/openal/OpenALAudioDriver.h"
#include "engine/device/Device.h"

namespace vyk {

void registerOpenALAudioDriver() {
    CVYKDevice::registerAudioDriverCreator(1, &createOpenALAudioDriver);
}

}  // namespace vyk
