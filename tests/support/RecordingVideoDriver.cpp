/*
 * Provides a null driver for tests that records calls instead of drawing, together with the
 * software textures it creates. createDeviceTexture sizes each texture through getTextureSizeFor
 * and copies the image into a zero-filled CSoftwareTexture. Each recording override appends to its
 * own vector, stamped from one shared counter, so the order across kinds of calls can be checked.
 * The draws are recorded and then forwarded to CNullDriver; the 2D images, rectangles and lines
 * are only recorded. clearRecords empties the vectors but leaves the counter and the current state
 * as they are.
 */
#include "tests/support/RecordingVideoDriver.h"

#include <algorithm>
#include <cstring>

#include "engine/core/NameRegistry.h"

namespace vyk::test {

namespace {

// Smallest power of two at or above value, capped at 2^31: 0 and 1 give 1, 5 gives 8, 64 stays 64,
// and anything above 2^31 gives 2^31.
uint32_t nextPowerOfTwo(uint32_t value) {
    uint32_t result = 1;
    while (result < value && result < 0x80000000u)
        result <<= 1;
    return result;
}

}  // namespace

CSoftwareTexture::CSoftwareTexture(CImage* source, PixelFormat format, const dimension2du& size,
                                   bool keepSource, DriverType driverType)
    : m_size(size), m_format(format), m_driverType(driverType) {
    // Without a source, the image size stays default-constructed and the texture is only
    // zero-filled pixels.
    if (source != nullptr) {
        m_imageSize = dimension2du(static_cast<uint32_t>(source->m_width),
                                   static_cast<uint32_t>(source->m_height));
        // The source's size is recorded either way; keepSource decides only whether getImage
        // returns it.
        if (keepSource) m_source = RefPtr<CImage>::share(source);
    }
    m_pixels = RefPtr<CImage>::adopt(new CImage(NameKey(), format, static_cast<int32_t>(size.width),
                                                static_cast<int32_t>(size.height)));
    // With no pixel data there is nothing to clear or copy, and lock will return null.
    if (m_pixels->m_data == nullptr) return;
    // Zeroes the whole pitch-by-height area, so the part a smaller source leaves uncovered reads
    // as zero; a 5x3 image in an 8x4 texture leaves three columns and one row zeroed.
    std::memset(m_pixels->m_data, 0,
                static_cast<size_t>(m_pixels->m_pitch) * static_cast<size_t>(m_pixels->m_height));
    if (source != nullptr) blitImage(m_pixels.get(), source, 0, 0);
}

CSoftwareTexture::~CSoftwareTexture() = default;

// readOnly is ignored. Locking while already locked still succeeds, and unlock does not lower the
// count, so getLockCount counts successful locks.
void* CSoftwareTexture::lock(bool) {
    if (m_lockFails || m_pixels->m_data == nullptr) return nullptr;
    m_locked = true;
    ++m_lockCount;
    return m_pixels->m_data;
}

void CSoftwareTexture::unlock() {
    m_locked = false;
}

// Pitch is reported only between lock and unlock; otherwise it is 0.
uint32_t CSoftwareTexture::getPitch() const {
    return m_locked ? static_cast<uint32_t>(m_pixels->m_pitch) : 0u;
}

CRecordingVideoDriver::CRecordingVideoDriver(const dimension2du& screenSize,
                                             IFileSystem* fileSystem)
    : CNullDriver(fileSystem, screenSize, 32) {
    // One bare IMaterialRenderer for each built-in material type, added in type order.
    for (uint32_t type = 0; type < kBuiltInMaterialTypeCount; ++type)
        addAndDropMaterialRenderer(type, new IMaterialRenderer());
}

CRecordingVideoDriver::~CRecordingVideoDriver() = default;

bool CRecordingVideoDriver::setRenderStates2DMode() {
    // Only counted: no state changes, no sequence number, and the switch always reports success.
    ++m_mode2DCount;
    return true;
}

bool CRecordingVideoDriver::setRenderStates3DMode() {
    ++m_mode3DCount;
    return true;
}

void CRecordingVideoDriver::setTransform(TransformState state, const Matrix4& matrix) {
    // Out-of-range states are ignored, with no record and no sequence number used.
    if (state >= kTransformStateCount) return;
    m_transforms[state] = matrix;
    m_transformationChanged = true;
    m_transformCalls.push_back({nextSequence(), state, matrix});
}

void CRecordingVideoDriver::setMaterial(const Material& material) {
    // Later draws copy this current material into their records.
    m_currentMaterial = material;
    m_materials.push_back({nextSequence(), material});
}

void CRecordingVideoDriver::setViewPort(const recti& area) {
    const auto width = static_cast<int32_t>(getCurrentRenderTargetSize().width);
    const auto height = static_cast<int32_t>(getCurrentRenderTargetSize().height);
    // Each edge is clamped into the current render target, and an inverted rectangle collapses to
    // zero size. On 1024x768, (-10, 50, 2000, 40) becomes (0, 50, 1024, 50). The viewport is
    // stored but not recorded as a call.
    recti clipped(std::clamp(area.x1, 0, width), std::clamp(area.y1, 0, height),
                  std::clamp(area.x2, 0, width), std::clamp(area.y2, 0, height));
    if (clipped.x2 < clipped.x1) clipped.x2 = clipped.x1;
    if (clipped.y2 < clipped.y1) clipped.y2 = clipped.y1;
    m_viewPort = clipped;
}

dimension2du CRecordingVideoDriver::getTextureSizeFor(const dimension2du& imageSize) const {
    // Without power-of-two mode the texture matches the image; with it, a 100x30 image gets a
    // 128x32 texture.
    if (!m_powerOfTwoTextures) return imageSize;
    return dimension2du(nextPowerOfTwo(imageSize.width), nextPowerOfTwo(imageSize.height));
}

ITexture* CRecordingVideoDriver::createDeviceTexture(CImage* image) {
    // Images without pixel data produce no texture.
    if (image == nullptr || image->m_data == nullptr) return nullptr;
    const dimension2du size = getTextureSizeFor(dimension2du(
        static_cast<uint32_t>(image->m_width), static_cast<uint32_t>(image->m_height)));
    // The format is the base driver's best choice for the image format; the source is kept unless
    // the release-image creation flag is set.
    return new CSoftwareTexture(image, getBestTextureFormat(image->m_format), size,
                                !getTextureCreationFlag(kTextureReleaseImage), getDriverType());
}

void CRecordingVideoDriver::drawVertexPrimitiveList(const void* vertices, uint32_t vertexCount,
                                                    const void* indexList, uint32_t primitiveCount,
                                                    VertexType vertexType, IndexType indexType,
                                                    PrimitiveType primitiveType) {
    // A draw that checkPrimitiveCount rejects is only counted: no record, no sequence number and
    // no base call.
    if (!checkPrimitiveCount(primitiveCount)) {
        ++m_refusedDraws;
        return;
    }
    RecordedDraw draw;
    draw.sequence = nextSequence();
    // Snapshots the material, world transform and scissor state that are current at call time.
    draw.material = m_currentMaterial;
    draw.world = getTransform(kTransformWorld);
    draw.vertexCount = vertexCount;
    draw.primitiveCount = primitiveCount;
    draw.vertexType = vertexType;
    draw.indexType = indexType;
    draw.primitiveType = primitiveType;
    draw.indexed = indexList != nullptr;
    draw.scissorEnabled = m_scissorEnabled;
    draw.scissorRect = m_scissorRect;
    // Only 2D vertices are copied; other vertex types record their counts alone.
    if (vertexType == kVertexType2D && vertices != nullptr) {
        const auto* first = static_cast<const Vertex2D*>(vertices);
        draw.vertices.assign(first, first + vertexCount);
    }
    if (indexList != nullptr) {
        // Indices are read at the width that indexType gives and widened to 32 bits.
        const auto count =
            static_cast<size_t>(getPrimitiveElementCount(primitiveType, primitiveCount));
        draw.indices.resize(count);
        for (size_t i = 0; i < count; ++i) {
            draw.indices[i] = indexType == kIndex32Bit ? static_cast<const uint32_t*>(indexList)[i]
                                                       : static_cast<const uint16_t*>(indexList)[i];
        }
    }
    m_draws.push_back(std::move(draw));
    // Recorded first, then forwarded to the base driver.
    CNullDriver::drawVertexPrimitiveList(vertices, vertexCount, indexList, primitiveCount,
                                         vertexType, indexType, primitiveType);
}

void CRecordingVideoDriver::draw2DImage(ITexture* texture, const recti& destinationRect,
                                        const recti& sourceRect, const recti* clipRect,
                                        const color* colors, bool useAlphaChannelOfTexture) {
    // Image draws are only recorded, never passed to the base driver.
    RecordedImage image;
    image.sequence = nextSequence();
    image.texture = texture;
    image.destination = destinationRect;
    image.source = sourceRect;
    image.hasClip = clipRect != nullptr;
    if (clipRect != nullptr) image.clip = *clipRect;
    for (uint32_t i = 0; i < 4; ++i)
        image.colors[i] = colors != nullptr ? colors[i] : color(0xFFFFFFFFu);
    image.useAlphaChannel = useAlphaChannelOfTexture;
    m_images.push_back(image);
}

void CRecordingVideoDriver::draw2DImage(ITexture* texture, vector2di position,
                                        const recti& sourceRect, const recti* clipRect, color tint,
                                        bool useAlphaChannelOfTexture) {
    // Converts to the rectangle form: the destination is the position plus the source size, so
    // (10,20) with a 32x16 source gives (10,20,42,36). The tint fills all four corners, and the
    // result is one record.
    const color colors[4] = {tint, tint, tint, tint};
    draw2DImage(texture,
                recti(position.x, position.y, position.x + sourceRect.getWidth(),
                      position.y + sourceRect.getHeight()),
                sourceRect, clipRect, colors, useAlphaChannelOfTexture);
}

void CRecordingVideoDriver::draw2DRectangle(const recti& area, color topLeft, color topRight,
                                            color bottomLeft, color bottomRight,
                                            const recti* clipRect) {
    // Recorded only, with the colours stored in argument order.
    RecordedRectangle rectangle;
    rectangle.sequence = nextSequence();
    rectangle.area = area;
    rectangle.colors[0] = topLeft;
    rectangle.colors[1] = topRight;
    rectangle.colors[2] = bottomLeft;
    rectangle.colors[3] = bottomRight;
    rectangle.hasClip = clipRect != nullptr;
    if (clipRect != nullptr) rectangle.clip = *clipRect;
    m_rectangles.push_back(rectangle);
}

void CRecordingVideoDriver::draw2DLine(const vector2d& start, const vector2d& end,
                                       color lineColor) {
    // Recorded only, never passed to the base driver.
    m_lines.push_back({nextSequence(), start, end, lineColor});
}

bool CRecordingVideoDriver::setClipPlane(uint32_t index, const ClipPlane& plane, bool enable) {
    // An index of kClipPlaneCount or more is refused without a record.
    if (index >= kClipPlaneCount) return false;
    m_clipPlanes[index] = plane;
    m_clipPlaneEnabled[index] = enable;
    // planeSet is true only here; enableClipPlane records false together with the plane already
    // stored.
    m_clipPlaneCalls.push_back({nextSequence(), index, true, plane, enable});
    return true;
}

void CRecordingVideoDriver::enableClipPlane(uint32_t index, bool enable) {
    if (index >= kClipPlaneCount) return;
    m_clipPlaneEnabled[index] = enable;
    // Repeats the stored plane, so each record shows the full state of that plane.
    m_clipPlaneCalls.push_back({nextSequence(), index, false, m_clipPlanes[index], enable});
}

void CRecordingVideoDriver::setScissorRect(const recti& area) {
    m_scissorRect = area;
    // Each scissor record carries both the rectangle and the enabled flag as they stand after the
    // call.
    m_scissorCalls.push_back({nextSequence(), true, area, m_scissorEnabled});
}

void CRecordingVideoDriver::enableScissor(bool enable) {
    m_scissorEnabled = enable;
    m_scissorCalls.push_back({nextSequence(), false, m_scissorRect, enable});
}

// The sequence counter and the current material, transforms, scissor, clip planes and limits are
// kept, so numbering continues where it left off.
void CRecordingVideoDriver::clearRecords() {
    m_draws.clear();
    m_materials.clear();
    m_transformCalls.clear();
    m_clipPlaneCalls.clear();
    m_scissorCalls.clear();
    m_images.clear();
    m_rectangles.clear();
    m_lines.clear();
    m_mode2DCount = 0;
    m_mode3DCount = 0;
    m_refusedDraws = 0;
}

const ClipPlane* CRecordingVideoDriver::getClipPlane(uint32_t index) const {
    // Returns the stored plane whether or not it is enabled.
    return index < kClipPlaneCount ? &m_clipPlanes[index] : nullptr;
}

bool CRecordingVideoDriver::isClipPlaneEnabled(uint32_t index) const {
    return index < kClipPlaneCount && m_clipPlaneEnabled[index];
}

}  // namespace vyk::test
