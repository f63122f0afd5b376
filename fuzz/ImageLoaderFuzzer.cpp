// Feeds arbitrary bytes to the image loader registry under each extension the loaders know
// (first pass straight into that loader) and under none (every probe), and checks that a
// returned image's buffer is as large as its size says.
//   fuzz/corpus/make_image_seeds.sh build/fuzz-corpus/image_loader
//   image_loader_fuzzer -close_fd_mask=1 build/fuzz-corpus/image_loader
// (-close_fd_mask=1 silences the log copy on standard output.)
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/io/MemoryFile.h"
#include "engine/video/Image.h"
#include "engine/video/ImageLoaderRegistry.h"

namespace {

const char* const kNames[] = {"fuzz.jpg", "fuzz.jpga", "fuzz.vimg", "fuzz"};

void checkImage(const vyk::CImage* image) {
    const int64_t bytes = static_cast<int64_t>(image->m_pitch) * image->m_height;
    if (bytes <= 0) return;
    if (image->m_data == nullptr) std::abort();
    // Touch the first and last byte so ASan reports a buffer smaller than claimed.
    volatile unsigned char sink = static_cast<const unsigned char*>(image->m_data)[0];
    sink = static_cast<const unsigned char*>(image->m_data)[bytes - 1];
    (void)sink;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static vyk::CImageLoaderRegistry* registry = new vyk::CImageLoaderRegistry();
    if (size > 1 << 20) return 0;

    for (const char* name : kNames) {
        // The memory file does not own the bytes; a fresh copy per load keeps them untouched.
        auto* bytes = new unsigned char[size + 1];
        if (size > 0) std::memcpy(bytes, data, size);
        auto* file =
            new vyk::CMemoryFile(bytes, static_cast<int32_t>(size), vyk::stringw(name), false);
        vyk::CImage* image = registry->loadImage(file, vyk::NameKey());
        if (image != nullptr) {
            checkImage(image);
            image->drop();
        }
        file->drop();
        delete[] bytes;
    }
    return 0;
}
