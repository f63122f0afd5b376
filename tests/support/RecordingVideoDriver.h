#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Matrix4.h"
#include "engine/core/RefCounted.h"
#include "engine/video/Image.h"
#include "engine/video/Material.h"
#include "engine/video/NullDriver.h"
#include "engine/video/Texture.h"

namespace vyk::test {

// A texture whose pixels are a software image: the source image converted to the texture's
// format and placed in the top-left corner of a zero-filled image of the texture's size.
class CSoftwareTexture : public ITexture {
public:
    // keepSource: hold a reference to source for getImage (texture creation flag 16 clears it).
    CSoftwareTexture(CImage* source, PixelFormat format, const dimension2du& size, bool keepSource,
                     DriverType driverType = kDriverNull);
    ~CSoftwareTexture() override;

    // Null when the pixels could not be made or setLockFails is on.
    void* lock(bool readOnly = false) override;
    void unlock() override;
    const dimension2du& getImageSize() const override { return m_imageSize; }
    const dimension2du& getSize() const override { return m_size; }
    DriverType getDriverType() const override { return m_driverType; }
    PixelFormat getColorFormat() const override { return m_format; }
    uint32_t getPitch() const override;
    CImage* getImage() const override { return m_source.get(); }
    void releaseImage() override { m_source.release(); }

    // The texture's pixels (not the source image).
    CImage* getPixels() const { return m_pixels.get(); }
    bool isLocked() const { return m_locked; }
    uint32_t getLockCount() const { return m_lockCount; }
    void setLockFails(bool fails) { m_lockFails = fails; }

private:
    RefPtr<CImage> m_source;
    RefPtr<CImage> m_pixels;
    dimension2du m_imageSize;
    dimension2du m_size;
    PixelFormat m_format;
    DriverType m_driverType;
    bool m_locked = false;
    bool m_lockFails = false;
    uint32_t m_lockCount = 0;
};

// One drawVertexPrimitiveList call, with the driver state it was drawn in.
struct RecordedDraw {
    uint32_t sequence = 0;
    Material material;
    Matrix4 world;
    // Copied for 2D vertices only.
    std::vector<Vertex2D> vertices;
    // The indices the draw reads, widened; empty for an unindexed draw.
    std::vector<uint32_t> indices;
    uint32_t vertexCount = 0;
    uint32_t primitiveCount = 0;
    VertexType vertexType = kVertexType2D;
    IndexType indexType = kIndex16Bit;
    PrimitiveType primitiveType = kPrimitiveTriangles;
    bool indexed = false;
    bool scissorEnabled = false;
    recti scissorRect;
};

struct RecordedMaterial {
    uint32_t sequence = 0;
    Material material;
};

struct RecordedTransform {
    uint32_t sequence = 0;
    TransformState state = kTransformWorld;
    Matrix4 matrix;
};

// setClipPlane (planeSet) or enableClipPlane.
struct RecordedClipPlane {
    uint32_t sequence = 0;
    uint32_t index = 0;
    bool planeSet = false;
    ClipPlane plane;
    bool enabled = false;
};

// setScissorRect (rectSet) or enableScissor.
struct RecordedScissor {
    uint32_t sequence = 0;
    bool rectSet = false;
    recti area;
    bool enabled = false;
};

// draw2DImage in either form; the position form is stored as the destination it covers.
struct RecordedImage {
    uint32_t sequence = 0;
    ITexture* texture = nullptr;
    recti destination;
    recti source;
    bool hasClip = false;
    recti clip;
    // Top-left, bottom-left, bottom-right, top-right.
    color colors[4];
    bool useAlphaChannel = false;
};

struct RecordedRectangle {
    uint32_t sequence = 0;
    recti area;
    // Top-left, top-right, bottom-left, bottom-right.
    color colors[4];
    bool hasClip = false;
    recti clip;
};

struct RecordedLine {
    uint32_t sequence = 0;
    vector2d start;
    vector2d end;
    color lineColor;
};

// A null driver for tests that makes software textures and keeps what it is asked to draw and
// every state change a drawing path makes, so tests can check the calls and their order (every
// record carries a sequence number shared by all kinds). Transforms, the material, the
// viewport, clip planes and the scissor are also kept as current state.
class CRecordingVideoDriver : public CNullDriver {
public:
    static constexpr uint32_t kClipPlaneCount = 6;

    explicit CRecordingVideoDriver(const dimension2du& screenSize = dimension2du(1024, 768),
                                   IFileSystem* fileSystem = nullptr);
    ~CRecordingVideoDriver() override;

    bool setRenderStates2DMode() override;
    bool setRenderStates3DMode() override;
    void setTransform(TransformState state, const Matrix4& matrix) override;
    void setMaterial(const Material& material) override;
    void setViewPort(const recti& area) override;
    ITexture* createDeviceTexture(CImage* image) override;
    dimension2du getTextureSizeFor(const dimension2du& imageSize) const override;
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
    // Planes 0 to 5 exist.
    bool setClipPlane(uint32_t index, const ClipPlane& plane, bool enable = false) override;
    void enableClipPlane(uint32_t index, bool enable) override;
    void setScissorRect(const recti& area) override;
    void enableScissor(bool enable) override;
    uint32_t getMaximalPrimitiveCount() const override { return m_maximalPrimitiveCount; }

    void setMaximalPrimitiveCount(uint32_t count) { m_maximalPrimitiveCount = count; }
    // New textures get power-of-two sizes, so the image fills only part of them.
    void setPowerOfTwoTextures(bool enabled) { m_powerOfTwoTextures = enabled; }
    // Forgets every record (current state stays).
    void clearRecords();

    const std::vector<RecordedDraw>& getDraws() const { return m_draws; }
    const std::vector<RecordedMaterial>& getMaterials() const { return m_materials; }
    const std::vector<RecordedTransform>& getTransforms() const { return m_transformCalls; }
    const std::vector<RecordedClipPlane>& getClipPlaneCalls() const { return m_clipPlaneCalls; }
    const std::vector<RecordedScissor>& getScissorCalls() const { return m_scissorCalls; }
    const std::vector<RecordedImage>& getImages() const { return m_images; }
    const std::vector<RecordedRectangle>& getRectangles() const { return m_rectangles; }
    const std::vector<RecordedLine>& getLines() const { return m_lines; }
    uint32_t get2DModeCount() const { return m_mode2DCount; }
    uint32_t get3DModeCount() const { return m_mode3DCount; }
    // Draw calls refused by checkPrimitiveCount.
    uint32_t getRefusedDrawCount() const { return m_refusedDraws; }

    const Material& getCurrentMaterial() const { return m_currentMaterial; }
    const recti& getScissorRect() const { return m_scissorRect; }
    bool isScissorEnabled() const { return m_scissorEnabled; }
    // Null beyond the planes.
    const ClipPlane* getClipPlane(uint32_t index) const;
    bool isClipPlaneEnabled(uint32_t index) const;

private:
    uint32_t nextSequence() { return m_sequence++; }

    uint32_t m_sequence = 0;
    uint32_t m_maximalPrimitiveCount = 0xFFFFFFFFu;
    bool m_powerOfTwoTextures = false;
    Material m_currentMaterial;
    recti m_scissorRect;
    bool m_scissorEnabled = false;
    ClipPlane m_clipPlanes[kClipPlaneCount];
    bool m_clipPlaneEnabled[kClipPlaneCount] = {};
    uint32_t m_mode2DCount = 0;
    uint32_t m_mode3DCount = 0;
    uint32_t m_refusedDraws = 0;

    std::vector<RecordedDraw> m_draws;
    std::vector<RecordedMaterial> m_materials;
    std::vector<RecordedTransform> m_transformCalls;
    std::vector<RecordedClipPlane> m_clipPlaneCalls;
    std::vector<RecordedScissor> m_scissorCalls;
    std::vector<RecordedImage> m_images;
    std::vector<RecordedRectangle> m_rectangles;
    std::vector<RecordedLine> m_lines;
};

}  // namespace vyk::test
