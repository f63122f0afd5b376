#pragma once

#include "engine/video/ImageLoader.h"

namespace vyk {

// Reads a PNG stream from the file's current position. The result is A8R8G8B8 when the file
// has an alpha channel or a transparency chunk, else R8G8B8; null with an error line on
// failure. Used by the PNG loader and by the container formats that embed PNG parts.
CImage* decodePng(IReadFile* file, const NameKey& name);

// Extension "png"; probe: the eight-byte PNG signature.
class CImageLoaderPNG : public IImageLoader {
public:
    bool acceptsExtension(const stringw& extension) override;
    bool probe(IReadFile* file) override;
    CImage* load(IReadFile* file, const NameKey& name) override;
};

}  // namespace vyk
