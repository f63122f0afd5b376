#pragma once

// A file's bytes as they are on disk (empty when it cannot be read), to compare built files.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace vyk::test {

inline std::string readWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace vyk::test
