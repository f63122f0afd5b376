/*
 * Wraps shader-assembly vertex and pixel programs as a material renderer on Direct3D 8. init
 * assembles each program text and creates the device shader handles, and the destructor deletes
 * them. OnSetMaterial binds the handles when the material type changes or on reset, and hands the
 * fixed-function states to an optional base renderer. OnRender lets the callback upload constants,
 * and OnUnsetMaterial clears the pixel shader. Transparency is taken from the base renderer.
 */
#include "engine/video/d3d8/D3D8ShaderRenderer.h"

#include <string>
#include <vector>

#include "engine/core/Logger.h"
#include "engine/video/Material.h"
#include "engine/video/d3d8/D3D8Driver.h"
#include "engine/video/d3d9/D3DXAssembler.h"

namespace vyk {

namespace {

void logLine(const char* text, int32_t level) {
    getLogger()->logNarrow(text, level);
}

}  // namespace

CD3D8AsmShaderRenderer::CD3D8AsmShaderRenderer(IDirect3DDevice8* device, CD3D8Driver* driver,
                                               IShaderCallback* callback,
                                               IMaterialRenderer* baseRenderer, int32_t userData)
    : CD3D8FixedRenderer(device, driver),
      m_callback(RefPtr<IShaderCallback>::share(callback)),
      m_baseRenderer(RefPtr<IMaterialRenderer>::share(baseRenderer)),
      m_userData(userData) {}

CD3D8AsmShaderRenderer::~CD3D8AsmShaderRenderer() {
    if (m_vertexShader) m_device->DeleteVertexShader(m_vertexShader);
    if (m_pixelShader) m_device->DeletePixelShader(m_pixelShader);
}

bool CD3D8AsmShaderRenderer::init(const char* vertexProgram, const char* pixelProgram) {
    // This short-circuits, so a failed vertex shader leaves the pixel stage uncreated; a null text
    // for either stage is not a failure.
    return createVertexShader(vertexProgram) && createPixelShader(pixelProgram);
}

bool CD3D8AsmShaderRenderer::createVertexShader(const char* program) {
    // A null program means the stage is unused; this counts as success and the handle stays 0.
    if (!program) return true;
    std::vector<uint32_t> code;
    std::string errors;
    // An assembly failure with no error text is not reported here; it falls through to the
    // empty-code check below.
    if (!assembleShaderProgram(program, &code, &errors) && !errors.empty()) {
        const std::string line = "Vertex shader compilation failed: " + errors;
        logLine(line.c_str(), kLogWarning);
        return false;
    }
    // The layout of vertices with a normal and two texture coordinates.
    static const DWORD kDeclaration[] = {
        D3DVSD_STREAM(0),
        D3DVSD_REG(0, D3DVSDT_FLOAT3),
        D3DVSD_REG(1, D3DVSDT_FLOAT3),
        D3DVSD_REG(2, D3DVSDT_D3DCOLOR),
        D3DVSD_REG(3, D3DVSDT_FLOAT2),
        D3DVSD_REG(4, D3DVSDT_FLOAT2),
        D3DVSD_END(),
    };
    // Empty bytecode and a device failure are handled the same way: the handle is reset to 0, so
    // the destructor and OnSetMaterial skip it.
    if (code.empty() ||
        FAILED(m_device->CreateVertexShader(
            kDeclaration, reinterpret_cast<const DWORD*>(code.data()), &m_vertexShader, 0))) {
        m_vertexShader = 0;
        logLine("Could not create vertex shader.", kLogInformation);
        return false;
    }
    return true;
}

bool CD3D8AsmShaderRenderer::createPixelShader(const char* program) {
    if (!program) return true;
    std::vector<uint32_t> code;
    std::string errors;
    if (!assembleShaderProgram(program, &code, &errors) && !errors.empty()) {
        logLine("Pixel shader compilation failed:", kLogInformation);
        logLine(errors.c_str(), kLogInformation);
        return false;
    }
    if (code.empty() || FAILED(m_device->CreatePixelShader(
                            reinterpret_cast<const DWORD*>(code.data()), &m_pixelShader))) {
        m_pixelShader = 0;
        logLine("Could not create pixel shader.", kLogInformation);
        return false;
    }
    return true;
}

void CD3D8AsmShaderRenderer::OnSetMaterial(const Material& material, const Material& last,
                                           bool reset, IRendererServices* services) {
    // Shaders are bound and the base renderer is set up only on a material-type change or a forced
    // reset. The base renderer is always told to reset, with the new material passed as its own
    // last one.
    if (material.m_materialType != last.m_materialType || reset) {
        if (m_vertexShader && FAILED(m_device->SetVertexShader(m_vertexShader)))
            logLine("Could not set vertex shader.", kLogInformation);
        if (m_pixelShader && FAILED(m_device->SetPixelShader(m_pixelShader)))
            logLine("Could not set pixel shader.", kLogInformation);
        if (m_baseRenderer) m_baseRenderer->OnSetMaterial(material, material, true, services);
    }
    // The callback is notified on every material set, even when the type is unchanged.
    if (m_callback) m_callback->OnSetMaterial(material);
    services->setBasicRenderStates(material, last, reset);
}

void CD3D8AsmShaderRenderer::OnUnsetMaterial() {
    // The vertex shader stays: the next draw sets its fixed vertex format again.
    if (m_pixelShader) m_device->SetPixelShader(0);
    if (m_baseRenderer) m_baseRenderer->OnUnsetMaterial();
}

bool CD3D8AsmShaderRenderer::OnRender(IRendererServices* services, VertexType) {
    // Constants are uploaded only when at least one stage was created; the method returns true in
    // every case.
    if (m_callback && (m_vertexShader || m_pixelShader))
        m_callback->OnSetConstants(services, m_userData);
    return true;
}

bool CD3D8AsmShaderRenderer::isTransparent() const {
    // Without a base renderer the material counts as opaque.
    return m_baseRenderer && m_baseRenderer->isTransparent();
}

}  // namespace vyk
