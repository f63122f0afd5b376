#pragma once

#include <cstdint>

namespace vyk {

// Width and height in pixels (screen, render target, texture and image sizes).
struct dimension2du {
    uint32_t width = 0;
    uint32_t height = 0;

    constexpr dimension2du() = default;
    constexpr dimension2du(uint32_t widthValue, uint32_t heightValue)
        : width(widthValue), height(heightValue) {}

    constexpr bool operator==(const dimension2du& other) const = default;
};

// An integer 2D position in render-target pixels.
struct vector2di {
    int32_t x = 0;
    int32_t y = 0;

    constexpr vector2di() = default;
    constexpr vector2di(int32_t xValue, int32_t yValue) : x(xValue), y(yValue) {}

    constexpr bool operator==(const vector2di& other) const = default;
};

// A user clip plane a*x + b*y + c*z + d = 0.
struct ClipPlane {
    float a = 0.0f;
    float b = 0.0f;
    float c = 0.0f;
    float d = 0.0f;

    constexpr bool operator==(const ClipPlane& other) const = default;
};

// The kind of a video driver; also the device's creation parameter that selects one. The
// numbers are fixed: saved settings and command lines carry them.
enum DriverType : uint32_t {
    kDriverNull = 0,
    kDriverDirect3D8 = 1,
    kDriverDirect3D9 = 2,
    kDriverOpenGL = 3,
    // Known so that a request for them can be refused by number.
    kDriverOpenGLES1 = 4,
    kDriverOpenGLES2 = 5,
};

// The fixed name of a driver type: "Null Device", "Direct3D 8.1", "Direct3D 9.0"; for OpenGL
// the prefix "OpenGL " that the driver completes with its version text. Any other type: an
// empty text. Never null.
const char16_t* getDriverTypeName(uint32_t type);

// Index of the seven transforms a driver keeps.
enum TransformState : uint32_t {
    kTransformView = 0,
    // In 2D mode this alone is the model-view transform.
    kTransformWorld = 1,
    kTransformProjection = 2,
    kTransformTexture0 = 3,
    kTransformTexture1 = 4,
    kTransformTexture2 = 5,
    kTransformTexture3 = 6,
};
inline constexpr uint32_t kTransformStateCount = 7;

// Driver features; each has an enable byte in the driver (setFeatureEnabled).
enum VideoFeature : uint32_t {
    kFeatureRenderToTarget = 0,
    kFeatureHardwareTransformLighting = 1,
    kFeatureMultitexture = 2,
    kFeatureBilinearFilter = 3,
    kFeatureMipMap = 4,
    kFeatureMipMapAutoUpdate = 5,
    kFeatureStencilBuffer = 6,
    kFeatureVertexShader1_1 = 7,
    kFeatureVertexShader2_0 = 8,
    kFeatureVertexShader3_0 = 9,
    kFeaturePixelShader1_1 = 10,
    kFeaturePixelShader1_2 = 11,
    kFeaturePixelShader1_3 = 12,
    kFeaturePixelShader1_4 = 13,
    kFeaturePixelShader2_0 = 14,
    kFeaturePixelShader3_0 = 15,
    kFeatureArbVertexProgram1 = 16,
    kFeatureArbFragmentProgram1 = 17,
    kFeatureArbGlsl = 18,
    kFeatureHlsl = 19,
    kFeatureTextureNonSquare = 20,
    kFeatureTextureNonPowerOfTwo = 21,
    kFeatureFrameBufferObject = 22,
    kFeatureVertexBufferObject = 23,
    kFeatureMultisample = 24,
    kFeatureColorMask = 25,
};
inline constexpr uint32_t kVideoFeatureCount = 26;

// Bit flags of setTextureCreationFlag.
enum TextureCreationFlag : uint32_t {
    // 24- and 32-bit images become 16-bit textures. Excludes kTextureAlways32Bit.
    kTextureAlways16Bit = 1,
    // 16-bit images become A8R8G8B8 textures. Excludes kTextureAlways16Bit.
    kTextureAlways32Bit = 2,
    kTextureCreateMipMaps = 4,
    // Images with alpha become textures without alpha.
    kTextureNoAlphaChannel = 8,
    // The texture keeps no copy of its source image after the upload.
    kTextureReleaseImage = 16,
};

// Frame-buffer targets of setRenderTarget by kind.
enum RenderTargetKind : uint32_t {
    kRenderTargetFrameBuffer = 0,
    // Refused: textures are selected through setRenderTarget by texture.
    kRenderTargetRenderTexture = 1,
    kRenderTargetMultiRenderTextures = 2,
    kRenderTargetStereoRightBuffer = 3,
    kRenderTargetStereoBothBuffers = 4,
    // kRenderTargetAuxBuffer0 + n selects auxiliary buffer n.
    kRenderTargetAuxBuffer0 = 5,
};

// Primitive types of drawVertexPrimitiveList.
enum PrimitiveType : uint32_t {
    kPrimitivePoints = 0,
    kPrimitiveLineStrip = 1,
    kPrimitiveLineLoop = 2,
    kPrimitiveLines = 3,
    kPrimitiveTriangleStrip = 4,
    kPrimitiveTriangleFan = 5,
    kPrimitiveTriangles = 6,
    kPrimitiveQuadStrip = 7,
    kPrimitiveQuads = 8,
    kPrimitivePolygon = 9,
    kPrimitivePointSprites = 10,
};

// How many vertices (or indices) primitiveCount primitives of the type cover: points n, line
// strip n + 1, lines 2n, triangles 3n, and so on. 0 for an unknown type. Computed in 64 bits
// so a huge count cannot wrap into a small one.
uint64_t getPrimitiveElementCount(uint32_t primitiveType, uint32_t primitiveCount);

enum IndexType : uint32_t {
    kIndex16Bit = 0,
    kIndex32Bit = 1,
};

// Bytes per index: 2 or 4; 0 for an unknown type.
uint32_t getIndexSize(uint32_t indexType);

// Compilation targets of high-level shader programs (drivers without such programs ignore them).
enum VertexShaderTarget : uint32_t {
    kVertexShader1_1 = 0,
    kVertexShader2_0 = 1,
    kVertexShader2_a = 2,
    kVertexShader3_0 = 3,
};

enum PixelShaderTarget : uint32_t {
    kPixelShader1_1 = 0,
    kPixelShader1_2 = 1,
    kPixelShader1_3 = 2,
    kPixelShader1_4 = 3,
    kPixelShader2_0 = 4,
    kPixelShader2_a = 5,
    kPixelShader2_b = 6,
    kPixelShader3_0 = 7,
};

}  // namespace vyk
