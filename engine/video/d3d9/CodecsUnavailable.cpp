// The Windows test build has no libpng or libjpeg: the registry keeps its loaders and writers,
// which accept nothing there, so the .vimg loader and in-memory images are what that build uses.

#include "engine/core/Logger.h"
#include "engine/video/ImageLoaderJPG.h"
#include "engine/video/ImageLoaderPNG.h"
#include "engine/video/ImageWriterJPG.h"
#include "engine/video/ImageWriterPNG.h"

namespace vyk {

namespace {

CImage* refuse(const char* codec) {
    getLogger()->logNarrow(string::plusChars(string(codec), " images are not in this build."),
                           kLogError);
    return nullptr;
}

}  // namespace

CImage* decodePng(IReadFile*, const NameKey&) {
    return refuse("PNG");
}

CImage* decodeJpeg(IReadFile*, const NameKey&) {
    return refuse("JPEG");
}

bool CImageLoaderJPG::acceptsExtension(const stringw&) {
    return false;
}

bool CImageLoaderJPG::probe(IReadFile*) {
    return false;
}

CImage* CImageLoaderJPG::load(IReadFile*, const NameKey&) {
    return refuse("JPEG");
}

bool CImageLoaderPNG::acceptsExtension(const stringw&) {
    return false;
}

bool CImageLoaderPNG::probe(IReadFile*) {
    return false;
}

CImage* CImageLoaderPNG::load(IReadFile*, const NameKey&) {
    return refuse("PNG");
}

bool encodeJpegToMemory(const CImage*, uint32_t, unsigned char**, size_t*) {
    return false;
}

bool CImageWriterJPG::acceptsFileName(const stringw&) {
    return false;
}

bool CImageWriterJPG::write(IWriteFile*, const CImage*, uint32_t) {
    return false;
}

bool CImageWriterPNG::acceptsFileName(const stringw&) {
    return false;
}

bool CImageWriterPNG::write(IWriteFile*, const CImage*, uint32_t) {
    return false;
}

}  // namespace vyk
