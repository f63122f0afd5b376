/*
 * Turns a list of caller-owned entries into a .vca archive, either as an in-memory image or as a
 * file on disk. Both paths first run planLayout, which checks every name and size and works out
 * where the directory starts. They then run emitArchive, which produces the header, the scrambled
 * data and the scrambled directory in file order and hands each piece to a sink. The in-memory
 * sink appends to a vector. The file sink writes to a temporary file, which is synced and renamed
 * over the target only once every byte has been written.
 */
#include "engine/io/VcaWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/core/Logger.h"
#include "engine/core/Utf.h"
#include "engine/io/VcaArchive.h"

namespace vyk {

namespace {

// Archives are read through streams whose positions are signed 32-bit.
constexpr uint64_t kMaxArchiveSize = 0x7FFFFFFF;
// Data is scrambled through a 64 KiB copy, so the caller's bytes are never modified and memory use
// stays bounded for large entries.
constexpr size_t kChunkSize = 64 * 1024;

// Result of planLayout: where the directory starts and how many bytes it takes.
struct Layout {
    uint32_t directoryOffset = 0;
    uint32_t directorySize = 0;
};

void logFailure(const stringw& path, const char* reason) {
    stringw message("Could not write archive: ");
    message.append(path);
    message.append(stringw(" ("));
    message.append(fromUtf8(reason, static_cast<uint32_t>(std::strlen(reason))));
    message.appendChar(u')');
    getLogger()->write(message, kLogError);
}

// Orders names by their bytes as unsigned values, with a shorter name before any longer name it
// prefixes; e.g. "ab" < "abc" < "b".
bool nameLess(const string* a, const string* b) {
    const int order = std::memcmp(a->c_str(), b->c_str(), std::min(a->size(), b->size()));
    return order != 0 ? order < 0 : a->size() < b->size();
}

// Checks the names and sizes and places the directory after the data. Null on success, else
// the reason.
const char* planLayout(const array<VcaWriterEntry>& entries, Layout& layout) {
    uint64_t dataEnd = kVcaHeaderSize;
    uint64_t directorySize = 0;
    std::vector<const string*> names;
    names.reserve(entries.size());
    for (const VcaWriterEntry& entry : entries) {
        if (entry.name.empty()) return "empty entry name";
        if (entry.name.size() > 0xFFFF) return "entry name longer than 65535 bytes";
        if (entry.size > 0 && entry.data == nullptr) return "entry without data";
        dataEnd += entry.size;
        directorySize += kVcaRecordFixedSize + entry.name.size();
        // Checked after each entry with 64-bit sums, so the total cannot wrap before the limit is
        // seen. Example: entries "a" of 100 bytes and "bc" of 20 give dataEnd 136 and
        // directorySize 11 + 12 = 23, so the directory starts at 136.
        if (dataEnd + directorySize > kMaxArchiveSize) return "archive larger than 2 GiB";
        names.push_back(&entry.name);
    }
    // Only pointers are sorted, to find repeats; the entries keep their given order in the file.
    std::sort(names.begin(), names.end(), nameLess);
    for (size_t i = 1; i < names.size(); ++i) {
        // After sorting, a neighbour that is not strictly less is an equal name.
        if (!nameLess(names[i - 1], names[i])) return "repeated entry name";
    }
    layout.directoryOffset = static_cast<uint32_t>(dataEnd);
    layout.directorySize = static_cast<uint32_t>(directorySize);
    return nullptr;
}

void putU16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void putU32(uint8_t* out, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Hands the archive's bytes, in file order and already scrambled, to sink (bool (const uint8_t*,
// size_t)). Stops at the first false.
template <class Sink>
bool emitArchive(const array<VcaWriterEntry>& entries, const Layout& layout, const string& password,
                 Sink&& sink) {
    // The reserved bytes stay zero, and the header is written unscrambled.
    uint8_t header[kVcaHeaderSize] = {};
    putU32(header, kVcaMagic);
    putU32(header + 4, layout.directoryOffset);
    putU32(header + 8, entries.size());
    if (!sink(header, sizeof(header))) return false;

    std::vector<uint8_t> chunk(kChunkSize);
    // Key index 0 belongs to file position 16, the first byte after the header, and it runs on
    // across entries without restarting.
    uint32_t keyIndex = 0;
    // Offset recorded in each directory record; it advances by each entry's size, matching the
    // order in which the data was emitted above.
    uint32_t position = kVcaHeaderSize;
    for (const VcaWriterEntry& entry : entries) {
        for (uint32_t done = 0; done < entry.size;) {
            const uint32_t count = std::min<uint32_t>(entry.size - done, kChunkSize);
            std::memcpy(chunk.data(), entry.data + done, count);
            keyIndex = scrambleVcaBytes(chunk.data(), count, password, keyIndex);
            if (!sink(chunk.data(), count)) return false;
            done += count;
        }
    }

    std::vector<uint8_t> directory;
    directory.reserve(layout.directorySize);
    for (const VcaWriterEntry& entry : entries) {
        putU16(directory, entry.name.size());
        directory.insert(directory.end(), entry.name.c_str(),
                         entry.name.c_str() + entry.name.size());
        uint8_t fields[8];
        putU32(fields, position);
        putU32(fields + 4, entry.size);
        directory.insert(directory.end(), fields, fields + 8);
        position += entry.size;
    }
    // The directory continues the key stream where the data left off, so its key index matches its
    // file position.
    scrambleVcaBytes(directory.data(), static_cast<uint32_t>(directory.size()), password, keyIndex);
    return sink(directory.data(), directory.size());
}

// Loops over partial writes and retries writes interrupted by a signal; a write of 0 bytes is
// reported as EIO, so the caller always has an errno to log.
bool writeAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            if (written == 0) errno = EIO;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// Folder that holds path, synced after the rename: "a/b.vca" gives "a", "b.vca" gives "." and
// "/b.vca" gives "/".
string folderOf(const string& path) {
    const int32_t slash = path.findLastChar('/');
    if (slash < 0) return string(".");
    if (slash == 0) return string("/");
    return path.subString(0, slash);
}

}  // namespace

bool buildVcaArchive(const array<VcaWriterEntry>& entries, const char* password,
                     std::vector<uint8_t>& image) {
    Layout layout;
    if (const char* reason = planLayout(entries, layout)) {
        // An in-memory build has no path, so the log line names "<memory>".
        logFailure(stringw("<memory>"), reason);
        return false;
    }
    image.clear();
    // Reserved at the exact final size, header included, so appending never reallocates.
    image.reserve(size_t{layout.directoryOffset} + layout.directorySize);
    return emitArchive(entries, layout, string(password), [&](const uint8_t* data, size_t size) {
        image.insert(image.end(), data, data + size);
        return true;
    });
}

bool writeVcaArchive(const stringw& path, const array<VcaWriterEntry>& entries,
                     const char* password) {
    Layout layout;
    if (const char* reason = planLayout(entries, layout)) {
        logFailure(path, reason);
        return false;
    }
    if (path.empty()) {
        logFailure(path, "empty path");
        return false;
    }

    const string target = toUtf8(path);
    string temporary = target;
    // The temporary file sits in the same folder as the target, so the rename replaces the target
    // within one file system; mkstemp replaces the six X's with a unique suffix.
    temporary.appendChars(".tmp-XXXXXX");
    const int fd = ::mkstemp(&temporary[0]);
    if (fd < 0) {
        logFailure(path, std::strerror(errno));
        return false;
    }

    // mkstemp creates the file private; an asset archive is readable like any other file.
    bool ok = ::fchmod(fd, 0644) == 0;
    ok = ok &&
         emitArchive(entries, layout, string(password),
                     [fd](const uint8_t* data, size_t size) { return writeAll(fd, data, size); });
    ok = ok && ::fsync(fd) == 0;
    // Saved before close, which may change errno, so the logged reason is that of the first step
    // that failed.
    int savedErrno = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        savedErrno = errno;
    }
    // The rename is what makes the new archive appear; until then path keeps its previous
    // contents.
    if (ok && ::rename(temporary.c_str(), target.c_str()) != 0) {
        ok = false;
        savedErrno = errno;
    }
    // Any failure up to and including the rename leaves only the temporary file, which is removed
    // here.
    if (!ok) {
        ::unlink(temporary.c_str());
        logFailure(path, std::strerror(savedErrno));
        return false;
    }

    // Makes the rename itself durable; the archive is complete either way, so this is best effort.
    const int folder = ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY);
    // Failing to open the folder is ignored, since the archive is already in place.
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

}  // namespace vyk
