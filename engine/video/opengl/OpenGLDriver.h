#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Array.h"
#include "engine/core/Matrix4.h"
#include "engine/core/RefCounted.h"
#include "engine/core/String.h"
#include "engine/device/DeviceCreationParameters.h"
#include "engine/platform/GLContext.h"
#include "engine/platform/GLContextCandidates.h"
#include "engine/platform/PlatformBackend.h"
#include "engine/video/Material.h"
#include "engine/video/MaterialRenderer.h"
#include "engine/video/NullDriver.h"
#include "engine/video/Texture.h"
#include "engine/video/opengl/OpenGLExtensionHandler.h"

namespace vyk {

class IFileSystem;

// What the driver needs of its own textures: COpenGLTexture and its kin derive from this, so
// setActiveTexture can bind them. A texture answering driver type 3 without being one of
// these is refused like a foreign texture.
class IOpenGLTexture : public ITexture {
public:
    // 0 when the texture has no GL contents.
    virtual GLuint getOpenGLTextureName() const = 0;
};

enum OpenGLRenderMode : uint8_t {
    kRenderModeNone = 0,
    kRenderMode2D = 1,
    kRenderMode3D = 2,
};

// The candidates of buildGLContextCandidates for the parameters. Exposed for tests.
std::vector<GLContextCandidate> buildGLContextCandidates(
    const DeviceCreationParameters& parameters);

// The video driver of type 3: a fixed-function OpenGL 1.x driver on an SDL-made compatibility
// context. All GL work runs on the thread that made the driver, with its context current.
//
// The operations are defined in several files:
//   OpenGLDriver.cpp          creation, frames, render states, transforms, vertex lists,
//                             viewport, fog, renderer services, shader material creation
//   OpenGLDriverTextures.cpp  createDeviceTexture, addRenderTargetTexture, createDepthTexture,
//                             setRenderTarget (both), createScreenShot
//   OpenGLDriverDraw2D.cpp    draw2DImage (both), draw2DImageList, draw2DRectangle (both),
//                             draw2DLine, drawPixel, set2DImageStates
//   OpenGLDriverLights.cpp    lights, clip planes, stencil shadows
class COpenGLDriver : public CNullDriver, public IRendererServices {
public:
    // No GL work: initDriver makes the context. backend is held (one reference).
    COpenGLDriver(const DeviceCreationParameters& parameters, IFileSystem* fileSystem,
                  IPlatformBackend* backend);
    ~COpenGLDriver() override;

    // Makes the context on the backend's window and sets up the GL; false (with an error line)
    // when no context can be made.
    bool initDriver(const DeviceCreationParameters& parameters);

    // --- IVideoDriver (OpenGLDriver.cpp)
    bool beginScene(bool clearBackBuffer, bool clearZBuffer, color clearColor,
                    void* reserved1 = nullptr, void* reserved2 = nullptr) override;
    bool endScene() override;
    bool queryFeature(VideoFeature feature) const override;
    bool setRenderStates3DMode() override;
    bool setRenderStates2DMode() override;
    void setTransform(TransformState state, const Matrix4& matrix) override;
    void setMaterial(const Material& material) override;
    void setViewPort(const recti& area) override;
    void drawVertexPrimitiveList(const void* vertices, uint32_t vertexCount, const void* indexList,
                                 uint32_t primitiveCount, VertexType vertexType,
                                 IndexType indexType, PrimitiveType primitiveType) override;
    void setFog(color fogColor, bool linearFog, float start, float end, float density,
                bool pixelFog, bool rangeFog) override;
    PixelFormat getColorFormat() const override;
    // The render-target size while a texture is the target, else the screen size.
    const dimension2du& getCurrentRenderTargetSize() const override;
    const char16_t* getName() const override;
    uint32_t getMaximalPrimitiveCount() const override;
    void OnResize(const dimension2du& size) override;
    DriverType getDriverType() const override;
    IShaderProgramServices* getShaderProgramServices() override;
    void clearZBuffer() override;
    void setScissorRect(const recti& area) override;
    void enableScissor(bool enable) override;
    string getVendorInfo() override;

    // --- IVideoDriver (OpenGLDriverTextures.cpp)
    ITexture* createDeviceTexture(CImage* image) override;
    // Power-of-two and square as the features require.
    dimension2du getTextureSizeFor(const dimension2du& imageSize) const override;
    // An A8 image stays A8 where the base rule gives A8R8G8B8 and the GL can swizzle its
    // samples to white with the texture's alpha; otherwise the base rule.
    PixelFormat getBestTextureFormat(PixelFormat imageFormat) const override;
    // The GL lets a texture choose what its samples read as (texture swizzle).
    bool hasTextureSwizzle() const;
    ITexture* addRenderTargetTexture(const dimension2du& size, PixelFormat format) override;
    bool setRenderTarget(RenderTargetKind target, bool clearBackBuffer, bool clearZBuffer,
                         color clearColor) override;
    bool setRenderTarget(ITexture* texture, bool clearBackBuffer, bool clearZBuffer,
                         color clearColor) override;
    CImage* createScreenShot() override;

    // --- IVideoDriver (OpenGLDriverDraw2D.cpp, OpenGLDriverLights.cpp)
    void draw2DImage(ITexture* texture, const recti& destinationRect, const recti& sourceRect,
                     const recti* clipRect = nullptr, const color* colors = nullptr,
                     bool useAlphaChannelOfTexture = false) override;
    void draw2DImage(ITexture* texture, vector2di position, const recti& sourceRect,
                     const recti* clipRect = nullptr, color tint = color(0xFFFFFFFFu),
                     bool useAlphaChannelOfTexture = false) override;
    using CNullDriver::draw2DImage;
    void draw2DRectangle(const recti& area, color topLeft, color topRight, color bottomLeft,
                         color bottomRight, const recti* clipRect = nullptr) override;
    void draw2DRectangle(color fill, const recti& area, const recti* clipRect = nullptr) override;
    void draw2DLine(const vector2d& start, const vector2d& end,
                    color lineColor = color(0xFFFFFFFFu)) override;
    void drawPixel(uint32_t x, uint32_t y, color pixelColor) override;
    void drawStencilShadowVolume(const vector3d* triangles, uint32_t vertexCount,
                                 bool zFail) override;
    void drawStencilShadow(bool clearStencilBuffer, color topLeft, color topRight, color bottomLeft,
                           color bottomRight) override;
    void deleteAllDynamicLights() override;
    int32_t addDynamicLight(const DynamicLight& light) override;
    uint32_t getMaximalDynamicLightAmount() const override;
    void turnLightOn(uint32_t index, bool on) override;
    bool setClipPlane(uint32_t index, const ClipPlane& plane, bool enable = false) override;
    void enableClipPlane(uint32_t index, bool enable) override;
    void setAmbientLight(const colorf& ambient) override;

    // Added after the base driver's operations (OpenGLDriverDraw2D.cpp): the listed source
    // rects side by side from position.
    virtual void draw2DImageList(ITexture* texture, vector2di position,
                                 const array<recti>& sourceRects, const array<int32_t>& indices,
                                 const recti* clipRect, color tint, bool useAlphaChannelOfTexture);

    // --- IRendererServices (OpenGLDriver.cpp)
    void setBasicRenderStates(const Material& material, const Material& lastMaterial,
                              bool resetAllRenderStates) override;
    // ARB program local parameters, four floats per register.
    void setVertexShaderConstant(const float* data, int32_t startRegister,
                                 int32_t registerCount) override;
    bool setVertexShaderConstant(const char* name, const float* floats, int32_t count) override;
    void setPixelShaderConstant(const float* data, int32_t startRegister,
                                int32_t registerCount) override;
    // Named constants only exist on GLSL materials: logs and answers false.
    bool setPixelShaderConstant(const char* name, const float* floats, int32_t count) override;
    IVideoDriver* getVideoDriver() override;

    // --- IShaderProgramServices (OpenGLDriver.cpp): the new material type, or -1.
    int32_t addHighLevelShaderMaterial(const char* vertexProgram, const char* vertexEntryName,
                                       VertexShaderTarget vertexTarget, const char* pixelProgram,
                                       const char* pixelEntryName, PixelShaderTarget pixelTarget,
                                       IShaderCallback* callback, int32_t baseMaterial,
                                       int32_t userData) override;
    int32_t addShaderMaterial(const char* vertexProgram, const char* pixelProgram,
                              IShaderCallback* callback, int32_t baseMaterial,
                              int32_t userData) override;

    // --- For renderers and textures (OpenGLDriver.cpp)
    // Binds texture on unit (null turns texturing off there). False for a unit beyond the
    // hardware's or a texture of another driver (logged, texturing off on that unit).
    bool setActiveTexture(uint32_t unit, ITexture* texture);
    // Empties every unit from fromUnit on; the last unit touched stays selected.
    void disableTextures(uint32_t fromUnit = 0);
    // Selects a texture unit (no-op without multitexturing).
    void selectTextureUnit(uint32_t unit);
    void clearBuffers(bool backBuffer, bool zBuffer, bool stencilBuffer, color clearColor);
    // Always false: the GL error state is not read here, so callers never log.
    bool testGLError();
    // Re-sends a user clip plane of the table to the GL (in the current model-view space).
    void uploadClipPlane(uint32_t index);
    // The texture states of 2D images (OpenGLDriverDraw2D.cpp).
    void set2DImageStates(bool alpha, bool texture, bool alphaChannel = false);
    // Gives light index an OpenGL light when one is free (OpenGLDriverLights.cpp).
    void assignHardwareLight(uint32_t index);
    // Registers a shader material renderer at the first material type from 29 on that has no
    // renderer, so the built-in types stay untouched; answers that type (-1 for null).
    int32_t addShaderMaterialRenderer(IMaterialRenderer* renderer);
    // A depth buffer for a frame-buffer-object colour texture, or null
    // (OpenGLDriverTextures.cpp).
    ITexture* createDepthTexture(ITexture* colorTexture);

    // --- State the renderers and textures read
    COpenGLExtensionSet& getExtensionSet() { return m_extensions; }
    const COpenGLExtensionSet& getExtensionSet() const { return m_extensions; }
    IGLContext* getGLContext() const { return m_context.get(); }
    IPlatformBackend* getPlatformBackend() const { return m_backend.get(); }
    OpenGLRenderMode getRenderMode() const { return m_renderMode; }
    ITexture* getCurrentTexture(uint32_t unit) const;
    const Material& getCurrentMaterial() const { return m_material; }
    const Material& getLastMaterial() const { return m_lastMaterial; }
    // The texture transform that maps (u, v) to (u, 1 - v).
    const Matrix4& getRenderTargetFlipMatrix() const { return m_textureFlipMatrix; }
    // The sample count obtained (0 without multisampling).
    uint8_t getAntiAliasLevel() const { return m_antiAlias; }

protected:
    struct UserClipPlane {
        ClipPlane plane{0.0f, 1.0f, 0.0f, 0.0f};
        bool enabled = false;
    };
    struct RequestedLight {
        DynamicLight light;
        // The GL light number (0 for GL_LIGHT0), -1 for none.
        int32_t hardwareLightIndex = -1;
        bool desireToBeOn = true;
    };

    // Picks the context by the candidates' order; false when none could be made.
    bool createContext(const DeviceCreationParameters& parameters);
    bool genericDriverInit(const dimension2du& screenSize, bool stencilBuffer);
    void createMaterialRenderers();
    // Applies the current material when it changed or a reset is pending, then its OnRender.
    void applyMaterial(VertexType vertexType);
    void loadProjection2D();
    void setTextureMatrix(uint32_t layer, const Matrix4& matrix);
    void setWrapMode(const Material& material);
    void uploadModelView();

    COpenGLExtensionSet m_extensions;
    stringw m_name;
    // Vertex colours of the current draw as red, green, blue, alpha bytes; grows only.
    std::vector<uint8_t> m_colorBuffer;
    OpenGLRenderMode m_renderMode = kRenderModeNone;
    bool m_resetRenderStates = true;
    uint8_t m_antiAlias = 0;
    Material m_material;
    Material m_lastMaterial;
    // The current render-target texture (one reference held), or null for the frame buffer.
    RefPtr<ITexture> m_renderTargetTexture;
    // One reference held per bound texture, so a freed texture can never be mistaken for a
    // new one at the same address.
    RefPtr<ITexture> m_currentTexture[kMaxTextureLayers];
    array<UserClipPlane> m_userClipPlanes;
    // (0, 0) while the frame buffer is the target.
    dimension2du m_currentRenderTargetSize;
    string m_vendorName;
    Matrix4 m_textureFlipMatrix;
    PixelFormat m_colorFormat = R8G8B8;
    RenderTargetKind m_currentTarget = kRenderTargetFrameBuffer;
    bool m_doubleBuffered = true;
    bool m_stereoBuffer = false;
    // Parallel to the base driver's light list.
    array<RequestedLight> m_requestedLights;

    RefPtr<IPlatformBackend> m_backend;
    RefPtr<IGLContext> m_context;
};

// The device's creator for driver type 3 (VideoDriverCreator): one reference for the caller,
// or null (after its error line) when no context can be made on the backend's window.
IVideoDriver* createOpenGLDriver(const DeviceCreationParameters& parameters,
                                 IFileSystem* fileSystem, IPlatformBackend* backend);

}  // namespace vyk
