/*
 * Builds a GLSL program from optional vertex and pixel source text, records its active uniforms,
 * and registers itself with the driver as a new material type only when compiling and linking both
 * succeed. During drawing the driver calls OnSetMaterial, which makes the program current, lets an
 * optional base renderer set its fixed-function states through this object's services, and binds
 * the material's textures. OnRender then hands this object to the callback so it can set uniforms
 * by name through setPixelShaderConstant. The uniform list filled at link time is the only lookup
 * table for those names, so a name the linker dropped as inactive is rejected.
 */
#include "engine/video/opengl/OpenGLGlslShaderRenderer.h"

#include <cstring>
#include <vector>

#include "engine/core/Logger.h"
#include "engine/video/ImageTexture.h"
#include "engine/video/Material.h"
#include "engine/video/opengl/OpenGLDriver.h"

namespace vyk {

namespace {

// Gives the GL texture behind a material layer, or null when the layer lies past the material's
// active layer count or holds no image texture, so callers can pass every unit a value.
ITexture* layerTexture(const Material& material, uint32_t layer) {
    if (layer >= material.getActiveLayerCount()) return nullptr;
    const CImageTexture* texture = material.m_textureLayers[layer].m_texture;
    return texture ? texture->m_texture.get() : nullptr;
}

}  // namespace

COpenGLGlslShaderRenderer::COpenGLGlslShaderRenderer(
    COpenGLDriver* driver, const char* vertexProgram, const char* pixelProgram,
    IShaderCallback* callback, IMaterialRenderer* baseRenderer, int32_t userData)
    : m_driver(driver),
      m_callback(RefPtr<IShaderCallback>::share(callback)),
      m_baseRenderer(RefPtr<IMaterialRenderer>::share(baseRenderer)),
      m_userData(userData) {
    // Without GLSL support the object keeps no program and an unregistered material type of -1.
    // Each later step also returns early, so a failed compile or link skips registration and
    // leaves any created program for the destructor to delete.
    if (!m_driver->queryFeature(kFeatureArbGlsl)) return;
    m_program = m_driver->getExtensionSet().extGlCreateProgramObject();
    if (!m_program) {
        getLogger()->logNarrow("GLSL shader program could not be created", kLogInformation);
        return;
    }
    if (vertexProgram && !compileShader(GL_VERTEX_SHADER_ARB, vertexProgram)) return;
    if (pixelProgram && !compileShader(GL_FRAGMENT_SHADER_ARB, pixelProgram)) return;
    if (!linkProgram()) return;
    // Registration is the last step, so the driver only receives a renderer whose program linked.
    m_materialType = m_driver->addShaderMaterialRenderer(this);
}

// Releases the callback and base-renderer references around deleting the program object. m_program
// stays zero when creation was never attempted or failed, and then no GL delete is issued.
COpenGLGlslShaderRenderer::~COpenGLGlslShaderRenderer() {
    m_callback.release();
    if (m_program) m_driver->getExtensionSet().extGlDeleteObject(m_program);
    m_uniforms.clear();
    m_baseRenderer.release();
}

void COpenGLGlslShaderRenderer::logInfoLog(GLhandleARB object) {
    const COpenGLExtensionSet& ext = m_driver->getExtensionSet();
    GLint length = 0;
    ext.extGlGetObjectParameteriv(object, GL_OBJECT_INFO_LOG_LENGTH_ARB, &length);
    // With no log text, an empty line is logged in its place.
    if (length <= 0) {
        getLogger()->logNarrow("", kLogInformation);
        return;
    }
    // One extra zeroed byte keeps the text terminated even if the GL fills all length bytes.
    std::vector<GLcharARB> text(static_cast<size_t>(length) + 1, '\0');
    ext.extGlGetInfoLog(object, length, nullptr, text.data());
    getLogger()->logNarrow(text.data(), kLogInformation);
}

bool COpenGLGlslShaderRenderer::compileShader(GLenum type, const char* text) {
    const COpenGLExtensionSet& ext = m_driver->getExtensionSet();
    const GLhandleARB shader = ext.extGlCreateShaderObject(type);
    ext.extGlShaderSource(shader, 1, &text, nullptr);
    ext.extGlCompileShader(shader);
    GLint status = 0;
    // A zero handle, a failed status query or a false compile status all count as failure. An
    // existing shader object is deleted after its log is written, so nothing unattached is left
    // behind.
    if (!shader || !ext.extGlGetObjectParameteriv(shader, GL_OBJECT_COMPILE_STATUS_ARB, &status) ||
        !status) {
        getLogger()->logNarrow("GLSL shader failed to compile", kLogInformation);
        if (shader) {
            logInfoLog(shader);
            ext.extGlDeleteObject(shader);
        }
        return false;
    }
    ext.extGlAttachObject(m_program, shader);
    // The program keeps the attached shader; this only drops our own claim on it.
    ext.extGlDeleteObject(shader);
    return true;
}

bool COpenGLGlslShaderRenderer::linkProgram() {
    const COpenGLExtensionSet& ext = m_driver->getExtensionSet();
    ext.extGlLinkProgram(m_program);
    GLint status = 0;
    ext.extGlGetObjectParameteriv(m_program, GL_OBJECT_LINK_STATUS_ARB, &status);
    if (!status) {
        getLogger()->logNarrow("GLSL shader program failed to link", kLogInformation);
        logInfoLog(m_program);
        return false;
    }

    // A program with no active uniforms still counts as linked, with an empty uniform list, so
    // every later name lookup in setPixelShaderConstant fails.
    GLint count = 0;
    if (!ext.extGlGetObjectParameteriv(m_program, GL_OBJECT_ACTIVE_UNIFORMS_ARB, &count) ||
        count <= 0) {
        return true;
    }
    GLint maxLength = 0;
    ext.extGlGetObjectParameteriv(m_program, GL_OBJECT_ACTIVE_UNIFORM_MAX_LENGTH_ARB, &maxLength);
    // Active uniforms exist but their longest name length is unknown. This is treated as a link
    // failure, so the renderer is not registered.
    if (maxLength <= 0) {
        getLogger()->logNarrow("GLSL: failed to retrieve uniform information", kLogInformation);
        return false;
    }
    m_uniforms.clear();
    std::vector<GLcharARB> name(static_cast<size_t>(maxLength) + 1, '\0');
    for (GLint i = 0; i < count; ++i) {
        UniformInfo uniform;
        GLint size = 0;
        GLsizei length = 0;
        // The name buffer is reused for every index, and clearing its first byte gives an empty
        // name if the query writes nothing.
        name[0] = '\0';
        ext.extGlGetActiveUniform(m_program, static_cast<GLuint>(i), maxLength, &length, &size,
                                  &uniform.type, name.data());
        uniform.name = string::fromChars(name.data());
        m_uniforms.push_back(uniform);
    }
    return true;
}

void COpenGLGlslShaderRenderer::OnSetMaterial(const Material& material,
                                              const Material& lastMaterial,
                                              bool resetAllRenderStates, IRendererServices*) {
    // The program switch and base-renderer states happen only on a material-type change or a
    // forced reset. The base renderer gets the new material as both arguments with a forced reset,
    // and this object as its services, so its setBasicRenderStates calls come back here and go on
    // to the driver.
    if (material.m_materialType != lastMaterial.m_materialType || resetAllRenderStates) {
        if (m_program) m_driver->getExtensionSet().extGlUseProgramObject(m_program);
        if (m_baseRenderer) m_baseRenderer->OnSetMaterial(material, material, true, this);
    }
    // The callback sees every material, even when the type is unchanged.
    if (m_callback) m_callback->OnSetMaterial(material);
    // Every unit below kMaxTextureLayers is set; units past the material's active layers receive
    // null.
    for (uint32_t unit = 0; unit < kMaxTextureLayers; ++unit) {
        m_driver->setActiveTexture(unit, layerTexture(material, unit));
    }
    m_driver->setBasicRenderStates(material, lastMaterial, resetAllRenderStates);
}

void COpenGLGlslShaderRenderer::OnUnsetMaterial() {
    m_driver->getExtensionSet().extGlUseProgramObject(0);
    if (m_baseRenderer) m_baseRenderer->OnUnsetMaterial();
}

bool COpenGLGlslShaderRenderer::OnRender(IRendererServices*, VertexType) {
    // Uniforms are set before each draw through the callback, with this object as services and the
    // user data given at construction. The callback is skipped when no program object exists, and
    // drawing proceeds either way.
    if (m_callback && m_program) m_callback->OnSetConstants(this, m_userData);
    return true;
}

bool COpenGLGlslShaderRenderer::isTransparent() const {
    // Follows the base renderer; with none, the material counts as opaque.
    return m_baseRenderer ? m_baseRenderer->isTransparent() : false;
}

void COpenGLGlslShaderRenderer::setBasicRenderStates(const Material& material,
                                                     const Material& lastMaterial,
                                                     bool resetAllRenderStates) {
    m_driver->setBasicRenderStates(material, lastMaterial, resetAllRenderStates);
}

void COpenGLGlslShaderRenderer::setVertexShaderConstant(const float*, int32_t, int32_t) {
    getLogger()->logNarrow("Cannot set constant, please use high level shader call instead.",
                           kLogInformation);
}

bool COpenGLGlslShaderRenderer::setVertexShaderConstant(const char* name, const float* floats,
                                                        int32_t count) {
    // Vertex and pixel stages share one uniform namespace in a linked GLSL program, so both
    // name-based setters go through the same lookup.
    return setPixelShaderConstant(name, floats, count);
}

void COpenGLGlslShaderRenderer::setPixelShaderConstant(const float*, int32_t, int32_t) {
    getLogger()->logNarrow("Cannot set constant, use high level shader call.", kLogInformation);
}

bool COpenGLGlslShaderRenderer::setPixelShaderConstant(const char* name, const float* floats,
                                                       int32_t count) {
    if (!name || !floats || count < 0) return false;
    const UniformInfo* uniform = nullptr;
    // Linear search for an exact match among the uniforms recorded at link time. Unknown names
    // return false before any GL call.
    for (uint32_t i = 0; i < m_uniforms.size(); ++i) {
        if (m_uniforms[i].name.equalsChars(name)) {
            uniform = &m_uniforms[i];
            break;
        }
    }
    if (!uniform) return false;

    const COpenGLExtensionSet& ext = m_driver->getExtensionSet();
    // The location is queried on every call rather than stored with the uniform info.
    const GLint location = ext.extGlGetUniformLocation(m_program, name);
    switch (uniform->type) {
        case GL_FLOAT:
            ext.extGlUniform1fv(location, count, floats);
            break;
        case GL_FLOAT_VEC2_ARB:
            // count is in floats and is divided by the type's component count, dropping any
            // remainder. For a vec3 uniform, count 7 uploads two vectors and ignores the seventh
            // float.
            ext.extGlUniform2fv(location, count / 2, floats);
            break;
        case GL_FLOAT_VEC3_ARB:
            ext.extGlUniform3fv(location, count / 3, floats);
            break;
        case GL_FLOAT_VEC4_ARB:
            ext.extGlUniform4fv(location, count / 4, floats);
            break;
        case GL_FLOAT_MAT2_ARB:
            // Matrices upload untransposed as count / 4, / 9 or / 16 matrices. A mat4 array of two
            // therefore needs count 32.
            ext.extGlUniformMatrix2fv(location, count / 4, GL_FALSE, floats);
            break;
        case GL_FLOAT_MAT3_ARB:
            ext.extGlUniformMatrix3fv(location, count / 9, GL_FALSE, floats);
            break;
        case GL_FLOAT_MAT4_ARB:
            ext.extGlUniformMatrix4fv(location, count / 16, GL_FALSE, floats);
            break;
        default: {
            // Integers, booleans and samplers: the caller packed integer bits into the floats.
            std::vector<GLint> values(static_cast<size_t>(count));
            if (count > 0) std::memcpy(values.data(), floats, values.size() * sizeof(GLint));
            ext.extGlUniform1iv(location, count, values.data());
            break;
        }
    }
    return true;
}

IVideoDriver* COpenGLGlslShaderRenderer::getVideoDriver() {
    return m_driver;
}

}  // namespace vyk
