#pragma once

#include <cstdint>

#include "engine/core/Array.h"
#include "engine/core/Color.h"
#include "engine/core/Rect.h"
#include "engine/core/RefCounted.h"
#include "engine/core/String.h"
#include "engine/core/Vector.h"
#include "engine/video/PixelFormat.h"
#include "engine/video/VertexTypes.h"
#include "engine/video/VideoTypes.h"

namespace vyk {

class CImage;
class CQuadBatch2D;
class IMaterialRenderer;
class IMeshBuffer;
class IShaderProgramServices;
class ITexture;
class Material;
class Matrix4;
class PropertyCollection;

enum LightType : uint32_t {
    kLightPoint = 0,
    kLightSpot = 1,
    kLightDirectional = 2,
};

// One dynamic light.
struct DynamicLight {
    colorf ambientColor{0.0f, 0.0f, 0.0f, 1.0f};
    colorf diffuseColor{1.0f, 1.0f, 1.0f, 1.0f};
    colorf specularColor{1.0f, 1.0f, 1.0f, 1.0f};
    // Constant, linear and quadratic attenuation.
    vector3d attenuation{1.0f, 0.0f, 0.0f};
    // The Direct3D drivers use it as the range.
    float radius = 100.0f;
    // Degrees.
    float outerCone = 45.0f;
    float innerCone = 0.0f;
    // The spot exponent.
    float falloff = 2.0f;
    uint32_t reserved = 0;
    uint32_t type = kLightPoint;
    vector3d position;
    vector3d direction{0.0f, 0.0f, 1.0f};
};

// Native handles of the drawing window: the OpenGL driver fills the first three with its
// device context, rendering context and window; the rest stay null.
struct VideoWindowData {
    void* words[5] = {};
};

// The one drawing interface of the engine. Drivers are created with one reference, which the
// device holds. Sizes are in pixels; rectangles exclude x2 and y2; positions are render-target
// pixels with y downwards. A result documented as owned carries one reference for the caller.
class IVideoDriver : public virtual IRefCounted {
public:
    ~IVideoDriver() override = default;

    // Starts a frame; false means the frame is skipped. The two pointers are not read.
    virtual bool beginScene(bool clearBackBuffer, bool clearZBuffer, color clearColor,
                            void* reserved1 = nullptr, void* reserved2 = nullptr) = 0;
    // Finishes and presents the frame and feeds the frame counter.
    virtual bool endScene() = 0;
    // True when the feature is enabled and available.
    virtual bool queryFeature(VideoFeature feature) const = 0;
    virtual void setFeatureEnabled(VideoFeature feature, bool enabled) = 0;
    // Switch the render states to 3D or 2D drawing with the current material.
    virtual bool setRenderStates3DMode() = 0;
    virtual bool setRenderStates2DMode() = 0;
    virtual void setTransform(TransformState state, const Matrix4& matrix) = 0;
    virtual const Matrix4& getTransform(TransformState state) const = 0;
    // Keeps a copy as the current material; it takes effect at the next draw or mode switch.
    virtual void setMaterial(const Material& material) = 0;
    // Owned; null for a null image.
    virtual ITexture* addTexture(CImage* image) = 0;
    // Owned; a texture of a new image of that size and format, pixels not initialised.
    virtual ITexture* addTexture(const dimension2du& size, PixelFormat format) = 0;
    // Owned, or null when the driver cannot draw into textures.
    virtual ITexture* addRenderTargetTexture(const dimension2du& size, PixelFormat format) = 0;
    // The colour of the pixel at position becomes transparent.
    virtual void makeColorKeyTexture(ITexture* texture, vector2di colorKeyPixelPosition) = 0;
    // Pixels of the key colour become transparent, all others opaque.
    virtual void makeColorKeyTexture(ITexture* texture, color key) = 0;
    virtual bool setRenderTarget(RenderTargetKind target, bool clearBackBuffer, bool clearZBuffer,
                                 color clearColor) = 0;
    // A null texture selects the frame buffer.
    virtual bool setRenderTarget(ITexture* texture, bool clearBackBuffer, bool clearZBuffer,
                                 color clearColor) = 0;
    // Clipped to the render target.
    virtual void setViewPort(const recti& area) = 0;
    virtual const recti& getViewPort() const = 0;
    // Owned, or null: the driver's texture made from the image.
    virtual ITexture* createDeviceTexture(CImage* image) = 0;
    // The size of the texture createDeviceTexture makes for an image of imageSize, without making
    // it; (0, 0) when the driver cannot tell ahead.
    virtual dimension2du getTextureSizeFor(const dimension2du& imageSize) const {
        (void)imageSize;
        return {};
    }
    // A null index list draws the vertices in order with the same element counts. The
    // primitive count must not exceed getMaximalPrimitiveCount.
    virtual void drawVertexPrimitiveList(const void* vertices, uint32_t vertexCount,
                                         const void* indexList, uint32_t primitiveCount,
                                         VertexType vertexType, IndexType indexType,
                                         PrimitiveType primitiveType) = 0;
    // drawVertexPrimitiveList with 16-bit indices and triangles.
    virtual void drawIndexedTriangleList(const Vertex3DTangents* vertices, uint32_t vertexCount,
                                         const uint16_t* indexList, uint32_t triangleCount) = 0;
    virtual void drawIndexedTriangleList(const Vertex3DTwoCoords* vertices, uint32_t vertexCount,
                                         const uint16_t* indexList, uint32_t triangleCount) = 0;
    virtual void drawIndexedTriangleList(const Vertex3D* vertices, uint32_t vertexCount,
                                         const uint16_t* indexList, uint32_t triangleCount) = 0;
    // drawVertexPrimitiveList with 16-bit indices and a triangle fan.
    virtual void drawIndexedTriangleFan(const Vertex3DTwoCoords* vertices, uint32_t vertexCount,
                                        const uint16_t* indexList, uint32_t triangleCount) = 0;
    virtual void drawIndexedTriangleFan(const Vertex3D* vertices, uint32_t vertexCount,
                                        const uint16_t* indexList, uint32_t triangleCount) = 0;
    // Stretched textured quad. colors: four corner colours, top-left, bottom-left,
    // bottom-right, top-right; null means all white.
    virtual void draw2DImage(ITexture* texture, const recti& destinationRect,
                             const recti& sourceRect, const recti* clipRect = nullptr,
                             const color* colors = nullptr,
                             bool useAlphaChannelOfTexture = false) = 0;
    // The source rects sourceRects[indices[i]] side by side from position; x advances by each
    // rect's width plus kerningWidth.
    virtual void draw2DImageBatch(ITexture* texture, vector2di position,
                                  const array<recti>& sourceRects, const array<int32_t>& indices,
                                  int32_t kerningWidth = 0, const recti* clipRect = nullptr,
                                  color tint = color(0xFFFFFFFFu),
                                  bool useAlphaChannelOfTexture = false) = 0;
    // Unscaled textured quad.
    virtual void draw2DImage(ITexture* texture, vector2di position, const recti& sourceRect,
                             const recti* clipRect = nullptr, color tint = color(0xFFFFFFFFu),
                             bool useAlphaChannelOfTexture = false) = 0;
    // The whole source image (getImageSize, not the padded texture size), white, no alpha.
    virtual void draw2DImage(ITexture* texture, vector2di position) = 0;
    virtual void draw2DRectangle(const recti& area, color topLeft, color topRight, color bottomLeft,
                                 color bottomRight, const recti* clipRect = nullptr) = 0;
    virtual void draw2DRectangle(color fill, const recti& area,
                                 const recti* clipRect = nullptr) = 0;
    virtual void draw2DLine(const vector2d& start, const vector2d& end,
                            color lineColor = color(0xFFFFFFFFu)) = 0;
    virtual void drawPixel(uint32_t x, uint32_t y, color pixelColor) = 0;
    // Regular polygon outline; its first vertex lies straight below the centre.
    virtual void draw2DPolygon(const vector2d& centre, float radius,
                               color lineColor = color(0xFFFFFFFFu), int32_t vertexCount = 10) = 0;
    // Adds a shadow volume given as triangles (three vertices each) to the stencil buffer.
    virtual void drawStencilShadowVolume(const vector3d* triangles, uint32_t vertexCount,
                                         bool zFail) = 0;
    // Shades the stencilled area with a gradient of the four corner colours.
    virtual void drawStencilShadow(bool clearStencilBuffer, color topLeft, color topRight,
                                   color bottomLeft, color bottomRight) = 0;
    virtual void drawMeshBuffer(const IMeshBuffer* meshBuffer) = 0;
    // Linear fog uses start and end, exponential fog (linearFog false) the density.
    virtual void setFog(color fogColor, bool linearFog, float start, float end, float density,
                        bool pixelFog, bool rangeFog) = 0;
    // The size of the back buffer.
    virtual const dimension2du& getScreenSize() const = 0;
    // The colour depth of the creation parameters.
    virtual uint32_t getColorBits() const = 0;
    // The format of the back buffer.
    virtual PixelFormat getColorFormat() const = 0;
    virtual const dimension2du& getCurrentRenderTargetSize() const = 0;
    virtual int32_t getFPS() const = 0;
    // Mode 0: primitives of the last frame; 1: primitives per second; other: all drawn.
    virtual uint32_t getPrimitiveCount(uint32_t mode = 0) const = 0;
    virtual void deleteAllDynamicLights() = 0;
    // The new light's index.
    virtual int32_t addDynamicLight(const DynamicLight& light) = 0;
    virtual uint32_t getMaximalDynamicLightAmount() const = 0;
    virtual uint32_t getDynamicLightCount() const = 0;
    virtual void turnLightOn(uint32_t index, bool on) = 0;
    // Null for an index at or beyond the light count.
    virtual const DynamicLight* getDynamicLight(uint32_t index) const = 0;
    virtual const char16_t* getName() const = 0;
    // The largest primitive count of one draw.
    virtual uint32_t getMaximalPrimitiveCount() const = 0;
    virtual void setTextureCreationFlag(TextureCreationFlag flag, bool enabled) = 0;
    virtual bool getTextureCreationFlag(TextureCreationFlag flag) const = 0;
    // Owned; an image over the data (adopted or copied, see CImage).
    virtual CImage* createImageFromData(PixelFormat format, const dimension2du& size, void* data,
                                        bool adoptData = false, bool deleteData = true) = 0;
    // The window's client area changed.
    virtual void OnResize(const dimension2du& size) = 0;
    // The table holds one reference to the renderer. Answers the material type, or -1 for a
    // null renderer. A null name takes the built-in name of the type, if any.
    virtual int32_t addMaterialRenderer(uint32_t materialType, IMaterialRenderer* renderer,
                                        const char* name = nullptr) = 0;
    // Null beyond the table and for placeholder entries.
    virtual IMaterialRenderer* getMaterialRenderer(uint32_t materialType) const = 0;
    virtual uint32_t getMaterialRendererCount() const = 0;
    // Null beyond the table.
    virtual const char* getMaterialRendererName(uint32_t materialType) const = 0;
    // Renames renderers added at run time only; the built-in types keep their names.
    virtual void setMaterialRendererName(uint32_t materialType, const char* name) = 0;
    // Owned; a new empty collection without owner. The argument is not read.
    virtual PropertyCollection* createPropertyCollection(void* unused) = 0;
    virtual void reservedHook(void* first, void* second) = 0;
    virtual const VideoWindowData& getVideoWindowData() const = 0;
    virtual DriverType getDriverType() const = 0;
    // Null when the driver has no shader materials.
    virtual IShaderProgramServices* getShaderProgramServices() = 0;
    // Not owned; ask for it at each use.
    virtual CQuadBatch2D* getQuadBatch2D() = 0;
    virtual void clearZBuffer() = 0;
    // Owned, or null: the screen contents.
    virtual CImage* createScreenShot() = 0;
    // False when the index is beyond the hardware's clip planes.
    virtual bool setClipPlane(uint32_t index, const ClipPlane& plane, bool enable = false) = 0;
    virtual void enableClipPlane(uint32_t index, bool enable) = 0;
    // In render-target pixels.
    virtual void setScissorRect(const recti& area) = 0;
    virtual void enableScissor(bool enable) = 0;
    virtual void setAmbientLight(const colorf& ambient) = 0;
    virtual string getVendorInfo() = 0;
    virtual int32_t getReservedValue() const = 0;
};

}  // namespace vyk
