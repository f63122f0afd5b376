#pragma once

// The setting-1 level opened on the null driver for one test, with a client maker and the
// level's clock.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "engine/device/TimerManager.h"
#include "game/level/ClientNode.h"
#include "tests/game/level/ClientTestSupport.h"
#include "tools/headless/LevelOpener.h"

namespace velmora::test {

class Level1Fixture : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(setup.open()) << setup.failure; }
    void TearDown() override { setup.close(); }

    // A client of the kind from the level's templates, with a wish tree of single orders.
    GClientNode* makeClient(const char* kind, std::initializer_list<const char*> orders) {
        std::vector<std::vector<const char*>> groups;
        for (const char* order : orders)
            groups.push_back({order});
        tree = wishTreeOf(groups);
        GClientNode* client =
            clientFromTemplate(setup.level.get(), setup.layer.get(), setup.templates.get(),
                               *setup.configs, kind, tree.get());
        EXPECT_NE(client, nullptr) << kind;
        return client;
    }

    // The level's timer manager drives the looks' animators and the objects' hooks.
    void run(int32_t ms) {
        ASSERT_NE(setup.level->getTimerManager(), nullptr);
        setup.run(ms);
    }

    LevelOpener setup;
    vyk::RefPtr<ClientWishListConfig> tree;
};

}  // namespace velmora::test
