/*
 * Points the engine logger at a file in a private temporary folder and decodes that UTF-16LE file
 * back to narrow text, one character per 16-bit unit.
 */
#include "tests/support/LogFileCapture.h"

#include <fstream>
#include <iterator>

#include "engine/core/Logger.h"
#include "engine/core/Utf.h"

namespace vyk::test {

// m_dir is declared before m_path, so the folder exists when the path is built from it.
LogFileCapture::LogFileCapture() : m_path(m_dir / "capture.log") {
    getLogger()->openFile(fromUtf8(string(m_path.c_str())), false);
}

std::string LogFileCapture::text() const {
    return readLogFile(m_path);
}

std::string LogFileCapture::readLogFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // UTF-16LE; the texts looked for are ASCII.
    std::string result;
    // A trailing odd byte is dropped; bytes 41 00 give 'A', and any unit of 0x80 or more gives
    // '?'.
    for (size_t i = 0; i + 1 < raw.size(); i += 2) {
        const unsigned unit =
            static_cast<unsigned char>(raw[i]) | static_cast<unsigned char>(raw[i + 1]) << 8;
        result.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
    }
    return result;
}

}  // namespace vyk::test
