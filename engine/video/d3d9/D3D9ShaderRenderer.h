#pragma once

#include <d3d9.h>
#include <d3dx9shader.h>

#include "engine/core/RefCounted.h"
#include "engine/video/d3d9/D3D9MaterialRenderers.h"

namespace vyk {

// A shader material in Direct3D shader assembly. The programs are assembled by the Direct3D
// extension library ("d3dx9_30.dll"), loaded when the first shader material is made.
class CD3D9AsmShaderRenderer : public CD3D9FixedRenderer {
public:
    CD3D9AsmShaderRenderer(IDirect3DDevice9* device, CD3D9Driver* driver, IShaderCallback* callback,
                           IMaterialRenderer* baseRenderer, int32_t userData);
    ~CD3D9AsmShaderRenderer() override;

    // Translates both programs (a null text leaves that stage unused); false with a log line.
    bool init(const char* vertexProgram, const char* pixelProgram);

    void OnSetMaterial(const Material& material, const Material& lastMaterial, bool reset,
                       IRendererServices* services) override;
    void OnUnsetMaterial() override;
    bool OnRender(IRendererServices* services, VertexType vertexType) override;
    bool isTransparent() const override;

protected:
    bool createVertexShader(const char* program);
    bool createPixelShader(const char* program);

    RefPtr<IShaderCallback> m_callback;
    RefPtr<IMaterialRenderer> m_baseRenderer;
    IDirect3DVertexShader9* m_vertexShader = nullptr;
    IDirect3DVertexShader9* m_previousVertexShader = nullptr;
    IDirect3DPixelShader9* m_pixelShader = nullptr;
    int32_t m_userData = 0;
};

// A shader material in the high-level shading language, compiled by the extension library.
class CD3D9HLSLShaderRenderer : public CD3D9AsmShaderRenderer {
public:
    using CD3D9AsmShaderRenderer::CD3D9AsmShaderRenderer;
    ~CD3D9HLSLShaderRenderer() override;

    // Target indices: vertex 0 "vs_1_1" … 3 "vs_3_0", 4 none; pixel 0 "ps_1_1" … 7 "ps_3_0",
    // 8 none. Larger indices are refused.
    bool init(const char* vertexProgram, const char* vertexEntry, uint32_t vertexTarget,
              const char* pixelProgram, const char* pixelEntry, uint32_t pixelTarget);

    bool OnRender(IRendererServices* services, VertexType vertexType) override;
    bool setNamedConstant(bool vertex, const char* name, const float* floats,
                          int32_t count) override;

private:
    bool compile(bool vertex, const char* program, const char* entry, const char* target);

    ID3DXConstantTable* m_vertexConstants = nullptr;
    ID3DXConstantTable* m_pixelConstants = nullptr;
};

// The extension library's file name; tests point it at a missing file. Resets what was loaded.
void setD3D9ShaderLibraryName(const char* fileName);

}  // namespace vyk
