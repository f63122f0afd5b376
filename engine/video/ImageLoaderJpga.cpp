/*
 * Loads a jpga file, which is a 12-byte header followed by two JPEG streams. The header holds four
 * magic bytes, then a little-endian version and a little-endian alpha-part offset. load decodes
 * the bytes between the header and the offset as the colour image and the rest of the file as the
 * alpha image, each through a sub-stream window handed to decodeJpeg. combine then merges the two
 * into one A8R8G8B8 image. Both intermediate images are dropped whatever the outcome, so only the
 * combined image reaches the caller.
 */
#include "engine/video/ImageLoaderJpga.h"

#include <cstring>
#include <new>

#include "engine/core/Logger.h"
#include "engine/io/ReadFile.h"
#include "engine/io/SubStream.h"
#include "engine/video/Image.h"
#include "engine/video/ImageLoaderJPG.h"

namespace vyk {

namespace {

constexpr int32_t kHeaderSize = 12;
constexpr uint32_t kVersion = 0x100;
constexpr unsigned char kMagic[4] = {'A', 'G', 'P', 'J'};

// Little-endian: the bytes 00 01 00 00 give 0x100.
uint32_t readU32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void logWithName(const stringw& name, const char* text) {
    getLogger()->write(stringw::plusChars(name, text), kLogError);
}

// Decodes size bytes from start as a standalone JPEG stream; the window is dropped once decoding
// ends, so the returned image holds the only reference kept.
CImage* decodeWindow(IReadFile* file, int32_t start, int32_t size, const char16_t* windowName) {
    CSubStream* window = createSubStream(stringw(windowName), file, start, size);
    if (window == nullptr) return nullptr;
    CImage* image = decodeJpeg(window, NameKey());
    window->drop();
    return image;
}

// The colour image as A8R8G8B8 with the alpha image's red channel as its alpha; null when the
// two differ in size or the copy cannot be allocated.
CImage* combine(const CImage* colorImage, const CImage* alphaImage, const NameKey& name) {
    if (alphaImage->m_width != colorImage->m_width ||
        alphaImage->m_height != colorImage->m_height) {
        logWithName(stringw(u"alpha.jpga"), " size differs from the colour part");
        return nullptr;
    }
    auto* result = new (std::nothrow) CImage(name, A8R8G8B8, colorImage);
    if (result == nullptr) return nullptr;
    if (result->m_data == nullptr) {
        result->drop();
        return nullptr;
    }
    // Pixels are walked as one run: alpha pixel i is read at byte i * step and written to byte 4 *
    // i + 3 of the result, so with 3-byte alpha pixels pixel 2 comes from byte 6 and lands in byte
    // 11.
    const int64_t count = int64_t{result->m_width} * result->m_height;
    const int64_t step = alphaImage->m_bytesPerPixel;
    for (int64_t i = 0; i < count; ++i)
        result->m_data[4 * i + 3] = alphaImage->m_data[i * step];
    return result;
}

}  // namespace

bool CImageLoaderJPGA::acceptsExtension(const stringw& extension) {
    return extension.equalsChars(u"jpga");
}

bool CImageLoaderJPGA::probe(IReadFile* file) {
    if (file == nullptr) return false;
    unsigned char magic[sizeof(kMagic)];
    if (file->read(magic, sizeof(magic)) != static_cast<int32_t>(sizeof(magic))) return false;
    return std::memcmp(magic, kMagic, sizeof(magic)) == 0;
}

CImage* CImageLoaderJPGA::load(IReadFile* file, const NameKey& name) {
    if (file == nullptr) return nullptr;
    unsigned char header[kHeaderSize];
    // Seeks to byte 0 first, so the header is read wherever the caller left the file position.
    if (!file->seek(0, false) || file->read(header, kHeaderSize) != kHeaderSize) return nullptr;
    if (readU32(header + 4) != kVersion) return nullptr;

    // The alpha part must start after the header and hold at least one byte; any other offset
    // would make a window reaching outside the file.
    const int64_t fileSize = file->getSize();
    const int64_t alphaOffset = readU32(header + 8);
    if (alphaOffset < kHeaderSize || alphaOffset >= fileSize) {
        logWithName(file->getFileName(), ": jpga alpha offset outside the file");
        return nullptr;
    }
    const auto offset = static_cast<int32_t>(alphaOffset);

    // The colour part is decoded first; when it fails, the alpha part is never read.
    CImage* colorImage = decodeWindow(file, kHeaderSize, offset - kHeaderSize, u"rgb.jpga");
    if (colorImage == nullptr) return nullptr;
    CImage* alphaImage =
        decodeWindow(file, offset, static_cast<int32_t>(fileSize - offset), u"alpha.jpga");
    CImage* result = alphaImage != nullptr ? combine(colorImage, alphaImage, name) : nullptr;
    colorImage->drop();
    if (alphaImage != nullptr) alphaImage->drop();
    return result;
}

}  // namespace vyk
