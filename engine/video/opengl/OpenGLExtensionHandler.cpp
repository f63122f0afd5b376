/*
 * Finds out what the current OpenGL implementation offers and gives the driver one place to ask.
 * readGLImplementationInfo collects the version strings, the extension list and the numeric
 * limits. initExtensions turns the version into major*100+minor, marks each known extension found
 * in the list, loads entry points only where an extension or version allows them, and then clamps
 * the limits. Forced-off extensions are skipped during the scan, so forceExtensionOff has to run
 * before initExtensions to keep one out. The extGl wrappers call a loaded entry point and
 * otherwise do nothing or return a neutral value.
 */
#include "engine/video/opengl/OpenGLExtensionHandler.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "engine/core/Logger.h"
#include "engine/platform/GLContext.h"

namespace vyk {

namespace {

// In the order of OpenGLExtension.
constexpr const char* kExtensionNames[kOpenGLExtensionCount] = {
    "GL_ARB_draw_buffers",
    "GL_ARB_fragment_program",
    "GL_ARB_fragment_shader",
    "GL_ARB_multisample",
    "GL_ARB_multitexture",
    "GL_ARB_point_parameters",
    "GL_ARB_point_sprite",
    "GL_ARB_provoking_vertex",
    "GL_ARB_shader_objects",
    "GL_ARB_shading_language_100",
    "GL_ARB_texture_border_clamp",
    "GL_ARB_texture_compression",
    "GL_ARB_texture_env_combine",
    "GL_ARB_texture_float",
    "GL_ARB_texture_mirrored_repeat",
    "GL_ARB_texture_non_power_of_two",
    "GL_ARB_texture_swizzle",
    "GL_ARB_vertex_buffer_object",
    "GL_ARB_vertex_program",
    "GL_ARB_vertex_shader",
    "GL_ATI_draw_buffers",
    "GL_ATI_separate_stencil",
    "GL_EXT_fog_coord",
    "GL_EXT_framebuffer_object",
    "GL_EXT_packed_depth_stencil",
    "GL_EXT_provoking_vertex",
    "GL_EXT_separate_specular_color",
    "GL_EXT_stencil_wrap",
    "GL_EXT_texture_filter_anisotropic",
    "GL_EXT_texture_swizzle",
    "GL_MESA_pack_invert",
    "GL_NV_multisample_filter_hint",
    "GL_SGIS_generate_mipmap",
    "GL_SGIS_texture_border_clamp",
    "GL_SGIS_texture_edge_clamp",
};

// GL reports limits as signed ints; 16 stays 16, 1024 becomes 255 and -1 becomes 0.
uint8_t clampToByte(int64_t value) {
    return static_cast<uint8_t>(std::clamp<int64_t>(value, 0, 255));
}

// The lookup is asked only when available is true, so an entry point the GL did not advertise
// stays null even if the lookup could find it, and its wrapper does nothing.
template <typename Function>
void load(Function& target, const GLProcLookup& lookup, const char* name, bool available) {
    target = available ? reinterpret_cast<Function>(lookup(name)) : nullptr;
}

}  // namespace

const char* getOpenGLExtensionName(uint32_t extension) {
    // Any number at or past kOpenGLExtensionCount gives nullptr.
    return extension < kOpenGLExtensionCount ? kExtensionNames[extension] : nullptr;
}

// Needs a current GL context. Each limit keeps its GLImplementationInfo default when the GL
// rejects the query.
GLImplementationInfo readGLImplementationInfo() {
    GLImplementationInfo info;
    info.versionText = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    info.extensionText = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // Clears earlier error flags so the check after the GLSL query sees only that query's error;
    // GLs without GLSL answer GL_INVALID_ENUM to it.
    while (glGetError() != GL_NO_ERROR) {
    }
    info.shadingLanguageVersionText =
        reinterpret_cast<const char*>(glGetString(GL_SHADING_LANGUAGE_VERSION));
    // initExtensions reads this as GLSL 1.00 instead of parsing the text.
    info.shadingLanguageVersionError = glGetError() == GL_INVALID_ENUM;

    // A query the GL does not know leaves its default in place.
    glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &info.textureUnits);
    glGetIntegerv(GL_MAX_LIGHTS, &info.lights);
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &info.maxAnisotropy);
    glGetIntegerv(GL_MAX_ELEMENTS_INDICES, &info.maxIndices);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &info.maxTextureSize);
    glGetIntegerv(GL_MAX_CLIP_PLANES, &info.clipPlanes);
    glGetIntegerv(GL_AUX_BUFFERS, &info.auxBuffers);
    glGetFloatv(GL_ALIASED_LINE_WIDTH_RANGE, info.aliasedLineWidth);
    glGetFloatv(GL_ALIASED_POINT_SIZE_RANGE, info.aliasedPointSize);
    glGetFloatv(GL_SMOOTH_LINE_WIDTH_RANGE, info.smoothLineWidth);
    glGetFloatv(GL_SMOOTH_POINT_SIZE_RANGE, info.smoothPointSize);
    // Queries for enums this GL does not know leave errors behind; draining them keeps them from
    // showing up in the driver's later error checks.
    while (glGetError() != GL_NO_ERROR) {
    }
    return info;
}

COpenGLExtensionSet::COpenGLExtensionSet() = default;

// The forced flag survives later scans. Clearing the current flag also turns the extension off for
// hasExtension after initExtensions has run; entry points loaded earlier are not touched.
void COpenGLExtensionSet::forceExtensionOff(OpenGLExtension extension) {
    if (extension >= kOpenGLExtensionCount) return;
    m_forcedOff[extension] = true;
    m_extensions[extension] = false;
}

bool COpenGLExtensionSet::hasExtension(OpenGLExtension extension) const {
    // Out-of-range values give false instead of reading past the arrays.
    return extension < kOpenGLExtensionCount && m_extensions[extension];
}

// Reads the leading decimal number and keeps one rounded digit after the point. "4.6.0 ..." parses
// as 4.6 and gives 406, "2.1 Mesa" gives 201, and "1.25" gives 103. Null or unparsable text gives
// 0.
uint16_t COpenGLExtensionSet::parseVersionText(const char* text) {
    if (!text) return 0;
    float value = 0.0f;
    const char* end = text + std::strlen(text);
    // from_chars ignores the locale, so "4.5" never reads as 4 under a comma locale.
    if (std::from_chars(text, end, value, std::chars_format::fixed).ec != std::errc()) return 0;
    // Zero, negative and NaN values all end as 0.
    if (!(value > 0.0f)) return 0;
    const float whole = std::floor(value);
    const float minor = std::floor((value - whole) * 10.0f + 0.5f);
    const float version = whole * 100.0f + minor;
    // Caps the result at 65535 so the cast cannot overflow.
    return version >= 65535.0f ? uint16_t{65535} : static_cast<uint16_t>(version);
}

// Splits the text at single spaces and compares each word with every table name at exact length,
// so a longer name that merely starts with a known one does not match. Empty words from doubled
// blanks are skipped by the length test.
void COpenGLExtensionSet::scanExtensionText(const char* text) {
    if (!text) return;
    const char* word = text;
    // Every word counts, the last one too, whether or not a blank follows it.
    while (*word) {
        const char* wordEnd = word;
        while (*wordEnd && *wordEnd != ' ')
            ++wordEnd;
        const size_t length = static_cast<size_t>(wordEnd - word);
        for (uint32_t i = 0; i < kOpenGLExtensionCount && length > 0; ++i) {
            if (std::strlen(kExtensionNames[i]) == length &&
                std::memcmp(kExtensionNames[i], word, length) == 0) {
                // A forced-off extension stays false even when the GL lists it.
                if (!m_forcedOff[i]) m_extensions[i] = true;
                break;
            }
        }
        // Steps over the blank, or stays on the terminator so the loop ends.
        word = *wordEnd ? wordEnd + 1 : wordEnd;
    }
}

// With a null context every lookup yields nullptr, so no extension entry point is loaded.
void COpenGLExtensionSet::initExtensions(IGLContext* context, bool stencilBuffer) {
    const GLImplementationInfo info = readGLImplementationInfo();
    initExtensions(
        info,
        [context](const char* name) { return context ? context->getProcAddress(name) : nullptr; },
        stencilBuffer);
}

// Takes already-read info and a lookup function, so it makes no GL queries of its own.
void COpenGLExtensionSet::initExtensions(const GLImplementationInfo& info,
                                         const GLProcLookup& lookup, bool stencilBuffer) {
    m_version = parseVersionText(info.versionText);
    // 102 stands for version 1.2.
    if (m_version >= 102) {
        getLogger()->logNarrow("OpenGL driver version is 1.2 or better.", kLogInformation);
    } else {
        getLogger()->logNarrow("OpenGL driver version is not 1.2 or better.", kLogWarning);
    }

    scanExtensionText(info.extensionText);
    // This is a first value only; it is revised below once the entry points are known.
    m_multiTexture = m_extensions[kGL_ARB_multitexture];
    m_textureCompression = m_extensions[kGL_ARB_texture_compression];
    // The stencil flag comes from the caller and is not queried here.
    m_stencilBuffer = stencilBuffer;

    // Must follow the scan and the version parse, because loadFunctions decides what to load from
    // m_extensions and m_version.
    loadFunctions(lookup);

    // The unit count is used only from 1.3 on or with the multitexture extension; otherwise the
    // member keeps its prior value.
    if (m_version >= 103 || m_multiTexture) m_maxTextureUnits = clampToByte(info.textureUnits);
    m_maxLights = clampToByte(info.lights);
    if (m_extensions[kGL_EXT_texture_filter_anisotropic]) {
        // The float is truncated before clamping, so 16.0 becomes 16.
        m_maxAnisotropy = clampToByte(static_cast<int64_t>(info.maxAnisotropy));
    }
    // A negative answer becomes 0; before 1.2 the member keeps its prior value.
    if (m_version >= 102) m_maxIndices = static_cast<uint32_t>(std::max(info.maxIndices, 0));
    m_maxTextureSize = static_cast<uint32_t>(std::max(info.maxTextureSize, 0));
    m_maxUserClipPlanes = clampToByte(info.clipPlanes);
    m_maxAuxBuffers = clampToByte(info.auxBuffers);
    // Each range is a minimum/maximum pair.
    std::copy_n(info.aliasedLineWidth, 2, m_aliasedLineWidth);
    std::copy_n(info.aliasedPointSize, 2, m_aliasedPointSize);
    std::copy_n(info.smoothLineWidth, 2, m_smoothLineWidth);
    std::copy_n(info.smoothPointSize, 2, m_smoothPointSize);

    // The GLSL version is set only when GLSL is available: 100 when the query failed, otherwise
    // parsed, so "4.60 ..." gives 406.
    if (m_extensions[kGL_ARB_shading_language_100] || m_version >= 200) {
        m_shadingLanguageVersion = info.shadingLanguageVersionError
                                       ? uint16_t{100}
                                       : parseVersionText(info.shadingLanguageVersionText);
    }

    // Unit selection needs both the server and the client entry points.
    if (!m_glActiveTextureARB || !m_glClientActiveTextureARB) {
        getLogger()->logNarrow(
            "Failed to load OpenGL's multitexture extension, proceeding without.", kLogWarning);
        m_multiTexture = false;
    } else if (m_maxTextureUnits < 2) {
        getLogger()->logNarrow(
            "Warning: OpenGL device only has one texture unit. Disabling multitexturing.",
            kLogWarning);
        m_multiTexture = false;
    }
    // Without unit selection every bind lands on unit 0: the other units do not exist for us.
    if (!m_multiTexture) m_maxTextureUnits = 1;
    // Caps the count at four units, so a GL reporting 8 gets 4; a count of 0 is raised to 1 so
    // there is always one unit.
    m_maxTextureUnits = std::min<uint8_t>(m_maxTextureUnits, 4);
    if (m_maxTextureUnits == 0) m_maxTextureUnits = 1;
}

// Each entry point is loaded only when its extension was found or the version includes it; all
// others are set to null.
void COpenGLExtensionSet::loadFunctions(const GLProcLookup& lookup) {
    const bool* ext = m_extensions;
    const bool multiTexture = ext[kGL_ARB_multitexture];
    // Vertex and fragment programs share one set of entry points, so either extension loads them
    // all.
    const bool programs = ext[kGL_ARB_vertex_program] || ext[kGL_ARB_fragment_program];
    const bool shaderObjects = ext[kGL_ARB_shader_objects];
    const bool fbo = ext[kGL_EXT_framebuffer_object];
    const bool vbo = ext[kGL_ARB_vertex_buffer_object];

    load(m_glActiveTextureARB, lookup, "glActiveTextureARB", multiTexture);
    load(m_glClientActiveTextureARB, lookup, "glClientActiveTextureARB", multiTexture);
    load(m_glGenProgramsARB, lookup, "glGenProgramsARB", programs);
    load(m_glBindProgramARB, lookup, "glBindProgramARB", programs);
    load(m_glProgramStringARB, lookup, "glProgramStringARB", programs);
    load(m_glDeleteProgramsARB, lookup, "glDeleteProgramsARB", programs);
    load(m_glProgramLocalParameter4fvARB, lookup, "glProgramLocalParameter4fvARB", programs);
    load(m_glCreateShaderObjectARB, lookup, "glCreateShaderObjectARB", shaderObjects);
    load(m_glShaderSourceARB, lookup, "glShaderSourceARB", shaderObjects);
    load(m_glCompileShaderARB, lookup, "glCompileShaderARB", shaderObjects);
    load(m_glCreateProgramObjectARB, lookup, "glCreateProgramObjectARB", shaderObjects);
    load(m_glAttachObjectARB, lookup, "glAttachObjectARB", shaderObjects);
    load(m_glLinkProgramARB, lookup, "glLinkProgramARB", shaderObjects);
    load(m_glUseProgramObjectARB, lookup, "glUseProgramObjectARB", shaderObjects);
    load(m_glDeleteObjectARB, lookup, "glDeleteObjectARB", shaderObjects);
    load(m_glGetInfoLogARB, lookup, "glGetInfoLogARB", shaderObjects);
    load(m_glGetObjectParameterivARB, lookup, "glGetObjectParameterivARB", shaderObjects);
    load(m_glGetUniformLocationARB, lookup, "glGetUniformLocationARB", shaderObjects);
    load(m_glUniform4fvARB, lookup, "glUniform4fvARB", shaderObjects);
    load(m_glUniform1ivARB, lookup, "glUniform1ivARB", shaderObjects);
    load(m_glUniform1fvARB, lookup, "glUniform1fvARB", shaderObjects);
    load(m_glUniform2fvARB, lookup, "glUniform2fvARB", shaderObjects);
    load(m_glUniform3fvARB, lookup, "glUniform3fvARB", shaderObjects);
    load(m_glUniformMatrix2fvARB, lookup, "glUniformMatrix2fvARB", shaderObjects);
    load(m_glUniformMatrix3fvARB, lookup, "glUniformMatrix3fvARB", shaderObjects);
    load(m_glUniformMatrix4fvARB, lookup, "glUniformMatrix4fvARB", shaderObjects);
    load(m_glGetActiveUniformARB, lookup, "glGetActiveUniformARB", shaderObjects);
    load(m_glPointParameterfARB, lookup, "glPointParameterfARB", ext[kGL_ARB_point_parameters]);
    load(m_glPointParameterfvARB, lookup, "glPointParameterfvARB", ext[kGL_ARB_point_parameters]);
    // The separate stencil calls are core from 2.0 and are loaded by version only; the ATI
    // variants have their own pointers.
    load(m_glStencilFuncSeparate, lookup, "glStencilFuncSeparate", m_version >= 200);
    load(m_glStencilOpSeparate, lookup, "glStencilOpSeparate", m_version >= 200);
    load(m_glStencilFuncSeparateATI, lookup, "glStencilFuncSeparateATI",
         ext[kGL_ATI_separate_stencil]);
    load(m_glStencilOpSeparateATI, lookup, "glStencilOpSeparateATI", ext[kGL_ATI_separate_stencil]);
    // Gated on version 1.3, not on the compression extension flag.
    load(m_glCompressedTexImage2D, lookup, "glCompressedTexImage2D", m_version >= 103);
    load(m_glBindFramebufferEXT, lookup, "glBindFramebufferEXT", fbo);
    load(m_glDeleteFramebuffersEXT, lookup, "glDeleteFramebuffersEXT", fbo);
    load(m_glGenFramebuffersEXT, lookup, "glGenFramebuffersEXT", fbo);
    load(m_glCheckFramebufferStatusEXT, lookup, "glCheckFramebufferStatusEXT", fbo);
    load(m_glFramebufferTexture2DEXT, lookup, "glFramebufferTexture2DEXT", fbo);
    load(m_glBindRenderbufferEXT, lookup, "glBindRenderbufferEXT", fbo);
    load(m_glDeleteRenderbuffersEXT, lookup, "glDeleteRenderbuffersEXT", fbo);
    load(m_glGenRenderbuffersEXT, lookup, "glGenRenderbuffersEXT", fbo);
    load(m_glRenderbufferStorageEXT, lookup, "glRenderbufferStorageEXT", fbo);
    load(m_glFramebufferRenderbufferEXT, lookup, "glFramebufferRenderbufferEXT", fbo);
    load(m_glDrawBuffersARB, lookup, "glDrawBuffersARB", ext[kGL_ARB_draw_buffers]);
    load(m_glDrawBuffersATI, lookup, "glDrawBuffersATI", ext[kGL_ATI_draw_buffers]);
    load(m_glGenBuffersARB, lookup, "glGenBuffersARB", vbo);
    load(m_glBindBufferARB, lookup, "glBindBufferARB", vbo);
    load(m_glBufferDataARB, lookup, "glBufferDataARB", vbo);
    load(m_glDeleteBuffersARB, lookup, "glDeleteBuffersARB", vbo);
    load(m_glBufferSubDataARB, lookup, "glBufferSubDataARB", vbo);
    load(m_glGetBufferSubDataARB, lookup, "glGetBufferSubDataARB", vbo);
    load(m_glMapBufferARB, lookup, "glMapBufferARB", vbo);
    load(m_glUnmapBufferARB, lookup, "glUnmapBufferARB", vbo);
    load(m_glIsBufferARB, lookup, "glIsBufferARB", vbo);
    load(m_glGetBufferParameterivARB, lookup, "glGetBufferParameterivARB", vbo);
    load(m_glGetBufferPointervARB, lookup, "glGetBufferPointervARB", vbo);
    // The unsuffixed name is core from 3.2 and also comes with the ARB extension; the EXT variant
    // gets its own pointer.
    load(m_glProvokingVertex, lookup, "glProvokingVertex",
         m_version >= 302 || ext[kGL_ARB_provoking_vertex]);
    load(m_glProvokingVertexEXT, lookup, "glProvokingVertexEXT", ext[kGL_EXT_provoking_vertex]);
}

// Five features are always reported; the rest follow the flags set by initExtensions. Multitexture
// uses m_multiTexture after its later checks, not the raw extension flag. Anything not listed
// gives false.
bool COpenGLExtensionSet::queryFeature(VideoFeature feature) const {
    switch (feature) {
        case kFeatureRenderToTarget:
        case kFeatureBilinearFilter:
        case kFeatureMipMap:
        case kFeatureTextureNonSquare:
        case kFeatureColorMask:
            return true;
        case kFeatureMultitexture:
            return m_multiTexture;
        case kFeatureMipMapAutoUpdate:
            return m_extensions[kGL_SGIS_generate_mipmap];
        case kFeatureStencilBuffer:
            return m_stencilBuffer;
        case kFeatureArbVertexProgram1:
            return m_extensions[kGL_ARB_vertex_program];
        case kFeatureArbFragmentProgram1:
            return m_extensions[kGL_ARB_fragment_program];
        case kFeatureArbGlsl:
            return m_extensions[kGL_ARB_shading_language_100] || m_version >= 200;
        case kFeatureTextureNonPowerOfTwo:
            return m_extensions[kGL_ARB_texture_non_power_of_two];
        case kFeatureFrameBufferObject:
            return m_extensions[kGL_EXT_framebuffer_object];
        case kFeatureVertexBufferObject:
            return m_extensions[kGL_ARB_vertex_buffer_object];
        case kFeatureMultisample:
            return m_extensions[kGL_ARB_multisample];
        default:
            return false;
    }
}

// --- Wrappers

void COpenGLExtensionSet::extGlActiveTexture(GLenum texture) const {
    // Each wrapper below drops the call silently when its entry point was not loaded.
    if (m_glActiveTextureARB) m_glActiveTextureARB(texture);
}

void COpenGLExtensionSet::extGlClientActiveTexture(GLenum texture) const {
    if (m_glClientActiveTextureARB) m_glClientActiveTextureARB(texture);
}

void COpenGLExtensionSet::extGlGenPrograms(GLsizei n, GLuint* programs) const {
    if (m_glGenProgramsARB) m_glGenProgramsARB(n, programs);
}

void COpenGLExtensionSet::extGlBindProgram(GLenum target, GLuint program) const {
    if (m_glBindProgramARB) m_glBindProgramARB(target, program);
}

void COpenGLExtensionSet::extGlProgramString(GLenum target, GLenum format, GLsizei len,
                                             const void* string) const {
    if (m_glProgramStringARB) m_glProgramStringARB(target, format, len, string);
}

void COpenGLExtensionSet::extGlDeletePrograms(GLsizei n, const GLuint* programs) const {
    if (m_glDeleteProgramsARB) m_glDeleteProgramsARB(n, programs);
}

void COpenGLExtensionSet::extGlProgramLocalParameter4fv(GLenum target, GLuint index,
                                                        const GLfloat* params) const {
    if (m_glProgramLocalParameter4fvARB) m_glProgramLocalParameter4fvARB(target, index, params);
}

GLhandleARB COpenGLExtensionSet::extGlCreateShaderObject(GLenum shaderType) const {
    // Returns handle 0 when shader objects are unavailable.
    return m_glCreateShaderObjectARB ? m_glCreateShaderObjectARB(shaderType) : 0;
}

void COpenGLExtensionSet::extGlShaderSource(GLhandleARB shader, GLsizei count,
                                            const GLcharARB** strings, const GLint* lengths) const {
    if (m_glShaderSourceARB) m_glShaderSourceARB(shader, count, strings, lengths);
}

void COpenGLExtensionSet::extGlCompileShader(GLhandleARB shader) const {
    if (m_glCompileShaderARB) m_glCompileShaderARB(shader);
}

GLhandleARB COpenGLExtensionSet::extGlCreateProgramObject() const {
    return m_glCreateProgramObjectARB ? m_glCreateProgramObjectARB() : 0;
}

void COpenGLExtensionSet::extGlAttachObject(GLhandleARB program, GLhandleARB shader) const {
    if (m_glAttachObjectARB) m_glAttachObjectARB(program, shader);
}

void COpenGLExtensionSet::extGlLinkProgram(GLhandleARB program) const {
    if (m_glLinkProgramARB) m_glLinkProgramARB(program);
}

void COpenGLExtensionSet::extGlUseProgramObject(GLhandleARB program) const {
    if (m_glUseProgramObjectARB) m_glUseProgramObjectARB(program);
}

void COpenGLExtensionSet::extGlDeleteObject(GLhandleARB object) const {
    if (m_glDeleteObjectARB) m_glDeleteObjectARB(object);
}

void COpenGLExtensionSet::extGlGetInfoLog(GLhandleARB object, GLsizei maxLength, GLsizei* length,
                                          GLcharARB* infoLog) const {
    if (m_glGetInfoLogARB) m_glGetInfoLogARB(object, maxLength, length, infoLog);
}

bool COpenGLExtensionSet::extGlGetObjectParameteriv(GLhandleARB object, GLenum type,
                                                    GLint* params) const {
    // Returns false when unavailable, so the caller knows params was not written.
    if (!m_glGetObjectParameterivARB) return false;
    m_glGetObjectParameterivARB(object, type, params);
    return true;
}

GLint COpenGLExtensionSet::extGlGetUniformLocation(GLhandleARB program,
                                                   const GLcharARB* name) const {
    // Gives -1, the value GL itself uses for an unknown uniform, when the entry point is missing.
    return m_glGetUniformLocationARB ? m_glGetUniformLocationARB(program, name) : -1;
}

void COpenGLExtensionSet::extGlUniform1fv(GLint location, GLsizei count, const GLfloat* v) const {
    if (m_glUniform1fvARB) m_glUniform1fvARB(location, count, v);
}

void COpenGLExtensionSet::extGlUniform2fv(GLint location, GLsizei count, const GLfloat* v) const {
    if (m_glUniform2fvARB) m_glUniform2fvARB(location, count, v);
}

void COpenGLExtensionSet::extGlUniform3fv(GLint location, GLsizei count, const GLfloat* v) const {
    if (m_glUniform3fvARB) m_glUniform3fvARB(location, count, v);
}

void COpenGLExtensionSet::extGlUniform4fv(GLint location, GLsizei count, const GLfloat* v) const {
    if (m_glUniform4fvARB) m_glUniform4fvARB(location, count, v);
}

void COpenGLExtensionSet::extGlUniform1iv(GLint location, GLsizei count, const GLint* v) const {
    if (m_glUniform1ivARB) m_glUniform1ivARB(location, count, v);
}

void COpenGLExtensionSet::extGlUniformMatrix2fv(GLint location, GLsizei count, GLboolean transpose,
                                                const GLfloat* v) const {
    if (m_glUniformMatrix2fvARB) m_glUniformMatrix2fvARB(location, count, transpose, v);
}

void COpenGLExtensionSet::extGlUniformMatrix3fv(GLint location, GLsizei count, GLboolean transpose,
                                                const GLfloat* v) const {
    if (m_glUniformMatrix3fvARB) m_glUniformMatrix3fvARB(location, count, transpose, v);
}

void COpenGLExtensionSet::extGlUniformMatrix4fv(GLint location, GLsizei count, GLboolean transpose,
                                                const GLfloat* v) const {
    if (m_glUniformMatrix4fvARB) m_glUniformMatrix4fvARB(location, count, transpose, v);
}

void COpenGLExtensionSet::extGlGetActiveUniform(GLhandleARB program, GLuint index,
                                                GLsizei maxLength, GLsizei* length, GLint* size,
                                                GLenum* type, GLcharARB* name) const {
    if (m_glGetActiveUniformARB) {
        m_glGetActiveUniformARB(program, index, maxLength, length, size, type, name);
    }
}

void COpenGLExtensionSet::extGlPointParameterf(GLenum pname, GLfloat param) const {
    if (m_glPointParameterfARB) m_glPointParameterfARB(pname, param);
}

void COpenGLExtensionSet::extGlPointParameterfv(GLenum pname, const GLfloat* params) const {
    if (m_glPointParameterfvARB) m_glPointParameterfvARB(pname, params);
}

void COpenGLExtensionSet::extGlBindFramebuffer(GLenum target, GLuint framebuffer) const {
    if (m_glBindFramebufferEXT) m_glBindFramebufferEXT(target, framebuffer);
}

void COpenGLExtensionSet::extGlDeleteFramebuffers(GLsizei n, const GLuint* framebuffers) const {
    if (m_glDeleteFramebuffersEXT) m_glDeleteFramebuffersEXT(n, framebuffers);
}

void COpenGLExtensionSet::extGlGenFramebuffers(GLsizei n, GLuint* framebuffers) const {
    if (m_glGenFramebuffersEXT) m_glGenFramebuffersEXT(n, framebuffers);
}

GLenum COpenGLExtensionSet::extGlCheckFramebufferStatus(GLenum target) const {
    // 0 is not GL_FRAMEBUFFER_COMPLETE_EXT, so a missing entry point reads as an incomplete frame
    // buffer.
    return m_glCheckFramebufferStatusEXT ? m_glCheckFramebufferStatusEXT(target) : 0;
}

void COpenGLExtensionSet::extGlFramebufferTexture2D(GLenum target, GLenum attachment,
                                                    GLenum textarget, GLuint texture,
                                                    GLint level) const {
    if (m_glFramebufferTexture2DEXT) {
        m_glFramebufferTexture2DEXT(target, attachment, textarget, texture, level);
    }
}

void COpenGLExtensionSet::extGlBindRenderbuffer(GLenum target, GLuint renderbuffer) const {
    if (m_glBindRenderbufferEXT) m_glBindRenderbufferEXT(target, renderbuffer);
}

void COpenGLExtensionSet::extGlDeleteRenderbuffers(GLsizei n, const GLuint* renderbuffers) const {
    if (m_glDeleteRenderbuffersEXT) m_glDeleteRenderbuffersEXT(n, renderbuffers);
}

void COpenGLExtensionSet::extGlGenRenderbuffers(GLsizei n, GLuint* renderbuffers) const {
    if (m_glGenRenderbuffersEXT) m_glGenRenderbuffersEXT(n, renderbuffers);
}

void COpenGLExtensionSet::extGlRenderbufferStorage(GLenum target, GLenum internalformat,
                                                   GLsizei width, GLsizei height) const {
    if (m_glRenderbufferStorageEXT)
        m_glRenderbufferStorageEXT(target, internalformat, width, height);
}

void COpenGLExtensionSet::extGlFramebufferRenderbuffer(GLenum target, GLenum attachment,
                                                       GLenum renderbuffertarget,
                                                       GLuint renderbuffer) const {
    if (m_glFramebufferRenderbufferEXT) {
        m_glFramebufferRenderbufferEXT(target, attachment, renderbuffertarget, renderbuffer);
    }
}

void COpenGLExtensionSet::extGlProvokingVertex(GLenum mode) const {
    // Prefers the core or ARB entry point and falls back to EXT; with neither, the call does
    // nothing.
    if (m_glProvokingVertex) {
        m_glProvokingVertex(mode);
    } else if (m_glProvokingVertexEXT) {
        m_glProvokingVertexEXT(mode);
    }
}

}  // namespace vyk
