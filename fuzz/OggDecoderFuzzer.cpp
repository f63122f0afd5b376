// Feeds arbitrary bytes to the sound loader registry as an Ogg Vorbis file, then decodes what
// it accepts in odd-sized reads and once more after a rewind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/audio/SoundDecoder.h"
#include "engine/core/RefCounted.h"
#include "engine/io/MemoryFile.h"

namespace {

// Frames decoded per input at most; a valid stream may promise far more than a fuzzer should
// spend time on.
constexpr int64_t kFrameBudget = 1 << 20;

int64_t decodeSome(vyk::CSoundDecoder* decoder, std::vector<uint8_t>& buffer) {
    int64_t total = 0;
    while (total < kFrameBudget) {
        const int32_t got = decoder->read(buffer.data(), 777);
        if (got <= 0) break;
        if (got > 777) std::abort();
        total += got;
    }
    return total;
}

}  // namespace

// libvorbisfile 1.3.7 loses a few bytes of its own inside ov_open_callbacks on some broken
// chained streams, after which it has already cleared the stream; nothing of ours holds them.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libvorbisfile.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    static vyk::CSoundLoaderRegistry* registry = new vyk::CSoundLoaderRegistry();
    auto* block = new uint8_t[size == 0 ? 1 : size];
    if (size > 0) std::memcpy(block, data, size);
    auto* file = new vyk::CMemoryFile(block, static_cast<int32_t>(size), u"fuzz.ogg", true);
    const vyk::RefPtr<vyk::CSoundDecoder> decoder =
        vyk::RefPtr<vyk::CSoundDecoder>::adopt(registry->createDecoder(file, vyk::NameKey()));
    if (decoder) {
        const int32_t frameBytes = decoder->getFrameBytes();
        if (frameBytes <= 0 || decoder->frames <= 0) std::abort();
        std::vector<uint8_t> buffer(static_cast<size_t>(frameBytes) * 777);
        // A damaged stream may deliver more or fewer frames than its length says; the reads
        // must only stay within what they are asked for.
        decodeSome(decoder.get(), buffer);
        if (decoder->rewind()) decodeSome(decoder.get(), buffer);
    }
    file->drop();
    return 0;
}
