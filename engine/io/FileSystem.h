#pragma once

#include <cstdint>

#include "engine/core/Array.h"
#include "engine/core/RefCounted.h"
#include "engine/core/String.h"

namespace vyk {

class IReadFile;
class IWriteFile;
class CVirtualFile;
class CXMLReader;
class CXMLWriter;
class IArchiveLoader;
class IFileArchive;

// The one door through which the engine finds, opens, creates and removes files. Names are
// looked up on disk first (relative to the current directory), then in each mounted archive in
// mount order. Streams, readers and writers handed out carry one reference for the caller.
class IFileSystem : public IRefCounted {
public:
    // True when checkArchives is set and a mounted archive has the name, or when the name
    // exists on disk.
    virtual bool existFile(const stringw& path, bool checkArchives) = 0;
    virtual bool removeFile(const stringw& path) = 0;
    virtual bool renameFile(const stringw& oldName, const stringw& newName) = 0;
    // prefix + six random digits, naming no existing file in folder (an empty folder is the
    // current directory). The folder is not part of the result.
    virtual stringw makeUniqueFileName(const stringw& folder, const stringw& prefix) = 0;

    // Disk first, then the mounted archives; null when nothing has the name.
    virtual IReadFile* createAndOpenFile(const stringw& name) = 0;
    // Null when data is null.
    virtual IReadFile* createMemoryReadFile(void* data, int32_t size, const stringw& name,
                                            bool deleteDataWhenDropped) = 0;
    virtual CVirtualFile* createVirtualFile(const stringw& name, uint32_t blockSize) = 0;
    // Null when data is null.
    virtual IWriteFile* createMemoryWriteFile(void* data, int32_t size, const stringw& name,
                                              bool deleteDataWhenDropped) = 0;
    virtual IWriteFile* createAndWriteFile(const stringw& name, bool append) = 0;

    // Mounts an archive read from an open stream (the caller keeps its reference). The file
    // system's reference is the only one: the pointer stays valid while the archive is mounted.
    virtual IFileArchive* addArchiveFromFile(IReadFile* file, const char* password) = 0;
    // Mounts by name first (each loader that recognises the name), then by content.
    virtual IFileArchive* addArchive(const stringw& path, const char* password) = 0;
    // Unmounts the first occurrence and drops the file system's reference to it.
    virtual void removeArchive(IFileArchive* archive) = 0;
    virtual uint32_t getArchiveCount() const = 0;
    virtual IFileArchive* getArchive(uint32_t index) const = 0;
    // Keeps the caller's reference; null is ignored.
    virtual void addArchiveLoader(IArchiveLoader* loader) = 0;

    virtual CXMLReader* createXMLReaderFromFile(IReadFile* file) = 0;
    virtual CXMLReader* createXMLReader(const stringw& name) = 0;
    // The writer takes a reference of its own to the stream.
    virtual CXMLWriter* createXMLWriterFromFile(IWriteFile* file) = 0;
    virtual CXMLWriter* createXMLWriter(const stringw& name) = 0;

    virtual void setUserDataFolder(const stringw& path) = 0;
    virtual stringw getUserDataFolder() = 0;
    virtual void setCommonDataFolder(const stringw& path) = 0;
    virtual stringw getCommonDataFolder() = 0;
    virtual void setCacheFolder(const stringw& path) = 0;
    virtual stringw getCacheFolder() = 0;
};

// The portable file system: its folders are whatever was stored. Registers the loaders for
// "vca", zip and plain folders, in that order.
class CFileSystem : public IFileSystem {
public:
    CFileSystem();
    ~CFileSystem() override;
    CFileSystem(const CFileSystem&) = delete;
    CFileSystem& operator=(const CFileSystem&) = delete;

    bool existFile(const stringw& path, bool checkArchives) override;
    bool removeFile(const stringw& path) override;
    bool renameFile(const stringw& oldName, const stringw& newName) override;
    stringw makeUniqueFileName(const stringw& folder, const stringw& prefix) override;

    IReadFile* createAndOpenFile(const stringw& name) override;
    IReadFile* createMemoryReadFile(void* data, int32_t size, const stringw& name,
                                    bool deleteDataWhenDropped) override;
    CVirtualFile* createVirtualFile(const stringw& name, uint32_t blockSize) override;
    IWriteFile* createMemoryWriteFile(void* data, int32_t size, const stringw& name,
                                      bool deleteDataWhenDropped) override;
    IWriteFile* createAndWriteFile(const stringw& name, bool append) override;

    IFileArchive* addArchiveFromFile(IReadFile* file, const char* password) override;
    IFileArchive* addArchive(const stringw& path, const char* password) override;
    void removeArchive(IFileArchive* archive) override;
    uint32_t getArchiveCount() const override;
    IFileArchive* getArchive(uint32_t index) const override;
    void addArchiveLoader(IArchiveLoader* loader) override;

    CXMLReader* createXMLReaderFromFile(IReadFile* file) override;
    CXMLReader* createXMLReader(const stringw& name) override;
    CXMLWriter* createXMLWriterFromFile(IWriteFile* file) override;
    CXMLWriter* createXMLWriter(const stringw& name) override;

    void setUserDataFolder(const stringw& path) override;
    stringw getUserDataFolder() override;
    void setCommonDataFolder(const stringw& path) override;
    stringw getCommonDataFolder() override;
    void setCacheFolder(const stringw& path) override;
    stringw getCacheFolder() override;

protected:
    // Asks every loader by content; null when none makes an archive of the stream.
    IFileArchive* createArchiveByContent(IReadFile* file, const char* password);

    array<IArchiveLoader*> m_loaders;
    array<IFileArchive*> m_archives;
    stringw m_userDataFolder;
    stringw m_commonDataFolder;
    stringw m_cacheFolder;
};

}  // namespace vyk
