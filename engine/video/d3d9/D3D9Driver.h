#pragma once

#include <d3d9.h>

#include <cstdint>

#include "engine/core/Array.h"
#include "engine/core/Color.h"
#include "engine/core/Matrix4.h"
#include "engine/core/String.h"
#include "engine/device/DeviceCreationParameters.h"
#include "engine/video/Direct3DStubs.h"
#include "engine/video/Material.h"
#include "engine/video/MaterialRenderer.h"
#include "engine/video/NullDriver.h"
#include "engine/video/d3d9/Direct3DRenderModes.h"
#include "engine/video/d3d9/Direct3DRules.h"

namespace vyk {

class CD3D9Texture;

// The video driver of type 2. Direct3D 9 is not linked: "d3d9.dll" is loaded when the driver
// is made. The operations are defined in several files:
//   D3D9Driver.cpp     creation, frames, reset, features, renderer services, shader materials
//   D3D9Drawing.cpp    render modes, transforms, vertex lists, 2D drawing, render targets,
//                      viewport, fog, lights, clip planes, screenshots, stencil shadows
class CD3D9Driver : public CNullDriver, public IRendererServices {
public:
    CD3D9Driver(const DeviceCreationParameters& parameters, IFileSystem* fileSystem);
    ~CD3D9Driver() override;

    // Loads Direct3D 9 and makes the device on the parameters' window; false with a log line.
    bool init(const DeviceCreationParameters& parameters);

    // --- IVideoDriver (D3D9Driver.cpp)
    bool beginScene(bool clearBackBuffer, bool clearZBuffer, color clearColor,
                    void* presentWindow = nullptr, void* sourceRect = nullptr) override;
    bool endScene() override;
    bool queryFeature(VideoFeature feature) const override;
    const char16_t* getName() const override;
    DriverType getDriverType() const override;
    PixelFormat getColorFormat() const override;
    uint32_t getMaximalPrimitiveCount() const override;
    uint32_t getMaximalDynamicLightAmount() const override;
    void setTextureCreationFlag(TextureCreationFlag flag, bool enabled) override;
    void OnResize(const dimension2du& size) override;
    void clearZBuffer() override;
    string getVendorInfo() override;
    IShaderProgramServices* getShaderProgramServices() override;

    // --- IVideoDriver (D3D9Drawing.cpp)
    bool setRenderStates3DMode() override;
    bool setRenderStates2DMode() override;
    void setTransform(TransformState state, const Matrix4& matrix) override;
    void setMaterial(const Material& material) override;
    ITexture* createDeviceTexture(CImage* image) override;
    ITexture* addRenderTargetTexture(const dimension2du& size, PixelFormat format) override;
    bool setRenderTarget(ITexture* texture, bool clearBackBuffer, bool clearZBuffer,
                         color clearColor) override;
    using CNullDriver::setRenderTarget;
    void setViewPort(const recti& area) override;
    void drawVertexPrimitiveList(const void* vertices, uint32_t vertexCount, const void* indexList,
                                 uint32_t primitiveCount, VertexType vertexType,
                                 IndexType indexType, PrimitiveType primitiveType) override;
    void draw2DImage(ITexture* texture, const recti& destinationRect, const recti& sourceRect,
                     const recti* clipRect = nullptr, const color* colors = nullptr,
                     bool useAlphaChannelOfTexture = false) override;
    void draw2DImage(ITexture* texture, vector2di position, const recti& sourceRect,
                     const recti* clipRect = nullptr, color tint = color(0xFFFFFFFFu),
                     bool useAlphaChannelOfTexture = false) override;
    using CNullDriver::draw2DImage;
    void draw2DRectangle(const recti& area, color topLeft, color topRight, color bottomLeft,
                         color bottomRight, const recti* clipRect = nullptr) override;
    using CNullDriver::draw2DRectangle;
    void draw2DLine(const vector2d& start, const vector2d& end,
                    color lineColor = color(0xFFFFFFFFu)) override;
    void drawPixel(uint32_t x, uint32_t y, color pixelColor) override;
    void drawStencilShadowVolume(const vector3d* triangles, uint32_t vertexCount,
                                 bool zFail) override;
    void drawStencilShadow(bool clearStencilBuffer, color topLeft, color topRight, color bottomLeft,
                           color bottomRight) override;
    void setFog(color fogColor, bool linearFog, float start, float end, float density,
                bool pixelFog, bool rangeFog) override;
    const dimension2du& getCurrentRenderTargetSize() const override;
    void deleteAllDynamicLights() override;
    int32_t addDynamicLight(const DynamicLight& light) override;
    void turnLightOn(uint32_t index, bool on) override;
    CImage* createScreenShot() override;
    bool setClipPlane(uint32_t index, const ClipPlane& plane, bool enable = false) override;
    void enableClipPlane(uint32_t index, bool enable) override;
    void setScissorRect(const recti& area) override;
    void enableScissor(bool enable) override;
    void setAmbientLight(const colorf& ambient) override;
    // One line in 3D from start to end.
    void draw3DLine(const vector3d& start, const vector3d& end, color lineColor);

    // --- IRendererServices (D3D9Driver.cpp)
    void setBasicRenderStates(const Material& material, const Material& lastMaterial,
                              bool resetAllRenderStates) override;
    void setVertexShaderConstant(const float* data, int32_t startRegister,
                                 int32_t registerCount) override;
    bool setVertexShaderConstant(const char* name, const float* floats, int32_t count) override;
    void setPixelShaderConstant(const float* data, int32_t startRegister,
                                int32_t registerCount) override;
    bool setPixelShaderConstant(const char* name, const float* floats, int32_t count) override;
    IVideoDriver* getVideoDriver() override;

    // --- IShaderProgramServices (D3D9Driver.cpp): the new material type, or -1.
    int32_t addHighLevelShaderMaterial(const char* vertexProgram, const char* vertexEntryName,
                                       VertexShaderTarget vertexTarget, const char* pixelProgram,
                                       const char* pixelEntryName, PixelShaderTarget pixelTarget,
                                       IShaderCallback* callback, int32_t baseMaterial,
                                       int32_t userData) override;
    int32_t addShaderMaterial(const char* vertexProgram, const char* pixelProgram,
                              IShaderCallback* callback, int32_t baseMaterial,
                              int32_t userData) override;

    // --- For renderers and textures
    IDirect3DDevice9* getDevice() const { return m_device; }
    IDirect3D9* getDirect3D() const { return m_direct3D; }
    const D3DCAPS9& getCaps() const { return m_caps; }
    D3DFORMAT getBackBufferFormat() const { return m_backBufferFormat; }
    // Binds texture on stage (null unbinds). False for a texture of another driver.
    bool bindTexture(uint32_t stage, ITexture* texture);
    void setVertexType(int32_t vertexType);
    bool reset();
    // True after a reset attempt until the next endScene.
    bool wasDeviceReset() const { return m_deviceResetSincePresent; }
    bool isDeviceLost() const { return m_deviceLost; }
    D3DRenderMode getRenderMode() const { return m_renderMode; }
    // Registers a shader material renderer at the first free type after the built-in ones.
    int32_t addShaderMaterialRenderer(IMaterialRenderer* renderer);
    // Render-target textures tell the driver they exist, so a reset can release and rebuild
    // their default-pool surfaces.
    void registerRenderTarget(CD3D9Texture* texture);
    void unregisterRenderTarget(CD3D9Texture* texture);
    const D3DPRESENT_PARAMETERS& getPresentParameters() const { return m_present; }
    bool hasStencilBuffer() const { return m_stencilBuffer; }
    uint16_t getVendorId() const { return m_vendorId; }
    bool hasAlphaToCoverage() const { return m_alphaToCoverage; }
    uint8_t getAntiAlias() const { return m_antiAlias; }

    static const Matrix4& environmentTextureMatrix();

private:
    void createMaterialRenderers();
    // 2D in pixel coordinates: the quad batch and the 2D primitives.
    bool enter2DMaterialMode();
    // 2D in normalised coordinates: the two image draws.
    void enter2DMode(bool alpha, bool texture, bool alphaChannel);
    bool enter3DMode();
    void enterShadowVolumeMode(bool zFail);
    void enterShadowFillMode(bool alpha);
    void unsetMaterialOf(uint32_t materialType);
    bool isRegisteredType(uint32_t materialType) const;
    // Releases what lives in the default pool before a reset; rebuilds it after.
    void releaseDefaultPool();
    void restoreDefaultPool();
    void setDeviceVertexFormat(int32_t vertexType);
    d3d::FilterChoice chooseFilters(const MaterialLayer& layer) const;
    // The pieces of the shared drawing code that differ from Direct3D 8.
    void set2DImageAddressing();
    void set2DImageFilters();
    void beginImageClip(const recti& clip);
    void endImageClip();
    void setPositionOnlyFormat();
    // The render target's pixels as a new A8R8G8B8 image of the render-target size.
    CImage* copyTargetPixels(const void* pixels, uint32_t pitch, D3DFORMAT format, uint32_t width,
                             uint32_t height) const;

    D3DRenderMode m_renderMode = kD3DModeNone;
    // Set while the 2D mode is the image draws' one (normalised coordinates).
    bool m_normalised2D = false;
    D3DPRESENT_PARAMETERS m_present{};
    Material m_material;
    Material m_lastMaterial;
    bool m_resetRenderStates = true;
    bool m_stencilBuffer = false;
    ITexture* m_currentTexture[kMaxTextureLayers] = {};
    HMODULE m_library = nullptr;
    IDirect3D9* m_direct3D = nullptr;
    IDirect3DDevice9* m_device = nullptr;
    IDirect3DSurface9* m_previousRenderTarget = nullptr;
    dimension2du m_renderTargetSize;
    HWND m_window = nullptr;
    HWND m_presentWindow = nullptr;
    RECT m_presentSource{};
    bool m_hasPresentSource = false;
    D3DCAPS9 m_caps{};
    int32_t m_lastVertexType = -1;
    uint32_t m_maxTextureUnits = 0;
    uint32_t m_maxUserClipPlanes = 0;
    float m_maxLightDistance = 0.0f;
    int32_t m_lastSetLight = -1;
    PixelFormat m_colorFormat = A8R8G8B8;
    D3DFORMAT m_backBufferFormat = D3DFMT_A8R8G8B8;
    bool m_deviceLost = false;
    bool m_fullscreen = false;
    bool m_deviceResetSincePresent = true;
    uint8_t m_antiAlias = 0;
    colorf m_ambientColor{0.0f, 0.0f, 0.0f, 0.0f};
    string m_vendorName;
    uint16_t m_vendorId = 0;
    bool m_alphaToCoverage = false;
    array<CD3D9Texture*> m_renderTargets;
    // The render-target texture in use (not held), so a reset can fall back to the frame buffer.
    CD3D9Texture* m_currentRenderTarget = nullptr;
};

}  // namespace vyk
