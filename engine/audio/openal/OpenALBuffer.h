#pragma once

#include <cstdint>

#include "engine/core/RefCounted.h"

namespace vyk {

class COpenALAudioDriver;
class CSoundPCMData;

// OpenAL format of a sample format code (1 to 4), 0 for any other code.
int32_t getOpenALFormat(int32_t sampleFormat);

// One OpenAL buffer from the driver's pool, filled with a whole decoded sound and shared by
// every instance of that sound.
class COpenALBuffer : public virtual IRefCounted {
public:
    // Takes a name from the pool (0 when none is free or the format is unsupported) and uploads
    // the samples. The sample data is held only while OpenAL reads it in place.
    COpenALBuffer(COpenALAudioDriver* driver, CSoundPCMData* data);
    // Gives the name back to the pool.
    ~COpenALBuffer() override;
    COpenALBuffer(const COpenALBuffer&) = delete;
    COpenALBuffer& operator=(const COpenALBuffer&) = delete;

    uint32_t getName() const { return m_name; }
    bool holdsSampleData() const { return m_data != nullptr; }

private:
    RefPtr<COpenALAudioDriver> m_driver;
    uint32_t m_name = 0;
    RefPtr<CSoundPCMData> m_data;
};

}  // namespace vyk
