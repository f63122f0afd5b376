// The driver's immediate 2D drawing: images, rectangles, lines and pixels in render-target
// pixels, one primitive at a time.

#include <algorithm>
#include <cstdint>

#include "engine/video/opengl/OpenGLDriver.h"

namespace vyk {

namespace {

// Lines and points sit this far into their pixel, as images do through their model-view, so
// integer coordinates name one pixel instead of the boundary between two.
constexpr float kPixelOffset = 0.375f;

// Sends one vertex colour. It applies to every later glVertex until the next call, so each corner
// below is preceded by its own colour.
void sendColor(color value) {
    glColor4ub(static_cast<GLubyte>(value.getRed()), static_cast<GLubyte>(value.getGreen()),
               static_cast<GLubyte>(value.getBlue()), static_cast<GLubyte>(value.getAlpha()));
}

// An area whose second corner lies left of or above its first. Equal corners give zero size and do
// not count as inverted.
bool isInverted(const recti& area) {
    return area.x2 < area.x1 || area.y2 < area.y1;
}

// Moves the destination start up to low and shortens the span to end at high; the source start
// moves with the destination. False when less than one pixel remains.
bool clipSpan(int32_t& target, int32_t& source, int32_t& size, int32_t low, int32_t high) {
    // Widened to 64 bits so low - start and start + length cannot overflow near the int32 limits.
    // Example: target -10, source 5, size 50, low 0, high 800 gives target 0, source 15, size 40.
    // Target 790 with size 40 gives size 10.
    int64_t start = target;
    int64_t from = source;
    int64_t length = size;
    if (start < low) {
        length -= low - start;
        from += low - start;
        start = low;
    }
    if (start + length > high) length = static_cast<int64_t>(high) - start;
    // This also catches spans wholly outside the range: a start at or beyond high leaves a length
    // of zero or less.
    if (length < 1) return false;
    // The outputs are only written on success, so a false answer leaves the caller's values
    // unchanged.
    target = static_cast<int32_t>(start);
    source = static_cast<int32_t>(from);
    size = static_cast<int32_t>(length);
    return true;
}

// The scissor test of a clip rect for one draw; the caller's scissor state comes back after.
class ScopedClipScissor {
public:
    // With no clip rect nothing is read or changed. GL scissor y counts from the bottom, so the
    // rect is flipped by the target height. Example: height 600 with clip y 100 to 200 gives a box
    // at y 400 that is 100 high.
    ScopedClipScissor(const recti* clipRect, uint32_t targetHeight)
        : m_active(clipRect != nullptr) {
        if (!m_active) return;
        // Both the enable flag and the box are saved, so the destructor can put back any scissor
        // the caller had set.
        m_wasEnabled = glIsEnabled(GL_SCISSOR_TEST);
        glGetIntegerv(GL_SCISSOR_BOX, m_previousBox);
        glEnable(GL_SCISSOR_TEST);
        glScissor(clipRect->x1, static_cast<GLint>(targetHeight) - clipRect->y2,
                  clipRect->getWidth(), clipRect->getHeight());
    }
    ~ScopedClipScissor() {
        if (!m_active) return;
        glScissor(m_previousBox[0], m_previousBox[1], m_previousBox[2], m_previousBox[3]);
        // The scissor is only disabled when it was off before. An enabled scissor stays on with
        // its old box.
        if (m_wasEnabled == GL_FALSE) glDisable(GL_SCISSOR_TEST);
    }
    // A copy would restore the saved scissor a second time.
    ScopedClipScissor(const ScopedClipScissor&) = delete;
    ScopedClipScissor& operator=(const ScopedClipScissor&) = delete;

private:
    bool m_active;
    GLboolean m_wasEnabled = GL_FALSE;
    GLint m_previousBox[4] = {};
};

// One textured quad: destination corners in pixels, source corners in texels of a texture of
// textureSize (the GL texture's own size: a padded image sits unscaled in its top-left corner).
// Corner colours top-left, top-right, bottom-right, bottom-left.
void drawTexturedQuad(const recti& destination, const recti& source,
                      const dimension2du& textureSize, const color (&corners)[4]) {
    // A zero size falls back to 1 so the division below stays finite.
    const float width = textureSize.width != 0 ? static_cast<float>(textureSize.width) : 1.0f;
    const float height = textureSize.height != 0 ? static_cast<float>(textureSize.height) : 1.0f;
    // Texel corners become normalized coordinates. Example: source x 32 to 64 on a 128-wide
    // texture gives u 0.25 to 0.5. Because the divisor is the GL texture's own size, a padded
    // image maps only onto its used part.
    const float u1 = static_cast<float>(source.x1) / width;
    const float v1 = static_cast<float>(source.y1) / height;
    const float u2 = static_cast<float>(source.x2) / width;
    const float v2 = static_cast<float>(source.y2) / height;
    const auto x1 = static_cast<float>(destination.x1);
    const auto y1 = static_cast<float>(destination.y1);
    const auto x2 = static_cast<float>(destination.x2);
    const auto y2 = static_cast<float>(destination.y2);

    // Vertices go top-left, top-right, bottom-right, bottom-left, matching the order of corners.
    glBegin(GL_QUADS);
    sendColor(corners[0]);
    glTexCoord2f(u1, v1);
    glVertex2f(x1, y1);
    sendColor(corners[1]);
    glTexCoord2f(u2, v1);
    glVertex2f(x2, y1);
    sendColor(corners[2]);
    glTexCoord2f(u2, v2);
    glVertex2f(x2, y2);
    sendColor(corners[3]);
    glTexCoord2f(u1, v2);
    glVertex2f(x1, y2);
    glEnd();
}

// RGB is rgbFunction of the texture colour and the vertex colour. Alpha is alphaFunction with
// alphaSource0 first and the vertex alpha second, so GL_REPLACE takes alphaSource0's alpha alone.
void setCombine(GLenum rgbFunction, GLenum alphaFunction, GLenum alphaSource0) {
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, rgbFunction);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_TEXTURE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_PRIMARY_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
    glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 1.0f);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, alphaFunction);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, alphaSource0);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_ALPHA, GL_PRIMARY_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_ALPHA, GL_SRC_ALPHA);
}

// Over blending: result = source * alpha + destination * (1 - alpha).
void enableAlphaBlending() {
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
}

}  // namespace

void COpenGLDriver::set2DImageStates(bool alpha, bool texture, bool alphaChannel) {
    // The projection and model-view are rebuilt only on entering 2D mode or after a transform
    // change. Calls already in 2D go straight to the texture states.
    if (m_renderMode != kRenderMode2D || m_transformationChanged) {
        // When leaving 3D, the last material's renderer is told it is unset. A plain material with
        // no depth test or lighting is then applied with a full reset, so no 3D material state
        // leaks into 2D drawing. m_lastMaterial then records that plain material.
        if (m_renderMode == kRenderMode3D) {
            const uint32_t lastType = m_lastMaterial.m_materialType;
            if (lastType < m_materialRenderers.size() && m_materialRenderers[lastType].renderer)
                m_materialRenderers[lastType].renderer->OnUnsetMaterial();
            Material plain;
            plain.m_depthTest = kDepthTestOff;
            plain.m_lighting = false;
            setBasicRenderStates(plain, m_lastMaterial, true);
            m_lastMaterial.assign(plain);
        }
        loadProjection2D();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // The model-view carries the pixel offset for everything drawn through it, so image quads
        // need no offset added by hand.
        glTranslatef(kPixelOffset, kPixelOffset, 0.0f);
        m_transformationChanged = false;

        glDisable(GL_DEPTH_TEST);
        glDisable(GL_FOG);
        glDisable(GL_LIGHTING);
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
        glDisable(GL_ALPHA_TEST);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glCullFace(GL_BACK);
        m_renderMode = kRenderMode2D;
    }
    // These states are not the material's: the next material application sends all of its
    // states again.
    m_resetRenderStates = true;

    glDisable(GL_ALPHA_TEST);
    if (texture) {
        // Nearest filtering and repeat apply to the texture bound on the selected unit, which is
        // why callers bind first.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        // Texture alpha and vertex alpha are multiplied when both apply. With alphaChannel only,
        // texture alpha is used alone. With alpha only, vertex alpha is used alone. With neither,
        // the texture is plainly modulated with no blending.
        if (alphaChannel) {
            if (alpha)
                setCombine(GL_MODULATE, GL_MODULATE, GL_TEXTURE);
            else
                setCombine(GL_MODULATE, GL_REPLACE, GL_TEXTURE);
            enableAlphaBlending();
        } else if (alpha) {
            setCombine(GL_MODULATE, GL_REPLACE, GL_PRIMARY_COLOR);
            enableAlphaBlending();
        } else {
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
            glDisable(GL_BLEND);
        }
    } else if (alpha) {
        setCombine(GL_MODULATE, GL_REPLACE, GL_PRIMARY_COLOR);
        enableAlphaBlending();
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    } else {
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glDisable(GL_BLEND);
    }
}

void COpenGLDriver::draw2DImage(ITexture* texture, vector2di position, const recti& sourceRect,
                                const recti* clipRect, color tint, bool useAlphaChannelOfTexture) {
    // Nothing is drawn for a null texture or an inverted source rect.
    if (texture == nullptr || isInverted(sourceRect)) return;

    int32_t x = position.x;
    int32_t y = position.y;
    int32_t sourceX = sourceRect.x1;
    int32_t sourceY = sourceRect.y1;
    int32_t width = sourceRect.getWidth();
    int32_t height = sourceRect.getHeight();
    // Clipping moves the source rect along with the destination, so the image is cut rather than
    // squeezed. It is clipped first to the clip rect, then to the render target.
    if (clipRect != nullptr) {
        if (!clipSpan(x, sourceX, width, clipRect->x1, clipRect->x2) ||
            !clipSpan(y, sourceY, height, clipRect->y1, clipRect->y2))
            return;
    }
    // While a texture is the target this is the texture's size, so the same clipping serves screen
    // and texture targets.
    const dimension2du& target = getCurrentRenderTargetSize();
    if (!clipSpan(x, sourceX, width, 0, static_cast<int32_t>(target.width)) ||
        !clipSpan(y, sourceY, height, 0, static_cast<int32_t>(target.height)))
        return;

    // Bound before the states are set: texture parameters apply to the bound texture.
    disableTextures(1);
    // A texture of another driver is refused, and then nothing is drawn.
    if (!setActiveTexture(0, texture)) return;
    selectTextureUnit(0);
    // Blending is needed whenever the tint is not fully opaque.
    set2DImageStates(tint.getAlpha() < 255, true, useAlphaChannelOfTexture);

    const color corners[4] = {tint, tint, tint, tint};
    drawTexturedQuad(recti(x, y, x + width, y + height),
                     recti(sourceX, sourceY, sourceX + width, sourceY + height), texture->getSize(),
                     corners);
}

void COpenGLDriver::draw2DImage(ITexture* texture, const recti& destinationRect,
                                const recti& sourceRect, const recti* clipRect, const color* colors,
                                bool useAlphaChannelOfTexture) {
    if (texture == nullptr) return;
    const color white(0xFFFFFFFFu);
    // Stored top-left, bottom-left, bottom-right, top-right; the quad goes round clockwise.
    const color corners[4] = {colors ? colors[0] : white, colors ? colors[3] : white,
                              colors ? colors[2] : white, colors ? colors[1] : white};
    // Blending turns on when any corner colour is below full alpha.
    bool vertexAlpha = false;
    for (const color& corner : corners)
        vertexAlpha = vertexAlpha || corner.getAlpha() < 255;

    disableTextures(1);
    // A refused texture leaves texturing off on unit 0; the quad is still drawn.
    const bool bound = setActiveTexture(0, texture);
    selectTextureUnit(0);
    set2DImageStates(vertexAlpha, bound, useAlphaChannelOfTexture);

    // An inverted clip rect draws nothing, but the 2D states are already set by then. Unlike the
    // position overload, this quad is clipped by the scissor, not by moving the source rect, so
    // its scaling stays as given.
    if (clipRect != nullptr && isInverted(*clipRect)) return;
    ScopedClipScissor scissor(clipRect, getCurrentRenderTargetSize().height);
    drawTexturedQuad(destinationRect, sourceRect, texture->getSize(), corners);
}

// Each index picks a source rect. Images are laid left to right from position with tops at
// position.y, and each one advances x by its own width.
void COpenGLDriver::draw2DImageList(ITexture* texture, vector2di position,
                                    const array<recti>& sourceRects, const array<int32_t>& indices,
                                    const recti* clipRect, color tint,
                                    bool useAlphaChannelOfTexture) {
    if (texture == nullptr) return;
    disableTextures(1);
    if (!setActiveTexture(0, texture)) return;
    selectTextureUnit(0);
    set2DImageStates(tint.getAlpha() < 255, true, useAlphaChannelOfTexture);

    // As in draw2DImage, an inverted clip rect draws nothing after the states are set. Otherwise
    // the scissor clips every quad of the list.
    if (clipRect != nullptr && isInverted(*clipRect)) return;
    ScopedClipScissor scissor(clipRect, getCurrentRenderTargetSize().height);
    const color corners[4] = {tint, tint, tint, tint};
    const dimension2du& textureSize = texture->getSize();
    int32_t x = position.x;
    for (uint32_t i = 0; i < indices.size(); ++i) {
        const int32_t index = indices[i];
        // An index outside the list is skipped without moving x.
        if (index < 0 || static_cast<uint32_t>(index) >= sourceRects.size()) continue;
        const recti& source = sourceRects[static_cast<uint32_t>(index)];
        // An inverted source rect ends the whole list, not just that entry.
        if (isInverted(source)) break;
        drawTexturedQuad(
            recti(x, position.y, x + source.getWidth(), position.y + source.getHeight()), source,
            textureSize, corners);
        x += source.getWidth();
    }
}

void COpenGLDriver::draw2DRectangle(color fill, const recti& area, const recti* clipRect) {
    // Forwards one colour to all four corners.
    draw2DRectangle(area, fill, fill, fill, fill, clipRect);
}

void COpenGLDriver::draw2DRectangle(const recti& area, color topLeft, color topRight,
                                    color bottomLeft, color bottomRight, const recti* clipRect) {
    if (isInverted(area)) return;
    recti clipped = area;
    // The area is intersected with the clip rect. Example: area 0,0 to 100,100 with clip 50,50 to
    // 200,200 leaves 50,50 to 100,100. An empty intersection draws nothing.
    if (clipRect != nullptr) {
        clipped.x1 = std::max(clipped.x1, clipRect->x1);
        clipped.y1 = std::max(clipped.y1, clipRect->y1);
        clipped.x2 = std::min(clipped.x2, clipRect->x2);
        clipped.y2 = std::min(clipped.y2, clipRect->y2);
        if (clipped.getWidth() <= 0 || clipped.getHeight() <= 0) return;
    }

    setRenderStates2DMode();
    // All units are emptied so only the vertex colours are drawn.
    disableTextures(0);

    const auto x1 = static_cast<float>(clipped.x1);
    const auto y1 = static_cast<float>(clipped.y1);
    const auto x2 = static_cast<float>(clipped.x2);
    const auto y2 = static_cast<float>(clipped.y2);
    // Corners go top-left, top-right, bottom-right, bottom-left, and GL interpolates the colours
    // between them into a gradient.
    glBegin(GL_QUADS);
    sendColor(topLeft);
    glVertex2f(x1, y1);
    sendColor(topRight);
    glVertex2f(x2, y1);
    sendColor(bottomRight);
    glVertex2f(x2, y2);
    sendColor(bottomLeft);
    glVertex2f(x1, y2);
    glEnd();
}

void COpenGLDriver::draw2DLine(const vector2d& start, const vector2d& end, color lineColor) {
    setRenderStates2DMode();
    // As for rectangles, texturing is off on every unit, so the line takes lineColor alone.
    disableTextures(0);
    glBegin(GL_LINES);
    sendColor(lineColor);
    // The offset is added to the coordinates here, so both ends land at pixel centres.
    glVertex2f(start.x + kPixelOffset, start.y + kPixelOffset);
    glVertex2f(end.x + kPixelOffset, end.y + kPixelOffset);
    glEnd();
}

void COpenGLDriver::drawPixel(uint32_t x, uint32_t y, color pixelColor) {
    const dimension2du& target = getCurrentRenderTargetSize();
    // The coordinates are unsigned, so only the far edges are compared with the target size.
    if (x > target.width || y > target.height) return;
    setRenderStates2DMode();
    disableTextures(0);
    glBegin(GL_POINTS);
    sendColor(pixelColor);
    // As with lines, the offset places the point inside pixel (x, y).
    glVertex2f(static_cast<float>(x) + kPixelOffset, static_cast<float>(y) + kPixelOffset);
    glEnd();
}

}  // namespace vyk
