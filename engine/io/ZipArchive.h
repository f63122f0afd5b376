#pragma once

#include <cstdint>

#include "engine/core/Array.h"
#include "engine/core/String.h"
#include "engine/io/FileArchive.h"

namespace vyk {

class IFileSystem;
class IReadFile;

constexpr uint32_t kZipLocalHeaderSignature = 0x04034B50;
constexpr uint16_t kZipMethodStored = 0;
constexpr uint16_t kZipMethodDeflated = 8;
// General-purpose flag bits.
constexpr uint16_t kZipFlagEncrypted = 0x0001;
constexpr uint16_t kZipFlagDataDescriptor = 0x0008;

// The 30-byte local file header, decoded from little-endian. For an entry whose sizes live in a
// data descriptor, crc32 and both sizes hold the central directory's values instead.
struct ZipLocalFileHeader {
    uint32_t signature = 0;
    uint16_t versionToExtract = 0;
    uint16_t generalBitFlag = 0;
    uint16_t compressionMethod = 0;
    uint16_t lastModFileTime = 0;
    uint16_t lastModFileDate = 0;
    uint32_t crc32 = 0;
    uint32_t compressedSize = 0;
    uint32_t uncompressedSize = 0;
    uint16_t fileNameLength = 0;
    uint16_t extraFieldLength = 0;
};

// name is the complete name (folders included); dataSize equals header.compressedSize.
struct ZipFileEntry : FileArchiveEntry {
    // The name up to and including its last '/'; empty at top level.
    stringw folder;
    stringw completeName;
    ZipLocalFileHeader header;
};

// A zip file read by walking its local headers from the start. Every size and offset is checked
// against the stream's size before use; a damaged header ends the walk, and the entries read
// before it stay usable. Entries flagged with a data descriptor are sized from the central
// directory.
class CVirtualFilesReaderZip : public IFileArchive {
public:
    // Walks the headers from the stream's current position and takes a reference to the stream.
    explicit CVirtualFilesReaderZip(IReadFile* file);
    ~CVirtualFilesReaderZip() override;
    CVirtualFilesReaderZip(const CVirtualFilesReaderZip&) = delete;
    CVirtualFilesReaderZip& operator=(const CVirtualFilesReaderZip&) = delete;

    const stringw& getArchivePath() const override;
    const stringw& getArchiveType() const override;
    uint32_t getFileCount() const override;
    // Stored entries come as a window onto the archive stream, deflated ones inflated whole into
    // memory. Null for an unsupported method, an encrypted entry, or data that do not check out
    // (sizes, inflation, CRC-32).
    IReadFile* openFileByIndex(uint32_t index) override;
    IReadFile* openFile(const stringw& name) override;
    // Binary search; exact, case-sensitive match.
    int32_t findFile(const stringw& name) override;
    const FileArchiveEntry* getEntry(uint32_t index) const override;
    // The same record with the zip fields; null when the index is out of range.
    const ZipFileEntry* getZipEntry(uint32_t index) const;

protected:
    IReadFile* m_file = nullptr;
    array<ZipFileEntry> m_entries;
    stringw m_type;
    stringw m_archivePath;

private:
    void scanLocalHeaders();
    IReadFile* copyStored(const ZipFileEntry& entry);
    IReadFile* openDeflated(const ZipFileEntry& entry);
};

// Recognises zip files by their first local header signature, or by the extension "zip" or
// "pk3" (any letter case).
class CArchiveLoaderZip : public IArchiveLoader {
public:
    // The file system opens archives named by path; it is not held.
    explicit CArchiveLoaderZip(IFileSystem* fileSystem);

    bool canLoadFile(IReadFile* file) override;
    bool canLoadName(const stringw& name) const override;
    // The password is ignored.
    IFileArchive* createArchiveFromFile(IReadFile* file, const char* password) override;
    IFileArchive* createArchiveFromName(const stringw& name, const char* password) override;

private:
    IFileSystem* m_fileSystem;
};

}  // namespace vyk
