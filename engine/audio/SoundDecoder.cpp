/*
 * Chooses a decoder for a sound file and writes sounds back out through a registry that owns a WAV
 * loader, an Ogg loader and a WAV writer, added in that order. createDecoder first tries the
 * loaders whose extension matches and then asks every loader to probe the content, rewinding the
 * file before each attempt. writeSoundFile has the writer fill an in-memory ByteSink and only then
 * hands the bytes to writeFileAtomically. The registry is created on first use and stored in the
 * engine services.
 */
#include "engine/audio/SoundDecoder.h"

#include <new>
#include <vector>

#include "engine/audio/OggDecoder.h"
#include "engine/audio/WavDecoder.h"
#include "engine/core/EngineServices.h"
#include "engine/io/AtomicFile.h"
#include "engine/io/PathUtil.h"
#include "engine/io/ReadFile.h"
#include "engine/io/WriteFile.h"

namespace vyk {

namespace {

// Collects what a writer produces, so the whole file can be put in place in one step.
class ByteSink : public IWriteFile {
public:
    explicit ByteSink(const stringw& name) : m_name(name) {}

    // Appends all count bytes and reports them as written; a null buffer or a count of 0 or less
    // writes nothing and returns 0.
    int32_t write(const void* buffer, int32_t count) override {
        if (buffer == nullptr || count <= 0) return 0;
        const auto* bytes = static_cast<const unsigned char*>(buffer);
        m_bytes.insert(m_bytes.end(), bytes, bytes + count);
        return count;
    }
    // The sink only grows at its end, so any seek is refused with false.
    bool seek(int32_t, bool) override { return false; }
    int32_t getPos() const override { return static_cast<int32_t>(m_bytes.size()); }
    const stringw& getFileName() const override { return m_name; }

    const std::vector<unsigned char>& getBytes() const { return m_bytes; }

private:
    stringw m_name;
    std::vector<unsigned char> m_bytes;
};

}  // namespace

CSoundLoaderRegistry::CSoundLoaderRegistry() {
    m_loaders.push_back(RefPtr<ISoundLoader>::adopt(new CWavLoader()));
    m_loaders.push_back(RefPtr<ISoundLoader>::adopt(new COggLoader()));
    m_writers.push_back(RefPtr<ISoundWriter>::adopt(new CWavWriter()));
}

CSoundLoaderRegistry::~CSoundLoaderRegistry() = default;

CSoundDecoder* CSoundLoaderRegistry::createDecoder(IReadFile* file, const NameKey& key) {
    if (file == nullptr) return nullptr;
    stringw extension = getFileExtension(file->getFileName());
    extension.makeLower();
    for (const RefPtr<ISoundLoader>& loader : m_loaders) {
        if (!loader->isLoadableExtension(extension)) continue;
        // Each loader starts from the first byte, whatever an earlier loader that failed has read.
        file->seek(0, false);
        if (CSoundDecoder* decoder = loader->createDecoder(file, key)) return decoder;
    }
    // Second pass: loaders already tried by extension are tried again here, so a file whose
    // extension names the wrong format still finds its loader by content.
    for (const RefPtr<ISoundLoader>& loader : m_loaders) {
        file->seek(0, false);
        // probe reads from the current position, so the file is rewound before it and again before
        // the decoder is made.
        if (!loader->probe(file)) continue;
        file->seek(0, false);
        if (CSoundDecoder* decoder = loader->createDecoder(file, key)) return decoder;
    }
    return nullptr;
}

bool CSoundLoaderRegistry::writeSound(IWriteFile* file, CSoundDecoder* decoder) {
    if (file == nullptr) return false;
    for (const RefPtr<ISoundWriter>& writer : m_writers) {
        // The first writer that accepts the name decides; its result is returned even when false,
        // and no later writer is tried.
        if (writer->isWritableName(file->getFileName())) return writer->write(file, decoder);
    }
    return false;
}

bool CSoundLoaderRegistry::writeSoundFile(const stringw& path, CSoundDecoder* decoder) {
    // The sink carries the target path as its name, so isWritableName in writeSound sees the real
    // file name.
    const RefPtr<ByteSink> sink = RefPtr<ByteSink>::adopt(new ByteSink(path));
    if (!writeSound(sink.get(), decoder)) return false;
    // The disk is only touched once the writer has succeeded.
    return writeFileAtomically(path, sink->getBytes().data(), sink->getBytes().size());
}

CSoundLoaderRegistry* getSoundLoaderRegistry() {
    CEngineServices* services = getEngineServices();
    CSoundLoaderRegistry* registry = services->getSoundLoaderRegistry();
    if (registry == nullptr) {
        // A failed allocation returns null and installs nothing, so the next call tries again.
        registry = new (std::nothrow) CSoundLoaderRegistry();
        if (registry != nullptr) services->setSoundLoaderRegistry(registry);
    }
    return registry;
}

}  // namespace vyk
