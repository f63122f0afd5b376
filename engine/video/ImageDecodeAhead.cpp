/*
 * Runs the decode-ahead queue: start reads each file into a Job on the calling thread and launches
 * a worker that decodes the jobs in order, take hands one decoded picture to its caller, and stop
 * ends the worker and drops the rest. Job flags and images, m_stopping and m_workerDone are shared
 * with the worker under m_mutex; m_changed is signalled when a job finishes, the worker ends or
 * stop runs, and take and waitUntilDecoded wait on it.
 */
#include "engine/video/ImageDecodeAhead.h"

#include <new>

#include "engine/core/Logger.h"
#include "engine/core/NameRegistry.h"
#include "engine/core/Thread.h"
#include "engine/io/FileSystem.h"
#include "engine/io/MemoryFile.h"
#include "engine/io/ReadFile.h"
#include "engine/video/Image.h"
#include "engine/video/ImageLoaderRegistry.h"

namespace vyk {

namespace {

// The whole file, or null when it is empty, too large or reads short.
std::unique_ptr<uint8_t[]> readWhole(IReadFile* file, int32_t& size) {
    size = file->getSize();
    if (size <= 0 || size > CImageDecodeAhead::kMaxFileBytes) return nullptr;
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[static_cast<size_t>(size)]);
    if (!bytes || !file->seek(0, false)) return nullptr;
    int32_t done = 0;
    while (done < size) {
        const int32_t got = file->read(bytes.get() + done, size - done);
        // read may return fewer bytes than asked, so the loop continues; zero or a negative count
        // means failure and the file is skipped.
        if (got <= 0) return nullptr;
        done += got;
    }
    return bytes;
}

}  // namespace

CImageDecodeAhead::CImageDecodeAhead() = default;

CImageDecodeAhead::~CImageDecodeAhead() {
    stop();
}

int32_t CImageDecodeAhead::findJob(const stringw& fileName) const {
    for (size_t i = 0; i < m_jobs.size(); ++i) {
        if (m_jobs[i].fileName == fileName) return static_cast<int32_t>(i);
    }
    return -1;
}

bool CImageDecodeAhead::start(IFileSystem* files, const array<stringw>& names) {
    // m_stopping stays set after stop, so a stopped queue cannot be started again.
    if (files == nullptr || m_thread || !m_jobs.empty() || m_stopping) return false;
    // Made here: the registry is created on first use, which only the main thread may do.
    m_registry = getImageLoaderRegistry();
    if (m_registry == nullptr) return false;
    for (uint32_t i = 0; i < names.size(); ++i) {
        auto file = RefPtr<IReadFile>::adopt(files->createAndOpenFile(names[i]));
        if (!file || findJob(file->getFileName()) >= 0) continue;
        Job job;
        job.bytes = readWhole(file.get(), job.size);
        if (!job.bytes) continue;
        job.fileName = file->getFileName();
        m_jobs.push_back(std::move(job));
    }
    if (m_jobs.empty()) return false;
    m_thread = RefPtr<CThread>::adopt(new CThread(&CImageDecodeAhead::runWorker, this));
    if (!m_thread->start()) {
        m_thread.release();
        m_jobs.clear();
        return false;
    }
    return true;
}

void CImageDecodeAhead::runWorker(void* self) {
    static_cast<CImageDecodeAhead*>(self)->work();
}

void CImageDecodeAhead::work() {
    // m_workerDone is set below even when workJobs returned early because of stop.
    const LogMuteScope mute;
    workJobs();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_workerDone = true;
    m_changed.notify_all();
}

void CImageDecodeAhead::workJobs() {
    for (Job& job : m_jobs) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stopping) return;
            // A job the caller took is decoded by the caller and skipped here; setting decoding
            // tells take to wait for this one instead.
            if (job.taken) continue;
            job.decoding = true;
        }
        // The key stays empty: names are interned on the main thread only; the load that takes
        // the picture gives it its own.
        CImage* image = nullptr;
        {
            // Decoding runs outside the lock, so take and isQueued are not held up meanwhile.
            auto file = RefPtr<CMemoryFile>::adopt(
                new (std::nothrow) CMemoryFile(job.bytes.get(), job.size, job.fileName, false));
            if (file) image = m_registry->loadImage(file.get(), NameKey());
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        // A null image records a failed decode; take then returns null for it.
        job.bytes.reset();
        job.image = image;
        job.done = true;
        m_changed.notify_all();
    }
}

bool CImageDecodeAhead::isQueued(const stringw& fileName) const {
    const int32_t index = findJob(fileName);
    if (index < 0) return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_jobs[static_cast<size_t>(index)].taken;
}

CImage* CImageDecodeAhead::take(const stringw& fileName) {
    const int32_t index = findJob(fileName);
    if (index < 0) return nullptr;
    Job& job = m_jobs[static_cast<size_t>(index)];
    std::unique_lock<std::mutex> lock(m_mutex);
    if (job.taken) return nullptr;
    // Marked before the decoding check, under the same lock the worker tests taken with, so a job
    // not yet begun is skipped by the worker.
    job.taken = true;
    // Not reached yet: the caller decodes it sooner itself than after the pictures before it.
    if (!job.decoding) return nullptr;
    m_changed.wait(lock, [&] { return job.done || m_stopping; });
    if (!job.done) return nullptr;
    CImage* image = job.image;
    // The reference moves to the caller, so stop will not drop it.
    job.image = nullptr;
    if (image != nullptr) ++m_taken;
    return image;
}

void CImageDecodeAhead::waitUntilDecoded() {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_thread) return;
    m_changed.wait(lock, [&] { return m_workerDone || m_stopping; });
}

void CImageDecodeAhead::stop() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Wakes any waiting take or waitUntilDecoded and makes the worker return before its next
        // job.
        m_stopping = true;
        m_changed.notify_all();
    }
    if (m_thread) {
        m_thread->join();
        m_thread.release();
    }
    for (Job& job : m_jobs) {
        if (job.image != nullptr) job.image->drop();
        job.image = nullptr;
    }
    m_jobs.clear();
}

}  // namespace vyk
