/*
 * Runs the OpenAL driver on an ALC_SOFT_loopback device, so the mix goes into caller memory
 * instead of to a sound card. The extension functions are looked up through alcGetProcAddress on
 * each call. The constructor limits channels to 1 or 2 and builds a zero-terminated attribute list
 * (channel layout, float samples, rate) that the base driver passes when it creates the context.
 */
#include "engine/audio/openal/OpenALLoopbackDriver.h"

#include <AL/alext.h>

#include "engine/core/Logger.h"

namespace vyk {

namespace {

LPALCLOOPBACKOPENDEVICESOFT loopbackOpen() {
    // Without the extension there is no open function, and openDevice logs the failure.
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return nullptr;
    return reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
        alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
}

LPALCRENDERSAMPLESSOFT renderSamples() {
    return reinterpret_cast<LPALCRENDERSAMPLESSOFT>(
        alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
}

}  // namespace

COpenALLoopbackDriver::COpenALLoopbackDriver(int32_t audioOption, IFileSystem* fileSystem,
                                             CSoundLoaderRegistry* soundLoaders, int32_t channels,
                                             int32_t frequency)
    : COpenALAudioDriver(audioOption, fileSystem, soundLoaders),
      m_channels(channels == 1 ? 1 : 2),
      m_frequency(frequency),
      m_attributes{ALC_FORMAT_CHANNELS_SOFT,
                   m_channels == 1 ? ALC_MONO_SOFT : ALC_STEREO_SOFT,
                   ALC_FORMAT_TYPE_SOFT,
                   ALC_FLOAT_SOFT,
                   ALC_FREQUENCY,
                   frequency,
                   0} {}

ALCdevice* COpenALLoopbackDriver::openDevice() {
    LPALCLOOPBACKOPENDEVICESOFT open = loopbackOpen();
    ALCdevice* device = open != nullptr ? open(nullptr) : nullptr;
    if (device == nullptr)
        getLogger()->logNarrow("Failed to open an OpenAL loopback device", kLogError);
    return device;
}

bool COpenALLoopbackDriver::render(float* out, int32_t frames) {
    LPALCRENDERSAMPLESSOFT renderInto = renderSamples();
    // Refuses before the driver is initialised or without the render function. A frame count of 0
    // is still passed to OpenAL.
    if (!isInitialised() || getALDevice() == nullptr || renderInto == nullptr || out == nullptr ||
        frames < 0) {
        return false;
    }
    renderInto(getALDevice(), out, frames);
    return true;
}

}  // namespace vyk
