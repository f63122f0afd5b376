/*
 * Implements the fixed-size memory stream: read and write copy between the caller's buffer and the
 * block at one shared position, each clamped to the bytes left before the size, and seek moves
 * that position within 0..size.
 */
#include "engine/io/MemoryFile.h"

#include <algorithm>
#include <cstring>

namespace vyk {

// A null block forces the size to 0, so reads and writes never touch it; a negative size also
// becomes 0.
CMemoryFile::CMemoryFile(void* data, int32_t size, const stringw& fileName,
                         bool deleteDataWhenDropped)
    : m_data(data),
      m_size(data != nullptr ? std::max(size, 0) : 0),
      m_fileName(fileName),
      m_deleteDataWhenDropped(deleteDataWhenDropped) {}

CMemoryFile::~CMemoryFile() {
    if (m_deleteDataWhenDropped) delete[] static_cast<uint8_t*>(m_data);
}

int32_t CMemoryFile::read(void* buffer, int32_t count) {
    // Clamped to the bytes left, e.g. size 10, position 8 and count 5 copy 2; a count of 0 or less
    // makes n non-positive and copies nothing.
    const int32_t n = std::min(count, m_size - m_position);
    if (buffer == nullptr || n <= 0) return 0;
    std::memcpy(buffer, static_cast<const uint8_t*>(m_data) + m_position, static_cast<size_t>(n));
    m_position += n;
    return n;
}

int32_t CMemoryFile::write(const void* buffer, int32_t count) {
    const int32_t n = std::min(count, m_size - m_position);
    if (buffer == nullptr || n <= 0) return 0;
    std::memcpy(static_cast<uint8_t*>(m_data) + m_position, buffer, static_cast<size_t>(n));
    m_position += n;
    return n;
}

bool CMemoryFile::seek(int32_t position, bool relative) {
    // Summed in 64 bits so a relative move near the 32-bit limit cannot overflow before the range
    // test.
    const int64_t target = int64_t{position} + (relative ? m_position : 0);
    if (target < 0 || target > m_size) return false;
    m_position = static_cast<int32_t>(target);
    return true;
}

int32_t CMemoryFile::getSize() const {
    return m_size;
}

int32_t CMemoryFile::getPos() const {
    return m_position;
}

const stringw& CMemoryFile::getFileName() const {
    return m_fileName;
}

}  // namespace vyk
