#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/NameRegistry.h"
#include "engine/video/ImageLoader.h"
#include "engine/video/PixelFormat.h"

namespace vyk {

class CImage;
class IReadFile;
class IWriteFile;

// Shared by the PNG and JPEG codecs.

// Logged by a decoder that refuses a header's width or height.
inline constexpr const char* kImageTooLargeText = "Image width or height above 16384";
static_assert(kMaxImageSide == 16384, "kImageTooLargeText names the limit");

// Logs text followed by the file's name at error level.
void logCodecError(const char* text, IReadFile* file);
void logCodecError(const char* text, IWriteFile* file);
// Logs prefix followed by a library's message at error level.
void logLibraryError(const char* prefix, const char* message);

// A new image whose buffer holds width x height pixels of format, or null when it cannot be
// allocated or a side lies outside 1..kMaxImageSide.
CImage* createCodecImage(const NameKey& name, PixelFormat format, uint32_t width, uint32_t height);

}  // namespace vyk
