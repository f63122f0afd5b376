#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>

#include "engine/video/PixelFormat.h"

namespace vyk {

// How pixels of one image format travel to and from the GL.
struct GLUploadFormat {
    GLint internalFormat = GL_RGBA;
    GLenum pixelFormat = GL_BGRA;
    GLenum pixelType = GL_UNSIGNED_BYTE;
};

// The GL formats whose memory layout is exactly the CImage layout of format (0 to 4, A8).
// glVersion is the extension set's (1.2 is 102): packed 32-bit pixels need 1.2. False, with out
// left at RGBA, BGRA, unsigned byte, for any other format.
bool getGLUploadFormat(PixelFormat format, uint16_t glVersion, GLUploadFormat* out);

// Turns the first rows rows upside down (row i swaps with row rows - 1 - i); the rows after
// them stay.
void flipRows(uint8_t* data, int32_t pitch, int32_t rows);

// Binds a texture on the active unit for its lifetime and then puts the previous one back,
// so the driver's record of the bound textures stays true.
class ScopedTextureBinding {
public:
    explicit ScopedTextureBinding(GLuint texture);
    ~ScopedTextureBinding();
    ScopedTextureBinding(const ScopedTextureBinding&) = delete;
    ScopedTextureBinding& operator=(const ScopedTextureBinding&) = delete;

private:
    GLint m_previous = 0;
};

// Reads from another colour buffer for its lifetime.
class ScopedReadBuffer {
public:
    explicit ScopedReadBuffer(GLenum buffer);
    ~ScopedReadBuffer();
    ScopedReadBuffer(const ScopedReadBuffer&) = delete;
    ScopedReadBuffer& operator=(const ScopedReadBuffer&) = delete;

private:
    GLint m_previous = 0;
};

// Sets one integer pixel-store parameter for its lifetime (when active) and then restores it.
class ScopedPixelStore {
public:
    ScopedPixelStore(GLenum parameter, GLint value, bool active = true);
    ~ScopedPixelStore();
    ScopedPixelStore(const ScopedPixelStore&) = delete;
    ScopedPixelStore& operator=(const ScopedPixelStore&) = delete;

private:
    GLenum m_parameter;
    GLint m_previous = 0;
    bool m_active;
};

}  // namespace vyk
