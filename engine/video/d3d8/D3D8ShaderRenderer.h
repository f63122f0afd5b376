#pragma once

#include <d3d8.h>

#include "engine/core/RefCounted.h"
#include "engine/video/d3d8/D3D8MaterialRenderers.h"

namespace vyk {

// A shader material in Direct3D shader assembly (version 1) on Direct3D 8. There is no Direct3D
// 8 extension library here: the programs are assembled by the Direct3D 9 one, loaded at run
// time, whose version-1 bytecode Direct3D 8 takes.
class CD3D8AsmShaderRenderer : public CD3D8FixedRenderer {
public:
    CD3D8AsmShaderRenderer(IDirect3DDevice8* device, CD3D8Driver* driver, IShaderCallback* callback,
                           IMaterialRenderer* baseRenderer, int32_t userData);
    ~CD3D8AsmShaderRenderer() override;

    // Translates both programs (a null text leaves that stage unused); false with a log line.
    bool init(const char* vertexProgram, const char* pixelProgram);

    void OnSetMaterial(const Material& material, const Material& lastMaterial, bool reset,
                       IRendererServices* services) override;
    void OnUnsetMaterial() override;
    bool OnRender(IRendererServices* services, VertexType vertexType) override;
    bool isTransparent() const override;

private:
    bool createVertexShader(const char* program);
    bool createPixelShader(const char* program);

    RefPtr<IShaderCallback> m_callback;
    RefPtr<IMaterialRenderer> m_baseRenderer;
    // Direct3D 8 shader handles, 0 for none.
    DWORD m_vertexShader = 0;
    DWORD m_pixelShader = 0;
    int32_t m_userData = 0;
};

}  // namespace vyk
