#pragma once

#include <cstdint>

#include "engine/audio/openal/OpenALAudioDriver.h"

namespace vyk {

// The OpenAL driver on a loopback device (ALC_SOFT_loopback): nothing reaches a sound card and
// the mix is rendered into memory on request, as fast as the caller asks. For offline
// rendering, tests and benchmarks; everything else behaves as on a playback device.
class COpenALLoopbackDriver : public COpenALAudioDriver {
public:
    // channels 1 or 2; 32-bit float samples at frequency Hz.
    COpenALLoopbackDriver(int32_t audioOption, IFileSystem* fileSystem,
                          CSoundLoaderRegistry* soundLoaders, int32_t channels, int32_t frequency);

    // Mixes the next frames into out (frames x channels floats); false before init succeeded.
    bool render(float* out, int32_t frames);

    int32_t getChannels() const { return m_channels; }
    int32_t getFrequency() const { return m_frequency; }

protected:
    ALCdevice* openDevice() override;
    const ALCint* getContextAttributes() const override { return m_attributes; }

private:
    int32_t m_channels;
    int32_t m_frequency;
    ALCint m_attributes[7];
};

}  // namespace vyk
