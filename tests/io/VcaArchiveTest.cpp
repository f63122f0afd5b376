/*
 * Tests VCA archive support: the XOR scrambling keyed by file position, the CVirtualFilesReaderVca
 * reader on sound and damaged archives, the loader that recognises archives by name and magic, the
 * writer, the asset password lookup and the vcapack command-line tool. Image builds archives byte
 * by byte: a 16-byte header (magic, directory offset, entry count, reserved word), then records of
 * name length, name, offset and size, all little-endian. scrambled XORs everything after the
 * header. Archives are opened from memory through memoryStream and openArchive, and contentsOf
 * reads every entry back to compare with sorted input. Captured logs and tool output are searched
 * to show one error line per failure and no password text.
 */
#include "engine/io/VcaArchive.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/RefCounted.h"
#include "engine/core/Utf.h"
#include "engine/io/AssetPassword.h"
#include "engine/io/FileSystem.h"
#include "engine/io/MemoryFile.h"
#include "engine/io/ReadFile.h"
#include "engine/io/VcaWriter.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/StdoutCapture.h"
#include "tests/support/TempDir.h"

// The process environment, copied and filtered when the tool is spawned.
extern char** environ;

namespace vyk {
namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<uint8_t>;
// Names and contents in the order they are written, which is not the sorted order.
using Files = std::vector<std::pair<std::string, std::string>>;

// Never the game's password: tests look for this text in every log and output.
constexpr const char* kSecret = "Tst-secret/7 q";

// Decodes UTF-8 text into a wide string; used here for disk paths.
stringw vcaWide(const std::string& text) {
    return fromUtf8(text.c_str(), static_cast<uint32_t>(text.size()));
}

// Archive names: each byte becomes one character of the same value.
stringw entryName(const std::string& name) {
    // Unlike vcaWide, bytes are not decoded as UTF-8, so a name such as bin/\x7f\xe9.raw keeps
    // 0xE9 as a single character.
    stringw result;
    result.assignFromBytes(reinterpret_cast<const unsigned char*>(name.data()),
                           static_cast<int32_t>(name.size()));
    return result;
}

stringw pathOf(const fs::path& path) {
    return vcaWide(path.string());
}

std::string vcaNarrow(const stringw& text) {
    std::string result;
    // Keeps only the low byte of each character, which undoes entryName for characters below 256.
    for (uint32_t i = 0; i < text.size(); ++i)
        result.push_back(static_cast<char>(text[i]));
    return result;
}

std::string readAll(IReadFile* file) {
    std::string result;
    char buffer[256];
    // Reads 256-byte chunks until read returns 0 or less, collecting the rest of the stream.
    for (int32_t got; (got = file->read(buffer, sizeof(buffer))) > 0;)
        result.append(buffer, static_cast<size_t>(got));
    return result;
}

std::string vcaReadDiskFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void vcaWriteDiskFile(const fs::path& path, std::string_view content) {
    // Creates missing parent folders first, so nested names such as Sub/Deep/x.bin can be written.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

size_t countOf(const std::string& text, std::string_view part) {
    size_t count = 0;
    // Each search starts one past the previous hit, so overlapping hits count: "aa" is found twice
    // in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

using test::StdoutCapture;

// Builds archive bytes by hand, so damaged archives can be made and the reader is checked
// against the format rather than against our own writer.
class Image {
public:
    // The current size, which is also the offset of the next byte appended.
    uint32_t pos() const { return static_cast<uint32_t>(m_bytes.size()); }
    Image& text(std::string_view s) {
        m_bytes.insert(m_bytes.end(), s.begin(), s.end());
        return *this;
    }
    // Integers are written little-endian, lowest byte first.
    Image& u16(uint32_t v) { return put(v, 2); }
    Image& u32(uint32_t v) { return put(v, 4); }
    // The 16-byte header: four magic bytes, the directory offset, the entry count and a reserved
    // zero word.
    Image& header(uint32_t directoryOffset, uint32_t count) {
        text(std::string_view("VCA\0", 4));
        return u32(directoryOffset).u32(count).u32(0);
    }
    // One directory record: a 16-bit name length, the name bytes, then the entry's offset and
    // size. That is 10 bytes plus the name.
    Image& record(std::string_view name, uint32_t offset, uint32_t size) {
        u16(static_cast<uint32_t>(name.size())).text(name);
        return u32(offset).u32(size);
    }
    // Overwrites four existing bytes little-endian; at + 4 must not exceed the current size.
    void patchU32(uint32_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            m_bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
    // Every byte at position p >= 16 XOR-ed with password[(p - 16) % L].
    Bytes scrambled(std::string_view password) const {
        // The header stays plain, and an empty password changes nothing. With "abc", bytes 16, 17,
        // 18 and 19 are XOR-ed with a, b, c and a.
        Bytes out = m_bytes;
        for (size_t p = 16; p < out.size() && !password.empty(); ++p)
            out[p] ^= static_cast<uint8_t>(password[(p - 16) % password.size()]);
        return out;
    }

private:
    Image& put(uint32_t v, int count) {
        for (int i = 0; i < count; ++i)
            m_bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    Bytes m_bytes;
};

uint32_t directorySize(const Files& files) {
    // Ten bytes per record plus each name's length. For kFiles that is 50 + 36 = 86.
    uint32_t size = 0;
    for (const auto& [name, content] : files)
        size += 10 + static_cast<uint32_t>(name.size());
    return size;
}

// A well-formed archive. The directory goes right after the header or after the data; gap
// padding bytes before the directory shift its key index.
Bytes craftArchive(const Files& files, std::string_view password, bool directoryFirst,
                   uint32_t gap) {
    Image image;
    // The directory offset starts as 0 and is patched once the directory's position is known.
    image.header(0, static_cast<uint32_t>(files.size()));
    // With the directory first, data begins after the header, the gap and the records: for kFiles
    // with gap 9, 16 + 9 + 86 = 111. Otherwise data begins right after the header.
    const uint32_t dataStart = directoryFirst ? 16 + gap + directorySize(files) : 16;
    auto writeDirectory = [&] {
        // The '#' gap moves the directory to a later file position, so its first byte meets a
        // different key index.
        image.text(std::string(gap, '#'));
        image.patchU32(4, image.pos());
        // Entries are laid back to back in the given order; a size-0 entry shares the offset of
        // the next one.
        uint32_t offset = dataStart;
        for (const auto& [name, content] : files) {
            image.record(name, offset, static_cast<uint32_t>(content.size()));
            offset += static_cast<uint32_t>(content.size());
        }
    };
    if (directoryFirst) writeDirectory();
    for (const auto& [name, content] : files)
        image.text(content);
    // With the directory last, the kFiles data takes 102 bytes, so the directory starts at 118 +
    // gap.
    if (!directoryFirst) writeDirectory();
    return image.scrambled(password);
}

RefPtr<IReadFile> memoryStream(Bytes& bytes, const char* name = "packs\\test.vca") {
    // The memory file does not own the bytes, so the vector must outlive the stream and any
    // archive opened on it. The default name uses a backslash, and tests expect the archive to
    // report it as packs/test.vca.
    return RefPtr<IReadFile>::adopt(
        new CMemoryFile(bytes.data(), static_cast<int32_t>(bytes.size()), stringw(name), false));
}

RefPtr<CVirtualFilesReaderVca> openArchive(Bytes& bytes, const char* password) {
    // This local reference goes away on return, so the archive must keep its own reference to read
    // entries later.
    RefPtr<IReadFile> stream = memoryStream(bytes);
    return RefPtr<CVirtualFilesReaderVca>::adopt(
        new CVirtualFilesReaderVca(stream.get(), password));
}

// Every entry's name and content, in the archive's order.
Files contentsOf(CVirtualFilesReaderVca& archive) {
    Files result;
    for (uint32_t i = 0; i < archive.getFileCount(); ++i) {
        RefPtr<IReadFile> file = RefPtr<IReadFile>::adopt(archive.openFileByIndex(i));
        // Entries that cannot be opened, such as size-0 ones, are listed with empty content.
        result.emplace_back(vcaNarrow(archive.getEntry(i)->name), file ? readAll(file.get()) : "");
    }
    return result;
}

// The order the reader keeps: bytes compared as unsigned values, a proper prefix first.
Files sorted(Files files) {
    // std::string compares characters as unsigned values, and pairs compare names first; the names
    // here are unique.
    std::sort(files.begin(), files.end());
    return files;
}

// The written order differs from the sorted order. The set covers an upper-case name, a folder, a
// size-0 entry, the bytes 0x7F and 0xE9 in a name, and binary content with NUL and 0xFF.
const Files kFiles = {
    {"b.txt", "bravo"},
    {"empty.dat", ""},
    {"a/c.txt", std::string(70, 'c')},
    {"bin/\x7f\xe9.raw", std::string("\0\x01\xff\x80 binary", 11)},
    {"A.txt", "upper case first"},
};

// ---------------------------------------------------------------------------------------------

TEST(VcaScrambleTest, KeyIndexWrapsAtPasswordLength) {
    struct Case {
        const char* password;
        uint32_t start;
        uint32_t count;
        uint32_t next;
    };
    // next is (start + count) mod L, or 0 for an empty key. For "abc" from 2 with 5 bytes it is 7
    // mod 3 = 1. For the 22-character key from 19 with 101 bytes it is 120 mod 22 = 10.
    const Case cases[] = {
        {"abc", 0, 3, 0},
        {"abc", 2, 5, 1},
        {"abc", 1, 0, 1},
        {"k", 0, 9, 0},
        {"", 7, 4, 0},
        // Long runs go a word at a time: every start against keys shorter and longer than a
        // word, with a tail that is not a whole word.
        {"abc", 2, 67, 0},
        {"k", 0, 40, 0},
        {"password-longer-than-8", 19, 101, 10},
        {"12345678", 7, 33, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.password) + " from " + std::to_string(c.start));
        const std::string_view key(c.password);
        // Every byte starts as 0x5A, so the expected result is 0x5A XOR the key byte at (start +
        // i) mod L. An empty key must leave the bytes unchanged.
        Bytes buffer(c.count, 0x5A);
        EXPECT_EQ(scrambleVcaBytes(buffer.data(), c.count, string(c.password), c.start), c.next);
        for (uint32_t i = 0; i < c.count; ++i) {
            const uint8_t expected =
                key.empty() ? 0x5A : 0x5A ^ static_cast<uint8_t>(key[(c.start + i) % key.size()]);
            EXPECT_EQ(buffer[i], expected) << "byte " << i;
        }
    }
}

TEST(VcaScrambleTest, WriterUsesFilePositionForTheKey) {
    // With L = 3 the bytes at 16 and 16 + L take the first password byte.
    const std::string data = "ABCDEFGH";
    array<VcaWriterEntry> entries;
    entries.push_back({string("f"), reinterpret_cast<const uint8_t*>(data.data()), 8});
    Bytes image;
    // One 8-byte entry named f: its data fills 16..23 and the directory starts at 24.
    ASSERT_TRUE(buildVcaArchive(entries, "abc", image));
    ASSERT_GE(image.size(), 24u);
    EXPECT_EQ(image[16] ^ 'A', 'a');
    // Byte 19 uses key index 3 mod 3 = 0 and byte 20 uses index 1, so the key follows the file
    // position, not the position within the entry.
    EXPECT_EQ(image[19] ^ 'D', 'a');
    EXPECT_EQ(image[20] ^ 'E', 'b');
    // The header is not scrambled: the magic and the directory offset read plain.
    EXPECT_EQ(Bytes(image.begin(), image.begin() + 4), (Bytes{'V', 'C', 'A', 0}));
    // The directory follows the data, scrambled by its own position.
    EXPECT_EQ(image[4], 24);
    // Byte 24 is the low byte of the name length 1, XOR-ed with key index 8 mod 3 = 2.
    EXPECT_EQ(image[24] ^ "abc"[(24 - 16) % 3], 1);
}

// ---------------------------------------------------------------------------------------------

struct LayoutCase {
    const char* password;  // null: no password given
    bool directoryFirst;
    // Padding bytes placed before the directory; see craftArchive.
    uint32_t gap;
};

class VcaLayoutTest : public testing::TestWithParam<LayoutCase> {};

TEST_P(VcaLayoutTest, ReadsEveryEntryWhereverTheDirectoryLies) {
    const LayoutCase& c = GetParam();
    // A null password is crafted as an unscrambled archive but is still handed to the reader as
    // null.
    const std::string_view password = c.password ? c.password : "";
    Bytes bytes = craftArchive(kFiles, password, c.directoryFirst, c.gap);
    StdoutCapture log;
    RefPtr<CVirtualFilesReaderVca> archive = openArchive(bytes, c.password);
    // Taking the log right after construction captures whatever opening printed.
    const std::string logged = log.take();

    EXPECT_FALSE(archive->hadReadError());
    EXPECT_EQ(countOf(logged, "ERR: "), 0u) << logged;
    EXPECT_EQ(contentsOf(*archive), sorted(kFiles));
    for (const auto& [name, content] : kFiles) {
        // Each original name is found through its byte-per-character form and maps back to an
        // entry with exactly that name.
        const int32_t index = archive->findFile(entryName(name));
        ASSERT_GE(index, 0) << name;
        EXPECT_EQ(vcaNarrow(archive->getEntry(static_cast<uint32_t>(index))->name), name);
    }
}

// The cases mix no key, an empty key, one-character keys and the long secret, with the directory
// first or last and gaps that shift its key index.
INSTANTIATE_TEST_SUITE_P(Layouts, VcaLayoutTest,
                         testing::Values(LayoutCase{nullptr, false, 0}, LayoutCase{"", true, 0},
                                         LayoutCase{"k", false, 1}, LayoutCase{kSecret, false, 0},
                                         LayoutCase{kSecret, false, 5},
                                         LayoutCase{kSecret, true, 0}, LayoutCase{kSecret, true, 9},
                                         LayoutCase{"Q", true, 3}),
                         [](const testing::TestParamInfo<LayoutCase>& param) {
                             const LayoutCase& c = param.param;
                             // Test names show the password length, never its text; "k" with the
                             // directory last and gap 1 becomes Key1DirectoryLastGap1.
                             std::string name =
                                 c.password == nullptr
                                     ? "NoKey"
                                     : "Key" + std::to_string(std::strlen(c.password));
                             name += c.directoryFirst ? "DirectoryFirst" : "DirectoryLast";
                             return name + "Gap" + std::to_string(c.gap);
                         });

TEST(VcaArchiveTest, EmptyPasswordReadsAnUnscrambledArchive) {
    // With gap 2 and no password, the raw bytes hold names and contents in plain text.
    Bytes plain = craftArchive(kFiles, "", false, 2);
    // The names and contents can be found in the raw bytes.
    const std::string raw(plain.begin(), plain.end());
    EXPECT_NE(raw.find("upper case first"), std::string::npos);
    EXPECT_NE(raw.find("a/c.txt"), std::string::npos);
    // An empty password and a null one both read the plain archive.
    EXPECT_EQ(contentsOf(*openArchive(plain, "")), sorted(kFiles));
    EXPECT_EQ(contentsOf(*openArchive(plain, nullptr)), sorted(kFiles));
}

TEST(VcaArchiveTest, LooksUpNamesExactlyAsStored) {
    Bytes bytes = craftArchive(kFiles, kSecret, false, 0);
    RefPtr<CVirtualFilesReaderVca> archive = openArchive(bytes, kSecret);
    // Sorted by unsigned 16-bit characters: upper case before lower, bytes above 0x7F last.
    std::vector<std::string> order;
    for (uint32_t i = 0; i < archive->getFileCount(); ++i)
        order.push_back(vcaNarrow(archive->getEntry(i)->name));
    // A.txt leads because 0x41 is below 0x61. b.txt comes before bin/... because '.' is below 'i'.
    // empty.dat comes last because 'e' is above 'b'.
    EXPECT_EQ(order, (std::vector<std::string>{"A.txt", "a/c.txt", "b.txt", "bin/\x7f\xe9.raw",
                                               "empty.dat"}));
    // Lookups are exact, so all of these miss: other case, a backslash separator, a prefix, a
    // longer name, the empty name and an absent name.
    for (const char* missing : {"a.txt", "B.TXT", "a\\c.txt", "a/c.tx", "a/c.txtx", "", "zzz"}) {
        EXPECT_EQ(archive->findFile(entryName(missing)), -1) << missing;
        EXPECT_EQ(archive->openFile(entryName(missing)), nullptr) << missing;
    }
    // The archive path shows the stream name's backslash as a forward slash.
    EXPECT_EQ(archive->getArchivePath(), stringw("packs/test.vca"));
    EXPECT_EQ(archive->getArchiveType(), stringw("vca"));
}

TEST(VcaArchiveTest, OpensEntriesAsNamedMemoryStreams) {
    // The directory comes first, with a 4-byte gap.
    Bytes bytes = craftArchive(kFiles, kSecret, true, 4);
    RefPtr<CVirtualFilesReaderVca> archive = openArchive(bytes, kSecret);

    RefPtr<IReadFile> file = RefPtr<IReadFile>::adopt(archive->openFile(stringw("a/c.txt")));
    ASSERT_TRUE(file);
    // An opened entry carries the entry's name and size.
    EXPECT_EQ(file->getFileName(), stringw("a/c.txt"));
    EXPECT_EQ(file->getSize(), 70);
    // A second open is independent of the first.
    RefPtr<IReadFile> again = RefPtr<IReadFile>::adopt(archive->openFile(stringw("a/c.txt")));
    ASSERT_TRUE(again);
    EXPECT_NE(again.get(), file.get());
    EXPECT_EQ(readAll(file.get()), std::string(70, 'c'));
    EXPECT_EQ(readAll(again.get()), std::string(70, 'c'));

    // Size 0: found, but nothing to open.
    const int32_t empty = archive->findFile(stringw("empty.dat"));
    ASSERT_GE(empty, 0);
    EXPECT_EQ(archive->openFileByIndex(static_cast<uint32_t>(empty)), nullptr);
    EXPECT_EQ(archive->openFile(stringw("empty.dat")), nullptr);

    // An index equal to the count is one past the last entry, and both calls give null for it.
    EXPECT_EQ(archive->openFileByIndex(archive->getFileCount()), nullptr);
    EXPECT_EQ(archive->getEntry(archive->getFileCount()), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Damaged archives: never a crash, an over-read or an unbounded loop; one error line naming the
// archive, never the password.

struct BadArchiveCase {
    const char* label;
    std::function<Image()> build;
    // Entries still available; empty means the whole archive was refused.
    std::vector<std::string> survivors;
    // Expected number of "ERR: " lines, and of lines naming the archive; 0 for a sound archive.
    size_t errorLines = 1;
    // The key used both to scramble the image and to open it.
    const char* password = kSecret;
};

// Header, directory at 16 with a good record and then a bad one, then the data "GOODtail", so
// that the file ends with the data.
uint32_t fileEndWithBadRecord(const std::string& name) {
    // The header is 16, the good record 10 + 8, the bad record 10 + name length, then 8 data
    // bytes. For "past" that is 16 + 18 + 14 + 8 = 56, with data from 48, so offset 53 and size 4
    // end at 57. For "wrap", 52 + 0xFFFFFFF0 wraps to 36 in 32 bits and would look in range.
    // "edge" ends exactly at 56.
    return 16 + 10 + 8 + 10 + static_cast<uint32_t>(name.size()) + 8;
}

Image withBadRecord(const std::string& name, uint32_t offset, uint32_t size) {
    // The good record points at the first four data bytes, GOOD.
    const uint32_t dataStart = fileEndWithBadRecord(name) - 8;
    Image image;
    image.header(16, 2).record("good.txt", dataStart, 4).record(name, offset, size);
    image.text("GOODtail");
    return image;
}

// A directory that cannot be read must refuse the whole archive. A readable directory with one bad
// record must still keep good.txt.
const BadArchiveCase kBadArchives[] = {
    {"header shorter than 16 bytes",
     [] { return Image().text(std::string_view("VCA\0\x10", 5)); },
     {}},
    {"magic missing",
     [] { return Image().text("ZIP").u32(16).u32(0).u32(0).u16(0).text("xx"); },
     {}},
    // Read from offset 12, the reserved field and the bytes after it form one valid record.
    {"directory inside the header",
     [] {
         // The empty password leaves these bytes as written, yet the reader must refuse a
         // directory that starts below offset 16.
         return Image()
             .text(std::string_view("VCA\0", 4))
             .u32(12)
             .u32(1)
             .u16(1)
             .text("x")
             .u32(23)
             .u32(4)
             .text("DATA");
     },
     {},
     1,
     ""},
    {"directory offset 0", [] { return Image().header(0, 1).record("x", 16, 1); }, {}},
    {"directory offset 15", [] { return Image().header(15, 1).record("x", 16, 1); }, {}},
    {"directory offset past the end",
     [] { return Image().header(0x7FFFFFF0, 0).text("data"); },
     {}},
    {"entry count larger than the file could hold",
     [] { return Image().header(20, 0xFFFFFFFF).text("DATA").record("x", 16, 4); },
     {}},
    {"entry count one more than the records",
     [] { return Image().header(20, 2).text("DATA").record("x", 16, 4); },
     {}},
    {"name running past the end",
     [] { return Image().header(20, 1).text("DATA").u16(0xFFFF).text("name"); },
     {}},
    {"entry starting inside the header", [] { return withBadRecord("low", 8, 4); }, {"good.txt"}},
    {"entry at offset 0 with size 0", [] { return withBadRecord("zero", 0, 0); }, {"good.txt"}},
    {"entry ending one byte past the end",
     [] { return withBadRecord("past", fileEndWithBadRecord("past") - 3, 4); },
     {"good.txt"}},
    {"entry whose end wraps around 32 bits",
     [] { return withBadRecord("wrap", fileEndWithBadRecord("wrap") - 4, 0xFFFFFFF0u); },
     {"good.txt"}},
    // The boundary the checks above must not cut: this archive is sound.
    {"entry ending exactly at the end",
     [] { return withBadRecord("edge", fileEndWithBadRecord("edge") - 4, 4); },
     {"edge", "good.txt"},
     0},
};

TEST(VcaArchiveTest, DamagedArchivesAreEmptiedOrTrimmedWithOneErrorLine) {
    for (const BadArchiveCase& c : kBadArchives) {
        SCOPED_TRACE(c.label);
        // The image is scrambled with the same key the reader gets.
        Bytes bytes = c.build().scrambled(c.password);
        StdoutCapture log;
        RefPtr<CVirtualFilesReaderVca> archive = openArchive(bytes, c.password);
        // Every entry is read inside the capture, so errors raised while opening entries are
        // counted as well.
        const auto contents = contentsOf(*archive);
        const std::string logged = log.take();

        std::vector<std::string> names;
        for (const auto& [name, content] : contents) {
            names.push_back(name);
            // Survivors must keep their exact bytes: good.txt holds GOOD and edge holds the four
            // bytes tail.
            if (name == "good.txt") {
                EXPECT_EQ(content, "GOOD");
            } else if (name == "edge") {
                EXPECT_EQ(content, "tail");
            }
        }
        EXPECT_EQ(names, c.survivors);
        // A read error is expected only when no entry survives, that is, when the directory itself
        // was refused.
        EXPECT_EQ(archive->hadReadError(), c.survivors.empty());
        EXPECT_EQ(countOf(logged, "ERR: "), c.errorLines) << logged;
        // Each error line names the archive once, and no other line does.
        EXPECT_EQ(countOf(logged, "packs/test.vca"), c.errorLines) << logged;
        EXPECT_EQ(logged.find(kSecret), std::string::npos);
    }
}

TEST(VcaArchiveTest, WrongPasswordGivesAnEmptyArchiveWithoutShowingEitherPassword) {
    Bytes bytes = craftArchive(kFiles, kSecret, false, 0);
    StdoutCapture log;
    RefPtr<CVirtualFilesReaderVca> archive = openArchive(bytes, "other-key");
    const std::string logged = log.take();
    // A wrong key leaves no entries at all, not a partial listing.
    EXPECT_EQ(archive->getFileCount(), 0u);
    EXPECT_EQ(countOf(logged, "ERR: "), 1u) << logged;
    EXPECT_EQ(logged.find(kSecret), std::string::npos);
    EXPECT_EQ(logged.find("other-key"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------

TEST(VcaLoaderTest, RecognisesNamesByExtension) {
    CArchiveLoaderVca loader(nullptr);
    // Only a final .vca extension counts, in any letter case. A bare vca, a later extension, a
    // .vca folder and .vcaa do not.
    const std::pair<const char*, bool> cases[] = {
        {"assets.vca", true}, {"x.VCA", true},      {"dir/x.Vca", true}, {"vca", false},
        {"x.vca.bak", false}, {"dir.vca/x", false}, {"x.zip", false},    {"x.vcaa", false},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(loader.canLoadName(stringw(name)), expected) << name;
}

TEST(VcaLoaderTest, RecognisesContentByMagicAndRewinds) {
    CArchiveLoaderVca loader(nullptr);
    // The four magic bytes alone are enough. A wrong fourth byte, lower case, two bytes or a zip
    // header are not.
    const std::pair<Bytes, bool> cases[] = {
        {craftArchive(kFiles, kSecret, false, 0), true},
        {Bytes{'V', 'C', 'A', 0}, true},
        {Bytes{'V', 'C', 'A', 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
        {Bytes{'v', 'c', 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
        {Bytes{'V', 'C'}, false},
        {Bytes{'P', 'K', 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
    };
    // Copied by value because memoryStream needs a mutable vector.
    for (auto [bytes, expected] : cases) {
        RefPtr<IReadFile> stream = memoryStream(bytes);
        // The stream is moved off 0 first, and afterwards its position must be 0 whatever the
        // answer.
        stream->seek(1);
        EXPECT_EQ(loader.canLoadFile(stream.get()), expected) << bytes.size();
        EXPECT_EQ(stream->getPos(), 0);
    }
    // A null stream is refused and yields no archive.
    EXPECT_FALSE(loader.canLoadFile(nullptr));
    EXPECT_EQ(loader.createArchiveFromFile(nullptr, kSecret), nullptr);
}

TEST(VcaLoaderTest, CreatesArchivesFromAStreamPositionedAnywhere) {
    CArchiveLoaderVca loader(nullptr);
    Bytes bytes = craftArchive(kFiles, kSecret, false, 0);
    RefPtr<IReadFile> stream = memoryStream(bytes);
    // Position 30 lies inside the data, so creation must not depend on where the stream stands.
    stream->seek(30);
    RefPtr<IFileArchive> archive =
        RefPtr<IFileArchive>::adopt(loader.createArchiveFromFile(stream.get(), kSecret));
    ASSERT_TRUE(archive);
    EXPECT_EQ(archive->getFileCount(), kFiles.size());
    // The archive holds its own reference to the stream.
    stream.release();
    RefPtr<IReadFile> file = RefPtr<IReadFile>::adopt(archive->openFile(stringw("b.txt")));
    ASSERT_TRUE(file);
    EXPECT_EQ(readAll(file.get()), "bravo");
}

TEST(VcaLoaderTest, MountsByNameThroughTheFileSystem) {
    test::TempDir dir;
    vcaWriteDiskFile(dir / "good.vca", [] {
        const Bytes b = craftArchive(kFiles, kSecret, false, 0);
        return std::string(b.begin(), b.end());
    }());
    // Four wrong magic bytes followed by 40 zero bytes.
    vcaWriteDiskFile(dir / "nomagic.vca", std::string("NOPE") + std::string(40, '\0'));

    CFileSystem fileSystem;
    // Mounting by path picks the VCA loader. The archive's entries are then reachable through
    // createAndOpenFile by bare name.
    IFileArchive* good = fileSystem.addArchive(pathOf(dir / "good.vca"), kSecret);
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(good->getArchiveType(), stringw("vca"));
    RefPtr<IReadFile> file =
        RefPtr<IReadFile>::adopt(fileSystem.createAndOpenFile(stringw("A.txt")));
    ASSERT_TRUE(file);
    EXPECT_EQ(readAll(file.get()), "upper case first");

    // A file named .vca without the magic still mounts, as an empty archive, with one error
    // line that names it.
    StdoutCapture log;
    IFileArchive* broken = fileSystem.addArchive(pathOf(dir / "nomagic.vca"), kSecret);
    const std::string logged = log.take();
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(broken->getFileCount(), 0u);
    EXPECT_EQ(countOf(logged, "ERR: "), 1u) << logged;
    EXPECT_NE(logged.find("nomagic.vca"), std::string::npos) << logged;
    EXPECT_EQ(logged.find(kSecret), std::string::npos);
    // Both archives stay mounted, the broken one included.
    EXPECT_EQ(fileSystem.getArchiveCount(), 2u);

    CArchiveLoaderVca loader(&fileSystem);
    // A loader given the file system returns null for a path that does not exist.
    EXPECT_EQ(loader.createArchiveFromName(pathOf(dir / "missing.vca"), kSecret), nullptr);
}

// ---------------------------------------------------------------------------------------------

array<VcaWriterEntry> entriesOf(const Files& files) {
    // The entries point into the strings of files, so files must outlive the returned array.
    array<VcaWriterEntry> entries;
    for (const auto& [name, content] : files) {
        VcaWriterEntry entry;
        entry.name.assign(name.c_str(), static_cast<int32_t>(name.size()));
        entry.data = reinterpret_cast<const uint8_t*>(content.data());
        entry.size = static_cast<uint32_t>(content.size());
        entries.push_back(entry);
    }
    return entries;
}

// Sorted file names in one folder, used to show that no temporary or stray files remain.
std::vector<std::string> folderListing(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(VcaWriterTest, WrittenArchivesReadBackWithEveryPassword) {
    test::TempDir dir;
    // The passwords include the default one, and traces show only their length.
    for (const char* password : {"", "k", kSecret, getDefaultAssetArchivePassword().c_str()}) {
        SCOPED_TRACE(std::strlen(password));
        const fs::path target = dir / "out.vca";
        ASSERT_TRUE(writeVcaArchive(pathOf(target), entriesOf(kFiles), password));
        Bytes bytes;
        const std::string raw = vcaReadDiskFile(target);
        bytes.assign(raw.begin(), raw.end());
        EXPECT_EQ(contentsOf(*openArchive(bytes, password)), sorted(kFiles));
    }
    // Only the target remains after four writes to it.
    EXPECT_EQ(folderListing(dir.path()), std::vector<std::string>{"out.vca"});
}

TEST(VcaWriterTest, RefusesNamesTheReaderCouldNotServe) {
    const std::string data = "x";
    // An empty name, a duplicate name, and a name of 65536 bytes, one more than a 16-bit length
    // can hold.
    const std::vector<std::vector<std::string>> cases = {
        {"a", ""}, {"same", "other", "same"}, {std::string(0x10000, 'n')}};
    for (const auto& names : cases) {
        array<VcaWriterEntry> entries;
        for (const std::string& name : names) {
            VcaWriterEntry entry;
            entry.name.assign(name.c_str(), static_cast<int32_t>(name.size()));
            entry.data = reinterpret_cast<const uint8_t*>(data.data());
            entry.size = 1;
            entries.push_back(entry);
        }
        Bytes image;
        StdoutCapture log;
        // Each case must fail with exactly one error line.
        EXPECT_FALSE(buildVcaArchive(entries, kSecret, image)) << names.size();
        EXPECT_EQ(countOf(log.take(), "ERR: "), 1u);
    }
}

TEST(VcaWriterTest, FailuresLeaveTheTargetAloneAndNoTemporaryFile) {
    test::TempDir dir;
    vcaWriteDiskFile(dir / "old.vca", "previous archive");
    fs::create_directory(dir / "folder.vca");
    const array<VcaWriterEntry> entries = entriesOf(kFiles);

    // A target in a missing folder, and a target that is itself a folder.
    for (const fs::path& target : {dir / "missing" / "x.vca", dir / "folder.vca"}) {
        SCOPED_TRACE(target.string());
        StdoutCapture log;
        EXPECT_FALSE(writeVcaArchive(pathOf(target), entries, kSecret));
        const std::string logged = log.take();
        EXPECT_EQ(countOf(logged, "ERR: "), 1u) << logged;
        // The message names the target file.
        EXPECT_NE(logged.find(target.filename().string()), std::string::npos) << logged;
        EXPECT_EQ(logged.find(kSecret), std::string::npos);
    }
    EXPECT_TRUE(fs::is_directory(dir / "folder.vca"));

    // A write cut short by the file size limit is a failure, never a truncated archive.
    const std::string big(20000, 'z');
    array<VcaWriterEntry> bigEntries;
    bigEntries.push_back({string("big"), reinterpret_cast<const uint8_t*>(big.data()), 20000});
    // The size limit is set in a child process so the test process keeps its own limits.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // With SIGXFSZ ignored, an over-limit write fails with an error instead of ending the
        // process.
        signal(SIGXFSZ, SIG_IGN);
        // 4096 bytes is far below the 20000-byte entry.
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        // Exit 0 means the writer reported failure, which is the expected outcome; exit 1 means it
        // claimed success.
        _exit(writeVcaArchive(pathOf(dir / "old.vca"), bigEntries, kSecret) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the cut-short write was reported as success";
    // The old file is unchanged, and no partial or temporary file is left beside it.
    EXPECT_EQ(vcaReadDiskFile(dir / "old.vca"), "previous archive");
    EXPECT_EQ(folderListing(dir.path()), (std::vector<std::string>{"folder.vca", "old.vca"}));

    // A successful write replaces the old file whole.
    ASSERT_TRUE(writeVcaArchive(pathOf(dir / "old.vca"), bigEntries, kSecret));
    // Header 16, data 20000, and one record of 10 + 3 for the name big: 20029 bytes.
    EXPECT_EQ(fs::file_size(dir / "old.vca"), 16u + 20000u + 10u + 3u);
}

// ---------------------------------------------------------------------------------------------

using test::ScopedEnv;

TEST(AssetPasswordTest, DefaultIsSixtyPrintableCharacters) {
    const string& password = getDefaultAssetArchivePassword();
    ASSERT_EQ(password.size(), 60u);
    // Each character must be printable ASCII, 0x20 to 0x7E.
    for (uint32_t i = 0; i < password.size(); ++i)
        EXPECT_TRUE(password[i] >= 0x20 && password[i] <= 0x7E) << i;
}

TEST(AssetPasswordTest, ResolvesFromVariableThenFileThenDefault) {
    test::TempDir dir;
    // The first line ends in CRLF; only from-file is expected.
    vcaWriteDiskFile(dir / "crlf", "from-file\r\nsecond line\n");
    // A single line with no newline.
    vcaWriteDiskFile(dir / "bare", "bare-line");
    // An empty first line with text after it.
    vcaWriteDiskFile(dir / "blank", "\nlater");
    const std::string crlf = (dir / "crlf").string();
    const std::string bare = (dir / "bare").string();
    const std::string blank = (dir / "blank").string();
    const std::string missing = (dir / "missing").string();
    const std::string fallback = getDefaultAssetArchivePassword().c_str();

    struct Case {
        const char* value;
        const char* file;
        std::string expected;
        bool ok;
    };
    // A non-empty variable wins over the file, and an empty one falls through to the file. An
    // empty file variable gives the default with success. An unreadable file or a blank first line
    // also gives the default, but reports failure and logs one error.
    const Case cases[] = {
        {nullptr, nullptr, fallback, true},
        {"direct", crlf.c_str(), "direct", true},
        {"", crlf.c_str(), "from-file", true},
        {nullptr, bare.c_str(), "bare-line", true},
        {nullptr, "", fallback, true},
        {nullptr, missing.c_str(), fallback, false},
        {nullptr, blank.c_str(), fallback, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.value ? c.value : "-") + " / " + (c.file ? c.file : "-"));
        ScopedEnv value(kAssetPasswordEnv, c.value);
        ScopedEnv file(kAssetPasswordFileEnv, c.file);
        // The flag starts as the opposite of the expected value, so the test shows the function
        // sets it.
        bool ok = !c.ok;
        StdoutCapture log;
        EXPECT_EQ(std::string(resolveAssetArchivePassword(&ok).c_str()), c.expected);
        const std::string logged = log.take();
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(countOf(logged, "ERR: "), c.ok ? 0u : 1u) << logged;
        // The default password must not appear in the log.
        EXPECT_EQ(logged.find(fallback), std::string::npos);
    }
}

// ---------------------------------------------------------------------------------------------

struct ToolRun {
    // Stays -1 when the tool could not be started or did not exit normally.
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs the packer with the given arguments and extra environment entries ("NAME=value"). The
// password variables of the test's own environment are not passed on.
ToolRun runVcapack(const fs::path& work, const std::vector<std::string>& args,
                   const std::vector<std::string>& extraEnv = {}) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        // Drops every variable whose name starts with the 22-character password prefix; the file
        // variable shares that prefix and goes too.
        if (std::strncmp(*e, "VELMORA_ASSET_PASSWORD", 22) != 0) env.emplace_back(*e);
    }
    // Extra entries come last, so each test supplies only the password variables it wants.
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    // argv[0] is the tool path itself.
    std::vector<std::string> argStrings = {VCAPACK_PATH};
    argStrings.insert(argStrings.end(), args.begin(), args.end());

    // The char pointers alias the strings, so argStrings and env must outlive the spawn. A null
    // ends each list.
    auto pointers = [](std::vector<std::string>& strings) {
        std::vector<char*> result;
        for (std::string& s : strings)
            result.push_back(s.data());
        result.push_back(nullptr);
        return result;
    };
    std::vector<char*> argv = pointers(argStrings);
    std::vector<char*> envp = pointers(env);

    const fs::path outPath = work / "tool.out";
    const fs::path errPath = work / "tool.err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard output and error go to files in work. They are read and deleted after the tool
    // exits, so folder listings do not see them.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    ToolRun run;
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, VCAPACK_PATH, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // If the spawn fails, the run keeps exit code -1 and empty output.
    if (spawned != 0) return run;
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    run.out = vcaReadDiskFile(outPath);
    run.err = vcaReadDiskFile(errPath);
    fs::remove(outPath);
    fs::remove(errPath);
    return run;
}

class VcapackTest : public testing::Test {
protected:
    VcapackTest() {
        // content/ gets m_files plus a file symlink, a folder symlink to Sub and an empty folder.
        // The tests expect none of the extras in an archive.
        m_source = m_dir / "content";
        for (const auto& [name, content] : m_files)
            vcaWriteDiskFile(m_source / name, content);
        // The relative target resolves inside content/.
        fs::create_symlink("b.txt", m_source / "link.txt");
        fs::create_directory_symlink(m_source / "Sub", m_source / "linked-folder");
        fs::create_directories(m_source / "empty-folder");
    }

    Bytes readArchive(const fs::path& path) {
        const std::string raw = vcaReadDiskFile(path);
        return Bytes(raw.begin(), raw.end());
    }

    // Searches both captured streams for the password text.
    void expectNoPassword(const ToolRun& run, const std::string& password) {
        EXPECT_EQ(run.out.find(password), std::string::npos) << run.out;
        EXPECT_EQ(run.err.find(password), std::string::npos) << run.err;
    }

    test::TempDir m_dir;
    fs::path m_source;
    // The names mix a nested folder, a space, an upper-case extension and a size-0 file.
    const Files m_files = {{"b.txt", "bravo"},
                           {"Sub/Deep/x.bin", std::string("\0\x01\x02\xff", 4)},
                           {"a.TXT", "upper extension"},
                           {"zero", ""},
                           {"Sub/a b.txt", std::string(1000, 'q')}};
};

TEST_F(VcapackTest, PacksAFolderThatTheReaderAndTheListingAgreeOn) {
    const fs::path archivePath = m_dir / "out.vca";
    // This password contains '=' and a space. The test expects everything after the variable's own
    // '=' to be used as the password.
    const std::string custom = "custom=" + std::string(kSecret);
    for (const auto& [env, password] :
         std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{}, getDefaultAssetArchivePassword().c_str()},
             {{std::string("VELMORA_ASSET_PASSWORD=") + custom}, custom}}) {
        SCOPED_TRACE(env.empty() ? "default password" : "password from the environment");
        // Packs with either the default password or the variable's value, then opens the result
        // with that same password.
        const ToolRun pack =
            runVcapack(m_dir.path(), {"pack", m_source.string(), archivePath.string()}, env);
        ASSERT_EQ(pack.exitCode, 0) << pack.err;
        expectNoPassword(pack, password);

        Bytes bytes = readArchive(archivePath);
        RefPtr<CVirtualFilesReaderVca> archive = openArchive(bytes, password.c_str());
        // Symbolic links and empty folders are not packed; names are relative with '/'.
        EXPECT_EQ(contentsOf(*archive), sorted(m_files));

        const ToolRun list = runVcapack(m_dir.path(), {"list", archivePath.string()}, env);
        ASSERT_EQ(list.exitCode, 0) << list.err;
        // Listing prints a name, a tab and a size on each line, in unsigned byte order, so Sub/
        // (0x53) precedes a.TXT (0x61).
        EXPECT_EQ(list.out, "Sub/Deep/x.bin\t4\nSub/a b.txt\t1000\na.TXT\t15\nb.txt\t5\nzero\t0\n");
        expectNoPassword(list, password);
    }
    // Only content and the archive remain: the tool's output files were removed and no temporary
    // file was left.
    EXPECT_EQ(folderListing(m_dir.path()), (std::vector<std::string>{"content", "out.vca"}));
}

TEST_F(VcapackTest, TakesThePasswordFromAFileAndRejectsAWrongOne) {
    const fs::path archivePath = m_dir / "out.vca";
    // The key file ends in a newline that must not become part of the password.
    vcaWriteDiskFile(m_dir / "key", std::string(kSecret) + "\n");
    const std::vector<std::string> fromFile = {"VELMORA_ASSET_PASSWORD_FILE=" +
                                               (m_dir / "key").string()};
    const ToolRun pack =
        runVcapack(m_dir.path(), {"pack", m_source.string(), archivePath.string()}, fromFile);
    ASSERT_EQ(pack.exitCode, 0) << pack.err;
    Bytes bytes = readArchive(archivePath);
    EXPECT_EQ(openArchive(bytes, kSecret)->getFileCount(), m_files.size());

    // Listing with the default password fails the directory read: exit 1, a message, and
    // neither password shown.
    const ToolRun wrong = runVcapack(m_dir.path(), {"list", archivePath.string()});
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_FALSE(wrong.err.empty());
    expectNoPassword(wrong, kSecret);
    expectNoPassword(wrong, getDefaultAssetArchivePassword().c_str());

    // A named password file that cannot be read is a failure, not a silent fallback.
    const ToolRun unreadable =
        runVcapack(m_dir.path(), {"pack", m_source.string(), (m_dir / "other.vca").string()},
                   {"VELMORA_ASSET_PASSWORD_FILE=" + (m_dir / "no-such-key").string()});
    EXPECT_EQ(unreadable.exitCode, 1);
    // No archive is written when the password cannot be resolved.
    EXPECT_FALSE(fs::exists(m_dir / "other.vca"));
}

TEST_F(VcapackTest, AnArchiveInsideTheFolderIsNotPackedIntoItself) {
    // The target lies inside the folder being packed.
    const fs::path inside = m_source / "assets.vca";
    // The second round finds the first round's archive in the folder, and it must not appear as an
    // entry.
    for (int round = 0; round < 2; ++round) {
        const ToolRun pack = runVcapack(m_dir.path(), {"pack", m_source.string(), inside.string()});
        ASSERT_EQ(pack.exitCode, 0) << pack.err;
    }
    Bytes bytes = readArchive(inside);
    EXPECT_EQ(contentsOf(*openArchive(bytes, getDefaultAssetArchivePassword().c_str())),
              sorted(m_files));
}

TEST_F(VcapackTest, ExitCodesForUsageAndFailures) {
    vcaWriteDiskFile(m_dir / "not-an-archive", "PK\x03\x04 something else");
    struct Case {
        std::vector<std::string> args;
        int exitCode;
    };
    // Exit 2 marks usage errors: no arguments, a missing output, an option the tool does not
    // accept, and an unknown command. Exit 1 marks failures: a missing or non-VCA archive to list,
    // a missing source folder, or a missing output folder.
    const Case cases[] = {
        {{}, 2},
        {{"pack", m_source.string()}, 2},
        {{"pack", "--password", kSecret, m_source.string(), (m_dir / "p.vca").string()}, 2},
        {{"unpack", (m_dir / "x.vca").string()}, 2},
        {{"list", (m_dir / "missing.vca").string()}, 1},
        {{"list", (m_dir / "not-an-archive").string()}, 1},
        {{"pack", (m_dir / "no-folder").string(), (m_dir / "p.vca").string()}, 1},
        {{"pack", m_source.string(), (m_dir / "no-folder" / "p.vca").string()}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "(no arguments)"
                                    : c.args[0] + " " + std::to_string(c.args.size()));
        const ToolRun run = runVcapack(m_dir.path(), c.args);
        EXPECT_EQ(run.exitCode, c.exitCode);
        // Every failing case writes something to standard error.
        EXPECT_FALSE(run.err.empty());
        expectNoPassword(run, getDefaultAssetArchivePassword().c_str());
    }
    // None of the cases created p.vca.
    EXPECT_FALSE(fs::exists(m_dir / "p.vca"));
}

}  // namespace
}  // namespace vyk
