#pragma once

#include <thread>

#include "engine/core/Array.h"
#include "engine/core/RefCounted.h"
#include "engine/core/String.h"

namespace vyk {
class CImageDecodeAhead;
class IFileSystem;
}  // namespace vyk

namespace velmora {

// The pictures the first frame shows (the logos scene's and the first logo's), read and decoded
// on a thread while the main thread waits for the window and its OpenGL context. The
// application's file system is mounted only after the video mode and is not shared between
// threads, so the thread mounts the same folders and archive, in the same order, on a file
// system of its own: a file opens there under the name it has in the application's. Nothing the
// thread does is logged; a mount, list or picture that fails there fails again where the
// start-up meets it, and is reported there as it always was.
class GFirstFrameAhead {
public:
    GFirstFrameAhead() = default;
    // Joins the thread.
    ~GFirstFrameAhead();
    GFirstFrameAhead(const GFirstFrameAhead&) = delete;
    GFirstFrameAhead& operator=(const GFirstFrameAhead&) = delete;

    // Starts the thread on these content folders and archives, mounted in this order; the
    // archive password is resolved there. Once.
    void start(const vyk::array<vyk::stringw>& mounts);
    // Joins the thread: the decoder of the pictures that opened (decoding or done), or null.
    vyk::RefPtr<vyk::CImageDecodeAhead> finish();

    // The pictures of the first frame, in the order the start-up loads them: those the logos
    // scene names, then the first logo of the logos list.
    static vyk::array<vyk::stringw> listPictures(vyk::IFileSystem* files);

private:
    void run(vyk::array<vyk::stringw> mounts);

    std::thread m_thread;
    // Written by the thread, read after joining it.
    vyk::RefPtr<vyk::CImageDecodeAhead> m_decoder;
};

}  // namespace velmora
