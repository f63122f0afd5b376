/*
 * Builds the Direct3D 8 drawing code. The shared drawing code in D3DDrawingCommon.inl is compiled
 * for CD3D8Driver by defining VYK_D3D_DRIVER and the DriverTexture, DeviceViewport and DeviceLight
 * aliases just before the include. The methods after it cover what Direct3D 8 does its own way:
 * fixed-format vertex declarations, texture-stage sampler states, render-target switching with the
 * saved back buffer, scissoring built from user clip planes, and screenshots copied from the
 * current render target.
 */
#include "engine/video/d3d8/D3D8Driver.h"
#include "engine/video/d3d8/D3D8Texture.h"

namespace vyk {
namespace {
using DriverTexture = CD3D8Texture;
using DeviceViewport = D3DVIEWPORT8;
using DeviceLight = D3DLIGHT8;
}  // namespace
}  // namespace vyk

// The macro and the aliases above must be in place before this include and are undefined right
// after it, so the included code binds to the Direct3D 8 types only.
#define VYK_D3D_DRIVER CD3D8Driver
#include "engine/video/d3d9/D3DDrawingCommon.inl"
#undef VYK_D3D_DRIVER

namespace vyk {

// ---------------------------------------------------------------------------------------------
// What Direct3D 8 does its own way

void CD3D8Driver::set2DImageAddressing() {
    // Direct3D 8 keeps addressing in texture-stage states, so wrap mode is set on each of the
    // first four stages.
    for (DWORD stage = 0; stage < 4; ++stage) {
        m_device->SetTextureStageState(stage, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
        m_device->SetTextureStageState(stage, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
    }
}

// Point sampling without mipmaps on stage 0 keeps each image texel on one screen pixel, with no
// blending between neighbours.
void CD3D8Driver::set2DImageFilters() {
    m_device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
    m_device->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_NONE);
    m_device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
}

// The stretched image draw does not clip here.
void CD3D8Driver::beginImageClip(const recti&) {}

// Empty to match beginImageClip, which sets up no clipping.
void CD3D8Driver::endImageClip() {}

void CD3D8Driver::setPositionOnlyFormat() {
    // Direct3D 8 takes a fixed vertex format through SetVertexShader, so this selects positions
    // only.
    m_device->SetVertexShader(D3DFVF_XYZ);
}

// Pairs the new colour target with the device's current depth-stencil surface so depth testing
// keeps working. GetDepthStencilSurface adds a reference, which is released once SetRenderTarget
// has been called.
HRESULT CD3D8Driver::setTargetWithDepth(IDirect3DSurface8* target) {
    IDirect3DSurface8* depth = nullptr;
    m_device->GetDepthStencilSurface(&depth);
    const HRESULT result = m_device->SetRenderTarget(target, depth);
    if (depth) depth->Release();
    return result;
}

void CD3D8Driver::setTransform(TransformState state, const Matrix4& matrix) {
    // Out-of-range states are ignored. The matrix is stored before the device check, so it is kept
    // even when no device exists yet.
    if (state >= kTransformStateCount) return;
    // Texture transforms leave the 2D projection alone.
    if (state <= kTransformProjection) m_transformationChanged = true;
    m_transforms[state] = matrix;
    if (!m_device) return;
    switch (state) {
        case kTransformView:
            m_device->SetTransform(D3DTS_VIEW, asD3D(matrix));
            break;
        case kTransformWorld:
            m_device->SetTransform(D3DTS_WORLD, asD3D(matrix));
            break;
        case kTransformProjection:
            m_device->SetTransform(D3DTS_PROJECTION, asD3D(matrix));
            break;
        default: {
            // Texture states follow kTransformTexture0 in order. For example, kTransformTexture2
            // (5) gives stage 5 - 3 = 2. COUNT2 makes the stage apply the matrix to two texture
            // coordinates.
            const DWORD stage = state - kTransformTexture0;
            m_device->SetTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
            m_device->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + stage),
                                   asD3D(matrix.hasIdentityFlag() ? Matrix4::identity() : matrix));
            break;
        }
    }
}

bool CD3D8Driver::setRenderTarget(ITexture* texture, bool clearBackBuffer, bool clearZBuffer,
                                  color clearColor) {
    if (!m_device) return false;
    // Checks run in this order and each one refuses before any device state changes: foreign
    // driver, texture not made as a render target, and a texture larger than the screen in either
    // dimension.
    if (texture && texture->getDriverType() != kDriverDirect3D8) {
        logLine("Fatal Error: Tried to set a texture not owned by this driver.", kLogError);
        return false;
    }
    if (texture && !texture->isRenderTarget()) {
        logLine("Fatal Error: Tried to set a non render target texture as render target.",
                kLogError);
        return false;
    }
    if (texture && (texture->getSize().width > getScreenSize().width ||
                    texture->getSize().height > getScreenSize().height)) {
        logLine("Error: Tried to set a render target texture which is bigger than the screen.",
                kLogError);
        return false;
    }
    bool result = true;
    if (texture) {
        auto* target = static_cast<CD3D8Texture*>(texture);
        if (!target->getRenderTargetSurface()) {
            logLine("Error: Could not set render target.", kLogError);
            return false;
        }
        // The back buffer is saved only on the first switch away from it. Going from one texture
        // to another keeps that original surface, so a later null call returns to the real back
        // buffer.
        if (!m_previousRenderTarget && FAILED(m_device->GetRenderTarget(&m_previousRenderTarget))) {
            m_previousRenderTarget = nullptr;
            logLine("Could not get previous render target.", kLogError);
            return false;
        }
        if (FAILED(setTargetWithDepth(target->getRenderTargetSurface()))) {
            // The new size is not taken: drawing goes on at the old target's size.
            logLine("Error: Could not set render target.", kLogError);
            return false;
        }
        m_renderTargetSize = texture->getSize();
        m_currentRenderTarget = target;
    } else {
        // A null texture goes back to the saved back buffer and drops the reference taken by
        // GetRenderTarget. The state is cleared even if restoring fails, and that failure is the
        // only case that returns false after the switch.
        if (m_previousRenderTarget) {
            if (FAILED(setTargetWithDepth(m_previousRenderTarget))) {
                logLine("Error: Could not set back to previous render target.", kLogError);
                result = false;
            }
            m_previousRenderTarget->Release();
            m_previousRenderTarget = nullptr;
        }
        m_renderTargetSize = dimension2du();
        m_currentRenderTarget = nullptr;
    }
    // The clear runs after the switch, so it affects the new target. Depth is cleared to 1.0, the
    // far value.
    m_transformationChanged = true;
    DWORD flags = 0;
    if (clearBackBuffer) flags |= D3DCLEAR_TARGET;
    if (clearZBuffer) flags |= D3DCLEAR_ZBUFFER;
    if (flags) m_device->Clear(0, nullptr, flags, clearColor.getArgb(), 1.0f, 0);
    return result;
}

void CD3D8Driver::setScissorRect(const recti& area) {
    // Only stored here. enableScissor reads it when building the planes.
    m_scissorRect = area;
}

void CD3D8Driver::enableScissor(bool enable) {
    // Disabling turns off clip planes 0 to 3. These are the same planes setClipPlane uses for
    // other clipping.
    if (!enable) {
        for (uint32_t plane = 0; plane < 4; ++plane)
            enableClipPlane(plane, false);
        return;
    }
    // Four user clip planes around the stored rectangle.
    const auto left = static_cast<float>(m_scissorRect.x1);
    const auto top = static_cast<float>(m_scissorRect.y1);
    const auto right = static_cast<float>(m_scissorRect.x2);
    const auto bottom = static_cast<float>(m_scissorRect.y2);
    // Direct3D keeps points where a*x + b*y + c*z + d >= 0. These four planes therefore keep y >=
    // top, x <= right, y <= bottom and x >= left. For example, the rectangle (10,20)-(110,70)
    // keeps x from 10 to 110 and y from 20 to 70.
    setClipPlane(0, ClipPlane{0.0f, 1.0f, 0.0f, -top}, true);
    setClipPlane(1, ClipPlane{-1.0f, 0.0f, 0.0f, right}, true);
    setClipPlane(2, ClipPlane{0.0f, -1.0f, 0.0f, bottom}, true);
    setClipPlane(3, ClipPlane{1.0f, 0.0f, 0.0f, -left}, true);
}

CImage* CD3D8Driver::createScreenShot() {
    if (!m_device) return nullptr;
    // The driver's own render target, not the screen: a copy of the front buffer may hold other
    // windows and is black under some implementations.
    IDirect3DSurface8* target = nullptr;
    if (FAILED(m_device->GetRenderTarget(&target))) return nullptr;
    D3DSURFACE_DESC desc;
    target->GetDesc(&desc);
    IDirect3DSurface8* copy = nullptr;
    CImage* image = nullptr;
    // The copy surface has the target's size and format. CopyRects with null rectangles copies the
    // whole surface, and the copy is locked read-only because it is only read.
    if (SUCCEEDED(m_device->CreateImageSurface(desc.Width, desc.Height, desc.Format, &copy)) &&
        SUCCEEDED(m_device->CopyRects(target, nullptr, 0, copy, nullptr))) {
        D3DLOCKED_RECT locked;
        if (SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
            // copyTargetPixels receives the row pitch from the lock, which can be wider than width
            // times pixel size. The image stays null if any step before this fails.
            image = copyTargetPixels(locked.pBits, static_cast<uint32_t>(locked.Pitch), desc.Format,
                                     desc.Width, desc.Height);
            copy->UnlockRect();
        }
    }
    // Both surfaces are released on every path. GetRenderTarget added a reference to target.
    if (copy) copy->Release();
    target->Release();
    return image;
}

}  // namespace vyk
