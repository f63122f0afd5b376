#pragma once

#include <cstdint>

#include "engine/core/RefCounted.h"

namespace vyk {

// The pixel format and context an OpenGL driver asks for. The window is made with this format
// (on X11 the visual is fixed when the window is made), and the context is a compatibility
// profile of the given version.
struct GLContextAttributes {
    int32_t redBits = 8;
    int32_t greenBits = 8;
    int32_t blueBits = 8;
    int32_t alphaBits = 0;
    int32_t depthBits = 16;
    int32_t stencilBits = 0;
    int32_t multisampleSamples = 0;  // 0: no multisampling
    bool doubleBuffer = true;
    int32_t majorVersion = 2;
    int32_t minorVersion = 1;

    bool operator==(const GLContextAttributes& other) const = default;
};

// An OpenGL context bound to the backend's window. It keeps its backend alive; once the window
// is gone (or was made again), the operations that need it answer false.
class IGLContext : public IRefCounted {
public:
    virtual bool makeCurrent() = 0;
    // 0 off, 1 wait for the vertical retrace, -1 adaptive. Needs the context to be current.
    virtual bool setSwapInterval(int32_t interval) = 0;
    virtual bool swapBuffers() = 0;
    // Null when the function is unknown. A pointer may be non-null even when its extension is
    // missing: check isExtensionSupported before using an extension's functions.
    virtual void* getProcAddress(const char* name) = 0;
    // Needs the context to be current.
    virtual bool isExtensionSupported(const char* name) = 0;
    // The drawable in pixels; false when the window is gone.
    virtual bool getDrawableSize(int32_t* width, int32_t* height) = 0;
    // What was asked for when the context was made.
    virtual const GLContextAttributes& getAttributes() const = 0;
};

}  // namespace vyk
