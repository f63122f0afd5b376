/*
 * Holds the Direct3D drivers' device-independent rules as stateless functions. These map engine
 * pixel formats to Direct3D numbers and back, size textures, and translate material settings into
 * blend, write-mask, address, filter and alpha-reference values. They also choose presentation,
 * multisample and depth-stencil settings; chooseDepthFormat reaches the device only through its
 * callbacks. The box filters at the end build one mip level from the level above, and D3D9Texture
 * uses them along with the size and format tables.
 */
#include "engine/video/d3d9/Direct3DRules.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vyk::d3d {

// Only four engine formats have a texture format of their own. Every other value, A1R5G5B5
// included, gets A1R5G5B5.
uint32_t textureFormatForImage(PixelFormat format) {
    switch (format) {
        case A4R4G4B4:
            return kFormatA4R4G4B4;
        case R5G6B5:
            return kFormatR5G6B5;
        case R8G8B8:
            return kFormatR8G8B8;
        case A8R8G8B8:
            return kFormatA8R8G8B8;
        default:
            return kFormatA1R5G5B5;
    }
}

// There is no fallback here, unlike textureFormatForImage: unsupported formats give kFormatUnknown
// so that the caller can refuse the target.
uint32_t renderTargetFormat(PixelFormat format) {
    switch (format) {
        case A1R5G5B5:
            return kFormatA1R5G5B5;
        // Not a back-buffer format, but Direct3D takes it for render-target textures.
        case A4R4G4B4:
            return kFormatA4R4G4B4;
        case R5G6B5:
            return kFormatR5G6B5;
        case R8G8B8:
            return kFormatR8G8B8;
        case A8R8G8B8:
            return kFormatA8R8G8B8;
        case R16F:
            return kFormatR16F;
        case G16R16F:
            return kFormatG16R16F;
        case A16B16G16R16F:
            return kFormatA16B16G16R16F;
        case R32F:
            return kFormatR32F;
        case G32R32F:
            return kFormatG32R32F;
        case A32B32G32R32F:
            return kFormatA32B32G32R32F;
        default:
            return kFormatUnknown;
    }
}

// X8R8G8B8 and A8B8G8R8 are both reported as A8R8G8B8. Unmatched formats, X1R5G5B5 included,
// become A1R5G5B5.
PixelFormat fromD3D9Format(uint32_t format) {
    switch (format) {
        case kFormatA4R4G4B4:
            return A4R4G4B4;
        case kFormatR5G6B5:
            return R5G6B5;
        case kFormatR8G8B8:
            return R8G8B8;
        case kFormatA8R8G8B8:
        case kFormatX8R8G8B8:
        case kFormatA8B8G8R8:
            return A8R8G8B8;
        case kFormatR16F:
            return R16F;
        case kFormatG16R16F:
            return G16R16F;
        case kFormatA16B16G16R16F:
            return A16B16G16R16F;
        case kFormatR32F:
            return R32F;
        case kFormatG32R32F:
            return G32R32F;
        case kFormatA32B32G32R32F:
            return A32B32G32R32F;
        default:
            return A1R5G5B5;
    }
}

// Float and depth formats return 0, so any pitch computed from them is 0.
uint32_t bytesPerPixel(uint32_t format) {
    switch (format) {
        case kFormatR8G8B8:
            return 3;
        case kFormatA8R8G8B8:
        case kFormatX8R8G8B8:
        case kFormatA8B8G8R8:
            return 4;
        case kFormatR5G6B5:
        case kFormatX1R5G5B5:
        case kFormatA1R5G5B5:
        case kFormatA4R4G4B4:
            return 2;
        default:
            return 0;
    }
}

// An unknown format is flagged by a bytes-per-pixel of 0, not by a distinct colour format.
D3D8TextureFormat fromD3D8Format(uint32_t format) {
    switch (format) {
        case kFormatA8R8G8B8:
        case kFormatX8R8G8B8:
            return {A8R8G8B8, 4};
        case kFormatR8G8B8:
            return {R8G8B8, 3};
        case kFormatR5G6B5:
            return {R5G6B5, 2};
        case kFormatX1R5G5B5:
        case kFormatA1R5G5B5:
            return {A1R5G5B5, 2};
        case kFormatA4R4G4B4:
            return {A4R4G4B4, 2};
        default:
            return {A1R5G5B5, 0};
    }
}

namespace {

// Returns the smallest power of two not below value, and 0 gives 1. For example, 300 gives 512.
// The 0x80000000 stop keeps the shift from wrapping to 0 and looping forever on values above 2^31.
uint32_t nextPowerOfTwo(uint32_t value) {
    uint32_t result = 1;
    while (result < value && result < 0x80000000u)
        result <<= 1;
    return result;
}

}  // namespace

// The steps run in this order: round each side up, square to the longer side, then cap. Example:
// 300 x 100 with neither feature and maxSide 256 gives 512 x 128, then 512 x 512, then 256 x 256.
dimension2du chooseTextureSize(const dimension2du& imageSize, bool nonPowerOfTwo, bool nonSquare,
                               uint32_t maxSide) {
    dimension2du size = imageSize;
    if (!nonPowerOfTwo) size = {nextPowerOfTwo(size.width), nextPowerOfTwo(size.height)};
    if (!nonSquare) {
        const uint32_t side = std::max(size.width, size.height);
        size = {side, side};
    }
    if (maxSide != 0) size = {std::min(size.width, maxSide), std::min(size.height, maxSide)};
    return size;
}

// The table is indexed by engine code and holds the Direct3D number. So engine code 2 gives 9
// (destination colour) and 4 gives 3 (source colour). Codes 11 and above give 0.
uint32_t toD3DBlend(uint32_t factor) {
    // Direct3D: zero 1, one 2, source colour 3, one minus source colour 4, source alpha 5, one
    // minus source alpha 6, destination alpha 7, one minus destination alpha 8, destination
    // colour 9, one minus destination colour 10, source alpha saturated 11.
    static constexpr uint32_t kTable[] = {1, 2, 9, 10, 3, 4, 5, 6, 7, 8, 11};
    return factor < std::size(kTable) ? kTable[factor] : 0;
}

uint32_t vertexSizeOfType(uint32_t vertexType) {
    switch (vertexType) {
        case 1:
            return 32;
        case 2:
            return 36;
        case 3:
            return 44;
        case 4:
            return 60;
        default:
            return 24;
    }
}

uint32_t alphaReference(float typeParameter) {
    const float scaled = std::floor(typeParameter * 255.0f);
    // NaN and negative parameters fall back to the default reference like 0 does.
    if (!(scaled > 0.0f)) return 127;
    return scaled >= 255.0f ? 255u : static_cast<uint32_t>(scaled);
}

// The material mask keeps alpha in bit 1, while Direct3D keeps it in bit 8, so every bit moves.
// Material 1 gives 8, material 2 gives 1, and 0x0F stays 0x0F.
uint32_t colorWriteMask(uint8_t materialMask) {
    uint32_t mask = 0;
    if (materialMask & 2) mask |= 1;
    if (materialMask & 4) mask |= 2;
    if (materialMask & 8) mask |= 4;
    if (materialMask & 1) mask |= 8;
    return mask;
}

// Wrap modes 1 and 2 both clamp, 3 uses the border and 4 mirrors. Any other value wraps.
uint32_t addressMode(uint8_t wrapMode) {
    switch (wrapMode) {
        case 1:
        case 2:
            return 3;
        case 3:
            return 4;
        case 4:
            return 2;
        default:
            return 1;
    }
}

// With no filtering at all the defaults stay in place. Otherwise each direction is linear, or
// anisotropic when its flag is set and anisotropic is non-zero. Example: anisotropic 16, only the
// minification flag set and maxAnisotropy 8 give linear, anisotropic, point mip and anisotropy 8.
FilterChoice chooseFilters(bool bilinear, bool trilinear, uint8_t anisotropic,
                           bool anisotropicMagnification, bool anisotropicMinification,
                           uint32_t maxAnisotropy) {
    FilterChoice choice;
    if (!bilinear && !trilinear && anisotropic == 0) return choice;
    const bool magnification = anisotropicMagnification && anisotropic > 0;
    const bool minification = anisotropicMinification && anisotropic > 0;
    choice.magnification = magnification ? 3 : 2;
    choice.minification = minification ? 3 : 2;
    choice.mip = trilinear ? 2 : 1;
    if (magnification || minification)
        choice.anisotropy = std::min<uint32_t>(anisotropic, maxAnisotropy);
    return choice;
}

// Ids not listed return nullptr.
const char* knownVendorName(uint16_t vendorId) {
    switch (vendorId) {
        case 0x1002:
            return "ATI Technologies Inc.";
        case 0x102B:
            return "Matrox Electronic Systems Ltd.";
        case 0x10DE:
            return "NVIDIA Corporation";
        case 0x121A:
            return "3dfx Interactive Inc";
        case 0x5333:
            return "S3 Graphics Co., Ltd.";
        case 0x8086:
            return "Intel Corporation";
        default:
            return nullptr;
    }
}

// Example: requested 8 with lowest 2 gives 8 down to 2, and requested 20 starts at 16. The value >
// 0 test stops at 1 when lowest is 0, where decrementing an unsigned 0 would wrap.
std::vector<uint32_t> antiAliasCandidates(uint32_t requested, uint32_t lowest) {
    std::vector<uint32_t> candidates;
    for (uint32_t value = std::min(requested, 16u); value >= lowest && value > 0; --value)
        candidates.push_back(value);
    return candidates;
}

// Windowed mode leaves the back-buffer size at 0 x 0 and takes displayFormat. Any colour depth
// other than 32, 24 included, gives R5G6B5.
PresentationChoice choosePresentation(bool fullscreen, const dimension2du& screenSize,
                                      uint32_t colorBits, bool vsync, uint32_t displayFormat) {
    PresentationChoice choice;
    choice.windowed = !fullscreen;
    choice.waitForVerticalBlank = vsync;
    if (fullscreen) {
        choice.backBufferWidth = screenSize.width;
        choice.backBufferHeight = screenSize.height;
        choice.backBufferFormat = colorBits == 32 ? kFormatX8R8G8B8 : kFormatR5G6B5;
    } else {
        choice.backBufferFormat = displayFormat;
    }
    return choice;
}

// matches is asked only after D24S8 is accepted; D24X4S4 and D15S1 are taken unchecked. Example:
// stencil wanted and D24S8 accepted but not matching gives a warning, turns stencil off, and then
// tries D32, D24X8 and D16.
DepthChoice chooseDepthFormat(bool stencilWanted, const std::function<bool(uint32_t)>& accepted,
                              const std::function<bool()>& matches) {
    DepthChoice choice;
    choice.stencil = stencilWanted;
    if (stencilWanted) {
        if (accepted(kFormatD24S8)) {
            choice.format = kFormatD24S8;
            if (!matches()) {
                choice.warnings.push_back(
                    "Depth-stencil format is not compatible with display format, disabling "
                    "stencil buffer.");
                choice.stencil = false;
            }
        } else if (accepted(kFormatD24X4S4)) {
            choice.format = kFormatD24X4S4;
        } else if (accepted(kFormatD15S1)) {
            choice.format = kFormatD15S1;
        } else {
            choice.warnings.push_back(
                "Device does not support stencilbuffer, disabling stencil buffer.");
            choice.stencil = false;
        }
    }
    if (!choice.stencil) {
        choice.format = kFormatUnknown;
        for (uint32_t format : {kFormatD32, kFormatD24X8, kFormatD16}) {
            if (accepted(format)) {
                choice.format = format;
                break;
            }
        }
        if (choice.format == kFormatUnknown)
            choice.warnings.push_back("Device does not support required depth buffer.");
    }
    return choice;
}

namespace {

// Reads the pixel at (x, y) of the upper level, clamped to its size.
template <typename Pixel>
Pixel upperPixel(const uint8_t* upper, uint32_t pitch, uint32_t width, uint32_t height, uint32_t x,
                 uint32_t y) {
    // width and height must be above 0, or width - 1 wraps; boxFilter returns early for empty
    // levels. memcpy makes no alignment assumption about the row address.
    x = std::min(x, width - 1);
    y = std::min(y, height - 1);
    Pixel value;
    std::memcpy(&value,
                upper + static_cast<size_t>(y) * pitch + static_cast<size_t>(x) * sizeof(Pixel),
                sizeof value);
    return value;
}

template <typename Pixel, typename Average>
void boxFilter(const uint8_t* upper, uint32_t upperPitch, uint32_t upperWidth, uint32_t upperHeight,
               uint8_t* lower, uint32_t lowerPitch, uint32_t lowerWidth, uint32_t lowerHeight,
               Average average) {
    // Each lower pixel (x, y) averages the upper 2 x 2 block at (2x, 2y). For an upper 4 x 2 and a
    // lower 2 x 1, pixel (1, 0) reads (2,0), (3,0), (2,1) and (3,1). A 1 x 1 upper level clamps
    // all four reads to (0, 0).
    if (upperWidth == 0 || upperHeight == 0) return;
    for (uint32_t y = 0; y < lowerHeight; ++y) {
        uint8_t* row = lower + static_cast<size_t>(y) * lowerPitch;
        for (uint32_t x = 0; x < lowerWidth; ++x) {
            const Pixel quad[4] = {
                upperPixel<Pixel>(upper, upperPitch, upperWidth, upperHeight, 2 * x, 2 * y),
                upperPixel<Pixel>(upper, upperPitch, upperWidth, upperHeight, 2 * x + 1, 2 * y),
                upperPixel<Pixel>(upper, upperPitch, upperWidth, upperHeight, 2 * x, 2 * y + 1),
                upperPixel<Pixel>(upper, upperPitch, upperWidth, upperHeight, 2 * x + 1,
                                  2 * y + 1)};
            const Pixel result = average(quad);
            std::memcpy(row + static_cast<size_t>(x) * sizeof(Pixel), &result, sizeof result);
        }
    }
}

}  // namespace

void boxFilter32(const uint8_t* upper, uint32_t upperPitch, uint32_t upperWidth,
                 uint32_t upperHeight, uint8_t* lower, uint32_t lowerPitch, uint32_t lowerWidth,
                 uint32_t lowerHeight) {
    // Each byte is summed and divided by 4 on its own, so a sum of up to 1020 never carries into
    // the next channel. Bytes 255, 255, 0 and 0 give 127.
    boxFilter<uint32_t>(upper, upperPitch, upperWidth, upperHeight, lower, lowerPitch, lowerWidth,
                        lowerHeight, [](const uint32_t* quad) {
                            uint32_t result = 0;
                            for (uint32_t shift = 0; shift < 32; shift += 8) {
                                uint32_t sum = 0;
                                for (int i = 0; i < 4; ++i)
                                    sum += (quad[i] >> shift) & 0xFF;
                                result |= (sum >> 2) << shift;
                            }
                            return result;
                        });
}

void boxFilter16(const uint8_t* upper, uint32_t upperPitch, uint32_t upperWidth,
                 uint32_t upperHeight, uint8_t* lower, uint32_t lowerPitch, uint32_t lowerWidth,
                 uint32_t lowerHeight, bool oneBitAlpha) {
    // With oneBitAlpha each 5-bit channel c widens to (c << 3) | (c >> 2), so 31 becomes 255. Each
    // set alpha bit adds 255: three set bits give 191, whose top bit keeps alpha, and two give
    // 127, which clears it. R5G6B5 channels are only shifted, so 31 becomes 248.
    boxFilter<uint16_t>(
        upper, upperPitch, upperWidth, upperHeight, lower, lowerPitch, lowerWidth, lowerHeight,
        [oneBitAlpha](const uint16_t* quad) {
            uint32_t a = 0, r = 0, g = 0, b = 0;
            for (int i = 0; i < 4; ++i) {
                const uint32_t p = quad[i];
                if (oneBitAlpha) {
                    a += (p & 0x8000) ? 0xFF : 0;
                    const uint32_t cr = (p >> 10) & 0x1F, cg = (p >> 5) & 0x1F, cb = p & 0x1F;
                    r += (cr << 3) | (cr >> 2);
                    g += (cg << 3) | (cg >> 2);
                    b += (cb << 3) | (cb >> 2);
                } else {
                    a += 0xFF;
                    r += ((p >> 11) & 0x1F) << 3;
                    g += ((p >> 5) & 0x3F) << 2;
                    b += (p & 0x1F) << 3;
                }
            }
            a >>= 2, r >>= 2, g >>= 2, b >>= 2;
            if (oneBitAlpha)
                return static_cast<uint16_t>(((a >> 7) << 15) | ((r >> 3) << 10) | ((g >> 3) << 5) |
                                             (b >> 3));
            return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
        });
}

void boxFilter1555(const uint8_t* upper, uint32_t upperPitch, uint32_t upperWidth,
                   uint32_t upperHeight, uint8_t* lower, uint32_t lowerPitch, uint32_t lowerWidth,
                   uint32_t lowerHeight) {
    // Raw 5-bit sums are truncated, so red values 31, 31, 31 and 30 give 123 / 4 = 30.
    boxFilter<uint16_t>(upper, upperPitch, upperWidth, upperHeight, lower, lowerPitch, lowerWidth,
                        lowerHeight, [](const uint16_t* quad) {
                            uint32_t r = 0, g = 0, b = 0;
                            bool alpha = true;
                            for (int i = 0; i < 4; ++i) {
                                r += (quad[i] >> 10) & 0x1F;
                                g += (quad[i] >> 5) & 0x1F;
                                b += quad[i] & 0x1F;
                                alpha = alpha && (quad[i] & 0x8000);
                            }
                            return static_cast<uint16_t>((alpha ? 0x8000 : 0) | ((r / 4) << 10) |
                                                         ((g / 4) << 5) | (b / 4));
                        });
}

}  // namespace vyk::d3d
