#include "engine/io/ZipArchive.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <mutex>
#include <new>
#include <vector>

#include "engine/core/Logger.h"
#include "engine/io/FileSystem.h"
#include "engine/io/MemoryFile.h"
#include "engine/io/PathUtil.h"
#include "engine/io/ReadFile.h"

namespace vyk {

namespace {

constexpr int32_t kLocalHeaderSize = 30;
constexpr uint32_t kCentralHeaderSignature = 0x02014B50;
constexpr uint32_t kCentralHeaderSize = 46;
constexpr uint32_t kEndOfCentralSignature = 0x06054B50;
constexpr int32_t kEndOfCentralSize = 22;
constexpr int32_t kMaxZipCommentSize = 0xFFFF;
constexpr uint16_t kZip64ExtraId = 0x0001;
constexpr uint32_t kZip64Marker = 0xFFFFFFFF;
// Deflate turns one compressed byte into at most 1032 bytes (a 258-byte match in two bits);
// a claimed size beyond that is a lie and must not size an allocation.
constexpr int64_t kMaxDeflateRatio = 1032;
constexpr int64_t kDeflateSlack = 1024;

uint16_t le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint64_t le64(const uint8_t* p) {
    return static_cast<uint64_t>(le32(p)) | (static_cast<uint64_t>(le32(p + 4)) << 32);
}

// Reads exactly count bytes at position; false on a short read or a position streams cannot
// address.
// Entries are opened from any thread (the audio driver's reads sounds); the archive's one
// stream is sought and read under this lock.
std::mutex g_archiveStreamLock;

bool readAt(IReadFile* file, int64_t position, void* buffer, int32_t count) {
    if (position < 0 || position > INT32_MAX) return false;
    if (!file->seek(static_cast<int32_t>(position), false)) return false;
    return file->read(buffer, count) == count;
}

ZipLocalFileHeader decodeLocalHeader(const uint8_t* raw) {
    ZipLocalFileHeader header;
    header.signature = le32(raw);
    header.versionToExtract = le16(raw + 4);
    header.generalBitFlag = le16(raw + 6);
    header.compressionMethod = le16(raw + 8);
    header.lastModFileTime = le16(raw + 10);
    header.lastModFileDate = le16(raw + 12);
    header.crc32 = le32(raw + 14);
    header.compressedSize = le32(raw + 18);
    header.uncompressedSize = le32(raw + 22);
    header.fileNameLength = le16(raw + 26);
    header.extraFieldLength = le16(raw + 28);
    return header;
}

// What the central directory says about the entry whose local header lies at localOffset.
struct CentralRecord {
    uint64_t localOffset = 0;
    uint16_t method = 0;
    uint32_t crc32 = 0;
    uint64_t compressedSize = 0;
    uint64_t uncompressedSize = 0;
};

// Replaces the 32-bit fields marked 0xFFFFFFFF with their values from a Zip64 extra field, in
// the order the format lists them. False when a marked value is missing.
bool applyZip64Extra(const uint8_t* extra, uint32_t length, CentralRecord& record,
                     bool compressedMarked, bool uncompressedMarked, bool offsetMarked) {
    if (!compressedMarked && !uncompressedMarked && !offsetMarked) return true;
    uint32_t at = 0;
    while (at + 4 <= length) {
        const uint16_t id = le16(extra + at);
        const uint16_t size = le16(extra + at + 2);
        if (at + 4 + uint32_t{size} > length) return false;
        if (id == kZip64ExtraId) {
            const uint8_t* field = extra + at + 4;
            uint32_t used = 0;
            auto take = [&](uint64_t& value) {
                if (used + 8 > size) return false;
                value = le64(field + used);
                used += 8;
                return true;
            };
            if (uncompressedMarked && !take(record.uncompressedSize)) return false;
            if (compressedMarked && !take(record.compressedSize)) return false;
            if (offsetMarked && !take(record.localOffset)) return false;
            return true;
        }
        at += 4 + uint32_t{size};
    }
    return false;
}

// Reads the central directory through the end-of-central-directory record near the end of the
// stream. False when there is none or it does not fit inside the stream.
bool readCentralDirectory(IReadFile* file, std::vector<CentralRecord>& records) {
    const int64_t streamSize = file->getSize();
    if (streamSize < kEndOfCentralSize) return false;
    const int32_t tailSize =
        static_cast<int32_t>(std::min<int64_t>(streamSize, kEndOfCentralSize + kMaxZipCommentSize));
    const int64_t tailStart = streamSize - tailSize;
    std::vector<uint8_t> tail(static_cast<size_t>(tailSize));
    if (!readAt(file, tailStart, tail.data(), tailSize)) return false;

    int64_t directoryOffset = -1;
    int64_t directorySize = 0;
    for (int32_t at = tailSize - kEndOfCentralSize; at >= 0; --at) {
        const uint8_t* end = tail.data() + at;
        if (le32(end) != kEndOfCentralSignature) continue;
        const int64_t endPosition = tailStart + at;
        const int64_t offset = le32(end + 16);
        const int64_t size = le32(end + 12);
        // A record inside a comment, or one pointing anywhere but before itself, is not it.
        if (endPosition + kEndOfCentralSize + le16(end + 20) > streamSize) continue;
        if (offset + size > endPosition) continue;
        directoryOffset = offset;
        directorySize = size;
        break;
    }
    if (directoryOffset < 0 || directorySize > INT32_MAX) return false;

    std::vector<uint8_t> directory(static_cast<size_t>(directorySize));
    if (directorySize > 0 &&
        !readAt(file, directoryOffset, directory.data(), static_cast<int32_t>(directorySize)))
        return false;

    const uint64_t total = directory.size();
    uint64_t at = 0;
    while (at + kCentralHeaderSize <= total) {
        const uint8_t* header = directory.data() + at;
        if (le32(header) != kCentralHeaderSignature) break;
        const uint32_t nameLength = le16(header + 28);
        const uint32_t extraLength = le16(header + 30);
        const uint32_t commentLength = le16(header + 32);
        const uint64_t next = at + kCentralHeaderSize + nameLength + extraLength + commentLength;
        if (next > total) break;

        CentralRecord record;
        record.method = le16(header + 10);
        record.crc32 = le32(header + 16);
        record.compressedSize = le32(header + 20);
        record.uncompressedSize = le32(header + 24);
        record.localOffset = le32(header + 42);
        const uint8_t* extra = header + kCentralHeaderSize + nameLength;
        if (applyZip64Extra(extra, extraLength, record, record.compressedSize == kZip64Marker,
                            record.uncompressedSize == kZip64Marker,
                            record.localOffset == kZip64Marker)) {
            records.push_back(record);
        }
        at = next;
    }
    std::sort(records.begin(), records.end(), [](const CentralRecord& a, const CentralRecord& b) {
        return a.localOffset < b.localOffset;
    });
    return true;
}

}  // namespace

// --- reader ----------------------------------------------------------------------------------

CVirtualFilesReaderZip::CVirtualFilesReaderZip(IReadFile* file) : m_file(file), m_type(u"zip") {
    if (m_file == nullptr) return;
    m_file->grab();
    m_archivePath = m_file->getFileName();
    for (uint32_t i = 0; i < m_archivePath.size(); ++i) {
        if (m_archivePath[i] == u'\\') m_archivePath[i] = u'/';
    }
    scanLocalHeaders();
    if (m_entries.size() > 1) m_entries.sort();
}

CVirtualFilesReaderZip::~CVirtualFilesReaderZip() {
    if (m_file != nullptr) m_file->drop();
}

void CVirtualFilesReaderZip::scanLocalHeaders() {
    const int64_t streamSize = m_file->getSize();
    int64_t position = m_file->getPos();
    std::vector<CentralRecord> central;
    bool centralRead = false;
    bool centralUsable = false;
    std::vector<uint8_t> nameBytes;

    for (;;) {
        uint8_t raw[kLocalHeaderSize] = {};
        if (!readAt(m_file, position, raw, kLocalHeaderSize)) break;
        ZipLocalFileHeader header = decodeLocalHeader(raw);
        if (header.signature != kZipLocalHeaderSignature) break;

        // Every offset below is a 64-bit sum checked against what the stream really holds.
        const int64_t nameOffset = position + kLocalHeaderSize;
        const int64_t dataOffset = nameOffset + header.fileNameLength + header.extraFieldLength;
        if (dataOffset > streamSize) break;
        nameBytes.resize(header.fileNameLength);
        if (header.fileNameLength > 0 &&
            !readAt(m_file, nameOffset, nameBytes.data(), header.fileNameLength))
            break;

        // For an entry with a data descriptor: where the directory puts the next local header
        // (the descriptor's own size varies by writer); -1 after the directory's last entry.
        int64_t describedNext = -1;
        const bool described = (header.generalBitFlag & kZipFlagDataDescriptor) != 0;
        if (described) {
            // The local sizes may be 0 or Zip64 markers; the central directory has the real
            // ones.
            if (!centralRead) {
                centralUsable = readCentralDirectory(m_file, central);
                centralRead = true;
            }
            if (!centralUsable) break;
            const auto found =
                std::lower_bound(central.begin(), central.end(), static_cast<uint64_t>(position),
                                 [](const CentralRecord& record, uint64_t offset) {
                                     return record.localOffset < offset;
                                 });
            if (found == central.end() || found->localOffset != static_cast<uint64_t>(position) ||
                found->method != header.compressionMethod)
                break;
            if (found->compressedSize > UINT32_MAX || found->uncompressedSize > UINT32_MAX) break;
            header.crc32 = found->crc32;
            header.compressedSize = static_cast<uint32_t>(found->compressedSize);
            header.uncompressedSize = static_cast<uint32_t>(found->uncompressedSize);
            if (found + 1 != central.end())
                describedNext =
                    static_cast<int64_t>(std::min<uint64_t>((found + 1)->localOffset, INT64_MAX));
        }

        const int64_t dataEnd = dataOffset + header.compressedSize;
        if (dataEnd > streamSize) break;
        const int64_t next = described ? describedNext : dataEnd;
        // Each header must lie after the one before (and after this entry's data), or a crafted
        // size could walk in circles; -1 ends the walk after this entry.
        const bool last = described && next < 0;
        if (!last && next < dataEnd) break;

        ZipFileEntry entry;
        entry.name.assignFromBytes(nameBytes.data(), header.fileNameLength);
        const int32_t slash = entry.name.findLastChar(u'/');
        if (slash >= 0) entry.folder = entry.name.subString(0, slash + 1);
        entry.completeName = entry.name;
        entry.dataOffset = static_cast<uint32_t>(dataOffset);
        entry.dataSize = header.compressedSize;
        entry.header = header;
        m_entries.push_back(entry);

        if (last) break;
        position = next;
    }
}

const stringw& CVirtualFilesReaderZip::getArchivePath() const {
    return m_archivePath;
}

const stringw& CVirtualFilesReaderZip::getArchiveType() const {
    return m_type;
}

uint32_t CVirtualFilesReaderZip::getFileCount() const {
    return m_entries.size();
}

int32_t CVirtualFilesReaderZip::findFile(const stringw& name) {
    return findSortedEntry(m_entries, name);
}

IReadFile* CVirtualFilesReaderZip::openFile(const stringw& name) {
    const int32_t index = findFile(name);
    if (index < 0) return nullptr;
    return openFileByIndex(static_cast<uint32_t>(index));
}

const FileArchiveEntry* CVirtualFilesReaderZip::getEntry(uint32_t index) const {
    return getZipEntry(index);
}

const ZipFileEntry* CVirtualFilesReaderZip::getZipEntry(uint32_t index) const {
    return index < m_entries.size() ? &m_entries[index] : nullptr;
}

IReadFile* CVirtualFilesReaderZip::openFileByIndex(uint32_t index) {
    if (m_file == nullptr || index >= m_entries.size()) return nullptr;
    const ZipFileEntry& entry = m_entries[index];
    if (entry.header.generalBitFlag & kZipFlagEncrypted) {
        // The bytes would be cipher text handed out as content.
        getLogger()->write(
            stringw::concatChars("File is encrypted and cannot be read: ", entry.name), kLogError);
        return nullptr;
    }
    // The walk checked this against the stream it saw; the stream may be shorter by now.
    if (int64_t{entry.dataOffset} + entry.header.compressedSize > m_file->getSize()) return nullptr;

    switch (entry.header.compressionMethod) {
        case kZipMethodStored:
            // Differing sizes mean a damaged header; the window would cut or pad the file.
            if (entry.header.compressedSize != entry.header.uncompressedSize ||
                entry.header.compressedSize > INT32_MAX)
                return nullptr;
            return copyStored(entry);
        case kZipMethodDeflated:
            return openDeflated(entry);
        default:
            getLogger()->write(
                stringw::concatChars("File has unsupported compression method: ", entry.name),
                kLogError);
            return nullptr;
    }
}

IReadFile* CVirtualFilesReaderZip::copyStored(const ZipFileEntry& entry) {
    // A copy rather than a window onto the archive's stream: a window seeks the shared stream
    // before each read, so two readers on two threads would move each other's position.
    const auto size = static_cast<int32_t>(entry.header.compressedSize);
    auto* bytes = new (std::nothrow) uint8_t[static_cast<size_t>(std::max(size, 1))];
    if (bytes == nullptr) return nullptr;
    bool ok = false;
    {
        const std::lock_guard<std::mutex> lock(g_archiveStreamLock);
        ok = readAt(m_file, entry.dataOffset, bytes, size);
    }
    if (!ok) {
        delete[] bytes;
        return nullptr;
    }
    return new CMemoryFile(bytes, size, entry.name, true);
}

IReadFile* CVirtualFilesReaderZip::openDeflated(const ZipFileEntry& entry) {
    const int64_t compressedSize = entry.header.compressedSize;
    const int64_t uncompressedSize = entry.header.uncompressedSize;
    if (compressedSize > INT32_MAX || uncompressedSize > INT32_MAX) return nullptr;
    if (uncompressedSize > compressedSize * kMaxDeflateRatio + kDeflateSlack) return nullptr;

    // Zero-sized blocks still get one byte so that zlib has somewhere to point.
    auto* output =
        new (std::nothrow) uint8_t[static_cast<size_t>(std::max<int64_t>(uncompressedSize, 1))];
    if (output == nullptr) return nullptr;
    auto* input =
        new (std::nothrow) uint8_t[static_cast<size_t>(std::max<int64_t>(compressedSize, 1))];
    if (input == nullptr) {
        delete[] output;
        return nullptr;
    }

    bool ok = false;
    {
        const std::lock_guard<std::mutex> lock(g_archiveStreamLock);
        ok = readAt(m_file, entry.dataOffset, input, static_cast<int32_t>(compressedSize));
    }
    if (ok) {
        z_stream stream{};
        stream.next_in = input;
        stream.avail_in = static_cast<uInt>(compressedSize);
        stream.next_out = output;
        stream.avail_out = static_cast<uInt>(uncompressedSize);
        // Raw deflate: no zlib header or trailer.
        ok = inflateInit2(&stream, -MAX_WBITS) == Z_OK;
        if (ok) {
            ok = inflate(&stream, Z_FINISH) == Z_STREAM_END &&
                 stream.total_out == static_cast<uLong>(uncompressedSize);
            inflateEnd(&stream);
        }
    }
    delete[] input;
    if (ok) {
        const uLong crc = crc32(0L, output, static_cast<uInt>(uncompressedSize));
        ok = crc == entry.header.crc32;
    }
    if (!ok) {
        delete[] output;
        return nullptr;
    }
    return new CMemoryFile(output, static_cast<int32_t>(uncompressedSize), entry.name, true);
}

// --- loader ----------------------------------------------------------------------------------

CArchiveLoaderZip::CArchiveLoaderZip(IFileSystem* fileSystem) : m_fileSystem(fileSystem) {}

bool CArchiveLoaderZip::canLoadFile(IReadFile* file) {
    if (file == nullptr) return false;
    uint8_t signature[4] = {};
    return file->read(signature, 4) == 4 && le32(signature) == kZipLocalHeaderSignature;
}

bool CArchiveLoaderZip::canLoadName(const stringw& name) const {
    const stringw extension = getFileExtension(name);
    return extension.equalsIgnoreCase(stringw(u"zip")) ||
           extension.equalsIgnoreCase(stringw(u"pk3"));
}

IFileArchive* CArchiveLoaderZip::createArchiveFromFile(IReadFile* file, const char*) {
    if (file == nullptr) return nullptr;
    file->seek(0);
    return new CVirtualFilesReaderZip(file);
}

IFileArchive* CArchiveLoaderZip::createArchiveFromName(const stringw& name, const char* password) {
    if (m_fileSystem == nullptr) return nullptr;
    IReadFile* file = m_fileSystem->createAndOpenFile(name);
    if (file == nullptr) return nullptr;
    IFileArchive* archive = createArchiveFromFile(file, password);
    file->drop();
    return archive;
}

}  // namespace vyk
