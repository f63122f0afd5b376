#pragma once

// One 2D scene drawn the same way by the OpenGL driver (on Linux, where it writes the reference
// image) and by the Direct3D drivers (under Wine, where the reference is compared), made of the
// demo atlas's images.

#include <cstdint>
#include <string>

#include "engine/core/RefCounted.h"
#include "engine/video/Image.h"

namespace vyk {
class ITexture;
class IVideoDriver;
}  // namespace vyk

namespace vyk::test {

inline constexpr int32_t kSceneWidth = 192;
inline constexpr int32_t kSceneHeight = 144;
inline constexpr uint32_t kSceneClearColor = 0xFF203040u;

// Draws the scene between the caller's beginScene (cleared to kSceneClearColor) and endScene.
// atlas is the demo atlas image's texture.
void drawReferenceScene(IVideoDriver* driver, ITexture* atlas);

// A raw image file: "VRAW", width and height (u32, little-endian), then ARGB pixels.
bool writeRawImage(const std::string& path, const CImage& image);
// Null when the file is missing or malformed.
RefPtr<CImage> readRawImage(const std::string& path);

// The folder the reference files go to (VYK_D3D_REFERENCE_DIR, else "reference").
std::string referenceDirectory();

// Pixels whose channels differ by more than tolerance; sizes must match (else all pixels).
uint32_t countDifferentPixels(const CImage& actual, const CImage& expected, int32_t tolerance);

}  // namespace vyk::test
