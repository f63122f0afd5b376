#include "engine/io/MountArchive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/Logger.h"
#include "engine/core/Utf.h"
#include "engine/io/PathUtil.h"

namespace vyk {

namespace {

// Whether folder can become the current directory. The current directory is changed for the
// test and always restored; it is held by descriptor, so a long or since-renamed current path
// cannot defeat the restore. Without such a descriptor the directory is not changed at all.
bool canEnterFolder(const string& folder) {
    const int current = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (current < 0) {
        struct stat info {};
        return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
               access(folder.c_str(), X_OK) == 0;
    }
    const bool entered = chdir(folder.c_str()) == 0;
    if (entered && fchdir(current) != 0) {
        getLogger()->logNarrow("Could not restore the current directory after mounting a folder",
                               kLogError);
    }
    close(current);
    return entered;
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
