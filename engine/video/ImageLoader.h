#pragma once

#include <cstdint>

#include "engine/core/NameRegistry.h"
#include "engine/core/RefCounted.h"
#include "engine/core/String.h"

namespace vyk {

class CImage;
class IReadFile;
class IWriteFile;

// Largest width and height a decoder accepts. Sizes come from file headers, so a bigger claim
// is refused before anything is allocated; at 4 bytes per pixel the largest image is 1 GiB,
// which keeps every byte count inside the signed 32-bit fields of CImage.
inline constexpr int32_t kMaxImageSide = 16384;

// True when width and height lie in 1..kMaxImageSide.
bool isImageSideAcceptable(int64_t width, int64_t height);

// Turns one image file format into CImage objects. Loaders keep no state between calls.
class IImageLoader : public IRefCounted {
public:
    // extension is already lower-cased.
    virtual bool acceptsExtension(const stringw& extension) = 0;
    // Looks at the bytes from the file's current position on.
    virtual bool probe(IReadFile* file) = 0;
    // A new image (one reference for the caller) or null, with an error line logged.
    virtual CImage* load(IReadFile* file, const NameKey& name) = 0;
};

// Writes CImage objects in one file format.
class IImageWriter : public IRefCounted {
public:
    virtual bool acceptsFileName(const stringw& fileName) = 0;
    // parameter is format specific (the JPEG quality); false when nothing usable was written.
    virtual bool write(IWriteFile* file, const CImage* image, uint32_t parameter) = 0;
};

}  // namespace vyk
