#pragma once

#include <cstdint>

#include "engine/core/RefCounted.h"
#include "engine/core/String.h"

namespace vyk {

// A readable byte stream. Positions and sizes are signed 32-bit byte counts. IRefCounted is a
// virtual base so that a stream implementing both IReadFile and IWriteFile has one count.
class IReadFile : public virtual IRefCounted {
public:
    // Copies up to count bytes from the current position, advances by the number copied and
    // returns it: 0 at the end, on failure or for a count of 0 or less.
    virtual int32_t read(void* buffer, int32_t count) = 0;
    // Moves to position (absolute), or by position when relative is true.
    virtual bool seek(int32_t position, bool relative = false) = 0;
    virtual int32_t getSize() const = 0;
    virtual int32_t getPos() const = 0;
    // The name the stream was created with.
    virtual const stringw& getFileName() const = 0;
};

}  // namespace vyk
