/*
 * Checks the single-instance guard with real processes. A guard made in a folder takes a lock file
 * and a socket, both private to the owner. A later guard on the same name, made in a forked child,
 * reports another instance and sends the first a raise request. The first guard passes that
 * request to its window, where it surfaces through the window's message poll, or, with no window,
 * through pollRaiseRequest. Other cases cover a lock left by a process that ended without cleanup,
 * setup errors that must still let the program start, and how names turn into lock file names.
 */
#include "engine/platform/SingleInstanceGuard.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "engine/platform/fake/FakePlatformBackend.h"
#include "tests/support/TempDir.h"

namespace vyk {
namespace {

constexpr const char* kName = "Velmora Game Instance";

// Runs body in a child process and returns its exit code (-1 when it did not exit).
template <class Body>
int inChild(Body body) {
    const pid_t pid = fork();
    // The child leaves through _exit, so it skips atexit handlers, does not flush stdio buffers
    // copied from the parent, and never returns into the test framework.
    if (pid == 0) _exit(body());
    int status = 0;
    // A failed fork, a failed wait or a child ended by a signal all give -1, which no expectation
    // in this file accepts.
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

class SingleInstanceGuardTest : public ::testing::Test {
protected:
    string folder() const { return string::fromChars(m_temp.path().c_str()); }

    test::TempDir m_temp;
};

TEST_F(SingleInstanceGuardTest, FirstInstanceHoldsPrivateLockAndSocket) {
    SingleInstanceGuard guard(kName, folder());
    EXPECT_FALSE(guard.isAnotherInstance());
    // Spaces in the name become hyphens and .lock is appended, inside the given folder.
    EXPECT_EQ(std::string(guard.getLockPath().c_str()),
              (m_temp / "Velmora-Game-Instance.lock").string());
    struct stat info {};
    ASSERT_EQ(stat(guard.getLockPath().c_str(), &info), 0);
    // Only the permission bits are compared: 0600 leaves the file readable and writable by its
    // owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(guard.getSocketPath().c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_FALSE(guard.pollRaiseRequest());
}

TEST_F(SingleInstanceGuardTest, SecondProcessSeesAnotherAndRaisesTheFirstWindow) {
    SingleInstanceGuard first(kName, folder());
    ASSERT_FALSE(first.isAnotherInstance());
    RefPtr<FakePlatformBackend> window =
        RefPtr<FakePlatformBackend>::adopt(new FakePlatformBackend);
    ASSERT_TRUE(window->createWindow(PlatformWindowDesc{}));
    window->minimizeWindow();
    // Drops the message the minimize queued, so the first message polled below comes from the
    // raise request.
    window->clearPendingMessages();
    first.setWindow(window.get());

    const int code = inChild([this] {
        SingleInstanceGuard second(kName, folder());
        return second.isAnotherInstance() ? 1 : 0;
    });
    ASSERT_EQ(code, 1);

    // The request is picked up by the main loop's next look at the window's messages.
    PlatformMessage message;
    ASSERT_TRUE(window->pollMessage(&message));
    EXPECT_EQ(message.type, PlatformMessageType::Restored);
    EXPECT_EQ(window->state().restoreCount, 1);
    EXPECT_EQ(window->state().raiseCount, 1);
    EXPECT_FALSE(window->isWindowMinimized());
    EXPECT_FALSE(window->pollMessage(&message));
    EXPECT_EQ(window->state().raiseCount, 1) << "one request, one raise";

    // Without a window the request is only taken.
    first.setWindow(nullptr);
    // The child's bool result becomes its exit code, so 1 means the second guard saw the first.
    ASSERT_EQ(inChild([this] { return SingleInstanceGuard(kName, folder()).isAnotherInstance(); }),
              1);
    EXPECT_TRUE(first.pollRaiseRequest());
    EXPECT_EQ(window->state().raiseCount, 1);
}

TEST_F(SingleInstanceGuardTest, LockIsFreeOnceTheFirstProcessIsGone) {
    // ready carries the child's state to the parent, and release keeps the child alive until the
    // parent has checked that a second guard sees it.
    int ready[2];
    int release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        SingleInstanceGuard first(kName, folder());
        const char state = first.isAnotherInstance() ? 'a' : 'f';
        (void)!write(ready[1], &state, 1);
        char go = 0;
        (void)!read(release[0], &go, 1);
        // Ends without cleaning up, as a crash would: the socket file stays behind.
        _exit(0);
    }
    char state = 0;
    ASSERT_EQ(read(ready[0], &state, 1), 1);
    ASSERT_EQ(state, 'f');
    {
        SingleInstanceGuard second(kName, folder());
        EXPECT_TRUE(second.isAnotherInstance());
    }
    ASSERT_EQ(write(release[1], "x", 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    for (int fd : {ready[0], ready[1], release[0], release[1]})
        close(fd);

    SingleInstanceGuard next(kName, folder());
    // The lock did not outlive the process that held it, so this guard is first again.
    EXPECT_FALSE(next.isAnotherInstance());
    // The stale socket was replaced: a later copy's request reaches this one.
    ASSERT_EQ(inChild([this] { return SingleInstanceGuard(kName, folder()).isAnotherInstance(); }),
              1);
    EXPECT_TRUE(next.pollRaiseRequest());
}

TEST_F(SingleInstanceGuardTest, GuardErrorsLetTheProgramStart) {
    // The folder cannot be made: a file is in the way.
    std::ofstream(m_temp / "file") << "x";
    SingleInstanceGuard blocked(kName, string::fromChars((m_temp / "file" / "sub").c_str()));
    // A guard that cannot set itself up reports no other instance, so the program starts as if it
    // were first.
    EXPECT_FALSE(blocked.isAnotherInstance());
    EXPECT_FALSE(blocked.pollRaiseRequest());

    // The lock file is a link somewhere else: not followed.
    std::ofstream(m_temp / "target") << "keep";
    ASSERT_EQ(symlink((m_temp / "target").c_str(), (m_temp / "Velmora-Game-Instance.lock").c_str()),
              0);
    SingleInstanceGuard linked(kName, folder());
    EXPECT_FALSE(linked.isAnotherInstance());
    std::ifstream target(m_temp / "target");
    std::string content;
    target >> content;
    EXPECT_EQ(content, "keep");

    SingleInstanceGuard noFolder(kName, string());
    EXPECT_FALSE(noFolder.isAnotherInstance());
}

TEST_F(SingleInstanceGuardTest, NamesBecomePlainFileNamesInTheFolder) {
    struct Row {
        const char* name;
        const char* lockFile;
    };
    const Row rows[] = {
        {"Velmora Game Instance", "Velmora-Game-Instance.lock"},
        {"../up/and away", "instance..-up-and-away.lock"},
        {"", "instance.lock"},
    };
    for (const Row& row : rows) {
        SingleInstanceGuard guard(row.name, folder());
        EXPECT_EQ(std::string(guard.getLockPath().c_str()), (m_temp / row.lockFile).string());
        EXPECT_FALSE(guard.isAnotherInstance());
    }
}

}  // namespace
}  // namespace vyk
