/*
 * Creates a uniquely named folder with mkdtemp and deletes it recursively on destruction, ignoring
 * removal errors.
 */
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>

namespace vyk::test {

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vyk-test-XXXXXX").string();
    // mkdtemp replaces XXXXXX in place, so afterwards tmpl holds the created path.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    m_path = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

}  // namespace vyk::test
