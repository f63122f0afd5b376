#pragma once

#include <cstdint>
#include <memory>

#include "engine/audio/SoundDecoder.h"
#include "engine/core/RefCounted.h"

namespace vyk {

class IReadFile;
struct OggStreamState;

// Ogg Vorbis through vorbisfile, reading the engine stream through callbacks. Delivers 16-bit
// signed little-endian frames.
class COggDecoder : public CSoundDecoder {
public:
    // Holds file and opens the stream from its current position; usable (frames not 0) for one
    // or two channels and a known length of 1 to INT_MAX frames.
    explicit COggDecoder(IReadFile* file);
    ~COggDecoder() override;

    bool rewind() override;
    int32_t read(void* memory, int32_t count) override;

    bool isOpen() const { return m_opened; }

private:
    void close();

    RefPtr<IReadFile> m_file;
    std::unique_ptr<OggStreamState> m_stream;
    bool m_opened = false;
};

class COggLoader : public ISoundLoader {
public:
    bool isLoadableExtension(const stringw& extension) const override;
    bool probe(IReadFile* file) override;
    CSoundDecoder* createDecoder(IReadFile* file, const NameKey& key) override;
};

}  // namespace vyk
