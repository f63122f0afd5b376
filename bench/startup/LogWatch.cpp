// Starts a program and follows the log file it writes, printing each complete line as it
// appears, so that a start-up script waits on one reader instead of starting a pipeline of
// programs every few milliseconds (on a machine of two cores those programs took most of the time
// they measured).
//
//   velmora_log_watch <log file> <program> [arguments...]
//
// Prints "<time> <cpu> =start <pid>" when the program is started, "<time> <cpu> <line>" for each
// line of the log and "<time> <cpu> =exit <status>" when the program has ended: <time> is the wall
// clock in microseconds since the epoch at which the line was read, <cpu> the CPU time of the
// program's main thread then, in microseconds (-1 when unknown). The program's own output goes
// to /dev/null. The log may not exist yet. A log that begins with the UTF-16 little-endian byte
// order mark (the game's) is read as UTF-16 and printed as UTF-8, any other as bytes. Lines end at
// a carriage return or a line feed; empty lines are not printed. The log is polled every 2 ms.
#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

namespace {

constexpr long kPollNanoseconds = 2'000'000;

int64_t nowMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<int64_t>(now.tv_sec) * 1'000'000 + now.tv_nsec / 1000;
}

void appendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

struct Stamp {
    int64_t wall = 0;
    int64_t cpu = -1;
};

// The wall clock, and the CPU time the scheduler has given the thread so far.
Stamp stampOf(pid_t thread) {
    Stamp stamp;
    stamp.wall = nowMicroseconds();
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/schedstat", static_cast<int>(thread));
    if (FILE* in = std::fopen(path, "re")) {
        long long nanoseconds = 0;
        if (std::fscanf(in, "%lld", &nanoseconds) == 1) stamp.cpu = nanoseconds / 1000;
        std::fclose(in);
    }
    return stamp;
}

bool print(const Stamp& stamp, const char* text) {
    return std::printf("%lld %lld %s\n", static_cast<long long>(stamp.wall),
                       static_cast<long long>(stamp.cpu), text) > 0 &&
           std::fflush(stdout) == 0;
}

class LineReader {
public:
    // Takes the bytes read since the last call; prints the lines they complete. False when the
    // output is gone.
    bool feed(const unsigned char* bytes, size_t size, const Stamp& stamp) {
        if (m_start.size() < 2) {
            // The encoding is known from the first two bytes, which may come in two reads.
            m_start.append(reinterpret_cast<const char*>(bytes), size);
            if (m_start.size() < 2) return true;
            m_utf16 = static_cast<unsigned char>(m_start[0]) == 0xFF &&
                      static_cast<unsigned char>(m_start[1]) == 0xFE;
            const std::string start = m_start;
            return decode(reinterpret_cast<const unsigned char*>(start.data()) + (m_utf16 ? 2 : 0),
                          start.size() - (m_utf16 ? 2 : 0), stamp);
        }
        return decode(bytes, size, stamp);
    }

private:
    bool decode(const unsigned char* bytes, size_t size, const Stamp& stamp) {
        for (size_t i = 0; i < size; ++i) {
            if (!m_utf16) {
                if (!take(bytes[i], stamp)) return false;
                continue;
            }
            if (!m_haveLow) {
                m_low = bytes[i];
                m_haveLow = true;
                continue;
            }
            m_haveLow = false;
            const uint32_t unit = m_low | (static_cast<uint32_t>(bytes[i]) << 8);
            if (unit >= 0xD800 && unit < 0xDC00) {
                m_high = unit;
                continue;
            }
            uint32_t code = unit;
            if (unit >= 0xDC00 && unit < 0xE000 && m_high != 0) {
                code = 0x10000 + ((m_high - 0xD800) << 10) + (unit - 0xDC00);
            }
            m_high = 0;
            if (code == '\r' || code == '\n') {
                if (!take(static_cast<unsigned char>(code), stamp)) return false;
            } else {
                appendUtf8(m_line, code);
            }
        }
        return true;
    }

    bool take(unsigned char byte, const Stamp& stamp) {
        if (byte != '\r' && byte != '\n') {
            m_line.push_back(static_cast<char>(byte));
            return true;
        }
        if (m_line.empty()) return true;
        const bool written = print(stamp, m_line.c_str());
        m_line.clear();
        return written;
    }

    std::string m_start;
    std::string m_line;
    bool m_utf16 = false;
    bool m_haveLow = false;
    unsigned char m_low = 0;
    uint32_t m_high = 0;
};

volatile std::sig_atomic_t g_stop = 0;

void onSignal(int) {
    g_stop = 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <log file> <program> [arguments...]\n", argv[0]);
        return 2;
    }
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    // A reader that went away is seen as a failed write, so that the program is stopped too.
    std::signal(SIGPIPE, SIG_IGN);
    const int64_t started = nowMicroseconds();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("fork");
        return 1;
    }
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
        }
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    char text[64];
    std::snprintf(text, sizeof text, "=start %d", static_cast<int>(child));
    if (!print(Stamp{started, 0}, text)) return 1;

    LineReader reader;
    int fd = -1;
    unsigned char buffer[1 << 16];
    const timespec pause{0, kPollNanoseconds};
    int status = 0;
    bool ended = false;
    while (g_stop == 0) {
        // Whether it ended is asked before the last read, so that its last lines are printed.
        ended = waitpid(child, &status, WNOHANG) == child;
        if (fd < 0) fd = open(argv[1], O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            for (;;) {
                const ssize_t got = read(fd, buffer, sizeof buffer);
                if (got < 0 && errno == EINTR) continue;
                if (got <= 0) break;
                const Stamp stamp = ended ? Stamp{nowMicroseconds(), -1} : stampOf(child);
                if (!reader.feed(buffer, static_cast<size_t>(got), stamp)) {
                    kill(child, SIGTERM);
                    return 0;
                }
            }
        }
        if (ended) break;
        nanosleep(&pause, nullptr);
    }
    if (fd >= 0) close(fd);
    if (!ended) {
        kill(child, SIGTERM);
        waitpid(child, &status, 0);
    }
    std::snprintf(text, sizeof text, "=exit %d",
                  WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    print(Stamp{nowMicroseconds(), -1}, text);
    return 0;
}
