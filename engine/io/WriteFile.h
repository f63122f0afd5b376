#pragma once

#include <cstdint>

#include "engine/core/RefCounted.h"
#include "engine/core/String.h"

namespace vyk {

// A writable byte stream. Positions are signed 32-bit byte counts. IRefCounted is a virtual base
// so that a stream implementing both IReadFile and IWriteFile has one count.
class IWriteFile : public virtual IRefCounted {
public:
    // Returns the number of bytes written (0 for a count of 0 or less, or on failure).
    virtual int32_t write(const void* buffer, int32_t count) = 0;
    virtual bool seek(int32_t position, bool relative = false) = 0;
    virtual int32_t getPos() const = 0;
    virtual const stringw& getFileName() const = 0;
};

}  // namespace vyk
