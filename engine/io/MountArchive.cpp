#include "engine/io/MountArchive.h"

#include <fcntl.h>
#include <unistd.h>

#include "engine/core/Utf.h"
#include "engine/io/PathUtil.h"

namespace vyk {

namespace {

// Whether folder is a folder this process may search, as entering it would need. Opening "."
// inside it makes the kernel check that search permission. The current directory is never
// changed for the test: it belongs to the whole process, and another thread (one mounting the
// same content on a file system of its own) may be mounting at the same moment.
bool canEnterFolder(const string& folder) {
    const string inside = string::plusChars(folder, "/.");
    const int opened = open(inside.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (opened < 0) return false;
    close(opened);
    return true;
}

}  // namespace

CMountReadFile::CMountReadFile(const stringw& diskPath, const stringw& name)
    : CReadFile(diskPath), m_name(name) {}

const stringw& CMountReadFile::getFileName() const {
    return m_name;
}

CVirtualFilesReaderMount::CVirtualFilesReaderMount(const stringw& folder, IFileSystem* fileSystem)
    : CVirtualFilesReaderZip(nullptr), m_fileSystem(fileSystem) {
    m_type = u"mount";
    m_archivePath = folder;
    for (uint32_t i = 0; i < m_archivePath.size(); ++i) {
        if (m_archivePath[i] == u'\\') m_archivePath[i] = u'/';
    }
    if (m_archivePath.empty() || m_archivePath[m_archivePath.size() - 1] != u'/')
        m_archivePath.appendChar(u'/');
}

uint32_t CVirtualFilesReaderMount::getFileCount() const {
    return 0;
}

IReadFile* CVirtualFilesReaderMount::openFileByIndex(uint32_t) {
    return nullptr;
}

IReadFile* CVirtualFilesReaderMount::openFile(const stringw& name) {
    if (name.empty()) return nullptr;
    auto* file = new CMountReadFile(stringw::plus(m_archivePath, name), name);
    if (file->isOpen()) return file;
    file->drop();
    return nullptr;
}

int32_t CVirtualFilesReaderMount::findFile(const stringw& name) {
    IReadFile* file = openFile(name);
    if (file == nullptr) return -1;
    file->drop();
    return 1;
}

const FileArchiveEntry* CVirtualFilesReaderMount::getEntry(uint32_t) const {
    return nullptr;
}

CArchiveLoaderMount::CArchiveLoaderMount(IFileSystem* fileSystem) : m_fileSystem(fileSystem) {}

bool CArchiveLoaderMount::canLoadFile(IReadFile*) {
    return false;
}

bool CArchiveLoaderMount::canLoadName(const stringw& name) const {
    return getFileExtension(name).empty();
}

IFileArchive* CArchiveLoaderMount::createArchiveFromFile(IReadFile*, const char*) {
    return nullptr;
}

IFileArchive* CArchiveLoaderMount::createArchiveFromName(const stringw& name, const char*) {
    const stringw folder = getAbsolutePath(name);
    if (folder.empty() || !canEnterFolder(toUtf8(folder))) return nullptr;
    return new CVirtualFilesReaderMount(folder, m_fileSystem);
}

}  // namespace vyk
