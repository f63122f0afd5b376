#pragma once

#include <filesystem>
#include <string>

#include "tests/support/TempDir.h"

namespace vyk::test {

// Sends the process log to a file of its own and reads it back as narrow text.
class LogFileCapture {
public:
    LogFileCapture();
    // Everything logged since construction; characters outside ASCII read as '?'.
    std::string text() const;
    bool contains(const std::string& line) const { return text().find(line) != std::string::npos; }
    // Any log file the engine wrote (UTF-16), read the same way.
    static std::string readLogFile(const std::filesystem::path& file);

private:
    TempDir m_dir;
    std::filesystem::path m_path;
};

}  // namespace vyk::test
