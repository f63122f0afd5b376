/*
 * Implements the file system: a list of archive loaders tried in registration order and a list of
 * mounted archives searched in mount order after the disk. Opening goes to disk first, then to
 * each archive; mounting tries loaders by name, then by content, and can also mount a stream
 * already open. The file system holds one reference to each loader and archive in its lists and
 * drops them all on destruction. The three folder paths are stored and returned as given.
 */
#include "engine/io/FileSystem.h"

#include <cstdio>

#include "engine/core/EngineServices.h"
#include "engine/core/Logger.h"
#include "engine/core/Random.h"
#include "engine/core/Utf.h"
#include "engine/io/DiskFile.h"
#include "engine/io/FileArchive.h"
#include "engine/io/MemoryFile.h"
#include "engine/io/MountArchive.h"
#include "engine/io/ReadFile.h"
#include "engine/io/VcaArchive.h"
#include "engine/io/VirtualFile.h"
#include "engine/io/WriteFile.h"
#include "engine/io/XMLReader.h"
#include "engine/io/XMLWriter.h"
#include "engine/io/ZipArchive.h"

namespace vyk {

namespace {

void logMountFailure(const stringw& name) {
    getLogger()->write(stringw::concatChars("Could not create archive for: ", name), kLogError);
}

}  // namespace

CFileSystem::CFileSystem() {
    // Asked in this order: the asset archive, zip, then plain folders.
    m_loaders.push_back(new CArchiveLoaderVca(this));
    m_loaders.push_back(new CArchiveLoaderZip(this));
    m_loaders.push_back(new CArchiveLoaderMount(this));
}

CFileSystem::~CFileSystem() {
    // Each archive and loader in the lists carries the reference the file system took or kept, so
    // each is dropped once here.
    for (IFileArchive* archive : m_archives)
        archive->drop();
    m_archives.clear();
    for (IArchiveLoader* loader : m_loaders)
        loader->drop();
    m_loaders.clear();
}

bool CFileSystem::existFile(const stringw& path, bool checkArchives) {
    if (checkArchives) {
        for (IFileArchive* archive : m_archives) {
            // Only an exact name match counts (findFile gives -1 when absent); the disk check
            // below still runs when no archive has the name.
            if (archive->findFile(path) != -1) return true;
        }
    }
    // On disk a file exists when it opens for reading, so an unreadable file or a folder counts as
    // absent.
    IReadFile* file = createReadFile(path);
    if (file == nullptr) return false;
    file->drop();
    return true;
}

bool CFileSystem::removeFile(const stringw& path) {
    if (path.empty()) return false;
    // On POSIX std::remove also removes an empty directory; true only when the removal succeeded.
    return std::remove(toUtf8(path).c_str()) == 0;
}

bool CFileSystem::renameFile(const stringw& oldName, const stringw& newName) {
    if (oldName.empty() || newName.empty()) return false;
    return std::rename(toUtf8(oldName).c_str(), toUtf8(newName).c_str()) == 0;
}

stringw CFileSystem::makeUniqueFileName(const stringw& folder, const stringw& prefix) {
    CRandom* random = getEngineServices()->getRandom();
    for (;;) {
        char digits[16];
        // next() % 999999 gives 0 to 999998, padded by %06d to six digits, e.g. 42 becomes
        // "000042".
        std::snprintf(digits, sizeof(digits), "%06d", static_cast<int>(random->next() % 999999u));
        const stringw name = stringw::plusChars(prefix, digits);
        // An empty folder means the current directory, not the file-system root.
        stringw path;
        if (!folder.empty()) {
            path = folder;
            path.appendChar(u'/');
        }
        path.append(name);
        // The loop ends only when a free name is found; only the disk is checked, not the
        // archives.
        if (!existFile(path, false)) return name;
    }
}

IReadFile* CFileSystem::createAndOpenFile(const stringw& name) {
    IReadFile* file = createReadFile(name);
    // A disk file hides an archive entry of the same name, and archives mounted earlier hide later
    // ones.
    if (file != nullptr) return file;
    for (IFileArchive* archive : m_archives) {
        file = archive->openFile(name);
        if (file != nullptr) return file;
    }
    return nullptr;
}

IReadFile* CFileSystem::createMemoryReadFile(void* data, int32_t size, const stringw& name,
                                             bool deleteDataWhenDropped) {
    if (data == nullptr) return nullptr;
    return new CMemoryFile(data, size, name, deleteDataWhenDropped);
}

CVirtualFile* CFileSystem::createVirtualFile(const stringw& name, uint32_t blockSize) {
    return new CVirtualFile(name, blockSize);
}

IWriteFile* CFileSystem::createMemoryWriteFile(void* data, int32_t size, const stringw& name,
                                               bool deleteDataWhenDropped) {
    if (data == nullptr) return nullptr;
    return new CMemoryFile(data, size, name, deleteDataWhenDropped);
}

IWriteFile* CFileSystem::createAndWriteFile(const stringw& name, bool append) {
    return createWriteFile(name, append);
}

IFileArchive* CFileSystem::createArchiveByContent(IReadFile* file, const char* password) {
    for (IArchiveLoader* loader : m_loaders) {
        // Each loader sees the stream from byte 0, since canLoadFile reads from the current
        // position and an earlier loader may have moved it; it is rewound again before creation.
        file->seek(0);
        if (!loader->canLoadFile(file)) continue;
        file->seek(0);
        IFileArchive* archive = loader->createArchiveFromFile(file, password);
        // A loader that recognises the content but fails to create an archive lets the next loader
        // try.
        if (archive != nullptr) return archive;
    }
    return nullptr;
}

IFileArchive* CFileSystem::addArchiveFromFile(IReadFile* file, const char* password) {
    if (file == nullptr) return nullptr;
    IFileArchive* archive = createArchiveByContent(file, password);
    if (archive == nullptr) {
        logMountFailure(file->getFileName());
        return nullptr;
    }
    // The new archive's one reference becomes the file system's; the caller's reference to the
    // stream is untouched.
    m_archives.push_back(archive);
    return archive;
}

IFileArchive* CFileSystem::addArchive(const stringw& path, const char* password) {
    IFileArchive* archive = nullptr;
    // Stops at the first loader whose name check passes and whose creation succeeds.
    for (uint32_t i = 0; i < m_loaders.size() && archive == nullptr; ++i) {
        if (m_loaders[i]->canLoadName(path))
            archive = m_loaders[i]->createArchiveFromName(path, password);
    }
    if (archive == nullptr) {
        // The archive may itself lie in a mounted archive.
        IReadFile* file = createAndOpenFile(path);
        if (file != nullptr) {
            archive = createArchiveByContent(file, password);
            // Drops the reference createAndOpenFile handed out, whether or not an archive was
            // made.
            file->drop();
        }
    }
    if (archive == nullptr) {
        logMountFailure(path);
        return nullptr;
    }
    m_archives.push_back(archive);
    return archive;
}

void CFileSystem::removeArchive(IFileArchive* archive) {
    // Linear search by pointer; an archive that is not mounted is ignored and not dropped.
    for (uint32_t i = 0; i < m_archives.size(); ++i) {
        if (m_archives[i] == archive) {
            m_archives.erase(i);
            // Unmounting releases the archive; keeping the reference would leak it.
            archive->drop();
            return;
        }
    }
}

uint32_t CFileSystem::getArchiveCount() const {
    return m_archives.size();
}

IFileArchive* CFileSystem::getArchive(uint32_t index) const {
    return index < m_archives.size() ? m_archives[index] : nullptr;
}

void CFileSystem::addArchiveLoader(IArchiveLoader* loader) {
    if (loader != nullptr) m_loaders.push_back(loader);
}

CXMLReader* CFileSystem::createXMLReaderFromFile(IReadFile* file) {
    if (file == nullptr) return nullptr;
    return new CXMLReader(file);
}

CXMLReader* CFileSystem::createXMLReader(const stringw& name) {
    IReadFile* file = createAndOpenFile(name);
    if (file == nullptr) return nullptr;
    CXMLReader* reader = createXMLReaderFromFile(file);
    file->drop();
    return reader;
}

CXMLWriter* CFileSystem::createXMLWriterFromFile(IWriteFile* file) {
    return new CXMLWriter(file);
}

CXMLWriter* CFileSystem::createXMLWriter(const stringw& name) {
    // false truncates, so an existing file is overwritten from the start.
    IWriteFile* file = createAndWriteFile(name, false);
    if (file == nullptr) return nullptr;
    CXMLWriter* writer = createXMLWriterFromFile(file);
    // The writer took its own reference to the stream, so dropping the one from createAndWriteFile
    // leaves the stream alive for it.
    file->drop();
    return writer;
}

void CFileSystem::setUserDataFolder(const stringw& path) {
    // Stored as given, with no check and no separator added.
    m_userDataFolder = path;
}

stringw CFileSystem::getUserDataFolder() {
    return m_userDataFolder;
}

void CFileSystem::setCommonDataFolder(const stringw& path) {
    m_commonDataFolder = path;
}

stringw CFileSystem::getCommonDataFolder() {
    return m_commonDataFolder;
}

void CFileSystem::setCacheFolder(const stringw& path) {
    m_cacheFolder = path;
}

stringw CFileSystem::getCacheFolder() {
    return m_cacheFolder;
}

}  // namespace vyk
