#pragma once

#include <cstdint>

#include "engine/core/Array.h"
#include "engine/core/RefCounted.h"
#include "engine/core/String.h"

namespace vyk {

class IReadFile;
class IFileArchive;

// Where one file's bytes lie inside its archive. Archive kinds that keep more per file (zip)
// extend it; getEntry hands out this common part.
struct FileArchiveEntry {
    // The complete name inside the archive, folders included, exactly as stored.
    stringw name;
    // Position of the first data byte in the archive stream.
    uint32_t dataOffset = 0;
    // Bytes the entry occupies in the archive stream (for zip: the compressed size).
    uint32_t dataSize = 0;

    // Names order as unsigned 16-bit characters, a proper prefix first.
    bool operator<(const FileArchiveEntry& other) const { return name.less(other.name); }
};

// Binary search over entries sorted by name; the index of the exact match or -1.
template <typename Entry>
int32_t findSortedEntry(const array<Entry>& entries, const stringw& name) {
    uint32_t low = 0;
    uint32_t high = entries.size();
    while (low < high) {
        const uint32_t middle = low + (high - low) / 2;
        const stringw& candidate = entries[middle].name;
        if (candidate.less(name)) {
            low = middle + 1;
        } else if (name.less(candidate)) {
            high = middle;
        } else {
            return static_cast<int32_t>(middle);
        }
    }
    return -1;
}

// Recognises one kind of archive and creates readers for it. Passwords are narrow
// zero-terminated strings and may be null.
class IArchiveLoader : public IRefCounted {
public:
    // Looks at the content from the stream's current position; the caller rewinds afterwards.
    virtual bool canLoadFile(IReadFile* file) = 0;
    virtual bool canLoadName(const stringw& name) const = 0;
    // Each returns a new archive with one reference, or null.
    virtual IFileArchive* createArchiveFromFile(IReadFile* file, const char* password) = 0;
    virtual IFileArchive* createArchiveFromName(const stringw& name, const char* password) = 0;
};

// A mounted collection of named files. Streams it opens are new, with one reference for the
// caller.
class IFileArchive : public IRefCounted {
public:
    // The archive's own path with every '\\' turned into '/'.
    virtual const stringw& getArchivePath() const = 0;
    // "mount", "zip" or "vca".
    virtual const stringw& getArchiveType() const = 0;
    virtual uint32_t getFileCount() const = 0;
    virtual IReadFile* openFileByIndex(uint32_t index) = 0;
    virtual IReadFile* openFile(const stringw& name) = 0;
    // Names match exactly (case and separators); -1 when absent.
    virtual int32_t findFile(const stringw& name) = 0;
    // Null when the index is out of range. The record belongs to the archive.
    virtual const FileArchiveEntry* getEntry(uint32_t index) const = 0;
};

}  // namespace vyk
