#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>

#include "engine/core/Array.h"
#include "engine/core/Mutex.h"
#include "engine/core/RefCounted.h"
#include "engine/core/String.h"

namespace vyk {

constexpr int32_t kLogDebug = 0;
constexpr int32_t kLogInformation = 1;
constexpr int32_t kLogWarning = 2;
constexpr int32_t kLogError = 3;

// The process-wide log: a UTF-16LE file with a byte-order mark and a banner per opening, one
// line per message ended by a carriage return (no line feed), and a UTF-8 copy of every line on
// standard output. Messages below the level threshold are dropped.
class CLogger : public IRefCounted {
public:
    // Threshold kLogInformation, no file. The singleton comes from getLogger(); an object made
    // here directly is independent of it.
    CLogger();
    ~CLogger() override;
    CLogger(const CLogger&) = delete;
    CLogger& operator=(const CLogger&) = delete;

    // Closes the current file, then opens path (truncating unless append) and writes the
    // byte-order mark and the banner. False when the file cannot be opened: lines then reach only
    // standard output.
    bool openFile(const stringw& path, bool append);
    // Levels of 4 and above are ignored.
    void setLogLevel(int32_t level);
    int32_t getLogLevel() const;

    void write(const stringw& message, int32_t level);
    // Widens each byte to one 16-bit character.
    void logNarrow(const char* message, int32_t level);
    void logNarrow(const string& message, int32_t level);
    void logWide(const char16_t* message, int32_t level);

    // Closes the file; later lines reach standard output only. The process-wide logger is closed
    // this way at exit instead of being freed (see getLogger).
    void closeFile();

private:
    friend void retireLogger(CLogger* logger);

    void writeBanner();
    void writeToFile(const stringw& text);

    // Read without the lock by every writer.
    std::atomic<int32_t> m_level{kLogInformation};
    std::FILE* m_file = nullptr;
    RefPtr<CMutex> m_mutex;
    // Chains the loggers retired at exit.
    CLogger* m_nextRetired = nullptr;
};

// A message a LogMuteScope held back, to be written later by its owner.
struct HeldLogLine {
    stringw message;
    int32_t level = 0;
};

// While one lives, every message the calling thread writes, on any logger, is kept in the list
// given, or dropped without one; other threads log as ever. For work done ahead on a worker
// thread: its owner writes the kept lines where the work was asked for, so the log reads as if
// it had been done there.
class LogMuteScope {
public:
    explicit LogMuteScope(array<HeldLogLine>* keep = nullptr);
    ~LogMuteScope();
    LogMuteScope(const LogMuteScope&) = delete;
    LogMuteScope& operator=(const LogMuteScope&) = delete;

    static bool isCallingThreadMuted();

private:
    array<HeldLogLine>* m_previousKeep;
};

// The singleton, created on first use (again after its exit handler ran). The exit handler
// closes its file but never frees it: another thread (the audio driver's) may still be writing
// through the pointer it got, and then reaches standard output, not freed memory.
CLogger* getLogger();
// The exit handler's work: closes the logger's file and keeps it alive for the rest of the run.
void retireLogger(CLogger* logger);

}  // namespace vyk
