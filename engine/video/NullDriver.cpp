/*
 * Implements a driver that draws nothing. State setters mostly discard their input, draw calls
 * only count primitives and calls for the frame statistics, and queries answer fixed or stored
 * values. It still keeps the shared bookkeeping that derived drivers build on: the material
 * renderer table, filled with do-nothing placeholders by createNullDriver; texture creation flags
 * and the best-format choice; colour keying of locked textures; dynamic lights, fog, viewport and
 * screen size; and the timer and frame counter. Shader program files and streams are read into
 * text and passed to the text-based shader material calls. beginScene resets the per-frame
 * counters and endScene registers the frame.
 */
#include "engine/video/NullDriver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/content/PropertyCollection.h"
#include "engine/core/Logger.h"
#include "engine/core/Timer.h"
#include "engine/io/FileSystem.h"
#include "engine/io/ReadFile.h"
#include "engine/video/Image.h"
#include "engine/video/Material.h"
#include "engine/video/MeshBuffer.h"
#include "engine/video/NullTexture.h"
#include "engine/video/QuadBatch.h"
#include "engine/video/Texture.h"

namespace vyk {

namespace {

// One placeholder per built-in type, so every built-in type index has a renderer from the start.
constexpr uint32_t kMaterialRendererPlaceholderCount = kBuiltInMaterialTypeCount;
constexpr float kTwoPi = 6.2831854820251465f;
constexpr const char* kKeyPositionOutside =
    "Error: Color key pixel position lies outside the texture image.";

// The colour in A1R5G5B5: alpha bit 31 to bit 15, the top five bits of each channel.
uint16_t toA1R5G5B5(uint32_t argb) {
    // Only bit 31 of the alpha survives, so any alpha of 0x80 or more sets the A1R5G5B5 alpha bit.
    // For example, opaque red 0xFFFF0000 becomes 0x8000 | 0x7C00 = 0xFC00.
    return static_cast<uint16_t>(((argb >> 16) & 0x8000u) | ((argb >> 9) & 0x7C00u) |
                                 ((argb >> 6) & 0x03E0u) | ((argb >> 3) & 0x001Fu));
}

// Locked rows need not be aligned for their pixel size, so pixels are moved bytewise.
template <class Pixel>
Pixel loadPixel(const uint8_t* at) {
    Pixel value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

template <class Pixel>
void storePixel(uint8_t* at, Pixel value) {
    std::memcpy(at, &value, sizeof value);
}

// Every pixel becomes 0 when it matches the key with its alpha bits forced on, otherwise
// opaque. Whole pitches are walked, padding included.
template <class Pixel>
void keyPixels(uint8_t* data, uint32_t rows, uint32_t pitch, Pixel key, Pixel alphaBits) {
    // A row holds pitch / pixel size pixels: a pitch of 512 bytes with 4-byte pixels gives 128
    // pixels per row and a 512-byte row step.
    const uint32_t perRow = pitch / sizeof(Pixel);
    const uint32_t rowStep = perRow * static_cast<uint32_t>(sizeof(Pixel));
    for (uint32_t y = 0; y < rows; ++y) {
        uint8_t* row = data + static_cast<size_t>(y) * rowStep;
        for (uint32_t x = 0; x < perRow; ++x) {
            uint8_t* at = row + static_cast<size_t>(x) * sizeof(Pixel);
            // Alpha bits are forced on before the comparison, so a pixel matches the key whatever
            // its own alpha was. For A1R5G5B5, pixel 0x7C00 becomes 0xFC00, matches key 0xFC00 and
            // is stored as 0.
            const auto opaque = static_cast<Pixel>(loadPixel<Pixel>(at) | alphaBits);
            storePixel<Pixel>(at, opaque == key ? Pixel(0) : opaque);
        }
    }
}

// A stream read whole into a zero-terminated text; null stream, null text.
class ProgramText {
public:
    explicit ProgramText(IReadFile* stream) {
        if (stream == nullptr) return;
        const int32_t size = stream->getSize();
        // At least one zeroed byte is allocated, so an empty stream still yields an empty text
        // rather than null.
        m_text.assign(size > 0 ? static_cast<size_t>(size) + 1 : 1, '\0');
        // When the size is zero or negative, nothing is read and the text stays empty.
        const int32_t got = size > 0 ? stream->read(m_text.data(), size) : 0;
        // A short read ends the text where the data ends.
        m_text[got > 0 ? static_cast<size_t>(got) : 0] = '\0';
        // The text is marked present even when it is empty; only a null stream gives null from
        // get().
        m_present = true;
    }

    // A null result is what leaves a shader stage unused further down.
    const char* get() const { return m_present ? m_text.data() : nullptr; }

private:
    std::vector<char> m_text;
    bool m_present = false;
};

// Opens a program file through the file system; null, with a warning, when it cannot.
RefPtr<IReadFile> openProgramFile(IFileSystem* fileSystem, const char* fileName,
                                  const char* failureText) {
    RefPtr<IReadFile> file;
    if (fileSystem != nullptr)
        file = RefPtr<IReadFile>::adopt(fileSystem->createAndOpenFile(stringw(fileName)));
    // A missing file system also ends here, with the same warning naming the file.
    if (!file)
        getLogger()->logNarrow(string::plusChars(string(failureText), fileName), kLogWarning);
    return file;
}

}  // namespace

CNullDriver::CNullDriver(IFileSystem* fileSystem, const dimension2du& screenSize,
                         uint32_t colorBits)
    : m_fileSystem(RefPtr<IFileSystem>::share(fileSystem)),
      m_screenSize(screenSize),
      m_colorBits(colorBits) {
    // Runs before any derived part exists, so every driver logs the base name here first.
    printVersion();
    // The driver starts from default fog, mip-maps as the only creation flag, and a viewport
    // covering the whole screen.
    m_fog = FogSettings();
    m_textureCreationFlags = kTextureCreateMipMaps;
    m_viewPort = recti(0, 0, static_cast<int32_t>(screenSize.width),
                       static_cast<int32_t>(screenSize.height));
    // The quad batch is created with a pointer back to this driver, after the viewport and screen
    // size are set.
    m_quadBatch = RefPtr<CQuadBatch2D>::adopt(new CQuadBatch2D(this));
    m_windowData = VideoWindowData();
    // Every feature starts enabled; this flag only records what the user allows, while
    // queryFeature reports device support.
    for (bool& enabled : m_featureEnabled)
        enabled = true;
    // The driver starts with a clock of its own, which endScene refreshes each frame.
    m_timer = RefPtr<CTimer>::adopt(new CTimer());
    m_ownsTimer = true;
}

CNullDriver::~CNullDriver() {
    m_fileSystem.release();
    m_quadBatch.release();
    // The table's references to the material renderers are released here.
    deleteMaterialRenderers();
    m_lights.clear();
}

CNullDriver* createNullDriver(IFileSystem* fileSystem, const dimension2du& screenSize,
                              uint32_t colorBits) {
    auto* driver = new CNullDriver(fileSystem, screenSize, colorBits);
    // Each placeholder is shared into the renderer table, and then its creation reference is
    // dropped through addAndDropMaterialRenderer.
    for (uint32_t type = 0; type < kMaterialRendererPlaceholderCount; ++type)
        driver->addAndDropMaterialRenderer(type, new IMaterialRenderer());
    return driver;
}

void CNullDriver::printVersion() {
    stringw line = stringw::fromChars("Using renderer: ");
    line.appendWide(getName());
    getLogger()->write(line, kLogInformation);
}

bool CNullDriver::checkPrimitiveCount(uint32_t count) const {
    // The limit comes from getMaximalPrimitiveCount, which is 0xFFFFFFFF here, so every count
    // passes this check in this class.
    const uint32_t maximum = getMaximalPrimitiveCount();
    if (count <= maximum) return true;
    char line[128];
    std::snprintf(line, sizeof line,
                  "Could not draw triangles, too many primitives(%u), maxium is %u.", count,
                  maximum);
    getLogger()->logNarrow(line, kLogError);
    return false;
}

void CNullDriver::deleteMaterialRenderers() {
    m_materialRenderers.clear();
}

int32_t CNullDriver::addAndDropMaterialRenderer(uint32_t materialType,
                                                IMaterialRenderer* renderer) {
    // A null renderer is refused with -1 and is not dropped; a non-null one is dropped even when
    // it was refused.
    const int32_t result = addMaterialRenderer(materialType, renderer, nullptr);
    if (renderer != nullptr) renderer->drop();
    return result;
}

bool CNullDriver::isFeatureEnabled(VideoFeature feature) const {
    // A feature outside the enum's range reads as disabled instead of indexing past the array.
    return feature < kVideoFeatureCount && m_featureEnabled[feature];
}

void CNullDriver::setTimer(CTimer* timer) {
    // A timer supplied by the caller is shared and left for its owner to refresh. Passing null
    // returns the driver to a fresh clock of its own.
    if (timer != nullptr) {
        m_timer = RefPtr<CTimer>::share(timer);
        m_ownsTimer = false;
    } else {
        m_timer = RefPtr<CTimer>::adopt(new CTimer());
        m_ownsTimer = true;
    }
}

// ---------------------------------------------------------------------------------------------
// Frames

bool CNullDriver::beginScene(bool, bool, color, void*, void*) {
    // The clear flags, colour and arguments are ignored; only the per-frame counters are reset.
    m_primitivesDrawn = 0;
    m_drawCalls = 0;
    return true;
}

bool CNullDriver::endScene() {
    // The device's main loop refreshes its clock; the driver's own clock only moves here.
    if (m_ownsTimer) m_timer->refresh();
    // Registers the primitives counted by the draw calls since beginScene, together with the
    // frame's time.
    m_fpsCounter.registerFrame(m_timer->getTime(), m_primitivesDrawn);
    return true;
}

int32_t CNullDriver::getFPS() const {
    return m_fpsCounter.getFPS();
}

uint32_t CNullDriver::getPrimitiveCount(uint32_t mode) const {
    switch (mode) {
        case 0:
            return m_fpsCounter.getPrimitive();
        case 1:
            return m_fpsCounter.getPrimitiveAverage();
        default:
            // Any mode other than 0 or 1 reads the total.
            return m_fpsCounter.getPrimitiveTotal();
    }
}

// ---------------------------------------------------------------------------------------------
// Features, states and transforms

bool CNullDriver::queryFeature(VideoFeature) const {
    // Reports no device support at all, whatever isFeatureEnabled says.
    return false;
}

void CNullDriver::setFeatureEnabled(VideoFeature feature, bool enabled) {
    if (feature < kVideoFeatureCount) m_featureEnabled[feature] = enabled;
}

bool CNullDriver::setRenderStates3DMode() {
    return false;
}

bool CNullDriver::setRenderStates2DMode() {
    return false;
}

void CNullDriver::setTransform(TransformState, const Matrix4&) {}

const Matrix4& CNullDriver::getTransform(TransformState state) const {
    // A state outside the range reads as the identity instead of indexing past m_transforms.
    if (state >= kTransformStateCount) return Matrix4::identity();
    return m_transforms[state];
}

void CNullDriver::setMaterial(const Material&) {}

void CNullDriver::setViewPort(const recti&) {}

const recti& CNullDriver::getViewPort() const {
    return m_viewPort;
}

void CNullDriver::OnResize(const dimension2du& size) {
    const recti wholeScreen(0, 0, static_cast<int32_t>(m_screenSize.width),
                            static_cast<int32_t>(m_screenSize.height));
    // The viewport follows the resize only while it covers the whole old screen. For example, with
    // an 800x600 screen, (0,0,800,600) becomes (0,0,1024,768) on a resize to 1024x768, while
    // (0,0,400,300) is kept.
    if (m_viewPort == wholeScreen)
        m_viewPort =
            recti(0, 0, static_cast<int32_t>(size.width), static_cast<int32_t>(size.height));
    // The screen size is updated after the comparison, which needs the old size.
    m_screenSize = size;
}

const dimension2du& CNullDriver::getScreenSize() const {
    return m_screenSize;
}

uint32_t CNullDriver::getColorBits() const {
    return m_colorBits;
}

PixelFormat CNullDriver::getColorFormat() const {
    return R5G6B5;
}

const dimension2du& CNullDriver::getCurrentRenderTargetSize() const {
    return m_screenSize;
}

void CNullDriver::setFog(color fogColor, bool linearFog, float start, float end, float density,
                         bool pixelFog, bool rangeFog) {
    m_fog.fogColor = fogColor;
    m_fog.linearFog = linearFog;
    m_fog.start = start;
    m_fog.end = end;
    m_fog.density = density;
    m_fog.pixelFog = pixelFog;
    m_fog.rangeFog = rangeFog;
}

bool CNullDriver::setRenderTarget(RenderTargetKind target, bool clearBackBuffer, bool clearZBuffer,
                                  color clearColor) {
    // Only the frame buffer kind is accepted. It is forwarded as a null texture to the texture
    // overload, which answers false in this class.
    if (target != kRenderTargetFrameBuffer) return false;
    return setRenderTarget(static_cast<ITexture*>(nullptr), clearBackBuffer, clearZBuffer,
                           clearColor);
}

bool CNullDriver::setRenderTarget(ITexture*, bool, bool, color) {
    return false;
}

bool CNullDriver::setClipPlane(uint32_t, const ClipPlane&, bool) {
    return false;
}

void CNullDriver::enableClipPlane(uint32_t, bool) {}

void CNullDriver::setScissorRect(const recti&) {}

void CNullDriver::enableScissor(bool) {}

void CNullDriver::setAmbientLight(const colorf&) {}

void CNullDriver::clearZBuffer() {}

// ---------------------------------------------------------------------------------------------
// Textures and images

ITexture* CNullDriver::addTexture(CImage* image) {
    // A null image gives no texture.
    if (image == nullptr) return nullptr;
    return createDeviceTexture(image);
}

ITexture* CNullDriver::addTexture(const dimension2du& size, PixelFormat format) {
    auto* image = new CImage(NameKey(), format, static_cast<int32_t>(size.width),
                             static_cast<int32_t>(size.height));
    ITexture* texture = createDeviceTexture(image);
    // The temporary image's creation reference is dropped once the device texture has been made
    // from it.
    image->drop();
    return texture;
}

ITexture* CNullDriver::addRenderTargetTexture(const dimension2du&, PixelFormat) {
    return nullptr;
}

ITexture* CNullDriver::createDeviceTexture(CImage* image) {
    if (!m_makesStandInTextures || image == nullptr) return nullptr;
    return new CNullTexture(image);
}

dimension2du CNullDriver::getTextureSizeFor(const dimension2du& imageSize) const {
    if (getDriverType() != kDriverNull || !m_makesStandInTextures) return {};
    return imageSize;
}

CImage* CNullDriver::createScreenShot() {
    return nullptr;
}

CImage* CNullDriver::createImageFromData(PixelFormat format, const dimension2du& size, void* data,
                                         bool adoptData, bool deleteData) {
    // The data pointer and both ownership flags are passed to the image unchanged.
    return new CImage(NameKey(), format, static_cast<int32_t>(size.width),
                      static_cast<int32_t>(size.height), data, adoptData, deleteData);
}

void CNullDriver::setTextureCreationFlag(TextureCreationFlag flag, bool enabled) {
    // 16 and 32 bits exclude each other. Cleared through this operation so that a derived
    // driver sees both changes.
    if (enabled && (flag == kTextureAlways16Bit || flag == kTextureAlways32Bit)) {
        // These recursive calls pass false, so they do not recurse again. Enabling
        // kTextureAlways32Bit first clears both size flags and then sets 32 bits alone.
        setTextureCreationFlag(kTextureAlways16Bit, false);
        setTextureCreationFlag(kTextureAlways32Bit, false);
    }
    // Clears the flag's bit and sets it again only when enabled; other flags are untouched.
    m_textureCreationFlags = (m_textureCreationFlags & ~static_cast<uint32_t>(flag)) |
                             (enabled ? static_cast<uint32_t>(flag) : 0u);
}

bool CNullDriver::getTextureCreationFlag(TextureCreationFlag flag) const {
    return (m_textureCreationFlags & static_cast<uint32_t>(flag)) != 0;
}

PixelFormat CNullDriver::getBestTextureFormat(PixelFormat imageFormat) const {
    // White under its alpha: it becomes what a white A8R8G8B8 picture would. A driver that can
    // sample one byte as white keeps it (the OpenGL driver).
    PixelFormat format = imageFormat == A8 ? A8R8G8B8 : imageFormat;
    if (getTextureCreationFlag(kTextureNoAlphaChannel)) {
        // With no alpha channel requested, A1R5G5B5 and A4R4G4B4 become R5G6B5 and A8R8G8B8
        // becomes R8G8B8.
        if (format == A1R5G5B5 || format == A4R4G4B4)
            format = R5G6B5;
        else if (format == A8R8G8B8)
            format = R8G8B8;
    }
    // The size flags then apply. A8 with kTextureAlways16Bit goes A8 to A8R8G8B8 to A4R4G4B4, and
    // R5G6B5 with kTextureAlways32Bit becomes A8R8G8B8.
    switch (format) {
        case A1R5G5B5:
        case A4R4G4B4:
        case R5G6B5:
            return getTextureCreationFlag(kTextureAlways32Bit) ? A8R8G8B8 : format;
        case R8G8B8:
            return getTextureCreationFlag(kTextureAlways16Bit) ? R5G6B5 : R8G8B8;
        case A8R8G8B8:
            return getTextureCreationFlag(kTextureAlways16Bit) ? A4R4G4B4 : A8R8G8B8;
        default:
            // Any other format is delivered as A8R8G8B8.
            return A8R8G8B8;
    }
}

void CNullDriver::makeColorKeyTexture(ITexture* texture, color key) {
    // Keys by the given colour; the position is unused.
    applyColorKey(texture, false, vector2di(), key);
}

void CNullDriver::makeColorKeyTexture(ITexture* texture, vector2di colorKeyPixelPosition) {
    // Keys by the colour of the pixel at the position; the colour argument is unused.
    applyColorKey(texture, true, colorKeyPixelPosition, color());
}

void CNullDriver::applyColorKey(ITexture* texture, bool keyFromPixel, vector2di position,
                                color key) {
    if (texture == nullptr) return;
    const PixelFormat format = texture->getColorFormat();
    // Only these three formats have keying code below; any other is refused before the texture is
    // locked.
    if (format != A1R5G5B5 && format != A8R8G8B8 && format != A8) {
        getLogger()->logNarrow(
            "Error: Unsupported texture color format for making color key channel.", kLogError);
        return;
    }
    // The key pixel must lie inside the image (which may be scaled or padded inside the
    // texture): anywhere else would read padding or memory past the locked rows.
    if (keyFromPixel) {
        const dimension2du& imageSize = texture->getImageSize();
        const dimension2du& textureSize = texture->getSize();
        // The smaller of image and texture size bounds the position. With a 100x50 image in a
        // 128x64 texture, (99,49) is accepted and (100,0) is refused.
        const uint32_t width = std::min(imageSize.width, textureSize.width);
        const uint32_t height = std::min(imageSize.height, textureSize.height);
        if (position.x < 0 || position.y < 0 || static_cast<uint32_t>(position.x) >= width ||
            static_cast<uint32_t>(position.y) >= height) {
            getLogger()->logNarrow(kKeyPositionOutside, kLogError);
            return;
        }
    }

    auto* data = static_cast<uint8_t*>(texture->lock(false));
    if (data == nullptr) {
        getLogger()->logNarrow("Could not lock texture for making color key channel.", kLogError);
        return;
    }
    const uint32_t pitch = texture->getPitch();
    const uint32_t rows = texture->getSize().height;
    // A1R5G5B5 takes 2 bytes, A8 takes 1 and A8R8G8B8 takes 4.
    const uint32_t pixelSize = format == A1R5G5B5 ? 2u : format == A8 ? 1u : 4u;

    const uint8_t* keyPixel = nullptr;
    if (keyFromPixel) {
        const auto x = static_cast<uint32_t>(position.x);
        const auto y = static_cast<uint32_t>(position.y);
        // The key pixel must also lie within a locked row. The texture is unlocked before this
        // early return, unlike the returns above, which happen before the lock.
        if (x >= pitch / pixelSize) {
            texture->unlock();
            getLogger()->logNarrow(kKeyPositionOutside, kLogError);
            return;
        }
        // Rows step by the pitch, as the keying loop walks them.
        keyPixel = data + static_cast<size_t>(y) * pitch + static_cast<size_t>(x) * pixelSize;
    }
    if (format == A8) {
        // Every pixel is white: all of them match a white key (a key pixel is white too), none
        // matches any other, as in the same picture held as A8R8G8B8.
        const bool white = keyPixel != nullptr || (key.getArgb() & 0xFFFFFFu) == 0xFFFFFFu;
        // keyPixels forces 0xFF into every A8 pixel, so a white key clears them all to 0. With key
        // 0, nothing matches and every pixel becomes 0xFF.
        keyPixels<uint8_t>(data, rows, pitch, white ? uint8_t{0xFF} : uint8_t{0}, uint8_t{0xFF});
    } else if (format == A1R5G5B5) {
        const uint16_t keyValue =
            keyPixel != nullptr ? loadPixel<uint16_t>(keyPixel) : toA1R5G5B5(key.getArgb());
        // The key's alpha bit is forced on to match the forced alpha of the pixels.
        keyPixels<uint16_t>(data, rows, pitch, static_cast<uint16_t>(keyValue | 0x8000u), 0x8000u);
    } else {
        const uint32_t keyValue =
            keyPixel != nullptr ? loadPixel<uint32_t>(keyPixel) : key.getArgb();
        // For example, key 0x00FF00FF becomes 0xFFFF00FF, so a pixel 0x80FF00FF, forced to
        // 0xFFFF00FF, matches and is stored as 0.
        keyPixels<uint32_t>(data, rows, pitch, keyValue | 0xFF000000u, 0xFF000000u);
    }
    texture->unlock();
}

// ---------------------------------------------------------------------------------------------
// Drawing

void CNullDriver::drawVertexPrimitiveList(const void*, uint32_t, const void*,
                                          uint32_t primitiveCount, VertexType, IndexType,
                                          PrimitiveType) {
    // Nothing is drawn; the primitive and call counts feed the frame statistics of endScene.
    m_primitivesDrawn += primitiveCount;
    ++m_drawCalls;
}

void CNullDriver::drawIndexedTriangleList(const Vertex3DTangents* vertices, uint32_t vertexCount,
                                          const uint16_t* indexList, uint32_t triangleCount) {
    // Each indexed overload forwards with its own vertex type, 16-bit indices and a fixed
    // primitive kind.
    drawVertexPrimitiveList(vertices, vertexCount, indexList, triangleCount, kVertexType3DTangents,
                            kIndex16Bit, kPrimitiveTriangles);
}

void CNullDriver::drawIndexedTriangleList(const Vertex3DTwoCoords* vertices, uint32_t vertexCount,
                                          const uint16_t* indexList, uint32_t triangleCount) {
    drawVertexPrimitiveList(vertices, vertexCount, indexList, triangleCount, kVertexType3DTwoCoords,
                            kIndex16Bit, kPrimitiveTriangles);
}

void CNullDriver::drawIndexedTriangleList(const Vertex3D* vertices, uint32_t vertexCount,
                                          const uint16_t* indexList, uint32_t triangleCount) {
    drawVertexPrimitiveList(vertices, vertexCount, indexList, triangleCount, kVertexType3D,
                            kIndex16Bit, kPrimitiveTriangles);
}

void CNullDriver::drawIndexedTriangleFan(const Vertex3DTwoCoords* vertices, uint32_t vertexCount,
                                         const uint16_t* indexList, uint32_t triangleCount) {
    drawVertexPrimitiveList(vertices, vertexCount, indexList, triangleCount, kVertexType3DTwoCoords,
                            kIndex16Bit, kPrimitiveTriangleFan);
}

void CNullDriver::drawIndexedTriangleFan(const Vertex3D* vertices, uint32_t vertexCount,
                                         const uint16_t* indexList, uint32_t triangleCount) {
    drawVertexPrimitiveList(vertices, vertexCount, indexList, triangleCount, kVertexType3D,
                            kIndex16Bit, kPrimitiveTriangleFan);
}

void CNullDriver::drawMeshBuffer(const IMeshBuffer* meshBuffer) {
    if (meshBuffer == nullptr) return;
    // Mesh buffers always carry 16-bit indices, whatever their vertex type.
    drawVertexPrimitiveList(meshBuffer->getVertices(), meshBuffer->getVertexCount(),
                            meshBuffer->getIndices(), meshBuffer->getPrimitiveCount(),
                            meshBuffer->getVertexType(), kIndex16Bit,
                            meshBuffer->getPrimitiveType());
}

void CNullDriver::draw2DImage(ITexture*, const recti&, const recti&, const recti*, const color*,
                              bool) {}

void CNullDriver::draw2DImage(ITexture*, vector2di, const recti&, const recti*, color, bool) {}

void CNullDriver::draw2DImage(ITexture* texture, vector2di position) {
    if (texture == nullptr) return;
    // The image, not the padded texture.
    const dimension2du& size = texture->getImageSize();
    // Draws the whole image at the position, untinted (white), with no clip and without the
    // texture's alpha.
    draw2DImage(texture, position,
                recti(0, 0, static_cast<int32_t>(size.width), static_cast<int32_t>(size.height)),
                nullptr, color(0xFFFFFFFFu), false);
}

void CNullDriver::draw2DImageBatch(ITexture* texture, vector2di position,
                                   const array<recti>& sourceRects, const array<int32_t>& indices,
                                   int32_t kerningWidth, const recti* clipRect, color tint,
                                   bool useAlphaChannelOfTexture) {
    for (const int32_t index : indices) {
        // Indices come from font data: one that names no rect draws nothing.
        if (index < 0 || static_cast<uint32_t>(index) >= sourceRects.size()) continue;
        const recti& source = sourceRects[static_cast<uint32_t>(index)];
        draw2DImage(texture, position, source, clipRect, tint, useAlphaChannelOfTexture);
        // The pen moves by each glyph's width plus the kerning. With widths 10 and 12 and kerning
        // 1, starting at x 0, the glyphs land at 0 and 11 and the pen ends at 24.
        position.x += source.getWidth() + kerningWidth;
    }
}

void CNullDriver::draw2DRectangle(const recti&, color, color, color, color, const recti*) {}

void CNullDriver::draw2DRectangle(color fill, const recti& area, const recti* clipRect) {
    draw2DRectangle(area, fill, fill, fill, fill, clipRect);
}

void CNullDriver::draw2DLine(const vector2d&, const vector2d&, color) {}

void CNullDriver::drawPixel(uint32_t, uint32_t, color) {}

void CNullDriver::draw2DPolygon(const vector2d& centre, float radius, color lineColor,
                                int32_t vertexCount) {
    // Fewer than two vertices draws nothing.
    if (vertexCount < 2) return;
    const auto count = static_cast<float>(vertexCount);
    const auto vertexAt = [&](int32_t i) {
        // Vertices are spaced evenly around the full turn, starting at (centre.x, centre.y +
        // radius). With 4 vertices and radius 10 around (0,0), they fall at about (0,10), (10,0),
        // (0,-10) and (-10,0).
        const float angle = static_cast<float>(i) / count * kTwoPi;
        return vector2d(centre.x + std::sin(angle) * radius, centre.y + std::cos(angle) * radius);
    };
    const vector2d first = vertexAt(0);
    vector2d previous = first;
    for (int32_t i = 1; i < vertexCount; ++i) {
        const vector2d current = vertexAt(i);
        draw2DLine(current, previous, lineColor);
        previous = current;
    }
    // The closing edge joins the last vertex back to the first. With two vertices, the same
    // segment is drawn in both directions.
    draw2DLine(previous, first, lineColor);
}

void CNullDriver::drawStencilShadowVolume(const vector3d*, uint32_t, bool) {}

void CNullDriver::drawStencilShadow(bool, color, color, color, color) {}

void CNullDriver::reservedDrawHook(void*, void*, void*, void*, void*, void*, void*) {}

// ---------------------------------------------------------------------------------------------
// Lights

void CNullDriver::deleteAllDynamicLights() {
    m_lights.clear();
}

int32_t CNullDriver::addDynamicLight(const DynamicLight& light) {
    m_lights.push_back(light);
    // The light's index in the list is returned; it stays valid until deleteAllDynamicLights
    // clears the list.
    return static_cast<int32_t>(m_lights.size()) - 1;
}

uint32_t CNullDriver::getMaximalDynamicLightAmount() const {
    return 0;
}

uint32_t CNullDriver::getDynamicLightCount() const {
    return m_lights.size();
}

void CNullDriver::turnLightOn(uint32_t, bool) {}

const DynamicLight* CNullDriver::getDynamicLight(uint32_t index) const {
    // An index past the stored lights reads null.
    if (index >= m_lights.size()) return nullptr;
    return &m_lights[index];
}

// ---------------------------------------------------------------------------------------------
// Material renderers

int32_t CNullDriver::addMaterialRenderer(uint32_t materialType, IMaterialRenderer* renderer,
                                         const char* name) {
    if (renderer == nullptr) return -1;
    // The answer is signed: a type beyond its range could not be told from failure.
    if (materialType >= static_cast<uint32_t>(INT32_MAX)) return -1;

    // The entry's name is the given name, else the built-in name for that type, else empty.
    string entryName;
    if (name != nullptr) {
        entryName = string(name);
    } else if (const char* builtIn = getBuiltInMaterialTypeName(materialType)) {
        entryName = string(builtIn);
    }

    MaterialRendererEntry placeholder;
    placeholder.name = string("null");
    // Gaps are filled with entries named "null" that have no renderer. Adding type 40 to a
    // 29-entry table pushes entries 29 to 40; 40 is then overwritten, and 29 to 39 stay
    // renderer-less.
    while (m_materialRenderers.size() < materialType + 1)
        m_materialRenderers.push_back(placeholder);

    MaterialRendererEntry& entry = m_materialRenderers[materialType];
    entry.name = entryName;
    // A type that already has an entry gets its name and renderer replaced.
    entry.renderer = RefPtr<IMaterialRenderer>::share(renderer);
    return static_cast<int32_t>(materialType);
}

IMaterialRenderer* CNullDriver::getMaterialRenderer(uint32_t materialType) const {
    // Out-of-range types read null, as do gap entries that have no renderer.
    if (materialType >= m_materialRenderers.size()) return nullptr;
    return m_materialRenderers[materialType].renderer.get();
}

uint32_t CNullDriver::getMaterialRendererCount() const {
    return m_materialRenderers.size();
}

const char* CNullDriver::getMaterialRendererName(uint32_t materialType) const {
    if (materialType >= m_materialRenderers.size()) return nullptr;
    return m_materialRenderers[materialType].name.c_str();
}

void CNullDriver::setMaterialRendererName(uint32_t materialType, const char* name) {
    // The built-in types keep their names.
    if (materialType < kBuiltInMaterialTypeCount || materialType >= m_materialRenderers.size())
        return;
    // A null name clears the name to empty.
    m_materialRenderers[materialType].name = name != nullptr ? string(name) : string();
}

// ---------------------------------------------------------------------------------------------
// Everything else

PropertyCollection* CNullDriver::createPropertyCollection(void*) {
    // Each call makes a new collection; the argument is ignored.
    return new PropertyCollection(nullptr);
}

void CNullDriver::reservedHook(void*, void*) {}

const VideoWindowData& CNullDriver::getVideoWindowData() const {
    return m_windowData;
}

DriverType CNullDriver::getDriverType() const {
    return kDriverNull;
}

const char16_t* CNullDriver::getName() const {
    return getDriverTypeName(kDriverNull);
}

uint32_t CNullDriver::getMaximalPrimitiveCount() const {
    // No limit, so checkPrimitiveCount accepts every count in this class.
    return 0xFFFFFFFFu;
}

IShaderProgramServices* CNullDriver::getShaderProgramServices() {
    return nullptr;
}

CQuadBatch2D* CNullDriver::getQuadBatch2D() {
    return m_quadBatch.get();
}

string CNullDriver::getVendorInfo() {
    return string("Not available on this driver.");
}

int32_t CNullDriver::getReservedValue() const {
    return m_reservedValue;
}

// ---------------------------------------------------------------------------------------------
// Shader materials

int32_t CNullDriver::addHighLevelShaderMaterial(const char*, const char*, VertexShaderTarget,
                                                const char*, const char*, PixelShaderTarget,
                                                IShaderCallback*, int32_t, int32_t) {
    // Refuses every shader material with -1; the stream and file variants end up here after
    // reading the programs.
    getLogger()->logNarrow("High level shader materials not available (yet) in this driver, sorry",
                           kLogInformation);
    return -1;
}

int32_t CNullDriver::addShaderMaterial(const char*, const char*, IShaderCallback*, int32_t,
                                       int32_t) {
    getLogger()->logNarrow("Shader materials not implemented yet in this driver, sorry.",
                           kLogInformation);
    return -1;
}

int32_t CNullDriver::addHighLevelShaderMaterialFromStreams(
    IReadFile* vertexProgram, const char* vertexEntryName, VertexShaderTarget vertexTarget,
    IReadFile* pixelProgram, const char* pixelEntryName, PixelShaderTarget pixelTarget,
    IShaderCallback* callback, int32_t baseMaterial, int32_t userData) {
    // A null stream leaves its program null, so that stage is passed on as unused.
    const ProgramText vertexText(vertexProgram);
    // One stream may hold both programs; the vertex read left it at the end.
    if (pixelProgram != nullptr && pixelProgram == vertexProgram) pixelProgram->seek(0);
    const ProgramText pixelText(pixelProgram);
    return addHighLevelShaderMaterial(vertexText.get(), vertexEntryName, vertexTarget,
                                      pixelText.get(), pixelEntryName, pixelTarget, callback,
                                      baseMaterial, userData);
}

int32_t CNullDriver::addShaderMaterialFromStreams(IReadFile* vertexProgram, IReadFile* pixelProgram,
                                                  IShaderCallback* callback, int32_t baseMaterial,
                                                  int32_t userData) {
    const ProgramText vertexText(vertexProgram);
    const ProgramText pixelText(pixelProgram);
    // Each stream is read from its current position; only the high-level variant rewinds a shared
    // stream.
    return addShaderMaterial(vertexText.get(), pixelText.get(), callback, baseMaterial, userData);
}

int32_t CNullDriver::addHighLevelShaderMaterialFromFiles(
    const char* vertexProgramFileName, const char* vertexEntryName, VertexShaderTarget vertexTarget,
    const char* pixelProgramFileName, const char* pixelEntryName, PixelShaderTarget pixelTarget,
    IShaderCallback* callback, int32_t baseMaterial, int32_t userData) {
    RefPtr<IReadFile> vertexFile;
    // Only named programs are opened, so a null file name passes a null stream, and that stage
    // stays unused.
    if (vertexProgramFileName != nullptr) {
        vertexFile = openProgramFile(m_fileSystem.get(), vertexProgramFileName,
                                     "Could not open vertex shader program file: ");
        // A named file that cannot be opened ends the call with -1, before any program is read.
        if (!vertexFile) return -1;
    }
    RefPtr<IReadFile> pixelFile;
    if (pixelProgramFileName != nullptr) {
        pixelFile = openProgramFile(m_fileSystem.get(), pixelProgramFileName,
                                    "Could not open pixel shader program file: ");
        if (!pixelFile) return -1;
    }
    // The opened files stay referenced until the stream variant has read them.
    return addHighLevelShaderMaterialFromStreams(vertexFile.get(), vertexEntryName, vertexTarget,
                                                 pixelFile.get(), pixelEntryName, pixelTarget,
                                                 callback, baseMaterial, userData);
}

int32_t CNullDriver::addShaderMaterialFromFiles(const char* vertexProgramFileName,
                                                const char* pixelProgramFileName,
                                                IShaderCallback* callback, int32_t baseMaterial,
                                                int32_t userData) {
    RefPtr<IReadFile> vertexFile;
    if (vertexProgramFileName != nullptr) {
        vertexFile = openProgramFile(m_fileSystem.get(), vertexProgramFileName,
                                     "Could not open vertex shader program file: ");
        // As in the high-level variant, a named file that cannot be opened fails the whole call,
        // while a null name leaves that stage unused.
        if (!vertexFile) return -1;
    }
    RefPtr<IReadFile> pixelFile;
    if (pixelProgramFileName != nullptr) {
        pixelFile = openProgramFile(m_fileSystem.get(), pixelProgramFileName,
                                    "Could not open pixel shader program file: ");
        if (!pixelFile) return -1;
    }
    // The RefPtrs keep both files alive while their text is read.
    return addShaderMaterialFromStreams(vertexFile.get(), pixelFile.get(), callback, baseMaterial,
                                        userData);
}

}  // namespace vyk
