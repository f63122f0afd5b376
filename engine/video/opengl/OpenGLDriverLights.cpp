// The driver's fixed-function 3D extras: dynamic lights, user clip planes and stencil shadows.

#include "engine/core/Matrix4.h"
#include "engine/video/opengl/OpenGLDriver.h"

namespace vyk {

namespace {

// drawStencilShadowVolume hands the vector3d array straight to glVertexPointer as three GL_FLOATs
// per vertex with a stride of sizeof(vector3d), so any padding or wider member type would make the
// GL read the wrong values; the build stops instead.
static_assert(sizeof(vector3d) == 3 * sizeof(GLfloat), "shadow volumes are sent as packed floats");

// Sets the current GL vertex colour from a packed color, one GLubyte per channel;
// drawStencilShadow calls it before each corner of its quad.
void sendColor(color value) {
    glColor4ub(static_cast<GLubyte>(value.getRed()), static_cast<GLubyte>(value.getGreen()),
               static_cast<GLubyte>(value.getBlue()), static_cast<GLubyte>(value.getAlpha()));
}

// glLightfv reads colour parameters from an array of four floats, so the colorf is copied into one
// in r, g, b, a order.
void setLightColor(GLenum light, GLenum parameter, const colorf& value) {
    const GLfloat data[4] = {value.r, value.g, value.b, value.a};
    glLightfv(light, parameter, data);
}

// The state the shadow operations change, saved and restored around them.
constexpr GLbitfield kShadowStateBits = GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT |
                                        GL_POLYGON_BIT | GL_STENCIL_BUFFER_BIT | GL_LIGHTING_BIT;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Lights

int32_t COpenGLDriver::addDynamicLight(const DynamicLight& light) {
    // The returned index comes from the base driver; this driver only adds its own record at the
    // end of m_requestedLights.
    const int32_t index = CNullDriver::addDynamicLight(light);
    RequestedLight requested;
    requested.light = light;
    // A new request starts wanting to be on but without a GL light slot (-1).
    requested.hardwareLightIndex = -1;
    requested.desireToBeOn = true;
    m_requestedLights.push_back(requested);
    // When every GL light is taken the entry keeps -1 and desireToBeOn, and turnLightOn hands it
    // the next slot that frees up.
    assignHardwareLight(m_requestedLights.size() - 1);
    return index;
}

// Binds the request at index to the first GL light not yet enabled, uploads its parameters and
// enables it; an out-of-range index or a full set of lights leaves the request at -1. GL
// transforms GL_POSITION and GL_SPOT_DIRECTION by the modelview matrix current when they are set,
// so the world matrix is reset first.
void COpenGLDriver::assignHardwareLight(uint32_t index) {
    if (index >= m_requestedLights.size()) return;
    // Light positions are given in world space.
    setTransform(kTransformWorld, Matrix4::identity());

    GLenum light = GL_LIGHT0;
    bool found = false;
    // The enabled flag is the only record of a taken slot: with m_maxLights 8 and GL_LIGHT0..2 on,
    // the search picks GL_LIGHT3.
    for (uint32_t i = 0; i < m_extensions.m_maxLights; ++i) {
        if (!glIsEnabled(GL_LIGHT0 + i)) {
            light = GL_LIGHT0 + i;
            found = true;
            break;
        }
    }
    if (!found) return;

    RequestedLight& requested = m_requestedLights[index];
    // Stores the slot number (GL_LIGHT3 gives 3) so turnLightOn and deleteAllDynamicLights can
    // disable it later.
    requested.hardwareLightIndex = static_cast<int32_t>(light - GL_LIGHT0);
    const DynamicLight& data = requested.light;
    switch (data.type) {
        case kLightSpot: {
            // A w of 1 in the position makes the light positional. GL accepts a cutoff only in [0,
            // 90] or exactly 180 degrees, and an exponent in [0, 128].
            const GLfloat direction[4] = {data.direction.x, data.direction.y, data.direction.z,
                                          0.0f};
            const GLfloat position[4] = {data.position.x, data.position.y, data.position.z, 1.0f};
            glLightfv(light, GL_SPOT_DIRECTION, direction);
            glLightfv(light, GL_POSITION, position);
            glLightf(light, GL_SPOT_EXPONENT, data.falloff);
            glLightf(light, GL_SPOT_CUTOFF, data.outerCone);
            break;
        }
        case kLightDirectional: {
            // A w of 0 makes GL treat the vector as pointing toward the light, hence the negation:
            // a light shining along (0, -1, 0) is sent as (0, 1, 0).
            const GLfloat position[4] = {-data.direction.x, -data.direction.y, -data.direction.z,
                                         0.0f};
            glLightfv(light, GL_POSITION, position);
            // A slot may still hold spot settings from an earlier light, so exponent 0 and cutoff
            // 180 switch the cone off.
            glLightf(light, GL_SPOT_EXPONENT, 0.0f);
            glLightf(light, GL_SPOT_CUTOFF, 180.0f);
            break;
        }
        default: {
            const GLfloat position[4] = {data.position.x, data.position.y, data.position.z, 1.0f};
            glLightfv(light, GL_POSITION, position);
            glLightf(light, GL_SPOT_EXPONENT, 0.0f);
            glLightf(light, GL_SPOT_CUTOFF, 180.0f);
            break;
        }
    }
    setLightColor(light, GL_DIFFUSE, data.diffuseColor);
    setLightColor(light, GL_SPECULAR, data.specularColor);
    setLightColor(light, GL_AMBIENT, data.ambientColor);
    // GL divides by x + y*d + z*d*d for distance d; (1, 0, 0) gives no falloff.
    glLightf(light, GL_CONSTANT_ATTENUATION, data.attenuation.x);
    glLightf(light, GL_LINEAR_ATTENUATION, data.attenuation.y);
    glLightf(light, GL_QUADRATIC_ATTENUATION, data.attenuation.z);
    // Enabling comes last; it also marks the slot as taken for later searches.
    glEnable(light);
}

void COpenGLDriver::turnLightOn(uint32_t index, bool on) {
    if (index >= m_requestedLights.size()) return;
    RequestedLight& requested = m_requestedLights[index];
    // The wish is recorded first so that a request which gets no slot now can be served when one
    // is freed.
    requested.desireToBeOn = on;
    if (on) {
        if (requested.hardwareLightIndex == -1) assignHardwareLight(index);
        return;
    }
    // A light that holds no slot has nothing to release.
    if (requested.hardwareLightIndex == -1) return;
    glDisable(GL_LIGHT0 + static_cast<GLenum>(requested.hardwareLightIndex));
    requested.hardwareLightIndex = -1;
    // The freed light goes to the first light still waiting for one.
    for (uint32_t i = 0; i < m_requestedLights.size(); ++i) {
        if (m_requestedLights[i].desireToBeOn && m_requestedLights[i].hardwareLightIndex == -1) {
            assignHardwareLight(i);
            break;
        }
    }
}

// Every held slot is disabled before the list is cleared; otherwise those GL lights would stay on
// and assignHardwareLight would keep skipping them.
void COpenGLDriver::deleteAllDynamicLights() {
    for (uint32_t i = 0; i < m_requestedLights.size(); ++i) {
        const int32_t hardware = m_requestedLights[i].hardwareLightIndex;
        if (hardware != -1) glDisable(GL_LIGHT0 + static_cast<GLenum>(hardware));
    }
    m_requestedLights.clear();
    CNullDriver::deleteAllDynamicLights();
}

uint32_t COpenGLDriver::getMaximalDynamicLightAmount() const {
    // Taken from GL_MAX_LIGHTS and clamped to 0..255.
    return m_extensions.m_maxLights;
}

void COpenGLDriver::setAmbientLight(const colorf& ambient) {
    const GLfloat data[4] = {ambient.r, ambient.g, ambient.b, ambient.a};
    // The global ambient term GL adds to lit vertices whether or not any light is on.
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, data);
}

// ---------------------------------------------------------------------------------------------
// Clip planes

bool COpenGLDriver::setClipPlane(uint32_t index, const ClipPlane& plane, bool enable) {
    // An index past the known planes changes nothing and reports false.
    if (index >= m_userClipPlanes.size()) return false;
    m_userClipPlanes[index].plane = plane;
    // An enabled plane takes the new equation at once; enableClipPlane alone would keep the
    // old one until the next transform change.
    if (enable && m_userClipPlanes[index].enabled) uploadClipPlane(index);
    enableClipPlane(index, enable);
    return true;
}

// Disabling always reaches GL; enabling uploads the equation and enables only when the plane was
// off, so enabling it again does not upload a new equation.
void COpenGLDriver::enableClipPlane(uint32_t index, bool enable) {
    if (index >= m_userClipPlanes.size()) return;
    UserClipPlane& clipPlane = m_userClipPlanes[index];
    if (!enable) {
        glDisable(GL_CLIP_PLANE0 + index);
    } else if (!clipPlane.enabled) {
        uploadClipPlane(index);
        glEnable(GL_CLIP_PLANE0 + index);
    }
    clipPlane.enabled = enable;
}

// ---------------------------------------------------------------------------------------------
// Stencil shadows

void COpenGLDriver::drawStencilShadowVolume(const vector3d* triangles, uint32_t vertexCount,
                                            bool zFail) {
    // Without a stencil buffer nothing is drawn.
    if (vertexCount == 0 || triangles == nullptr || !m_extensions.m_stencilBuffer) return;

    // The state set below bypasses the material tracking, so the current material renderer is
    // unset and m_resetRenderStates makes the next draw apply everything again.
    if (m_renderMode == kRenderMode3D) {
        const uint32_t lastType = m_lastMaterial.m_materialType;
        if (lastType < m_materialRenderers.size() && m_materialRenderers[lastType].renderer)
            m_materialRenderers[lastType].renderer->OnUnsetMaterial();
        m_resetRenderStates = true;
    }

    // Saves everything changed below so the caller's state returns at glPopAttrib.
    glPushAttrib(kShadowStateBits);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glDepthFunc(GL_LEQUAL);
    // Volumes write only stencil counts, never depth or colour. The polygon offset pushes their
    // faces slightly back so faces lying on scene geometry do not flicker.
    glDepthMask(GL_FALSE);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glEnable(GL_STENCIL_TEST);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(0.0f, 1.0f);

    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(vector3d), triangles);
    // All stencil bits are writable, and GL_ALWAYS lets every fragment reach the stencil op.
    glStencilMask(~0u);
    glStencilFunc(GL_ALWAYS, 0, ~0u);
    glEnable(GL_CULL_FACE);

    // With the wrap operations a count passes from the maximum to 0 and back, so the order of the
    // two passes cannot lose counts; plain GL_INCR and GL_DECR clamp at the ends.
    const bool wrap = m_extensions.hasExtension(kGL_EXT_stencil_wrap);
    const GLenum increment = wrap ? GL_INCR_WRAP_EXT : GL_INCR;
    const GLenum decrement = wrap ? GL_DECR_WRAP_EXT : GL_DECR;
    const auto count = static_cast<GLsizei>(vertexCount);
    // Z-fail counts faces behind the scene surface: back faces add 1 and front faces subtract 1
    // where the depth test fails. Z-pass counts faces in front: front faces add, back faces
    // subtract where it passes. Either way, a pixel inside one volume ends at 1 and a pixel
    // outside ends at 0.
    if (zFail) {
        glCullFace(GL_FRONT);
        glStencilOp(GL_KEEP, increment, GL_KEEP);
        glDrawArrays(GL_TRIANGLES, 0, count);
        glCullFace(GL_BACK);
        glStencilOp(GL_KEEP, decrement, GL_KEEP);
        glDrawArrays(GL_TRIANGLES, 0, count);
    } else {
        glCullFace(GL_BACK);
        glStencilOp(GL_KEEP, GL_KEEP, increment);
        glDrawArrays(GL_TRIANGLES, 0, count);
        glCullFace(GL_FRONT);
        glStencilOp(GL_KEEP, GL_KEEP, decrement);
        glDrawArrays(GL_TRIANGLES, 0, count);
    }

    // Client array state lies outside glPushAttrib, so it is switched off by hand.
    glDisableClientState(GL_VERTEX_ARRAY);
    glPopAttrib();
}

// Blends one quad over the whole screen, touching only pixels whose stencil count is non-zero,
// which darkens the areas marked by drawStencilShadowVolume.
void COpenGLDriver::drawStencilShadow(bool clearStencilBuffer, color topLeft, color topRight,
                                      color bottomLeft, color bottomRight) {
    if (!m_extensions.m_stencilBuffer) return;
    // Keeps texture unit 0 from tinting the quad.
    disableTextures(0);

    glPushAttrib(kShadowStateBits);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    // The quad must cover the whole stencilled area, whatever lies in the depth buffer.
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glShadeModel(GL_FLAT);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
    glEnable(GL_STENCIL_TEST);
    // Tests against 0 without changing the counts.
    glStencilFunc(GL_NOTEQUAL, 0, ~0u);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);

    // Corners just beyond the clip-space square, whatever the projection.
    glMatrixMode(GL_MODELVIEW);
    // With identity modelview and projection, the vertices are in clip space. ±1.1 overshoots the
    // visible square on every side, and z 0.9 lies inside the depth range.
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();

    glBegin(GL_QUADS);
    sendColor(bottomLeft);
    glVertex3f(-1.1f, -1.1f, 0.9f);
    sendColor(topLeft);
    glVertex3f(-1.1f, 1.1f, 0.9f);
    sendColor(topRight);
    glVertex3f(1.1f, 1.1f, 0.9f);
    sendColor(bottomRight);
    glVertex3f(1.1f, -1.1f, 0.9f);
    glEnd();

    // The projection is current, so it is popped first; then the mode goes back to modelview
    // before that stack is popped.
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();

    // Clears only after the quad has used the counts, so the next volumes start from zero.
    if (clearStencilBuffer) glClear(GL_STENCIL_BUFFER_BIT);
    glPopAttrib();
}

}  // namespace vyk
