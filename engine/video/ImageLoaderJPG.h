#pragma once

#include "engine/video/ImageLoader.h"

namespace vyk {

// Reads a JPEG stream from the file's current position into an R8G8B8 image (greyscale files
// too). A stream cut short decodes with its missing part taken as ended, after a logged library
// warning. Null with an error line on failure. Used by the JPEG loader and by the container
// formats that embed JPEG parts.
CImage* decodeJpeg(IReadFile* file, const NameKey& name);

// Extension "jpg"; probe: "JFIF" (or the same four bytes reversed) at bytes 6..9.
class CImageLoaderJPG : public IImageLoader {
public:
    bool acceptsExtension(const stringw& extension) override;
    bool probe(IReadFile* file) override;
    CImage* load(IReadFile* file, const NameKey& name) override;
};

}  // namespace vyk
