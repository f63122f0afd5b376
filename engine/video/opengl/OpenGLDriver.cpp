/*
 * Implements the OpenGL video driver on top of the null driver base. createOpenGLDriver builds it
 * and runs initDriver, which creates and activates a context, derives the color format, then lets
 * genericDriverInit load extensions, set fixed GL state and register the fixed-function material
 * renderers. setMaterial only stores a material; a draw then switches render mode, and
 * applyMaterial hands a changed material to its registered renderer, which calls back into
 * setActiveTexture and setBasicRenderStates. m_lastMaterial, m_resetRenderStates,
 * m_transformationChanged and the m_currentTexture cache are shared across these steps so only
 * changed GL state is sent. Shader materials go into free slots after the built-in types.
 */
#include "engine/video/opengl/OpenGLDriver.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/core/Logger.h"
#include "engine/video/ImageTexture.h"
#include "engine/video/opengl/OpenGLAsmShaderRenderer.h"
#include "engine/video/opengl/OpenGLGlslShaderRenderer.h"
#include "engine/video/opengl/OpenGLMaterialRenderers.h"

namespace vyk {

namespace {

constexpr uint32_t kMaxPrimitivesPerDraw = 65535;

// The material types that get a fixed-function renderer, in registration order.
constexpr uint32_t kRenderedMaterialTypes[] = {
    kMaterialSolid,
    kMaterialSolid2Layer,
    kMaterialDetailMap,
    kMaterialSphereMap,
    kMaterialReflection2Layer,
    kMaterialTransparentAddColor,
    kMaterialTransparentAlphaChannel,
    kMaterialTransparentAlphaChannelRef,
    kMaterialTransparentVertexAlpha,
    kMaterialTransparentReflection2Layer,
    kMaterialOneTextureBlend,
    kMaterialSpriteColorModulate,
    kMaterialSpriteColorAdd,
    kMaterialSprite2TAlphaModulateColorModulate,
};

void logLine(const char* text, int32_t level) {
    getLogger()->logNarrow(text, level);
}

// Converts 8-bit channels to the 0..1 floats glMaterialfv takes, e.g. 255 gives 1.0 and 51 gives
// 0.2.
void loadColor(GLenum face, GLenum parameter, color value) {
    const GLfloat components[4] = {static_cast<float>(value.getRed()) / 255.0f,
                                   static_cast<float>(value.getGreen()) / 255.0f,
                                   static_cast<float>(value.getBlue()) / 255.0f,
                                   static_cast<float>(value.getAlpha()) / 255.0f};
    glMaterialfv(face, parameter, components);
}

void setCapability(GLenum capability, bool enable) {
    if (enable) {
        glEnable(capability);
    } else {
        glDisable(capability);
    }
}

// Point sprites are drawn as plain points here; any unknown value falls back to GL_POINTS as well.
GLenum toGLPrimitive(uint32_t primitiveType) {
    switch (primitiveType) {
        case kPrimitivePoints:
            return GL_POINTS;
        case kPrimitiveLineStrip:
            return GL_LINE_STRIP;
        case kPrimitiveLineLoop:
            return GL_LINE_LOOP;
        case kPrimitiveLines:
            return GL_LINES;
        case kPrimitiveTriangleStrip:
            return GL_TRIANGLE_STRIP;
        case kPrimitiveTriangleFan:
            return GL_TRIANGLE_FAN;
        case kPrimitiveTriangles:
            return GL_TRIANGLES;
        case kPrimitiveQuadStrip:
            return GL_QUAD_STRIP;
        case kPrimitiveQuads:
            return GL_QUADS;
        case kPrimitivePolygon:
            return GL_POLYGON;
        case kPrimitivePointSprites:
            return GL_POINTS;
        default:
            return GL_POINTS;
    }
}

// The off value is handled by the caller, which disables the test instead; every value without a
// case becomes GL_LEQUAL, the function genericDriverInit sets.
GLenum toGLDepthFunction(uint8_t depthTest) {
    switch (depthTest) {
        case kDepthTestEqual:
            return GL_EQUAL;
        case kDepthTestLess:
            return GL_LESS;
        case kDepthTestNotEqual:
            return GL_NOTEQUAL;
        case kDepthTestGreaterEqual:
            return GL_GEQUAL;
        case kDepthTestGreater:
            return GL_GREATER;
        case kDepthTestAlways:
            return GL_ALWAYS;
        default:
            return GL_LEQUAL;
    }
}

}  // namespace

// Only color bits, depth bits, the stencil flag and the anti-alias level decide which context
// formats are tried.
std::vector<GLContextCandidate> buildGLContextCandidates(
    const DeviceCreationParameters& parameters) {
    return buildGLContextCandidates(parameters.bits, parameters.zBufferBits,
                                    parameters.stencilBuffer, parameters.antiAlias);
}

// Negative width, height or bit depth become 0 before the unsigned casts, so they never wrap to
// huge values.
COpenGLDriver::COpenGLDriver(const DeviceCreationParameters& parameters, IFileSystem* fileSystem,
                             IPlatformBackend* backend)
    : CNullDriver(fileSystem,
                  dimension2du(static_cast<uint32_t>(std::max(parameters.width, 0)),
                               static_cast<uint32_t>(std::max(parameters.height, 0))),
                  static_cast<uint32_t>(std::max(parameters.bits, 0))),
      m_antiAlias(parameters.antiAlias),
      m_backend(RefPtr<IPlatformBackend>::share(backend)) {}

COpenGLDriver::~COpenGLDriver() {
    // Shader renderers and textures free their GL objects while the context is still current.
    deleteMaterialRenderers();
    m_renderTargetTexture.release();
    for (RefPtr<ITexture>& texture : m_currentTexture)
        texture.release();
    // The context is released after all textures and renderers, and the backend that made it goes
    // last.
    m_context.release();
    m_backend.release();
}

// On init failure the only reference is dropped and null returned, so callers only get a driver
// with a current context.
IVideoDriver* createOpenGLDriver(const DeviceCreationParameters& parameters,
                                 IFileSystem* fileSystem, IPlatformBackend* backend) {
    auto* driver = new COpenGLDriver(parameters, fileSystem, backend);
    if (!driver->initDriver(parameters)) {
        driver->drop();
        return nullptr;
    }
    return driver;
}

// --- Creation

bool COpenGLDriver::createContext(const DeviceCreationParameters& parameters) {
    // A context needs the backend's window; without a backend nothing can be tried.
    if (!m_backend || !m_backend->hasWindow()) {
        logLine("Cannot create a GL device context.", kLogError);
        return false;
    }
    // Candidates are tried in order and the first the backend accepts wins; each tried candidate
    // logs its warning first.
    const std::vector<GLContextCandidate> candidates = buildGLContextCandidates(parameters);
    for (const GLContextCandidate& candidate : candidates) {
        if (candidate.warning) logLine(candidate.warning, kLogWarning);
        m_context = m_backend->createGLContext(candidate.attributes);
        if (m_context) {
            // Only a multisampled format gives anti-aliasing; the plain fallback has none.
            m_antiAlias = candidate.antiAlias;
            m_doubleBuffered = candidate.attributes.doubleBuffer;
            break;
        }
    }
    if (!m_context) {
        logLine("Cannot create a GL device context: No suitable format.", kLogError);
        return false;
    }
    // A context that cannot be made current is released, so m_context is null after any failure.
    if (!m_context->makeCurrent()) {
        logLine("Cannot activate GL rendering context", kLogError);
        m_context.release();
        return false;
    }
    return true;
}

bool COpenGLDriver::initDriver(const DeviceCreationParameters& parameters) {
    if (!createContext(parameters)) return false;

    // Bit counts come from the now-current context: with alpha, 8 red bits give A8R8G8B8 and
    // anything else A1R5G5B5; without alpha, R8G8B8 or R5G6B5.
    GLint redBits = 0;
    GLint alphaBits = 0;
    GLint stencilBits = 0;
    glGetIntegerv(GL_RED_BITS, &redBits);
    glGetIntegerv(GL_ALPHA_BITS, &alphaBits);
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    if (alphaBits > 0) {
        m_colorFormat = redBits == 8 ? A8R8G8B8 : A1R5G5B5;
    } else {
        m_colorFormat = redBits == 8 ? R8G8B8 : R5G6B5;
    }

    // Stencil is reported from the bits the chosen format really has, not from what was requested.
    genericDriverInit(m_screenSize, stencilBits > 0);

    // A refused swap interval is no reason to fail: frames are then just not synchronised.
    m_context->setSwapInterval(parameters.vsync ? 1 : 0);

    // Cleared first so unused words stay zero; the first three hold the backend, the context and
    // the native window handle.
    m_windowData = VideoWindowData();
    m_windowData.words[0] = m_backend.get();
    m_windowData.words[1] = m_context.get();
    m_windowData.words[2] = parameters.windowHandle;
    return true;
}

bool COpenGLDriver::genericDriverInit(const dimension2du& screenSize, bool stencilBuffer) {
    m_name = stringw(u"OpenGL ");
    stringw version;
    version.assignFromBytes(glGetString(GL_VERSION));
    m_name.append(version);
    // Keep the version number, drop the vendor words after it.
    for (uint32_t i = 7; i < m_name.size(); ++i) {
        if (m_name[i] == u' ') {
            m_name = m_name.subString(0, static_cast<int32_t>(i));
            break;
        }
    }
    printVersion();

    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const auto* vendor = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
    // Renderer and vendor are logged back to back with no separator; m_vendorName stays unchanged
    // if either string is missing.
    if (renderer && vendor) {
        string line = string::fromChars(renderer);
        line.appendChars(vendor);
        getLogger()->logNarrow(line, kLogInformation);
        m_vendorName = string::fromChars(vendor);
    }

    // Cached bindings are cleared so setActiveTexture cannot skip a bind it believes is already in
    // place.
    for (RefPtr<ITexture>& texture : m_currentTexture)
        texture.release();
    m_extensions.initExtensions(m_context.get(), stencilBuffer);

    // Needs the feature both enabled on the driver and reported by the extensions; a stored 120
    // prints as "GLSL version: 1.20".
    if (queryFeature(kFeatureArbGlsl)) {
        char line[64];
        std::snprintf(line, sizeof line, "GLSL version: %u.%u",
                      static_cast<unsigned>(m_extensions.m_shadingLanguageVersion / 100),
                      static_cast<unsigned>(m_extensions.m_shadingLanguageVersion % 100));
        logLine(line, kLogInformation);
    } else {
        logLine("GLSL not available.", kLogInformation);
    }

    glReadBuffer(GL_FRONT);
    // Pack alignment 1 lets pixel reads fill tightly packed rows of any width.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glViewport(0, 0, static_cast<GLsizei>(screenSize.width),
               static_cast<GLsizei>(screenSize.height));

    setAmbientLight(colorf(0.0f, 0.0f, 0.0f, 0.0f));

    if (m_extensions.hasExtension(kGL_EXT_separate_specular_color)) {
        glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    }
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
    glClearDepth(1.0);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glDepthFunc(GL_LEQUAL);
    // Clockwise winding is front-facing, so back-face culling removes counter-clockwise triangles.
    glFrontFace(GL_CW);
    m_extensions.extGlProvokingVertex(GL_FIRST_VERTEX_CONVENTION_EXT);

    // Multisampling and line smoothing start enabled only when the chosen context has an
    // anti-alias level above 1.
    if (m_antiAlias > 1) {
        if (m_extensions.hasExtension(kGL_ARB_multisample)) glEnable(GL_MULTISAMPLE_ARB);
        glEnable(GL_LINE_SMOOTH);
    }
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glHint(GL_POINT_SMOOTH_HINT, GL_FASTEST);

    // One disabled record per clip plane the GL offers; setTransform re-uploads only enabled ones.
    m_userClipPlanes.clear();
    for (uint32_t i = 0; i < m_extensions.m_maxUserClipPlanes; ++i) {
        m_userClipPlanes.push_back(UserClipPlane());
    }

    // Every transform, texture matrices included, starts as identity, which also loads GL's
    // matrices through setTransform.
    for (uint32_t state = 0; state < kTransformStateCount; ++state) {
        setTransform(static_cast<TransformState>(state), Matrix4());
    }

    // Renderers must exist before setRenderStates3DMode, whose applyMaterial looks them up; the
    // reset flag makes the first material go out in full.
    createMaterialRenderers();
    m_resetRenderStates = true;
    setRenderStates3DMode();
    // Reapplies the fog settings held by the base driver so GL state matches them.
    setFog(m_fog.fogColor, m_fog.linearFog, m_fog.start, m_fog.end, m_fog.density, m_fog.pixelFog,
           m_fog.rangeFog);

    // This is the flip setTextureMatrix applies to render-target layers.
    m_textureFlipMatrix.buildTextureTransform(0.0f, vector2d(0.0f, 0.0f), vector2d(0.0f, 1.0f),
                                              vector2d(1.0f, -1.0f));
    return true;
}

void COpenGLDriver::createMaterialRenderers() {
    // Registration follows the array order above.
    for (uint32_t type : kRenderedMaterialTypes) {
        addAndDropMaterialRenderer(type, createOpenGLMaterialRenderer(this, type));
    }
}

int32_t COpenGLDriver::addShaderMaterialRenderer(IMaterialRenderer* renderer) {
    if (!renderer) return -1;
    // Search starts after the built-in types and stops at the first slot with no renderer; if
    // every slot is taken, type equals the table size.
    uint32_t type = kBuiltInMaterialTypeCount;
    while (type < m_materialRenderers.size() && m_materialRenderers[type].renderer)
        ++type;
    return addMaterialRenderer(type, renderer);
}

// --- Frames

bool COpenGLDriver::beginScene(bool clearBackBuffer, bool clearZBuffer, color clearColor,
                               void* reserved1, void* reserved2) {
    CNullDriver::beginScene(clearBackBuffer, clearZBuffer, clearColor, reserved1, reserved2);
    // The stencil buffer is never cleared at frame start.
    clearBuffers(clearBackBuffer, clearZBuffer, false, clearColor);
    return true;
}

bool COpenGLDriver::endScene() {
    CNullDriver::endScene();
    glFlush();
    // glFlush pushes queued commands first; false when there is no context or the swap fails.
    return m_context && m_context->swapBuffers();
}

void COpenGLDriver::clearBuffers(bool backBuffer, bool zBuffer, bool stencilBuffer,
                                 color clearColor) {
    GLbitfield mask = 0;
    if (backBuffer) {
        glClearColor(static_cast<float>(clearColor.getRed()) / 255.0f,
                     static_cast<float>(clearColor.getGreen()) / 255.0f,
                     static_cast<float>(clearColor.getBlue()) / 255.0f,
                     static_cast<float>(clearColor.getAlpha()) / 255.0f);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (zBuffer) {
        // glClear honours the depth mask, so writes are switched on first; recording that in
        // m_lastMaterial lets the next applyMaterial see a difference and restore the mask for a
        // material with depth writes off.
        glDepthMask(GL_TRUE);
        m_lastMaterial.m_depthWrite = true;
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (stencilBuffer) mask |= GL_STENCIL_BUFFER_BIT;
    glClear(mask);
}

void COpenGLDriver::clearZBuffer() {
    glDepthMask(GL_TRUE);
    m_lastMaterial.m_depthWrite = true;
    glClear(GL_DEPTH_BUFFER_BIT);
}

bool COpenGLDriver::testGLError() {
    return false;
}

// --- Simple answers

bool COpenGLDriver::queryFeature(VideoFeature feature) const {
    // A feature counts only when the driver hasn't disabled it and the extensions report it.
    return isFeatureEnabled(feature) && m_extensions.queryFeature(feature);
}

PixelFormat COpenGLDriver::getColorFormat() const {
    return m_colorFormat;
}

const dimension2du& COpenGLDriver::getCurrentRenderTargetSize() const {
    // A zero-width render-target size means drawing goes to the screen.
    return m_currentRenderTargetSize.width == 0 ? m_screenSize : m_currentRenderTargetSize;
}

const char16_t* COpenGLDriver::getName() const {
    return m_name.c_str();
}

uint32_t COpenGLDriver::getMaximalPrimitiveCount() const {
    return kMaxPrimitivesPerDraw;
}

DriverType COpenGLDriver::getDriverType() const {
    return kDriverOpenGL;
}

IShaderProgramServices* COpenGLDriver::getShaderProgramServices() {
    return this;
}

string COpenGLDriver::getVendorInfo() {
    return m_vendorName;
}

ITexture* COpenGLDriver::getCurrentTexture(uint32_t unit) const {
    // Units past kMaxTextureLayers give null instead of reading past the array.
    return unit < kMaxTextureLayers ? m_currentTexture[unit].get() : nullptr;
}

IVideoDriver* COpenGLDriver::getVideoDriver() {
    return this;
}

// --- Viewport, scissor, resize

void COpenGLDriver::setViewPort(const recti& area) {
    // Clipped to the current target, then flipped because GL's viewport origin is bottom-left: on
    // an 800x600 target, area (10,20)-(110,220) gives glViewport(10, 380, 100, 200).
    const dimension2du& target = getCurrentRenderTargetSize();
    recti clipped(std::max(area.x1, 0), std::max(area.y1, 0),
                  std::min(area.x2, static_cast<int32_t>(target.width)),
                  std::min(area.y2, static_cast<int32_t>(target.height)));
    // Inverted edges collapse to zero size; an empty area is still stored in m_viewPort but
    // glViewport is not called.
    if (clipped.x2 < clipped.x1) clipped.x2 = clipped.x1;
    if (clipped.y2 < clipped.y1) clipped.y2 = clipped.y1;
    if (clipped.getWidth() > 0 && clipped.getHeight() > 0) {
        glViewport(clipped.x1, static_cast<GLint>(target.height) - clipped.y2, clipped.getWidth(),
                   clipped.getHeight());
    }
    m_viewPort = clipped;
}

void COpenGLDriver::setScissorRect(const recti& area) {
    // Same y flip as setViewPort, measured against the screen height.
    glScissor(area.x1, static_cast<GLint>(m_screenSize.height) - area.y2, area.getWidth(),
              area.getHeight());
}

void COpenGLDriver::enableScissor(bool enable) {
    setCapability(GL_SCISSOR_TEST, enable);
}

void COpenGLDriver::OnResize(const dimension2du& size) {
    CNullDriver::OnResize(size);
    glViewport(0, 0, static_cast<GLsizei>(size.width), static_cast<GLsizei>(size.height));
    // Makes the next 2D draw rebuild its projection for the new size.
    m_transformationChanged = true;
}

// --- Fog

void COpenGLDriver::setFog(color fogColor, bool linearFog, float start, float end, float density,
                           bool pixelFog, bool rangeFog) {
    CNullDriver::setFog(fogColor, linearFog, start, end, density, pixelFog, rangeFog);
    // Linear fog sends start and end, exponential fog sends density; the unused values are not
    // sent.
    glFogi(GL_FOG_MODE, linearFog ? GL_LINEAR : GL_EXP);
    if (linearFog) {
        glFogf(GL_FOG_START, start);
        glFogf(GL_FOG_END, end);
    } else {
        glFogf(GL_FOG_DENSITY, density);
    }
    if (m_extensions.hasExtension(kGL_EXT_fog_coord)) {
        glFogi(GL_FOG_COORDINATE_SOURCE_EXT, GL_FRAGMENT_DEPTH_EXT);
    }
    // pixelFog only picks the nicest hint; the fog coordinate comes from fragment depth when the
    // extension exists.
    glHint(GL_FOG_HINT, pixelFog ? GL_NICEST : GL_FASTEST);
    const GLfloat components[4] = {static_cast<float>(fogColor.getRed()) / 255.0f,
                                   static_cast<float>(fogColor.getGreen()) / 255.0f,
                                   static_cast<float>(fogColor.getBlue()) / 255.0f,
                                   static_cast<float>(fogColor.getAlpha()) / 255.0f};
    glFogfv(GL_FOG_COLOR, components);
}

// --- Transforms

void COpenGLDriver::uploadModelView() {
    glMatrixMode(GL_MODELVIEW);
    // 2D mode has no view transform, so the world matrix alone is the model-view.
    if (m_renderMode == kRenderMode2D) {
        glLoadMatrixf(m_transforms[kTransformWorld].pointer());
    } else {
        // World first, then view.
        Matrix4 modelView;
        m_transforms[kTransformView].setProduct(modelView, m_transforms[kTransformWorld]);
        glLoadMatrixf(modelView.pointer());
    }
}

void COpenGLDriver::setTransform(TransformState state, const Matrix4& matrix) {
    if (state >= kTransformStateCount) return;
    m_transforms[state] = matrix;
    // Makes setRenderStates2DMode reload its projection on the next 2D draw.
    m_transformationChanged = true;
    switch (state) {
        case kTransformView:
        case kTransformWorld:
            uploadModelView();
            // Clip planes live in the model-view space current at their upload.
            for (uint32_t i = 0; i < m_userClipPlanes.size(); ++i) {
                if (m_userClipPlanes[i].enabled) uploadClipPlane(i);
            }
            break;
        case kTransformProjection: {
            Matrix4 projection = matrix;
            // Element 12 is negated only on upload; m_transforms keeps the matrix as given, and
            // setRenderStates3DMode applies the same change.
            projection[12] = -projection[12];
            glMatrixMode(GL_PROJECTION);
            glLoadMatrixf(projection.pointer());
            glMatrixMode(GL_MODELVIEW);
            break;
        }
        default:
            // All remaining states are texture matrices, one per layer counted from
            // kTransformTexture0.
            setTextureMatrix(state - kTransformTexture0, matrix);
            break;
    }
}

void COpenGLDriver::setTextureMatrix(uint32_t layer, const Matrix4& matrix) {
    // Layers past the GL unit count are ignored.
    if (layer >= m_extensions.m_maxTextureUnits) return;
    bool isRenderTarget = false;
    // A layer counts as a render target only if it is active and its texture says so.
    if (layer < m_material.getActiveLayerCount()) {
        const CImageTexture* imageTexture = m_material.m_textureLayers[layer].m_texture;
        const ITexture* texture = imageTexture ? imageTexture->m_texture.get() : nullptr;
        isRenderTarget = texture && texture->isRenderTarget();
    }
    selectTextureUnit(layer);
    glMatrixMode(GL_TEXTURE);
    // Identity on an ordinary texture is loaded directly; any other case is packed into a 2D
    // texture transform.
    if (!isRenderTarget && matrix.isIdentity()) {
        glLoadIdentity();
    } else {
        Matrix4 m = matrix;
        // Render targets are stored upside down: flip first, then the layer's own transform.
        if (isRenderTarget) matrix.setProduct(m, m_textureFlipMatrix);
        // Elements 0, 1, 4 and 5 carry scale and rotation, and the translation held in 8 and 9
        // moves into GL's slots 12 and 13; z stays identity.
        const GLfloat textureMatrix[16] = {m[0], m[1], 0.0f, 0.0f, m[4], m[5], 0.0f, 0.0f,
                                           0.0f, 0.0f, 1.0f, 0.0f, m[8], m[9], 0.0f, 1.0f};
        glLoadMatrixf(textureMatrix);
    }
    // Model-view is left selected, as every other matrix upload here does.
    glMatrixMode(GL_MODELVIEW);
}

void COpenGLDriver::uploadClipPlane(uint32_t index) {
    if (index >= m_userClipPlanes.size()) return;
    const ClipPlane& plane = m_userClipPlanes[index].plane;
    const GLdouble equation[4] = {plane.a, plane.b, plane.c, plane.d};
    // The plane is sent in the model-view current now, which is why setTransform re-sends enabled
    // planes.
    glClipPlane(GL_CLIP_PLANE0 + index, equation);
}

void COpenGLDriver::setMaterial(const Material& material) {
    // Only stored; GL state follows at the next draw through applyMaterial.
    m_material = material;
}

// --- Render modes

void COpenGLDriver::loadProjection2D() {
    const dimension2du& target = getCurrentRenderTargetSize();
    Matrix4 projection;
    // Width and height are at least 1 so a zero-sized target still gives a defined matrix; the
    // negative height makes y grow downward.
    projection.buildOrthoProjection(static_cast<float>(std::max(target.width, 1u)),
                                    -static_cast<float>(std::max(target.height, 1u)), -10000.0f,
                                    10000.0f);
    // The translation is overwritten to (-1, 1, 0), so coordinate (0, 0) lands on clip-space
    // corner (-1, 1).
    projection[12] = -1.0f;
    projection[13] = 1.0f;
    projection[14] = 0.0f;
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(projection.pointer());
    glMatrixMode(GL_MODELVIEW);
    // The world matrix alone becomes the model-view and the texture matrix is reset to identity.
    glLoadMatrixf(m_transforms[kTransformWorld].pointer());
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
}

void COpenGLDriver::applyMaterial(VertexType vertexType) {
    const uint32_t tableSize = m_materialRenderers.size();
    const uint32_t type = m_material.m_materialType;
    // Work happens only on a changed material or a forced reset; the old renderer is unset only
    // when the type itself changes.
    if (m_resetRenderStates || m_material != m_lastMaterial) {
        const uint32_t lastType = m_lastMaterial.m_materialType;
        if (lastType != type && lastType < tableSize && m_materialRenderers[lastType].renderer) {
            m_materialRenderers[lastType].renderer->OnUnsetMaterial();
        }
        if (type < tableSize && m_materialRenderers[type].renderer) {
            m_materialRenderers[type].renderer->OnSetMaterial(m_material, m_lastMaterial,
                                                              m_resetRenderStates, this);
        }
        // Updated after OnSetMaterial because the renderer reads m_lastMaterial as the previous
        // state.
        m_lastMaterial.assign(m_material);
        m_resetRenderStates = false;
    }
    // OnRender runs on every draw, changed or not, so shader constants are refreshed each time.
    if (type < tableSize && m_materialRenderers[type].renderer) {
        m_materialRenderers[type].renderer->OnRender(this, vertexType);
    }
}

bool COpenGLDriver::setRenderStates2DMode() {
    // A mode switch resets combine alpha, alpha test and blending, and sets both flags so the
    // material and the 2D projection are sent again.
    if (m_renderMode != kRenderMode2D) {
        if (m_extensions.hasExtension(kGL_ARB_texture_env_combine)) {
            glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA_ARB, GL_MODULATE);
        }
        glDisable(GL_ALPHA_TEST);
        glDisable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_COLOR);
        m_renderMode = kRenderMode2D;
        m_resetRenderStates = true;
        m_transformationChanged = true;
    }
    if (m_transformationChanged) {
        loadProjection2D();
        m_transformationChanged = false;
    }
    applyMaterial(kVertexType3D);
    return true;
}

bool COpenGLDriver::setRenderStates3DMode() {
    if (m_renderMode != kRenderMode3D) {
        if (m_extensions.hasExtension(kGL_ARB_texture_env_combine)) {
            glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA_ARB, GL_MODULATE);
        }
        glDisable(GL_ALPHA_TEST);
        glDisable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_COLOR);
        m_renderMode = kRenderMode3D;
        // Entering 3D reloads model-view and projection, since 2D mode replaced them.
        uploadModelView();
        Matrix4 projection = m_transforms[kTransformProjection];
        projection[12] = -projection[12];
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(projection.pointer());
        glMatrixMode(GL_MODELVIEW);
        m_resetRenderStates = true;
    }
    applyMaterial(kVertexType3D);
    return true;
}

// --- Textures

void COpenGLDriver::selectTextureUnit(uint32_t unit) {
    // Without multitexture there is only one GL unit, so the switch is skipped; out-of-range units
    // are skipped too.
    if (m_extensions.m_multiTexture && unit < m_extensions.m_maxTextureUnits) {
        m_extensions.extGlActiveTexture(GL_TEXTURE0_ARB + unit);
    }
}

bool COpenGLDriver::setActiveTexture(uint32_t unit, ITexture* texture) {
    if (unit >= m_extensions.m_maxTextureUnits || unit >= kMaxTextureLayers) return false;
    // Cache compares pointers, so the same texture on the same unit is not rebound.
    if (m_currentTexture[unit].get() == texture) return true;
    selectTextureUnit(unit);
    if (!texture) {
        m_currentTexture[unit].release();
        glDisable(GL_TEXTURE_2D);
        return true;
    }
    auto* glTexture = dynamic_cast<IOpenGLTexture*>(texture);
    // The texture must both report the OpenGL driver type and implement IOpenGLTexture.
    if (texture->getDriverType() != kDriverOpenGL || !glTexture) {
        // Not recorded: a later call with the same texture must be refused again.
        m_currentTexture[unit].release();
        glDisable(GL_TEXTURE_2D);
        logLine("Fatal Error: Tried to set a texture not owned by this driver.", kLogError);
        return false;
    }
    // The cache holds a reference, so a bound texture stays alive while it is bound.
    m_currentTexture[unit] = RefPtr<ITexture>::share(texture);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, glTexture->getOpenGLTextureName());
    return true;
}

void COpenGLDriver::disableTextures(uint32_t fromUnit) {
    for (uint32_t unit = fromUnit;
         unit < m_extensions.m_maxTextureUnits && unit < kMaxTextureLayers; ++unit) {
        // Only units with a cached texture are touched.
        if (!m_currentTexture[unit]) continue;
        selectTextureUnit(unit);
        m_currentTexture[unit].release();
        glDisable(GL_TEXTURE_2D);
    }
}

// --- Basic render states

void COpenGLDriver::setBasicRenderStates(const Material& material, const Material& last,
                                         bool reset) {
    const uint8_t colorMaterial = material.m_colorMaterial;
    // A none value disables color tracking; a value with no case leaves glColorMaterial as it was.
    if (reset || last.m_colorMaterial != colorMaterial) {
        setCapability(GL_COLOR_MATERIAL, colorMaterial != kColorMaterialNone);
        switch (colorMaterial) {
            case kColorMaterialDiffuse:
                glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
                break;
            case kColorMaterialAmbient:
                glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT);
                break;
            case kColorMaterialEmissive:
                glColorMaterial(GL_FRONT_AND_BACK, GL_EMISSION);
                break;
            case kColorMaterialSpecular:
                glColorMaterial(GL_FRONT_AND_BACK, GL_SPECULAR);
                break;
            case kColorMaterialDiffuseAndAmbient:
                glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
                break;
            default:
                break;
        }
    }

    if (reset || last.m_ambientColor.getArgb() != material.m_ambientColor.getArgb() ||
        last.m_diffuseColor.getArgb() != material.m_diffuseColor.getArgb() ||
        last.m_emissiveColor.getArgb() != material.m_emissiveColor.getArgb() ||
        last.m_colorMaterial != colorMaterial) {
        // Components fed by vertex colors are not loaded, since color tracking overwrites them:
        // with diffuse-and-ambient tracking only emission is loaded.
        if (colorMaterial != kColorMaterialAmbient &&
            colorMaterial != kColorMaterialDiffuseAndAmbient) {
            loadColor(GL_FRONT_AND_BACK, GL_AMBIENT, material.m_ambientColor);
        }
        if (colorMaterial != kColorMaterialDiffuse &&
            colorMaterial != kColorMaterialDiffuseAndAmbient) {
            loadColor(GL_FRONT_AND_BACK, GL_DIFFUSE, material.m_diffuseColor);
        }
        if (colorMaterial != kColorMaterialEmissive) {
            loadColor(GL_FRONT_AND_BACK, GL_EMISSION, material.m_emissiveColor);
        }
    }

    if (reset || last.m_specularColor.getArgb() != material.m_specularColor.getArgb() ||
        last.m_shininess != material.m_shininess || last.m_colorMaterial != colorMaterial) {
        const bool separateSpecular = m_extensions.hasExtension(kGL_EXT_separate_specular_color);
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, material.m_shininess);
        // Zero shininess or specular tracking gives black specular and, with the extension,
        // single-color mode; otherwise the specular color is loaded and added separately.
        if (material.m_shininess != 0.0f && colorMaterial != kColorMaterialSpecular) {
            if (separateSpecular) {
                glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
            }
            loadColor(GL_FRONT_AND_BACK, GL_SPECULAR, material.m_specularColor);
        } else {
            if (separateSpecular) glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SINGLE_COLOR);
            const GLfloat black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
            glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
        }
    }

    // Texture filters of every bound layer.
    const uint32_t units = m_extensions.m_maxTextureUnits;
    for (uint32_t i = 0; i < material.getActiveLayerCount() && i < units; ++i) {
        // Filters belong to each texture; without multitexture only unit 0 is set.
        if (i > 0 && !m_extensions.m_multiTexture) break;
        const MaterialLayer& layer = material.m_textureLayers[i];
        if (!layer.m_texture) continue;
        const ITexture* texture = layer.m_texture->m_texture.get();
        selectTextureUnit(i);
        const bool linear = layer.m_bilinearFilter || layer.m_trilinearFilter;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
        // With mipmaps, trilinear gives GL_LINEAR_MIPMAP_LINEAR, bilinear
        // GL_LINEAR_MIPMAP_NEAREST, neither GL_NEAREST_MIPMAP_NEAREST.
        if (texture && texture->hasMipMaps()) {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                            layer.m_trilinearFilter  ? GL_LINEAR_MIPMAP_LINEAR
                            : layer.m_bilinearFilter ? GL_LINEAR_MIPMAP_NEAREST
                                                     : GL_NEAREST_MIPMAP_NEAREST);
        } else {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, linear ? GL_LINEAR : GL_NEAREST);
        }
        if (m_extensions.hasExtension(kGL_EXT_texture_filter_anisotropic)) {
            // Clamped to [1, max]: 0 gives 1, and 16 with a maximum of 8 gives 8.
            const uint32_t wanted = std::max<uint32_t>(layer.m_anisotropicFilter, 1);
            glTexParameterf(
                GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                static_cast<float>(std::min<uint32_t>(wanted, m_extensions.m_maxAnisotropy)));
        }
    }

    if (reset || last.m_wireframe != material.m_wireframe ||
        last.m_pointCloud != material.m_pointCloud) {
        // Wireframe takes precedence over point cloud.
        glPolygonMode(GL_FRONT_AND_BACK, material.m_wireframe    ? GL_LINE
                                         : material.m_pointCloud ? GL_POINT
                                                                 : GL_FILL);
    }
    if (reset || last.m_gouraudShading != material.m_gouraudShading) {
        glShadeModel(material.m_gouraudShading ? GL_SMOOTH : GL_FLAT);
    }
    if (reset || last.m_lighting != material.m_lighting) {
        setCapability(GL_LIGHTING, material.m_lighting);
    }
    if (reset || last.m_depthTest != material.m_depthTest) {
        if (material.m_depthTest == kDepthTestOff) {
            glDisable(GL_DEPTH_TEST);
        } else {
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(toGLDepthFunction(material.m_depthTest));
        }
    }
    if (reset || last.m_depthWrite != material.m_depthWrite) {
        glDepthMask(material.m_depthWrite ? GL_TRUE : GL_FALSE);
    }
    if (reset || last.m_backfaceCulling != material.m_backfaceCulling) {
        setCapability(GL_CULL_FACE, material.m_backfaceCulling);
    }
    if (reset || last.m_fogEnable != material.m_fogEnable) {
        setCapability(GL_FOG, material.m_fogEnable);
    }
    if (reset || last.m_normalizeNormals != material.m_normalizeNormals) {
        setCapability(GL_NORMALIZE, material.m_normalizeNormals);
    }
    if (reset || last.m_colorMask != material.m_colorMask) {
        const uint8_t mask = material.m_colorMask;
        glColorMask((mask & kColorMaskRed) ? GL_TRUE : GL_FALSE,
                    (mask & kColorMaskGreen) ? GL_TRUE : GL_FALSE,
                    (mask & kColorMaskBlue) ? GL_TRUE : GL_FALSE,
                    (mask & kColorMaskAlpha) ? GL_TRUE : GL_FALSE);
    }
    if (reset || last.m_thickness != material.m_thickness) {
        // Thickness sets both point size and line width; point draws then clamp their own size.
        glPointSize(material.m_thickness);
        glLineWidth(material.m_thickness);
    }

    if (reset || last.m_antiAliasing != material.m_antiAliasing) {
        const uint8_t aa = material.m_antiAliasing;
        const uint8_t lastAa = last.m_antiAliasing;
        if (m_extensions.hasExtension(kGL_ARB_multisample)) {
            // Alpha-to-coverage is disabled only when the previous material had it on.
            if (aa & kAntiAliasAlphaToCoverage) {
                glEnable(GL_SAMPLE_ALPHA_TO_COVERAGE_ARB);
            } else if (lastAa & kAntiAliasAlphaToCoverage) {
                glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE_ARB);
            }
            // Multisampling needs both a multisampled context (level above 1) and one of the two
            // multisample flags; otherwise it is turned off.
            if (m_antiAlias > 1 && (aa & (kAntiAliasMultisample | kAntiAliasMultisampleQuality))) {
                glEnable(GL_MULTISAMPLE_ARB);
                if (m_extensions.hasExtension(kGL_NV_multisample_filter_hint)) {
                    glHint(GL_MULTISAMPLE_FILTER_HINT_NV, GL_NICEST);
                }
            } else {
                glDisable(GL_MULTISAMPLE_ARB);
            }
        }
        // Smoothing flags are applied only with a multisampled context; otherwise these states are
        // left alone.
        if (m_antiAlias > 1) {
            if (aa & kAntiAliasLineSmooth) {
                glEnable(GL_LINE_SMOOTH);
            } else if (lastAa & kAntiAliasLineSmooth) {
                glDisable(GL_LINE_SMOOTH);
            }
            if (aa & kAntiAliasPointSmooth) {
                glEnable(GL_POINT_SMOOTH);
            } else if (lastAa & kAntiAliasPointSmooth) {
                glDisable(GL_POINT_SMOOTH);
            }
        }
    }

    // Wrap modes come last, then unit 0 is reselected so later texture calls target the first
    // unit.
    setWrapMode(material);
    selectTextureUnit(0);
}

void COpenGLDriver::setWrapMode(const Material& material) {
    const uint16_t version = m_extensions.m_version;
    for (uint32_t unit = 0; unit < m_extensions.m_maxTextureUnits && unit < kMaxTextureLayers;
         ++unit) {
        if (unit > 0 && !m_extensions.m_multiTexture) break;
        // Wrap modes are texture state: a unit without a texture has nothing to set.
        if (!m_currentTexture[unit]) continue;
        // Unknown modes repeat; each clamp falls back to GL_CLAMP, and mirrored repeat to
        // GL_REPEAT, when neither the version threshold nor an extension allows it.
        GLint mode = GL_REPEAT;
        switch (material.m_textureLayers[unit].m_wrapMode) {
            case kWrapClamp:
                mode = GL_CLAMP;
                break;
            case kWrapClampToEdge:
                mode = version >= 102 || m_extensions.hasExtension(kGL_SGIS_texture_edge_clamp)
                           ? GL_CLAMP_TO_EDGE
                           : GL_CLAMP;
                break;
            case kWrapClampToBorder:
                mode = version > 102 || m_extensions.hasExtension(kGL_ARB_texture_border_clamp) ||
                               m_extensions.hasExtension(kGL_SGIS_texture_border_clamp)
                           ? GL_CLAMP_TO_BORDER
                           : GL_CLAMP;
                break;
            case kWrapMirroredRepeat:
                mode = version >= 104 || m_extensions.hasExtension(kGL_ARB_texture_mirrored_repeat)
                           ? GL_MIRRORED_REPEAT
                           : GL_REPEAT;
                break;
            default:
                break;
        }
        selectTextureUnit(unit);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, mode);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, mode);
    }
}

// --- Vertex lists

void COpenGLDriver::drawVertexPrimitiveList(const void* vertices, uint32_t vertexCount,
                                            const void* indexList, uint32_t primitiveCount,
                                            VertexType vertexType, IndexType indexType,
                                            PrimitiveType primitiveType) {
    // Empty or null input draws nothing.
    if (!primitiveCount || !vertexCount || !vertices) return;
    if (!checkPrimitiveCount(primitiveCount)) return;
    const uint32_t pitch = getVertexPitch(vertexType);
    const uint64_t elementCount = getPrimitiveElementCount(primitiveType, primitiveCount);
    const bool points =
        primitiveType == kPrimitivePoints || primitiveType == kPrimitivePointSprites;
    if (pitch == 0 || elementCount == 0) return;
    // Indexed, non-point draws need a known index size.
    if (indexList && !points && getIndexSize(indexType) == 0) return;
    // Drawn in vertex order, the elements must lie inside the vertex array.
    if ((!indexList || points) && (points ? primitiveCount : elementCount) > vertexCount) return;

    CNullDriver::drawVertexPrimitiveList(vertices, vertexCount, indexList, primitiveCount,
                                         vertexType, indexType, primitiveType);

    const auto* bytes = static_cast<const uint8_t*>(vertices);
    // The buffer only grows, 4 bytes per vertex, and is reused across calls.
    if (m_colorBuffer.size() < static_cast<size_t>(vertexCount) * 4) {
        m_colorBuffer.resize(static_cast<size_t>(vertexCount) * 4);
    }
    for (uint32_t i = 0; i < vertexCount; ++i) {
        uint32_t argb = 0;
        // The vertex color is a 32-bit ARGB at byte 12; memcpy avoids assuming the vertex bytes
        // are aligned for a uint32_t read.
        std::memcpy(&argb, bytes + static_cast<size_t>(i) * pitch + 12, sizeof argb);
        uint8_t* out = &m_colorBuffer[static_cast<size_t>(i) * 4];
        // Repacked as R, G, B, A bytes for GL: 0x80FF4020 becomes FF 40 20 80.
        out[0] = static_cast<uint8_t>(argb >> 16);
        out[1] = static_cast<uint8_t>(argb >> 8);
        out[2] = static_cast<uint8_t>(argb);
        out[3] = static_cast<uint8_t>(argb >> 24);
    }

    // The material is applied before any client arrays are set.
    if (m_renderMode == kRenderMode2D) {
        setRenderStates2DMode();
    } else if (m_renderMode == kRenderMode3D) {
        setRenderStates3DMode();
    }

    const bool multiTexture = m_extensions.m_multiTexture;
    const uint32_t units = m_extensions.m_maxTextureUnits;
    const auto stride = static_cast<GLsizei>(pitch);
    // Unit 0 arrays: colors from the tightly packed buffer, the rest from the vertex bytes at
    // stride pitch, with position at 0, first texcoord at 16 and normal at 24 for 3D and later
    // types.
    if (multiTexture) m_extensions.extGlClientActiveTexture(GL_TEXTURE0_ARB);
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, m_colorBuffer.data());
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, stride, bytes);
    // Point draws send no texture coordinates or normals.
    if (!points) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, stride, bytes + 16);
        if (vertexType >= kVertexType3D) {
            glEnableClientState(GL_NORMAL_ARRAY);
            glNormalPointer(GL_FLOAT, stride, bytes + 24);
        }
    }

    bool secondUnit = false;
    bool thirdUnit = false;
    if (multiTexture && units > 1) {
        GLint size = 2;
        uint32_t offset = 0;
        // Plain types reuse the texcoords at 16 when unit 1 has a texture; two-coordinate types
        // read at 24 or 36; tangent vertices send a 3-component set from 36 to unit 1.
        switch (vertexType) {
            case kVertexType2D:
            case kVertexType3D:
                if (m_currentTexture[1]) offset = 16;
                break;
            case kVertexType2DTwoCoords:
                offset = 24;
                break;
            case kVertexType3DTwoCoords:
                offset = 36;
                break;
            case kVertexType3DTangents:
                offset = 36;
                size = 3;
                break;
            default:
                break;
        }
        if (offset) {
            secondUnit = true;
            m_extensions.extGlClientActiveTexture(GL_TEXTURE1_ARB);
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer(size, GL_FLOAT, stride, bytes + offset);
        }
        // Tangent vertices also send a 3-component set from byte 48 to unit 2 when at least three
        // units exist.
        if (vertexType == kVertexType3DTangents && units > 2) {
            thirdUnit = true;
            m_extensions.extGlClientActiveTexture(GL_TEXTURE2_ARB);
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer(3, GL_FLOAT, stride, bytes + 48);
        }
    }

    if (points) {
        // Clamped to the aliased point range; the max guards a reversed range, which std::clamp
        // does not allow.
        const float size = std::clamp(
            m_material.m_thickness, m_extensions.m_aliasedPointSize[0],
            std::max(m_extensions.m_aliasedPointSize[0], m_extensions.m_aliasedPointSize[1]));
        glPointSize(size);
        if (m_extensions.m_glPointParameterfvARB && m_extensions.m_glPointParameterfARB) {
            // Attenuation uses constant and linear terms of 1 and no quadratic term; the maximum
            // size is capped at the clamped size.
            const GLfloat attenuation[3] = {1.0f, 1.0f, 0.0f};
            m_extensions.extGlPointParameterfv(GL_POINT_DISTANCE_ATTENUATION_ARB, attenuation);
            m_extensions.extGlPointParameterf(GL_POINT_SIZE_MAX_ARB, size);
            m_extensions.extGlPointParameterf(GL_POINT_FADE_THRESHOLD_SIZE_ARB, 1.0f);
        }
        // Sprites need the extension, otherwise plain points are drawn; coordinate replacement and
        // sprite mode are undone after the draw.
        const bool sprites = primitiveType == kPrimitivePointSprites &&
                             m_extensions.hasExtension(kGL_ARB_point_sprite);
        if (sprites) {
            glEnable(GL_POINT_SPRITE_ARB);
            glTexEnvf(GL_POINT_SPRITE_ARB, GL_COORD_REPLACE_ARB, GL_TRUE);
        }
        // One point per primitive, read in vertex order.
        glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(primitiveCount));
        if (sprites) {
            glTexEnvf(GL_POINT_SPRITE_ARB, GL_COORD_REPLACE_ARB, GL_FALSE);
            glDisable(GL_POINT_SPRITE_ARB);
        }
    } else if (indexList) {
        // 32-bit index type gives GL_UNSIGNED_INT; any other gives GL_UNSIGNED_SHORT.
        glDrawElements(toGLPrimitive(primitiveType), static_cast<GLsizei>(elementCount),
                       indexType == kIndex32Bit ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, indexList);
    } else {
        glDrawArrays(toGLPrimitive(primitiveType), 0, static_cast<GLsizei>(elementCount));
    }

    // Teardown runs in reverse unit order; disabling an array that was never enabled has no
    // effect.
    if (thirdUnit) {
        m_extensions.extGlClientActiveTexture(GL_TEXTURE2_ARB);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    if (secondUnit) {
        m_extensions.extGlClientActiveTexture(GL_TEXTURE1_ARB);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    if (multiTexture) m_extensions.extGlClientActiveTexture(GL_TEXTURE0_ARB);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

// --- Renderer services

void COpenGLDriver::setVertexShaderConstant(const float* data, int32_t startRegister,
                                            int32_t registerCount) {
    // Each register takes four floats: start 2 and count 3 set locals 2, 3 and 4 from data[0..11];
    // a count of 0 or less sets nothing.
    if (!data || startRegister < 0) return;
    for (int32_t i = 0; i < registerCount; ++i) {
        m_extensions.extGlProgramLocalParameter4fv(GL_VERTEX_PROGRAM_ARB,
                                                   static_cast<GLuint>(startRegister + i),
                                                   data + 4 * static_cast<size_t>(i));
    }
}

bool COpenGLDriver::setVertexShaderConstant(const char* name, const float* floats, int32_t count) {
    // Named vertex constants go through the named pixel overload, which logs and returns false.
    return setPixelShaderConstant(name, floats, count);
}

void COpenGLDriver::setPixelShaderConstant(const float* data, int32_t startRegister,
                                           int32_t registerCount) {
    // Same layout as the vertex version, sent to the fragment program's locals.
    if (!data || startRegister < 0) return;
    for (int32_t i = 0; i < registerCount; ++i) {
        m_extensions.extGlProgramLocalParameter4fv(GL_FRAGMENT_PROGRAM_ARB,
                                                   static_cast<GLuint>(startRegister + i),
                                                   data + 4 * static_cast<size_t>(i));
    }
}

bool COpenGLDriver::setPixelShaderConstant(const char*, const float*, int32_t) {
    logLine(
        "Error: Please call services->setPixelShaderConstant(), not "
        "VideoDriver->setPixelShaderConstant().",
        kLogInformation);
    return false;
}

// --- Shader materials

int32_t COpenGLDriver::addHighLevelShaderMaterial(const char* vertexProgram, const char*,
                                                  VertexShaderTarget, const char* pixelProgram,
                                                  const char*, PixelShaderTarget,
                                                  IShaderCallback* callback, int32_t baseMaterial,
                                                  int32_t userData) {
    // The constructor compiles and registers; the type is read before drop releases the creator's
    // reference.
    auto* renderer = new COpenGLGlslShaderRenderer(
        this, vertexProgram, pixelProgram, callback,
        getMaterialRenderer(static_cast<uint32_t>(baseMaterial)), userData);
    const int32_t type = renderer->getMaterialType();
    renderer->drop();
    return type;
}

int32_t COpenGLDriver::addShaderMaterial(const char* vertexProgram, const char* pixelProgram,
                                         IShaderCallback* callback, int32_t baseMaterial,
                                         int32_t userData) {
    // The returned type is -1 when compiling or registering failed, and drop then frees the
    // unregistered renderer.
    auto* renderer = new COpenGLAsmShaderRenderer(
        this, vertexProgram, pixelProgram, callback,
        getMaterialRenderer(static_cast<uint32_t>(baseMaterial)), userData);
    const int32_t type = renderer->getMaterialType();
    renderer->drop();
    return type;
}

}  // namespace vyk
