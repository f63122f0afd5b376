#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/video/ImageLoader.h"

namespace vyk {

// Compresses an image into a new malloc'ed buffer at the given quality (1..100; 0 means 75),
// baseline tables. The destination grows as needed. True with *outData and *outSize set (the
// caller frees *outData); false with an error line and nothing to free. A4R4G4B4 images are
// refused.
bool encodeJpegToMemory(const CImage* image, uint32_t quality, unsigned char** outData,
                        size_t* outSize);

// Writes baseline JPEG files; the parameter is the quality (0 means 75, above 100 means 100).
class CImageWriterJPG : public IImageWriter {
public:
    // File name extension "jpg" or "jpeg", any ASCII case.
    bool acceptsFileName(const stringw& fileName) override;
    bool write(IWriteFile* file, const CImage* image, uint32_t parameter) override;
};

}  // namespace vyk
