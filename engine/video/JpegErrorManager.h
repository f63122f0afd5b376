#pragma once

// jpeglib.h needs FILE and size_t declared before it, and jerror.h comes after it.
#include <cstdio>

#include <jpeglib.h>

#include <jerror.h>

#include <csetjmp>

namespace vyk {

// The library's standard error manager with its two exits replaced: every message (warnings
// too) is logged as "JPEG FATAL ERROR: " plus the library's text, and a fatal error jumps back
// to jumpBack instead of ending the process. Whoever installs it sets jumpBack with setjmp
// before the first library call.
struct JpegErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jumpBack;
    // When set, logged in place of the library's text for the next message (errors the codec
    // raises itself).
    const char* ownMessage;
};

jpeg_error_mgr* initJpegErrorManager(JpegErrorManager* manager);

// Logs text through the manager's message output and jumps back.
[[noreturn]] void raiseJpegError(j_common_ptr cinfo, const char* text);

}  // namespace vyk
