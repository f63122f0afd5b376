#pragma once

#include "engine/core/String.h"
#include "engine/io/DiskFile.h"
#include "engine/io/FileArchive.h"
#include "engine/io/ZipArchive.h"

namespace vyk {

class IFileSystem;

// A disk file opened from a mounted folder: it reports the name relative to the folder instead
// of the disk path it opened.
class CMountReadFile : public CReadFile {
public:
    CMountReadFile(const stringw& diskPath, const stringw& name);

    const stringw& getFileName() const override;

private:
    stringw m_name;
};

// A disk folder mounted as an archive: names are looked up relative to it. It lists no entries;
// files are found by trying to open them.
class CVirtualFilesReaderMount : public CVirtualFilesReaderZip {
public:
    // folder: an absolute path; the archive path becomes it with '/' separators and a trailing
    // '/'.
    CVirtualFilesReaderMount(const stringw& folder, IFileSystem* fileSystem);

    uint32_t getFileCount() const override;
    IReadFile* openFileByIndex(uint32_t index) override;
    IReadFile* openFile(const stringw& name) override;
    // 1 when the file opens, else -1.
    int32_t findFile(const stringw& name) override;
    const FileArchiveEntry* getEntry(uint32_t index) const override;

private:
    IFileSystem* m_fileSystem;
};

// Mounts any name without an extension as a folder, when that folder can become the current
// directory. The current directory is always restored afterwards.
class CArchiveLoaderMount : public IArchiveLoader {
public:
    explicit CArchiveLoaderMount(IFileSystem* fileSystem);

    // Always false: folders are recognised by name only.
    bool canLoadFile(IReadFile* file) override;
    bool canLoadName(const stringw& name) const override;
    // Always null.
    IFileArchive* createArchiveFromFile(IReadFile* file, const char* password) override;
    // The password is ignored.
    IFileArchive* createArchiveFromName(const stringw& name, const char* password) override;

private:
    IFileSystem* m_fileSystem;
};

}  // namespace vyk
