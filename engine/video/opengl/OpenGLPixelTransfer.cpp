/*
 * Helpers for moving pixels between images and the GL. A table maps engine pixel formats to GL
 * upload formats, a function flips image rows vertically in place, and guards change one piece of
 * GL state for a scope. Each guard reads the current value before changing it and reapplies that
 * value in its destructor, so nested guards unwind in reverse order.
 */
#include "engine/video/opengl/OpenGLPixelTransfer.h"

#include <cstring>
#include <vector>

namespace vyk {

bool getGLUploadFormat(PixelFormat format, uint16_t glVersion, GLUploadFormat* out) {
    switch (format) {
        case A1R5G5B5:
            *out = {GL_RGBA, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV};
            return true;
        case A4R4G4B4:
            *out = {GL_RGBA, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV};
            return true;
        case R5G6B5:
            // Red in the top bits. The 5-6-5 types only combine with RGB, so this is the
            // valid spelling of BGR with the reversed type.
            *out = {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
            return true;
        case R8G8B8:
            *out = {GL_RGB, GL_RGB, GL_UNSIGNED_BYTE};
            return true;
        case A8R8G8B8:
            // On little-endian machines both read the u32 0xAARRGGBB.
            *out = {GL_RGBA, GL_BGRA,
                    glVersion > 101 ? static_cast<GLenum>(GL_UNSIGNED_INT_8_8_8_8_REV)
                                    : static_cast<GLenum>(GL_UNSIGNED_BYTE)};
            return true;
        case A8:
            // Sampled as white with this alpha through the texture's swizzle
            // (COpenGLTexture::uploadTexture).
            *out = {GL_ALPHA8, GL_ALPHA, GL_UNSIGNED_BYTE};
            return true;
        // Unsupported formats report false after resetting out to the struct's defaults.
        default:
            *out = GLUploadFormat{};
            return false;
    }
}

// Rows are swapped in pairs through a one-row buffer. With 5 rows, row 0 swaps with 4 and row 1
// with 3, while row 2 stays. Null data, a non-positive pitch or fewer than two rows leave memory
// untouched.
void flipRows(uint8_t* data, int32_t pitch, int32_t rows) {
    if (data == nullptr || pitch <= 0 || rows < 2) return;
    const auto rowBytes = static_cast<size_t>(pitch);
    std::vector<uint8_t> row(rowBytes);
    for (int32_t i = 0; i < rows / 2; ++i) {
        uint8_t* top = data + static_cast<size_t>(i) * rowBytes;
        uint8_t* bottom = data + static_cast<size_t>(rows - 1 - i) * rowBytes;
        std::memcpy(row.data(), top, rowBytes);
        std::memcpy(top, bottom, rowBytes);
        std::memcpy(bottom, row.data(), rowBytes);
    }
}

ScopedTextureBinding::ScopedTextureBinding(GLuint texture) {
    // Saves the 2D binding of the active unit; the destructor restores it on whichever unit is
    // active at that point.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &m_previous);
    glBindTexture(GL_TEXTURE_2D, texture);
}

ScopedTextureBinding::~ScopedTextureBinding() {
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(m_previous));
}

ScopedReadBuffer::ScopedReadBuffer(GLenum buffer) {
    glGetIntegerv(GL_READ_BUFFER, &m_previous);
    glReadBuffer(buffer);
}

ScopedReadBuffer::~ScopedReadBuffer() {
    glReadBuffer(static_cast<GLenum>(m_previous));
}

ScopedPixelStore::ScopedPixelStore(GLenum parameter, GLint value, bool active)
    : m_parameter(parameter), m_active(active) {
    // Only an active guard queries and sets the parameter, and only an active guard restores it in
    // the destructor.
    if (!m_active) return;
    glGetIntegerv(parameter, &m_previous);
    glPixelStorei(parameter, value);
}

ScopedPixelStore::~ScopedPixelStore() {
    if (m_active) glPixelStorei(m_parameter, m_previous);
}

}  // namespace vyk
