/*
 * CD3D9Driver runs the Direct3D 9 device. createDirect3D9Driver constructs it and then calls init,
 * which loads d3d9.dll at run time, fills m_present, picks multisampling and a depth format, and
 * creates the device, falling back from hardware to mixed to software vertex processing. Each
 * frame goes through beginScene and endScene. A lost device is noticed in Present and handled at
 * the next beginScene through reset, which reuses m_present. Before Device::Reset, reset releases
 * every render-target texture registered in m_renderTargets and recreates them afterwards. The
 * rest of the file answers capability queries, applies per-material sampler and render states
 * against the last material, and registers shader materials in free renderer slots.
 */
#include "engine/video/d3d9/D3D9Driver.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "engine/core/Logger.h"
#include "engine/video/Image.h"
#include "engine/video/QuadBatch.h"
#include "engine/video/d3d9/D3D9MaterialRenderers.h"
#include "engine/video/d3d9/D3D9ShaderRenderer.h"
#include "engine/video/d3d9/D3D9Texture.h"
#include "engine/video/d3d9/Direct3DRules.h"

namespace vyk {

namespace {

void logLine(const char* text, int32_t level) {
    getLogger()->logNarrow(text, level);
}

using CreateFunction = IDirect3D9*(WINAPI*)(UINT);

}  // namespace

#include "engine/video/d3d9/D3DMaterialStates.inl"

// Built once on first use. It scales x by 0.5 and y by -0.5 and adds 0.5 to both, so with
// Direct3D's row-vector layout x = -1 maps to 0 and y = 1 maps to 0, flipping y into texture
// space.
const Matrix4& CD3D9Driver::environmentTextureMatrix() {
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

// Negative width, height or bit depth are clamped to 0 before the unsigned casts.
// m_maxLightDistance is sqrt(FLT_MAX), so its square is still a finite float.
CD3D9Driver::CD3D9Driver(const DeviceCreationParameters& parameters, IFileSystem* fileSystem)
    : CNullDriver(fileSystem,
                  dimension2du(static_cast<uint32_t>(std::max(parameters.width, 0)),
                               static_cast<uint32_t>(std::max(parameters.height, 0))),
                  static_cast<uint32_t>(std::max(parameters.bits, 0))),
      m_stencilBuffer(parameters.stencilBuffer),
      m_maxLightDistance(std::sqrt(FLT_MAX)),
      m_fullscreen(parameters.fullscreen) {
    // An impossible wrap mode makes the first material set every layer.
    for (MaterialLayer& layer : m_lastMaterial.m_textureLayers)
        layer.m_wrapMode = 5;
}

// Material renderers and the quad batch go first, and the held back-buffer reference is released,
// before the device and then the Direct3D object they were made from.
CD3D9Driver::~CD3D9Driver() {
    deleteMaterialRenderers();
    m_quadBatch.release();
    if (m_previousRenderTarget) m_previousRenderTarget->Release();
    if (m_device) m_device->Release();
    if (m_direct3D) m_direct3D->Release();
}

// m_direct3D is created only when absent, so a repeated init reuses it. Loading d3d9.dll by hand
// turns a missing runtime into a logged false rather than a failure to start the program.
bool CD3D9Driver::init(const DeviceCreationParameters& parameters) {
    m_fullscreen = parameters.fullscreen;
    m_antiAlias = parameters.antiAlias;
    m_window = static_cast<HWND>(parameters.windowHandle);

    if (!m_direct3D) {
        m_library = LoadLibraryA("d3d9.dll");
        if (!m_library) {
            logLine("Error, could not load d3d9.dll.", kLogError);
            return false;
        }
        auto create = reinterpret_cast<CreateFunction>(
            reinterpret_cast<void*>(GetProcAddress(m_library, "Direct3DCreate9")));
        if (!create) {
            logLine("Error, could not get proc adress of Direct3DCreate9.", kLogError);
            return false;
        }
        m_direct3D = create(D3D_SDK_VERSION);
        if (!m_direct3D) {
            logLine("Error initializing D3D.", kLogError);
            return false;
        }
    }

    D3DADAPTER_IDENTIFIER9 identifier;
    // A failed identifier query is not fatal; only the log line and vendor fields are skipped. The
    // driver version's four 16-bit words print as dot-separated numbers, so HighPart 0x00060014
    // prints as 6.20.
    if (SUCCEEDED(m_direct3D->GetAdapterIdentifier(D3DADAPTER_DEFAULT, 0, &identifier))) {
        char line[1024];
        const DWORD high = static_cast<DWORD>(identifier.DriverVersion.HighPart);
        const DWORD low = identifier.DriverVersion.LowPart;
        std::snprintf(line, sizeof line, "%s %s %d.%d.%d.%d", identifier.Description,
                      identifier.Driver, static_cast<int>(HIWORD(high)),
                      static_cast<int>(LOWORD(high)), static_cast<int>(HIWORD(low)),
                      static_cast<int>(LOWORD(low)));
        logLine(line, kLogInformation);
        m_vendorId = static_cast<uint16_t>(identifier.VendorId);
        if (const char* known = d3d::knownVendorName(m_vendorId)) {
            m_vendorName = string(known);
        } else {
            // Unlisted vendors are named by their number, for example "Unknown VendorId: 1234".
            char text[64];
            std::snprintf(text, sizeof text, "Unknown VendorId: %u",
                          static_cast<unsigned>(m_vendorId));
            m_vendorName = string(text);
        }
    }

    D3DDISPLAYMODE mode;
    // The desktop display format feeds choosePresentation, which settles back-buffer size, format,
    // windowing and vsync.
    if (FAILED(m_direct3D->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode))) {
        logLine("Could not get Adapter Display mode.", kLogError);
        return false;
    }

    const d3d::PresentationChoice choice =
        d3d::choosePresentation(m_fullscreen, m_screenSize, m_colorBits, parameters.vsync,
                                static_cast<uint32_t>(mode.Format));
    // Zeroing first leaves every field not set below, multisampling included, at its default. The
    // device window is null in fullscreen, where CreateDevice's focus window m_window is used
    // instead.
    m_present = D3DPRESENT_PARAMETERS{};
    m_present.BackBufferWidth = choice.backBufferWidth;
    m_present.BackBufferHeight = choice.backBufferHeight;
    m_present.BackBufferFormat = static_cast<D3DFORMAT>(choice.backBufferFormat);
    m_present.BackBufferCount = 1;
    m_present.SwapEffect = D3DSWAPEFFECT_DISCARD;
    m_present.hDeviceWindow = m_fullscreen ? nullptr : m_window;
    m_present.Windowed = choice.windowed ? TRUE : FALSE;
    m_present.EnableAutoDepthStencil = TRUE;
    m_present.PresentationInterval =
        choice.waitForVerticalBlank ? D3DPRESENT_INTERVAL_ONE : D3DPRESENT_INTERVAL_IMMEDIATE;

    // Sample counts are tried in the order antiAliasCandidates gives, and the first one the
    // adapter accepts wins, with the highest quality level it reports. If none fits, m_antiAlias
    // becomes 0, which later stops setBasicRenderStates from touching the multisample states.
    if (m_antiAlias > 0) {
        uint8_t accepted = 0;
        for (uint32_t samples : d3d::antiAliasCandidates(m_antiAlias, 1)) {
            DWORD qualityLevels = 0;
            if (SUCCEEDED(m_direct3D->CheckDeviceMultiSampleType(
                    D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, m_present.BackBufferFormat,
                    m_present.Windowed, static_cast<D3DMULTISAMPLE_TYPE>(samples),
                    &qualityLevels))) {
                m_present.MultiSampleType = static_cast<D3DMULTISAMPLE_TYPE>(samples);
                m_present.MultiSampleQuality = qualityLevels > 0 ? qualityLevels - 1 : 0;
                accepted = static_cast<uint8_t>(samples);
                break;
            }
        }
        m_antiAlias = accepted;
        if (!accepted)
            logLine("Anti aliasing disabled because hardware/driver lacks necessary caps.",
                    kLogWarning);
    }

    auto depthFormatAccepted = [&](D3DFORMAT format) {
        return SUCCEEDED(m_direct3D->CheckDeviceFormat(
            D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, m_present.BackBufferFormat, D3DUSAGE_DEPTHSTENCIL,
            D3DRTYPE_SURFACE, format));
    };
    // chooseDepthFormat gets two probes, one testing a format as a depth-stencil surface and one
    // testing D24S8 against the back buffer. It decides the format and whether stencil stays on,
    // and only its warnings are logged here; an unknown format aborts init.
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
    // Vertex processing is tried from hardware to mixed to software, and m_device is cleared after
    // each failed attempt. If all three fail, both error lines are logged.
    for (DWORD processing : {D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DCREATE_MIXED_VERTEXPROCESSING,
                             D3DCREATE_SOFTWARE_VERTEXPROCESSING}) {
        result = m_direct3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, m_window,
                                          processing | fpu, &m_present, &m_device);
        if (SUCCEEDED(result)) break;
        m_device = nullptr;
    }
    if (FAILED(result)) logLine("Was not able to create Direct3D9 device.", kLogError);
    if (!m_device) {
        logLine("Was not able to create DIRECT3D9 device.", kLogError);
        return false;
    }

    m_device->GetDeviceCaps(&m_caps);
    // Stencil needs keep and both saturating operations; without them it is switched off, and from
    // then on beginScene stops clearing stencil.
    if (m_stencilBuffer && (!(m_caps.StencilCaps & D3DSTENCILCAPS_DECRSAT) ||
                            !(m_caps.StencilCaps & D3DSTENCILCAPS_INCRSAT) ||
                            !(m_caps.StencilCaps & D3DSTENCILCAPS_KEEP))) {
        logLine("Device not able to use stencil buffer, disabling stencil buffer.", kLogWarning);
        m_stencilBuffer = false;
    }

    // The fixed-function vertex format is reset to type 0 only when some other type is cached, so
    // the cache and the device agree.
    if (m_lastVertexType != 0) {
        m_lastVertexType = 0;
        setDeviceVertexFormat(0);
    }
    // Fog and, further down, the render mode are re-applied from the stored settings, since a new
    // device starts with its own defaults.
    setFog(color(m_fog.fogColor), m_fog.linearFog, m_fog.start, m_fog.end, m_fog.density,
           m_fog.pixelFog, m_fog.rangeFog);

    // The window data carries, in order, the Direct3D object, the device and the window handle.
    m_windowData.words[0] = m_direct3D;
    m_windowData.words[1] = m_device;
    m_windowData.words[2] = m_window;
    m_resetRenderStates = true;
    createMaterialRenderers();
    // Texture units are capped at kMaxTextureLayers even when the device offers more.
    m_maxTextureUnits = std::min<uint32_t>(m_caps.MaxSimultaneousTextures, kMaxTextureLayers);
    m_maxUserClipPlanes = m_caps.MaxUserClipPlanes;

    // For this vendor id, alpha-to-coverage support is probed through a FOURCC format query. For
    // the other id it is assumed, and every other vendor gets none.
    if (m_vendorId == 0x10DE) {
        m_alphaToCoverage = SUCCEEDED(m_direct3D->CheckDeviceFormat(
            D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_SURFACE,
            static_cast<D3DFORMAT>(MAKEFOURCC('A', 'T', 'O', 'C'))));
    } else {
        m_alphaToCoverage = m_vendorId == 0x1002;
    }

    enter3DMode();

    IDirect3DSurface9* backBuffer = nullptr;
    if (SUCCEEDED(m_device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer))) {
        D3DSURFACE_DESC desc;
        backBuffer->GetDesc(&desc);
        // An X8R8G8B8 back buffer is recorded as A8R8G8B8. If GetBackBuffer fails, the previously
        // held format is what m_colorFormat is derived from.
        m_backBufferFormat = desc.Format == D3DFMT_X8R8G8B8 ? D3DFMT_A8R8G8B8 : desc.Format;
        backBuffer->Release();
    }
    m_colorFormat = d3d::fromD3D9Format(m_backBufferFormat);
    return true;
}

void CD3D9Driver::createMaterialRenderers() {
    createD3D9FixedRenderers(m_device, this);
}

void CD3D9Driver::setDeviceVertexFormat(int32_t vertexType) {
    // Indexed by vertex type 0 to 4. Type 4 carries three coordinate sets, the first with two
    // components and the other two with three.
    static constexpr DWORD kFormats[] = {
        D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1,
        D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX2,
        D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1,
        D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX2,
        D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX3 | D3DFVF_TEXCOORDSIZE2(0) |
            D3DFVF_TEXCOORDSIZE3(1) | D3DFVF_TEXCOORDSIZE3(2),
    };
    // Types outside 0..4 are ignored without touching the device or logging.
    if (vertexType < 0 || vertexType > 4) return;
    if (FAILED(m_device->SetFVF(kFormats[vertexType])))
        logLine("Could not set vertex Shader.", kLogError);
}

void CD3D9Driver::setVertexType(int32_t vertexType) {
    // The cached type skips redundant SetFVF calls, so anything that changes the FVF behind this
    // cache must reset m_lastVertexType.
    if (vertexType == m_lastVertexType) return;
    m_lastVertexType = vertexType;
    setDeviceVertexFormat(vertexType);
}

// ---------------------------------------------------------------------------------------------
// Frames

bool CD3D9Driver::beginScene(bool clearBackBuffer, bool clearZBuffer, color clearColor,
                             void* presentWindow, void* sourceRect) {
    CNullDriver::beginScene(clearBackBuffer, clearZBuffer, clearColor);
    // The present window and source rectangle are stored before the device check, so endScene
    // presents with this frame's values.
    m_presentWindow = static_cast<HWND>(presentWindow);
    m_hasPresentSource = sourceRect != nullptr;
    if (sourceRect) m_presentSource = *static_cast<const RECT*>(sourceRect);
    if (!m_device) return false;

    // A lost device is tested twice with a 100 ms sleep in between. If it is still lost, the frame
    // is skipped with false, and if it can now be reset, reset must succeed before drawing goes
    // on.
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
    // Stencil is cleared whenever a stencil buffer is in use, whatever clearZBuffer asks for.
    if (m_stencilBuffer) flags |= D3DCLEAR_STENCIL;
    // A failed clear only warns, while a failed BeginScene ends the frame with false.
    if (flags && FAILED(m_device->Clear(0, nullptr, flags, clearColor.getArgb(), 1.0f, 0)))
        logLine("DIRECT3D9 clear failed.", kLogWarning);

    if (FAILED(m_device->BeginScene())) {
        logLine("DIRECT3D9 begin scene failed.", kLogWarning);
        return false;
    }
    return true;
}

bool CD3D9Driver::endScene() {
    CNullDriver::endScene();
    m_deviceResetSincePresent = false;
    if (!m_device) return false;
    if (FAILED(m_device->EndScene())) {
        logLine("DIRECT3D9 end scene failed.", kLogWarning);
        return false;
    }
    RECT source = m_presentSource;
    // A null destination rectangle and dirty region present to the whole window. A null
    // m_presentWindow falls back to the device window.
    const HRESULT result = m_device->Present(m_hasPresentSource ? &source : nullptr, nullptr,
                                             m_presentWindow, nullptr);
    if (SUCCEEDED(result)) return true;
    // Only a lost device sets m_deviceLost; the next beginScene then waits for it or resets it.
    if (result == D3DERR_DEVICELOST) {
        m_deviceLost = true;
        logLine("Present failed: DIRECT3D9 device lost.", kLogWarning);
    } else if (result == D3DERR_INVALIDCALL) {
        logLine("Present failed: Invalid Call", kLogWarning);
    } else if (result == D3DERR_DEVICEREMOVED) {
        logLine("Present failed: Device removed.", kLogWarning);
    } else {
        logLine("DIRECT3D9 present failed.", kLogWarning);
    }
    return false;
}

// Render-target textures register here so that reset can release and rebuild them.
void CD3D9Driver::registerRenderTarget(CD3D9Texture* texture) {
    m_renderTargets.push_back(texture);
}

void CD3D9Driver::unregisterRenderTarget(CD3D9Texture* texture) {
    // Only the first matching entry is removed, and a current target pointing at the texture is
    // cleared too, so no dangling pointer is left.
    for (uint32_t i = 0; i < m_renderTargets.size(); ++i) {
        if (m_renderTargets[i] == texture) {
            m_renderTargets.erase(i);
            break;
        }
    }
    if (m_currentRenderTarget == texture) m_currentRenderTarget = nullptr;
}

void CD3D9Driver::releaseDefaultPool() {
    // A reset fails while any default-pool object lives: the render-target textures and the
    // back buffer saved while one of them is set.
    if (m_currentRenderTarget || m_previousRenderTarget) {
        // The saved back buffer is bound again and its reference dropped, because Reset fails
        // while any extra reference to a device surface is held.
        if (m_previousRenderTarget) {
            m_device->SetRenderTarget(0, m_previousRenderTarget);
            m_previousRenderTarget->Release();
            m_previousRenderTarget = nullptr;
        }
        m_currentRenderTarget = nullptr;
        m_renderTargetSize = dimension2du();
        m_transformationChanged = true;
    }
    // Every texture stage up to kMaxTextureLayers is unbound so no stage keeps a default-pool
    // texture bound.
    for (uint32_t stage = 0; stage < kMaxTextureLayers; ++stage) {
        m_device->SetTexture(stage, nullptr);
        m_currentTexture[stage] = nullptr;
    }
    for (uint32_t i = 0; i < m_renderTargets.size(); ++i)
        m_renderTargets[i]->releaseDeviceObjects();
}

void CD3D9Driver::restoreDefaultPool() {
    // Each render target rebuilds its default-pool objects; a failed rebuild is not reported here.
    for (uint32_t i = 0; i < m_renderTargets.size(); ++i)
        m_renderTargets[i]->recreateRenderTarget();
}

bool CD3D9Driver::reset() {
    logLine("Resetting D3D9 device.", kLogInformation);
    // On failure the default pool stays released. A lost device keeps m_deviceLost set, so the
    // next beginScene tries again.
    m_deviceResetSincePresent = true;
    releaseDefaultPool();
    const HRESULT result = m_device->Reset(&m_present);
    if (FAILED(result)) {
        if (result == D3DERR_OUTOFVIDEOMEMORY) {
            logLine("Resetting failed due to out of memory.", kLogWarning);
        } else if (result == D3DERR_DRIVERINTERNALERROR) {
            logLine("Resetting failed due to internal error.", kLogWarning);
        } else if (result == D3DERR_DEVICELOST) {
            m_deviceLost = true;
            logLine("Resetting failed due to device lost.", kLogWarning);
        } else if (result == D3DERR_DEVICENOTRESET) {
            logLine("Resetting failed due to not reset.", kLogWarning);
        } else if (result == D3DERR_INVALIDCALL) {
            logLine("Resetting failed due to invalid call.", kLogWarning);
        } else if (result == D3DERR_DEVICEREMOVED) {
            logLine("Resetting failed due to device removed.", kLogWarning);
        } else {
            char line[96];
            std::snprintf(line, sizeof line, "Resetting failed due to unknown reason: %ld",
                          static_cast<long>(result));
            logLine(line, kLogWarning);
        }
        return false;
    }
    m_deviceLost = false;
    // After a successful Reset all render states are marked for re-application. The vertex format
    // is forced to type 0, and m_renderMode is cleared so that enter3DMode sets its states in full
    // again.
    m_resetRenderStates = true;
    restoreDefaultPool();
    m_lastVertexType = 0;
    setDeviceVertexFormat(0);
    m_renderMode = kD3DModeNone;
    enter3DMode();
    setFog(color(m_fog.fogColor), m_fog.linearFog, m_fog.start, m_fog.end, m_fog.density,
           m_fog.pixelFog, m_fog.rangeFog);
    setAmbientLight(m_ambientColor);
    return true;
}

void CD3D9Driver::OnResize(const dimension2du& size) {
    // With no device the resize is ignored, base-class update included. Otherwise the new size
    // goes into m_present before reset, and a failed reset is not reported to the caller.
    if (!m_device) return;
    CNullDriver::OnResize(size);
    m_present.BackBufferWidth = size.width;
    m_present.BackBufferHeight = size.height;
    reset();
}

// ---------------------------------------------------------------------------------------------
// Answers

bool CD3D9Driver::queryFeature(VideoFeature feature) const {
    // A feature the application has disabled answers false before any capability is checked.
    if (!isFeatureEnabled(feature)) return false;
    switch (feature) {
        case kFeatureRenderToTarget:
            return m_caps.NumSimultaneousRTs > 0;
        case kFeatureHardwareTransformLighting:
            return (m_caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) != 0;
        case kFeatureMultitexture:
        case kFeatureBilinearFilter:
            return true;
        case kFeatureMipMap:
            return (m_caps.TextureCaps & D3DPTEXTURECAPS_MIPMAP) != 0;
        case kFeatureStencilBuffer:
            return m_stencilBuffer && m_caps.StencilCaps != 0;
        case kFeatureVertexShader1_1:
        case kFeatureHlsl:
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
            // Non-power-of-two sizes count only when the device has neither the POW2 limit nor its
            // conditional form.
            return !(m_caps.TextureCaps & D3DPTEXTURECAPS_POW2) &&
                   !(m_caps.TextureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL);
        case kFeatureColorMask:
            return (m_caps.PrimitiveMiscCaps & D3DPMISCCAPS_COLORWRITEENABLE) != 0;
        default:
            return false;
    }
}

const char16_t* CD3D9Driver::getName() const {
    return u"Direct3D 9.0";
}

DriverType CD3D9Driver::getDriverType() const {
    return kDriverDirect3D9;
}

PixelFormat CD3D9Driver::getColorFormat() const {
    return m_colorFormat;
}

uint32_t CD3D9Driver::getMaximalPrimitiveCount() const {
    return m_caps.MaxPrimitiveCount;
}

uint32_t CD3D9Driver::getMaximalDynamicLightAmount() const {
    return m_caps.MaxActiveLights;
}

void CD3D9Driver::setTextureCreationFlag(TextureCreationFlag flag, bool enabled) {
    // The mip-map creation flag is forced off on devices without mip-map support, so it cannot be
    // enabled there.
    if (flag == kTextureCreateMipMaps && !queryFeature(kFeatureMipMap)) enabled = false;
    CNullDriver::setTextureCreationFlag(flag, enabled);
}

void CD3D9Driver::clearZBuffer() {
    // A missing device is reported with the same warning as a failed clear.
    if (!m_device || FAILED(m_device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0)))
        logLine("CD3D9Driver clearZBuffer() failed.", kLogWarning);
}

string CD3D9Driver::getVendorInfo() {
    return m_vendorName;
}

IShaderProgramServices* CD3D9Driver::getShaderProgramServices() {
    return this;
}

// ---------------------------------------------------------------------------------------------
// Renderer services

void CD3D9Driver::setBasicRenderStates(const Material& material, const Material& last, bool reset) {
    // Each state below is written only on reset or when it differs from the last material, so
    // unchanged states cost no device calls.
    applyCommonMaterialStates<D3DMATERIAL9>(m_device, material, last, reset,
                                            queryFeature(kFeatureColorMask));
    if (reset || material.m_antiAliasing != last.m_antiAliasing) {
        const bool coverage = material.m_antiAliasing & kAntiAliasAlphaToCoverage;
        const bool lastCoverage = last.m_antiAliasing & kAntiAliasAlphaToCoverage;
        // Alpha-to-coverage is switched only on supported vendors and only when the new or the
        // last material uses it, so leaving such a material turns it off. One vendor switches it
        // through the adaptive-tessellation state, the other through the point-size state.
        if (m_alphaToCoverage && (coverage || lastCoverage)) {
            if (m_vendorId == 0x10DE)
                m_device->SetRenderState(D3DRS_ADAPTIVETESS_Y,
                                         coverage ? MAKEFOURCC('A', 'T', 'O', 'C') : 0);
            else if (m_vendorId == 0x1002)
                m_device->SetRenderState(D3DRS_POINTSIZE, coverage
                                                              ? MAKEFOURCC('A', '2', 'M', '1')
                                                              : MAKEFOURCC('A', '2', 'M', '0'));
        }
        // With no multisampling chosen at init, neither the multisample nor the line-smoothing
        // state is written.
        if (m_antiAlias) {
            const uint8_t multisample = kAntiAliasMultisample | kAntiAliasMultisampleQuality;
            if ((material.m_antiAliasing & multisample) || (last.m_antiAliasing & multisample))
                m_device->SetRenderState(D3DRS_MULTISAMPLEANTIALIAS,
                                         (material.m_antiAliasing & multisample) != 0);
            if ((material.m_antiAliasing & kAntiAliasLineSmooth) ||
                (last.m_antiAliasing & kAntiAliasLineSmooth))
                m_device->SetRenderState(D3DRS_ANTIALIASEDLINEENABLE,
                                         (material.m_antiAliasing & kAntiAliasLineSmooth) != 0);
        }
    }
    if (reset || material.m_thickness != last.m_thickness) {
        const float size = material.m_thickness;
        // Direct3D takes float render-state values as their bit pattern in a DWORD, so the
        // thickness is reinterpreted, not converted.
        m_device->SetRenderState(D3DRS_POINTSIZE, *reinterpret_cast<const DWORD*>(&size));
    }
    const uint32_t layers = material.getActiveLayerCount();
    for (uint32_t i = 0; i < layers && i < kMaxTextureLayers; ++i) {
        const MaterialLayer& layer = material.m_textureLayers[i];
        const MaterialLayer& lastLayer = last.m_textureLayers[i];
        if (reset || layer.m_lodBias != lastLayer.m_lodBias) {
            // Bias is stored in eighths, so an m_lodBias of 8 gives a mip bias of 1.0.
            const float bias = layer.m_lodBias * 0.125f;
            m_device->SetSamplerState(i, D3DSAMP_MIPMAPLODBIAS,
                                      *reinterpret_cast<const DWORD*>(&bias));
        }
        if (reset || layer.m_wrapMode != lastLayer.m_wrapMode) {
            const DWORD mode = d3d::addressMode(layer.m_wrapMode);
            m_device->SetSamplerState(i, D3DSAMP_ADDRESSU, mode);
            m_device->SetSamplerState(i, D3DSAMP_ADDRESSV, mode);
        }
        if (reset || layer.m_bilinearFilter != lastLayer.m_bilinearFilter ||
            layer.m_trilinearFilter != lastLayer.m_trilinearFilter ||
            layer.m_anisotropicFilter != lastLayer.m_anisotropicFilter) {
            // All three filters are recomputed when any of the three filter flags changes. Max
            // anisotropy is written only when the choice is nonzero.
            const d3d::FilterChoice filters = chooseFilters(layer);
            m_device->SetSamplerState(i, D3DSAMP_MAGFILTER, filters.magnification);
            m_device->SetSamplerState(i, D3DSAMP_MINFILTER, filters.minification);
            m_device->SetSamplerState(i, D3DSAMP_MIPFILTER, filters.mip);
            if (filters.anisotropy)
                m_device->SetSamplerState(i, D3DSAMP_MAXANISOTROPY, filters.anisotropy);
        }
    }
}

d3d::FilterChoice CD3D9Driver::chooseFilters(const MaterialLayer& layer) const {
    // The device's anisotropic filter caps and limit are passed on, so the choice never asks for
    // more than the hardware offers.
    return d3d::chooseFilters(
        layer.m_bilinearFilter, layer.m_trilinearFilter, layer.m_anisotropicFilter,
        (m_caps.TextureFilterCaps & D3DPTFILTERCAPS_MAGFANISOTROPIC) != 0,
        (m_caps.TextureFilterCaps & D3DPTFILTERCAPS_MINFANISOTROPIC) != 0, m_caps.MaxAnisotropy);
}

void CD3D9Driver::setVertexShaderConstant(const float* data, int32_t startRegister,
                                          int32_t registerCount) {
    // Counts are in registers of four floats, so a count of 2 uploads 8 floats; a null pointer or
    // a missing device does nothing.
    if (data && m_device)
        m_device->SetVertexShaderConstantF(static_cast<UINT>(startRegister), data,
                                           static_cast<UINT>(registerCount));
}

void CD3D9Driver::setPixelShaderConstant(const float* data, int32_t startRegister,
                                         int32_t registerCount) {
    if (data && m_device)
        m_device->SetPixelShaderConstantF(static_cast<UINT>(startRegister), data,
                                          static_cast<UINT>(registerCount));
}

bool CD3D9Driver::setVertexShaderConstant(const char* name, const float* floats, int32_t count) {
    // Named constants work only when the current material's renderer is a CD3D9FixedRenderer;
    // otherwise, or when its setNamedConstant fails, the answer is false.
    auto* renderer =
        dynamic_cast<CD3D9FixedRenderer*>(getMaterialRenderer(m_material.m_materialType));
    return renderer && renderer->setNamedConstant(true, name, floats, count);
}

bool CD3D9Driver::setPixelShaderConstant(const char* name, const float* floats, int32_t count) {
    auto* renderer =
        dynamic_cast<CD3D9FixedRenderer*>(getMaterialRenderer(m_material.m_materialType));
    return renderer && renderer->setNamedConstant(false, name, floats, count);
}

IVideoDriver* CD3D9Driver::getVideoDriver() {
    return this;
}

// ---------------------------------------------------------------------------------------------
// Shader materials

int32_t CD3D9Driver::addShaderMaterialRenderer(IMaterialRenderer* renderer) {
    if (!renderer) return -1;
    // New renderers take the first empty slot at or after the built-in types. With slots N and N+1
    // filled and N+2 empty, N+2 is used; with no gap, the next index past the end is used.
    uint32_t type = kBuiltInMaterialTypeCount;
    while (type < getMaterialRendererCount() && getMaterialRenderer(type))
        ++type;
    return addMaterialRenderer(type, renderer);
}

int32_t CD3D9Driver::addShaderMaterial(const char* vertexProgram, const char* pixelProgram,
                                       IShaderCallback* callback, int32_t baseMaterial,
                                       int32_t userData) {
    if (!m_device) return -1;
    // A negative base material means no base renderer, and a failed init returns -1 without
    // registering anything.
    auto* renderer = new CD3D9AsmShaderRenderer(
        m_device, this, callback,
        baseMaterial >= 0 ? getMaterialRenderer(static_cast<uint32_t>(baseMaterial)) : nullptr,
        userData);
    const int32_t type =
        renderer->init(vertexProgram, pixelProgram) ? addShaderMaterialRenderer(renderer) : -1;
    // drop balances the reference taken by new on both the success and the failure path.
    renderer->drop();
    return type;
}

int32_t CD3D9Driver::addHighLevelShaderMaterial(
    const char* vertexProgram, const char* vertexEntryName, VertexShaderTarget vertexTarget,
    const char* pixelProgram, const char* pixelEntryName, PixelShaderTarget pixelTarget,
    IShaderCallback* callback, int32_t baseMaterial, int32_t userData) {
    if (!m_device) return -1;
    auto* renderer = new CD3D9HLSLShaderRenderer(
        m_device, this, callback,
        baseMaterial >= 0 ? getMaterialRenderer(static_cast<uint32_t>(baseMaterial)) : nullptr,
        userData);
    const int32_t type =
        renderer->init(vertexProgram, vertexEntryName, static_cast<uint32_t>(vertexTarget),
                       pixelProgram, pixelEntryName, static_cast<uint32_t>(pixelTarget))
            ? addShaderMaterialRenderer(renderer)
            : -1;
    renderer->drop();
    return type;
}

// ---------------------------------------------------------------------------------------------

IVideoDriver* createDirect3D9Driver(const DeviceCreationParameters& parameters,
                                    IFileSystem* fileSystem) {
    auto* driver = new CD3D9Driver(parameters, fileSystem);
    // A failed init drops the half-built driver and returns null, so callers get either a ready
    // driver or nothing.
    if (!driver->init(parameters)) {
        driver->drop();
        return nullptr;
    }
    return driver;
}

}  // namespace vyk
