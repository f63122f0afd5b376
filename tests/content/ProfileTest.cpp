/*
 * Tests profile persistence. A manager holds player profiles, a common profile, a global profile
 * and two sets of defaults. Players and the common profile are saved as UTF-16 XML to a user file,
 * and the global profile to a common file; with a key set, each file is XORed with the key and
 * followed by a CRC-32. Helpers rebuild the expected bytes on their own (xorWithKey,
 * withCheckValue, utf16le) and print collections as "name=type:value;" so whole states compare as
 * strings. Failures are injected in two ways: AtomicFileHooks replace the write, fsync, close and
 * rename of the disk write, and CTestFileSystem hands out in-memory staging files that fail after
 * a byte budget. ProfileFileTest gives each test fresh user and common folders.
 */
#include "engine/content/Profile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/content/ProfileManager.h"
#include "engine/content/PropertyValues.h"
#include "engine/core/Utf.h"
#include "engine/io/AtomicFile.h"
#include "engine/io/LinuxFileSystem.h"
#include "engine/io/MemoryFile.h"
#include "engine/io/VirtualFile.h"
#include "tests/support/LogFileCapture.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

namespace vyk {
namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<uint8_t>;

// A fixed non-empty key, for tests where only the fact that scrambling is on matters.
const char* const kKey = "s3cret-Key";

// c_str stops at the first NUL, so the conversion ends there.
std::string utf8(const stringw& text) {
    return std::string(toUtf8(text).c_str());
}

stringw wide(const std::string& text) {
    return fromUtf8(text.c_str(), static_cast<uint32_t>(text.size()));
}

// Paths reach the engine's wide strings by way of UTF-8.
stringw widePath(const fs::path& path) {
    return wide(path.string());
}

Bytes readDisk(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file as raw bytes. A missing file yields an empty vector.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeDisk(const fs::path& path, const Bytes& bytes) {
    // trunc drops any earlier content, so the file ends up holding exactly these bytes.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

Bytes bytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

std::vector<std::string> folderEntries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Pairs bytes into little-endian 16-bit units; an odd trailing byte is ignored. For example,
// {0xFF, 0xFE} becomes U+FEFF.
std::u16string utf16le(const Bytes& bytes) {
    std::u16string text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        text.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
    return text;
}

// Byte i is XORed with key character i modulo the key length: with key "ab", bytes 0, 1 and 2 use
// 'a', 'b' and 'a'. It needs a non-empty key, and callers check key.empty() first.
Bytes xorWithKey(Bytes bytes, const std::string& key) {
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] ^= static_cast<uint8_t>(key[i % key.size()]);
    return bytes;
}

// The CRC is appended low byte first: 0x11223344 adds 44 33 22 11.
Bytes withCheckValue(Bytes bytes, uint32_t crc) {
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(crc >> (8 * i)));
    return bytes;
}

// "name=type:value;" for every entry, in order.
std::string describe(const PropertyCollection& collection) {
    std::string out;
    for (int32_t i = 0; i < collection.getCount(); ++i) {
        out += collection.getNameAt(i).c_str();
        out += '=';
        const RefPtr<IPropertyData> value = collection.getAt(i);
        out += value ? utf8(value->getTypeName()) + ":" + utf8(value->toStringW()) : "<none>";
        out += ';';
    }
    return out;
}

// Every player in order, the current one marked with '*'.
std::string describePlayers(const CProfileManager& manager) {
    std::string out;
    for (int32_t i = 0; i < manager.getProfileCount(); ++i) {
        const CProfile* player = manager.getProfile(i);
        out += utf8(player->getName());
        // The current player is found by comparing pointers.
        if (player == manager.getCurrentProfile()) out += '*';
        out += '{' + describe(*player) + '}';
    }
    return out;
}

std::string describeAll(const CProfileManager& manager) {
    return "players " + describePlayers(manager) + " common {" +
           describe(*manager.getCommonProfile()) + "} global {" +
           describe(*manager.getGlobalProfile()) + "}";
}

// The player defaults are Level and Tutorial, and the common defaults are Volume and Language. The
// load-based tests expect these four values wherever a file lacks them.
void setDefaults(CProfileManager& manager) {
    manager.getPlayerDefaults()->setInt("Level", 1);
    manager.getPlayerDefaults()->setBool("Tutorial", true);
    manager.getCommonDefaults()->setFloat("Volume", 0.5f);
    manager.getCommonDefaults()->setString("Language", "en");
}

// Players whose names need escaping and surrogate pairs, values of several types, a current
// player that is not the first, and all three stored profiles filled.
void fillSample(CProfileManager& manager) {
    setDefaults(manager);
    // Copies the common defaults into the writer's common profile, so it has the same entries a
    // loaded manager would after completing from the defaults.
    manager.getCommonProfile()->addMissing(*manager.getCommonDefaults());
    ASSERT_TRUE(manager.addProfile(stringw(u"Ada")));
    // This name needs XML escaping and contains a surrogate pair, so it tests both escaping and
    // UTF-16 on the round trip.
    ASSERT_TRUE(manager.addProfile(stringw(u"Zo\u00eb <&\"'> \U0001F600")));
    ASSERT_TRUE(manager.addProfile(stringw(u"Cy")));
    manager.getProfile(0)->setInt("Level", 5);
    manager.getProfile(0)->setStringW("Title", stringw(u"Ritterin \u00e4\u4e2d"));
    manager.getProfile(1)->setVector2d("Spawn", vector2d(3.5f, -2.0f));
    manager.getProfile(1)->setColor("Tint", color(0x80FF2010));
    // The current player is index 1, so a round trip must carry Active, not just assume the first
    // player.
    ASSERT_TRUE(manager.setCurrentProfile(1));
    manager.getCommonProfile()->setFloat("Volume", 0.25f);
    manager.getGlobalProfile()->setInt("Installs", 3);
    manager.getGlobalProfile()->setString("Renderer", "opengl");
}

// Virtual files whose writes together accept only a budget of bytes.
class CFailingVirtualFile : public CVirtualFile {
public:
    CFailingVirtualFile(const stringw& name, uint32_t blockSize, int64_t budget)
        : CVirtualFile(name, blockSize), m_budget(budget) {}

    // Each write is clamped to the budget still left, and the budget is shared by all writes. With
    // a budget of 5, writing 8 bytes stores 5 and the next write stores 0.
    int32_t write(const void* buffer, int32_t count) override {
        const int32_t allowed = static_cast<int32_t>(std::clamp<int64_t>(m_budget, 0, count));
        m_budget -= allowed;
        return allowed > 0 ? CVirtualFile::write(buffer, allowed) : 0;
    }

private:
    int64_t m_budget;
};

// The Linux file system whose in-memory files fail once a byte budget is spent, when set.
class CTestFileSystem : public CLinuxFileSystem {
public:
    // Without a budget the base file system is used. Each new staging file starts with the full
    // budget.
    CVirtualFile* createVirtualFile(const stringw& name, uint32_t blockSize) override {
        if (!stagingBudget) return CLinuxFileSystem::createVirtualFile(name, blockSize);
        return new CFailingVirtualFile(name, blockSize, *stagingBudget);
    }

    std::optional<int64_t> stagingBudget;
};

// Disk writes that together accept only a budget of bytes, then fail as a full disk does.
AtomicFileHooks diskBudget(size_t budget) {
    // A shared_ptr, so every copy of the hooks draws on one counter.
    auto remaining = std::make_shared<size_t>(budget);
    AtomicFileHooks hooks;
    hooks.write = [remaining](int fd, const void* data, size_t count) -> ssize_t {
        // Once the budget is spent, the write fails with ENOSPC as a full disk does. Before that,
        // a write can return short, with only the bytes that are left.
        if (*remaining == 0) {
            errno = ENOSPC;
            return -1;
        }
        const ssize_t written = ::write(fd, data, std::min(count, *remaining));
        if (written > 0) *remaining -= static_cast<size_t>(written);
        return written;
    };
    return hooks;
}

using test::ScopedEnv;

// A user and a common data folder of their own.
class ProfileFileTest : public testing::Test {
protected:
    // The folders are created inside this test's TempDir before the file system is pointed at
    // them.
    void SetUp() override {
        fs::create_directories(userFolder());
        fs::create_directories(commonFolder());
        m_fileSystem = RefPtr<CTestFileSystem>::adopt(new CTestFileSystem());
        m_fileSystem->setUserDataFolder(widePath(userFolder()));
        m_fileSystem->setCommonDataFolder(widePath(commonFolder()));
    }

    fs::path userFolder() const { return m_temp / "user"; }
    fs::path commonFolder() const { return m_temp / "common"; }
    fs::path userFile() const { return userFolder() / "profile.dat"; }
    fs::path commonFile() const { return commonFolder() / "profile.dat"; }

    // The default empty key means files are written and read plain.
    RefPtr<CProfileManager> makeManager(const std::string& key = "") {
        auto manager = RefPtr<CProfileManager>::adopt(new CProfileManager(m_fileSystem.get()));
        manager->setScrambleKey(string(key.c_str()));
        return manager;
    }

    // A manager with the key and the defaults, after load.
    RefPtr<CProfileManager> loadedManager(const std::string& key = "") {
        RefPtr<CProfileManager> manager = makeManager(key);
        setDefaults(*manager);
        // EXPECT_TRUE rather than ASSERT, because an ASSERT cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(manager->load());
        return manager;
    }

    test::TempDir m_temp;
    RefPtr<CTestFileSystem> m_fileSystem;
};

// Passing the previous result back in lets a stream be checked in pieces. Every split, including
// an empty first or last piece, must give the same value as the whole.
TEST(ProfileCrcTest, MatchesThePublishedCheckValueAndChainsAcrossPieces) {
    const std::string text = "123456789";
    EXPECT_EQ(updateProfileCrc32(0, text.data(), text.size()), 0xCBF43926u);
    // No bytes with a start of 0 give 0.
    EXPECT_EQ(updateProfileCrc32(0, nullptr, 0), 0u);
    for (size_t split = 0; split <= text.size(); ++split) {
        const uint32_t first = updateProfileCrc32(0, text.data(), split);
        EXPECT_EQ(updateProfileCrc32(first, text.data() + split, text.size() - split), 0xCBF43926u)
            << "split at " << split;
    }
}

// The file is rewound after writing so the first read starts at byte 0.
RefPtr<CVirtualFile> memoryFile(const Bytes& bytes) {
    auto file = RefPtr<CVirtualFile>::adopt(new CVirtualFile(stringw(u"mem"), 1000));
    if (!bytes.empty()) file->write(bytes.data(), static_cast<int32_t>(bytes.size()));
    file->seek(0);
    return file;
}

Bytes contentsOf(CVirtualFile& file) {
    // Reads from the start and leaves the position at the end of the file.
    Bytes bytes(static_cast<size_t>(file.getSize()));
    file.seek(0);
    if (!bytes.empty()) file.read(bytes.data(), file.getSize());
    return bytes;
}

// Sizes around the 4096-byte blocks and the last-block rule (4096 + 4 bytes left).
TEST(ProfileCopyTest, ScrambledStreamIsXoredWithTheKeyAndCarriesItsCheckValue) {
    // The byte pattern i * 7 + i / 251 shifts every 251 bytes, so the data does not simply repeat.
    // The keys include an empty one, which must copy unchanged, and the built-in default.
    const size_t sizes[] = {0, 1, 3, 4, 5, 4091, 4092, 4093, 4095, 4096, 4097, 8188, 8192, 12345};
    const std::string keys[] = {"k", "abc", "",
                                std::string(getDefaultProfileScrambleKey().c_str())};
    for (const std::string& key : keys) {
        for (size_t size : sizes) {
            SCOPED_TRACE("key length " + std::to_string(key.size()) + ", size " +
                         std::to_string(size));
            Bytes plain(size);
            for (size_t i = 0; i < size; ++i)
                plain[i] = static_cast<uint8_t>(i * 7 + i / 251);
            CProfileManager manager(nullptr);
            manager.setScrambleKey(string(key.c_str()));

            RefPtr<CVirtualFile> source = memoryFile(plain);
            RefPtr<CVirtualFile> scrambled = memoryFile({});
            ASSERT_TRUE(manager.scrambleCopy(source.get(), scrambled.get()));
            // With a key, the expected bytes are the XORed data followed by the CRC of the plain
            // data, not the CRC of the scrambled data.
            const Bytes expected =
                key.empty() ? plain
                            : withCheckValue(xorWithKey(plain, key),
                                             updateProfileCrc32(0, plain.data(), plain.size()));
            EXPECT_EQ(contentsOf(*scrambled), expected);

            scrambled->seek(0);
            RefPtr<CVirtualFile> restored = memoryFile({});
            // false means the key is applied and the check value is verified.
            ASSERT_TRUE(manager.unscrambleCopy(scrambled.get(), restored.get(), false));
            EXPECT_EQ(contentsOf(*restored), plain);
            EXPECT_TRUE(manager.getLastCheckPassed());
        }
    }
}

TEST(ProfileCopyTest, ScrambledStreamsTooShortForACheckValueCopyNothingAndFailTheCheck) {
    struct Case {
        Bytes file;
        bool passes;
    };
    // Fewer than four bytes cannot hold a check value, so such streams can never pass.
    const Case cases[] = {
        {{}, false},
        {{0x12}, false},
        {{0x12, 0x34}, false},
        {{0x12, 0x34, 0x56}, false},
        // Four bytes are only a check value: the CRC-32 of nothing is 0.
        {{0, 0, 0, 0}, true},
        {{0, 0, 0, 1}, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE("size " + std::to_string(row.file.size()));
        CProfileManager manager(nullptr);
        manager.setScrambleKey(string(kKey));
        RefPtr<CVirtualFile> source = memoryFile(row.file);
        RefPtr<CVirtualFile> out = memoryFile({});
        // The copy still reports success while writing nothing. Only getLastCheckPassed shows the
        // failure.
        EXPECT_TRUE(manager.unscrambleCopy(source.get(), out.get(), false));
        EXPECT_EQ(out->getSize(), 0);
        EXPECT_EQ(manager.getLastCheckPassed(), row.passes);

        // Ignoring the key copies the bytes as they stand and leaves the check result alone.
        source->seek(0);
        RefPtr<CVirtualFile> plain = memoryFile({});
        EXPECT_TRUE(manager.unscrambleCopy(source.get(), plain.get(), true));
        EXPECT_EQ(contentsOf(*plain), row.file);
        EXPECT_EQ(manager.getLastCheckPassed(), row.passes);
    }
}

// Both directions are tried, with and without a key.
TEST(ProfileCopyTest, ShortWritesToTheDestinationAreReported) {
    for (const char* key : {"", kKey}) {
        SCOPED_TRACE(std::string("key '") + key + "'");
        CProfileManager manager(nullptr);
        manager.setScrambleKey(string(key));
        const Bytes plain(5000, 0x41);
        RefPtr<CVirtualFile> source = memoryFile(plain);
        // Memory files never grow: the copy cannot fit.
        uint8_t small[100] = {};
        // A memory file fixed at 100 bytes cannot take 5000, so the short write must be reported
        // in both directions.
        auto destination = RefPtr<CMemoryFile>::adopt(
            new CMemoryFile(small, sizeof(small), stringw(u"small"), false));
        EXPECT_FALSE(manager.scrambleCopy(source.get(), destination.get()));

        RefPtr<CVirtualFile> scrambled = memoryFile({});
        source->seek(0);
        ASSERT_TRUE(manager.scrambleCopy(source.get(), scrambled.get()));
        scrambled->seek(0);
        destination->seek(0);
        EXPECT_FALSE(manager.unscrambleCopy(scrambled.get(), destination.get(), false));
    }
}

TEST_F(ProfileFileTest, UserFileHasTheDocumentLayout) {
    RefPtr<CProfileManager> manager = makeManager();
    manager->getCommonProfile()->setInt("Volume", 3);
    ASSERT_TRUE(manager->addProfile(stringw(u"Ada")));
    ASSERT_TRUE(manager->addProfile(stringw(u"B&o")));
    manager->getProfile(0)->setInt("Level", 5);
    ASSERT_TRUE(manager->setCurrentProfile(0));
    ASSERT_TRUE(manager->saveUserFile());
    // Expected layout: a little-endian BOM, CRLF line ends and tab indentation. Active appears
    // only on the current player, & is escaped, and empty Parameters are still written.
    EXPECT_EQ(utf16le(readDisk(userFile())),
              u"\uFEFF<?xml version=\"1.0\"?>\r\n"
              u"<Profiles>\r\n"
              u"\t<CommonProfile>\r\n"
              u"\t\t<Parameters>\r\n"
              u"\t\t\t<int Name=\"Volume\" Value=\"3\" />\r\n"
              u"\t\t</Parameters>\r\n"
              u"\t</CommonProfile>\r\n"
              u"\t<Profile Name=\"Ada\" Active=\"true\">\r\n"
              u"\t\t<Parameters>\r\n"
              u"\t\t\t<int Name=\"Level\" Value=\"5\" />\r\n"
              u"\t\t</Parameters>\r\n"
              u"\t</Profile>\r\n"
              u"\t<Profile Name=\"B&amp;o\">\r\n"
              u"\t\t<Parameters>\r\n"
              u"\t\t</Parameters>\r\n"
              u"\t</Profile>\r\n"
              u"</Profiles>\r\n");
    // Saving the user file leaves the common file unwritten.
    EXPECT_FALSE(fs::exists(commonFile()));

    manager->getGlobalProfile()->setInt("Installs", 2);
    ASSERT_TRUE(manager->saveCommonFile());
    // The common file holds only the global profile.
    EXPECT_EQ(utf16le(readDisk(commonFile())),
              u"\uFEFF<?xml version=\"1.0\"?>\r\n"
              u"<Profiles>\r\n"
              u"\t<GlobalProfile>\r\n"
              u"\t\t<Parameters>\r\n"
              u"\t\t\t<int Name=\"Installs\" Value=\"2\" />\r\n"
              u"\t\t</Parameters>\r\n"
              u"\t</GlobalProfile>\r\n"
              u"</Profiles>\r\n");
}

TEST_F(ProfileFileTest, ProfilesComeBackFromPlainAndScrambledFiles) {
    // For each key, the same sample is first saved plain as the reference bytes.
    for (const std::string key : {"", "s3cret-Key", "x"}) {
        SCOPED_TRACE("key '" + key + "'");
        fs::remove(userFile());
        fs::remove(commonFile());
        RefPtr<CProfileManager> plainWriter = makeManager();
        fillSample(*plainWriter);
        ASSERT_TRUE(plainWriter->saveUserFile());
        ASSERT_TRUE(plainWriter->saveCommonFile());
        const Bytes plainUser = readDisk(userFile());
        const Bytes plainCommon = readDisk(commonFile());
        ASSERT_GE(plainUser.size(), 2u);
        // FF FE is the byte order mark of UTF-16 little-endian.
        EXPECT_EQ(plainUser[0], 0xFF);
        EXPECT_EQ(plainUser[1], 0xFE);

        RefPtr<CProfileManager> writer = makeManager(key);
        fillSample(*writer);
        // Saving one player's profile writes the whole user file, and saving the global profile
        // writes the common file.
        ASSERT_TRUE(writer->getProfile(1)->save());
        ASSERT_TRUE(writer->getGlobalProfile()->save());
        if (key.empty()) {
            // With an empty key, the save path must write exactly the plain bytes.
            EXPECT_EQ(readDisk(userFile()), plainUser);
            EXPECT_EQ(readDisk(commonFile()), plainCommon);
        } else {
            EXPECT_EQ(readDisk(userFile()),
                      withCheckValue(xorWithKey(plainUser, key),
                                     updateProfileCrc32(0, plainUser.data(), plainUser.size())));
            EXPECT_EQ(
                readDisk(commonFile()),
                withCheckValue(xorWithKey(plainCommon, key),
                               updateProfileCrc32(0, plainCommon.data(), plainCommon.size())));
        }

        RefPtr<CProfileManager> reader = loadedManager(key);
        EXPECT_TRUE(reader->getLastCheckPassed());
        // describeAll compares every player with its current mark, plus the common and global
        // profiles.
        EXPECT_EQ(describeAll(*reader), describeAll(*writer));
        ASSERT_NE(reader->getCurrentProfile(), nullptr);
        EXPECT_EQ(reader->getCurrentProfile()->getName(), writer->getProfile(1)->getName());
    }
}

TEST_F(ProfileFileTest, PlainUserFileWrittenBeforeTheKeyWasSetStillLoads) {
    RefPtr<CProfileManager> writer = makeManager();
    fillSample(*writer);
    ASSERT_TRUE(writer->saveUserFile());

    // A manager with a key still reads a plain file. The check fails, but the text is read as it
    // stands.
    RefPtr<CProfileManager> reader = loadedManager(kKey);
    EXPECT_FALSE(reader->getLastCheckPassed());
    EXPECT_EQ(describePlayers(*reader), describePlayers(*writer));
    EXPECT_EQ(describe(*reader->getCommonProfile()), describe(*writer->getCommonProfile()));
}

// A user file that fails its check is read again as plain text, which yields nothing. The common
// file is used as it descrambles; only the check result tells of the damage.
TEST_F(ProfileFileTest, ScrambledFileWithABadCheckValueLeavesOnlyTheDefaults) {
    RefPtr<CProfileManager> writer = makeManager(kKey);
    fillSample(*writer);
    ASSERT_TRUE(writer->saveUserFile());
    ASSERT_TRUE(writer->saveCommonFile());
    const Bytes goodUser = readDisk(userFile());
    const Bytes goodCommon = readDisk(commonFile());

    struct Damage {
        const char* what;
        void (*apply)(Bytes&);
    };
    // Each kind of damage changes either the data or its check value, so the CRC no longer
    // matches.
    const Damage damages[] = {
        {"check value changed", [](Bytes& b) { b.back() ^= 0x01; }},
        {"first data byte changed", [](Bytes& b) { b.front() ^= 0x80; }},
        {"middle data byte changed", [](Bytes& b) { b[b.size() / 2] ^= 0x10; }},
        {"last byte cut off", [](Bytes& b) { b.pop_back(); }},
        {"byte appended", [](Bytes& b) { b.push_back(0); }},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        Bytes user = goodUser;
        Bytes common = goodCommon;
        damage.apply(user);
        damage.apply(common);
        writeDisk(userFile(), user);
        writeDisk(commonFile(), common);

        RefPtr<CProfileManager> manager = makeManager(kKey);
        setDefaults(*manager);
        // The load itself still reports true; only the check result records the damage.
        EXPECT_TRUE(manager->loadCommonFile());
        EXPECT_FALSE(manager->getLastCheckPassed());
        EXPECT_TRUE(manager->loadUserFile());
        EXPECT_FALSE(manager->getLastCheckPassed());
        // The user file is re-read as plain text, which gives no players.
        EXPECT_EQ(manager->getProfileCount(), 0);
        EXPECT_EQ(manager->getCurrentProfile(), nullptr);
        // The common profile comes from the user file, which read as nothing, and loading one file
        // alone adds no defaults.
        EXPECT_EQ(manager->getCommonProfile()->getCount(), 0);

        // Restoring the common file leaves only the user file damaged, and load() then supplies
        // just the defaults.
        writeDisk(commonFile(), goodCommon);
        RefPtr<CProfileManager> loaded = loadedManager(kKey);
        EXPECT_EQ(describePlayers(*loaded), "");
        // Volume is the default 0.5, not the sample's 0.25.
        EXPECT_EQ(describe(*loaded->getCommonProfile()), "Volume=float:0.5;Language=string:en;");
    }
}

TEST_F(ProfileFileTest, ScrambledFilesShorterThanTheirCheckValueLoadNothing) {
    // The baseline is taken before any file exists: only the defaults.
    const std::string defaultsOnly = describeAll(*loadedManager(kKey));
    for (size_t size = 0; size < 4; ++size) {
        SCOPED_TRACE("size " + std::to_string(size));
        // Prefixes of 0 to 3 bytes, too short to hold a check value.
        const std::string text = "<Pr";
        const Bytes bytes(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(size));
        writeDisk(userFile(), bytes);
        writeDisk(commonFile(), bytes);

        RefPtr<CProfileManager> manager = makeManager(kKey);
        EXPECT_TRUE(manager->loadCommonFile());
        EXPECT_FALSE(manager->getLastCheckPassed());
        EXPECT_TRUE(manager->loadUserFile());
        EXPECT_FALSE(manager->getLastCheckPassed());
        setDefaults(*manager);
        EXPECT_TRUE(manager->load());
        EXPECT_EQ(describeAll(*manager), defaultsOnly);
        // Loading never touches the files.
        EXPECT_EQ(readDisk(userFile()), bytes);
    }
}

// Both plain and scrambled saves are interrupted after every possible byte count.
TEST_F(ProfileFileTest, SaveInterruptedAtAnyByteOnDiskKeepsTheOldFile) {
    for (const std::string key : {"", "s3cret-Key"}) {
        SCOPED_TRACE("key '" + key + "'");
        RefPtr<CProfileManager> manager = makeManager(key);
        ASSERT_TRUE(manager->addProfile(stringw(u"Old")));
        ASSERT_TRUE(manager->saveUserFile());
        const Bytes oldFile = readDisk(userFile());
        ASSERT_TRUE(manager->addProfile(stringw(u"New")));
        manager->getProfile(1)->setStringW("Motto", stringw(u"carry on"));

        // The full size of the new file, measured once.
        manager->setFileHooks({});
        ASSERT_TRUE(manager->saveUserFile());
        const Bytes newFile = readDisk(userFile());
        // The old file is put back, so every interrupted save starts from it.
        writeDisk(userFile(), oldFile);

        testing::internal::CaptureStdout();
        for (size_t budget = 0; budget < newFile.size(); ++budget) {
            manager->setFileHooks(diskBudget(budget));
            ASSERT_FALSE(manager->saveUserFile()) << "failing after " << budget << " bytes";
            ASSERT_EQ(readDisk(userFile()), oldFile) << "failing after " << budget << " bytes";
            // The folder must hold only the target file, so no temporary file may be left behind.
            ASSERT_EQ(folderEntries(userFolder()), std::vector<std::string>{"profile.dat"})
                << "failing after " << budget << " bytes";
        }
        const std::string log = testing::internal::GetCapturedStdout();
        // The log names the file and carries the system error text of ENOSPC.
        EXPECT_NE(log.find("profile.dat"), std::string::npos);
        EXPECT_NE(log.find("No space left on device"), std::string::npos);

        // A budget of exactly the file size is enough.
        manager->setFileHooks(diskBudget(newFile.size()));
        EXPECT_TRUE(manager->saveUserFile());
        EXPECT_EQ(readDisk(userFile()), newFile);
    }
}

TEST_F(ProfileFileTest, SaveInterruptedWhileBuildingTheDocumentKeepsTheOldFile) {
    RefPtr<CProfileManager> manager = makeManager(kKey);
    fillSample(*manager);
    ASSERT_TRUE(manager->saveUserFile());
    const Bytes oldFile = readDisk(userFile());
    manager->getCommonProfile()->setInt("Changed", 1);
    // The document is staged unscrambled: its size is that of the plain file.
    manager->setScrambleKey(string());
    ASSERT_TRUE(manager->saveUserFile());
    const int64_t documentSize = static_cast<int64_t>(readDisk(userFile()).size());
    manager->setScrambleKey(string(kKey));
    writeDisk(userFile(), oldFile);

    testing::internal::CaptureStdout();
    for (int64_t budget = 0; budget < documentSize; ++budget) {
        // This budget limits the in-memory document, which is built before any disk write.
        m_fileSystem->stagingBudget = budget;
        ASSERT_FALSE(manager->saveUserFile()) << "failing after " << budget << " bytes";
        ASSERT_EQ(readDisk(userFile()), oldFile) << "failing after " << budget << " bytes";
    }
    testing::internal::GetCapturedStdout();
    // A failed staging step leaves no temporary file in the folder.
    EXPECT_EQ(folderEntries(userFolder()), std::vector<std::string>{"profile.dat"});

    m_fileSystem->stagingBudget = documentSize;
    EXPECT_TRUE(manager->saveUserFile());
    m_fileSystem->stagingBudget.reset();
    // The reset comes first, so the load that checks the saved value has no budget limit.
    EXPECT_EQ(loadedManager(kKey)->getCommonProfile()->getInt("Changed"), 1);
}

TEST_F(ProfileFileTest, FailedSyncCloseOrRenameKeepsTheOldFile) {
    struct Step {
        const char* what;
        AtomicFileHooks hooks;
    };
    std::vector<Step> steps(3);
    steps[0].what = "sync";
    // Each step fails one call with an errno.
    steps[0].hooks.fsync = [](int) {
        errno = EIO;
        return -1;
    };
    steps[1].what = "close";
    // The close hook closes the real descriptor first, so only the reported result fails.
    steps[1].hooks.close = [](int fd) {
        ::close(fd);
        errno = EIO;
        return -1;
    };
    steps[2].what = "rename";
    steps[2].hooks.rename = [](const char*, const char*) {
        // EXDEV is the error of a rename across devices.
        errno = EXDEV;
        return -1;
    };

    RefPtr<CProfileManager> manager = makeManager();
    manager->getGlobalProfile()->setInt("Installs", 1);
    ASSERT_TRUE(manager->saveCommonFile());
    const Bytes oldFile = readDisk(commonFile());
    manager->getGlobalProfile()->setInt("Installs", 2);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        manager->setFileHooks(step.hooks);
        testing::internal::CaptureStdout();
        EXPECT_FALSE(manager->saveCommonFile());
        // The captured log must name the step that failed.
        EXPECT_NE(testing::internal::GetCapturedStdout().find(step.what), std::string::npos);
        EXPECT_EQ(readDisk(commonFile()), oldFile);
        EXPECT_EQ(folderEntries(commonFolder()), std::vector<std::string>{"profile.dat"});
    }
}

TEST_F(ProfileFileTest, WritesThatFallShortWithoutAnErrorAreContinued) {
    RefPtr<CProfileManager> manager = makeManager(kKey);
    fillSample(*manager);
    AtomicFileHooks hooks;
    // Every write stores at most 7 bytes without an error, so the save must keep writing until all
    // bytes are out.
    hooks.write = [](int fd, const void* data, size_t count) {
        return ::write(fd, data, std::min<size_t>(count, 7));
    };
    manager->setFileHooks(hooks);
    ASSERT_TRUE(manager->saveUserFile());
    EXPECT_EQ(describePlayers(*loadedManager(kKey)), describePlayers(*manager));
}

TEST_F(ProfileFileTest, ReplacedFileKeepsItsPermissions) {
    RefPtr<CProfileManager> manager = makeManager();
    ASSERT_TRUE(manager->saveUserFile());
    // Permissions of 0600 are set by hand, and the file that replaces it must keep them.
    fs::permissions(userFile(), fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(manager->addProfile(stringw(u"Ada")));
    ASSERT_TRUE(manager->saveUserFile());
    EXPECT_EQ(fs::status(userFile()).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(ProfileFileTest, ProfileSaveReportsTheRealOutcome) {
    RefPtr<CProfileManager> manager = makeManager();
    fillSample(*manager);
    // The current player's save writes only the user file.
    EXPECT_TRUE(manager->getCurrentProfile()->save());
    EXPECT_TRUE(fs::exists(userFile()));
    EXPECT_FALSE(fs::exists(commonFile()));
    EXPECT_TRUE(manager->getGlobalProfile()->save());
    EXPECT_TRUE(fs::exists(commonFile()));

    // Collections that are not stored anywhere.
    EXPECT_FALSE(manager->getCommonDefaults()->save());
    EXPECT_FALSE(manager->getPlayerDefaults()->save());
    EXPECT_FALSE(manager->saveProfile(nullptr));
    CProfile orphan(nullptr);
    EXPECT_FALSE(orphan.save());
    RefPtr<CProfileManager> other = makeManager();
    CProfile stranger(other.get());
    EXPECT_FALSE(stranger.save());

    // 10 bytes is too small for any of the three documents.
    manager->setFileHooks(diskBudget(10));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(manager->getCurrentProfile()->save());
    EXPECT_FALSE(manager->getCommonProfile()->save());
    EXPECT_FALSE(manager->getGlobalProfile()->save());
    testing::internal::GetCapturedStdout();
}

TEST_F(ProfileFileTest, TheKeyNeverReachesTheLog) {
    // A distinctive key makes any leak into the log, even a partial one, easy to find.
    const std::string key = "Unmistakable-Key-7Q";
    RefPtr<CProfileManager> manager = makeManager(key);
    fillSample(*manager);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(manager->saveUserFile());
    Bytes damaged = readDisk(userFile());
    // The damaged check value forces the check-failure path during the load below, so its log
    // output is covered too.
    damaged.back() ^= 1;
    writeDisk(userFile(), damaged);
    loadedManager(key);
    manager->setFileHooks(diskBudget(3));
    EXPECT_FALSE(manager->saveUserFile());
    m_fileSystem->stagingBudget = 3;
    EXPECT_FALSE(manager->saveCommonFile());
    m_fileSystem->stagingBudget.reset();
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("profile.dat"), std::string::npos);
    EXPECT_EQ(log.find(key), std::string::npos);
    EXPECT_EQ(log.find("Unmistakable"), std::string::npos);
}

TEST(ProfileKeyTest, DefaultUnlessTheEnvironmentSetsOne) {
    const string& fallback = getDefaultProfileScrambleKey();
    // The fallback key has 60 characters, all printable ASCII.
    EXPECT_EQ(fallback.size(), 60u);
    for (uint32_t i = 0; i < fallback.size(); ++i)
        EXPECT_TRUE(fallback[i] >= 0x20 && fallback[i] < 0x7F) << "character " << i;
    {
        // Unset and empty both fall back to the default key.
        ScopedEnv env(kProfileKeyEnv, nullptr);
        EXPECT_EQ(resolveProfileScrambleKey(), fallback);
    }
    {
        ScopedEnv env(kProfileKeyEnv, "");
        EXPECT_EQ(resolveProfileScrambleKey(), fallback);
    }
    {
        ScopedEnv env(kProfileKeyEnv, "from-the-environment");
        EXPECT_EQ(resolveProfileScrambleKey(), string("from-the-environment"));
    }
}

TEST_F(ProfileFileTest, FoldersComeFromTheDataHome) {
    const fs::path dataHome = m_temp / "data-home";
    fs::create_directories(dataHome);
    // The user folder must be the data home followed by the publisher and title names, and the
    // common file goes into a "common" folder below it.
    ScopedEnv env("XDG_DATA_HOME", dataHome.c_str());
    auto fileSystem = RefPtr<CLinuxFileSystem>::adopt(new CLinuxFileSystem());
    fileSystem->setPublisherName(stringw(u"Velmora Studio"));
    fileSystem->setTitleName(stringw(u"Velmora"));

    CProfileManager writer(fileSystem.get());
    fillSample(writer);
    ASSERT_TRUE(writer.saveUserFile());
    ASSERT_TRUE(writer.saveCommonFile());
    const fs::path userFolder = dataHome / "Velmora Studio" / "Velmora";
    EXPECT_EQ(writer.getUserFilePath(), widePath(userFolder / "profile.dat"));
    EXPECT_EQ(writer.getCommonFilePath(), widePath(userFolder / "common" / "profile.dat"));
    EXPECT_TRUE(fs::is_regular_file(userFolder / "profile.dat"));
    EXPECT_TRUE(fs::is_regular_file(userFolder / "common" / "profile.dat"));

    CProfileManager reader(fileSystem.get());
    setDefaults(reader);
    EXPECT_TRUE(reader.load());
    EXPECT_EQ(describeAll(reader), describeAll(writer));
}

TEST(ProfileNoFolderTest, WithoutDataFoldersNothingIsReadOrWritten) {
    // A plain CFileSystem has no data folders set.
    auto fileSystem = RefPtr<CFileSystem>::adopt(new CFileSystem());
    // Records whether the root file existed before, so the test can check that nothing was created
    // there.
    const bool rootFileBefore = fs::exists("/profile.dat");
    CProfileManager manager(fileSystem.get());
    setDefaults(manager);
    // load() still succeeds without folders, while each single-file load fails.
    EXPECT_TRUE(manager.load());
    EXPECT_FALSE(manager.loadUserFile());
    EXPECT_FALSE(manager.loadCommonFile());
    ASSERT_TRUE(manager.addProfile(stringw(u"Ada")));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(manager.saveUserFile());
    EXPECT_FALSE(manager.saveCommonFile());
    EXPECT_NE(testing::internal::GetCapturedStdout().find("no data folder"), std::string::npos);
    EXPECT_EQ(fs::exists("/profile.dat"), rootFileBefore);
}

TEST_F(ProfileFileTest, TraceTextsNameTheFileAndTheOutcomeButStayOutOfTheLog) {
    RefPtr<CProfileManager> manager = makeManager(kKey);
    const std::string user = userFile().string();
    const std::string common = commonFile().string();
    testing::internal::CaptureStdout();
    // No file exists yet, so the load fails. The result goes to the trace text, not the log.
    EXPECT_FALSE(manager->loadUserFile());
    EXPECT_EQ(utf8(manager->getTraceText()), "Loading user profile from " + user + ": fail");
    EXPECT_FALSE(manager->loadCommonFile());
    EXPECT_EQ(utf8(manager->getTraceText()), "Loading common profile from " + common + ": fail");
    EXPECT_TRUE(manager->saveUserFile());
    EXPECT_EQ(utf8(manager->getTraceText()), "Saving user profile to " + user + ": ok");
    EXPECT_TRUE(manager->saveCommonFile());
    EXPECT_EQ(utf8(manager->getTraceText()), "Saving common profile to " + common + ": ok");
    EXPECT_TRUE(manager->loadUserFile());
    EXPECT_EQ(utf8(manager->getTraceText()), "Loading user profile from " + user + ": ok");
    EXPECT_TRUE(manager->loadCommonFile());
    EXPECT_EQ(utf8(manager->getTraceText()), "Loading common profile from " + common + ": ok");
    // Once the common folder is removed, the next save of the common file fails.
    fs::remove_all(commonFolder());
    EXPECT_FALSE(manager->saveCommonFile());
    EXPECT_EQ(utf8(manager->getTraceText()), "Saving common profile to " + common + ": fail");
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(log.find("Loading "), std::string::npos) << log;
    EXPECT_EQ(log.find("Saving "), std::string::npos) << log;
}

TEST_F(ProfileFileTest, LoadingWithoutFilesGivesTheSharedCommonDefaultsAndNoPlayers) {
    RefPtr<CProfileManager> manager = makeManager(kKey);
    setDefaults(*manager);
    EXPECT_FALSE(manager->loadUserFile());
    EXPECT_FALSE(manager->loadCommonFile());
    EXPECT_TRUE(manager->load());
    EXPECT_EQ(manager->getProfileCount(), 0);
    EXPECT_EQ(manager->getCurrentProfile(), nullptr);
    // The global profile gets no defaults.
    EXPECT_EQ(manager->getGlobalProfile()->getCount(), 0);
    const CProfile& defaults = *manager->getCommonDefaults();
    const CProfile& common = *manager->getCommonProfile();
    ASSERT_EQ(common.getCount(), defaults.getCount());
    for (int32_t i = 0; i < defaults.getCount(); ++i) {
        EXPECT_EQ(common.getNameAt(i), defaults.getNameAt(i));
        // The common profile shares the default value objects: the pointers are equal, not just
        // the values.
        EXPECT_EQ(common.getAt(i).get(), defaults.getAt(i).get());
    }
}

// User files written by hand: how repeated, nameless and active players read.
TEST_F(ProfileFileTest, UserFileElementsReadAsTheirRulesSay) {
    struct Case {
        const char* what;
        const char* document;
        const char* players;
    };
    // Each document is written plain and loaded without a key. The expected text includes the
    // player defaults that loading fills in.
    const Case cases[] = {
        {"repeated name keeps the first",
         "<Profiles><Profile Name=\"A\"><Parameters><int Name=\"Level\" Value=\"2\"/></Parameters>"
         "</Profile><Profile Name=\"A\" Active=\"true\"><Parameters><int Name=\"Level\" "
         "Value=\"9\"/></Parameters></Profile></Profiles>",
         "A{Level=int:2;Tutorial=bool:true;}"},
        {"nameless profile ignored",
         "<Profiles><Profile Name=\"\" Active=\"true\"><Parameters><int Name=\"Level\" "
         "Value=\"4\"/></Parameters></Profile><Profile Name=\"B\"/></Profiles>",
         "B{Level=int:1;Tutorial=bool:true;}"},
        {"last active wins",
         "<Profiles><Profile Name=\"A\" Active=\"true\"/><Profile Name=\"B\" Active=\"true\"/>"
         "<Profile Name=\"C\"/></Profiles>",
         "A{Level=int:1;Tutorial=bool:true;}B*{Level=int:1;Tutorial=bool:true;}"
         "C{Level=int:1;Tutorial=bool:true;}"},
        {"only the exact text true selects",
         "<Profiles><Profile Name=\"A\" Active=\"True\"/><Profile Name=\"B\" Active=\"1\"/>"
         "</Profiles>",
         "A{Level=int:1;Tutorial=bool:true;}B{Level=int:1;Tutorial=bool:true;}"},
        {"file values first, then missing defaults",
         "<Profiles><Profile Name=\"A\"><Parameters><string Name=\"Hat\" Value=\"red\"/>"
         "<bool Name=\"Tutorial\" Value=\"false\"/></Parameters></Profile></Profiles>",
         "A{Hat=string:red;Tutorial=bool:false;Level=int:1;}"},
        {"reading stops at the end of Profiles",
         "<Profiles><Profile Name=\"A\"/></Profiles><Profile Name=\"B\"/>",
         "A{Level=int:1;Tutorial=bool:true;}"},
        {"not a profile file", "garbage < > & ;", ""},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        writeDisk(userFile(), bytesOf(row.document));
        RefPtr<CProfileManager> manager = loadedManager();
        EXPECT_EQ(describePlayers(*manager), row.players);
    }
}

// A value whose default is a flag, a whole number or a number but which a hand edit or another
// program stored as another type, or a flag whose text is neither true nor false, is read as
// the default's type reads that text (an unreadable flag: its default); a number whose text does
// not read as it stands keeps what it read. Each has one warning naming the player, the key and
// the text. Values of their own type stay as they are, unlogged.
TEST_F(ProfileFileTest, ValuesStoredAsAnotherTypeAreReadAsTheirDefaultsTypeWithALogLine) {
    struct Case {
        const char* what;
        const char* parameters;
        const char* player;
        const char* logLine;  // empty: nothing logged
    };
    const Case cases[] = {
        {"flag stored as the text false", "<string Name=\"Tutorial\" Value=\"false\"/>",
         "Tutorial=bool:false;Level=int:1;",
         "Profile of A: Tutorial is stored as string \"false\" where bool belongs; read as false"},
        {"flag stored as the text true", "<string Name=\"Tutorial\" Value=\"true\"/>",
         "Tutorial=bool:true;Level=int:1;",
         "Profile of A: Tutorial is stored as string \"true\" where bool belongs; read as true"},
        {"flag stored as the text yes", "<string Name=\"Tutorial\" Value=\"yes\"/>",
         "Tutorial=bool:true;Level=int:1;",
         "Tutorial is stored as string \"yes\" where bool belongs; read as true, its default"},
        {"flag stored as a number", "<int Name=\"Tutorial\" Value=\"0\"/>",
         "Tutorial=bool:true;Level=int:1;",
         "Tutorial is stored as int \"0\" where bool belongs; read as true, its default"},
        {"flag written yes", "<bool Name=\"Tutorial\" Value=\"yes\"/>",
         "Tutorial=bool:true;Level=int:1;",
         "Profile of A: Tutorial holds \"yes\", neither true nor false; read as true, its default"},
        {"flag written False", "<bool Name=\"Tutorial\" Value=\"False\"/>",
         "Tutorial=bool:true;Level=int:1;", "Tutorial holds \"False\""},
        {"flag without a default written 1", "<bool Name=\"Seen\" Value=\"1\"/>",
         "Seen=bool:false;Level=int:1;Tutorial=bool:true;",
         "Seen holds \"1\", neither true nor false; read as false, as a missing flag"},
        {"flag of an unknown type", "<flag Name=\"Tutorial\" Value=\"false\"/>",
         "Tutorial=bool:true;Level=int:1;",
         "Tutorial is stored as an unknown type where bool belongs; read as true, its default"},
        {"number stored as text", "<string Name=\"Level\" Value=\"7\"/>",
         "Level=int:7;Tutorial=bool:true;",
         "Level is stored as string \"7\" where int belongs; read as 7"},
        {"number stored as letters", "<string Name=\"Level\" Value=\"abc\"/>",
         "Level=int:0;Tutorial=bool:true;",
         "Level is stored as string \"abc\" where int belongs; read as 0"},
        {"values of their own type",
         "<bool Name=\"Tutorial\" Value=\"false\"/><int Name=\"Level\" "
         "Value=\"-4\"/><string Name=\"Hat\" Value=\"yes\"/>",
         "Tutorial=bool:false;Level=int:-4;Hat=string:yes;", ""},
        {"numbers at the ends of their range",
         "<int Name=\"Level\" Value=\"2147483647\"/><int Name=\"Low\" Value=\"-2147483648\"/>"
         "<float Name=\"Volume\" Value=\"-1e3\"/><float Name=\"Pan\" Value=\"0.25\"/>",
         "Level=int:2147483647;Low=int:-2147483648;Volume=float:-1000;Pan=float:0.25;"
         "Tutorial=bool:true;",
         ""},
        {"whole number written as letters", "<int Name=\"Level\" Value=\"abc\"/>",
         "Level=int:0;Tutorial=bool:true;",
         "Profile of A: Level holds \"abc\", not a whole number of 32 bits; read as 0"},
        {"whole number past 32 bits", "<int Name=\"Level\" Value=\"2147483648\"/>",
         "Level=int:2147483647;Tutorial=bool:true;",
         "Level holds \"2147483648\", not a whole number of 32 bits; read as 2147483647"},
        {"whole number below 32 bits", "<int Name=\"Low\" Value=\"-99999999999\"/>",
         "Low=int:-2147483648;Level=int:1;Tutorial=bool:true;",
         "Low holds \"-99999999999\", not a whole number of 32 bits; read as -2147483648"},
        {"whole number with a tail", "<int Name=\"Level\" Value=\"7 levels\"/>",
         "Level=int:7;Tutorial=bool:true;",
         "Level holds \"7 levels\", not a whole number of 32 bits; read as 7"},
        {"empty whole number", "<int Name=\"Level\" Value=\"\"/>",
         "Level=int:0;Tutorial=bool:true;",
         "Level holds \"\", not a whole number of 32 bits; read as 0"},
        {"number written NaN", "<float Name=\"Volume\" Value=\"NaN\"/>",
         "Volume=float:0;Level=int:1;Tutorial=bool:true;",
         "Profile of A: Volume holds \"NaN\", not a finite number; read as 0"},
        {"number past a float", "<float Name=\"Volume\" Value=\"1e39\"/>",
         "Volume=float:inf;Level=int:1;Tutorial=bool:true;",
         "Volume holds \"1e39\", not a finite number; read as inf"},
        {"flag written yes where a whole number belongs", "<bool Name=\"Level\" Value=\"yes\"/>",
         "Level=int:0;Tutorial=bool:true;",
         "Level is stored as bool \"yes\" where int belongs; read as 0"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        writeDisk(userFile(), bytesOf(std::string("<Profiles><Profile Name=\"A\"><Parameters>") +
                                      row.parameters + "</Parameters></Profile></Profiles>"));
        const test::LogFileCapture log;
        RefPtr<CProfileManager> manager = loadedManager();
        ASSERT_EQ(manager->getProfileCount(), 1);
        EXPECT_EQ(describe(*manager->getProfile(0)), row.player);
        // An empty logLine means no warning at all may appear.
        if (*row.logLine == '\0') {
            EXPECT_EQ(log.text().find("WRN: "), std::string::npos) << log.text();
        } else {
            EXPECT_TRUE(log.contains(std::string("WRN: ") + "Profile of A: ")) << log.text();
            EXPECT_TRUE(log.contains(row.logLine)) << log.text();
            const std::string text = log.text();
            // The first and last "WRN: " are at the same position only when there is exactly one
            // warning.
            EXPECT_EQ(text.find("WRN: "), text.rfind("WRN: ")) << "one line only: " << text;
        }
    }
}

// What the file held for the values it damaged stays known to the game while those values are
// untouched: the text of a number that did not read as it stands, and the entries it lacked.
// Players made here, not read, lack nothing.
TEST_F(ProfileFileTest, MisreadTextsAndMissingEntriesStayKnownUntilTheValuesChange) {
    writeDisk(userFile(), bytesOf("<Profiles><Profile Name=\"A\"><Parameters>"
                                  "<int Name=\"Level\" Value=\"abc\"/>"
                                  "<int Name=\"Rank\" Value=\"4\"/>"
                                  "<string Name=\"Stage\" Value=\"x9\"/>"
                                  "</Parameters></Profile></Profiles>"));
    RefPtr<CProfileManager> manager = makeManager();
    setDefaults(*manager);
    // The Stage default is a whole number, while the file stores the text "x9", so Stage is
    // misread.
    manager->getPlayerDefaults()->setInt("Stage", 2);
    ASSERT_TRUE(manager->load());
    ASSERT_TRUE(manager->addProfile(stringw(u"New")));
    CProfile* read = manager->getProfile(0);
    CProfile* made = manager->getProfile(1);
    ASSERT_NE(read, nullptr);
    ASSERT_NE(made, nullptr);

    EXPECT_EQ(std::string(read->getMisreadText("Level").c_str()), "abc");
    EXPECT_EQ(std::string(read->getMisreadText("Stage").c_str()), "x9");
    // Rank read as an int with no default to conflict with, so it has no misread text.
    EXPECT_TRUE(read->getMisreadText("Rank").empty());
    // Tutorial is absent from the file and was filled from the defaults, so it counts as missing.
    EXPECT_TRUE(read->wasMissing("Tutorial"));
    for (const char* name : {"Level", "Rank", "Stage", "Unknown"})
        EXPECT_FALSE(read->wasMissing(name)) << name;
    for (const char* name : {"Level", "Tutorial"})
        EXPECT_FALSE(made->wasMissing(name)) << name;

    // Stored again, even with the same value: the player's own from now on.
    read->setInt("Level", 0);
    read->setBool("Tutorial", true);
    EXPECT_TRUE(read->getMisreadText("Level").empty());
    EXPECT_FALSE(read->wasMissing("Tutorial"));
}

TEST_F(ProfileFileTest, CommonValuesStoredAsAnotherTypeAreReadAsTheirDefaultsType) {
    writeDisk(userFile(), bytesOf("<Profiles><CommonProfile><Parameters><string Name=\"Volume\" "
                                  "Value=\"0.25\"/></Parameters></CommonProfile></Profiles>"));
    const test::LogFileCapture log;
    RefPtr<CProfileManager> manager = loadedManager();
    // The string "0.25" is read as a float because the common default Volume is a float.
    EXPECT_EQ(describe(*manager->getCommonProfile()), "Volume=float:0.25;Language=string:en;");
    EXPECT_TRUE(
        log.contains("Common profile: Volume is stored as string \"0.25\" where float belongs"))
        << log.text();
}

TEST_F(ProfileFileTest, CommonProfileFromTheFileIsCompletedByTheDefaults) {
    writeDisk(userFile(),
              bytesOf("<Profiles><CommonProfile><Parameters><float Name=\"Volume\" Value=\"0.75\"/>"
                      "<int Name=\"Extra\" Value=\"8\"/></Parameters></CommonProfile></Profiles>"));
    writeDisk(commonFile(),
              bytesOf("<Profiles><GlobalProfile><Parameters><int Name=\"Installs\" Value=\"4\"/>"
                      "</Parameters></GlobalProfile></Profiles>"));
    RefPtr<CProfileManager> manager = loadedManager();
    // Values from the file come first, including the Extra entry that has no default; the missing
    // Language default is appended.
    EXPECT_EQ(describe(*manager->getCommonProfile()),
              "Volume=float:0.75;Extra=int:8;Language=string:en;");
    // The global profile gets no defaults.
    EXPECT_EQ(describe(*manager->getGlobalProfile()), "Installs=int:4;");
}

TEST_F(ProfileFileTest, PlayerListOperations) {
    RefPtr<CProfileManager> manager = makeManager();
    setDefaults(*manager);
    ASSERT_TRUE(manager->addProfile(stringw(u"Ada")));
    ASSERT_TRUE(manager->addProfile(stringw(u"Bo")));
    ASSERT_TRUE(manager->addProfile(stringw(u"Cy")));
    // New players share the default values and are neither selected nor saved.
    EXPECT_EQ(manager->getProfile(2)->getAt(0).get(), manager->getPlayerDefaults()->getAt(0).get());
    EXPECT_EQ(manager->getCurrentProfile(), nullptr);
    EXPECT_FALSE(fs::exists(userFile()));

    const std::string before = describePlayers(*manager);
    EXPECT_FALSE(manager->addProfile(stringw(u"Bo")));
    EXPECT_EQ(describePlayers(*manager), before);
    // Names are case-sensitive.
    EXPECT_EQ(manager->findProfile(stringw(u"bo")), nullptr);
    EXPECT_EQ(manager->findProfile(stringw(u"Bo")), manager->getProfile(1));

    EXPECT_EQ(manager->getProfile(-1), nullptr);
    EXPECT_EQ(manager->getProfile(3), nullptr);
    EXPECT_FALSE(manager->setCurrentProfile(3));
    EXPECT_FALSE(manager->setCurrentProfile(-1));
    EXPECT_EQ(manager->getCurrentProfile(), nullptr);

    ASSERT_TRUE(manager->setCurrentProfile(0));
    // Out-of-range indexes remove nothing, and the current player stays.
    manager->removeProfile(3);
    manager->removeProfile(-1);
    EXPECT_EQ(manager->getCurrentProfile(), manager->getProfile(0));

    // Removing a player that is not current still leaves none.
    manager->removeProfile(1);
    EXPECT_EQ(manager->getCurrentProfile(), nullptr);
    EXPECT_EQ(manager->getProfileCount(), 2);
    // Cy moves down from index 2 to index 1.
    EXPECT_EQ(manager->getProfile(1)->getName(), stringw(u"Cy"));
}

}  // namespace
}  // namespace vyk
