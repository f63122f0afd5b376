/*
 * Tests the portable CFileSystem and the Linux CLinuxFileSystem. Opening looks on disk first, then
 * in mounted archives in mount order. They also cover existence checks, renames and removals,
 * unique file names, how archive loaders are picked and released, and how folder mounts leave the
 * process's current directory untouched, even on two threads. Stream and XML factories are tested
 * too, as are the Linux special folders under XDG_DATA_HOME or HOME with fixed modes. Each test
 * runs inside a fresh temporary current directory, so every relative name lands there. Streams are
 * reference counted, and each one the test creates is dropped.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

#include "engine/core/EngineServices.h"
#include "engine/core/Random.h"
#include "engine/core/String.h"
#include "engine/core/Utf.h"
#include "engine/io/FileArchive.h"
#include "engine/io/FileSystem.h"
#include "engine/io/LinuxFileSystem.h"
#include "engine/io/MountArchive.h"
#include "engine/io/ReadFile.h"
#include "engine/io/VirtualFile.h"
#include "engine/io/WriteFile.h"
#include "engine/io/XMLReader.h"
#include "engine/io/XMLWriter.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/StdoutCapture.h"
#include "tests/support/TempDir.h"

namespace vyk {
namespace {

namespace fs = std::filesystem;

// Copies the UTF-8 form up to its first NUL through c_str.
std::string fsUtf8(const stringw& text) {
    return std::string(toUtf8(text).c_str());
}

stringw fsWide(const std::string& text) {
    return fromUtf8(text.c_str(), static_cast<uint32_t>(text.size()));
}

// Binary mode writes the bytes as given, and missing parent folders are made first, so nested
// paths like "one/x.txt" work.
void writeDiskFile(const fs::path& path, const std::string& text) {
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The buffer is sized from getSize, then the stream is rewound because the caller may have read
// from it already. The string is then cut to the bytes read actually returned.
std::string fsReadStream(IReadFile* file) {
    std::string out(static_cast<size_t>(file->getSize()), '\0');
    file->seek(0);
    out.resize(static_cast<size_t>(file->read(out.data(), file->getSize())));
    return out;
}

// The text of name as the file system opens it; "<null>" when nothing has it.
std::string openText(IFileSystem& fileSystem, const std::string& name) {
    // The null check comes before any read. The drop releases the reference that createAndOpenFile
    // handed over.
    IReadFile* file = fileSystem.createAndOpenFile(fsWide(name));
    if (file == nullptr) return "<null>";
    std::string text = fsReadStream(file);
    file->drop();
    return text;
}

// Returns an empty string when getcwd fails, for example when the path does not fit PATH_MAX.
std::string currentDirectory() {
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof(buffer)) != nullptr ? std::string(buffer) : std::string();
}

// The mask 07777 keeps the permission bits plus setuid, setgid and sticky, and drops the file type
// bits. Returns 0 when stat fails.
mode_t modeOf(const fs::path& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

using test::ScopedEnv;
using test::StdoutCapture;

// Every test runs in a fresh current directory, restored afterwards.
class FileSystemTest : public ::testing::Test {
protected:
    // The temporary path is made canonical because getcwd reports a path without symlinks.
    // Comparisons with currentDirectory() and archive paths then match exactly.
    void SetUp() override {
        m_saved = currentDirectory();
        ASSERT_FALSE(m_saved.empty());
        m_root = fs::canonical(m_dir.path());
        ASSERT_EQ(chdir(m_root.c_str()), 0);
    }
    // TearDown runs before the members are destroyed, so the process leaves the temporary folder
    // before TempDir removes it.
    void TearDown() override { ASSERT_EQ(chdir(m_saved.c_str()), 0); }

    test::TempDir m_dir;
    fs::path m_root;
    std::string m_saved;
};

// Each removal uncovers the next source: the disk copy first, then the folder mounted first
// ("one"), then "two".
TEST_F(FileSystemTest, OpensFromDiskFirstThenArchivesInMountOrder) {
    writeDiskFile("x.txt", "disk");
    writeDiskFile("one/x.txt", "one");
    writeDiskFile("two/x.txt", "two");
    writeDiskFile("two/only2.txt", "only in two");
    CFileSystem fileSystem;
    ASSERT_NE(fileSystem.addArchive(u"one", nullptr), nullptr);
    ASSERT_NE(fileSystem.addArchive(u"two", nullptr), nullptr);

    EXPECT_EQ(openText(fileSystem, "x.txt"), "disk");
    fs::remove("x.txt");
    EXPECT_EQ(openText(fileSystem, "x.txt"), "one");
    fs::remove("one/x.txt");
    EXPECT_EQ(openText(fileSystem, "x.txt"), "two");
    EXPECT_EQ(openText(fileSystem, "only2.txt"), "only in two");
    EXPECT_EQ(openText(fileSystem, "missing.txt"), "<null>");

    // A stream from a mounted folder names itself relative to the folder.
    IReadFile* file = fileSystem.createAndOpenFile(u"only2.txt");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(fsUtf8(file->getFileName()), "only2.txt");
    file->drop();
}

// The same checks run on both implementations. The flag passed to existFile decides whether
// mounted archives are searched as well as the disk.
TEST_F(FileSystemTest, ExistFileLooksInArchivesOnlyWhenAsked) {
    writeDiskFile("pack/inside.txt", "x");
    writeDiskFile("ondisk.txt", "x");
    fs::create_directory("folder");
    CLinuxFileSystem linuxFs;
    CFileSystem portable;
    for (IFileSystem* fileSystem :
         {static_cast<IFileSystem*>(&linuxFs), static_cast<IFileSystem*>(&portable)}) {
        ASSERT_NE(fileSystem->addArchive(u"pack", nullptr), nullptr);
        EXPECT_TRUE(fileSystem->existFile(u"inside.txt", true));
        EXPECT_FALSE(fileSystem->existFile(u"inside.txt", false));
        EXPECT_TRUE(fileSystem->existFile(u"ondisk.txt", false));
        EXPECT_FALSE(fileSystem->existFile(u"nothing.txt", true));
        EXPECT_FALSE(fileSystem->existFile(u"", true));
    }
    // The Linux disk test finds anything that exists, folders included; the portable one only
    // what opens as a file.
    EXPECT_TRUE(linuxFs.existFile(u"folder", false));
    EXPECT_FALSE(portable.existFile(u"folder", false));
}

// Renaming a missing source, removing a file twice and removing an empty name all report false.
TEST_F(FileSystemTest, RemoveAndRenameReportTheResult) {
    writeDiskFile("a.txt", "a");
    CFileSystem fileSystem;
    EXPECT_TRUE(fileSystem.renameFile(u"a.txt", u"b.txt"));
    EXPECT_FALSE(fs::exists("a.txt"));
    EXPECT_FALSE(fileSystem.renameFile(u"a.txt", u"c.txt"));
    EXPECT_TRUE(fileSystem.removeFile(u"b.txt"));
    EXPECT_FALSE(fs::exists("b.txt"));
    EXPECT_FALSE(fileSystem.removeFile(u"b.txt"));
    EXPECT_FALSE(fileSystem.removeFile(u""));
}

// The names the engine's generator will give next for a seed, as makeUniqueFileName forms them.
std::string digitsFor(CRandom& random) {
    char text[16];
    std::snprintf(text, sizeof(text), "%06u", random.next() % 999999u);
    return text;
}

TEST_F(FileSystemTest, UniqueFileNameSkipsExistingFilesAndKeepsSixDigits) {
    CRandom* engineRandom = getEngineServices()->getRandom();
    ASSERT_NE(engineRandom, nullptr);
    // A seed whose first number has a leading zero.
    int32_t seed = 1;
    for (;; ++seed) {
        CRandom probe;
        probe.seed(seed);
        if (probe.next() % 999999u < 100000u) break;
    }
    // A separate generator replays the engine's sequence. The first value names a file that
    // already exists, and the second is the name expected back.
    CRandom expected;
    expected.seed(seed);
    const std::string first = digitsFor(expected);
    const std::string second = digitsFor(expected);
    ASSERT_EQ(first[0], '0');

    CFileSystem fileSystem;
    // Covers a named folder and the empty folder, which means the current directory. The engine
    // generator is reseeded on each pass because the previous pass used up numbers.
    for (const std::string folder : {"saves", ""}) {
        SCOPED_TRACE(folder.empty() ? "current directory" : folder);
        const fs::path dir = folder.empty() ? fs::path(".") : fs::path(folder);
        fs::create_directories(dir);
        // Because "shot" plus the first digits exists, makeUniqueFileName must pass over it and
        // take the next number.
        writeDiskFile(dir / ("shot" + first), "taken");
        engineRandom->seed(seed);
        EXPECT_EQ(fsUtf8(fileSystem.makeUniqueFileName(fsWide(folder), u"shot")), "shot" + second);
    }

    // Without reseeding, each name must be "p_" plus exactly six digits, eight characters in all,
    // and must not exist in "saves".
    for (int i = 0; i < 50; ++i) {
        const std::string name = fsUtf8(fileSystem.makeUniqueFileName(u"saves", u"p_"));
        ASSERT_EQ(name.size(), 8u) << name;
        EXPECT_EQ(name.find_first_not_of("0123456789", 2), std::string::npos) << name;
        EXPECT_FALSE(fs::exists(fs::path("saves") / name));
    }
}

// A folder mounts as type "mount" with an absolute path ending in '/'. A plain file or a missing
// folder fails, gets a log line naming it, and does not enter the mount list.
TEST_F(FileSystemTest, AddArchiveMountsFoldersAndLogsWhatNoLoaderTakes) {
    fs::create_directory("assets");
    writeDiskFile("notes.txt", "plain text, no archive");
    CFileSystem fileSystem;

    IFileArchive* folder = fileSystem.addArchive(u"assets", nullptr);
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(fsUtf8(folder->getArchiveType()), "mount");
    EXPECT_EQ(fsUtf8(folder->getArchivePath()), m_root.string() + "/assets/");
    EXPECT_EQ(currentDirectory(), m_root.string());

    StdoutCapture log;
    EXPECT_EQ(fileSystem.addArchive(u"notes.txt", nullptr), nullptr);
    EXPECT_EQ(fileSystem.addArchive(u"nosuchfolder", nullptr), nullptr);
    const std::string lines = log.take();
    EXPECT_NE(lines.find("Could not create archive for: notes.txt"), std::string::npos) << lines;
    EXPECT_NE(lines.find("Could not create archive for: nosuchfolder"), std::string::npos);
    EXPECT_EQ(currentDirectory(), m_root.string());
    EXPECT_EQ(fileSystem.getArchiveCount(), 1u);
    EXPECT_EQ(fileSystem.getArchive(0), folder);
    EXPECT_EQ(fileSystem.getArchive(1), nullptr);
}

// The files are empty, so only the name decides which loader takes each one. Each archive is
// expected to list no files.
TEST_F(FileSystemTest, LoadersAreAskedByNameInOrderVcaZipFolder) {
    // Empty files: each loader takes its own extension by name alone.
    writeDiskFile("a.vca", "");
    writeDiskFile("b.zip", "");
    fs::create_directory("c");
    CFileSystem fileSystem;
    const struct {
        const char16_t* name;
        const char* type;
    } rows[] = {{u"a.vca", "vca"}, {u"b.zip", "zip"}, {u"c", "mount"}};
    for (const auto& row : rows) {
        IFileArchive* archive = fileSystem.addArchive(row.name, nullptr);
        ASSERT_NE(archive, nullptr) << row.type;
        EXPECT_EQ(fsUtf8(archive->getArchiveType()), row.type);
        EXPECT_EQ(archive->getFileCount(), 0u);
    }
}

// Uses the folder loader directly. It accepts a name without an extension, rejects "deep.zip", and
// refuses a null stream. Success, a missing folder and a plain file must each leave the current
// directory as it was.
TEST_F(FileSystemTest, FolderMountRestoresTheCurrentDirectory) {
    fs::create_directories("deep/er");
    fs::create_directory("locked");
    CArchiveLoaderMount loader(nullptr);
    EXPECT_TRUE(loader.canLoadName(u"deep"));
    EXPECT_FALSE(loader.canLoadName(u"deep.zip"));
    EXPECT_FALSE(loader.canLoadFile(nullptr));

    IFileArchive* archive = loader.createArchiveFromName(u"deep/er", nullptr);
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(fsUtf8(archive->getArchivePath()), m_root.string() + "/deep/er/");
    EXPECT_EQ(currentDirectory(), m_root.string());
    archive->drop();

    EXPECT_EQ(loader.createArchiveFromName(u"missing", nullptr), nullptr);
    EXPECT_EQ(currentDirectory(), m_root.string());
    // A plain file is not a folder.
    writeDiskFile("file", "x");
    EXPECT_EQ(loader.createArchiveFromName(u"file", nullptr), nullptr);
    EXPECT_EQ(currentDirectory(), m_root.string());
}

// The current directory belongs to the whole process. The game mounts its content on a second
// file system on a thread while the main thread mounts the same folders: a mount that entered
// the folder to test it could leave the process in the other thread's folder, and every later
// relative path would then resolve there.
TEST_F(FileSystemTest, FolderMountsOnTwoThreadsLeaveTheCurrentDirectoryAlone) {
    // Two threads each mount their own folder 3000 times on short-lived file systems, while a
    // third polls getcwd. Any reading other than the root counts as strayed. strayed is a plain
    // int written only by the watcher and read after join, so the read sees its final value. The
    // expected 6000 is 2 × 3000 successful mounts.
    fs::create_directories("one/a");
    fs::create_directories("two/b");
    std::atomic<int> mounted{0};
    std::atomic<bool> going{true};
    const auto mountMany = [&mounted](const char16_t* folder) {
        for (int i = 0; i < 3000; ++i) {
            CFileSystem fileSystem;
            if (fileSystem.addArchive(folder, nullptr) != nullptr) ++mounted;
        }
    };
    int strayed = 0;
    std::thread watcher([&] {
        while (going)
            if (currentDirectory() != m_root.string()) ++strayed;
    });
    std::thread first(mountMany, u"one/a");
    std::thread second(mountMany, u"two/b");
    first.join();
    second.join();
    going = false;
    watcher.join();
    EXPECT_EQ(mounted, 6000);
    EXPECT_EQ(strayed, 0);
    EXPECT_EQ(currentDirectory(), m_root.string());
}

// findFile on a mount reports 1 for an existing file and -1 for a missing one or a folder. A mount
// lists no entries, so the count is 0 and index-based lookups give null.
TEST_F(FileSystemTest, MountedFolderFindsFilesRelativeToItself) {
    writeDiskFile("assets/img/a.png", "png bytes");
    CFileSystem fileSystem;
    IFileArchive* archive = fileSystem.addArchive(u"assets", nullptr);
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(archive->findFile(u"img/a.png"), 1);
    EXPECT_EQ(archive->findFile(u"img/b.png"), -1);
    EXPECT_EQ(archive->findFile(u"img"), -1);
    EXPECT_EQ(archive->getFileCount(), 0u);
    EXPECT_EQ(archive->openFileByIndex(0), nullptr);
    EXPECT_EQ(archive->getEntry(0), nullptr);

    // The mount keeps working from another current directory.
    fs::create_directory("elsewhere");
    // After the directory change the open still succeeds, because the mount kept its absolute
    // path. TearDown restores the saved directory whatever this test changed.
    ASSERT_EQ(chdir("elsewhere"), 0);
    IReadFile* file = archive->openFile(u"img/a.png");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(fsUtf8(file->getFileName()), "img/a.png");
    EXPECT_EQ(fsReadStream(file), "png bytes");
    file->drop();
}

// Records its own destruction.
class FakeArchive : public IFileArchive {
public:
    explicit FakeArchive(bool* destroyed) : m_destroyed(destroyed) {}
    ~FakeArchive() override { *m_destroyed = true; }
    const stringw& getArchivePath() const override { return m_text; }
    const stringw& getArchiveType() const override { return m_text; }
    uint32_t getFileCount() const override { return 0; }
    IReadFile* openFileByIndex(uint32_t) override { return nullptr; }
    IReadFile* openFile(const stringw&) override { return nullptr; }
    int32_t findFile(const stringw&) override { return -1; }
    const FileArchiveEntry* getEntry(uint32_t) const override { return nullptr; }

private:
    bool* m_destroyed;
    stringw m_text;
};

// Takes any stream whose first byte is 'F'.
class FakeLoader : public IArchiveLoader {
public:
    FakeLoader(bool* destroyed, bool* archiveDestroyed)
        : m_destroyed(destroyed), m_archiveDestroyed(archiveDestroyed) {}
    ~FakeLoader() override { *m_destroyed = true; }
    bool canLoadFile(IReadFile* file) override {
        char c = 0;
        return file->read(&c, 1) == 1 && c == 'F';
    }
    bool canLoadName(const stringw&) const override { return false; }
    IFileArchive* createArchiveFromFile(IReadFile* file, const char*) override {
        // Rewound by the file system before this call.
        return file->getPos() == 0 ? new FakeArchive(m_archiveDestroyed) : nullptr;
    }
    IFileArchive* createArchiveFromName(const stringw&, const char*) override { return nullptr; }

private:
    bool* m_destroyed;
    bool* m_archiveDestroyed;
};

// The mount order is m1, fake, m2. Removing fake destroys it at once and keeps the other two in
// order. Removing null changes nothing. The loader lives until the file system goes at the end of
// the block.
TEST_F(FileSystemTest, MountListKeepsOrderAndReleasesWhatItDrops) {
    bool loaderGone = false;
    bool fakeGone = false;
    {
        CFileSystem fileSystem;
        fileSystem.addArchiveLoader(new FakeLoader(&loaderGone, &fakeGone));
        fileSystem.addArchiveLoader(nullptr);
        fs::create_directories("m1");
        fs::create_directories("m2");
        IFileArchive* m1 = fileSystem.addArchive(u"m1", nullptr);
        // Four bytes are passed, so the terminating NUL is left out, and the first byte 'F' is
        // what the fake loader looks for.
        char bytes[] = "FAKE";
        IReadFile* stream = fileSystem.createMemoryReadFile(bytes, 4, u"fake.bin", false);
        IFileArchive* fake = fileSystem.addArchiveFromFile(stream, nullptr);
        ASSERT_NE(fake, nullptr);
        // The caller keeps its own reference to the stream.
        EXPECT_EQ(stream->getReferenceCount(), 1);
        stream->drop();
        IFileArchive* m2 = fileSystem.addArchive(u"m2", nullptr);
        ASSERT_EQ(fileSystem.getArchiveCount(), 3u);

        fileSystem.removeArchive(fake);
        EXPECT_TRUE(fakeGone);
        ASSERT_EQ(fileSystem.getArchiveCount(), 2u);
        EXPECT_EQ(fileSystem.getArchive(0), m1);
        EXPECT_EQ(fileSystem.getArchive(1), m2);
        fileSystem.removeArchive(nullptr);
        EXPECT_EQ(fileSystem.getArchiveCount(), 2u);
        EXPECT_FALSE(loaderGone);
    }
    EXPECT_TRUE(loaderGone);
}

// A null stream is refused without logging. Unknown content is refused with a log line that names
// the stream.
TEST_F(FileSystemTest, AddArchiveFromFileRefusesUnknownContent) {
    CFileSystem fileSystem;
    EXPECT_EQ(fileSystem.addArchiveFromFile(nullptr, nullptr), nullptr);
    char bytes[] = "nothing an archive loader knows";
    IReadFile* stream = fileSystem.createMemoryReadFile(bytes, sizeof(bytes), u"blob.bin", false);
    StdoutCapture log;
    EXPECT_EQ(fileSystem.addArchiveFromFile(stream, nullptr), nullptr);
    EXPECT_NE(log.take().find("Could not create archive for: blob.bin"), std::string::npos);
    stream->drop();
    EXPECT_EQ(fileSystem.getArchiveCount(), 0u);
}

// A four-byte memory block accepts only 4 of 6 bytes. A virtual file made with size 8 grows to
// take all 10. The second createAndWriteFile is given true and its text follows the first, giving
// "onetwo". A file in a folder that does not exist cannot be created.
TEST_F(FileSystemTest, StreamFactories) {
    CFileSystem fileSystem;
    EXPECT_EQ(fileSystem.createMemoryReadFile(nullptr, 4, u"m", false), nullptr);
    EXPECT_EQ(fileSystem.createMemoryWriteFile(nullptr, 4, u"m", false), nullptr);

    char block[4] = {};
    IWriteFile* memory = fileSystem.createMemoryWriteFile(block, 4, u"m", false);
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(memory->write("abcdef", 6), 4);
    memory->drop();
    EXPECT_EQ(std::string(block, 4), "abcd");

    CVirtualFile* virtualFile = fileSystem.createVirtualFile(u"v", 8);
    ASSERT_NE(virtualFile, nullptr);
    EXPECT_EQ(virtualFile->write("0123456789", 10), 10);
    EXPECT_EQ(fsReadStream(virtualFile), "0123456789");
    virtualFile->drop();

    IWriteFile* disk = fileSystem.createAndWriteFile(u"out.txt", false);
    ASSERT_NE(disk, nullptr);
    disk->write("one", 3);
    disk->drop();
    disk = fileSystem.createAndWriteFile(u"out.txt", true);
    ASSERT_NE(disk, nullptr);
    disk->write("two", 3);
    disk->drop();
    EXPECT_EQ(openText(fileSystem, "out.txt"), "onetwo");
    EXPECT_EQ(fileSystem.createAndWriteFile(u"no/such/dir/out.txt", false), nullptr);
}

// The XML is written on disk and then moved into "pack", so the reader can only reach it through
// the mount. The loop reads every node and records whether the Root element carries Name="value".
TEST_F(FileSystemTest, XmlReadersAndWritersByName) {
    CFileSystem fileSystem;
    CXMLWriter* writer = fileSystem.createXMLWriter(u"doc.xml");
    ASSERT_NE(writer, nullptr);
    writer->writeXMLHeader();
    writer->writeElement(u"Root", true, u"Name", u"value");
    writer->drop();

    // Found through a mounted folder, not on disk.
    fs::create_directory("pack");
    fs::rename("doc.xml", "pack/doc.xml");
    ASSERT_NE(fileSystem.addArchive(u"pack", nullptr), nullptr);
    CXMLReader* reader = fileSystem.createXMLReader(u"doc.xml");
    ASSERT_NE(reader, nullptr);
    bool found = false;
    while (reader->read()) {
        if (reader->getNodeType() == XmlNodeType::Element &&
            fsUtf8(reader->getNodeName()) == "Root") {
            found = fsUtf8(reader->getAttributeValue(u"Name")) == "value";
        }
    }
    EXPECT_TRUE(found);
    reader->drop();

    EXPECT_EQ(fileSystem.createXMLReader(u"missing.xml"), nullptr);
    EXPECT_EQ(fileSystem.createXMLReaderFromFile(nullptr), nullptr);
    EXPECT_EQ(fileSystem.createXMLWriter(u"no/such/dir/doc.xml"), nullptr);
}

// Special folders: XDG paths, modes that never let others write, stored values untouched.
class SpecialFolderTest : public FileSystemTest {
protected:
    void SetUp() override {
        FileSystemTest::SetUp();
        // With no mask the modes below are exactly what the code asks for.
        m_oldMask = umask(0);
    }
    void TearDown() override {
        umask(m_oldMask);
        FileSystemTest::TearDown();
    }
    mode_t m_oldMask = 0;
};

// The user folder is XDG_DATA_HOME/publisher/title. Every level it creates has mode 0700, and the
// common folder under it has 0755. Once the user folder exists, its changed mode of 0750 is left
// alone on the next call.
TEST_F(SpecialFolderTest, UserAndCommonFoldersLiveUnderXdgDataHome) {
    const fs::path xdg = m_root / "xdg";
    ScopedEnv env("XDG_DATA_HOME", xdg.c_str());
    CLinuxFileSystem fileSystem;
    fileSystem.setPublisherName(u"Pub");
    fileSystem.setTitleName(u"Title");

    const fs::path user = xdg / "Pub" / "Title";
    EXPECT_EQ(fsUtf8(fileSystem.getUserDataFolder()), user.string());
    for (const fs::path& level : {xdg, xdg / "Pub", user})
        EXPECT_EQ(modeOf(level), 0700u) << level;

    EXPECT_EQ(fsUtf8(fileSystem.getCommonDataFolder()), (user / "common").string());
    EXPECT_EQ(modeOf(user / "common"), 0755u);

    // Existing folders are taken as they are.
    fs::permissions(user, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    EXPECT_EQ(fsUtf8(fileSystem.getUserDataFolder()), user.string());
    EXPECT_EQ(modeOf(user), 0750u);
}

// A relative XDG_DATA_HOME is ignored, so the fallback HOME/.local/share is used. With no
// publisher set, the title sits directly under it and is encoded as UTF-8. Nothing is created in
// the current directory.
TEST_F(SpecialFolderTest, FallsBackToHomeAndSkipsEmptyNames) {
    const fs::path home = m_root / "home";
    fs::create_directory(home);
    ScopedEnv xdg("XDG_DATA_HOME", "relative/is/ignored");
    ScopedEnv homeEnv("HOME", home.c_str());
    CLinuxFileSystem fileSystem;
    fileSystem.setTitleName(u"Velmora \u00e9");
    const fs::path expected = home / ".local" / "share" / "Velmora \xC3\xA9";
    EXPECT_EQ(fsUtf8(fileSystem.getUserDataFolder()), expected.string());
    EXPECT_TRUE(fs::is_directory(expected));
    EXPECT_FALSE(fs::exists("relative"));
}

// Stored folders come back verbatim, even relative ones, and nothing is created for them, not even
// under XDG_DATA_HOME. The portable class starts empty and keeps backslashes. A common folder
// derived from a stored user folder is "user/common" but is not created.
TEST_F(SpecialFolderTest, StoredFoldersComeBackUnchangedAndNothingIsCreated) {
    ScopedEnv env("XDG_DATA_HOME", (m_root / "xdg").c_str());
    CLinuxFileSystem fileSystem;
    fileSystem.setUserDataFolder(u"stored/user");
    fileSystem.setCommonDataFolder(u"stored/common");
    fileSystem.setCacheFolder(u"stored/cache");
    EXPECT_EQ(fsUtf8(fileSystem.getUserDataFolder()), "stored/user");
    EXPECT_EQ(fsUtf8(fileSystem.getCommonDataFolder()), "stored/common");
    EXPECT_EQ(fsUtf8(fileSystem.getCacheFolder()), "stored/cache");
    EXPECT_FALSE(fs::exists("stored"));
    EXPECT_FALSE(fs::exists(m_root / "xdg"));

    // The portable file system only ever hands back what was stored.
    CFileSystem portable;
    EXPECT_TRUE(portable.getUserDataFolder().empty());
    portable.setUserDataFolder(u"x\\y");
    EXPECT_EQ(fsUtf8(portable.getUserDataFolder()), "x\\y");

    // A stored user folder that does not exist gets no common folder made inside it.
    CLinuxFileSystem other;
    other.setUserDataFolder(u"stored/user");
    EXPECT_EQ(fsUtf8(other.getCommonDataFolder()), "stored/user/common");
    EXPECT_FALSE(fs::exists("stored"));
}

// With nothing stored and no XDG or HOME set up by the test, the cache folder is "cache" relative
// to the current directory and is created with mode 0700. The second call shows that an existing
// folder gives the same answer.
TEST_F(SpecialFolderTest, CacheFolderIsMadePrivateInTheCurrentDirectory) {
    CLinuxFileSystem fileSystem;
    EXPECT_EQ(fsUtf8(fileSystem.getCacheFolder()), "cache");
    EXPECT_TRUE(fs::is_directory("cache"));
    EXPECT_EQ(modeOf("cache"), 0700u);
    // Again, with the folder there.
    EXPECT_EQ(fsUtf8(fileSystem.getCacheFolder()), "cache");
}

}  // namespace
}  // namespace vyk
