/*
 * Implements a block-based in-memory file. Writes grow a list of separately allocated blocks, and
 * reads and writes walk those blocks through copyIn and copyOut from the shared position. The size
 * only grows, and seek keeps the position within 0..size, so reads never reach a block that was
 * not allocated.
 */
#include "engine/io/VirtualFile.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "engine/core/Logger.h"
#include "engine/core/Utf.h"

namespace vyk {

CVirtualFile::CVirtualFile(const stringw& fileName, uint32_t blockSize)
    : m_blockSize(blockSize != 0 ? blockSize : 1), m_fileName(fileName) {}

// Each block was allocated with new[] in write and is owned here.
CVirtualFile::~CVirtualFile() {
    for (uint32_t i = 0; i < m_blocks.size(); ++i)
        delete[] m_blocks[i];
}

int32_t CVirtualFile::read(void* buffer, int32_t count) {
    // A count of 0 or less, or a position at the end, gives n <= 0 and a return of 0.
    const int32_t n = std::min(count, m_size - m_position);
    if (buffer == nullptr || n <= 0) return 0;
    copyOut(static_cast<uint8_t*>(buffer), n);
    return n;
}

int32_t CVirtualFile::write(const void* buffer, int32_t count) {
    // Positions are signed 32-bit: a write that would pass 2^31 - 1 is cut there.
    const int32_t n = std::min(count, INT32_MAX - m_position);
    if (buffer == nullptr || n <= 0) return 0;

    const uint64_t end = static_cast<uint64_t>(m_position) + static_cast<uint64_t>(n);
    const uint64_t capacity = uint64_t{m_blockSize} * m_blocks.size();
    // Greater-or-equal: data that exactly fills the blocks still adds one.
    if (end >= capacity) {
        // Enough blocks to cover byte index end; e.g. with block size 4, writing 8 bytes from
        // position 0 gives end 8 and 3 blocks.
        const uint64_t wanted = end / m_blockSize + 1;
        while (m_blocks.size() < wanted) {
            auto* block = new (std::nothrow) uint8_t[m_blockSize];
            // Blocks added before the failure are kept; nothing is written and the position does
            // not move.
            if (block == nullptr) {
                string message("Not enough memory for write data in virtualFile ");
                message.append(toUtf8(m_fileName));
                getLogger()->logNarrow(message, kLogError);
                return 0;
            }
            m_blocks.push_back(block);
        }
    }

    copyIn(static_cast<const uint8_t*>(buffer), n);
    // copyIn has moved the position to the end of the write, which becomes the size when it lies
    // past the old size.
    m_size = std::max(m_size, m_position);
    return n;
}

bool CVirtualFile::seek(int32_t position, bool relative) {
    // The sum is done in 64 bits, so a relative seek cannot overflow.
    const int64_t target = int64_t{position} + (relative ? m_position : 0);
    if (target < 0 || target > m_size) return false;
    m_position = static_cast<int32_t>(target);
    return true;
}

int32_t CVirtualFile::getSize() const {
    return m_size;
}

int32_t CVirtualFile::getPos() const {
    return m_position;
}

const stringw& CVirtualFile::getFileName() const {
    return m_fileName;
}

uint32_t CVirtualFile::getBlockCount() const {
    return m_blocks.size();
}

uint32_t CVirtualFile::getBlockSize() const {
    return m_blockSize;
}

void CVirtualFile::copyOut(uint8_t* buffer, int32_t count) {
    auto remaining = static_cast<uint32_t>(count);
    while (remaining > 0) {
        const uint32_t pos = static_cast<uint32_t>(m_position);
        // Example: block size 4, position 6, count 5: 2 bytes come from block 1 at offset 2, then
        // 3 bytes from block 2 at offset 0.
        const uint32_t offset = pos % m_blockSize;
        const uint32_t piece = std::min(remaining, m_blockSize - offset);
        std::memcpy(buffer, m_blocks[pos / m_blockSize] + offset, piece);
        buffer += piece;
        remaining -= piece;
        m_position += static_cast<int32_t>(piece);
    }
}

void CVirtualFile::copyIn(const uint8_t* buffer, int32_t count) {
    auto remaining = static_cast<uint32_t>(count);
    while (remaining > 0) {
        const uint32_t pos = static_cast<uint32_t>(m_position);
        const uint32_t offset = pos % m_blockSize;
        const uint32_t piece = std::min(remaining, m_blockSize - offset);
        // The allocation in write guarantees that a block exists for every position below position
        // + count.
        std::memcpy(m_blocks[pos / m_blockSize] + offset, buffer, piece);
        buffer += piece;
        remaining -= piece;
        m_position += static_cast<int32_t>(piece);
    }
}

}  // namespace vyk
