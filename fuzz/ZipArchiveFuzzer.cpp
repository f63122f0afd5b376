// Feeds arbitrary bytes to the zip reader as a whole archive, looks every entry up by name and
// reads every entry that opens, checking that nothing the reader hands out lies outside the
// input or disagrees with its own records.
//   python3 fuzz/make_zip_archive_corpus.py
//   zip_archive_fuzzer -close_fd_mask=1 fuzz/corpus/zip_archive
// (-close_fd_mask=1 silences the log copy of "unsupported compression method" lines.)
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/io/MemoryFile.h"
#include "engine/io/ZipArchive.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Inflated sizes are bounded by the input's size, so this also bounds every allocation.
    if (size > (1 << 16)) return 0;

    // A block of exactly the input's size, so that any over-read is reported.
    auto* block = new uint8_t[size == 0 ? 1 : size];
    if (size > 0) std::memcpy(block, data, size);
    auto* file = new vyk::CMemoryFile(block, static_cast<int32_t>(size), u"fuzz.zip", true);

    vyk::CArchiveLoaderZip loader(nullptr);
    loader.canLoadFile(file);
    vyk::IFileArchive* archive = loader.createArchiveFromFile(file, nullptr);
    file->drop();
    check(archive != nullptr);

    auto* zip = static_cast<vyk::CVirtualFilesReaderZip*>(archive);
    const uint32_t count = zip->getFileCount();
    // Every entry takes at least a 30-byte header.
    check(count <= size / 30);
    uint8_t buffer[4096];
    for (uint32_t i = 0; i < count; ++i) {
        const vyk::ZipFileEntry* entry = zip->getZipEntry(i);
        check(entry != nullptr);
        check(uint64_t{entry->dataOffset} + entry->dataSize <= size);
        check(entry->dataSize == entry->header.compressedSize);
        if (i > 0) check(!entry->name.less(zip->getZipEntry(i - 1)->name));

        // Lookup finds an entry of the same name (duplicates may find a twin).
        const int32_t found = zip->findFile(entry->name);
        check(found >= 0 && static_cast<uint32_t>(found) < count);
        check(zip->getEntry(static_cast<uint32_t>(found))->name == entry->name);

        vyk::IReadFile* stream = zip->openFileByIndex(i);
        if (stream == nullptr) continue;
        check(static_cast<uint32_t>(stream->getSize()) == entry->header.uncompressedSize);
        int64_t total = 0;
        for (;;) {
            const int32_t got = stream->read(buffer, sizeof(buffer));
            if (got <= 0) break;
            total += got;
        }
        check(total == stream->getSize());
        stream->drop();
    }
    check(zip->getEntry(count) == nullptr);
    check(zip->openFileByIndex(count) == nullptr);
    archive->drop();
    return 0;
}
