// Feeds arbitrary bytes to the .vca reader as a whole archive and checks every entry it keeps
// against the input: inside the file, sorted, found again by name, and opened to exactly the
// descrambled bytes at its offset. The first input byte picks one of the test passwords (seeds:
// fuzz/make_vca_archive_corpus.py).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/io/MemoryFile.h"
#include "engine/io/VcaArchive.h"

namespace {

// Keep in step with fuzz/make_vca_archive_corpus.py. Never the game's password.
const char* const kPasswords[] = {"", "k", "fuzz-key-13ch"};
// Bounds the work per input when many entries share the same data.
constexpr uint32_t kMaxOpens = 256;

void check(bool condition) {
    if (!condition) std::abort();
}

void checkEntryData(vyk::IFileArchive& archive, uint32_t index, const std::vector<uint8_t>& file,
                    const char* password) {
    const vyk::FileArchiveEntry& entry = *archive.getEntry(index);
    vyk::IReadFile* stream = archive.openFileByIndex(index);
    if (entry.dataSize == 0) {
        check(stream == nullptr);
        return;
    }
    check(stream != nullptr);
    check(stream->getSize() == static_cast<int32_t>(entry.dataSize));
    std::vector<uint8_t> data(entry.dataSize);
    check(stream->read(data.data(), static_cast<int32_t>(data.size())) ==
          static_cast<int32_t>(data.size()));
    stream->drop();

    const size_t length = std::strlen(password);
    for (uint32_t i = 0; i < entry.dataSize; ++i) {
        const size_t position = size_t{entry.dataOffset} + i;
        uint8_t expected = file[position];
        if (length > 0) expected ^= static_cast<uint8_t>(password[(position - 16) % length]);
        check(data[i] == expected);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const char* password = kPasswords[data[0] % (sizeof(kPasswords) / sizeof(kPasswords[0]))];
    // A copy of exactly the archive's size, so that any over-read is reported.
    const std::vector<uint8_t> file(data + 1, data + size);
    std::vector<uint8_t> block(file);
    auto* stream =
        new vyk::CMemoryFile(block.data(), static_cast<int32_t>(block.size()), u"fuzz.vca", false);

    vyk::CArchiveLoaderVca loader(nullptr);
    const bool recognised = loader.canLoadFile(stream);
    check(stream->getPos() == 0);
    vyk::IFileArchive* archive = loader.createArchiveFromFile(stream, password);
    stream->drop();
    check(archive != nullptr);

    const uint32_t count = archive->getFileCount();
    check(count == 0 || recognised);
    // Every directory record takes at least ten bytes of the file.
    check(uint64_t{count} * vyk::kVcaRecordFixedSize <= file.size());
    check(archive->getEntry(count) == nullptr);
    check(archive->openFileByIndex(count) == nullptr);

    for (uint32_t i = 0; i < count; ++i) {
        const vyk::FileArchiveEntry& entry = *archive->getEntry(i);
        check(entry.dataOffset >= vyk::kVcaHeaderSize);
        check(uint64_t{entry.dataOffset} + entry.dataSize <= file.size());
        if (i > 0) check(!entry.name.less(archive->getEntry(i - 1)->name));
        const int32_t found = archive->findFile(entry.name);
        if (entry.name.empty()) {
            check(found == -1);
        } else {
            check(found >= 0 &&
                  archive->getEntry(static_cast<uint32_t>(found))->name == entry.name);
        }
        if (i < kMaxOpens) checkEntryData(*archive, i, file, password);
    }
    archive->drop();
    return 0;
}
