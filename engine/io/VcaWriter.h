#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Array.h"
#include "engine/core/String.h"

namespace vyk {

// One file to store in a .vca archive. The bytes stay the caller's; they must outlive the call.
struct VcaWriterEntry {
    // 8-bit name, stored as it stands (case and separators kept).
    string name;
    const uint8_t* data = nullptr;
    uint32_t size = 0;
};

// Builds a whole .vca archive in memory: the 16-byte header, the entries' data from offset 16 in
// the given order, then the directory, everything after the header scrambled with the password
// (null or empty: unscrambled). False, with one error line, for an empty, over-long or repeated
// name, or when the archive would not fit in a 2 GiB stream.
bool buildVcaArchive(const array<VcaWriterEntry>& entries, const char* password,
                     std::vector<uint8_t>& image);

// Writes the same archive to path without ever leaving a partial file there: the bytes go to a
// temporary file in the same folder, which is flushed to disk and then renamed over path. Any
// failure (including a short write or a failed close) removes the temporary file, logs one error
// line naming path and returns false. The password is never logged.
bool writeVcaArchive(const stringw& path, const array<VcaWriterEntry>& entries,
                     const char* password);

}  // namespace vyk
