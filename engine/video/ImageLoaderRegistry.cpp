/*
 * Owns the image loaders and writers and picks one for each file. Loading tries loaders by
 * extension, then by content probe, rewinding the file before each attempt; writing asks each
 * writer in turn whether it takes the file name. The registry is created on first use and kept in
 * the engine services. The codecs also share helpers from here: the side-length check, error
 * logging, and creating an image whose pixel buffer is known to exist.
 */
#include "engine/video/ImageLoaderRegistry.h"

#include <new>

#include "engine/core/EngineServices.h"
#include "engine/core/Logger.h"
#include "engine/io/PathUtil.h"
#include "engine/io/ReadFile.h"
#include "engine/io/WriteFile.h"
#include "engine/video/Image.h"
#include "engine/video/ImageCodecSupport.h"
#include "engine/video/ImageLoaderJPG.h"
#include "engine/video/ImageLoaderJpga.h"
#include "engine/video/ImageLoaderPNG.h"
#include "engine/video/ImageLoaderVimg.h"
#include "engine/video/ImageWriterJPG.h"
#include "engine/video/ImageWriterPNG.h"

namespace vyk {

namespace {

constexpr uint32_t kDefaultWriteParameter = 100;

template <class T>
void appendNew(array<T*>& list, T* item) {
    // A loader or writer whose nothrow allocation failed is left out, so the lists and their
    // counts hold only constructed objects.
    if (item != nullptr) list.push_back(item);
}

}  // namespace

CImageLoaderRegistry::CImageLoaderRegistry() {
    appendNew<IImageLoader>(m_loaders, new (std::nothrow) CImageLoaderJPG());
    appendNew<IImageLoader>(m_loaders, new (std::nothrow) CImageLoaderJPGA());
    appendNew<IImageLoader>(m_loaders, new (std::nothrow) CImageLoaderPNG());
    appendNew<IImageLoader>(m_loaders, new (std::nothrow) CImageLoaderVIMG());
    appendNew<IImageWriter>(m_writers, new (std::nothrow) CImageWriterJPG());
    appendNew<IImageWriter>(m_writers, new (std::nothrow) CImageWriterPNG());
}

CImageLoaderRegistry::~CImageLoaderRegistry() {
    for (uint32_t i = 0; i < m_loaders.size(); ++i)
        m_loaders[i]->drop();
    for (uint32_t i = 0; i < m_writers.size(); ++i)
        m_writers[i]->drop();
}

CImage* CImageLoaderRegistry::loadImage(IReadFile* file, const NameKey& name) {
    if (file == nullptr) return nullptr;

    stringw extension = getFileExtension(file->getFileName());
    extension.makeLower();

    for (uint32_t i = 0; i < m_loaders.size(); ++i) {
        if (!m_loaders[i]->acceptsExtension(extension)) continue;
        // Decoders read from the current position, so every attempt starts at byte 0.
        file->seek(0, false);
        if (CImage* image = m_loaders[i]->load(file, name)) return image;
    }
    // By content, every loader again: a file may carry the wrong extension.
    for (uint32_t i = 0; i < m_loaders.size(); ++i) {
        // Loaders already tried by extension are probed and loaded again here; probe consumes
        // bytes, so the file is rewound both before the probe and before the load.
        file->seek(0, false);
        if (!m_loaders[i]->probe(file)) continue;
        file->seek(0, false);
        if (CImage* image = m_loaders[i]->load(file, name)) return image;
    }
    return nullptr;
}

bool CImageLoaderRegistry::writeImage(const CImage* image, IWriteFile* file,
                                      const uint32_t* parameter) {
    if (file == nullptr) return false;
    const uint32_t value = parameter != nullptr ? *parameter : kDefaultWriteParameter;
    for (uint32_t i = 0; i < m_writers.size(); ++i) {
        if (!m_writers[i]->acceptsFileName(file->getFileName())) continue;
        // A writer that accepts the name but fails to write lets the next accepting writer try.
        if (m_writers[i]->write(file, image, value)) return true;
    }
    return false;
}

CImageLoaderRegistry* getImageLoaderRegistry() {
    CEngineServices* services = getEngineServices();
    CImageLoaderRegistry* registry = services->getImageLoaderRegistry();
    // The first call creates the registry and hands it to the services; if allocation fails, null
    // is returned and the next call tries again.
    if (registry == nullptr) {
        registry = new (std::nothrow) CImageLoaderRegistry();
        if (registry != nullptr) services->setImageLoaderRegistry(registry);
    }
    return registry;
}

// Helpers shared by the codecs.

bool isImageSideAcceptable(int64_t width, int64_t height) {
    // Both bounds are inclusive: 16384 x 16384 passes, while 16385 or 0 for either side fails.
    return width >= 1 && height >= 1 && width <= kMaxImageSide && height <= kMaxImageSide;
}

void logCodecError(const char* text, IReadFile* file) {
    getLogger()->write(stringw::concatChars(text, file->getFileName()), kLogError);
}

void logCodecError(const char* text, IWriteFile* file) {
    getLogger()->write(stringw::concatChars(text, file->getFileName()), kLogError);
}

void logLibraryError(const char* prefix, const char* message) {
    stringw line(prefix);
    line.append(stringw(message));
    getLogger()->write(line, kLogError);
}

CImage* createCodecImage(const NameKey& name, PixelFormat format, uint32_t width, uint32_t height) {
    if (!isImageSideAcceptable(width, height)) return nullptr;
    // The casts to int32_t keep the value, because the side check above caps both sides at
    // kMaxImageSide.
    auto* image = new (std::nothrow)
        CImage(name, format, static_cast<int32_t>(width), static_cast<int32_t>(height));
    // An image whose pixel buffer could not be allocated is dropped, so callers get either null or
    // an image with data.
    if (image != nullptr && image->m_data == nullptr) {
        image->drop();
        return nullptr;
    }
    return image;
}

bool CImageLoaderRegistry::readImageSize(IReadFile* file, dimension2du& size) {
    if (file == nullptr) return false;
    // The signature, then the first chunk, which must be the 13-byte header.
    static constexpr uint8_t kStart[16] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n',
                                           0,    0,   0,   13,  'I',  'H',  'D',  'R'};
    // 24 bytes: the 8 signature bytes, the 4-byte chunk length, the 4-byte chunk type, then width
    // and height.
    uint8_t header[24];
    if (file->read(header, sizeof header) != static_cast<int32_t>(sizeof header)) return false;
    for (uint32_t i = 0; i < sizeof kStart; ++i) {
        if (header[i] != kStart[i]) return false;
    }
    const auto bigEndian = [&](uint32_t at) {
        return (uint32_t{header[at]} << 24) | (uint32_t{header[at + 1]} << 16) |
               (uint32_t{header[at + 2]} << 8) | uint32_t{header[at + 3]};
    };
    // Big-endian, as PNG stores numbers: the bytes 00 00 01 00 at offset 16 give a width of 256.
    const uint32_t width = bigEndian(16);
    const uint32_t height = bigEndian(20);
    // The format allows up to 2^31 - 1; nothing drawable is that large.
    if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu) return false;
    size = dimension2du(width, height);
    return true;
}

}  // namespace vyk
