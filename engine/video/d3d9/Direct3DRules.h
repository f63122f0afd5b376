#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/video/PixelFormat.h"
#include "engine/video/VideoTypes.h"

namespace vyk::d3d {

// The rules of the Direct3D drivers that need no device, kept apart so they are tested on every
// platform. Format and blend numbers are Direct3D's own values (the same in versions 8 and 9).

enum Format : uint32_t {
    kFormatUnknown = 0,
    kFormatR8G8B8 = 20,
    kFormatA8R8G8B8 = 21,
    kFormatX8R8G8B8 = 22,
    kFormatR5G6B5 = 23,
    kFormatX1R5G5B5 = 24,
    kFormatA1R5G5B5 = 25,
    kFormatA4R4G4B4 = 26,
    kFormatA8B8G8R8 = 32,
    kFormatD16 = 80,
    kFormatD32 = 71,
    kFormatD15S1 = 73,
    kFormatD24S8 = 75,
    kFormatD24X8 = 77,
    kFormatD24X4S4 = 79,
    kFormatR16F = 111,
    kFormatG16R16F = 112,
    kFormatA16B16G16R16F = 113,
    kFormatR32F = 114,
    kFormatG32R32F = 115,
    kFormatA32B32G32R32F = 116,
};

// The Direct3D format of a texture made from an image whose texture colour format is given.
uint32_t textureFormatForImage(PixelFormat format);
// The Direct3D format of a render-target texture; kFormatUnknown when there is none.
uint32_t renderTargetFormat(PixelFormat format);
// The engine colour format of a Direct3D 9 format (A1R5G5B5 for unknown ones).
PixelFormat fromD3D9Format(uint32_t format);
// Bytes per pixel of a Direct3D colour format; 0 for formats the drivers do not lock.
uint32_t bytesPerPixel(uint32_t format);

// The Direct3D 8 textures' labelling: colour format and bytes per pixel (R8G8B8 included).
struct D3D8TextureFormat {
    PixelFormat colorFormat;
    uint32_t bytesPerPixel;
};
D3D8TextureFormat fromD3D8Format(uint32_t format);

// Texture size for an image: powers of two unless nonPowerOfTwo, square unless nonSquare,
// each side capped by maxSide when that is not 0.
dimension2du chooseTextureSize(const dimension2du& imageSize, bool nonPowerOfTwo, bool nonSquare,
                               uint32_t maxSide);

// Direct3D blend factor of an engine blend factor code (0 for codes without one).
uint32_t toD3DBlend(uint32_t factor);
// Bytes per vertex of the drivers' vertex types; 24 for unknown types.
uint32_t vertexSizeOfType(uint32_t vertexType);
// Alpha reference of the alpha-channel material for its first parameter.
uint32_t alphaReference(float typeParameter);
// Direct3D colour write mask (red 1, green 2, blue 4, alpha 8) of the material colour mask.
uint32_t colorWriteMask(uint8_t materialMask);
// Direct3D texture address mode (wrap 1, mirror 2, clamp 3, border 4) of a layer wrap mode.
uint32_t addressMode(uint8_t wrapMode);
// Texture filters of a material layer (Direct3D filter numbers: none 0, point 1, linear 2,
// anisotropic 3); anisotropy is the maximum to set, 0 when no filter is anisotropic.
struct FilterChoice {
    uint32_t magnification = 1;
    uint32_t minification = 1;
    uint32_t mip = 0;
    uint32_t anisotropy = 0;
};
FilterChoice chooseFilters(bool bilinear, bool trilinear, uint8_t anisotropic,
                           bool anisotropicMagnification, bool anisotropicMinification,
                           uint32_t maxAnisotropy);
// The vendor text of a PCI vendor id.
const char* knownVendorName(uint16_t vendorId);

// Multisample counts to try, best first: the request capped at 16 down to lowest; empty when
// the request is below lowest (Direct3D 9 tries down to 1, Direct3D 8 down to 2).
std::vector<uint32_t> antiAliasCandidates(uint32_t requested, uint32_t lowest);

// The presentation choices that do not depend on the device.
struct PresentationChoice {
    uint32_t backBufferWidth = 0;
    uint32_t backBufferHeight = 0;
    uint32_t backBufferFormat = kFormatUnknown;
    bool windowed = true;
    // One vertical blank per presentation (else immediate).
    bool waitForVerticalBlank = false;
};
PresentationChoice choosePresentation(bool fullscreen, const dimension2du& screenSize,
                                      uint32_t colorBits, bool vsync, uint32_t displayFormat);

// The depth-stencil format of the automatic depth buffer. With a stencil buffer wanted: D24S8
// (given up with a warning when it does not match the back buffer), else D24X4S4, else D15S1;
// without one, or when the stencil was given up: D32, D24X8, D16. accepted tells whether the
// device takes a depth format, matches whether D24S8 goes with the back buffer.
struct DepthChoice {
    uint32_t format = kFormatUnknown;
    bool stencil = false;
    // Warnings to log, in order; the last one ends the choice when format stays unknown.
    std::vector<const char*> warnings;
};
DepthChoice chooseDepthFormat(bool stencilWanted, const std::function<bool(uint32_t)>& accepted,
                              const std::function<bool()>& matches);

// Box-filters one mip level from the level above. Coordinates of the upper level are clamped, so
// odd and non-square levels never read outside it.
void boxFilter32(const uint8_t* upper, uint32_t upperPitch, uint32_t upperWidth,
                 uint32_t upperHeight, uint8_t* lower, uint32_t lowerPitch, uint32_t lowerWidth,
                 uint32_t lowerHeight);
// 16-bit levels: A1R5G5B5 when oneBitAlpha, else R5G6B5. Channels are widened to 8 bits and
// averaged, so an alpha bit survives when at least three of the four pixels have it.
void boxFilter16(const uint8_t* upper, uint32_t upperPitch, uint32_t upperWidth,
                 uint32_t upperHeight, uint8_t* lower, uint32_t lowerPitch, uint32_t lowerWidth,
                 uint32_t lowerHeight, bool oneBitAlpha);
// Direct3D 8's A1R5G5B5 filter: 5-bit channels averaged directly, alpha only when all four have
// it.
void boxFilter1555(const uint8_t* upper, uint32_t upperPitch, uint32_t upperWidth,
                   uint32_t upperHeight, uint8_t* lower, uint32_t lowerPitch, uint32_t lowerWidth,
                   uint32_t lowerHeight);

}  // namespace vyk::d3d
