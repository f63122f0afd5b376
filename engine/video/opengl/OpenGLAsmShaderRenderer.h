#pragma once

#include <GL/gl.h>

#include <cstdint>

#include "engine/core/RefCounted.h"
#include "engine/video/MaterialRenderer.h"

namespace vyk {

class COpenGLDriver;

// A shader material made of ARB assembly programs (either may be missing). When every given
// program compiles, the renderer registers itself with the driver at the next free material
// type (getMaterialType); otherwise it stays unregistered and its creator's drop frees it.
class COpenGLAsmShaderRenderer : public IMaterialRenderer {
public:
    // Holds one reference to callback and to baseRenderer (both may be null).
    COpenGLAsmShaderRenderer(COpenGLDriver* driver, const char* vertexProgram,
                             const char* pixelProgram, IShaderCallback* callback,
                             IMaterialRenderer* baseRenderer, int32_t userData);
    ~COpenGLAsmShaderRenderer() override;
    COpenGLAsmShaderRenderer(const COpenGLAsmShaderRenderer&) = delete;
    COpenGLAsmShaderRenderer& operator=(const COpenGLAsmShaderRenderer&) = delete;

    void OnSetMaterial(const Material& material, const Material& lastMaterial,
                       bool resetAllRenderStates, IRendererServices* services) override;
    void OnUnsetMaterial() override;
    bool OnRender(IRendererServices* services, VertexType vertexType) override;
    bool isTransparent() const override;

    // The material type it was registered at, or -1.
    int32_t getMaterialType() const { return m_materialType; }

private:
    bool createProgram(GLenum target, const char* text, GLuint* program, const char* what);

    COpenGLDriver* m_driver;
    RefPtr<IShaderCallback> m_callback;
    RefPtr<IMaterialRenderer> m_baseRenderer;
    GLuint m_vertexProgram = 0;
    GLuint m_pixelProgram = 0;
    int32_t m_userData;
    int32_t m_materialType = -1;
};

}  // namespace vyk
