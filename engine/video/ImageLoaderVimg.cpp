#include "engine/video/ImageLoaderVimg.h"

#include <cstring>
#include <new>

#include "engine/core/Logger.h"
#include "engine/io/ReadFile.h"
#include "engine/io/SubStream.h"
#include "engine/video/Image.h"
#include "engine/video/ImageLoaderJPG.h"
#include "engine/video/ImageLoaderPNG.h"

namespace vyk {

namespace {

constexpr int32_t kFooterSize = 24;
constexpr int32_t kRawHeaderSize = 8;
constexpr uint32_t kMaxVersion = 0x0102;
constexpr unsigned char kFooterMagic[4] = {'G', 'M', 'I', 'V'};

enum PartEncoding : uint8_t {
    kEncodingNone = 0,
    kEncodingRaw = 1,
    kEncodingPng = 2,
    kEncodingJpeg = 3,
};

struct Footer {
    uint32_t colorLength;
    uint8_t alphaEncoding;
    uint8_t colorEncoding;
    uint8_t flag;
    uint16_t format;
    uint16_t version;
};

uint32_t readU32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint16_t readU16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

Footer parseFooter(const unsigned char* bytes) {
    Footer footer{};
    footer.colorLength = readU32(bytes + 8);
    footer.alphaEncoding = bytes[12];
    footer.colorEncoding = bytes[13];
    footer.flag = bytes[14];
    footer.format = readU16(bytes + 16);
    footer.version = readU16(bytes + 18);
    return footer;
}

void logWithName(const stringw& name, const char* text, int32_t level) {
    getLogger()->write(stringw::plusChars(name, text), level);
}

bool formatHasAlpha(PixelFormat format) {
    return format == A1R5G5B5 || format == A4R4G4B4 || format == A8R8G8B8;
}

// u32 width, u32 height, then the rows in the target format. The pixels must fit the window:
// a size that claims more is a damaged file, not a short read to be padded.
CImage* decodeRaw(IReadFile* window, PixelFormat format, const NameKey& name) {
    unsigned char header[kRawHeaderSize];
    if (window->read(header, kRawHeaderSize) != kRawHeaderSize) {
        logWithName(window->getFileName(), " RAW data size mismatch!", kLogWarning);
        return nullptr;
    }
    const int64_t width = readU32(header);
    const int64_t height = readU32(header + 4);
    if (!isImageSideAcceptable(width, height)) {
        logWithName(window->getFileName(), " RAW image size out of range", kLogError);
        return nullptr;
    }
    const int64_t byteCount = width * bytesPerPixelOf(format) * height;
    if (byteCount > int64_t{window->getSize()} - kRawHeaderSize) {
        logWithName(window->getFileName(), " RAW data size mismatch!", kLogWarning);
        return nullptr;
    }

    auto* image = new (std::nothrow)
        CImage(name, format, static_cast<int32_t>(width), static_cast<int32_t>(height));
    if (image == nullptr) return nullptr;
    if (image->m_data == nullptr) {
        image->drop();
        return nullptr;
    }
    // The side cap keeps byteCount far below 2^31.
    const auto wanted = static_cast<int32_t>(byteCount);
    const int32_t got = window->read(image->m_data, wanted);
    if (got != wanted) {
        logWithName(window->getFileName(), " RAW data size mismatch!", kLogWarning);
        std::memset(image->m_data + (got > 0 ? got : 0), 0,
                    static_cast<size_t>(wanted - (got > 0 ? got : 0)));
    }
    return image;
}

// One part through its own window; null when the window cannot be made or the part does not
// decode.
CImage* decodePart(uint8_t encoding, PixelFormat format, IReadFile* file, int32_t start,
                   int32_t size, const char16_t* windowName, const NameKey& name) {
    CSubStream* window = createSubStream(stringw(windowName), file, start, size);
    if (window == nullptr) return nullptr;
    CImage* image = nullptr;
    switch (encoding) {
        case kEncodingRaw:
            image = decodeRaw(window, format, name);
            break;
        case kEncodingPng:
            image = decodePng(window, name);
            break;
        case kEncodingJpeg:
            image = decodeJpeg(window, name);
            break;
        default:
            break;
    }
    window->drop();
    return image;
}

// A converted copy, or null when its buffer could not be allocated.
CImage* convertImage(const NameKey& name, PixelFormat format, const CImage* source) {
    auto* converted = new (std::nothrow) CImage(name, format, source);
    if (converted != nullptr && converted->m_data == nullptr) {
        converted->drop();
        return nullptr;
    }
    return converted;
}

// Puts the alpha part into the colour image, which becomes A8R8G8B8 first. Returns the new
// colour image (null on allocation failure) and drops the old one when it was replaced.
CImage* mergeAlpha(CImage* colorImage, const CImage* alphaImage, const NameKey& name) {
    if (colorImage->m_format != A8R8G8B8) {
        CImage* converted = convertImage(name, A8R8G8B8, colorImage);
        colorImage->drop();
        if (converted == nullptr) return nullptr;
        colorImage = converted;
    }
    // Only 8-bit channels are taken; the first byte of each alpha pixel is red for R8G8B8 and
    // blue for A8R8G8B8.
    if (alphaImage->m_format != R8G8B8 && alphaImage->m_format != A8R8G8B8) return colorImage;
    const int64_t count = int64_t{colorImage->m_width} * colorImage->m_height;
    const int64_t step = alphaImage->m_bytesPerPixel;
    for (int64_t i = 0; i < count; ++i)
        colorImage->m_data[4 * i + 3] = alphaImage->m_data[i * step];
    return colorImage;
}

}  // namespace

bool CImageLoaderVIMG::acceptsExtension(const stringw& extension) {
    return extension.equalsChars(u"vimg");
}

bool CImageLoaderVIMG::probe(IReadFile* file) {
    if (file == nullptr || file->getSize() < static_cast<int32_t>(sizeof(kFooterMagic))) {
        return false;
    }
    unsigned char magic[sizeof(kFooterMagic)];
    if (!file->seek(file->getSize() - static_cast<int32_t>(sizeof(magic)), false) ||
        file->read(magic, sizeof(magic)) != static_cast<int32_t>(sizeof(magic))) {
        return false;
    }
    return std::memcmp(magic, kFooterMagic, sizeof(magic)) == 0;
}

CImage* CImageLoaderVIMG::load(IReadFile* file, const NameKey& name) {
    if (file == nullptr) return nullptr;
    const int32_t fileSize = file->getSize();
    if (fileSize < kFooterSize) return nullptr;

    unsigned char footerBytes[kFooterSize];
    if (!file->seek(fileSize - kFooterSize, false) ||
        file->read(footerBytes, kFooterSize) != kFooterSize) {
        return nullptr;
    }
    const Footer footer = parseFooter(footerBytes);
    if (footer.version > kMaxVersion) return nullptr;

    // Everything below sizes buffers or windows, so a footer that does not describe this file
    // is refused before anything is decoded.
    const stringw& fileName = file->getFileName();
    // The file format knows the formats 0 to 4 only.
    if (footer.format > kLastImageFormat) {
        logWithName(fileName, ": vimg pixel format out of range", kLogError);
        return nullptr;
    }
    if (footer.colorEncoding < kEncodingRaw || footer.colorEncoding > kEncodingJpeg ||
        footer.alphaEncoding > kEncodingJpeg) {
        logWithName(fileName, ": vimg part encoding unknown", kLogError);
        return nullptr;
    }
    const int64_t partsSize = int64_t{fileSize} - kFooterSize;
    if (int64_t{footer.colorLength} > partsSize) {
        logWithName(fileName, ": vimg colour part runs past the footer", kLogError);
        return nullptr;
    }
    const auto format = static_cast<PixelFormat>(footer.format);
    const auto colorLength = static_cast<int32_t>(footer.colorLength);

    CImage* colorImage =
        decodePart(footer.colorEncoding, format, file, 0, colorLength, u"rgb.vimg", name);
    if (colorImage == nullptr) return nullptr;

    if (footer.alphaEncoding != kEncodingNone && formatHasAlpha(format)) {
        CImage* alphaImage =
            decodePart(footer.alphaEncoding, format, file, colorLength,
                       static_cast<int32_t>(partsSize - colorLength), u"alpha.vimg", name);
        if (alphaImage != nullptr) {
            // Both parts are made at one size; any other alpha image would be read past its end
            // or leave part of the colour image without alpha.
            if (alphaImage->m_width != colorImage->m_width ||
                alphaImage->m_height != colorImage->m_height) {
                logWithName(stringw(u"alpha.vimg"),
                            " size differs from the colour part; alpha ignored", kLogWarning);
            } else {
                colorImage = mergeAlpha(colorImage, alphaImage, name);
            }
            alphaImage->drop();
            if (colorImage == nullptr) return nullptr;
        }
    }

    CImage* result = colorImage;
    if (colorImage->m_format != format) {
        result = convertImage(name, format, colorImage);
        colorImage->drop();
        if (result == nullptr) return nullptr;
    }
    result->m_flag = footer.flag != 0 ? 1 : 0;
    return result;
}

}  // namespace vyk
