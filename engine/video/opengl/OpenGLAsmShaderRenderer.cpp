/*
 * Wraps a vertex and a fragment ARB assembly program, either of which may be absent, as a material
 * renderer. The constructor compiles each given text through createProgram and registers with the
 * driver only when both steps succeed, so any failure leaves getMaterialType at -1. The driver
 * calls OnSetMaterial when the material or the reset flag changes, OnRender before every draw, and
 * OnUnsetMaterial when another type takes over. An optional base renderer supplies fixed-function
 * states and transparency, and an optional callback sets program constants.
 */
#include "engine/video/opengl/OpenGLAsmShaderRenderer.h"

#include <GL/glext.h>

#include <cstring>

#include "engine/core/Logger.h"
#include "engine/core/String.h"
#include "engine/video/ImageTexture.h"
#include "engine/video/Material.h"
#include "engine/video/opengl/OpenGLDriver.h"

namespace vyk {

namespace {

// Returns null when the layer is past the active count or holds no image, so OnSetMaterial unbinds
// every unit above the last used layer.
ITexture* layerTexture(const Material& material, uint32_t layer) {
    if (layer >= material.getActiveLayerCount()) return nullptr;
    const CImageTexture* texture = material.m_textureLayers[layer].m_texture;
    return texture ? texture->m_texture.get() : nullptr;
}

}  // namespace

COpenGLAsmShaderRenderer::COpenGLAsmShaderRenderer(COpenGLDriver* driver, const char* vertexProgram,
                                                   const char* pixelProgram,
                                                   IShaderCallback* callback,
                                                   IMaterialRenderer* baseRenderer,
                                                   int32_t userData)
    : m_driver(driver),
      m_callback(RefPtr<IShaderCallback>::share(callback)),
      m_baseRenderer(RefPtr<IMaterialRenderer>::share(baseRenderer)),
      m_userData(userData) {
    // Each failure returns before registration and leaves m_materialType at -1; a vertex failure
    // means the pixel text is never compiled.
    if (!createProgram(GL_VERTEX_PROGRAM_ARB, vertexProgram, &m_vertexProgram, "Vertex")) return;
    if (!createProgram(GL_FRAGMENT_PROGRAM_ARB, pixelProgram, &m_pixelProgram, "Pixel")) return;
    m_materialType = m_driver->addShaderMaterialRenderer(this);
}

COpenGLAsmShaderRenderer::~COpenGLAsmShaderRenderer() {
    // A program that got a name but failed to compile is still nonzero here and is deleted too;
    // only absent or never generated programs stay 0.
    m_callback.release();
    const COpenGLExtensionSet& ext = m_driver->getExtensionSet();
    if (m_vertexProgram) ext.extGlDeletePrograms(1, &m_vertexProgram);
    if (m_pixelProgram) ext.extGlDeletePrograms(1, &m_pixelProgram);
    m_baseRenderer.release();
}

bool COpenGLAsmShaderRenderer::createProgram(GLenum target, const char* text, GLuint* program,
                                             const char* what) {
    // A null text means that stage is absent; it counts as success so a material can carry only
    // one program.
    if (!text) return true;
    const COpenGLExtensionSet& ext = m_driver->getExtensionSet();
    const bool supported = target == GL_VERTEX_PROGRAM_ARB
                               ? ext.hasExtension(kGL_ARB_vertex_program)
                               : ext.hasExtension(kGL_ARB_fragment_program);
    // Without the extension nothing would run: a material that silently drew without its
    // program would look like a success.
    if (!supported || !ext.m_glGenProgramsARB || !ext.m_glProgramStringARB) {
        string line = string::fromChars(what);
        line.appendChars(" programs are not supported by the OpenGL driver.");
        getLogger()->logNarrow(line, kLogInformation);
        return false;
    }
    ext.extGlGenPrograms(1, program);
    ext.extGlBindProgram(target, *program);
    // Drains errors left by earlier calls, so the check after glProgramStringARB reports only this
    // compile.
    while (glGetError() != GL_NO_ERROR) {
    }
    ext.extGlProgramString(target, GL_PROGRAM_FORMAT_ASCII_ARB,
                           static_cast<GLsizei>(std::strlen(text)), text);
    if (glGetError() == GL_NO_ERROR) return true;

    // -1 is kept if the query writes nothing, so the log still shows a position.
    GLint position = -1;
    glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &position);
    const auto* errorText = reinterpret_cast<const char*>(glGetString(GL_PROGRAM_ERROR_STRING_ARB));
    string line = string::fromChars(what);
    line.appendChars(" shader compilation failed at position ");
    line.appendInt(position);
    line.appendChars(":\n");
    line.appendChars(errorText ? errorText : "");
    getLogger()->logNarrow(line, kLogInformation);
    return false;
}

void COpenGLAsmShaderRenderer::OnSetMaterial(const Material& material, const Material& lastMaterial,
                                             bool resetAllRenderStates,
                                             IRendererServices* services) {
    const COpenGLExtensionSet& ext = m_driver->getExtensionSet();
    // Programs are bound and enabled only on a type change or a forced reset; within one type they
    // stay bound from the previous call.
    if (material.m_materialType != lastMaterial.m_materialType || resetAllRenderStates) {
        if (m_vertexProgram) {
            ext.extGlBindProgram(GL_VERTEX_PROGRAM_ARB, m_vertexProgram);
            glEnable(GL_VERTEX_PROGRAM_ARB);
        }
        if (m_pixelProgram) {
            ext.extGlBindProgram(GL_FRAGMENT_PROGRAM_ARB, m_pixelProgram);
            glEnable(GL_FRAGMENT_PROGRAM_ARB);
        }
        // The base renderer gets this material as both current and last with reset true, so it
        // applies all its states rather than diffing against a material of another type.
        if (m_baseRenderer) m_baseRenderer->OnSetMaterial(material, material, true, services);
    }
    // The callback runs on every call, even when only the material's values changed.
    if (m_callback) m_callback->OnSetMaterial(material);
    // Every unit up to kMaxTextureLayers is set; units past the active layers get null and are
    // unbound.
    for (uint32_t unit = 0; unit < kMaxTextureLayers; ++unit) {
        m_driver->setActiveTexture(unit, layerTexture(material, unit));
    }
    m_driver->setBasicRenderStates(material, lastMaterial, resetAllRenderStates);
}

void COpenGLAsmShaderRenderer::OnUnsetMaterial() {
    if (m_vertexProgram) glDisable(GL_VERTEX_PROGRAM_ARB);
    if (m_pixelProgram) glDisable(GL_FRAGMENT_PROGRAM_ARB);
    if (m_baseRenderer) m_baseRenderer->OnUnsetMaterial();
}

bool COpenGLAsmShaderRenderer::OnRender(IRendererServices* services, VertexType) {
    // Constants are pushed before each draw, and only when at least one program exists.
    if (m_callback && (m_vertexProgram || m_pixelProgram)) {
        m_callback->OnSetConstants(services, m_userData);
    }
    return true;
}

bool COpenGLAsmShaderRenderer::isTransparent() const {
    return m_baseRenderer ? m_baseRenderer->isTransparent() : false;
}

}  // namespace vyk
