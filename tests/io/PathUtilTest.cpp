/*
 * Table-driven checks of the path string helpers: extension, directory, root, the relative path
 * from a base to a path, and resolving a name against a base file. Both '/' and '\\' act as
 * separators. A fixture with a real temporary tree and a symlink checks getAbsolutePath on
 * existing and missing paths, non-ASCII names and paths longer than PATH_MAX. Each failure prints
 * its input.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <filesystem>
#include <string>

#include "engine/core/String.h"
#include "engine/core/Utf.h"
#include "engine/io/PathUtil.h"
#include "tests/support/TempDir.h"

namespace vyk {
namespace {

namespace fs = std::filesystem;

std::string pathUtf8(const stringw& text) {
    return std::string(toUtf8(text).c_str());
}

stringw pathWide(const std::string& text) {
    return fromUtf8(text.c_str(), static_cast<uint32_t>(text.size()));
}

// One table row: an input path and the expected result in UTF-8.
struct Row {
    const char16_t* path;
    const char* expected;
};

// The extension is the text after the last dot of the last component, with its case kept. A dot in
// a folder name or a trailing dot gives "". A leading dot counts, so ".hidden" gives "hidden".
TEST(PathUtilTest, FileExtension) {
    const Row rows[] = {
        {u"a/b.PNG", "PNG"},
        {u"dir.x/file", ""},
        {u"dir.x\\file", ""},
        {u"name.", ""},
        {u"archive.tar.gz", "gz"},
        {u"noext", ""},
        {u"", ""},
        {u".hidden", "hidden"},
        {u"a.b/c.d", "d"},
        {u"C:\\x\\y.vca", "vca"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(pathUtf8(getFileExtension(row.path)), row.expected) << pathUtf8(row.path);
}

// The directory runs through the last separator and keeps that separator's kind. "C:" is kept as a
// directory, while a path whose only separator is the leading one gives "".
TEST(PathUtilTest, FileDirectory) {
    const Row rows[] = {
        {u"a/b/c.txt", "a/b/"},   {u"a\\b\\c.txt", "a\\b\\"},
        {u"a/b\\c.txt", "a/b\\"}, {u"/c.txt", ""},
        {u"c.txt", ""},           {u"C:x.txt", "C:"},
        {u"dir/", "dir/"},        {u"", ""},
        {u"\\c.txt", ""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(pathUtf8(getFileDirectory(row.path)), row.expected) << pathUtf8(row.path);
}

// The root is a drive letter without its colon, a UNC prefix of up to two components, or "/" for a
// Linux absolute path. A single leading backslash has no root.
TEST(PathUtilTest, PathRoot) {
    const Row rows[] = {
        {u"C:\\x", "C"},
        {u"d:", "d"},
        {u"x", ""},
        {u"", ""},
        {u"\\\\server\\share\\dir\\f", "\\\\server\\share"},
        {u"//server/share", "//server/share"},
        {u"\\\\server", "\\\\server"},
        {u"relative/path", ""},
        // A Linux absolute path has the root "/".
        {u"/usr/share", "/"},
        {u"\\x\\y", ""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(pathUtf8(getPathRoot(row.path)), row.expected) << pathUtf8(row.path);
}

// The base's text after its last separator counts as a file name and is dropped. For example, with
// base "a/b" the folder is "a/", so "a/b/c.png" becomes "b/c.png". A different drive, an empty
// base or an absolute path with a relative base returns the path unchanged. Each extra folder left
// in the base adds one "../".
TEST(PathUtilTest, MakeRelativePath) {
    const struct {
        const char16_t* base;
        const char16_t* path;
        const char* expected;
    } rows[] = {
        {u"a/b/", u"a/c/d.png", "../c/d.png"},
        // The base's last component is a file name.
        {u"a/b/c", u"a/b/d.png", "d.png"},
        {u"a/b", u"a/b/c.png", "b/c.png"},
        {u"C:\\a\\b\\", u"D:\\a\\b\\x.png", "D:\\a\\b\\x.png"},
        {u"C:\\a\\b\\", u"C:\\a\\x\\y.png", "../x/y.png"},
        // Mixed separators match each other; the result uses '/'.
        {u"a\\b\\", u"a/b/x\\y.png", "x/y.png"},
        {u"", u"a\\b.png", "a\\b.png"},
        {u"x/y/z/", u"q.png", "../../../q.png"},
        // A common prefix that is not a whole folder name does not count.
        {u"a/bc/", u"a/b/x", "../b/x"},
        {u"/home/u/game/", u"/home/u/art/x.png", "../art/x.png"},
        {u"game/", u"/abs/x.png", "/abs/x.png"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(pathUtf8(makeRelativePath(row.base, row.path)), row.expected)
            << pathUtf8(row.base) << " + " << pathUtf8(row.path);
    }
}

// The name is joined to the base's folder, and only leading "./" and "../" steps are folded. For
// example, "scenes/menu/main.vscn" with "../images/x.png" has folder "scenes/menu/", and one "../"
// drops "menu", giving "scenes/images/x.png". Absolute names come back unchanged.
TEST(PathUtilTest, ResolveRelativePath) {
    const struct {
        const char16_t* base;
        const char16_t* name;
        const char* expected;
    } rows[] = {
        {u"scenes/menu/main.vscn", u"../images/x.png", "scenes/images/x.png"},
        {u"main.vscn", u"x.png", "x.png"},
        {u"scenes/main.vscn", u"C:\\x.png", "C:\\x.png"},
        {u"scenes/main.vscn", u"/abs/x.png", "/abs/x.png"},
        {u"", u"../x.png", "../x.png"},
        {u"a\\b\\c.vscn", u".\\d.png", "a\\b/d.png"},
        {u"a/b/c.vscn", u"./../d.png", "a/d.png"},
        // Climbing above the base's top folder stops there.
        {u"a/b/c.vscn", u"../../../d.png", "d.png"},
        {u"a/b/c.vscn", u"sub/d.png", "a/b/sub/d.png"},
        // Only leading steps are folded.
        {u"a/b/c.vscn", u"x/../d.png", "a/b/x/../d.png"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(pathUtf8(resolveRelativePath(row.base, row.name)), row.expected)
            << pathUtf8(row.base) << " + " << pathUtf8(row.name);
    }
}

// Builds root/real/sub and a symlink root/link pointing to real, then moves into root. The
// canonical root matches what getcwd reports.
class AbsolutePathTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(getcwd(m_saved, sizeof(m_saved)) != nullptr);
        m_root = fs::canonical(m_dir.path());
        fs::create_directories(m_root / "real" / "sub");
        fs::create_symlink(m_root / "real", m_root / "link");
        ASSERT_EQ(chdir(m_root.c_str()), 0);
    }
    void TearDown() override { ASSERT_EQ(chdir(m_saved), 0); }

    test::TempDir m_dir;
    fs::path m_root;
    char m_saved[PATH_MAX] = {};
};

// Existing paths are resolved through links and lose any trailing separator. Missing paths are
// joined to the current directory, with "//", "." and ".." folded, and ".." never climbs above
// "/".
TEST_F(AbsolutePathTest, ExistingAndMissingPathsGetAnAbsoluteForm) {
    const std::string root = m_root.string();
    const struct {
        std::string path;
        std::string expected;
    } rows[] = {
        {"real", root + "/real"},
        {"real/sub/", root + "/real/sub"},
        // Links resolve for paths that exist.
        {"link/sub", root + "/real/sub"},
        // Backslashes separate as well.
        {"real\\sub", root + "/real/sub"},
        // Missing paths are joined to the current directory and folded.
        {"missing/x.txt", root + "/missing/x.txt"},
        {"./missing//a/../x.txt", root + "/missing/x.txt"},
        {"/no/such/../place", "/no/place"},
        {"/../..", "/"},
        {".", root},
    };
    for (const auto& row : rows)
        EXPECT_EQ(pathUtf8(getAbsolutePath(pathWide(row.path))), row.expected) << row.path;
    EXPECT_TRUE(getAbsolutePath(u"").empty());
}

// The folder name holds multi-byte UTF-8 sequences. The expected result is the same bytes after a
// round trip through the wide string.
TEST_F(AbsolutePathTest, NonAsciiNamesSurviveTheRoundTrip) {
    const std::string name = "caf\xC3\xA9-\xE6\x97\xA5";
    fs::create_directory(m_root / name);
    EXPECT_EQ(pathUtf8(getAbsolutePath(pathWide(name))), m_root.string() + "/" + name);
}

// Repeats an 11-character component until the path is at least PATH_MAX + 10 bytes long. The
// result is expected to be empty rather than cut short.
TEST_F(AbsolutePathTest, OverlongPathIsRefused) {
    std::string longPath;
    while (longPath.size() < PATH_MAX + 10)
        longPath += "/abcdefghij";
    EXPECT_TRUE(getAbsolutePath(pathWide(longPath)).empty());
}

}  // namespace
}  // namespace vyk
