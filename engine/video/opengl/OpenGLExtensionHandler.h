#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>
#include <functional>

#include "engine/video/VideoTypes.h"

namespace vyk {

class IGLContext;

// The extensions the driver asks about. Only these are tracked: nothing else is ever read.
// A flag is set when the GL lists the extension (and it was not forced off).
enum OpenGLExtension : uint32_t {
    kGL_ARB_draw_buffers,
    kGL_ARB_fragment_program,
    kGL_ARB_fragment_shader,
    kGL_ARB_multisample,
    kGL_ARB_multitexture,
    kGL_ARB_point_parameters,
    kGL_ARB_point_sprite,
    kGL_ARB_provoking_vertex,
    kGL_ARB_shader_objects,
    kGL_ARB_shading_language_100,
    kGL_ARB_texture_border_clamp,
    kGL_ARB_texture_compression,
    kGL_ARB_texture_env_combine,
    kGL_ARB_texture_float,
    kGL_ARB_texture_mirrored_repeat,
    kGL_ARB_texture_non_power_of_two,
    kGL_ARB_texture_swizzle,
    kGL_ARB_vertex_buffer_object,
    kGL_ARB_vertex_program,
    kGL_ARB_vertex_shader,
    kGL_ATI_draw_buffers,
    kGL_ATI_separate_stencil,
    kGL_EXT_fog_coord,
    kGL_EXT_framebuffer_object,
    kGL_EXT_packed_depth_stencil,
    kGL_EXT_provoking_vertex,
    kGL_EXT_separate_specular_color,
    kGL_EXT_stencil_wrap,
    kGL_EXT_texture_filter_anisotropic,
    kGL_EXT_texture_swizzle,
    kGL_MESA_pack_invert,
    kGL_NV_multisample_filter_hint,
    kGL_SGIS_generate_mipmap,
    kGL_SGIS_texture_border_clamp,
    kGL_SGIS_texture_edge_clamp,
    kOpenGLExtensionCount
};

// "GL_ARB_multitexture" and so on; null beyond the list.
const char* getOpenGLExtensionName(uint32_t extension);

// What the current GL says about itself, read once (readGLImplementationInfo) and then
// interpreted by COpenGLExtensionSet::initExtensions. Tests fill it by hand.
struct GLImplementationInfo {
    const char* versionText = nullptr;
    const char* extensionText = nullptr;
    const char* shadingLanguageVersionText = nullptr;
    // Reading the shading-language version raised GL_INVALID_ENUM.
    bool shadingLanguageVersionError = false;
    int32_t textureUnits = 1;
    int32_t lights = 1;
    float maxAnisotropy = 1.0f;
    int32_t maxIndices = 65535;
    int32_t maxTextureSize = 1;
    int32_t clipPlanes = 0;
    int32_t auxBuffers = 0;
    float aliasedLineWidth[2] = {1.0f, 1.0f};
    float aliasedPointSize[2] = {1.0f, 1.0f};
    float smoothLineWidth[2] = {1.0f, 1.0f};
    float smoothPointSize[2] = {1.0f, 1.0f};
};

// Reads the info from the current context. The texts point into the GL's own storage and stay
// valid while the context lives.
GLImplementationInfo readGLImplementationInfo();

// Looks a GL function up by name; null when unknown.
using GLProcLookup = std::function<void*(const char* name)>;

// What the installed OpenGL offers: versions, limits, extension flags and the extension
// functions. Every function pointer is loaded only when the extension (or GL version) that
// provides it is present, so a non-null pointer is always safe to call; the ext* wrappers do
// nothing when their pointer is null.
class COpenGLExtensionSet {
public:
    COpenGLExtensionSet();

    // Fills everything from the context, which must be current.
    void initExtensions(IGLContext* context, bool stencilBuffer);
    // The same from given info and a function lookup.
    void initExtensions(const GLImplementationInfo& info, const GLProcLookup& lookup,
                        bool stencilBuffer);

    // Keeps an extension off whatever the GL says: its flag stays clear and its functions are
    // never loaded. Call before initExtensions.
    void forceExtensionOff(OpenGLExtension extension);

    // The answer for the driver's queryFeature (the driver checks the enable switch first).
    bool queryFeature(VideoFeature feature) const;
    bool hasExtension(OpenGLExtension extension) const;

    // A version text read as a decimal number v: floor(v) * 100 + the first decimal digit,
    // rounded ("1.5.0" is 105, "2.1 Mesa" is 201). 0 for a null or non-numeric text.
    static uint16_t parseVersionText(const char* text);

    // The extension text split at blanks; each listed name sets its flag unless forced off.
    void scanExtensionText(const char* text);

    // --- Function wrappers: no-ops (or 0 / false) when the function is not loaded.
    void extGlActiveTexture(GLenum texture) const;
    void extGlClientActiveTexture(GLenum texture) const;
    void extGlGenPrograms(GLsizei n, GLuint* programs) const;
    void extGlBindProgram(GLenum target, GLuint program) const;
    void extGlProgramString(GLenum target, GLenum format, GLsizei len, const void* string) const;
    void extGlDeletePrograms(GLsizei n, const GLuint* programs) const;
    void extGlProgramLocalParameter4fv(GLenum target, GLuint index, const GLfloat* params) const;
    GLhandleARB extGlCreateShaderObject(GLenum shaderType) const;
    void extGlShaderSource(GLhandleARB shader, GLsizei count, const GLcharARB** strings,
                           const GLint* lengths) const;
    void extGlCompileShader(GLhandleARB shader) const;
    GLhandleARB extGlCreateProgramObject() const;
    void extGlAttachObject(GLhandleARB program, GLhandleARB shader) const;
    void extGlLinkProgram(GLhandleARB program) const;
    void extGlUseProgramObject(GLhandleARB program) const;
    void extGlDeleteObject(GLhandleARB object) const;
    void extGlGetInfoLog(GLhandleARB object, GLsizei maxLength, GLsizei* length,
                         GLcharARB* infoLog) const;
    // False when the function is missing (params untouched).
    bool extGlGetObjectParameteriv(GLhandleARB object, GLenum type, GLint* params) const;
    GLint extGlGetUniformLocation(GLhandleARB program, const GLcharARB* name) const;
    void extGlUniform1fv(GLint location, GLsizei count, const GLfloat* v) const;
    void extGlUniform2fv(GLint location, GLsizei count, const GLfloat* v) const;
    void extGlUniform3fv(GLint location, GLsizei count, const GLfloat* v) const;
    void extGlUniform4fv(GLint location, GLsizei count, const GLfloat* v) const;
    void extGlUniform1iv(GLint location, GLsizei count, const GLint* v) const;
    void extGlUniformMatrix2fv(GLint location, GLsizei count, GLboolean transpose,
                               const GLfloat* v) const;
    void extGlUniformMatrix3fv(GLint location, GLsizei count, GLboolean transpose,
                               const GLfloat* v) const;
    void extGlUniformMatrix4fv(GLint location, GLsizei count, GLboolean transpose,
                               const GLfloat* v) const;
    void extGlGetActiveUniform(GLhandleARB program, GLuint index, GLsizei maxLength,
                               GLsizei* length, GLint* size, GLenum* type, GLcharARB* name) const;
    void extGlPointParameterf(GLenum pname, GLfloat param) const;
    void extGlPointParameterfv(GLenum pname, const GLfloat* params) const;
    void extGlBindFramebuffer(GLenum target, GLuint framebuffer) const;
    void extGlDeleteFramebuffers(GLsizei n, const GLuint* framebuffers) const;
    void extGlGenFramebuffers(GLsizei n, GLuint* framebuffers) const;
    // 0 when the function is missing.
    GLenum extGlCheckFramebufferStatus(GLenum target) const;
    void extGlFramebufferTexture2D(GLenum target, GLenum attachment, GLenum textarget,
                                   GLuint texture, GLint level) const;
    void extGlBindRenderbuffer(GLenum target, GLuint renderbuffer) const;
    void extGlDeleteRenderbuffers(GLsizei n, const GLuint* renderbuffers) const;
    void extGlGenRenderbuffers(GLsizei n, GLuint* renderbuffers) const;
    void extGlRenderbufferStorage(GLenum target, GLenum internalformat, GLsizei width,
                                  GLsizei height) const;
    void extGlFramebufferRenderbuffer(GLenum target, GLenum attachment, GLenum renderbuffertarget,
                                      GLuint renderbuffer) const;
    // The core function when present, else the extension's.
    void extGlProvokingVertex(GLenum mode) const;

    // --- What initExtensions found
    bool m_stencilBuffer = false;
    bool m_multiTexture = false;
    bool m_textureCompression = false;
    // At most 4 after initialisation.
    uint8_t m_maxTextureUnits = 1;
    uint8_t m_maxLights = 1;
    uint8_t m_maxAnisotropy = 1;
    uint8_t m_maxUserClipPlanes = 0;
    uint8_t m_maxAuxBuffers = 0;
    uint32_t m_maxIndices = 65535;
    uint32_t m_maxTextureSize = 1;
    float m_aliasedLineWidth[2] = {1.0f, 1.0f};
    float m_aliasedPointSize[2] = {1.0f, 1.0f};
    float m_smoothLineWidth[2] = {1.0f, 1.0f};
    float m_smoothPointSize[2] = {1.0f, 1.0f};
    // Major * 100 + minor: 1.2 is 102.
    uint16_t m_version = 0;
    uint16_t m_shadingLanguageVersion = 0;
    bool m_extensions[kOpenGLExtensionCount] = {};

    // --- Extension functions, null unless their provider is present.
    PFNGLACTIVETEXTUREARBPROC m_glActiveTextureARB = nullptr;
    PFNGLCLIENTACTIVETEXTUREARBPROC m_glClientActiveTextureARB = nullptr;
    PFNGLGENPROGRAMSARBPROC m_glGenProgramsARB = nullptr;
    PFNGLBINDPROGRAMARBPROC m_glBindProgramARB = nullptr;
    PFNGLPROGRAMSTRINGARBPROC m_glProgramStringARB = nullptr;
    PFNGLDELETEPROGRAMSARBPROC m_glDeleteProgramsARB = nullptr;
    PFNGLPROGRAMLOCALPARAMETER4FVARBPROC m_glProgramLocalParameter4fvARB = nullptr;
    PFNGLCREATESHADEROBJECTARBPROC m_glCreateShaderObjectARB = nullptr;
    PFNGLSHADERSOURCEARBPROC m_glShaderSourceARB = nullptr;
    PFNGLCOMPILESHADERARBPROC m_glCompileShaderARB = nullptr;
    PFNGLCREATEPROGRAMOBJECTARBPROC m_glCreateProgramObjectARB = nullptr;
    PFNGLATTACHOBJECTARBPROC m_glAttachObjectARB = nullptr;
    PFNGLLINKPROGRAMARBPROC m_glLinkProgramARB = nullptr;
    PFNGLUSEPROGRAMOBJECTARBPROC m_glUseProgramObjectARB = nullptr;
    PFNGLDELETEOBJECTARBPROC m_glDeleteObjectARB = nullptr;
    PFNGLGETINFOLOGARBPROC m_glGetInfoLogARB = nullptr;
    PFNGLGETOBJECTPARAMETERIVARBPROC m_glGetObjectParameterivARB = nullptr;
    PFNGLGETUNIFORMLOCATIONARBPROC m_glGetUniformLocationARB = nullptr;
    PFNGLUNIFORM4FVARBPROC m_glUniform4fvARB = nullptr;
    PFNGLUNIFORM1IVARBPROC m_glUniform1ivARB = nullptr;
    PFNGLUNIFORM1FVARBPROC m_glUniform1fvARB = nullptr;
    PFNGLUNIFORM2FVARBPROC m_glUniform2fvARB = nullptr;
    PFNGLUNIFORM3FVARBPROC m_glUniform3fvARB = nullptr;
    PFNGLUNIFORMMATRIX2FVARBPROC m_glUniformMatrix2fvARB = nullptr;
    PFNGLUNIFORMMATRIX3FVARBPROC m_glUniformMatrix3fvARB = nullptr;
    PFNGLUNIFORMMATRIX4FVARBPROC m_glUniformMatrix4fvARB = nullptr;
    PFNGLGETACTIVEUNIFORMARBPROC m_glGetActiveUniformARB = nullptr;
    PFNGLPOINTPARAMETERFARBPROC m_glPointParameterfARB = nullptr;
    PFNGLPOINTPARAMETERFVARBPROC m_glPointParameterfvARB = nullptr;
    // Looked up for completeness; the driver never calls these.
    PFNGLSTENCILFUNCSEPARATEPROC m_glStencilFuncSeparate = nullptr;
    PFNGLSTENCILOPSEPARATEPROC m_glStencilOpSeparate = nullptr;
    PFNGLSTENCILFUNCSEPARATEATIPROC m_glStencilFuncSeparateATI = nullptr;
    PFNGLSTENCILOPSEPARATEATIPROC m_glStencilOpSeparateATI = nullptr;
    PFNGLCOMPRESSEDTEXIMAGE2DPROC m_glCompressedTexImage2D = nullptr;
    PFNGLBINDFRAMEBUFFEREXTPROC m_glBindFramebufferEXT = nullptr;
    PFNGLDELETEFRAMEBUFFERSEXTPROC m_glDeleteFramebuffersEXT = nullptr;
    PFNGLGENFRAMEBUFFERSEXTPROC m_glGenFramebuffersEXT = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC m_glCheckFramebufferStatusEXT = nullptr;
    PFNGLFRAMEBUFFERTEXTURE2DEXTPROC m_glFramebufferTexture2DEXT = nullptr;
    PFNGLBINDRENDERBUFFEREXTPROC m_glBindRenderbufferEXT = nullptr;
    PFNGLDELETERENDERBUFFERSEXTPROC m_glDeleteRenderbuffersEXT = nullptr;
    PFNGLGENRENDERBUFFERSEXTPROC m_glGenRenderbuffersEXT = nullptr;
    PFNGLRENDERBUFFERSTORAGEEXTPROC m_glRenderbufferStorageEXT = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFEREXTPROC m_glFramebufferRenderbufferEXT = nullptr;
    PFNGLDRAWBUFFERSARBPROC m_glDrawBuffersARB = nullptr;
    PFNGLDRAWBUFFERSATIPROC m_glDrawBuffersATI = nullptr;
    PFNGLGENBUFFERSARBPROC m_glGenBuffersARB = nullptr;
    PFNGLBINDBUFFERARBPROC m_glBindBufferARB = nullptr;
    PFNGLBUFFERDATAARBPROC m_glBufferDataARB = nullptr;
    PFNGLDELETEBUFFERSARBPROC m_glDeleteBuffersARB = nullptr;
    PFNGLBUFFERSUBDATAARBPROC m_glBufferSubDataARB = nullptr;
    PFNGLGETBUFFERSUBDATAARBPROC m_glGetBufferSubDataARB = nullptr;
    PFNGLMAPBUFFERARBPROC m_glMapBufferARB = nullptr;
    PFNGLUNMAPBUFFERARBPROC m_glUnmapBufferARB = nullptr;
    PFNGLISBUFFERARBPROC m_glIsBufferARB = nullptr;
    PFNGLGETBUFFERPARAMETERIVARBPROC m_glGetBufferParameterivARB = nullptr;
    PFNGLGETBUFFERPOINTERVARBPROC m_glGetBufferPointervARB = nullptr;
    PFNGLPROVOKINGVERTEXPROC m_glProvokingVertex = nullptr;
    PFNGLPROVOKINGVERTEXEXTPROC m_glProvokingVertexEXT = nullptr;

private:
    void loadFunctions(const GLProcLookup& lookup);

    bool m_forcedOff[kOpenGLExtensionCount] = {};
};

}  // namespace vyk
