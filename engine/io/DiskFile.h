#pragma once

#include <cstdint>
#include <cstdio>

#include "engine/core/String.h"
#include "engine/io/ReadFile.h"
#include "engine/io/WriteFile.h"

namespace vyk {

// Reads a file on disk ("rb"). The wide name is converted to UTF-8 when the file is opened.
class CReadFile : public IReadFile {
public:
    explicit CReadFile(const stringw& fileName);
    ~CReadFile() override;
    CReadFile(const CReadFile&) = delete;
    CReadFile& operator=(const CReadFile&) = delete;

    int32_t read(void* buffer, int32_t count) override;
    bool seek(int32_t position, bool relative = false) override;
    // Measured once at open.
    int32_t getSize() const override;
    int32_t getPos() const override;
    const stringw& getFileName() const override;

    bool isOpen() const;

private:
    stringw m_fileName;
    FILE* m_file = nullptr;
    int32_t m_size = 0;
};

// Writes a file on disk: "ab" (keeps the content, writes after it) or "wb" (truncates).
class CWriteFile : public IWriteFile {
public:
    CWriteFile(const stringw& fileName, bool append);
    ~CWriteFile() override;
    CWriteFile(const CWriteFile&) = delete;
    CWriteFile& operator=(const CWriteFile&) = delete;

    int32_t write(const void* buffer, int32_t count) override;
    bool seek(int32_t position, bool relative = false) override;
    int32_t getPos() const override;
    const stringw& getFileName() const override;

    bool isOpen() const;

private:
    stringw m_fileName;
    FILE* m_file = nullptr;
};

// A new stream with one reference, or null (nothing logged) when the file cannot be opened or
// the name is empty.
IReadFile* createReadFile(const stringw& fileName);
IWriteFile* createWriteFile(const stringw& fileName, bool append);

}  // namespace vyk
