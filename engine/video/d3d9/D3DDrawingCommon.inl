// The drawing operations the Direct3D 9 and Direct3D 8 drivers share: the two APIs name these
// calls alike. Included once by D3D9Drawing.cpp and once by D3D8Drawing.cpp, after their
// Direct3D header, with VYK_D3D_DRIVER naming the driver class and, in vyk's anonymous
// namespace, DriverTexture, DeviceViewport and DeviceLight naming the version's types. Each
// driver supplies set2DImageAddressing, set2DImageFilters, beginImageClip, endImageClip,
// setPositionOnlyFormat and setVertexType.

#include <algorithm>
#include <cstring>

#include "engine/core/Logger.h"
#include "engine/video/Image.h"
#include "engine/video/ImageTexture.h"
#include "engine/video/d3d9/Direct3DRules.h"

namespace vyk {

namespace {

void logLine(const char* text, int32_t level) {
    getLogger()->logNarrow(text, level);
}

const D3DMATRIX* asD3D(const Matrix4& matrix) {
    return reinterpret_cast<const D3DMATRIX*>(matrix.pointer());
}

DWORD floatBits(float value) {
    DWORD bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The image draws' vertices: position, colour, texture coordinate (vertex type 0 layout).
struct QuadVertex {
    float x, y, z;
    DWORD color;
    float u, v;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Screenshots

CImage* VYK_D3D_DRIVER::copyTargetPixels(const void* pixels, uint32_t pitch, D3DFORMAT format,
                                         uint32_t width, uint32_t height) const {
    const PixelFormat engineFormat = d3d::fromD3D9Format(static_cast<uint32_t>(format));
    const dimension2du& size = getCurrentRenderTargetSize();
    width = std::min(size.width, width);
    height = std::min(size.height, height);
    if (!isImageFormat(engineFormat) || width == 0 || height == 0) return nullptr;
    auto* image =
        new CImage(NameKey(), A8R8G8B8, static_cast<int32_t>(width), static_cast<int32_t>(height));
    if (!image->m_data) return image;
    // An X8R8G8B8 target has no alpha: every pixel is opaque.
    const bool forceAlpha = format == D3DFMT_X8R8G8B8;
    for (uint32_t y = 0; y < height; ++y) {
        const auto* row = static_cast<const uint8_t*>(pixels) + static_cast<size_t>(y) * pitch;
        auto* out =
            reinterpret_cast<uint32_t*>(image->m_data + static_cast<size_t>(y) * image->m_pitch);
        convertPixels(row, engineFormat, static_cast<int32_t>(width), out, A8R8G8B8);
        if (forceAlpha)
            for (uint32_t x = 0; x < width; ++x)
                out[x] |= 0xFF000000u;
    }
    return image;
}

// ---------------------------------------------------------------------------------------------
// Textures and materials

bool VYK_D3D_DRIVER::bindTexture(uint32_t stage, ITexture* texture) {
    if (stage >= kMaxTextureLayers) return false;
    if (m_currentTexture[stage] == texture) return true;
    if (texture && texture->getDriverType() != getDriverType()) {
        logLine("Fatal Error: Tried to set a texture not owned by this driver.", kLogError);
        return false;
    }
    m_currentTexture[stage] = texture;
    if (!texture) {
        m_device->SetTexture(stage, nullptr);
        m_device->SetTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    } else {
        m_device->SetTexture(stage, static_cast<DriverTexture*>(texture)->getD3DTexture());
    }
    return true;
}

void VYK_D3D_DRIVER::setMaterial(const Material& material) {
    m_material = material;
    if (!m_device) return;
    const uint32_t layers = std::min(material.getActiveLayerCount(), kMaxTextureLayers);
    for (uint32_t i = 0; i < layers; ++i) {
        CImageTexture* imageTexture = material.getTexture(i);
        bindTexture(i, imageTexture ? imageTexture->m_texture.get() : nullptr);
    }
}

ITexture* VYK_D3D_DRIVER::createDeviceTexture(CImage* image) {
    if (!image || !m_device) return nullptr;
    return new DriverTexture(image, this);
}

ITexture* VYK_D3D_DRIVER::addRenderTargetTexture(const dimension2du& size, PixelFormat format) {
    if (!m_device) return nullptr;
    auto* texture = new DriverTexture(this, size, format);
    if (!texture->getD3DTexture()) {
        texture->drop();
        return nullptr;
    }
    return texture;
}

// ---------------------------------------------------------------------------------------------
// Render modes

bool VYK_D3D_DRIVER::isRegisteredType(uint32_t materialType) const {
    return getMaterialRenderer(materialType) != nullptr;
}

void VYK_D3D_DRIVER::unsetMaterialOf(uint32_t materialType) {
    if (IMaterialRenderer* renderer = getMaterialRenderer(materialType))
        renderer->OnUnsetMaterial();
}

bool VYK_D3D_DRIVER::enter3DMode() {
    if (!m_device) return false;
    const bool was3D = m_renderMode == kD3DMode3D;
    if (!was3D) {
        m_device->SetTransform(D3DTS_VIEW, asD3D(m_transforms[kTransformView]));
        m_device->SetTransform(D3DTS_WORLD, asD3D(m_transforms[kTransformWorld]));
        m_device->SetTransform(D3DTS_PROJECTION, asD3D(m_transforms[kTransformProjection]));
        m_device->SetRenderState(D3DRS_STENCILENABLE, FALSE);
        m_resetRenderStates = true;
    }
    const uint32_t type = m_material.m_materialType;
    if (m_resetRenderStates || m_material != m_lastMaterial) {
        // Leaving 2D (or another type) undoes what the previous renderer switched on.
        if (m_lastMaterial.m_materialType != type) unsetMaterialOf(m_lastMaterial.m_materialType);
        if (IMaterialRenderer* renderer = getMaterialRenderer(type))
            renderer->OnSetMaterial(m_material, m_lastMaterial, m_resetRenderStates, this);
    }
    IMaterialRenderer* renderer = getMaterialRenderer(type);
    const bool answer =
        renderer ? renderer->OnRender(this, static_cast<VertexType>(m_lastVertexType)) : true;
    m_lastMaterial = m_material;
    m_resetRenderStates = false;
    m_renderMode = kD3DMode3D;
    return answer;
}

bool VYK_D3D_DRIVER::enter2DMaterialMode() {
    if (!m_device) return false;
    // The image draws' normalised 2D mode leaves identity transforms and its own stage states.
    if (m_renderMode != kD3DMode2D || m_normalised2D) {
        m_device->SetRenderState(D3DRS_STENCILENABLE, FALSE);
        m_resetRenderStates = true;
        m_transformationChanged = true;
        m_renderMode = kD3DMode2D;
        m_normalised2D = false;
    }
    if (m_transformationChanged) {
        m_device->SetTransform(D3DTS_WORLD, asD3D(m_transforms[kTransformWorld]));
        const dimension2du& target = getCurrentRenderTargetSize();
        const float w = static_cast<float>(std::max(target.width, 1u));
        const float h = static_cast<float>(std::max(target.height, 1u));
        m_device->SetTransform(D3DTS_VIEW, asD3D(Matrix4::identity()));
        Matrix4 projection;
        projection.buildOrthoProjection(w, -h, -10000.0f, 10000.0f);
        projection[12] = -1.0f - 1.0f / w;
        projection[13] = 1.0f + 1.0f / h;
        projection[14] = 0.0f;
        m_device->SetTransform(D3DTS_PROJECTION, asD3D(projection));
        m_transformationChanged = false;
    }
    const uint32_t type = m_material.m_materialType;
    if (m_resetRenderStates || m_material != m_lastMaterial) {
        // The previous renderer's states (the alpha test of the alpha-reference types, say)
        // must not leak into a material of another type.
        if (m_lastMaterial.m_materialType != type) unsetMaterialOf(m_lastMaterial.m_materialType);
        if (IMaterialRenderer* renderer = getMaterialRenderer(type))
            renderer->OnSetMaterial(m_material, m_lastMaterial, m_resetRenderStates, this);
        m_lastMaterial = m_material;
        m_resetRenderStates = false;
    }
    IMaterialRenderer* renderer = getMaterialRenderer(type);
    return renderer ? renderer->OnRender(this, static_cast<VertexType>(m_lastVertexType)) : true;
}

void VYK_D3D_DRIVER::enter2DMode(bool alpha, bool texture, bool alphaChannel) {
    if (!m_device) return;
    if (m_renderMode != kD3DMode2D || m_transformationChanged || !m_normalised2D) {
        m_device->SetTransform(D3DTS_WORLD, asD3D(Matrix4::identity()));
        m_device->SetTransform(D3DTS_VIEW, asD3D(Matrix4::identity()));
        m_device->SetTransform(D3DTS_PROJECTION, asD3D(Matrix4::identity()));
        m_device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        m_device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
        m_device->SetRenderState(D3DRS_LIGHTING, FALSE);
        m_device->SetRenderState(D3DRS_FOGENABLE, FALSE);
        m_device->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
        for (DWORD stage = 1; stage < 4; ++stage) {
            m_device->SetTextureStageState(stage, D3DTSS_COLOROP, D3DTOP_DISABLE);
            m_device->SetTextureStageState(stage, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        }
        m_device->SetRenderState(D3DRS_STENCILENABLE, FALSE);
        m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
        set2DImageAddressing();
        m_device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
        m_device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
        m_device->SetTransform(D3DTS_TEXTURE0, asD3D(Matrix4::identity()));
        m_transformationChanged = false;
        // The states above bypass the renderers: whatever was applied last is undone first, and
        // the next material sets everything again.
        if (m_renderMode == kD3DMode3D || m_renderMode == kD3DMode2D)
            unsetMaterialOf(m_lastMaterial.m_materialType);
        m_resetRenderStates = true;
    }
    m_renderMode = kD3DMode2D;
    m_normalised2D = true;
    if (texture) set2DImageFilters();
    auto modulate = [&] {
        m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        m_device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    };
    auto blend = [&] {
        m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        m_device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        m_device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    };
    if (texture && alphaChannel) {
        modulate();
        m_device->SetTextureStageState(0, D3DTSS_ALPHAOP,
                                       alpha ? D3DTOP_MODULATE : D3DTOP_SELECTARG1);
        m_device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        m_device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        blend();
    } else if (texture && alpha) {
        modulate();
        m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
        m_device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        blend();
    } else if (alpha) {
        modulate();
        m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        m_device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
        blend();
    } else {
        modulate();
        m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    }
}

bool VYK_D3D_DRIVER::setRenderStates3DMode() {
    return enter3DMode();
}

bool VYK_D3D_DRIVER::setRenderStates2DMode() {
    return enter2DMaterialMode();
}

// ---------------------------------------------------------------------------------------------
// Vertex lists and 2D drawing

void VYK_D3D_DRIVER::drawVertexPrimitiveList(const void* vertices, uint32_t vertexCount,
                                             const void* indexList, uint32_t primitiveCount,
                                             VertexType vertexType, IndexType indexType,
                                             PrimitiveType primitiveType) {
    if (!checkPrimitiveCount(primitiveCount)) return;
    m_primitivesDrawn += primitiveCount;
    if (!vertices || vertexCount == 0 || primitiveCount == 0 || !m_device) return;
    setVertexType(static_cast<int32_t>(vertexType));
    const UINT stride = d3d::vertexSizeOfType(vertexType);
    const D3DFORMAT indexFormat = indexType == kIndex16Bit ? D3DFMT_INDEX16 : D3DFMT_INDEX32;
    bool ready;
    if (m_renderMode == kD3DMode2D)
        ready = enter2DMaterialMode();
    else if (m_renderMode == kD3DMode3D)
        ready = enter3DMode();
    else
        ready = false;
    if (!ready) return;

    auto draw = [&](D3DPRIMITIVETYPE type, UINT count) {
        if (indexList)
            m_device->DrawIndexedPrimitiveUP(type, 0, vertexCount, count, indexList, indexFormat,
                                             vertices, stride);
        else
            m_device->DrawPrimitiveUP(type, count, vertices, stride);
    };
    switch (primitiveType) {
        case kPrimitivePoints:
        case kPrimitivePointSprites:
            if (primitiveType == kPrimitivePointSprites)
                m_device->SetRenderState(D3DRS_POINTSPRITEENABLE, TRUE);
            m_device->SetRenderState(D3DRS_POINTSCALEENABLE, TRUE);
            m_device->SetRenderState(D3DRS_POINTSIZE, floatBits(m_material.m_thickness));
            m_device->SetRenderState(D3DRS_POINTSCALE_C, floatBits(1.0f));
            m_device->SetRenderState(D3DRS_POINTSIZE_MIN, floatBits(0.0f));
            m_device->SetRenderState(D3DRS_POINTSCALE_A, floatBits(0.0f));
            m_device->SetRenderState(D3DRS_POINTSCALE_B, floatBits(0.0f));
            draw(D3DPT_POINTLIST, primitiveCount);
            m_device->SetRenderState(D3DRS_POINTSCALEENABLE, FALSE);
            if (primitiveType == kPrimitivePointSprites)
                m_device->SetRenderState(D3DRS_POINTSPRITEENABLE, FALSE);
            break;
        case kPrimitiveLineStrip:
            draw(D3DPT_LINESTRIP, primitiveCount);
            break;
        case kPrimitiveLineLoop: {
            draw(D3DPT_LINESTRIP, primitiveCount);
            // The closing line runs from the first vertex to the one after the strip's end.
            if (primitiveCount < vertexCount) {
                const uint16_t closing[2] = {0, static_cast<uint16_t>(primitiveCount)};
                m_device->DrawIndexedPrimitiveUP(D3DPT_LINELIST, 0, vertexCount, 1, closing,
                                                 D3DFMT_INDEX16, vertices, stride);
            }
            break;
        }
        case kPrimitiveLines:
            draw(D3DPT_LINELIST, primitiveCount);
            break;
        case kPrimitiveTriangleStrip:
            draw(D3DPT_TRIANGLESTRIP, primitiveCount);
            break;
        case kPrimitiveTriangleFan:
            draw(D3DPT_TRIANGLEFAN, primitiveCount);
            break;
        case kPrimitiveTriangles:
            draw(D3DPT_TRIANGLELIST, primitiveCount);
            break;
        default:
            break;
    }
}

void VYK_D3D_DRIVER::draw2DImage(ITexture* texture, const recti& destinationRect,
                                 const recti& sourceRect, const recti* clipRect,
                                 const color* colors, bool useAlphaChannelOfTexture) {
    if (!texture || !m_device) return;
    const dimension2du& imageSize = texture->getImageSize();
    const float iw = static_cast<float>(std::max(imageSize.width, 1u));
    const float ih = static_cast<float>(std::max(imageSize.height, 1u));
    const dimension2du& target = getCurrentRenderTargetSize();
    const float w = static_cast<float>(std::max(target.width, 1u));
    const float h = static_cast<float>(std::max(target.height, 1u));
    const color white(0xFFFFFFFFu);
    const color corner[4] = {colors ? colors[0] : white, colors ? colors[1] : white,
                             colors ? colors[2] : white, colors ? colors[3] : white};
    auto nx = [&](int32_t x) { return static_cast<float>(x) * 2.0f / w - 1.0f; };
    auto ny = [&](int32_t y) { return 1.0f - static_cast<float>(y) * 2.0f / h; };
    const float u1 = sourceRect.x1 / iw, u2 = sourceRect.x2 / iw;
    const float v1 = sourceRect.y1 / ih, v2 = sourceRect.y2 / ih;
    // Corners upper-left, upper-right, lower-right, lower-left; the colours come top-left,
    // bottom-left, bottom-right, top-right.
    const QuadVertex quad[4] = {
        {nx(destinationRect.x1), ny(destinationRect.y1), 0.0f, corner[0].getArgb(), u1, v1},
        {nx(destinationRect.x2), ny(destinationRect.y1), 0.0f, corner[3].getArgb(), u2, v1},
        {nx(destinationRect.x2), ny(destinationRect.y2), 0.0f, corner[2].getArgb(), u2, v2},
        {nx(destinationRect.x1), ny(destinationRect.y2), 0.0f, corner[1].getArgb(), u1, v2},
    };
    const bool alpha = corner[0].getAlpha() < 255 || corner[1].getAlpha() < 255 ||
                       corner[2].getAlpha() < 255 || corner[3].getAlpha() < 255;
    enter2DMode(alpha, true, useAlphaChannelOfTexture);
    if (!bindTexture(0, texture)) return;
    setVertexType(0);
    if (clipRect) beginImageClip(*clipRect);
    static constexpr uint16_t kIndices[6] = {0, 1, 2, 0, 2, 3};
    m_device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, kIndices, D3DFMT_INDEX16, quad,
                                     sizeof(QuadVertex));
    if (clipRect) endImageClip();
}

void VYK_D3D_DRIVER::draw2DImage(ITexture* texture, vector2di position, const recti& sourceRect,
                                 const recti* clipRect, color tint, bool useAlphaChannelOfTexture) {
    if (!texture || !m_device) return;
    if (sourceRect.x2 < sourceRect.x1 || sourceRect.y2 < sourceRect.y1) return;
    if (!bindTexture(0, texture)) return;
    vector2di target = position;
    vector2di source(sourceRect.x1, sourceRect.y1);
    int32_t width = sourceRect.getWidth();
    int32_t height = sourceRect.y2 - sourceRect.y1;
    auto clipTo = [&](int32_t left, int32_t top, int32_t right, int32_t bottom) {
        if (target.x < left) {
            width -= left - target.x;
            source.x += left - target.x;
            target.x = left;
        }
        if (target.x + width > right) width = right - target.x;
        if (target.y < top) {
            height -= top - target.y;
            source.y += top - target.y;
            target.y = top;
        }
        if (target.y + height > bottom) height = bottom - target.y;
        return width >= 1 && height >= 1;
    };
    if (clipRect && !clipTo(clipRect->x1, clipRect->y1, clipRect->x2, clipRect->y2)) return;
    const dimension2du& renderTarget = getCurrentRenderTargetSize();
    if (!clipTo(0, 0, static_cast<int32_t>(renderTarget.width),
                static_cast<int32_t>(renderTarget.height)))
        return;

    const dimension2du& imageSize = texture->getImageSize();
    const float iw = static_cast<float>(std::max(imageSize.width, 1u));
    const float ih = static_cast<float>(std::max(imageSize.height, 1u));
    const float u1 = (source.x + 0.5f) / iw, v1 = (source.y + 0.5f) / ih;
    const float u2 = (source.x + 0.5f + width) / iw, v2 = (source.y + 0.5f + height) / ih;
    const int32_t w = static_cast<int32_t>(std::max(renderTarget.width, 1u));
    const int32_t h = static_cast<int32_t>(std::max(renderTarget.height, 1u));
    auto nx = [&](int32_t x) {
        return static_cast<float>(x - w / 2) * 2.0f / static_cast<float>(w);
    };
    auto ny = [&](int32_t y) {
        return static_cast<float>(h / 2 - y) * 2.0f / static_cast<float>(h);
    };
    const DWORD argb = tint.getArgb();
    const QuadVertex quad[4] = {
        {nx(target.x), ny(target.y), 0.0f, argb, u1, v1},
        {nx(target.x + width), ny(target.y), 0.0f, argb, u2, v1},
        {nx(target.x + width), ny(target.y + height), 0.0f, argb, u2, v2},
        {nx(target.x), ny(target.y + height), 0.0f, argb, u1, v2},
    };
    enter2DMode(tint.getAlpha() < 255, true, useAlphaChannelOfTexture);
    setVertexType(0);
    static constexpr uint16_t kIndices[6] = {0, 1, 2, 0, 2, 3};
    m_device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, kIndices, D3DFMT_INDEX16, quad,
                                     sizeof(QuadVertex));
}

void VYK_D3D_DRIVER::draw2DRectangle(const recti& area, color topLeft, color topRight,
                                     color bottomLeft, color bottomRight, const recti* clipRect) {
    if (!m_device) return;
    recti box = area;
    if (clipRect) {
        box.x1 = std::max(box.x1, clipRect->x1);
        box.y1 = std::max(box.y1, clipRect->y1);
        box.x2 = std::min(box.x2, clipRect->x2);
        box.y2 = std::min(box.y2, clipRect->y2);
        if (box.x2 < box.x1) box.x2 = box.x1;
        if (box.y2 < box.y1) box.y2 = box.y1;
    } else if (box.x2 < box.x1 || box.y2 < box.y1) {
        return;
    }
    if (!enter2DMaterialMode()) return;
    if (m_currentTexture[0]) bindTexture(0, nullptr);
    setVertexType(0);
    const auto x1 = static_cast<float>(box.x1), y1 = static_cast<float>(box.y1);
    const auto x2 = static_cast<float>(box.x2), y2 = static_cast<float>(box.y2);
    const QuadVertex quad[4] = {
        {x1, y1, 0.0f, topLeft.getArgb(), 0.0f, 0.0f},
        {x2, y1, 0.0f, topRight.getArgb(), 0.0f, 0.0f},
        {x2, y2, 0.0f, bottomRight.getArgb(), 0.0f, 0.0f},
        {x1, y2, 0.0f, bottomLeft.getArgb(), 0.0f, 0.0f},
    };
    static constexpr uint16_t kIndices[6] = {0, 1, 2, 0, 2, 3};
    m_device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, kIndices, D3DFMT_INDEX16, quad,
                                     sizeof(QuadVertex));
}

void VYK_D3D_DRIVER::draw2DLine(const vector2d& start, const vector2d& end, color lineColor) {
    if (!m_device || !enter2DMaterialMode()) return;
    bindTexture(0, nullptr);
    setVertexType(0);
    const QuadVertex line[2] = {{start.x, start.y, 0.0f, lineColor.getArgb(), 0.0f, 0.0f},
                                {end.x, end.y, 0.0f, lineColor.getArgb(), 0.0f, 0.0f}};
    m_device->DrawPrimitiveUP(D3DPT_LINELIST, 1, line, sizeof(QuadVertex));
}

void VYK_D3D_DRIVER::drawPixel(uint32_t x, uint32_t y, color pixelColor) {
    const dimension2du& target = getCurrentRenderTargetSize();
    if (x > target.width || y > target.height) return;
    if (!m_device || !enter2DMaterialMode()) return;
    bindTexture(0, nullptr);
    setVertexType(0);
    const QuadVertex point{
        static_cast<float>(x), static_cast<float>(y), 0.0f, pixelColor.getArgb(), 0.0f, 0.0f};
    m_device->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &point, sizeof(QuadVertex));
}

void VYK_D3D_DRIVER::draw3DLine(const vector3d& start, const vector3d& end, color lineColor) {
    if (!m_device) return;
    setVertexType(2);
    if (!enter3DMode()) return;
    struct LineVertex {
        float x, y, z, nx, ny, nz;
        DWORD color;
        float u, v;
    };
    const LineVertex line[2] = {{start.x, start.y, start.z, 0, 0, 0, lineColor.getArgb(), 0, 0},
                                {end.x, end.y, end.z, 0, 0, 0, lineColor.getArgb(), 0, 0}};
    m_device->DrawPrimitiveUP(D3DPT_LINELIST, 1, line, sizeof(LineVertex));
}

// ---------------------------------------------------------------------------------------------
// Render targets and the viewport

const dimension2du& VYK_D3D_DRIVER::getCurrentRenderTargetSize() const {
    return m_renderTargetSize.width == 0 ? m_screenSize : m_renderTargetSize;
}

void VYK_D3D_DRIVER::setViewPort(const recti& area) {
    recti clipped = area;
    clipped.x2 = std::min(clipped.x2, static_cast<int32_t>(m_screenSize.width));
    clipped.y2 = std::min(clipped.y2, static_cast<int32_t>(m_screenSize.height));
    clipped.x1 = std::max(clipped.x1, 0);
    clipped.y1 = std::max(clipped.y1, 0);
    if (clipped.y1 > clipped.y2) clipped.y1 = clipped.y2;
    if (clipped.x1 > clipped.x2) clipped.x1 = clipped.x2;
    if (clipped.getWidth() < 1 || clipped.y2 - clipped.y1 < 1) {
        logLine("Failed setting the viewport.", kLogWarning);
    } else if (m_device) {
        DeviceViewport viewport{static_cast<DWORD>(clipped.x1),
                                static_cast<DWORD>(clipped.y1),
                                static_cast<DWORD>(clipped.getWidth()),
                                static_cast<DWORD>(clipped.y2 - clipped.y1),
                                0.0f,
                                1.0f};
        if (FAILED(m_device->SetViewport(&viewport)))
            logLine("Failed setting the viewport.", kLogWarning);
    }
    m_viewPort = clipped;
}

// ---------------------------------------------------------------------------------------------
// Fog, lights, clip planes, scissor

void VYK_D3D_DRIVER::setFog(color fogColor, bool linearFog, float start, float end, float density,
                            bool pixelFog, bool rangeFog) {
    CNullDriver::setFog(fogColor, linearFog, start, end, density, pixelFog, rangeFog);
    if (!m_device) return;
    m_device->SetRenderState(D3DRS_FOGCOLOR, fogColor.getArgb());
    m_device->SetRenderState(pixelFog ? D3DRS_FOGTABLEMODE : D3DRS_FOGVERTEXMODE,
                             linearFog ? D3DFOG_LINEAR : D3DFOG_EXP);
    if (linearFog) {
        m_device->SetRenderState(D3DRS_FOGSTART, floatBits(start));
        m_device->SetRenderState(D3DRS_FOGEND, floatBits(end));
    } else {
        m_device->SetRenderState(D3DRS_FOGDENSITY, floatBits(density));
    }
    if (!pixelFog) m_device->SetRenderState(D3DRS_RANGEFOGENABLE, rangeFog);
}

void VYK_D3D_DRIVER::deleteAllDynamicLights() {
    if (m_device) {
        for (int32_t i = 0; i <= m_lastSetLight; ++i)
            m_device->LightEnable(static_cast<DWORD>(i), FALSE);
    }
    m_lastSetLight = -1;
    CNullDriver::deleteAllDynamicLights();
}

int32_t VYK_D3D_DRIVER::addDynamicLight(const DynamicLight& light) {
    CNullDriver::addDynamicLight(light);
    if (!m_device) return -1;
    DeviceLight deviceLight{};
    deviceLight.Type = light.type == kLightSpot          ? D3DLIGHT_SPOT
                       : light.type == kLightDirectional ? D3DLIGHT_DIRECTIONAL
                                                         : D3DLIGHT_POINT;
    auto toValue = [](const colorf& c) { return D3DCOLORVALUE{c.r, c.g, c.b, c.a}; };
    deviceLight.Diffuse = toValue(light.diffuseColor);
    deviceLight.Specular = toValue(light.specularColor);
    deviceLight.Ambient = toValue(light.ambientColor);
    deviceLight.Position = D3DVECTOR{light.position.x, light.position.y, light.position.z};
    deviceLight.Direction = D3DVECTOR{light.direction.x, light.direction.y, light.direction.z};
    deviceLight.Attenuation0 = light.attenuation.x;
    deviceLight.Attenuation1 = light.attenuation.y;
    deviceLight.Attenuation2 = light.attenuation.z;
    deviceLight.Falloff = light.falloff;
    deviceLight.Range = std::min(light.radius, m_maxLightDistance);
    deviceLight.Theta = light.innerCone * 2.0f * 0.017453292f;
    deviceLight.Phi = light.outerCone * 2.0f * 0.017453292f;
    ++m_lastSetLight;
    if (FAILED(m_device->SetLight(static_cast<DWORD>(m_lastSetLight), &deviceLight))) return -1;
    m_device->LightEnable(static_cast<DWORD>(m_lastSetLight), TRUE);
    return m_lastSetLight;
}

void VYK_D3D_DRIVER::turnLightOn(uint32_t index, bool on) {
    if (m_device && static_cast<int32_t>(index) <= m_lastSetLight) m_device->LightEnable(index, on);
}

bool VYK_D3D_DRIVER::setClipPlane(uint32_t index, const ClipPlane& plane, bool enable) {
    if (index >= m_maxUserClipPlanes || !m_device) return false;
    if (enable) {
        const Matrix4& world = m_transforms[kTransformWorld];
        vector3d normal(plane.a, plane.b, plane.c);
        vector3d point(normal.x * -plane.d, normal.y * -plane.d, normal.z * -plane.d);
        world.transformVector(point);
        Matrix4 inverse;
        if (world.getInverse(inverse)) {
            const Matrix4 inverseTransposed = inverse.getTransposed();
            // Normals transform by the transposed inverse, without translation.
            const float* m = inverseTransposed.pointer();
            normal = vector3d(m[0] * plane.a + m[4] * plane.b + m[8] * plane.c,
                              m[1] * plane.a + m[5] * plane.b + m[9] * plane.c,
                              m[2] * plane.a + m[6] * plane.b + m[10] * plane.c);
        } else {
            normal = vector3d(0.0f, 0.0f, 0.0f);
        }
        const float d = -(normal.x * point.x + normal.y * point.y + normal.z * point.z);
        const float values[4] = {normal.x, normal.y, normal.z, d};
        m_device->SetClipPlane(index, values);
    }
    enableClipPlane(index, enable);
    return true;
}

void VYK_D3D_DRIVER::enableClipPlane(uint32_t index, bool enable) {
    if (index >= m_maxUserClipPlanes || !m_device) return;
    DWORD mask = 0;
    m_device->GetRenderState(D3DRS_CLIPPLANEENABLE, &mask);
    if (enable)
        mask |= 1u << index;
    else
        mask &= ~(1u << index);
    m_device->SetRenderState(D3DRS_CLIPPLANEENABLE, mask);
}

void VYK_D3D_DRIVER::setAmbientLight(const colorf& ambient) {
    m_ambientColor = ambient;
    if (!m_device) return;
    auto channel = [](float value) {
        return static_cast<uint32_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f);
    };
    m_device->SetRenderState(D3DRS_AMBIENT, D3DCOLOR_ARGB(channel(ambient.a), channel(ambient.r),
                                                          channel(ambient.g), channel(ambient.b)));
}

// ---------------------------------------------------------------------------------------------
// Screenshots

// ---------------------------------------------------------------------------------------------
// Stencil shadows

void VYK_D3D_DRIVER::enterShadowVolumeMode(bool zFail) {
    const D3DRenderMode wanted = zFail ? kD3DModeShadowVolumeZFail : kD3DModeShadowVolumeZPass;
    const bool inShadowMode =
        m_renderMode == kD3DModeShadowVolumeZFail || m_renderMode == kD3DModeShadowVolumeZPass;
    if (!inShadowMode || m_transformationChanged) {
        m_device->SetTransform(D3DTS_VIEW, asD3D(m_transforms[kTransformView]));
        m_device->SetTransform(D3DTS_WORLD, asD3D(m_transforms[kTransformWorld]));
        m_device->SetTransform(D3DTS_PROJECTION, asD3D(m_transforms[kTransformProjection]));
        m_transformationChanged = false;
        for (uint32_t stage = 0; stage < kMaxTextureLayers; ++stage) {
            if (m_currentTexture[stage]) bindTexture(stage, nullptr);
            m_device->SetTextureStageState(stage, D3DTSS_COLOROP, D3DTOP_DISABLE);
            m_device->SetTextureStageState(stage, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        }
        setPositionOnlyFormat();
        m_lastVertexType = -1;
        m_device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
        m_device->SetRenderState(D3DRS_STENCILENABLE, TRUE);
        m_device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
        if (m_renderMode == kD3DMode3D) unsetMaterialOf(m_material.m_materialType);
        m_resetRenderStates = true;
    }
    if (m_renderMode != wanted) {
        m_device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
        m_device->SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
        m_device->SetRenderState(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
        if (zFail) m_device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
        m_device->SetRenderState(D3DRS_STENCILREF, zFail ? 0 : 1);
        m_device->SetRenderState(D3DRS_STENCILMASK, 0xFFFFFFFFu);
        m_device->SetRenderState(D3DRS_STENCILWRITEMASK, 0xFFFFFFFFu);
        m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        m_device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
        m_device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    }
    m_renderMode = wanted;
}

void VYK_D3D_DRIVER::drawStencilShadowVolume(const vector3d* triangles, uint32_t vertexCount,
                                             bool zFail) {
    if (!m_stencilBuffer || !m_device || !triangles || vertexCount == 0) return;
    enterShadowVolumeMode(zFail);
    const UINT count = vertexCount / 3;
    const D3DRENDERSTATETYPE operation = zFail ? D3DRS_STENCILZFAIL : D3DRS_STENCILPASS;
    m_device->SetRenderState(D3DRS_CULLMODE, zFail ? D3DCULL_CW : D3DCULL_CCW);
    m_device->SetRenderState(operation, D3DSTENCILOP_INCRSAT);
    m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, count, triangles, sizeof(vector3d));
    m_device->SetRenderState(D3DRS_CULLMODE, zFail ? D3DCULL_CCW : D3DCULL_CW);
    m_device->SetRenderState(operation, D3DSTENCILOP_DECRSAT);
    m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, count, triangles, sizeof(vector3d));
}

void VYK_D3D_DRIVER::enterShadowFillMode(bool alpha) {
    if (m_renderMode == kD3DModeShadowFill && !m_transformationChanged) return;
    m_device->SetTransform(D3DTS_WORLD, asD3D(Matrix4::identity()));
    m_device->SetTransform(D3DTS_VIEW, asD3D(Matrix4::identity()));
    m_device->SetTransform(D3DTS_PROJECTION, asD3D(Matrix4::identity()));
    m_device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    m_device->SetRenderState(D3DRS_LIGHTING, FALSE);
    m_device->SetRenderState(D3DRS_FOGENABLE, FALSE);
    for (DWORD stage = 1; stage < 4; ++stage) {
        m_device->SetTextureStageState(stage, D3DTSS_COLOROP, D3DTOP_DISABLE);
        m_device->SetTextureStageState(stage, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    }
    m_device->SetRenderState(D3DRS_STENCILREF, 1);
    m_device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_LESSEQUAL);
    m_device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    m_device->SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
    m_device->SetRenderState(D3DRS_STENCILMASK, 0xFFFFFFFFu);
    m_device->SetRenderState(D3DRS_STENCILWRITEMASK, 0xFFFFFFFFu);
    m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    m_transformationChanged = false;
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    if (alpha) {
        m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        m_device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
        m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        m_device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        m_device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    } else {
        m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    }
    m_resetRenderStates = true;
    m_renderMode = kD3DModeShadowFill;
}

void VYK_D3D_DRIVER::drawStencilShadow(bool clearStencilBuffer, color topLeft, color topRight,
                                       color bottomLeft, color bottomRight) {
    if (!m_stencilBuffer || !m_device) return;
    enterShadowFillMode(topLeft.getAlpha() < 255 || topRight.getAlpha() < 255 ||
                        bottomLeft.getAlpha() < 255 || bottomRight.getAlpha() < 255);
    bindTexture(0, nullptr);
    setVertexType(0);
    const QuadVertex quad[4] = {
        {-1.0f, 1.0f, 0.0f, topLeft.getArgb(), 0.0f, 0.0f},
        {1.0f, 1.0f, 0.0f, topRight.getArgb(), 0.0f, 0.0f},
        {-1.0f, -1.0f, 0.0f, bottomLeft.getArgb(), 0.0f, 0.0f},
        {1.0f, -1.0f, 0.0f, bottomRight.getArgb(), 0.0f, 0.0f},
    };
    static constexpr uint16_t kIndices[6] = {0, 1, 2, 1, 3, 2};
    m_device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, kIndices, D3DFMT_INDEX16, quad,
                                     sizeof(QuadVertex));
    if (clearStencilBuffer) m_device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0);
}

}  // namespace vyk
