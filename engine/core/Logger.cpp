#include "engine/core/Logger.h"

#include <ctime>
#include <string>

#include "engine/core/Singleton.h"
#include "engine/core/Utf.h"

namespace vyk {

namespace {

const char* const kPrefixes[] = {"DBG: ", "INF: ", "WRN: ", "ERR: "};
constexpr int32_t kLevelCount = 4;

constexpr char16_t kByteOrderMark = 0xFEFF;
constexpr char16_t kCarriageReturn = 13;
const char* const kRule = "---------------------------------------------------------------";

// Levels outside 0..3 would index past the prefix table; they count as the nearest level.
int32_t clampLevel(int32_t level) {
    if (level < kLogDebug) return kLogDebug;
    if (level > kLogError) return kLogError;
    return level;
}

thread_local int32_t t_muteDepth = 0;
thread_local array<HeldLogLine>* t_keep = nullptr;

}  // namespace

LogMuteScope::LogMuteScope(array<HeldLogLine>* keep) : m_previousKeep(t_keep) {
    ++t_muteDepth;
    t_keep = keep;
}

LogMuteScope::~LogMuteScope() {
    --t_muteDepth;
    t_keep = m_previousKeep;
}

bool LogMuteScope::isCallingThreadMuted() {
    return t_muteDepth > 0;
}

CLogger::CLogger() {
    m_mutex.assignRaw(new CMutex());
}

CLogger::~CLogger() {
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    m_mutex.release();
    HeapSingleton<CLogger>::forget(this);
}

bool CLogger::openFile(const stringw& path, bool append) {
    MutexGuard guard(*m_mutex);
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    m_file = std::fopen(toUtf8(path).c_str(), append ? "ab" : "wb");
    if (!m_file) return false;
    std::setvbuf(m_file, nullptr, _IONBF, 0);

    stringw bom;
    bom.appendChar(kByteOrderMark);
    writeToFile(bom);
    writeBanner();
    return true;
}

void CLogger::setLogLevel(int32_t level) {
    if (level < kLevelCount) m_level.store(level, std::memory_order_relaxed);
}

int32_t CLogger::getLogLevel() const {
    return m_level.load(std::memory_order_relaxed);
}

void CLogger::write(const stringw& message, int32_t level) {
    if (t_muteDepth > 0) {
        if (t_keep != nullptr) t_keep->push_back(HeldLogLine{message, level});
        return;
    }
    level = clampLevel(level);
    if (level < getLogLevel()) return;

    stringw line(kPrefixes[level]);
    line.append(message);
    line.appendChar(kCarriageReturn);

    // One call per line, so lines from several threads do not mix on the console. The text is
    // written as data, never used as a format.
    string console = toUtf8(line);
    console.appendChar('\n');
    std::fwrite(console.c_str(), 1, console.size(), stdout);

    // The file pointer is read under the lock too: openFile may be closing it on another thread.
    MutexGuard guard(*m_mutex);
    if (m_file) writeToFile(line);
}

void CLogger::logNarrow(const char* message, int32_t level) {
    stringw wide;
    wide.assignFromNarrow(message);
    write(wide, level);
}

void CLogger::logNarrow(const string& message, int32_t level) {
    stringw wide;
    wide.assignFromNarrow(message.c_str(), static_cast<int32_t>(message.size()));
    write(wide, level);
}

void CLogger::logWide(const char16_t* message, int32_t level) {
    stringw wide;
    wide.assign(message);
    write(wide, level);
}

void CLogger::writeBanner() {
    char dateText[32] = "";
    char timeText[32] = "";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    if (localtime_s(&local, &now) == 0) {
#else
    if (localtime_r(&now, &local)) {
#endif
        std::strftime(dateText, sizeof(dateText), "%m/%d/%y", &local);
        std::strftime(timeText, sizeof(timeText), "%H:%M:%S", &local);
    }

    string banner("\r");
    banner.appendChars(kRule);
    banner.appendChars("\rLogging started, ");
    banner.appendChars(dateText);
    banner.appendChars(" ");
    banner.appendChars(timeText);
    banner.appendChars("\r");
    banner.appendChars(kRule);
    banner.appendChars("\r");

    stringw wide;
    wide.assignFromNarrow(banner.c_str());
    writeToFile(wide);
}

// Caller holds m_mutex and m_file is open. Always little-endian, whatever the host order.
void CLogger::writeToFile(const stringw& text) {
    std::string bytes;
    bytes.reserve(static_cast<size_t>(text.size()) * 2);
    for (uint32_t i = 0; i < text.size(); ++i) {
        bytes.push_back(static_cast<char>(text[i] & 0xFF));
        bytes.push_back(static_cast<char>(text[i] >> 8));
    }
    // The stream is unbuffered: one write per line, flushed for good measure.
    std::fwrite(bytes.data(), 1, bytes.size(), m_file);
    std::fflush(m_file);
}

void CLogger::closeFile() {
    MutexGuard guard(*m_mutex);
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
}

namespace {

// Retired loggers stay reachable from here until the process ends.
CLogger* g_retiredLoggers = nullptr;

}  // namespace

void retireLogger(CLogger* logger) {
    logger->closeFile();
    // Called under the singleton lock, the only writer of the chain.
    logger->m_nextRetired = g_retiredLoggers;
    g_retiredLoggers = logger;
}

CLogger* getLogger() {
    if (CLogger* logger = HeapSingleton<CLogger>::peek()) return logger;
    CLogger* logger = HeapSingleton<CLogger>::get();
    HeapSingleton<CLogger>::setDeleteFunction(&retireLogger);
    return logger;
}

}  // namespace vyk
