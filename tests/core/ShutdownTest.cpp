#include "engine/core/Shutdown.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Logger.h"
#include "engine/core/Thread.h"

namespace vyk {
namespace {

class NamedHandler : public IShutdownHandler {
public:
    NamedHandler(std::string name, std::vector<std::string>* log)
        : m_name(std::move(name)), m_log(log) {}
    void onEngineShutdown() override {
        m_log->push_back(m_name);
        if (removes != nullptr) removeShutdownHandler(removes);
    }

    IShutdownHandler* removes = nullptr;

private:
    std::string m_name;
    std::vector<std::string>* m_log;
};

TEST(ShutdownTest, HandlersRunOnceNewestFirst) {
    std::vector<std::string> log;
    NamedHandler first("first", &log);
    NamedHandler second("second", &log);
    NamedHandler third("third", &log);
    NamedHandler gone("gone", &log);
    NamedHandler skipped("skipped", &log);
    addShutdownHandler(&first);
    addShutdownHandler(&skipped);
    addShutdownHandler(&second);
    addShutdownHandler(&second);  // once only
    addShutdownHandler(&gone);
    addShutdownHandler(&third);
    addShutdownHandler(nullptr);
    removeShutdownHandler(&gone);
    // A handler may take out another that has not run yet.
    second.removes = &skipped;

    runShutdownHandlers();
    EXPECT_EQ(log, (std::vector<std::string>{"third", "second", "first"}));
    EXPECT_TRUE(isShuttingDown());
    runShutdownHandlers();
    EXPECT_EQ(log.size(), 3u);
}

// A thread like the audio driver's: it logs until told to stop.
struct LoggingWorker : IShutdownHandler {
    std::atomic<bool> stop{false};
    RefPtr<CThread> thread;

    static void loop(void* argument) {
        auto* worker = static_cast<LoggingWorker*>(argument);
        while (!worker->stop.load())
            getLogger()->logNarrow("streaming", kLogDebug);
    }

    void onEngineShutdown() override {
        stop.store(true);
        thread->join();
        std::fputs("worker joined\n", stderr);
    }
};

// A process that ends through exit() with the thread still running: the thread is stopped and
// joined before the exit handlers take the logger and the registries away.
TEST(ShutdownDeathTest, ExitJoinsTheRegisteredThreadFirst) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static LoggingWorker worker;
            worker.thread = RefPtr<CThread>::adopt(new CThread(&LoggingWorker::loop, &worker));
            worker.thread->start();
            addShutdownHandler(&worker);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "worker joined");
}

}  // namespace
}  // namespace vyk
