#pragma once

#include <cstdint>

#include "engine/core/String.h"
#include "engine/io/ReadFile.h"
#include "engine/io/WriteFile.h"

namespace vyk {

// A stream over one caller-supplied memory block of fixed size; both interfaces address the same
// block. Writes never grow it. When deleteDataWhenDropped is true the block must come from
// new[] of a byte type and is freed (delete[]) with the stream; otherwise it stays the caller's.
class CMemoryFile : public IReadFile, public IWriteFile {
public:
    CMemoryFile(void* data, int32_t size, const stringw& fileName, bool deleteDataWhenDropped);
    ~CMemoryFile() override;
    CMemoryFile(const CMemoryFile&) = delete;
    CMemoryFile& operator=(const CMemoryFile&) = delete;

    int32_t read(void* buffer, int32_t count) override;
    int32_t write(const void* buffer, int32_t count) override;
    // Fails, keeping the position, when the target lies outside 0..size (size itself allowed).
    bool seek(int32_t position, bool relative = false) override;
    int32_t getSize() const override;
    int32_t getPos() const override;
    const stringw& getFileName() const override;

private:
    void* m_data;
    int32_t m_size;
    int32_t m_position = 0;
    stringw m_fileName;
    bool m_deleteDataWhenDropped;
};

}  // namespace vyk
