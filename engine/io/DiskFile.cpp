/*
 * Wraps C stdio streams as engine read and write files. A shared opener refuses empty names and
 * folders, positions are clamped into int32_t, and the factory functions return a stream only when
 * it opened, dropping the failed object otherwise.
 */
#include "engine/io/DiskFile.h"

#include <sys/stat.h>

#include <climits>

#include "engine/core/Utf.h"

namespace vyk {

namespace {

// An empty name opens nothing. Folders open under "rb" on Linux but cannot be read as streams,
// so they count as not open.
FILE* openFile(const stringw& fileName, const char* mode) {
    if (fileName.empty()) return nullptr;
    FILE* file = std::fopen(toUtf8(fileName).c_str(), mode);
    if (file == nullptr) return nullptr;
    struct stat info {};
    // fstat on the opened stream's descriptor checks what was actually opened; a failed fstat also
    // counts as not open.
    if (fstat(fileno(file), &info) != 0 || S_ISDIR(info.st_mode)) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}

// ftell gives -1 on failure and long may be wider than 32 bits, so -1 becomes 0 and anything past
// INT32_MAX is capped, e.g. a position of 3 GiB reports INT32_MAX.
int32_t clampPosition(long position) {
    if (position < 0) return 0;
    return position > INT32_MAX ? INT32_MAX : static_cast<int32_t>(position);
}

bool seekFile(FILE* file, int32_t position, bool relative) {
    if (file == nullptr) return false;
    return std::fseek(file, position, relative ? SEEK_CUR : SEEK_SET) == 0;
}

}  // namespace

CReadFile::CReadFile(const stringw& fileName) : m_fileName(fileName) {
    m_file = openFile(m_fileName, "rb");
    if (m_file == nullptr) return;
    // The size comes from seeking to the end; if that seek fails m_size stays 0. The rewind
    // afterwards puts reading back at byte 0.
    if (std::fseek(m_file, 0, SEEK_END) == 0) m_size = clampPosition(std::ftell(m_file));
    std::fseek(m_file, 0, SEEK_SET);
}

CReadFile::~CReadFile() {
    if (m_file != nullptr) std::fclose(m_file);
}

int32_t CReadFile::read(void* buffer, int32_t count) {
    // Returns the bytes fread delivered, which may be fewer than count at the end of the file or
    // on an error.
    if (m_file == nullptr || buffer == nullptr || count <= 0) return 0;
    return static_cast<int32_t>(std::fread(buffer, 1, static_cast<size_t>(count), m_file));
}

bool CReadFile::seek(int32_t position, bool relative) {
    return seekFile(m_file, position, relative);
}

int32_t CReadFile::getSize() const {
    return m_size;
}

int32_t CReadFile::getPos() const {
    return m_file != nullptr ? clampPosition(std::ftell(m_file)) : 0;
}

const stringw& CReadFile::getFileName() const {
    return m_fileName;
}

bool CReadFile::isOpen() const {
    return m_file != nullptr;
}

CWriteFile::CWriteFile(const stringw& fileName, bool append) : m_fileName(fileName) {
    m_file = openFile(m_fileName, append ? "ab" : "wb");
}

CWriteFile::~CWriteFile() {
    if (m_file != nullptr) std::fclose(m_file);
}

int32_t CWriteFile::write(const void* buffer, int32_t count) {
    if (m_file == nullptr || buffer == nullptr || count <= 0) return 0;
    return static_cast<int32_t>(std::fwrite(buffer, 1, static_cast<size_t>(count), m_file));
}

bool CWriteFile::seek(int32_t position, bool relative) {
    return seekFile(m_file, position, relative);
}

int32_t CWriteFile::getPos() const {
    return m_file != nullptr ? clampPosition(std::ftell(m_file)) : 0;
}

const stringw& CWriteFile::getFileName() const {
    return m_fileName;
}

bool CWriteFile::isOpen() const {
    return m_file != nullptr;
}

IReadFile* createReadFile(const stringw& fileName) {
    auto* file = new CReadFile(fileName);
    if (file->isOpen()) return file;
    // The new object starts with one reference; dropping it gives up that only reference to the
    // stream that failed to open.
    file->drop();
    return nullptr;
}

IWriteFile* createWriteFile(const stringw& fileName, bool append) {
    auto* file = new CWriteFile(fileName, append);
    if (file->isOpen()) return file;
    file->drop();
    return nullptr;
}

}  // namespace vyk
