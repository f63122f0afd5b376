#pragma once

#include <cstdint>

#include "engine/core/Array.h"
#include "engine/core/EventListener.h"
#include "engine/core/NameRegistry.h"
#include "engine/core/RefCounted.h"
#include "engine/core/String.h"

namespace vyk {

class IReadFile;
class IWriteFile;

// Sample formats of decoders, sample data and buffers; 0 means unusable.
enum SoundSampleFormat : int32_t {
    kSoundFormatNone = 0,
    kSoundFormatMono8 = 1,
    kSoundFormatStereo8 = 2,
    kSoundFormatMono16 = 3,
    kSoundFormatStereo16 = 4,
};

// 1 for the 8-bit formats, 2 for the 16-bit ones, 0 for anything else.
int32_t getSoundBytesPerSample(int32_t format);

// Delivers a sound's interleaved PCM frames (little-endian, signed when 16-bit). The fields
// are read directly by the drivers; frames and format 0 mean the decoder is unusable.
class CSoundDecoder : public virtual IRefCounted {
public:
    CSoundDecoder() = default;
    ~CSoundDecoder() override = default;
    CSoundDecoder(const CSoundDecoder&) = delete;
    CSoundDecoder& operator=(const CSoundDecoder&) = delete;

    // Back to the first frame.
    virtual bool rewind() { return true; }
    // Up to count frames into memory; the frames delivered.
    virtual int32_t read(void* memory, int32_t count) {
        (void)memory;
        (void)count;
        return 0;
    }

    // Bytes of one frame (all channels), 0 for an unusable format.
    int32_t getFrameBytes() const { return getSoundBytesPerSample(format) * channels; }
    // Whether the file is known to hold every frame announced without decoding any, so that a
    // whole decode can only fail if the file changes. Compressed data shows its faults only
    // when decoded.
    virtual bool hasAllFramesInFile() const { return false; }

    string name;
    int32_t channels = 0;
    int32_t frequency = 0;
    int32_t format = kSoundFormatNone;
    int32_t frames = 0;
};

class ISoundLoader : public virtual IRefCounted {
public:
    ~ISoundLoader() override = default;
    // extension: lower case, without the dot.
    virtual bool isLoadableExtension(const stringw& extension) const = 0;
    // True when the content, read from the current position, is of this format.
    virtual bool probe(IReadFile* file) = 0;
    // A decoder with frames (one reference for the caller) or null.
    virtual CSoundDecoder* createDecoder(IReadFile* file, const NameKey& key) = 0;
};

class ISoundWriter : public virtual IRefCounted {
public:
    ~ISoundWriter() override = default;
    virtual bool isWritableName(const stringw& name) const = 0;
    // Stores the decoder's frames from its current position. False, with an error line, when
    // the file could not be written whole.
    virtual bool write(IWriteFile* file, CSoundDecoder* decoder) = 0;
};

// Chooses a decoder for a sound file: the loaders that take the file's extension first, then
// every loader whose probe recognises the content. Holds the WAV loader and the Ogg Vorbis
// loader, in that order, and the WAV writer.
class CSoundLoaderRegistry : public CEventListener {
public:
    CSoundLoaderRegistry();
    ~CSoundLoaderRegistry() override;
    CSoundLoaderRegistry(const CSoundLoaderRegistry&) = delete;
    CSoundLoaderRegistry& operator=(const CSoundLoaderRegistry&) = delete;

    // A decoder (one reference for the caller) or null; nothing is logged.
    CSoundDecoder* createDecoder(IReadFile* file, const NameKey& key);
    // Hands the decoder to the first writer that takes the file's name.
    bool writeSound(IWriteFile* file, CSoundDecoder* decoder);
    // The same into a file on disk, written whole or not at all (a temporary file renamed into
    // place).
    bool writeSoundFile(const stringw& path, CSoundDecoder* decoder);

    uint32_t getLoaderCount() const { return m_loaders.size(); }
    uint32_t getWriterCount() const { return m_writers.size(); }

private:
    array<RefPtr<ISoundLoader>> m_loaders;
    array<RefPtr<ISoundWriter>> m_writers;
};

// The registry of the process-wide engine services, created and installed there on the first
// call. Main thread only.
CSoundLoaderRegistry* getSoundLoaderRegistry();

}  // namespace vyk
