#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/RefCounted.h"
#include "engine/core/String.h"

namespace vyk {

class CSoundDecoder;

// A whole sound decoded into memory: interleaved frames in the decoder's format.
class CSoundPCMData : public virtual IRefCounted {
public:
    // Decodes every frame from the start; a decoder that is unusable, cannot rewind or delivers
    // fewer frames than it announced leaves the object without samples.
    explicit CSoundPCMData(CSoundDecoder* decoder);
    ~CSoundPCMData() override;
    CSoundPCMData(const CSoundPCMData&) = delete;
    CSoundPCMData& operator=(const CSoundPCMData&) = delete;

    bool hasSamples() const { return m_samples != nullptr; }
    const uint8_t* getSamples() const { return m_samples.get(); }
    // Bytes of all samples (0 without samples).
    uint32_t getByteSize() const { return m_byteSize; }

    string name;
    int32_t channels = 0;
    int32_t frequency = 0;
    int32_t format = 0;
    int32_t frames = 0;

private:
    std::unique_ptr<uint8_t[]> m_samples;
    uint32_t m_byteSize = 0;
};

}  // namespace vyk
