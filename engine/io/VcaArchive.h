#pragma once

#include <cstdint>

#include "engine/core/Array.h"
#include "engine/core/String.h"
#include "engine/io/FileArchive.h"

namespace vyk {

class IFileSystem;
class IReadFile;

// The .vca asset archive: a plain 16-byte header ("VCA\0", u32 directory offset, u32 entry count,
// 4 reserved bytes), then the entries' data and the directory, every byte at file position
// p >= 16 XOR-ed with password byte (p - 16) mod L. Directory records: u16 name length, the name's
// bytes, u32 data offset, u32 data size. All numbers little-endian.
constexpr uint32_t kVcaMagic = 0x00414356;
constexpr uint32_t kVcaHeaderSize = 16;
// A directory record without its name.
constexpr uint32_t kVcaRecordFixedSize = 2 + 4 + 4;

// XORs count bytes with the password from key index keyIndex on and returns the key index for
// the byte after them. Its own inverse. An empty password leaves the bytes alone (and gives 0).
uint32_t scrambleVcaBytes(uint8_t* data, uint32_t count, const string& password, uint32_t keyIndex);
// The key index for file position position (>= 16): (position - 16) mod passwordLength, 0 for an
// empty password.
uint32_t vcaKeyIndexAt(uint32_t position, uint32_t passwordLength);

// Reads a .vca archive from a stream. The directory is read and checked once at construction:
// a damaged header or directory leaves the archive empty (one error line naming the archive, never
// the password), and entries whose data do not lie inside the file are left out.
class CVirtualFilesReaderVca : public IFileArchive {
public:
    // Takes a reference to file and reads from its position 0. password may be null (empty).
    CVirtualFilesReaderVca(IReadFile* file, const char* password);
    ~CVirtualFilesReaderVca() override;
    CVirtualFilesReaderVca(const CVirtualFilesReaderVca&) = delete;
    CVirtualFilesReaderVca& operator=(const CVirtualFilesReaderVca&) = delete;

    const stringw& getArchivePath() const override;
    const stringw& getArchiveType() const override;
    uint32_t getFileCount() const override;
    // The entry read and descrambled whole into a memory stream that frees its block. Null for
    // an index out of range, an entry of size 0, a failed allocation or a short read.
    IReadFile* openFileByIndex(uint32_t index) override;
    IReadFile* openFile(const stringw& name) override;
    // Binary search; exact match as unsigned 16-bit characters. -1 when absent or empty.
    int32_t findFile(const stringw& name) override;
    const FileArchiveEntry* getEntry(uint32_t index) const override;

    // True when the header or directory could not be read, so the archive was left empty. Lets
    // tools tell a damaged archive (or a wrong password) from an empty one.
    bool hadReadError() const { return m_hadReadError; }

    // Descrambles count bytes with this archive's password from key index keyIndex on; returns
    // the key index that follows them.
    uint32_t descramble(uint8_t* buffer, uint32_t count, uint32_t keyIndex) const;

private:
    bool readDirectory(int64_t fileSize);
    void dropEntriesOutsideFile(int64_t fileSize);

    array<FileArchiveEntry> m_entries;
    string m_password;
    // Password index for the next directory byte while the directory is read, 0 otherwise.
    uint32_t m_keyPosition = 0;
    IReadFile* m_file = nullptr;
    stringw m_type;
    stringw m_archivePath;
    bool m_hadReadError = false;
};

// Recognises .vca archives by their magic or by the extension "vca" (any letter case).
class CArchiveLoaderVca : public IArchiveLoader {
public:
    // The file system opens archives named by path; it is not held.
    explicit CArchiveLoaderVca(IFileSystem* fileSystem);

    // Reads the header from position 0 and rewinds to 0.
    bool canLoadFile(IReadFile* file) override;
    bool canLoadName(const stringw& name) const override;
    // Null for a null stream; otherwise an archive, empty when the stream is damaged.
    IFileArchive* createArchiveFromFile(IReadFile* file, const char* password) override;
    // Opens the name through the file system (disk, then mounted archives).
    IFileArchive* createArchiveFromName(const stringw& name, const char* password) override;

private:
    IFileSystem* m_fileSystem;
};

}  // namespace vyk
