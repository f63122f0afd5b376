#include <gtest/gtest.h>

#include <atomic>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/RefCounted.h"
#include "engine/core/String.h"
#include "engine/io/DiskFile.h"
#include "engine/io/FileSystem.h"
#include "engine/io/MemoryFile.h"
#include "engine/io/ReadFile.h"
#include "engine/io/ZipArchive.h"
#include "tests/support/StdoutCapture.h"
#include "tests/support/TempDir.h"

namespace vyk {
namespace {

namespace fs = std::filesystem;

std::string zipReadDiskFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads the stream from its start to its end in small pieces, as a consumer would.
std::string zipReadStream(IReadFile* file) {
    std::string out;
    char buffer[777];
    file->seek(0);
    for (;;) {
        const int32_t got = file->read(buffer, sizeof(buffer));
        if (got <= 0) break;
        out.append(buffer, static_cast<size_t>(got));
    }
    return out;
}

stringw zipWide(const std::string& text) {
    return stringw(text.c_str());
}

std::string zipNarrow(const stringw& text) {
    return std::string(string(text.c_str()).c_str());
}

using test::StdoutCapture;

// The fixtures are written once per test binary by the committed script, with Info-ZIP and
// Python's zipfile.
class ZipArchiveTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = std::make_unique<test::TempDir>();
        const fs::path script = fs::path(VYK_IO_FIXTURES_DIR) / "make_zip_fixtures.py";
        const std::string command =
            "python3 '" + script.string() + "' '" + s_dir->path().string() + "'";
        s_scriptResult = std::system(command.c_str());
    }
    static void TearDownTestSuite() { s_dir.reset(); }

    void SetUp() override { ASSERT_EQ(s_scriptResult, 0) << "the zip fixture script failed"; }

    static fs::path fixture(const std::string& name) { return s_dir->path() / name; }
    static std::string source(const std::string& name) {
        return zipReadDiskFile(s_dir->path() / "src" / name);
    }

    // The archive as the loader makes it from the disk file.
    static RefPtr<CVirtualFilesReaderZip> openZip(const std::string& name) {
        IReadFile* file = createReadFile(zipWide(fixture(name).string()));
        EXPECT_NE(file, nullptr) << name;
        if (file == nullptr) return {};
        CArchiveLoaderZip loader(nullptr);
        auto archive = RefPtr<CVirtualFilesReaderZip>::adopt(
            static_cast<CVirtualFilesReaderZip*>(loader.createArchiveFromFile(file, nullptr)));
        file->drop();
        return archive;
    }

    // The entry's bytes, or nullopt-like "<null>" when it does not open.
    static std::string entryText(CVirtualFilesReaderZip* archive, const std::string& name) {
        IReadFile* file = archive->openFile(zipWide(name));
        if (file == nullptr) return "<null>";
        std::string text = zipReadStream(file);
        file->drop();
        return text;
    }

    static std::vector<std::string> names(CVirtualFilesReaderZip* archive) {
        std::vector<std::string> out;
        for (uint32_t i = 0; i < archive->getFileCount(); ++i)
            out.push_back(zipNarrow(archive->getEntry(i)->name));
        return out;
    }

    static std::unique_ptr<test::TempDir> s_dir;
    static int s_scriptResult;
};

std::unique_ptr<test::TempDir> ZipArchiveTest::s_dir;
int ZipArchiveTest::s_scriptResult = -1;

TEST_F(ZipArchiveTest, ReadsEveryEntryOfArchivesFromIndependentWriters) {
    struct Case {
        const char* archive;
        std::vector<std::string> entries;  // sorted, as the archive lists them
        // The sources' names, where an entry differs ("-" is Info-ZIP's name for stdin).
        std::vector<std::string> sources;
    };
    const Case cases[] = {
        // Stored, with Info-ZIP's extra fields in every local header.
        {"infozip_stored.zip", {"A.txt", "a/c.txt", "b.txt"}, {}},
        {"infozip_deflated.zip",
         {"A.txt", "a/c.txt", "b.txt", "big.txt", "bin.dat", "empty.txt"},
         {}},
        // Written to a pipe: data descriptors, sizes from the central directory.
        {"infozip_pipe.zip", {"a/c.txt", "b.txt", "big.txt"}, {}},
        // From standard input: data descriptor and Zip64 markers in the local header.
        {"infozip_stdin.zip", {"-"}, {"big.txt"}},
        // Python to a stream that cannot seek: descriptors on deflated and stored entries.
        {"python_stream.zip", {"a/c.txt", "big.txt", "bin.dat"}, {}},
        // Python with an extra field of its own per entry; empty.txt is deflated to 0 bytes.
        {"python_extra.zip", {"b.txt", "big.txt", "bin.dat", "empty.txt"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive);
        auto archive = openZip(c.archive);
        ASSERT_TRUE(archive);
        EXPECT_EQ(names(archive.get()), c.entries);
        for (size_t i = 0; i < c.entries.size(); ++i) {
            const std::string& src = c.sources.empty() ? c.entries[i] : c.sources[i];
            EXPECT_EQ(entryText(archive.get(), c.entries[i]), source(src)) << c.entries[i];
        }
    }
}

TEST_F(ZipArchiveTest, LooksUpNamesExactlyAsStored) {
    auto archive = openZip("infozip_stored.zip");
    ASSERT_TRUE(archive);
    for (const char* present : {"b.txt", "A.txt", "a/c.txt"})
        EXPECT_NE(archive->findFile(zipWide(present)), -1) << present;
    for (const char* absent : {"B.TXT", "a.txt", "a\\c.txt", "a/", "", "b.tx", "b.txtx", "/b.txt"})
        EXPECT_EQ(archive->findFile(zipWide(absent)), -1) << absent;
    EXPECT_EQ(archive->openFile(u"B.TXT"), nullptr);

    const ZipFileEntry* nested = archive->getZipEntry(archive->findFile(u"a/c.txt"));
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(zipNarrow(nested->folder), "a/");
    EXPECT_EQ(zipNarrow(nested->completeName), "a/c.txt");
    EXPECT_TRUE(archive->getZipEntry(archive->findFile(u"b.txt"))->folder.empty());
    EXPECT_EQ(archive->getEntry(3), nullptr);
    EXPECT_EQ(archive->openFileByIndex(3), nullptr);

    // An archive without entries finds nothing.
    auto empty = RefPtr<CVirtualFilesReaderZip>::adopt(new CVirtualFilesReaderZip(nullptr));
    EXPECT_EQ(empty->findFile(u"b.txt"), -1);
    EXPECT_EQ(empty->openFileByIndex(0), nullptr);
}

TEST_F(ZipArchiveTest, StoredEntryIsCopiedFromTheArchiveAtItsDataOffset) {
    auto archive = openZip("infozip_stored.zip");
    ASSERT_TRUE(archive);
    const std::string bytes = zipReadDiskFile(fixture("infozip_stored.zip"));
    for (const char* name : {"b.txt", "A.txt", "a/c.txt"}) {
        SCOPED_TRACE(name);
        const FileArchiveEntry* entry = archive->getEntry(archive->findFile(zipWide(name)));
        ASSERT_NE(entry, nullptr);
        const std::string expected = source(name);
        EXPECT_EQ(entry->dataSize, expected.size());
        // Info-ZIP's extra fields sit between the name and the data; the offset skips them.
        EXPECT_EQ(bytes.substr(entry->dataOffset, entry->dataSize), expected);

        IReadFile* file = archive->openFile(zipWide(name));
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->getSize(), static_cast<int32_t>(expected.size()));
        EXPECT_EQ(zipNarrow(file->getFileName()), name);
        EXPECT_EQ(zipReadStream(file), expected);
        file->drop();
    }
}

// Entries of one archive read on several threads at once (the audio driver reads sounds while
// the game loads) each see their own bytes.
TEST_F(ZipArchiveTest, EntriesReadOnSeveralThreadsAtOnceKeepTheirOwnPositions) {
    for (const char* zipName : {"infozip_stored.zip", "infozip_deflated.zip"}) {
        SCOPED_TRACE(zipName);
        auto archive = openZip(zipName);
        ASSERT_TRUE(archive);
        std::vector<std::string> names;
        for (uint32_t i = 0; i < archive->getFileCount(); ++i)
            names.push_back(zipNarrow(archive->getEntry(i)->name));
        std::atomic<int> mismatches{0};
        std::vector<std::thread> readers;
        for (int t = 0; t < 4; ++t) {
            readers.emplace_back([&, t] {
                for (int round = 0; round < 50; ++round) {
                    const std::string& name = names[(round + t) % names.size()];
                    IReadFile* file = archive->openFile(zipWide(name));
                    if (file == nullptr) {
                        ++mismatches;
                        continue;
                    }
                    // Small reads, so that the threads interleave inside one entry.
                    std::string text;
                    char buffer[3];
                    int32_t got = 0;
                    while ((got = file->read(buffer, sizeof buffer)) > 0)
                        text.append(buffer, static_cast<size_t>(got));
                    file->drop();
                    if (text != source(name)) ++mismatches;
                }
            });
        }
        for (std::thread& reader : readers)
            reader.join();
        EXPECT_EQ(mismatches.load(), 0);
    }
}

TEST_F(ZipArchiveTest, DeflatedEntryIsInflatedWholeIntoMemory) {
    auto archive = openZip("infozip_deflated.zip");
    ASSERT_TRUE(archive);
    const ZipFileEntry* entry = archive->getZipEntry(archive->findFile(u"big.txt"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->header.compressionMethod, kZipMethodDeflated);
    EXPECT_LT(entry->header.compressedSize, entry->header.uncompressedSize);

    IReadFile* file = archive->openFile(u"big.txt");
    ASSERT_NE(file, nullptr);
    EXPECT_NE(dynamic_cast<CMemoryFile*>(file), nullptr);
    EXPECT_EQ(file->getSize(), static_cast<int32_t>(entry->header.uncompressedSize));
    EXPECT_EQ(zipNarrow(file->getFileName()), "big.txt");
    file->drop();
}

TEST_F(ZipArchiveTest, UnsupportedMethodsOpenAsNullWithAnErrorLine) {
    auto archive = openZip("python_methods.zip");
    ASSERT_TRUE(archive);
    ASSERT_EQ(archive->getFileCount(), 3u);
    StdoutCapture log;
    EXPECT_EQ(archive->openFile(u"bzip2.txt"), nullptr);
    EXPECT_EQ(archive->openFile(u"lzma.txt"), nullptr);
    const std::string lines = log.take();
    EXPECT_NE(lines.find("File has unsupported compression method: bzip2.txt"), std::string::npos)
        << lines;
    EXPECT_NE(lines.find("File has unsupported compression method: lzma.txt"), std::string::npos);
    // The walk went on past them.
    EXPECT_EQ(entryText(archive.get(), "deflated.txt"), source("big.txt"));
}

// Headers that lie about sizes or are cut off end the walk; what was read before stays usable,
// and no lie makes the walk loop or allocate what the file cannot hold.
TEST_F(ZipArchiveTest, DamagedHeadersEndTheWalkKeepingEarlierEntries) {
    struct Case {
        const char* archive;
        std::vector<std::string> entries;
    };
    const Case cases[] = {
        // Data claimed to run far past the end of the file.
        {"bad_huge_size.zip", {"b.txt"}},
        // A size that, as a signed skip, leads back onto its own header.
        {"bad_backwards.zip", {"b.txt"}},
        // Cut inside the data of the fifth entry.
        {"bad_truncated.zip", {"A.txt", "a/c.txt", "b.txt", "big.txt"}},
        // The third header's signature is broken.
        {"bad_junk_header.zip", {"A.txt", "b.txt"}},
        // Descriptor entries but no central directory to size them.
        {"bad_descriptor_no_central.zip", {}},
        // The central directory sizes the first entry past the end of the file.
        {"bad_descriptor_central_huge.zip", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive);
        auto archive = openZip(c.archive);
        ASSERT_TRUE(archive);
        EXPECT_EQ(names(archive.get()), c.entries);
        for (const std::string& name : c.entries)
            EXPECT_EQ(entryText(archive.get(), name), source(name)) << name;
    }
}

// Entries whose data do not check out open as null, never as a file of undefined bytes.
TEST_F(ZipArchiveTest, EntriesWhoseDataDoNotCheckOutOpenAsNull) {
    struct Case {
        const char* archive;
        const char* bad;
        const char* good;
    };
    const Case cases[] = {
        // Claims 2 GiB from 15 kB of deflate data: refused before allocating.
        {"bad_inflated_huge.zip", "big.txt", "bin.dat"},
        {"bad_inflated_plus_one.zip", "big.txt", "bin.dat"},
        {"bad_inflated_minus_one.zip", "big.txt", "bin.dat"},
        {"bad_damaged_data.zip", "big.txt", "bin.dat"},
        {"bad_crc.zip", "big.txt", "A.txt"},
        // Stored with two different sizes.
        {"bad_stored_sizes.zip", "b.txt", "A.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive);
        auto archive = openZip(c.archive);
        ASSERT_TRUE(archive);
        ASSERT_NE(archive->findFile(zipWide(c.bad)), -1);
        EXPECT_EQ(archive->openFile(zipWide(c.bad)), nullptr);
        EXPECT_EQ(entryText(archive.get(), c.good), source(c.good));
    }
}

TEST_F(ZipArchiveTest, LoaderRecognisesZipsByNameAndByContent) {
    CArchiveLoaderZip loader(nullptr);
    const struct {
        const char16_t* name;
        bool zip;
    } names[] = {
        {u"data.zip", true},       {u"data.ZIP", true},      {u"data.pk3", true},
        {u"dir/x.Pk3", true},      {u"data.zip.txt", false}, {u"zip", false},
        {u"data.zip/file", false}, {u"datazip", false},      {u"data.7z", false},
    };
    for (const auto& row : names)
        EXPECT_EQ(loader.canLoadName(row.name), row.zip) << zipNarrow(row.name);

    std::string zipBytes = zipReadDiskFile(fixture("infozip_stored.zip"));
    std::string notZip = "PK\x05\x06 not a local header";
    std::string shortBytes = "PK\x03";
    for (auto* text : {&zipBytes, &notZip, &shortBytes}) {
        auto* file = new CMemoryFile(text->data(), static_cast<int32_t>(text->size()), u"m", false);
        EXPECT_EQ(loader.canLoadFile(file), text == &zipBytes);
        file->drop();
    }
    EXPECT_FALSE(loader.canLoadFile(nullptr));
    EXPECT_EQ(loader.createArchiveFromFile(nullptr, nullptr), nullptr);
}

TEST_F(ZipArchiveTest, ArchivePathAndTypeComeFromTheStream) {
    std::string bytes = zipReadDiskFile(fixture("infozip_stored.zip"));
    auto* file = new CMemoryFile(bytes.data(), static_cast<int32_t>(bytes.size()),
                                 u"content\\packs\\x.zip", false);
    // The loader rewinds a stream that was left elsewhere.
    file->seek(100);
    CArchiveLoaderZip loader(nullptr);
    IFileArchive* archive = loader.createArchiveFromFile(file, "ignored");
    file->drop();
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(zipNarrow(archive->getArchivePath()), "content/packs/x.zip");
    EXPECT_EQ(zipNarrow(archive->getArchiveType()), "zip");
    EXPECT_EQ(archive->getFileCount(), 3u);
    archive->drop();
}

// A zip named by path is opened through the file system, so it may lie in a mounted archive.
TEST_F(ZipArchiveTest, ZipInsideAMountedZipMountsByName) {
    CFileSystem fileSystem;
    // Make an archive holding a zip: the stored fixture as one entry of a stored outer zip
    // written by Info-ZIP.
    const fs::path outer = fixture("outer.zip");
    fs::remove(outer);
    const std::string command =
        "cd '" + s_dir->path().string() + "' && zip -q -0 outer.zip infozip_stored.zip";
    ASSERT_EQ(std::system(command.c_str()), 0);
    ASSERT_NE(fileSystem.addArchive(zipWide(outer.string()), nullptr), nullptr);

    CArchiveLoaderZip loader(&fileSystem);
    // Not on disk relative to the current directory, only inside outer.zip.
    ASSERT_FALSE(fs::exists("infozip_stored.zip"));
    IFileArchive* inner = loader.createArchiveFromName(u"infozip_stored.zip", nullptr);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->getFileCount(), 3u);
    IReadFile* file = inner->openFile(u"a/c.txt");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(zipReadStream(file), source("a/c.txt"));
    file->drop();
    inner->drop();
    EXPECT_EQ(loader.createArchiveFromName(u"missing.zip", nullptr), nullptr);
}

}  // namespace
}  // namespace vyk
