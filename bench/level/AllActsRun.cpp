// The long run: the headless player plays every level of the four acts on both difficulties
// and a table shows, per level, the money against the three money goals, the hearts against the
// heart goal, the time played against the level's time, and whether the level was won. It
// exits non-zero when a level is lost. Not a test: a full run takes many minutes.
//
//   velmora_all_acts_run [--levels 12-21] [--normal|--easy] [--seeds 7,2024] [--setting 1]
//                        [--jobs 3] [--json file]
//
// --setting shows another club's rooms for every level (its own configuration and shop stay);
// Each level is played in a child process; --jobs plays that many at once.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/level/GameLevelScene.h"
#include "game/level/LevelsConfiguration.h"
#include "tools/headless/HeadlessPlayer.h"

namespace {

using velmora::test::HeadlessPlayer;
using velmora::test::LevelOpener;
using velmora::test::PlayResult;

// Each simulated frame stands for 20 ms, used to turn frame counts into seconds; kMaxFrames is
// thus 1200 seconds.
constexpr int32_t kFrameMs = 20;
// Past the level's time the clients inside still finish; no level lasts longer than this.
constexpr int32_t kMaxFrames = 60000;

// One play: the level number, the difficulty and the seed the headless player starts from.
struct Run {
    int32_t level = 0;
    bool easy = false;
    int32_t seed = 7;
};

// Holds only plain numbers and flags, which lets writeRow and readRow copy it as bytes between
// processes of the same program. opened stays false when the level does not open or its row never
// arrives, and won requires finished.
struct Row {
    Run run;
    bool opened = false;
    bool finished = false;
    bool won = false;
    float money = 0;
    // The colour, chain and swap bonuses of the money, and their sum.
    float colorMoney = 0, chainMoney = 0, swapMoney = 0;
    float bonusMoney = 0;
    float hearts = 0;
    int32_t seconds = 0;
    int32_t served = 0;
    int32_t lost = 0;
    int32_t rank = 0;
    int32_t clients = 0;
    int32_t setting = 0;
    int32_t levelTime = 0;
    float target = 0, expert = 0, master = 0;
    int32_t targetHearts = 0;
};

// The levels the progression plays: slots 1 to 10 of each act.
bool isPlayable(int32_t level) {
    // Levels at multiples of 11 are skipped: 11, 22 and 33 fall out, leaving slots 1 to 10 of each
    // act; e.g. level 12 is act 2, slot 1.
    return level >= 1 && level <= 43 && level % 11 != 0;
}

Row play(const Run& run, int32_t setting) {
    Row row;
    row.run = run;
    HeadlessPlayer player;
    LevelOpener::Options options;
    options.easy = run.easy;
    options.club = setting;
    if (!player.open(run.level, run.seed, options)) {
        std::fprintf(stderr, "level %d does not open: %s\n", run.level, player.failure().c_str());
        return row;
    }
    row.opened = true;
    // The goals and the level time are read before playing, so a row carries them even when the
    // play does not finish.
    const velmora::LevelConfig* config = player.level()->getLevelConfig();
    row.setting = config->SettingIndex;
    row.levelTime = config->LevelTime;
    row.target = config->TargetMoney;
    row.expert = config->TargetExpertMoney;
    row.master = config->TargetMasterMoney;
    row.targetHearts = config->TargetHearts;
    for (const velmora::ClientsQueueEntry& entry : config->Queue)
        row.clients += static_cast<int32_t>(entry.clients.size());
    const PlayResult result = player.play(kMaxFrames);
    row.finished = result.finished;
    row.won = result.finished && result.success;
    row.money = result.money;
    row.colorMoney = result.colorMoney;
    row.chainMoney = result.chainMoney;
    row.swapMoney = result.swapMoney;
    row.bonusMoney = result.colorMoney + result.chainMoney + result.swapMoney;
    row.hearts = result.hearts;
    // E.g. 4500 frames of 20 ms give 90 seconds, rounded down.
    row.seconds = result.frames * kFrameMs / 1000;
    row.served = result.served;
    row.lost = result.lost;
    row.rank = result.rank;
    player.close();
    return row;
}

// A row travels from a child process to the parent through a pipe, as raw bytes.
void writeRow(int fd, const Row& row) {
    const char* bytes = reinterpret_cast<const char*>(&row);
    size_t left = sizeof(row);
    while (left > 0) {
        const ssize_t n = ::write(fd, bytes, left);
        // A failed or closed pipe ends the write; the parent then gets too few bytes, and readRow
        // reports false.
        if (n <= 0) return;
        bytes += n;
        left -= static_cast<size_t>(n);
    }
}

bool readRow(int fd, Row& row) {
    char* bytes = reinterpret_cast<char*>(&row);
    size_t got = 0;
    // Loops because a pipe read can return fewer bytes than asked; end of file or an error before
    // the whole row gives false.
    while (got < sizeof(row)) {
        const ssize_t n = ::read(fd, bytes + got, sizeof(row) - got);
        if (n <= 0) return false;
        got += static_cast<size_t>(n);
    }
    return true;
}

// Keeps up to jobs children at once, each with its own pipe. Rows are indexed by run, so the
// result holds one row per run, in run order.
std::vector<Row> playAll(const std::vector<Run>& runs, int32_t setting, int32_t jobs) {
    std::vector<Row> rows(runs.size());
    if (jobs < 1) jobs = 1;
    struct Child {
        pid_t pid;
        int fd;
        size_t index;
    };
    std::vector<Child> children;
    size_t next = 0;
    while (next < runs.size() || !children.empty()) {
        while (next < runs.size() && static_cast<int32_t>(children.size()) < jobs) {
            int fds[2];
            if (::pipe(fds) != 0) return rows;
            const pid_t pid = ::fork();
            // In the child: close the read end, silence stdout (stderr stays for open failures),
            // play, send the row and exit. std::_Exit skips static destructors and atexit
            // handlers.
            if (pid == 0) {
                ::close(fds[0]);
                // The engine's log lines would break up the table.
                const int quiet = ::open("/dev/null", O_WRONLY);
                if (quiet >= 0) ::dup2(quiet, STDOUT_FILENO);
                writeRow(fds[1], play(runs[next], setting));
                ::close(fds[1]);
                std::_Exit(0);
            }
            ::close(fds[1]);
            // With its write end closed just above, the parent's read sees end of file if the
            // child dies before writing.
            children.push_back({pid, fds[0], next++});
        }
        // The oldest child first: rows come in the order of the runs.
        Child child = children.front();
        // Waiting on the front child blocks even when a later one is done; --jobs bounds only how
        // many children run at once.
        children.erase(children.begin());
        Row row;
        // A missing row keeps its run with opened false, so the table shows it as not opening.
        if (readRow(child.fd, row))
            rows[child.index] = row;
        else
            rows[child.index].run = runs[child.index];
        ::close(child.fd);
        // Reaps each child, so finished processes do not pile up as zombies over a long run.
        int status = 0;
        ::waitpid(child.pid, &status, 0);
    }
    return rows;
}

const char* rankName(int32_t rank) {
    static const char* const kNames[] = {"-", "bronze", "silver", "gold"};
    // Ranks 0 to 3 map to a name; any other value prints as a question mark.
    return rank >= 0 && rank <= 3 ? kNames[rank] : "?";
}

float bonusShare(float bonus, float money) {
    // The bonus as a percentage of the money, or 0 when there is no money; e.g. a bonus of 150 out
    // of 600 gives 25.
    return money > 0 ? 100.0f * bonus / money : 0.0f;
}

void printTable(const std::vector<Row>& rows) {
    std::printf(
        "level act.k diff  seed clients | money  bronze silver   gold rank   | bonus  %% | "
        "hearts goal | time  limit | served lost | result\n");
    for (const Row& row : rows) {
        // Act and slot come from the level: level 43 gives n 42, so act 4, slot 10.
        const int32_t n = row.run.level - 1;
        std::printf(
            "%5d %2d.%-2d %-6s %4d %7d | %6.0f %6.0f %6.0f %6.0f %-6s | %5.0f %3.0f | %6.0f %4d | "
            "%4d %6d | %6d %4d | %s\n",
            row.run.level, n / 11 + 1, n % 11 + 1, row.run.easy ? "easy" : "normal", row.run.seed,
            row.clients, static_cast<double>(row.money), static_cast<double>(row.target),
            static_cast<double>(row.expert), static_cast<double>(row.master), rankName(row.rank),
            static_cast<double>(row.bonusMoney),
            static_cast<double>(bonusShare(row.bonusMoney, row.money)),
            static_cast<double>(row.hearts), row.targetHearts, row.seconds, row.levelTime,
            row.served, row.lost,
            !row.opened     ? "DOES NOT OPEN"
            : !row.finished ? "NOT FINISHED"
            : row.won       ? "won"
                            : "LOST");
    }
}

// Per act and difficulty: how many plays reached bronze and gold, the bonuses' share of all the
// money and the largest share in one play.
void printActs(const std::vector<Row>& rows) {
    std::printf("\nact diff   plays | bronze  gold gold%% | bonus%% max%% | money/goal\n");
    for (const bool easy : {false, true}) {
        for (int32_t act = 1; act <= 4; ++act) {
            int32_t plays = 0, bronze = 0, gold = 0;
            // ratio sums money over goal per play. Rows without a money goal add nothing to it but
            // still count in plays, so it is averaged over all plays.
            float money = 0, bonus = 0, maxShare = 0, ratio = 0;
            for (const Row& row : rows) {
                // The act is derived as in printTable: levels 1 to 11 are act 1, levels 12 to 22
                // act 2.
                if (row.run.easy != easy || (row.run.level - 1) / 11 + 1 != act) continue;
                ++plays;
                if (row.rank >= 1) ++bronze;
                if (row.rank >= 3) ++gold;
                money += row.money;
                bonus += row.bonusMoney;
                const float share = bonusShare(row.bonusMoney, row.money);
                if (share > maxShare) maxShare = share;
                if (row.target > 0) ratio += row.money / row.target;
            }
            // Empty groups print nothing, which also avoids dividing by zero plays.
            if (plays == 0) continue;
            std::printf("%3d %-6s %5d | %6d %5d %4.0f%% | %5.0f%% %4.0f%% | %10.2f\n", act,
                        easy ? "easy" : "normal", plays, bronze, gold, 100.0 * gold / plays,
                        static_cast<double>(bonusShare(bonus, money)),
                        static_cast<double>(maxShare), static_cast<double>(ratio / plays));
        }
    }
}

void writeJson(const char* path, const std::vector<Row>& rows) {
    FILE* out = std::fopen(path, "w");
    // Without a file the JSON is quietly skipped, after the table has already been printed.
    if (out == nullptr) return;
    std::fprintf(out, "[\n");
    // Every object but the last gets a trailing comma, keeping the array valid JSON.
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        std::fprintf(out,
                     "  {\"level\": %d, \"easy\": %s, \"seed\": %d, \"opened\": %s, \"won\": %s, "
                     "\"money\": %.0f, \"hearts\": %.0f, \"seconds\": %d, \"served\": %d, "
                     "\"lost\": %d, \"clients\": %d, \"target\": %.0f, \"rank\": %d, "
                     "\"color\": %.0f, \"chain\": %.0f, \"swap\": %.0f}%s\n",
                     row.run.level, row.run.easy ? "true" : "false", row.run.seed,
                     row.opened ? "true" : "false", row.won ? "true" : "false",
                     static_cast<double>(row.money), static_cast<double>(row.hearts), row.seconds,
                     row.served, row.lost, row.clients, static_cast<double>(row.target), row.rank,
                     static_cast<double>(row.colorMoney), static_cast<double>(row.chainMoney),
                     static_cast<double>(row.swapMoney), i + 1 < rows.size() ? "," : "");
    }
    std::fprintf(out, "]\n");
    std::fclose(out);
}

}  // namespace

int main(int argc, char** argv) {
    int32_t first = 1;
    int32_t last = 43;
    bool normal = true;
    bool easy = true;
    std::vector<int32_t> seeds{7, 2024};
    int32_t setting = 0;
    int32_t jobs = 1;
    const char* json = nullptr;
    // Options that take a value consume the next argument; a missing value or an unknown option
    // prints the usage and returns 2.
    for (int i = 1; i < argc; ++i) {
        const std::string arg(argv[i]);
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (arg == "--levels" && value != nullptr) {
            // sscanf returns 1 for a single number, so "--levels 12" plays level 12 alone, while
            // "12-21" sets both ends.
            if (std::sscanf(value, "%d-%d", &first, &last) == 1) last = first;
            ++i;
        } else if (arg == "--normal") {
            // --normal drops the easy runs and --easy drops the normal ones; giving both leaves no
            // runs at all.
            easy = false;
        } else if (arg == "--easy") {
            normal = false;
        } else if (arg == "--seeds" && value != nullptr) {
            seeds.clear();
            // atoi stops at the comma, so "7,2024" yields 7; the scan then jumps past the comma
            // and yields 2024.
            for (const char* p = value; *p != '\0';) {
                seeds.push_back(std::atoi(p));
                const char* comma = std::strchr(p, ',');
                p = comma != nullptr ? comma + 1 : p + std::strlen(p);
            }
            ++i;
        } else if (arg == "--setting" && value != nullptr) {
            setting = std::atoi(value);
            ++i;
        } else if (arg == "--jobs" && value != nullptr) {
            // Values below 1 are raised to 1 by playAll.
            jobs = std::atoi(value);
            ++i;
        } else if (arg == "--json" && value != nullptr) {
            json = value;
            ++i;
        } else {
            std::fprintf(stderr,
                         "usage: %s [--levels A-B] [--normal|--easy] [--seeds 7,2024] "
                         "[--setting S] [--jobs N] [--json file]\n",
                         argv[0]);
            return 2;
        }
    }
    std::vector<Run> runs;
    // Normal runs come first, then easy ones, each level with every seed; e.g. levels 12-13 with
    // two seeds make four normal runs and then four easy ones.
    for (const bool isEasy : {false, true}) {
        if ((isEasy && !easy) || (!isEasy && !normal)) continue;
        for (int32_t level = first; level <= last; ++level) {
            if (!isPlayable(level)) continue;
            for (const int32_t seed : seeds)
                runs.push_back({level, isEasy, seed});
        }
    }
    const std::vector<Row> rows = playAll(runs, setting, jobs);
    printTable(rows);
    printActs(rows);
    if (json != nullptr) writeJson(json, rows);
    // Not won includes levels that did not open or did not finish, and any of them makes the exit
    // code 1.
    int32_t lostLevels = 0;
    for (const Row& row : rows)
        if (!row.won) ++lostLevels;
    std::printf("%zu levels played, %d won, %d not won\n", rows.size(),
                static_cast<int32_t>(rows.size()) - lostLevels, lostLevels);
    return lostLevels == 0 ? 0 : 1;
}
