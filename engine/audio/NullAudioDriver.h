#pragma once

#include <cstdint>

#include "engine/audio/AudioDriver.h"

namespace vyk {

class CSoundLoaderRegistry;
class IFileSystem;

// The driver that plays nothing: the game and its tests run on it without a sound device.
class CNullAudioDriver final : public IAudioDriver {
public:
    // The arguments are those every driver creator takes; the null driver needs none of them.
    CNullAudioDriver(int32_t audioOption, IFileSystem* fileSystem,
                     CSoundLoaderRegistry* soundLoaders);
    ~CNullAudioDriver() override;

    // "Null Audio".
    const char16_t* getName() const override;
};

}  // namespace vyk
