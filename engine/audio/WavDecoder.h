#pragma once

#include <cstdint>

#include "engine/audio/SoundDecoder.h"
#include "engine/core/RefCounted.h"

namespace vyk {

class IReadFile;

// What the chunks of a RIFF WAVE file say about its samples.
struct WavHeader {
    // 0 none, 1 plain PCM format chunk, 2 extensible format chunk.
    int32_t kind = 0;
    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint32_t byteRate = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    // Extensible form only.
    uint16_t extensionSize = 0;
    uint16_t validBits = 0;
    uint32_t channelMask = 0;
    // Bytes of the "data" chunk that the file really holds, and where they start.
    uint32_t dataSize = 0;
    uint32_t dataPosition = 0;

    bool isValid() const { return kind != 0 && dataSize != 0 && dataPosition != 0; }
};

// Reads the chunk list from the start of file. A header that is not valid comes back cleared.
WavHeader parseWavHeader(IReadFile* file);

// Uncompressed PCM samples of a WAV file, read straight from the file's data chunk.
class CWavDecoder : public CSoundDecoder {
public:
    // Holds file; the decoder is usable (frames not 0) when the header describes mono or stereo
    // 8- or 16-bit samples at a non-zero rate.
    CWavDecoder(IReadFile* file, const WavHeader& header);
    ~CWavDecoder() override;

    bool rewind() override;
    int32_t read(void* memory, int32_t count) override;
    // The header's data size counts only the bytes the file holds.
    bool hasAllFramesInFile() const override { return m_file && frames > 0; }

    const WavHeader& getHeader() const { return m_header; }

private:
    RefPtr<IReadFile> m_file;
    WavHeader m_header;
};

class CWavLoader : public ISoundLoader {
public:
    bool isLoadableExtension(const stringw& extension) const override;
    bool probe(IReadFile* file) override;
    CSoundDecoder* createDecoder(IReadFile* file, const NameKey& key) override;
};

// Writes 44-byte-header PCM WAV files.
class CWavWriter : public ISoundWriter {
public:
    bool isWritableName(const stringw& name) const override;
    bool write(IWriteFile* file, CSoundDecoder* decoder) override;
};

}  // namespace vyk
