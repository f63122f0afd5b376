#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "engine/core/Utf.h"
#include "engine/io/FileSystem.h"
#include "engine/io/MemoryFile.h"

namespace vyk::test {

// Files held in memory under their UTF-8 names; everything else is the portable file system's.
class MemoryFileSystem : public CFileSystem {
public:
    IReadFile* createAndOpenFile(const stringw& name) override {
        const string narrow = toUtf8(name);
        const auto found = m_files.find(std::string(narrow.c_str(), narrow.size()));
        if (found == m_files.end()) return nullptr;
        const std::string& text = found->second;
        auto* data = new uint8_t[text.size() + 1];
        std::memcpy(data, text.data(), text.size());
        return new CMemoryFile(data, static_cast<int32_t>(text.size()), name, true);
    }

    std::map<std::string, std::string> m_files;
};

}  // namespace vyk::test
