/*
 * Creates and runs a Direct3D 8 device on top of CNullDriver. init loads d3d8.dll at run time,
 * chooses presentation, multisampling and depth formats, creates the device, reads its
 * capabilities and sets the first render states. Each frame, beginScene recovers a lost device and
 * endScene presents; a present that reports loss sets m_deviceLost, so the next beginScene tests
 * the device and calls reset. reset releases every default-pool object (render-target textures
 * registered through registerRenderTarget and the saved back buffer), resets the device, then
 * recreates them and reapplies states. The same class also serves shader constants and assembly
 * shader materials.
 */
#include "engine/video/d3d8/D3D8Driver.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "engine/core/Logger.h"
#include "engine/video/Image.h"
#include "engine/video/QuadBatch.h"
#include "engine/video/d3d8/D3D8MaterialRenderers.h"
#include "engine/video/d3d8/D3D8ShaderRenderer.h"
#include "engine/video/d3d8/D3D8Texture.h"
#include "engine/video/d3d9/Direct3DRules.h"

namespace vyk {

namespace {

// Sends narrow text to the engine logger at the given level.
void logLine(const char* text, int32_t level) {
    getLogger()->logNarrow(text, level);
}

using CreateFunction = IDirect3D8*(WINAPI*)(UINT);

// The version the driver was written against; the runtime takes it as well as the newer one.
constexpr UINT kSdkVersion = 120;

}  // namespace

#include "engine/video/d3d9/D3DMaterialStates.inl"

const Matrix4& CD3D8Driver::environmentTextureMatrix() {
    // Built once, on first use. It scales x by 0.5 and y by -0.5, then adds 0.5 to both through
    // elements 12 and 13. So x = -1 maps to 0 and x = 1 maps to 1, while y = 1 maps to 0 and y =
    // -1 maps to 1.
    static const Matrix4 matrix = [] {
        Matrix4 m;
        m[0] = 0.5f;
        m[5] = -0.5f;
        m[12] = 0.5f;
        m[13] = 0.5f;
        return m;
    }();
    return matrix;
}

// Negative width, height or bit depth become 0 before the unsigned conversion. For example, a
// width of -1 gives 0, not 4294967295. The light distance starts at sqrt(FLT_MAX), whose square
// still fits in a float.
CD3D8Driver::CD3D8Driver(const DeviceCreationParameters& parameters, IFileSystem* fileSystem)
    : CNullDriver(fileSystem,
                  dimension2du(static_cast<uint32_t>(std::max(parameters.width, 0)),
                               static_cast<uint32_t>(std::max(parameters.height, 0))),
                  static_cast<uint32_t>(std::max(parameters.bits, 0))),
      m_stencilBuffer(parameters.stencilBuffer),
      m_maxLightDistance(std::sqrt(FLT_MAX)),
      m_fullscreen(parameters.fullscreen) {
    for (MaterialLayer& layer : m_lastMaterial.m_textureLayers)
        layer.m_wrapMode = 5;
}

// Objects made from the device are released before the device, and the device before the Direct3D
// object that created it.
CD3D8Driver::~CD3D8Driver() {
    deleteMaterialRenderers();
    m_quadBatch.release();
    if (m_previousRenderTarget) m_previousRenderTarget->Release();
    if (m_device) m_device->Release();
    if (m_direct3D) m_direct3D->Release();
}

bool CD3D8Driver::init(const DeviceCreationParameters& parameters) {
    m_fullscreen = parameters.fullscreen;
    m_window = static_cast<HWND>(parameters.windowHandle);

    // Loading the library at run time means a machine without Direct3D 8 gets a logged error and a
    // failed init rather than a failed program start.
    m_library = LoadLibraryA("d3d8.dll");
    if (!m_library) {
        logLine("Error, could not load d3d8.dll.", kLogError);
        return false;
    }
    auto create = reinterpret_cast<CreateFunction>(
        reinterpret_cast<void*>(GetProcAddress(m_library, "Direct3DCreate8")));
    if (!create) {
        logLine("Error, could not get proc adress of Direct3DCreate8.", kLogError);
        return false;
    }
    // Releases an object left by an earlier init before replacing it.
    if (m_direct3D) m_direct3D->Release();
    m_direct3D = create(kSdkVersion);
    if (!m_direct3D) {
        logLine("Error initializing D3D.", kLogError);
        return false;
    }

    D3DADAPTER_IDENTIFIER8 identifier;
    if (SUCCEEDED(m_direct3D->GetAdapterIdentifier(D3DADAPTER_DEFAULT, D3DENUM_NO_WHQL_LEVEL,
                                                   &identifier))) {
        char line[1024];
        // Each 32-bit half of the driver version holds two 16-bit parts. For example, a HighPart
        // of 0x00060014 is logged as 6.20.
        const DWORD high = static_cast<DWORD>(identifier.DriverVersion.HighPart);
        const DWORD low = identifier.DriverVersion.LowPart;
        std::snprintf(line, sizeof line, "%s %s %d.%d.%d.%d", identifier.Description,
                      identifier.Driver, static_cast<int>(HIWORD(high)),
                      static_cast<int>(LOWORD(high)), static_cast<int>(HIWORD(low)),
                      static_cast<int>(LOWORD(low)));
        logLine(line, kLogInformation);
    }

    D3DDISPLAYMODE mode;
    if (FAILED(m_direct3D->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode))) {
        logLine("Error: Could not get Adapter Display mode.", kLogError);
        return false;
    }

    // Receives the desktop's current format, which the presentation choice may use for the back
    // buffer.
    const d3d::PresentationChoice choice =
        d3d::choosePresentation(m_fullscreen, m_screenSize, m_colorBits, parameters.vsync,
                                static_cast<uint32_t>(mode.Format));
    m_present = D3DPRESENT_PARAMETERS{};
    m_present.SwapEffect = D3DSWAPEFFECT_DISCARD;
    m_present.EnableAutoDepthStencil = TRUE;
    m_present.BackBufferCount = 1;
    m_present.hDeviceWindow = m_window;
    m_present.BackBufferFormat = static_cast<D3DFORMAT>(choice.backBufferFormat);
    m_present.Windowed = choice.windowed ? TRUE : FALSE;
    // Size, refresh rate and interval are set only for fullscreen. In windowed mode they stay zero
    // from the reset above, and vertical sync is done by the wait in endScene.
    if (m_fullscreen) {
        m_present.BackBufferWidth = choice.backBufferWidth;
        m_present.BackBufferHeight = choice.backBufferHeight;
        m_present.FullScreen_RefreshRateInHz = 0;
        m_present.FullScreen_PresentationInterval =
            choice.waitForVerticalBlank ? D3DPRESENT_INTERVAL_ONE : D3DPRESENT_INTERVAL_IMMEDIATE;
    } else {
        m_vsyncWhenWindowed = parameters.vsync;
    }

    uint32_t antiAlias = parameters.antiAlias;
    // Candidates are tried in the order given, and the first count the adapter accepts for this
    // back-buffer format and window mode is kept. If none is accepted, the multisample type stays
    // zero and antiAlias falls back to 1.
    if (antiAlias > 1) {
        const std::vector<uint32_t> candidates = d3d::antiAliasCandidates(antiAlias, 2);
        antiAlias = 1;
        for (uint32_t samples : candidates) {
            if (SUCCEEDED(m_direct3D->CheckDeviceMultiSampleType(
                    D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, m_present.BackBufferFormat,
                    m_present.Windowed, static_cast<D3DMULTISAMPLE_TYPE>(samples)))) {
                m_present.MultiSampleType = static_cast<D3DMULTISAMPLE_TYPE>(samples);
                antiAlias = samples;
                break;
            }
        }
        if (antiAlias == 1)
            logLine("Anti aliasing disabled because hardware/driver lacks necessary caps.",
                    kLogWarning);
    }

    auto depthFormatAccepted = [&](D3DFORMAT format) {
        return SUCCEEDED(m_direct3D->CheckDeviceFormat(
            D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, m_present.BackBufferFormat, D3DUSAGE_DEPTHSTENCIL,
            D3DRTYPE_SURFACE, format));
    };
    // chooseDepthFormat asks through the callbacks which depth formats the adapter accepts and
    // whether D24S8 matches the back buffer. Its warnings are logged even when a format is found.
    // An unknown format ends init, and the stencil flag follows what was chosen.
    const d3d::DepthChoice depth = d3d::chooseDepthFormat(
        m_stencilBuffer,
        [&](uint32_t format) { return depthFormatAccepted(static_cast<D3DFORMAT>(format)); },
        [&] {
            return SUCCEEDED(m_direct3D->CheckDepthStencilMatch(
                D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, m_present.BackBufferFormat,
                m_present.BackBufferFormat, D3DFMT_D24S8));
        });
    for (const char* warning : depth.warnings)
        logLine(warning, kLogWarning);
    if (depth.format == d3d::kFormatUnknown) return false;
    m_stencilBuffer = depth.stencil;
    m_present.AutoDepthStencilFormat = static_cast<D3DFORMAT>(depth.format);

    const DWORD fpu = parameters.preserveFpuPrecision ? D3DCREATE_FPU_PRESERVE : 0;
    HRESULT result = E_FAIL;
    // Vertex processing is tried hardware first, then mixed, then software. The first device that
    // is created wins, and FPU preservation is added to every attempt when requested.
    for (DWORD processing : {D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DCREATE_MIXED_VERTEXPROCESSING,
                             D3DCREATE_SOFTWARE_VERTEXPROCESSING}) {
        result = m_direct3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, m_window,
                                          processing | fpu, &m_present, &m_device);
        if (SUCCEEDED(result)) break;
        m_device = nullptr;
    }
    if (FAILED(result)) logLine("Was not able to create Direct3D8 device.", kLogError);
    if (!m_device) {
        logLine("Was not able to create Direct3D8 device.", kLogError);
        return false;
    }

    // Capabilities are read once and answer queryFeature and the limits below. Stencil is turned
    // off unless the device has all three stencil operations the driver relies on:
    // decrement-saturate, increment-saturate and keep.
    m_device->GetDeviceCaps(&m_caps);
    if (m_stencilBuffer && (!(m_caps.StencilCaps & D3DSTENCILCAPS_DECRSAT) ||
                            !(m_caps.StencilCaps & D3DSTENCILCAPS_INCRSAT) ||
                            !(m_caps.StencilCaps & D3DSTENCILCAPS_KEEP))) {
        logLine("Device not able to use stencil buffer, disabling stencil buffer.", kLogWarning);
        m_stencilBuffer = false;
    }

    m_lastVertexType = 0;
    setDeviceVertexFormat(0);
    if (antiAlias > 1) m_device->SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, TRUE);

    setFog(m_fog.fogColor, m_fog.linearFog, m_fog.start, m_fog.end, m_fog.density, m_fog.pixelFog,
           m_fog.rangeFog);
    // Exposes the Direct3D object, the device and the window in that order.
    m_windowData.words[0] = m_direct3D;
    m_windowData.words[1] = m_device;
    m_windowData.words[2] = m_window;
    // Makes the next material setup send every state, not only the ones that changed.
    m_resetRenderStates = true;
    createMaterialRenderers();
    m_maxUserClipPlanes = m_caps.MaxUserClipPlanes;
    // Texture units are capped at the number of material layers the engine keeps.
    m_maxTextureUnits = std::min<uint32_t>(m_caps.MaxSimultaneousTextures, kMaxTextureLayers);
    enter3DMode();
    // Anisotropy is capped at 16 on the first four stages.
    for (DWORD stage = 0; stage < 4; ++stage)
        m_device->SetTextureStageState(stage, D3DTSS_MAXANISOTROPY,
                                       std::min<DWORD>(m_caps.MaxAnisotropy, 16));
    return true;
}

void CD3D8Driver::createMaterialRenderers() {
    createD3D8FixedRenderers(m_device, this);
}

void CD3D8Driver::setDeviceVertexFormat(int32_t vertexType) {
    // Indexed by vertex type 0 to 4. Type 4 carries three coordinate sets: the first has two
    // components and the other two have three each.
    static constexpr DWORD kFormats[] = {
        D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1,
        D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX2,
        D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1,
        D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX2,
        D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX3 | D3DFVF_TEXCOORDSIZE2(0) |
            D3DFVF_TEXCOORDSIZE3(1) | D3DFVF_TEXCOORDSIZE3(2),
    };
    // Any other type leaves the device format unchanged.
    if (vertexType < 0 || vertexType > 4) return;
    if (FAILED(m_device->SetVertexShader(kFormats[vertexType])))
        logLine("Could not set vertex Shader.", kLogError);
}

void CD3D8Driver::setVertexType(int32_t vertexType) {
    // Direct3D 8 keeps vertex shaders and fixed formats in one slot, so the format is set every
    // time: a shader material may have replaced it.
    m_lastVertexType = vertexType;
    setDeviceVertexFormat(vertexType);
}

// ---------------------------------------------------------------------------------------------
// Frames

bool CD3D8Driver::beginScene(bool clearBackBuffer, bool clearZBuffer, color clearColor,
                             void* presentWindow, void* sourceRect) {
    // The base class runs and the present window and source rectangle are stored before the device
    // check, so endScene presents with this frame's values.
    CNullDriver::beginScene(clearBackBuffer, clearZBuffer, clearColor);
    m_presentWindow = static_cast<HWND>(presentWindow);
    m_hasPresentSource = sourceRect != nullptr;
    if (sourceRect) m_presentSource = *static_cast<const RECT*>(sourceRect);
    if (!m_device) return false;

    // A lost device gets one more test after 100 ms. If it is still lost, the frame is skipped by
    // returning false. If it can be reset but reset fails, the frame is skipped too.
    if (m_deviceLost) {
        HRESULT state = m_device->TestCooperativeLevel();
        if (state == D3DERR_DEVICELOST) {
            Sleep(100);
            state = m_device->TestCooperativeLevel();
            if (state == D3DERR_DEVICELOST) return false;
        }
        if (state == D3DERR_DEVICENOTRESET && !reset()) return false;
    }

    DWORD flags = 0;
    if (clearBackBuffer) flags |= D3DCLEAR_TARGET;
    if (clearZBuffer) flags |= D3DCLEAR_ZBUFFER;
    // Stencil is cleared whenever a stencil buffer exists, even when neither clear flag is set. A
    // failed clear only warns, and the scene still begins.
    if (m_stencilBuffer) flags |= D3DCLEAR_STENCIL;
    if (flags && FAILED(m_device->Clear(0, nullptr, flags, clearColor.getArgb(), 1.0f, 0)))
        logLine("Direct3D8 clear failed.", kLogWarning);

    if (FAILED(m_device->BeginScene())) {
        logLine("Direct3D8 begin scene failed.", kLogWarning);
        return false;
    }
    return true;
}

bool CD3D8Driver::endScene() {
    CNullDriver::endScene();
    if (!m_device) return false;
    if (FAILED(m_device->EndScene())) {
        logLine("DIRECT3D8 end scene failed.", kLogWarning);
        return false;
    }
    // Windowed vertical sync is done by yielding until the raster is in vertical blank. This
    // happens only when the device can report the scan line; otherwise the frame is presented
    // without waiting.
    if (m_vsyncWhenWindowed && (m_caps.Caps & D3DCAPS_READ_SCANLINE)) {
        D3DRASTER_STATUS status;
        while (SUCCEEDED(m_device->GetRasterStatus(&status)) && !status.InVBlank)
            Sleep(0);
    }
    // The stored rectangle is copied so Present gets a pointer only when beginScene received a
    // source rectangle.
    RECT source = m_presentSource;
    const HRESULT result = m_device->Present(m_hasPresentSource ? &source : nullptr, nullptr,
                                             m_presentWindow, nullptr);
    if (SUCCEEDED(result)) return true;
    // Setting m_deviceLost makes the next beginScene test the device and reset it.
    if (result == D3DERR_DEVICELOST) {
        m_deviceLost = true;
        logLine("DIRECT3D8 device lost.", kLogWarning);
    } else {
        logLine("DIRECT3D8 present failed.", kLogWarning);
    }
    return false;
}

void CD3D8Driver::registerRenderTarget(CD3D8Texture* texture) {
    // Every texture listed here is released and recreated around a device reset.
    m_renderTargets.push_back(texture);
}

void CD3D8Driver::unregisterRenderTarget(CD3D8Texture* texture) {
    // Removes only the first match. A texture that was the current target is also cleared, so
    // releaseDefaultPool never touches it.
    for (uint32_t i = 0; i < m_renderTargets.size(); ++i) {
        if (m_renderTargets[i] == texture) {
            m_renderTargets.erase(i);
            break;
        }
    }
    if (m_currentRenderTarget == texture) m_currentRenderTarget = nullptr;
}

void CD3D8Driver::releaseDefaultPool() {
    // A reset fails while any default-pool object lives: the render-target textures and the
    // back buffer saved while one of them is set.
    if (m_currentRenderTarget || m_previousRenderTarget) {
        if (m_previousRenderTarget) {
            IDirect3DSurface8* depth = nullptr;
            m_device->GetDepthStencilSurface(&depth);
            m_device->SetRenderTarget(m_previousRenderTarget, depth);
            if (depth) depth->Release();
            m_previousRenderTarget->Release();
            m_previousRenderTarget = nullptr;
        }
        m_currentRenderTarget = nullptr;
        m_renderTargetSize = dimension2du();
        m_transformationChanged = true;
    }
    // Every stage is unbound and the cached texture pointers cleared, so no stage still refers to
    // a released texture after the reset.
    for (uint32_t stage = 0; stage < kMaxTextureLayers; ++stage) {
        m_device->SetTexture(stage, nullptr);
        m_currentTexture[stage] = nullptr;
    }
    for (uint32_t i = 0; i < m_renderTargets.size(); ++i)
        m_renderTargets[i]->releaseDeviceObjects();
}

void CD3D8Driver::restoreDefaultPool() {
    // Recreates the render-target surfaces that releaseDefaultPool freed, in registration order.
    for (uint32_t i = 0; i < m_renderTargets.size(); ++i)
        m_renderTargets[i]->recreateRenderTarget();
}

bool CD3D8Driver::reset() {
    logLine("Resetting D3D8 device.", kLogInformation);
    // Default-pool objects must be freed before Reset. A failure caused by device loss keeps
    // m_deviceLost set, so beginScene tries again on the next frame.
    releaseDefaultPool();
    const HRESULT result = m_device->Reset(&m_present);
    if (FAILED(result)) {
        if (result == D3DERR_DEVICELOST) {
            m_deviceLost = true;
            logLine("Resetting failed due to device lost.", kLogWarning);
        } else {
            logLine("Resetting failed.", kLogWarning);
        }
        return false;
    }
    m_deviceLost = false;
    // Reset drops all device states. Setting m_renderMode to none before enter3DMode forces that
    // mode to be applied again, and fog and ambient light are sent again from their stored values.
    m_resetRenderStates = true;
    restoreDefaultPool();
    setVertexType(0);
    m_renderMode = kD3DModeNone;
    enter3DMode();
    setFog(m_fog.fogColor, m_fog.linearFog, m_fog.start, m_fog.end, m_fog.density, m_fog.pixelFog,
           m_fog.rangeFog);
    setAmbientLight(m_ambientColor);
    return true;
}

void CD3D8Driver::OnResize(const dimension2du& size) {
    if (!m_device) return;
    // The base class updates the stored size before the reset. In windowed mode the back-buffer
    // size in m_present stays zero, so Direct3D takes the window's client size.
    CNullDriver::OnResize(size);
    reset();
}

// ---------------------------------------------------------------------------------------------
// Answers

bool CD3D8Driver::queryFeature(VideoFeature feature) const {
    // A feature turned off with setFeatureEnabled is reported as missing whatever the device
    // supports. Features not listed here, such as HLSL or frame buffer objects, are always false.
    if (!isFeatureEnabled(feature)) return false;
    switch (feature) {
        case kFeatureRenderToTarget:
        case kFeatureMultitexture:
        case kFeatureBilinearFilter:
            return true;
        case kFeatureHardwareTransformLighting:
            return (m_caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) != 0;
        case kFeatureMipMap:
            return (m_caps.TextureCaps & D3DPTEXTURECAPS_MIPMAP) != 0;
        case kFeatureStencilBuffer:
            return m_stencilBuffer && m_caps.StencilCaps != 0;
        case kFeatureVertexShader1_1:
            return m_caps.VertexShaderVersion >= D3DVS_VERSION(1, 1);
        case kFeatureVertexShader2_0:
            return m_caps.VertexShaderVersion >= D3DVS_VERSION(2, 0);
        case kFeatureVertexShader3_0:
            return m_caps.VertexShaderVersion >= D3DVS_VERSION(3, 0);
        case kFeaturePixelShader1_1:
            return m_caps.PixelShaderVersion >= D3DPS_VERSION(1, 1);
        case kFeaturePixelShader1_2:
            return m_caps.PixelShaderVersion >= D3DPS_VERSION(1, 2);
        case kFeaturePixelShader1_3:
            return m_caps.PixelShaderVersion >= D3DPS_VERSION(1, 3);
        case kFeaturePixelShader1_4:
            return m_caps.PixelShaderVersion >= D3DPS_VERSION(1, 4);
        case kFeaturePixelShader2_0:
            return m_caps.PixelShaderVersion >= D3DPS_VERSION(2, 0);
        case kFeaturePixelShader3_0:
            return m_caps.PixelShaderVersion >= D3DPS_VERSION(3, 0);
        case kFeatureTextureNonSquare:
            return !(m_caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY);
        case kFeatureTextureNonPowerOfTwo:
            // Non-power-of-two sizes count as supported only when neither the power-of-two rule
            // nor its conditional form applies.
            return !(m_caps.TextureCaps & D3DPTEXTURECAPS_POW2) &&
                   !(m_caps.TextureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL);
        case kFeatureColorMask:
            return (m_caps.PrimitiveMiscCaps & D3DPMISCCAPS_COLORWRITEENABLE) != 0;
        default:
            return false;
    }
}

const char16_t* CD3D8Driver::getName() const {
    return u"Direct3D 8.1";
}

DriverType CD3D8Driver::getDriverType() const {
    return kDriverDirect3D8;
}

uint32_t CD3D8Driver::getMaximalPrimitiveCount() const {
    return m_caps.MaxPrimitiveCount;
}

uint32_t CD3D8Driver::getMaximalDynamicLightAmount() const {
    return m_caps.MaxActiveLights;
}

void CD3D8Driver::setTextureCreationFlag(TextureCreationFlag flag, bool enabled) {
    // Mipmap creation is forced off when the device has no mipmaps, so the stored flag never asks
    // for them.
    if (flag == kTextureCreateMipMaps && !queryFeature(kFeatureMipMap)) enabled = false;
    CNullDriver::setTextureCreationFlag(flag, enabled);
}

void CD3D8Driver::clearZBuffer() {
    // Clears depth only, to 1.0. A missing device is logged the same way as a failed clear.
    if (!m_device || FAILED(m_device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0)))
        logLine("CD3D8Driver clearZBuffer() failed.", kLogWarning);
}

IShaderProgramServices* CD3D8Driver::getShaderProgramServices() {
    return this;
}

// ---------------------------------------------------------------------------------------------
// Renderer services

void CD3D8Driver::setBasicRenderStates(const Material& material, const Material& last, bool reset) {
    applyCommonMaterialStates<D3DMATERIAL8>(m_device, material, last, reset,
                                            queryFeature(kFeatureColorMask));
    // Only states that differ from the last material are sent unless reset is set. The point size
    // is a float passed through its bit pattern, as Direct3D expects for this state.
    if (reset || material.m_thickness != last.m_thickness) {
        const float size = material.m_thickness;
        m_device->SetRenderState(D3DRS_POINTSIZE, *reinterpret_cast<const DWORD*>(&size));
    }
    const uint32_t layers = material.getActiveLayerCount();
    for (uint32_t i = 0; i < layers && i < kMaxTextureLayers; ++i) {
        const MaterialLayer& layer = material.m_textureLayers[i];
        const MaterialLayer& lastLayer = last.m_textureLayers[i];
        if (reset || layer.m_lodBias != lastLayer.m_lodBias) {
            // The layer's bias is scaled by 1/8. For example, an m_lodBias of 8 gives a bias of
            // 1.0.
            const float bias = layer.m_lodBias * 0.125f;
            m_device->SetTextureStageState(i, D3DTSS_MIPMAPLODBIAS,
                                           *reinterpret_cast<const DWORD*>(&bias));
        }
        if (reset || layer.m_wrapMode != lastLayer.m_wrapMode) {
            const DWORD mode = d3d::addressMode(layer.m_wrapMode);
            m_device->SetTextureStageState(i, D3DTSS_ADDRESSU, mode);
            m_device->SetTextureStageState(i, D3DTSS_ADDRESSV, mode);
        }
        if (reset || layer.m_bilinearFilter != lastLayer.m_bilinearFilter ||
            layer.m_trilinearFilter != lastLayer.m_trilinearFilter ||
            layer.m_anisotropicFilter != lastLayer.m_anisotropicFilter) {
            const d3d::FilterChoice filters = chooseFilters(layer);
            m_device->SetTextureStageState(i, D3DTSS_MAGFILTER, filters.magnification);
            m_device->SetTextureStageState(i, D3DTSS_MINFILTER, filters.minification);
            m_device->SetTextureStageState(i, D3DTSS_MIPFILTER, filters.mip);
            // Anisotropy is sent only when the choice asks for it, so a zero choice leaves the
            // stage's previous value.
            if (filters.anisotropy)
                m_device->SetTextureStageState(i, D3DTSS_MAXANISOTROPY, filters.anisotropy);
        }
    }
}

d3d::FilterChoice CD3D8Driver::chooseFilters(const MaterialLayer& layer) const {
    // Anisotropy is offered only for the directions whose capability bits are set, within the
    // device's maximum.
    return d3d::chooseFilters(
        layer.m_bilinearFilter, layer.m_trilinearFilter, layer.m_anisotropicFilter,
        (m_caps.TextureFilterCaps & D3DPTFILTERCAPS_MAGFANISOTROPIC) != 0,
        (m_caps.TextureFilterCaps & D3DPTFILTERCAPS_MINFANISOTROPIC) != 0, m_caps.MaxAnisotropy);
}

void CD3D8Driver::setVertexShaderConstant(const float* data, int32_t startRegister,
                                          int32_t registerCount) {
    // Null data or a missing device is ignored. Registers are passed through unchanged, so
    // negative values wrap when cast to DWORD.
    if (data && m_device)
        m_device->SetVertexShaderConstant(static_cast<DWORD>(startRegister), data,
                                          static_cast<DWORD>(registerCount));
}

void CD3D8Driver::setPixelShaderConstant(const float* data, int32_t startRegister,
                                         int32_t registerCount) {
    if (data && m_device)
        m_device->SetPixelShaderConstant(static_cast<DWORD>(startRegister), data,
                                         static_cast<DWORD>(registerCount));
}

// Direct3D 8 has no named constants, so both named overloads log and return false.
bool CD3D8Driver::setVertexShaderConstant(const char*, const float*, int32_t) {
    logLine("Cannot set constant, no HLSL supported in D3D8", kLogInformation);
    return false;
}

bool CD3D8Driver::setPixelShaderConstant(const char*, const float*, int32_t) {
    logLine("Cannot set constant, no HLSL supported in D3D8", kLogInformation);
    return false;
}

IVideoDriver* CD3D8Driver::getVideoDriver() {
    return this;
}

// ---------------------------------------------------------------------------------------------
// Shader materials

int32_t CD3D8Driver::addShaderMaterialRenderer(IMaterialRenderer* renderer) {
    if (!renderer) return -1;
    // Returns the first empty slot at or after the built-in types. For example, if the slots at
    // the built-in count and the one after it are taken and the next is empty, that next slot is
    // used.
    uint32_t type = kBuiltInMaterialTypeCount;
    while (type < getMaterialRendererCount() && getMaterialRenderer(type))
        ++type;
    return addMaterialRenderer(type, renderer);
}

int32_t CD3D8Driver::addShaderMaterial(const char* vertexProgram, const char* pixelProgram,
                                       IShaderCallback* callback, int32_t baseMaterial,
                                       int32_t userData) {
    if (!m_device) return -1;
    // A negative baseMaterial gives no base renderer.
    auto* renderer = new CD3D8AsmShaderRenderer(
        m_device, this, callback,
        baseMaterial >= 0 ? getMaterialRenderer(static_cast<uint32_t>(baseMaterial)) : nullptr,
        userData);
    // The creating reference is dropped whether init succeeds or not. The result is -1 when the
    // programs fail to initialise.
    const int32_t type =
        renderer->init(vertexProgram, pixelProgram) ? addShaderMaterialRenderer(renderer) : -1;
    renderer->drop();
    return type;
}

// ---------------------------------------------------------------------------------------------

IVideoDriver* createDirect3D8Driver(const DeviceCreationParameters& parameters,
                                    IFileSystem* fileSystem) {
    // A driver whose init fails is dropped and null is returned, so callers get either a working
    // driver or nothing.
    auto* driver = new CD3D8Driver(parameters, fileSystem);
    if (!driver->init(parameters)) {
        driver->drop();
        return nullptr;
    }
    return driver;
}

}  // namespace vyk
