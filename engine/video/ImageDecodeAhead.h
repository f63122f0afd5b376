#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/core/Array.h"
#include "engine/core/RefCounted.h"
#include "engine/core/String.h"

namespace vyk {

class CImage;
class CImageLoaderRegistry;
class CThread;
class IFileSystem;

// Decodes picture files on a worker thread ahead of the loads that will ask for them, so that a
// load finds the pixels ready and only the upload is left to it. The files are read on the
// calling thread (the file system is not shared with the worker); the worker only decodes, with
// its log lines dropped: a picture that fails is decoded again by the load that asks for it, which
// fails and logs as it always did. Pictures are handed out once, by the name the opened file
// reports, and never touched by the worker again. Start, take and stop from one thread; or
// start on another, and take and stop once that thread was joined. The loader registry must
// exist before start is called from any thread but the main one.
class CImageDecodeAhead : public IRefCounted {
public:
    // Files larger than this are left to the load that asks for them.
    static constexpr int32_t kMaxFileBytes = 64 * 1024 * 1024;

    CImageDecodeAhead();
    // Stops the worker (see stop).
    ~CImageDecodeAhead() override;
    CImageDecodeAhead(const CImageDecodeAhead&) = delete;
    CImageDecodeAhead& operator=(const CImageDecodeAhead&) = delete;

    // Reads each named file that opens (a name given twice is read once) and starts decoding
    // them on the worker in the order given. False when it was started before, nothing opened or
    // the worker could not start (then nothing is held).
    bool start(IFileSystem* files, const array<stringw>& names);
    // Whether a picture of this file name is queued and not yet taken.
    bool isQueued(const stringw& fileName) const;
    // The picture of the file that reports this name, waiting for the worker when it is
    // decoding it; the caller's reference. Null when the name is not queued, was taken already,
    // did not decode, or the worker has not come to it yet (the caller decodes it then, and the
    // worker skips it).
    CImage* take(const stringw& fileName);
    // Waits until the worker has been through every picture.
    void waitUntilDecoded();
    // Lets the worker finish the picture in hand, joins it and drops every picture not taken.
    void stop();

    uint32_t getQueuedCount() const { return static_cast<uint32_t>(m_jobs.size()); }
    // Pictures handed out by take.
    uint32_t getTakenCount() const { return m_taken; }

private:
    struct Job {
        stringw fileName;
        std::unique_ptr<uint8_t[]> bytes;
        int32_t size = 0;
        // Written by the worker under the lock; owned by the job until taken.
        CImage* image = nullptr;
        bool decoding = false;
        bool done = false;
        bool taken = false;
    };

    static void runWorker(void* self);
    void work();
    void workJobs();
    int32_t findJob(const stringw& fileName) const;

    // Fixed once the worker starts; the worker reads fileName, bytes and size of the job it
    // decodes and writes image and done under m_mutex.
    std::vector<Job> m_jobs;
    CImageLoaderRegistry* m_registry = nullptr;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_stopping = false;
    bool m_workerDone = false;
    uint32_t m_taken = 0;
    RefPtr<CThread> m_thread;
};

}  // namespace vyk
