#pragma once

#include "engine/video/ImageLoader.h"

namespace vyk {

// A JPEG colour stream and a JPEG alpha stream (alpha in its red channel) behind a 12-byte
// header that starts with "AGPJ". Extension "jpga"; probe: the first four bytes.
class CImageLoaderJPGA : public IImageLoader {
public:
    bool acceptsExtension(const stringw& extension) override;
    bool probe(IReadFile* file) override;
    // An A8R8G8B8 image, or null when the header is malformed, either part does not decode or
    // the two parts differ in size.
    CImage* load(IReadFile* file, const NameKey& name) override;
};

}  // namespace vyk
