#pragma once

#include <cstdint>

#include "engine/core/NameRegistry.h"
#include "engine/core/RefCounted.h"
#include "engine/core/String.h"

namespace vyk {

class COpenALAudioDriver;
class CSoundDecoder;
class CSoundPCMData;

// OpenAL format of a sample format code (1 to 4), 0 for any other code.
int32_t getOpenALFormat(int32_t sampleFormat);

// One OpenAL buffer from the driver's pool, filled with a whole decoded sound and shared by
// every instance of that sound.
//
// A buffer made from a file that holds every frame it announces is filled when it is first
// needed (fill), not when it is made: a sound pack names many effects that a screen never plays,
// and their samples would sit decoded in memory. The file is opened again by its name then.
class COpenALBuffer : public virtual IRefCounted {
public:
    // Takes a name from the pool (0 when none is free or the format is unsupported) and uploads
    // the samples. The sample data is held only while OpenAL reads it in place.
    COpenALBuffer(COpenALAudioDriver* driver, CSoundPCMData* data);
    // Takes a name from the pool now and decodes the file on the first fill. The decoder
    // describes the sound (its channels, rate, format and frames), which the file must still
    // have then; fileName is opened through the driver's file system.
    COpenALBuffer(COpenALAudioDriver* driver, const CSoundDecoder& described,
                  const stringw& fileName, const NameKey& key);
    // Gives the name back to the pool.
    ~COpenALBuffer() override;
    COpenALBuffer(const COpenALBuffer&) = delete;
    COpenALBuffer& operator=(const COpenALBuffer&) = delete;

    // Decodes and uploads a sound that waits for it (main thread). False when its file cannot
    // be decoded as it was described: the failure is logged once, and the sound stays silent.
    bool fill();

    uint32_t getName() const { return m_name; }
    bool holdsSampleData() const { return m_data != nullptr; }
    // Whether the samples are in the OpenAL buffer (a waiting or failed sound has none).
    bool isFilled() const { return m_filledBytes != 0; }
    // Bytes uploaded, 0 before the fill.
    uint32_t getFilledBytes() const { return m_filledBytes; }
    const stringw& getFileName() const { return m_fileName; }

private:
    enum class Fill : uint8_t { Done, Waiting, Failed };

    void upload(CSoundPCMData* data);

    RefPtr<COpenALAudioDriver> m_driver;
    uint32_t m_name = 0;
    int32_t m_alFormat = 0;
    RefPtr<CSoundPCMData> m_data;
    Fill m_fill = Fill::Done;
    uint32_t m_filledBytes = 0;
    stringw m_fileName;
    NameKey m_key;
    // What the file held when the sound was made.
    int32_t m_channels = 0;
    int32_t m_frequency = 0;
    int32_t m_format = 0;
    int32_t m_frames = 0;
};

}  // namespace vyk
