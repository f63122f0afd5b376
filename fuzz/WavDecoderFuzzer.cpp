// Feeds arbitrary bytes to the WAV loader as a whole file: probe, decode every frame in odd-sized
// reads, rewind, and write the decoder out again through the WAV writer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/audio/WavDecoder.h"
#include "engine/core/RefCounted.h"
#include "engine/io/MemoryFile.h"
#include "engine/io/WriteFile.h"

namespace {

// Takes every byte and remembers how many.
class CountingSink : public vyk::IWriteFile {
public:
    int32_t write(const void*, int32_t count) override {
        if (count <= 0) return 0;
        m_written += count;
        return count;
    }
    bool seek(int32_t, bool) override { return false; }
    int32_t getPos() const override { return m_written; }
    const vyk::stringw& getFileName() const override { return m_name; }

private:
    int32_t m_written = 0;
    vyk::stringw m_name{u"out.wav"};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    // A block of exactly the input's size, so that any over-read is reported.
    auto* block = new uint8_t[size == 0 ? 1 : size];
    if (size > 0) std::memcpy(block, data, size);
    auto* file = new vyk::CMemoryFile(block, static_cast<int32_t>(size), u"fuzz.wav", true);

    vyk::CWavLoader loader;
    const bool probed = loader.probe(file);
    const vyk::RefPtr<vyk::CSoundDecoder> decoder =
        vyk::RefPtr<vyk::CSoundDecoder>::adopt(loader.createDecoder(file, vyk::NameKey()));
    if (probed != static_cast<bool>(decoder) && decoder && decoder->frames != 0) std::abort();
    if (decoder) {
        const int32_t frameBytes = decoder->getFrameBytes();
        if (frameBytes <= 0 || decoder->channels < 1 || decoder->channels > 2) std::abort();
        // The data can never be larger than the file.
        if (static_cast<int64_t>(decoder->frames) * frameBytes > static_cast<int64_t>(size))
            std::abort();
        std::vector<uint8_t> buffer(static_cast<size_t>(frameBytes) * 333);
        int64_t total = 0;
        for (int32_t got; (got = decoder->read(buffer.data(), 333)) > 0;) {
            if (got > 333) std::abort();
            total += got;
        }
        if (total != decoder->frames) std::abort();
        if (!decoder->rewind()) std::abort();
        const vyk::RefPtr<CountingSink> sink = vyk::RefPtr<CountingSink>::adopt(new CountingSink());
        vyk::CWavWriter writer;
        if (!writer.write(sink.get(), decoder.get())) std::abort();
        if (sink->getPos() != 44 + decoder->frames * frameBytes) std::abort();
    }
    file->drop();
    return 0;
}
