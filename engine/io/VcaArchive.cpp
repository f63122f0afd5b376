#include "engine/io/VcaArchive.h"

#include <cstring>
#include <new>
#include <vector>

#include "engine/core/Logger.h"
#include "engine/io/FileSystem.h"
#include "engine/io/MemoryFile.h"
#include "engine/io/PathUtil.h"
#include "engine/io/ReadFile.h"

namespace vyk {

namespace {

uint32_t readU16(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8;
}

uint32_t readU32(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

void logArchiveError(const char* text, const stringw& archivePath) {
    stringw message(text);
    message.append(archivePath);
    getLogger()->write(message, kLogError);
}

}  // namespace

uint32_t scrambleVcaBytes(uint8_t* data, uint32_t count, const string& password,
                          uint32_t keyIndex) {
    const uint32_t length = password.size();
    if (length == 0) return 0;
    uint32_t k = keyIndex % length;
    const char* key = password.c_str();
    uint32_t i = 0;
    if (count >= 16) {
        // The key repeated far enough that any 8 bytes from any start index can be read at once;
        // whole archive entries go through here, so they are XORed a word at a time.
        std::vector<uint8_t> stream(length + 8);
        for (uint32_t j = 0; j < length + 8; ++j)
            stream[j] = static_cast<uint8_t>(key[j % length]);
        const uint8_t* keyBytes = stream.data();
        for (; i + 8 <= count; i += 8) {
            uint64_t word;
            uint64_t mask;
            std::memcpy(&word, data + i, 8);
            std::memcpy(&mask, keyBytes + k, 8);
            word ^= mask;
            std::memcpy(data + i, &word, 8);
            k += 8;
            while (k >= length)
                k -= length;
        }
    }
    for (; i < count; ++i) {
        data[i] ^= static_cast<uint8_t>(key[k]);
        if (++k == length) k = 0;
    }
    return k;
}

uint32_t vcaKeyIndexAt(uint32_t position, uint32_t passwordLength) {
    if (passwordLength == 0 || position < kVcaHeaderSize) return 0;
    return (position - kVcaHeaderSize) % passwordLength;
}

// ---------------------------------------------------------------------------------------------

CVirtualFilesReaderVca::CVirtualFilesReaderVca(IReadFile* file, const char* password)
    : m_password(password), m_file(file), m_type("vca") {
    if (m_file == nullptr) {
        m_hadReadError = true;
        return;
    }
    m_file->grab();
    m_archivePath = m_file->getFileName();
    for (uint32_t i = 0; i < m_archivePath.size(); ++i) {
        if (m_archivePath[i] == u'\\') m_archivePath[i] = u'/';
    }

    const int64_t fileSize = m_file->getSize() > 0 ? m_file->getSize() : 0;
    if (!readDirectory(fileSize)) {
        m_entries.clear();
        m_hadReadError = true;
        return;
    }
    dropEntriesOutsideFile(fileSize);
    if (m_entries.size() > 1) m_entries.sort();
}

CVirtualFilesReaderVca::~CVirtualFilesReaderVca() {
    // The password does not outlive the archive in freed memory.
    volatile char* key = &m_password[0];
    for (uint32_t i = 0; i < m_password.size(); ++i)
        key[i] = 0;
    if (m_file != nullptr) m_file->drop();
}

// Reads the header and every directory record into m_entries. False (with one error line) when
// the header is not a .vca header or a record cannot be read whole; the caller then empties the
// archive.
bool CVirtualFilesReaderVca::readDirectory(int64_t fileSize) {
    uint8_t header[kVcaHeaderSize];
    if (!m_file->seek(0) || m_file->read(header, kVcaHeaderSize) != kVcaHeaderSize ||
        readU32(header) != kVcaMagic) {
        logArchiveError("Not a valid .vca archive header, no files available: ", m_archivePath);
        return false;
    }
    const uint32_t directoryOffset = readU32(header + 4);
    const uint32_t entryCount = readU32(header + 8);
    // A directory inside the header would be read as scrambled data from a negative key index.
    if (directoryOffset < kVcaHeaderSize || directoryOffset > fileSize) {
        logArchiveError("Archive directory offset lies outside the file, no files available: ",
                        m_archivePath);
        return false;
    }

    // Each record takes at least kVcaRecordFixedSize bytes, so a count the rest of the file cannot
    // hold is refused before anything is allocated for it. The record loop below stops at the
    // first short read as well.
    const uint64_t directoryRoom = static_cast<uint64_t>(fileSize) - directoryOffset;
    if (uint64_t{entryCount} * kVcaRecordFixedSize > directoryRoom ||
        !m_file->seek(static_cast<int32_t>(directoryOffset))) {
        logArchiveError(
            "Unable to read the archive directory (damaged archive or wrong password): ",
            m_archivePath);
        return false;
    }

    m_keyPosition = vcaKeyIndexAt(directoryOffset, m_password.size());
    std::vector<uint8_t> record(0xFFFF + 8);
    bool complete = true;
    for (uint32_t i = 0; i < entryCount; ++i) {
        uint8_t lengthBytes[2];
        if (m_file->read(lengthBytes, 2) != 2) {
            complete = false;
            break;
        }
        m_keyPosition = descramble(lengthBytes, 2, m_keyPosition);
        const uint32_t nameLength = readU16(lengthBytes);
        const int32_t recordSize = static_cast<int32_t>(nameLength + 8);
        if (m_file->read(record.data(), recordSize) != recordSize) {
            complete = false;
            break;
        }
        m_keyPosition = descramble(record.data(), static_cast<uint32_t>(recordSize), m_keyPosition);

        FileArchiveEntry entry;
        entry.name.assignFromBytes(record.data(), static_cast<int32_t>(nameLength));
        entry.dataOffset = readU32(record.data() + nameLength);
        entry.dataSize = readU32(record.data() + nameLength + 4);
        m_entries.push_back(entry);
    }
    m_keyPosition = 0;
    if (!complete) {
        logArchiveError(
            "Unable to read the archive directory (damaged archive or wrong password): ",
            m_archivePath);
        return false;
    }
    return true;
}

// Entries whose data would start inside the header or end past the file could never be opened
// correctly; they are left out and the rest stay usable.
void CVirtualFilesReaderVca::dropEntriesOutsideFile(int64_t fileSize) {
    uint32_t dropped = 0;
    for (const FileArchiveEntry& entry : m_entries) {
        if (entry.dataOffset < kVcaHeaderSize ||
            uint64_t{entry.dataOffset} + entry.dataSize > static_cast<uint64_t>(fileSize)) {
            ++dropped;
        }
    }
    if (dropped == 0) return;

    array<FileArchiveEntry> kept;
    kept.reallocate(m_entries.size() - dropped);
    for (const FileArchiveEntry& entry : m_entries) {
        if (entry.dataOffset >= kVcaHeaderSize &&
            uint64_t{entry.dataOffset} + entry.dataSize <= static_cast<uint64_t>(fileSize)) {
            kept.push_back(entry);
        }
    }
    m_entries = std::move(kept);

    stringw message("Skipped ");
    message.appendUnsigned(dropped);
    message.append(stringw(" archive entries whose data lie outside the file: "));
    message.append(m_archivePath);
    getLogger()->write(message, kLogError);
}

uint32_t CVirtualFilesReaderVca::descramble(uint8_t* buffer, uint32_t count,
                                            uint32_t keyIndex) const {
    return scrambleVcaBytes(buffer, count, m_password, keyIndex);
}

const stringw& CVirtualFilesReaderVca::getArchivePath() const {
    return m_archivePath;
}

const stringw& CVirtualFilesReaderVca::getArchiveType() const {
    return m_type;
}

uint32_t CVirtualFilesReaderVca::getFileCount() const {
    return m_entries.size();
}

IReadFile* CVirtualFilesReaderVca::openFileByIndex(uint32_t index) {
    if (index >= m_entries.size()) return nullptr;
    const FileArchiveEntry& entry = m_entries[index];
    if (entry.dataSize == 0) return nullptr;

    // Construction checked that offset + size lies inside the file, whose size is a signed
    // 32-bit count, so both fit the stream's positions.
    uint8_t* block = new (std::nothrow) uint8_t[entry.dataSize];
    if (block == nullptr) return nullptr;
    const int32_t size = static_cast<int32_t>(entry.dataSize);
    if (!m_file->seek(static_cast<int32_t>(entry.dataOffset)) ||
        m_file->read(block, size) != size) {
        delete[] block;
        return nullptr;
    }
    descramble(block, entry.dataSize, vcaKeyIndexAt(entry.dataOffset, m_password.size()));
    return new CMemoryFile(block, size, entry.name, true);
}

IReadFile* CVirtualFilesReaderVca::openFile(const stringw& name) {
    const int32_t index = findFile(name);
    return index < 0 ? nullptr : openFileByIndex(static_cast<uint32_t>(index));
}

int32_t CVirtualFilesReaderVca::findFile(const stringw& name) {
    if (name.empty()) return -1;
    return findSortedEntry(m_entries, name);
}

const FileArchiveEntry* CVirtualFilesReaderVca::getEntry(uint32_t index) const {
    return index < m_entries.size() ? &m_entries[index] : nullptr;
}

// ---------------------------------------------------------------------------------------------

CArchiveLoaderVca::CArchiveLoaderVca(IFileSystem* fileSystem) : m_fileSystem(fileSystem) {}

bool CArchiveLoaderVca::canLoadFile(IReadFile* file) {
    if (file == nullptr || !file->seek(0)) return false;
    uint8_t header[kVcaHeaderSize];
    const int32_t got = file->read(header, kVcaHeaderSize);
    file->seek(0);
    return got >= 4 && readU32(header) == kVcaMagic;
}

bool CArchiveLoaderVca::canLoadName(const stringw& name) const {
    return getFileExtension(name).equalsIgnoreCase(stringw("vca"));
}

IFileArchive* CArchiveLoaderVca::createArchiveFromFile(IReadFile* file, const char* password) {
    if (file == nullptr) return nullptr;
    file->seek(0);
    return new CVirtualFilesReaderVca(file, password);
}

IFileArchive* CArchiveLoaderVca::createArchiveFromName(const stringw& name, const char* password) {
    if (m_fileSystem == nullptr) return nullptr;
    IReadFile* file = m_fileSystem->createAndOpenFile(name);
    if (file == nullptr) return nullptr;
    IFileArchive* archive = createArchiveFromFile(file, password);
    file->drop();
    return archive;
}

}  // namespace vyk
