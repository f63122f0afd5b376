/*
 * Turns shader text into Direct3D 9 shader materials. Assembly and HLSL compilation go through two
 * entry points of the extension library, looked up lazily by loadEntry and cached in file-level
 * state that setD3D9ShaderLibraryName clears. The assembly renderer creates its shaders in init,
 * binds them in OnSetMaterial, lets the callback set constants in OnRender, and restores the
 * previous vertex shader in OnUnsetMaterial. The HLSL renderer reuses that path and adds constant
 * tables for default values and named constants.
 */
#include "engine/video/d3d9/D3D9ShaderRenderer.h"

#include <cstring>
#include <string>

#include "engine/core/Logger.h"
#include "engine/core/String.h"
#include "engine/video/Material.h"
#include "engine/video/d3d9/D3D9Driver.h"
#include "engine/video/d3d9/D3DXAssembler.h"

namespace vyk {

namespace {

void logLine(const char* text, int32_t level) {
    getLogger()->logNarrow(text, level);
}

using AssembleFunction = HRESULT(WINAPI*)(LPCSTR, UINT, const D3DXMACRO*, ID3DXInclude*, DWORD,
                                          ID3DXBuffer**, ID3DXBuffer**);
using CompileFunction = HRESULT(WINAPI*)(LPCSTR, UINT, const D3DXMACRO*, ID3DXInclude*, LPCSTR,
                                         LPCSTR, DWORD, ID3DXBuffer**, ID3DXBuffer**,
                                         ID3DXConstantTable**);

// One entry point of the extension library, loaded on first use. A failed load disables it for
// the rest of the run; calls then fail (they used to report success without any output).
struct ShaderEntry {
    const char* name;
    void* function = nullptr;
    // Set on the first lookup whether or not it succeeds, so a missing library is searched for and
    // logged once per entry.
    bool tried = false;
};

// Read only at each entry's single lookup, so a new name takes effect through
// setD3D9ShaderLibraryName, which also clears the cached entries.
std::string g_libraryName = "d3dx9_30.dll";
ShaderEntry g_assemble{"D3DXAssembleShader"};
ShaderEntry g_compile{"D3DXCompileShader"};

// Returns the cached pointer after the first call. The library handle is kept loaded here because
// the returned function lives inside it; each entry does its own LoadLibraryA on the same file.
void* loadEntry(ShaderEntry& entry) {
    if (entry.tried) return entry.function;
    entry.tried = true;
    HMODULE library = LoadLibraryA(g_libraryName.c_str());
    if (library) entry.function = reinterpret_cast<void*>(GetProcAddress(library, entry.name));
    if (!entry.function) {
        std::string line = std::string("Could not load shader function ") + entry.name +
                           " from dll, shaders disabled: " + g_libraryName;
        logLine(line.c_str(), kLogError);
    }
    return entry.function;
}

HRESULT compileShader(const char* text, const char* entry, const char* target, ID3DXBuffer** code,
                      ID3DXBuffer** errors, ID3DXConstantTable** table) {
    auto function = reinterpret_cast<CompileFunction>(loadEntry(g_compile));
    *code = nullptr;
    *errors = nullptr;
    *table = nullptr;
    if (!function) return E_FAIL;
    // strlen gives the length, so the text must be NUL-terminated; no macros, include handler or
    // flags are passed.
    return function(text, static_cast<UINT>(std::strlen(text)), nullptr, nullptr, entry, target, 0,
                    code, errors, table);
}

// strnlen bounds the text by the buffer size, so a buffer without a terminator is not overread;
// trailing line breaks are trimmed, e.g. "line\r\n" becomes "line".
std::string bufferText(ID3DXBuffer* buffer) {
    if (!buffer) return {};
    const auto* text = static_cast<const char*>(buffer->GetBufferPointer());
    std::string result(text, strnlen(text, buffer->GetBufferSize()));
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r'))
        result.pop_back();
    return result;
}

// Accepts null, so every cleanup path can call it on pointers that may never have been filled.
void release(IUnknown* object) {
    if (object) object->Release();
}

}  // namespace

// Returns true only with a non-empty word vector. With the library missing it returns false and
// leaves errors empty, which callers read as nothing to report.
bool assembleShaderProgram(const char* text, std::vector<uint32_t>* code, std::string* errors) {
    code->clear();
    errors->clear();
    auto function = reinterpret_cast<AssembleFunction>(loadEntry(g_assemble));
    if (!function) return false;
    ID3DXBuffer* codeBuffer = nullptr;
    ID3DXBuffer* errorBuffer = nullptr;
    const HRESULT result = function(text, static_cast<UINT>(std::strlen(text)), nullptr, nullptr, 0,
                                    &codeBuffer, &errorBuffer);
    const bool ok = SUCCEEDED(result) && codeBuffer;
    if (ok) {
        // The buffer size is in bytes while shader tokens are 32-bit words, so a 12-byte buffer
        // gives 3 words.
        const size_t words = codeBuffer->GetBufferSize() / sizeof(uint32_t);
        const auto* data = static_cast<const uint32_t*>(codeBuffer->GetBufferPointer());
        code->assign(data, data + words);
    } else if (errorBuffer) {
        *errors = bufferText(errorBuffer);
        // Keeps a failure that produced an error buffer distinguishable from a missing library,
        // where errors stays empty.
        if (errors->empty()) *errors = "no message";
    }
    release(codeBuffer);
    release(errorBuffer);
    return ok && !code->empty();
}

// Clearing both entries makes the next shader creation retry the lookup in the new file.
void setD3D9ShaderLibraryName(const char* fileName) {
    g_libraryName = fileName;
    g_assemble = ShaderEntry{"D3DXAssembleShader"};
    g_compile = ShaderEntry{"D3DXCompileShader"};
}

CD3D9AsmShaderRenderer::CD3D9AsmShaderRenderer(IDirect3DDevice9* device, CD3D9Driver* driver,
                                               IShaderCallback* callback,
                                               IMaterialRenderer* baseRenderer, int32_t userData)
    : CD3D9FixedRenderer(device, driver),
      m_callback(RefPtr<IShaderCallback>::share(callback)),
      m_baseRenderer(RefPtr<IMaterialRenderer>::share(baseRenderer)),
      m_userData(userData) {}

CD3D9AsmShaderRenderer::~CD3D9AsmShaderRenderer() {
    release(m_vertexShader);
    release(m_pixelShader);
}

bool CD3D9AsmShaderRenderer::init(const char* vertexProgram, const char* pixelProgram) {
    return createVertexShader(vertexProgram) && createPixelShader(pixelProgram);
}

bool CD3D9AsmShaderRenderer::createVertexShader(const char* program) {
    // A null program leaves this stage unused and counts as success, so init can take only one of
    // the two programs.
    if (!program) return true;
    std::vector<uint32_t> code;
    std::string errors;
    // Only a failure carrying error text is logged as a compile failure; a failure without text,
    // such as a missing library, falls through to the empty-code check below and logs "Could not
    // create vertex shader." instead.
    if (!assembleShaderProgram(program, &code, &errors) && !errors.empty()) {
        const std::string line = "Vertex shader compilation failed: " + errors;
        logLine(line.c_str(), kLogWarning);
        return false;
    }
    if (code.empty() || FAILED(m_device->CreateVertexShader(
                            reinterpret_cast<const DWORD*>(code.data()), &m_vertexShader))) {
        // Cleared so later checks of m_vertexShader treat the stage as unused.
        m_vertexShader = nullptr;
        logLine("Could not create vertex shader.", kLogInformation);
        return false;
    }
    return true;
}

bool CD3D9AsmShaderRenderer::createPixelShader(const char* program) {
    if (!program) return true;
    std::vector<uint32_t> code;
    std::string errors;
    // Same flow as the vertex stage, but the error text is logged on a line of its own.
    if (!assembleShaderProgram(program, &code, &errors) && !errors.empty()) {
        logLine("Pixel shader compilation failed:", kLogInformation);
        logLine(errors.c_str(), kLogInformation);
        return false;
    }
    if (code.empty() || FAILED(m_device->CreatePixelShader(
                            reinterpret_cast<const DWORD*>(code.data()), &m_pixelShader))) {
        m_pixelShader = nullptr;
        logLine("Could not create pixel shader.", kLogInformation);
        return false;
    }
    return true;
}

void CD3D9AsmShaderRenderer::OnSetMaterial(const Material& material, const Material& last,
                                           bool reset, IRendererServices* services) {
    // Shaders are bound only when the material type changes or a full reset is asked, so
    // consecutive draws with the same shader material skip these device calls.
    if (material.m_materialType != last.m_materialType || reset) {
        if (m_vertexShader) {
            // GetVertexShader adds a reference to the shader it returns, so the one saved by an
            // earlier bind is released first; OnUnsetMaterial later restores and releases the new
            // one.
            release(m_previousVertexShader);
            m_previousVertexShader = nullptr;
            m_device->GetVertexShader(&m_previousVertexShader);
            if (FAILED(m_device->SetVertexShader(m_vertexShader)))
                logLine("Could not set vertex shader.", kLogInformation);
        }
        if (m_pixelShader && FAILED(m_device->SetPixelShader(m_pixelShader)))
            logLine("Could not set pixel shader.", kLogInformation);
        // The base renderer gets the material as both current and last with reset true, so it
        // applies all of its states rather than a difference.
        if (m_baseRenderer) m_baseRenderer->OnSetMaterial(material, material, true, services);
    }
    // The callback hears every call, also when the shaders were not rebound.
    if (m_callback) m_callback->OnSetMaterial(material);
    services->setBasicRenderStates(material, last, reset);
}

void CD3D9AsmShaderRenderer::OnUnsetMaterial() {
    if (m_vertexShader) {
        m_device->SetVertexShader(m_previousVertexShader);
        release(m_previousVertexShader);
        m_previousVertexShader = nullptr;
    }
    // The pixel stage goes back to no shader rather than to a saved one.
    if (m_pixelShader) m_device->SetPixelShader(nullptr);
    if (m_baseRenderer) m_baseRenderer->OnUnsetMaterial();
}

bool CD3D9AsmShaderRenderer::OnRender(IRendererServices* services, VertexType) {
    // Constants are set only when a shader of this material exists; drawing always proceeds.
    if (m_callback && (m_vertexShader || m_pixelShader))
        m_callback->OnSetConstants(services, m_userData);
    return true;
}

bool CD3D9AsmShaderRenderer::isTransparent() const {
    // Without a base renderer the material counts as opaque.
    return m_baseRenderer && m_baseRenderer->isTransparent();
}

// ---------------------------------------------------------------------------------------------

CD3D9HLSLShaderRenderer::~CD3D9HLSLShaderRenderer() {
    // The shaders themselves are released by the base class destructor.
    release(m_vertexConstants);
    release(m_pixelConstants);
}

bool CD3D9HLSLShaderRenderer::init(const char* vertexProgram, const char* vertexEntry,
                                   uint32_t vertexTarget, const char* pixelProgram,
                                   const char* pixelEntry, uint32_t pixelTarget) {
    // std::size counts the trailing null, so vertex indices 0 to 4 and pixel indices 0 to 8 pass
    // the checks below; the last of each hands a null target to compile.
    static const char* const kVertexTargets[] = {"vs_1_1", "vs_2_0", "vs_2_a", "vs_3_0", nullptr};
    static const char* const kPixelTargets[] = {"ps_1_1", "ps_1_2", "ps_1_3", "ps_1_4", "ps_2_0",
                                                "ps_2_a", "ps_2_b", "ps_3_0", nullptr};
    if (vertexTarget >= std::size(kVertexTargets)) {
        logLine("Invalid HLSL vertex shader compilation target", kLogInformation);
        return false;
    }
    if (pixelTarget >= std::size(kPixelTargets)) {
        logLine("Invalid HLSL pixel shader compilation target", kLogInformation);
        return false;
    }
    // The pixel program is compiled only after the vertex one succeeds.
    return compile(true, vertexProgram, vertexEntry, kVertexTargets[vertexTarget]) &&
           compile(false, pixelProgram, pixelEntry, kPixelTargets[pixelTarget]);
}

bool CD3D9HLSLShaderRenderer::compile(bool vertex, const char* program, const char* entry,
                                      const char* target) {
    if (!program) return true;
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    // A reference to the member, so compileShader writes the constant table straight into it and
    // the destructor releases it.
    ID3DXConstantTable*& table = vertex ? m_vertexConstants : m_pixelConstants;
    const HRESULT result =
        compileShader(program, entry ? entry : "main", target, &code, &errors, &table);
    if (FAILED(result)) {
        logLine(vertex ? "HLSL vertex shader compilation failed:"
                       : "HLSL pixel shader compilation failed:",
                kLogInformation);
        if (errors) logLine(bufferText(errors).c_str(), kLogInformation);
        release(code);
        release(errors);
        return false;
    }
    release(errors);
    // A reported success without code fails without a log line.
    if (!code) return false;
    const auto* words = static_cast<const DWORD*>(code->GetBufferPointer());
    const bool created = vertex ? SUCCEEDED(m_device->CreateVertexShader(words, &m_vertexShader))
                                : SUCCEEDED(m_device->CreatePixelShader(words, &m_pixelShader));
    release(code);
    if (!created) {
        logLine(
            vertex ? "Could not create hlsl vertex shader." : "Could not create hlsl pixel shader.",
            kLogInformation);
        return false;
    }
    return true;
}

bool CD3D9HLSLShaderRenderer::OnRender(IRendererServices* services, VertexType vertexType) {
    // Defaults are written before the callback runs in the base OnRender, so constants the
    // callback sets overwrite them; only the vertex table is reset this way.
    if (m_vertexConstants) m_vertexConstants->SetDefaults(m_device);
    return CD3D9AsmShaderRenderer::OnRender(services, vertexType);
}

bool CD3D9HLSLShaderRenderer::setNamedConstant(bool vertex, const char* name, const float* floats,
                                               int32_t count) {
    ID3DXConstantTable* table = vertex ? m_vertexConstants : m_pixelConstants;
    if (!table || !name) return false;
    // A null parent handle searches the top-level constants by name.
    D3DXHANDLE handle = table->GetConstantByName(nullptr, name);
    if (handle) {
        // count is the number of floats written, not of registers.
        if (FAILED(table->SetFloatArray(m_device, handle, floats, static_cast<UINT>(count)))) {
            logLine("Error setting float array for HLSL variable", kLogWarning);
            return false;
        }
        return true;
    }
    // On a miss the available constants are logged with their register ranges so the caller can
    // match the name.
    const std::string line =
        std::string("HLSL Variable to set not found: '") + name + "'. Available variables are:";
    logLine(line.c_str(), kLogWarning);
    D3DXCONSTANTTABLE_DESC tableDesc;
    if (SUCCEEDED(table->GetDesc(&tableDesc))) {
        for (UINT i = 0; i < tableDesc.Constants; ++i) {
            D3DXCONSTANT_DESC desc;
            UINT descCount = 1;
            // GetConstantDesc fills one description here; an index it rejects is skipped.
            if (FAILED(table->GetConstantDesc(table->GetConstant(nullptr, i), &desc, &descCount)))
                continue;
            const std::string entry = std::string("  '") + desc.Name +
                                      "' Registers:[begin:" + std::to_string(desc.RegisterIndex) +
                                      ", count:" + std::to_string(desc.RegisterCount) + "]";
            logLine(entry.c_str(), kLogInformation);
        }
    }
    return false;
}

}  // namespace vyk
