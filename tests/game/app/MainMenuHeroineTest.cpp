// The main menu's heroine in the running game (fake window system, null drivers): when the
// menu opens she greets, and left alone the menu plays her idle looks on her figure one after
// another. MenuHeroineDisplayTest draws the looks.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "engine/core/EngineServices.h"
#include "engine/core/Random.h"
#include "engine/scene/NodeState.h"
#include "engine/scene/SceneManager.h"
#include "game/frontend/MainMenuScene.h"
#include "tests/game/app/AppTestSupport.h"

namespace velmora {
namespace {

using namespace vyk;

TEST(MainMenuHeroine, GreetsThenPlaysHerIdleLooks) {
    test::GameHarness game;
    ASSERT_TRUE(game.init());
    ASSERT_NE(game.addCurrentPlayer(u"Ann"), nullptr);
    SceneManager* layer = game.app()->getMainSceneManager();
    BaseNode* menu = nullptr;
    for (int i = 0; i < 2000 && menu == nullptr; ++i) {
        game.update(30);
        for (SceneNode* scene = layer->getCurrentScene(); scene != nullptr;
             scene = scene->getPreviousScene())
            if (scene->getTypeId() == kNodeTypeIdMainMenuScene) menu = scene;
    }
    ASSERT_NE(menu, nullptr);
    BaseNode* veyla = menu->findChild(NameId("Veyla"), 0);
    ASSERT_NE(veyla, nullptr);
    ASSERT_FALSE(veyla->getChildren().empty()) << "her idle looks are tree states: on her figure";
    BaseNode* figure = veyla->getChildren()[0];
    if (CEngineServices* services = getEngineServices())
        if (CRandom* random = services->getRandom()) random->seed(11);
    std::set<std::string> looks;
    for (int i = 0; i < 1500; ++i) {
        game.update(20);
        if (NodeState* state = figure->getCurrentState())
            looks.insert(state->getName().getString().c_str());
    }
    for (const std::string& look : looks)
        std::printf("look played: %s\n", look.c_str());
    EXPECT_EQ(looks.count("FirstHello1"), 1u);
    // Over 30 s the menu draws three to six idle looks from Blink, Blink1, Boring1, Boring2
    // and Smile.
    int32_t idle = 0;
    for (const char* look : {"Blink", "Blink1", "Boring1", "Boring2", "Smile"})
        idle += static_cast<int32_t>(looks.count(look));
    EXPECT_GE(idle, 2);
}

}  // namespace
}  // namespace velmora
