#pragma once

#include <cstdint>

#include "engine/core/Array.h"
#include "engine/core/Matrix4.h"
#include "engine/core/RefCounted.h"
#include "engine/core/String.h"
#include "engine/video/FPSCounter.h"
#include "engine/video/MaterialRenderer.h"
#include "engine/video/VideoDriver.h"

namespace vyk {

class CTimer;
class IFileSystem;

// The fog a driver applies. Linear fog uses start and end, exponential fog the density.
struct FogSettings {
    color fogColor{0x00FFFFFFu};
    bool linearFog = true;
    float start = 50.0f;
    float end = 100.0f;
    float density = 0.01f;
    bool pixelFog = false;
    bool rangeFog = false;
};

// The driver that draws nothing, and the base of every real driver: it keeps the state all
// drivers share (transforms, viewport, lights, fog, texture creation flags, feature switches,
// the material renderer table, the frame counter and the 2D quad batch) and gives neutral
// answers that derived drivers override with device work.
class CNullDriver : public IVideoDriver, public IShaderProgramServices {
public:
    // The screen size and colour depth come from the device's creation parameters. Holds one
    // reference to fileSystem, which may be null (shader program files then cannot be opened).
    CNullDriver(IFileSystem* fileSystem, const dimension2du& screenSize, uint32_t colorBits);
    ~CNullDriver() override;
    CNullDriver(const CNullDriver&) = delete;
    CNullDriver& operator=(const CNullDriver&) = delete;

    // IVideoDriver
    bool beginScene(bool clearBackBuffer, bool clearZBuffer, color clearColor,
                    void* reserved1 = nullptr, void* reserved2 = nullptr) override;
    bool endScene() override;
    bool queryFeature(VideoFeature feature) const override;
    void setFeatureEnabled(VideoFeature feature, bool enabled) override;
    bool setRenderStates3DMode() override;
    bool setRenderStates2DMode() override;
    void setTransform(TransformState state, const Matrix4& matrix) override;
    // The identity for a state beyond the seven.
    const Matrix4& getTransform(TransformState state) const override;
    void setMaterial(const Material& material) override;
    ITexture* addTexture(CImage* image) override;
    ITexture* addTexture(const dimension2du& size, PixelFormat format) override;
    ITexture* addRenderTargetTexture(const dimension2du& size, PixelFormat format) override;
    // Refused with a log line when the position lies outside the texture's image.
    void makeColorKeyTexture(ITexture* texture, vector2di colorKeyPixelPosition) override;
    void makeColorKeyTexture(ITexture* texture, color key) override;
    bool setRenderTarget(RenderTargetKind target, bool clearBackBuffer, bool clearZBuffer,
                         color clearColor) override;
    bool setRenderTarget(ITexture* texture, bool clearBackBuffer, bool clearZBuffer,
                         color clearColor) override;
    void setViewPort(const recti& area) override;
    const recti& getViewPort() const override;
    ITexture* createDeviceTexture(CImage* image) override;
    // The image's own size for the null driver's stand-ins; drivers built on this one that do not
    // say otherwise cannot tell ahead.
    dimension2du getTextureSizeFor(const dimension2du& imageSize) const override;
    void drawVertexPrimitiveList(const void* vertices, uint32_t vertexCount, const void* indexList,
                                 uint32_t primitiveCount, VertexType vertexType,
                                 IndexType indexType, PrimitiveType primitiveType) override;
    void drawIndexedTriangleList(const Vertex3DTangents* vertices, uint32_t vertexCount,
                                 const uint16_t* indexList, uint32_t triangleCount) override;
    void drawIndexedTriangleList(const Vertex3DTwoCoords* vertices, uint32_t vertexCount,
                                 const uint16_t* indexList, uint32_t triangleCount) override;
    void drawIndexedTriangleList(const Vertex3D* vertices, uint32_t vertexCount,
                                 const uint16_t* indexList, uint32_t triangleCount) override;
    void drawIndexedTriangleFan(const Vertex3DTwoCoords* vertices, uint32_t vertexCount,
                                const uint16_t* indexList, uint32_t triangleCount) override;
    void drawIndexedTriangleFan(const Vertex3D* vertices, uint32_t vertexCount,
                                const uint16_t* indexList, uint32_t triangleCount) override;
    void draw2DImage(ITexture* texture, const recti& destinationRect, const recti& sourceRect,
                     const recti* clipRect = nullptr, const color* colors = nullptr,
                     bool useAlphaChannelOfTexture = false) override;
    // Indices outside sourceRects are skipped.
    void draw2DImageBatch(ITexture* texture, vector2di position, const array<recti>& sourceRects,
                          const array<int32_t>& indices, int32_t kerningWidth = 0,
                          const recti* clipRect = nullptr, color tint = color(0xFFFFFFFFu),
                          bool useAlphaChannelOfTexture = false) override;
    void draw2DImage(ITexture* texture, vector2di position, const recti& sourceRect,
                     const recti* clipRect = nullptr, color tint = color(0xFFFFFFFFu),
                     bool useAlphaChannelOfTexture = false) override;
    void draw2DImage(ITexture* texture, vector2di position) override;
    void draw2DRectangle(const recti& area, color topLeft, color topRight, color bottomLeft,
                         color bottomRight, const recti* clipRect = nullptr) override;
    void draw2DRectangle(color fill, const recti& area, const recti* clipRect = nullptr) override;
    void draw2DLine(const vector2d& start, const vector2d& end,
                    color lineColor = color(0xFFFFFFFFu)) override;
    void drawPixel(uint32_t x, uint32_t y, color pixelColor) override;
    void draw2DPolygon(const vector2d& centre, float radius, color lineColor = color(0xFFFFFFFFu),
                       int32_t vertexCount = 10) override;
    void drawStencilShadowVolume(const vector3d* triangles, uint32_t vertexCount,
                                 bool zFail) override;
    void drawStencilShadow(bool clearStencilBuffer, color topLeft, color topRight, color bottomLeft,
                           color bottomRight) override;
    void drawMeshBuffer(const IMeshBuffer* meshBuffer) override;
    void setFog(color fogColor, bool linearFog, float start, float end, float density,
                bool pixelFog, bool rangeFog) override;
    const dimension2du& getScreenSize() const override;
    uint32_t getColorBits() const override;
    PixelFormat getColorFormat() const override;
    const dimension2du& getCurrentRenderTargetSize() const override;
    int32_t getFPS() const override;
    uint32_t getPrimitiveCount(uint32_t mode = 0) const override;
    void deleteAllDynamicLights() override;
    int32_t addDynamicLight(const DynamicLight& light) override;
    uint32_t getMaximalDynamicLightAmount() const override;
    uint32_t getDynamicLightCount() const override;
    void turnLightOn(uint32_t index, bool on) override;
    const DynamicLight* getDynamicLight(uint32_t index) const override;
    const char16_t* getName() const override;
    uint32_t getMaximalPrimitiveCount() const override;
    void setTextureCreationFlag(TextureCreationFlag flag, bool enabled) override;
    bool getTextureCreationFlag(TextureCreationFlag flag) const override;
    CImage* createImageFromData(PixelFormat format, const dimension2du& size, void* data,
                                bool adoptData = false, bool deleteData = true) override;
    void OnResize(const dimension2du& size) override;
    int32_t addMaterialRenderer(uint32_t materialType, IMaterialRenderer* renderer,
                                const char* name = nullptr) override;
    IMaterialRenderer* getMaterialRenderer(uint32_t materialType) const override;
    uint32_t getMaterialRendererCount() const override;
    const char* getMaterialRendererName(uint32_t materialType) const override;
    void setMaterialRendererName(uint32_t materialType, const char* name) override;
    PropertyCollection* createPropertyCollection(void* unused) override;
    void reservedHook(void* first, void* second) override;
    const VideoWindowData& getVideoWindowData() const override;
    DriverType getDriverType() const override;
    IShaderProgramServices* getShaderProgramServices() override;
    CQuadBatch2D* getQuadBatch2D() override;
    void clearZBuffer() override;
    CImage* createScreenShot() override;
    bool setClipPlane(uint32_t index, const ClipPlane& plane, bool enable = false) override;
    void enableClipPlane(uint32_t index, bool enable) override;
    void setScissorRect(const recti& area) override;
    void enableScissor(bool enable) override;
    void setAmbientLight(const colorf& ambient) override;
    string getVendorInfo() override;
    int32_t getReservedValue() const override;

    // Added after the interface's operations.
    virtual void reservedDrawHook(void* a, void* b, void* c, void* d, void* e, void* f, void* g);
    // The colour format a texture made from an image of imageFormat gets under the current
    // texture creation flags. A8 images get what A8R8G8B8 ones would.
    virtual PixelFormat getBestTextureFormat(PixelFormat imageFormat) const;

    // IShaderProgramServices: the null driver has no shader materials; the stream and file
    // variants read their programs and pass them on, so a derived driver only overrides the
    // text variants.
    int32_t addHighLevelShaderMaterial(const char* vertexProgram, const char* vertexEntryName,
                                       VertexShaderTarget vertexTarget, const char* pixelProgram,
                                       const char* pixelEntryName, PixelShaderTarget pixelTarget,
                                       IShaderCallback* callback, int32_t baseMaterial,
                                       int32_t userData) override;
    int32_t addHighLevelShaderMaterialFromStreams(
        IReadFile* vertexProgram, const char* vertexEntryName, VertexShaderTarget vertexTarget,
        IReadFile* pixelProgram, const char* pixelEntryName, PixelShaderTarget pixelTarget,
        IShaderCallback* callback, int32_t baseMaterial, int32_t userData) override;
    int32_t addHighLevelShaderMaterialFromFiles(
        const char* vertexProgramFileName, const char* vertexEntryName,
        VertexShaderTarget vertexTarget, const char* pixelProgramFileName,
        const char* pixelEntryName, PixelShaderTarget pixelTarget, IShaderCallback* callback,
        int32_t baseMaterial, int32_t userData) override;
    int32_t addShaderMaterial(const char* vertexProgram, const char* pixelProgram,
                              IShaderCallback* callback, int32_t baseMaterial,
                              int32_t userData) override;
    int32_t addShaderMaterialFromFiles(const char* vertexProgramFileName,
                                       const char* pixelProgramFileName, IShaderCallback* callback,
                                       int32_t baseMaterial, int32_t userData) override;
    int32_t addShaderMaterialFromStreams(IReadFile* vertexProgram, IReadFile* pixelProgram,
                                         IShaderCallback* callback, int32_t baseMaterial,
                                         int32_t userData) override;

    // Logs "Using renderer: " and the driver's name.
    void printVersion();
    // False, with a log line, when count exceeds getMaximalPrimitiveCount.
    bool checkPrimitiveCount(uint32_t count) const;
    // Releases every registered renderer and empties the table.
    void deleteMaterialRenderers();
    // addMaterialRenderer without a name, then drops the caller's reference to renderer.
    int32_t addAndDropMaterialRenderer(uint32_t materialType, IMaterialRenderer* renderer);

    // The switch setFeatureEnabled stores (all on at construction); false beyond the features.
    bool isFeatureEnabled(VideoFeature feature) const;
    const FogSettings& getFog() const { return m_fog; }
    // The clock whose virtual time endScene registers frames at; the device hands in its own
    // (one reference held). Until then, or after null, the driver reads a clock of its own.
    void setTimer(CTimer* timer);
    // Off by default: createDeviceTexture then makes nothing, as a driver without a device.
    // On, it makes a pixel-less texture of the image's size (CNullTexture), so that benchmarks
    // see sprites collected and quads batched. Derived drivers make their own textures.
    void setMakesStandInTextures(bool on) { m_makesStandInTextures = on; }
    bool makesStandInTextures() const { return m_makesStandInTextures; }
    // The vertex lists handed to drawVertexPrimitiveList since beginScene (each a batch flush
    // when drawing 2D), as counted here; drivers that do not pass their draws on count none.
    uint32_t getDrawCallCount() const { return m_drawCalls; }

protected:
    struct MaterialRendererEntry {
        string name;
        RefPtr<IMaterialRenderer> renderer;
    };

    array<DynamicLight> m_lights;
    // Indexed by material type.
    array<MaterialRendererEntry> m_materialRenderers;
    RefPtr<IFileSystem> m_fileSystem;
    RefPtr<CQuadBatch2D> m_quadBatch;
    Matrix4 m_transforms[kTransformStateCount];
    // Derived drivers reload their projection while it is set.
    bool m_transformationChanged = true;
    recti m_viewPort;
    dimension2du m_screenSize;
    uint32_t m_colorBits = 0;
    CFPSCounter m_fpsCounter;
    uint32_t m_primitivesDrawn = 0;
    uint32_t m_drawCalls = 0;
    uint32_t m_textureCreationFlags = 0;
    FogSettings m_fog;
    VideoWindowData m_windowData;
    bool m_featureEnabled[kVideoFeatureCount];
    int32_t m_reservedValue = 0;

private:
    void applyColorKey(ITexture* texture, bool keyFromPixel, vector2di position, color key);

    RefPtr<CTimer> m_timer;
    // Set while m_timer is the driver's own clock, which nobody else refreshes.
    bool m_ownsTimer = false;
    bool m_makesStandInTextures = false;
};

// A null driver with placeholder renderers for the 29 built-in material types (owned).
CNullDriver* createNullDriver(IFileSystem* fileSystem, const dimension2du& screenSize,
                              uint32_t colorBits);

}  // namespace vyk
