#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>

#include "engine/core/Array.h"
#include "engine/core/RefCounted.h"
#include "engine/core/String.h"
#include "engine/video/MaterialRenderer.h"

namespace vyk {

class COpenGLDriver;

// A shader material in the OpenGL shading language. When the program compiles and links, the
// renderer registers itself with the driver at the next free material type (getMaterialType);
// otherwise it stays unregistered and its creator's drop frees it. Its own renderer services
// set the program's uniforms by name.
class COpenGLGlslShaderRenderer : public IMaterialRenderer, public IRendererServices {
public:
    // Holds one reference to callback and to baseRenderer (both may be null). Either program
    // text may be null.
    COpenGLGlslShaderRenderer(COpenGLDriver* driver, const char* vertexProgram,
                              const char* pixelProgram, IShaderCallback* callback,
                              IMaterialRenderer* baseRenderer, int32_t userData);
    ~COpenGLGlslShaderRenderer() override;
    COpenGLGlslShaderRenderer(const COpenGLGlslShaderRenderer&) = delete;
    COpenGLGlslShaderRenderer& operator=(const COpenGLGlslShaderRenderer&) = delete;

    // IMaterialRenderer
    void OnSetMaterial(const Material& material, const Material& lastMaterial,
                       bool resetAllRenderStates, IRendererServices* services) override;
    void OnUnsetMaterial() override;
    bool OnRender(IRendererServices* services, VertexType vertexType) override;
    bool isTransparent() const override;

    // IRendererServices
    void setBasicRenderStates(const Material& material, const Material& lastMaterial,
                              bool resetAllRenderStates) override;
    // Registers do not exist here: logged, nothing set.
    void setVertexShaderConstant(const float* data, int32_t startRegister,
                                 int32_t registerCount) override;
    bool setVertexShaderConstant(const char* name, const float* floats, int32_t count) override;
    void setPixelShaderConstant(const float* data, int32_t startRegister,
                                int32_t registerCount) override;
    // Sets the active uniform of that exact name from count floats (count / components
    // values of its type; integer and sampler uniforms take the floats' bits as integers).
    // False for an unknown name, a null array or a negative count.
    bool setPixelShaderConstant(const char* name, const float* floats, int32_t count) override;
    IVideoDriver* getVideoDriver() override;

    // The material type it was registered at, or -1.
    int32_t getMaterialType() const { return m_materialType; }

    struct UniformInfo {
        string name;
        GLenum type = 0;
    };
    // The program's active uniforms in index order.
    const array<UniformInfo>& getUniforms() const { return m_uniforms; }

private:
    bool compileShader(GLenum type, const char* text);
    bool linkProgram();
    void logInfoLog(GLhandleARB object);

    COpenGLDriver* m_driver;
    RefPtr<IShaderCallback> m_callback;
    RefPtr<IMaterialRenderer> m_baseRenderer;
    GLhandleARB m_program = 0;
    array<UniformInfo> m_uniforms;
    int32_t m_userData;
    int32_t m_materialType = -1;
};

}  // namespace vyk
