#pragma once

#include "engine/video/ImageLoader.h"

namespace vyk {

// Writes 8-bit PNG files: RGB with alpha for A1R5G5B5 and A8R8G8B8 images, RGB for R5G6B5 and
// R8G8B8 images. A4R4G4B4 and other formats are refused. The parameter is not used.
class CImageWriterPNG : public IImageWriter {
public:
    // File name extension "png", any ASCII case.
    bool acceptsFileName(const stringw& fileName) override;
    bool write(IWriteFile* file, const CImage* image, uint32_t parameter) override;
};

}  // namespace vyk
