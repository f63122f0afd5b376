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

private:
    TempDir m_dir;
    std::filesystem::path m_path;
};

}  // namespace vyk::test
