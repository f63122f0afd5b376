#pragma once

#include <cstdint>

#include "engine/core/Array.h"
#include "engine/core/String.h"
#include "engine/io/ReadFile.h"
#include "engine/io/WriteFile.h"

namespace vyk {

// A growable in-memory file made of fixed-size blocks, written through IWriteFile and read back
// through IReadFile. Growing adds blocks, so earlier data never moves. The size is the largest
// position written so far and never exceeds 2^31 - 1.
class CVirtualFile : public IReadFile, public IWriteFile {
public:
    // A block size of 0 is taken as 1.
    CVirtualFile(const stringw& fileName, uint32_t blockSize);
    ~CVirtualFile() override;
    CVirtualFile(const CVirtualFile&) = delete;
    CVirtualFile& operator=(const CVirtualFile&) = delete;

    int32_t read(void* buffer, int32_t count) override;
    // Logs an error and returns 0 when the memory for new blocks cannot be had.
    int32_t write(const void* buffer, int32_t count) override;
    // Fails, keeping the position, when the target lies outside 0..size (size itself allowed).
    bool seek(int32_t position, bool relative = false) override;
    int32_t getSize() const override;
    int32_t getPos() const override;
    const stringw& getFileName() const override;

    uint32_t getBlockCount() const;
    uint32_t getBlockSize() const;

private:
    // Copies between buffer and the blocks from m_position on, advancing it.
    void copyOut(uint8_t* buffer, int32_t count);
    void copyIn(const uint8_t* buffer, int32_t count);

    array<uint8_t*> m_blocks;
    uint32_t m_blockSize;
    int32_t m_size = 0;
    int32_t m_position = 0;
    stringw m_fileName;
};

}  // namespace vyk
