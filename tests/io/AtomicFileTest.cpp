#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/Utf.h"
#include "engine/io/AtomicFile.h"
#include "tests/support/TempDir.h"

namespace vyk {
namespace {

namespace fs = std::filesystem;

// The body only makes the file exist. The stream is a temporary, so it is closed when the
// statement ends, before the write under test runs.
void touch(const fs::path& path) {
    std::ofstream(path) << "partial";
}

// Passes the path to the engine as a wide string converted from UTF-8 and returns the writer's
// success flag.
bool writeText(const fs::path& path, const std::string& text) {
    const std::string name = path.string();
    return writeFileAtomically(fromUtf8(name.c_str(), static_cast<uint32_t>(name.size())),
                               text.data(), text.size());
}

// The id of a process that has exited and been reaped.
pid_t deadProcessId() {
    // The child leaves at once with _exit, so it runs no exit handlers and flushes none of the
    // parent's buffered streams.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    // Reaping means the child is fully gone rather than a zombie, so its pid belongs to no running
    // process.
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

// A child that runs until the guard goes.
class LiveProcess {
public:
    // The fork runs in the initializer. The child never returns into the test: it sleeps in pause
    // until a signal ends it.
    LiveProcess() : m_pid(::fork()) {
        if (m_pid == 0) {
            for (;;)
                ::pause();
        }
    }
    // SIGKILL cannot be caught, and the wait reaps the child so no zombie outlives the test.
    ~LiveProcess() {
        ::kill(m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
    // Copying is deleted so that only one guard kills and reaps a given child.
    LiveProcess(const LiveProcess&) = delete;
    LiveProcess& operator=(const LiveProcess&) = delete;
    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid;
};

// Forms the exact name the sweep recognises, for example ("profile.dat", 1234, 7) gives
// "profile.dat.tmp-1234-7".
std::string temporaryName(const std::string& file, pid_t pid, int n) {
    return file + ".tmp-" + std::to_string(pid) + "-" + std::to_string(n);
}

TEST(AtomicFileTest, WriteRemovesTemporariesOfProcessesThatAreGone) {
    test::TempDir dir;
    const pid_t dead = deadProcessId();
    const LiveProcess live;
    const std::string removed[] = {
        temporaryName("profile.dat", dead, 0),
        temporaryName("profile.dat", dead, 41),
        // Another file's leftovers in the same folder go too.
        temporaryName("level.sav", dead, 7),
    };
    // Each malformed name drops or breaks one part of the pattern: the counter, its digits, a
    // numeric pid, or the base name. One pid has too many digits to fit a 32-bit value.
    const std::string kept[] = {
        // A save in progress in this process or in another live one.
        temporaryName("profile.dat", ::getpid(), 900),
        temporaryName("profile.dat", live.pid(), 3),
        // Not names the writer makes.
        "profile.dat.tmp-" + std::to_string(dead),
        "profile.dat.tmp-" + std::to_string(dead) + "-",
        "profile.dat.tmp-" + std::to_string(dead) + "-1x",
        "profile.dat.tmp-x-1",
        ".tmp-" + std::to_string(dead) + "-1",
        "profile.dat.tmp-99999999999-1",
        "notes.txt",
    };
    for (const std::string& name : removed)
        touch(dir / name);
    for (const std::string& name : kept)
        touch(dir / name);
    // A folder with a temporary's name is not one of ours.
    const std::string folderName = temporaryName("saves", dead, 1);
    fs::create_directory(dir / folderName);

    // This one write of profile.dat makes the sweep cover the whole folder, including other files'
    // leftovers.
    ASSERT_TRUE(writeText(dir / "profile.dat", "new profile"));

    for (const std::string& name : removed)
        EXPECT_FALSE(fs::exists(dir / name)) << name;
    for (const std::string& name : kept)
        EXPECT_TRUE(fs::exists(dir / name)) << name;
    EXPECT_TRUE(fs::is_directory(dir / folderName));
    std::ifstream in(dir / "profile.dat");
    std::string content;
    std::getline(in, content);
    EXPECT_EQ(content, "new profile");
}

// The second write replaces an existing target. The listing below then expects exactly one entry,
// so neither write left a temporary.
TEST(AtomicFileTest, WriteLeavesNoTemporaryOfItsOwn) {
    test::TempDir dir;
    ASSERT_TRUE(writeText(dir / "a.dat", "one"));
    ASSERT_TRUE(writeText(dir / "a.dat", "two"));
    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        EXPECT_EQ(entry.path().filename(), "a.dat");
        ++files;
    }
    EXPECT_EQ(files, 1);
}

}  // namespace
}  // namespace vyk
