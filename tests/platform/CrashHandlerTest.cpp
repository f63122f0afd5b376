/*
 * Checks the crash handler inside forked children, so each fatal signal ends only the child
 * process. Each child points XDG_DATA_HOME at a fresh temporary folder, installs the handler and
 * crashes. The parent then checks the exit status, the folder and file permissions, the report's
 * file name and the report's text. A second test sets the report folder directly and checks how
 * the report path is built from it.
 */
#include "engine/platform/CrashHandler.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace vyk {
namespace {

// Volatile, so each call reads it afresh rather than treating it as fixed.
volatile bool g_keepRecursing = true;

// Does not return while g_keepRecursing holds: each call keeps a frame alive until the stack
// runs out.
[[gnu::noinline]] int overflowStack(int depth) {
    if (!g_keepRecursing) return depth;
    // The 1 KB volatile frame, together with the addition after the recursive call, keeps every
    // level on the stack instead of allowing a tail call.
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    return overflowStack(depth + 1) + frame[0];
}

enum class Cause { Raise, Abort, StackOverflow };

std::string executableName() {
    return std::filesystem::read_symlink("/proc/self/exe").filename().string();
}

TEST(CrashHandlerTest, FatalSignalWritesAPrivateReportAndExitsWith128PlusTheSignal) {
    struct Row {
        int signal;
        const char* name;
        Cause cause;
    };
    const Row rows[] = {
        {SIGSEGV, "SIGSEGV", Cause::Raise},
        {SIGFPE, "SIGFPE", Cause::Raise},
        {SIGBUS, "SIGBUS", Cause::Raise},
        {SIGILL, "SIGILL", Cause::Raise},
        {SIGABRT, "SIGABRT", Cause::Abort},
        // The handler runs on a stack of its own.
        {SIGSEGV, "SIGSEGV", Cause::StackOverflow},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::TempDir temp;
        const std::filesystem::path data = temp / "data";
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            setenv("XDG_DATA_HOME", data.c_str(), 1);
            installCrashHandler(true, 0);
            // The second call, with other arguments, must leave the first installation in place.
            installCrashHandler(false, 1);  // a second call changes nothing
            if (row.cause == Cause::Abort) abort();
            if (row.cause == Cause::StackOverflow) _exit(overflowStack(0));
            raise(row.signal);
            // Reached only if the handler returned; an exit status of 0 then fails the 128 +
            // signal check.
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        // For SIGSEGV (11) the expected status is 139, as a normal exit rather than death by the
        // signal.
        EXPECT_EQ(WEXITSTATUS(status), 128 + row.signal);

        struct stat info {};
        ASSERT_EQ(stat(data.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        std::vector<std::filesystem::path> reports;
        for (const auto& entry : std::filesystem::directory_iterator(data))
            reports.push_back(entry.path());
        ASSERT_EQ(reports.size(), 1u);
        // Dots and plus signs in the executable name are escaped, and the name must then be
        // followed by a dot, digits and ".dmp".
        const std::regex name(
            std::regex_replace(executableName(), std::regex(R"([.+])"), R"(\$&)") +
            R"(\.[0-9]+\.dmp)");
        EXPECT_TRUE(std::regex_match(reports[0].filename().string(), name)) << reports[0];
        ASSERT_EQ(stat(reports[0].c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);

        std::ifstream file(reports[0]);
        std::stringstream content;
        content << file.rdbuf();
        const std::string report = content.str();
        EXPECT_NE(report.find("Signal: " + std::to_string(row.signal) + " (" + row.name + ")"),
                  std::string::npos)
            << report;
        EXPECT_NE(report.find("Backtrace:\n"), std::string::npos);
        // backtrace_symbols_fd writes one line per frame after the heading.
        EXPECT_GT(report.size(), report.find("Backtrace:\n") + 12);
    }
}

TEST(CrashHandlerTest, ReportPathIsFolderExecutableAndSeconds) {
    test::TempDir temp;
    ASSERT_TRUE(setCrashReportFolder(string::fromChars((temp / "reports/").c_str())));
    const std::string expected =
        (temp / "reports").string() + "/" + program_invocation_short_name + ".1700000000.dmp";
    EXPECT_EQ(std::string(getCrashReportPath(1700000000).c_str()), expected);
    // Past 2038 the seconds keep counting rather than wrapping negative.
    EXPECT_NE(std::string(getCrashReportPath(4294967296LL).c_str()).find(".4294967296.dmp"),
              std::string::npos);

    // A folder that cannot hold a report leaves the old one in place.
    EXPECT_FALSE(setCrashReportFolder(string::fromChars(std::string(5000, 'x').c_str())));
    // The 5000-character folder and the empty one are both refused, and the earlier folder stays
    // in use.
    EXPECT_FALSE(setCrashReportFolder(string()));
    EXPECT_EQ(std::string(getCrashReportPath(1700000000).c_str()), expected);
}

}  // namespace
}  // namespace vyk
