#pragma once

#include <cstdint>

#include "engine/core/Array.h"
#include "engine/core/EventListener.h"
#include "engine/core/NameRegistry.h"
#include "engine/video/VideoTypes.h"

namespace vyk {

class CImage;
class IImageLoader;
class IImageWriter;
class IReadFile;
class IWriteFile;

// Turns image files into CImage objects and images back into files. Holds the JPEG, jpga, PNG
// and vimg loaders and the JPEG and PNG writers, in that order.
class CImageLoaderRegistry : public CEventListener {
public:
    CImageLoaderRegistry();
    ~CImageLoaderRegistry() override;
    CImageLoaderRegistry(const CImageLoaderRegistry&) = delete;
    CImageLoaderRegistry& operator=(const CImageLoaderRegistry&) = delete;

    // Tries the loaders that accept the file name's (lower-cased) extension, then every loader
    // whose probe recognises the content. A new image (one reference for the caller) or null.
    CImage* loadImage(IReadFile* file, const NameKey& name);
    // Hands the image to each writer that accepts the file name until one succeeds. The
    // parameter defaults to 100 (the JPEG quality) when null.
    bool writeImage(const CImage* image, IWriteFile* file, const uint32_t* parameter);
    // The width and height a PNG file's header gives, read without decoding; false for a file
    // of another kind or a damaged header. The file is left where the header ends.
    static bool readImageSize(IReadFile* file, dimension2du& size);

    uint32_t getLoaderCount() const { return m_loaders.size(); }
    uint32_t getWriterCount() const { return m_writers.size(); }

private:
    // One reference per element.
    array<IImageLoader*> m_loaders;
    array<IImageWriter*> m_writers;
};

// The registry of the process-wide engine services, created and installed there on the first
// call. Main thread only, like the services themselves.
CImageLoaderRegistry* getImageLoaderRegistry();

}  // namespace vyk
