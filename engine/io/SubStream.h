#pragma once

#include <cstdint>

#include "engine/core/String.h"
#include "engine/io/ReadFile.h"

namespace vyk {

// A read-only window onto the byte range [start, start + size) of a parent stream. It holds a
// reference to the parent and seeks it before every read, so windows onto one parent may be
// read in turn.
class CSubStream : public IReadFile {
public:
    // The window is clamped to 0..2^31 - 1; a null parent gives an empty window.
    CSubStream(const stringw& fileName, IReadFile* parent, int32_t start, int32_t size);
    ~CSubStream() override;
    CSubStream(const CSubStream&) = delete;
    CSubStream& operator=(const CSubStream&) = delete;

    int32_t read(void* buffer, int32_t count) override;
    // Clamps into the window; never fails.
    bool seek(int32_t position, bool relative = false) override;
    int32_t getSize() const override;
    int32_t getPos() const override;
    const stringw& getFileName() const override;

private:
    stringw m_fileName;
    int32_t m_start = 0;
    int32_t m_end = 0;
    int32_t m_position = 0;
    IReadFile* m_parent = nullptr;
};

// Never null; the new window has one reference.
CSubStream* createSubStream(const stringw& fileName, IReadFile* parent, int32_t start,
                            int32_t size);

}  // namespace vyk
