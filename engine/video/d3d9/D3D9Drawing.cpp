/*
 * Gives the included D3DDrawingCommon.inl its Direct3D 9 types and driver class, through the
 * anonymous-namespace aliases and the VYK_D3D_DRIVER macro, then defines the drawing hooks that
 * Direct3D 9 does its own way. These hooks cover stage-0 sampler setup for 2D images, scissor
 * clipping, transforms, render-target switching and screenshots. All of them write straight to
 * m_device. setRenderTarget and releaseDefaultPool share m_previousRenderTarget, which holds the
 * back buffer while a texture is the target.
 */
#include "engine/video/d3d9/D3D9Driver.h"
#include "engine/video/d3d9/D3D9Texture.h"

namespace vyk {
namespace {
using DriverTexture = CD3D9Texture;
using DeviceViewport = D3DVIEWPORT9;
using DeviceLight = D3DLIGHT9;
}  // namespace
}  // namespace vyk

// The macro is undefined straight after the include, so later code in this file cannot pick up the
// driver name by accident.
#define VYK_D3D_DRIVER CD3D9Driver
#include "engine/video/d3d9/D3DDrawingCommon.inl"
#undef VYK_D3D_DRIVER

namespace vyk {

// ---------------------------------------------------------------------------------------------
// What Direct3D 9 does its own way

void CD3D9Driver::set2DImageAddressing() {
    // Only sampler stage 0 is touched, and both axes wrap, so coordinates outside 0..1 repeat the
    // image.
    m_device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    m_device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
}

void CD3D9Driver::set2DImageFilters() {
    m_device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    // A point mip filter takes the nearest mip level without blending between levels, while min
    // and mag filtering within a level stay linear.
    m_device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
    m_device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
}

void CD3D9Driver::beginImageClip(const recti& clip) {
    // Direct3D treats RECT right and bottom as exclusive, so a clip of (10,10)-(20,20) keeps a 10
    // by 10 pixel block.
    RECT scissor{clip.x1, clip.y1, clip.x2, clip.y2};
    m_device->SetScissorRect(&scissor);
    m_device->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
}

void CD3D9Driver::endImageClip() {
    // Only the test is switched off; the scissor rectangle stays set on the device until the next
    // SetScissorRect.
    m_device->SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE);
}

void CD3D9Driver::setPositionOnlyFormat() {
    m_device->SetFVF(D3DFVF_XYZ);
}

void CD3D9Driver::setTransform(TransformState state, const Matrix4& matrix) {
    // States at or past kTransformStateCount are dropped; the matrix is cached and the change flag
    // raised before the device check, so the driver's copy stays current even with no device.
    if (state >= kTransformStateCount) return;
    m_transformationChanged = true;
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
            // Every other state counts as a texture stage, so kTransformTexture0 + 1 gives stage 1
            // and D3DTS_TEXTURE1; COUNT2 makes that stage use two transformed coordinates.
            const DWORD stage = state - kTransformTexture0;
            m_device->SetTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
            m_device->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + stage),
                                   asD3D(matrix.hasIdentityFlag() ? Matrix4::identity() : matrix));
            break;
        }
    }
}

// A null texture means go back to the saved back buffer; a non-null texture must be a Direct3D 9
// render target no larger than the screen in either dimension.
bool CD3D9Driver::setRenderTarget(ITexture* texture, bool clearBackBuffer, bool clearZBuffer,
                                  color clearColor) {
    if (!m_device) return false;
    if (texture && texture->getDriverType() != kDriverDirect3D9) {
        logLine("Fatal Error: Tried to set a texture not owned by this driver.", kLogError);
        return false;
    }
    if (texture && !texture->isRenderTarget()) {
        logLine("Fatal Error: Tried to set a non render target texture as render target.",
                kLogError);
        return false;
    }
    if (texture && (texture->getSize().width > m_screenSize.width ||
                    texture->getSize().height > m_screenSize.height)) {
        logLine("Error: Tried to set a render target texture which is bigger than the screen.",
                kLogError);
        return false;
    }
    bool result = true;
    if (texture) {
        auto* target = static_cast<CD3D9Texture*>(texture);
        if (!target->getRenderTargetSurface()) {
            logLine("Error: Could not set render target.", kLogError);
            return false;
        }
        // The back buffer is fetched only on the first switch away from it, so going from one
        // target texture to another keeps the original. GetRenderTarget adds a reference that is
        // released when the back buffer is restored.
        if (!m_previousRenderTarget &&
            FAILED(m_device->GetRenderTarget(0, &m_previousRenderTarget))) {
            m_previousRenderTarget = nullptr;
            logLine("Could not get previous render target.", kLogError);
            return false;
        }
        if (FAILED(m_device->SetRenderTarget(0, target->getRenderTargetSurface()))) {
            logLine("Error: Could not set render target.", kLogError);
            return false;
        }
        m_renderTargetSize = texture->getSize();
        m_currentRenderTarget = target;
    } else {
        if (m_previousRenderTarget) {
            if (FAILED(m_device->SetRenderTarget(0, m_previousRenderTarget))) {
                logLine("Error: Could not set back to previous render target.", kLogError);
                result = false;
            }
            m_previousRenderTarget->Release();
            m_previousRenderTarget = nullptr;
        }
        m_renderTargetSize = dimension2du();
        m_currentRenderTarget = nullptr;
    }
    // Clearing happens after the switch, so it hits the newly bound target; depth clears to 1.0,
    // and stencil is never cleared here.
    m_transformationChanged = true;
    DWORD flags = 0;
    if (clearBackBuffer) flags |= D3DCLEAR_TARGET;
    if (clearZBuffer) flags |= D3DCLEAR_ZBUFFER;
    if (flags) m_device->Clear(0, nullptr, flags, clearColor.getArgb(), 1.0f, 0);
    return result;
}

// This only moves the rectangle; enableScissor decides whether it takes effect.
void CD3D9Driver::setScissorRect(const recti& area) {
    if (!m_device) return;
    RECT rect{area.x1, area.y1, area.x2, area.y2};
    m_device->SetScissorRect(&rect);
}

void CD3D9Driver::enableScissor(bool enable) {
    if (m_device) m_device->SetRenderState(D3DRS_SCISSORTESTENABLE, enable);
}

CImage* CD3D9Driver::createScreenShot() {
    if (!m_device) return nullptr;
    // The driver's own render target, not the screen: a copy of the front buffer may hold other
    // windows and is black under some implementations.
    IDirect3DSurface9* target = nullptr;
    // GetRenderTarget returns whatever is bound, so while a render-target texture is set the
    // screenshot shows that texture.
    if (FAILED(m_device->GetRenderTarget(0, &target))) return nullptr;

    D3DSURFACE_DESC desc;
    target->GetDesc(&desc);
    IDirect3DSurface9* copy = nullptr;
    CImage* image = nullptr;
    // GetRenderTargetData can only copy into a system-memory surface of the same size and format.
    // Locking that copy gives copyTargetPixels readable rows, and both surfaces are released on
    // every path once the target is held.
    if (SUCCEEDED(m_device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format,
                                                        D3DPOOL_SYSTEMMEM, &copy, nullptr)) &&
        SUCCEEDED(m_device->GetRenderTargetData(target, copy))) {
        D3DLOCKED_RECT locked;
        if (SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
            image = copyTargetPixels(locked.pBits, static_cast<uint32_t>(locked.Pitch), desc.Format,
                                     desc.Width, desc.Height);
            copy->UnlockRect();
        }
    }
    if (copy) copy->Release();
    target->Release();
    return image;
}
}  // namespace vyk
