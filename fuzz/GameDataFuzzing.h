#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/core/RefCounted.h"
#include "engine/io/MemoryFile.h"
#include "engine/io/XMLReader.h"

namespace fuzzing {

inline void check(bool condition) {
    if (!condition) std::abort();
}

// A reader over a block of exactly the input's size, so that any over-read is reported.
inline vyk::RefPtr<vyk::CXMLReader> readerOver(const uint8_t* data, size_t size) {
    auto* block = new uint8_t[size == 0 ? 1 : size];
    if (size > 0) std::memcpy(block, data, size);
    auto* file = new vyk::CMemoryFile(block, static_cast<int32_t>(size), u"fuzz.xml", true);
    auto reader = vyk::RefPtr<vyk::CXMLReader>::adopt(new vyk::CXMLReader(file));
    file->drop();
    return reader;
}

}  // namespace fuzzing
