#pragma once

#include "engine/video/ImageLoader.h"

namespace vyk {

// The engine's container of a colour part and an optional alpha part (raw, PNG or JPEG each),
// followed by a 24-byte footer that ends in "GMIV". Extension "vimg"; probe: the last four bytes.
class CImageLoaderVIMG : public IImageLoader {
public:
    bool acceptsExtension(const stringw& extension) override;
    bool probe(IReadFile* file) override;
    // The colour part with the alpha part merged in when the target format has alpha, converted
    // to the footer's target format. Null for a malformed file or a colour part that does not
    // decode; an alpha part that does not decode or does not match leaves the colour image.
    CImage* load(IReadFile* file, const NameKey& name) override;
};

}  // namespace vyk
