/*
 * Tests where the user's folders are found and how missing ones are made, setting environment
 * variables and the umask only for the length of each case. The data folder comes from an absolute
 * XDG_DATA_HOME, else from HOME, else from the password database. The runtime folder comes from
 * XDG_RUNTIME_DIR only when that folder exists, is absolute and is closed to others; otherwise it
 * falls back to the data folder. createFolders builds each missing level with the mode its access
 * kind asks for.
 */
#include "engine/platform/UserFolders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

namespace vyk {
namespace {

using test::ScopedEnv;

class ScopedUmask {
public:
    // Sets the mask on construction and restores the one it replaced when the scope ends, so later
    // tests keep the process's own mask.
    explicit ScopedUmask(mode_t mask) : m_old(umask(mask)) {}
    ~ScopedUmask() { umask(m_old); }

private:
    mode_t m_old;
};

mode_t modeOf(const std::filesystem::path& path) {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    // Keeps the setuid, setgid and sticky bits along with the permissions, so a stray special bit
    // also fails the comparison.
    return info.st_mode & 07777;
}

std::string text(const string& value) {
    return value.c_str();
}

TEST(UserFoldersTest, DataFolderFollowsXdgThenHome) {
    struct Row {
        const char* dataHome;
        const char* home;
        const char* expected;
    };
    // A relative XDG_DATA_HOME and an empty one are both passed over for HOME, and a trailing
    // slash is dropped from either source.
    const Row rows[] = {
        {"/srv/data/", "/home/ann", "/srv/data"},
        {"relative/data", "/home/ann", "/home/ann/.local/share"},
        {"", "/home/ann/", "/home/ann/.local/share"},
        {nullptr, "/home/bob", "/home/bob/.local/share"},
    };
    for (const Row& row : rows) {
        ScopedEnv dataHome("XDG_DATA_HOME", row.dataHome);
        ScopedEnv home("HOME", row.home);
        EXPECT_EQ(text(getUserDataFolder()), row.expected)
            << (row.dataHome ? row.dataHome : "(unset)");
    }

    // Without a usable HOME the password database names the home folder.
    ScopedEnv dataHome("XDG_DATA_HOME", nullptr);
    ScopedEnv home("HOME", "not/absolute");
    const std::string folder = text(getUserDataFolder());
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.front(), '/');
    EXPECT_NE(folder.find("/.local/share"), std::string::npos);
}

TEST(UserFoldersTest, RuntimeFolderOnlyWhenClosedToOthers) {
    test::TempDir temp;
    const std::filesystem::path closed = temp / "closed";
    const std::filesystem::path open = temp / "open";
    ASSERT_EQ(mkdir(closed.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(open.c_str(), 0700), 0);
    // Set after mkdir because the process umask may have cleared the group and other bits that
    // mkdir was asked for.
    ASSERT_EQ(chmod(open.c_str(), 0777), 0);
    ScopedEnv dataHome("XDG_DATA_HOME", "/srv/data");

    struct Row {
        std::string runtime;
        std::string expected;
    };
    const Row rows[] = {
        {closed.string(), closed.string()}, {closed.string() + "/", closed.string()},
        {open.string(), "/srv/data"},       {(temp / "missing").string(), "/srv/data"},
        {"relative", "/srv/data"},
    };
    for (const Row& row : rows) {
        ScopedEnv runtime("XDG_RUNTIME_DIR", row.runtime.c_str());
        EXPECT_EQ(text(getRuntimeFolder()), row.expected) << row.runtime;
    }
    ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
    EXPECT_EQ(text(getRuntimeFolder()), "/srv/data");
}

TEST(UserFoldersTest, CreatesMissingFoldersNeverWorldWritable) {
    test::TempDir temp;
    // With no mask in force, the modes checked below come only from what createFolders asks for.
    ScopedUmask noMask(0);
    const std::filesystem::path privateLeaf = temp / "a" / "b" / "c";
    ASSERT_TRUE(createFolders(string::fromChars(privateLeaf.c_str()), FolderAccess::Private));
    // Intermediate levels get the same mode as the leaf: 0700 for Private, 0755 for Shared.
    EXPECT_EQ(modeOf(temp / "a"), 0700u);
    EXPECT_EQ(modeOf(privateLeaf), 0700u);

    // The trailing slash is accepted and adds no extra level.
    const std::filesystem::path sharedLeaf = temp / "s" / "common/";
    ASSERT_TRUE(createFolders(string::fromChars(sharedLeaf.c_str()), FolderAccess::Shared));
    EXPECT_EQ(modeOf(temp / "s"), 0755u);
    EXPECT_EQ(modeOf(temp / "s" / "common"), 0755u);

    // What exists keeps its rights.
    ASSERT_EQ(chmod((temp / "a").c_str(), 0711), 0);
    ASSERT_TRUE(createFolders(string::fromChars((temp / "a" / "d").c_str()), FolderAccess::Shared));
    EXPECT_EQ(modeOf(temp / "a"), 0711u);

    // A file in the way, or nothing at all.
    std::ofstream(temp / "file") << "x";
    EXPECT_FALSE(
        createFolders(string::fromChars((temp / "file" / "sub").c_str()), FolderAccess::Private));
    EXPECT_FALSE(createFolders(string::fromChars((temp / "file").c_str()), FolderAccess::Private));
    // A path that is a file, runs through a file, or is empty makes createFolders return false.
    EXPECT_FALSE(createFolders(string(), FolderAccess::Private));
}

}  // namespace
}  // namespace vyk
