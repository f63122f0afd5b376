// The recycle bin of act 1: what dropping an item costs, the throw animations in turn, the cue,
// and the heroine handing over garbage before anything else.
#include <gtest/gtest.h>

#include <string>

#include "engine/audio/Sound.h"
#include "engine/audio/SoundManager.h"
#include "engine/content/Sound.h"
#include "engine/scene/NodeState.h"
#include "game/level/GameLevelScene.h"
#include "game/level/ObjectConfigurations.h"
#include "game/level/RecycleNode.h"
#include "game/level/StaffNode.h"
#include "tests/game/level/CountingSound.h"
#include "tools/headless/HeadlessPlayer.h"

namespace velmora::test {
namespace {

using vyk::NameId;
using vyk::NameKey;
using vyk::RefPtr;

class RecycleBinTest : public testing::Test {
protected:
    void SetUp() override {
        // Level 5 brings the sandwich machine and the bin beside it.
        ASSERT_TRUE(player.open(5, 7)) << player.failure();
        bin = dynamic_cast<GRecycleNode*>(player.level()->findLocation(NameId("RecycleBin")));
        ASSERT_NE(bin, nullptr);
        ASSERT_TRUE(bin->isVisible());
        ASSERT_NE(bin->getTemplateRoot(), nullptr);
        lid = bin->getTemplateRoot()->findChild(NameId("Lid"), 0);
        ASSERT_NE(lid, nullptr);
        cue = RefPtr<vyk::Sound>::adopt(new vyk::Sound(NameId("Trash")));
        variant = RefPtr<CountingSound>::adopt(new CountingSound(&plays));
        cue->addVariant(variant.get());
        vyk::CSoundManager* sounds = player.device()->getSoundManager();
        ASSERT_NE(sounds, nullptr);
        ASSERT_TRUE(sounds->addSound(cue.get()));
        sounds->setGroupVolume(1.0f, cue->getGroupId());
    }
    void TearDown() override { player.close(); }

    std::string lidState() const {
        const vyk::NodeState* state = lid->getCurrentState();
        return state != nullptr ? std::string(state->getName().getString().c_str()) : "";
    }
    ResourceConfig* resource(const char* name) const {
        return player.configs()->findResource(NameId(name));
    }

    int32_t plays = 0;
    HeadlessPlayer player;
    GRecycleNode* bin = nullptr;
    vyk::BaseNode* lid = nullptr;
    RefPtr<vyk::Sound> cue;
    RefPtr<CountingSound> variant;
};

TEST_F(RecycleBinTest, StartsClosedAndTakesAnyItem) {
    EXPECT_EQ(bin->getState(), kLocationReady);
    EXPECT_EQ(lidState(), "TrashOff");
    EXPECT_TRUE(bin->isKindOf(1158));
    EXPECT_TRUE(bin->isKindOf(kNodeTypeIdDeviceNode));
    EXPECT_TRUE(bin->acceptsItem(NameId("Garbage")));
    EXPECT_TRUE(bin->acceptsItem(NameId("Sandwich21")));
    EXPECT_FALSE(bin->acceptsItem(NameId()));
}

struct PenaltyCase {
    const char* item;
    float penalty;
};

class RecyclePenaltyTest : public RecycleBinTest,
                           public testing::WithParamInterface<PenaltyCase> {};

// Every item is taken, thrown and heard; its penalty lands in the penalties category once the
// HUD's money effect has flown. A penalty of 0 charges nothing but is still taken.
TEST_P(RecyclePenaltyTest, ChargesThePenaltyInThePenaltiesCategory) {
    const PenaltyCase c = GetParam();
    ResourceConfig* item = resource(c.item);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->RecycleMoneyPenalty, c.penalty);
    const float before = player.level()->getRealMoney(GRecycleNode::kPenaltyMoneyCategory);
    EXPECT_TRUE(bin->takeItem(nullptr, item));
    EXPECT_EQ(bin->getThrowCount(), 1);
    EXPECT_EQ(lidState(), "Trash1");
    EXPECT_EQ(plays, 1);
    player.wait(60);
    EXPECT_EQ(player.level()->getRealMoney(GRecycleNode::kPenaltyMoneyCategory),
              before - c.penalty);
}

INSTANTIATE_TEST_SUITE_P(Items, RecyclePenaltyTest,
                         testing::Values(PenaltyCase{"Garbage", 1.0f},
                                         PenaltyCase{"Sandwich23", 4.0f},
                                         PenaltyCase{"Towel", 2.0f}, PenaltyCase{"Dance", 0.0f}),
                         [](const testing::TestParamInfo<PenaltyCase>& caseInfo) {
                             return std::string(caseInfo.param.item);
                         });

TEST_F(RecycleBinTest, ThrowsPlayInTurn) {
    ResourceConfig* garbage = resource("Garbage");
    ASSERT_NE(garbage, nullptr);
    const char* const expected[] = {"Trash1", "Trash2", "Trash0", "Trash1"};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(bin->takeItem(nullptr, garbage));
        EXPECT_EQ(lidState(), expected[i]) << "throw " << i + 1;
    }
    EXPECT_EQ(plays, 4);
}

// The heroine carries a sandwich nobody wants and a bag of garbage: her first visit hands over
// the garbage only, the next one the sandwich.
TEST_F(RecycleBinTest, GarbageGoesFirstAndAloneOnAVisit) {
    GStaffNode* hero = player.level()->getHero();
    ASSERT_NE(hero, nullptr);
    ASSERT_EQ(hero->getCarriedItems().size(), 2u);
    hero->carriedItems()[0] = NameId("Sandwich12");
    hero->carriedItems()[1] = NameId("Garbage");
    const auto visit = [&] {
        // Standing at the bin already, she hands over at once.
        player.pressLocation(bin);
        for (int32_t i = 0; i < 600 && !hero->getLocationsQueue().empty(); ++i)
            player.wait(1);
        EXPECT_TRUE(hero->getLocationsQueue().empty());
    };
    visit();
    EXPECT_EQ(bin->getThrowCount(), 1);
    EXPECT_EQ(hero->getCarriedItems()[0], NameId("Sandwich12"));
    EXPECT_TRUE(hero->getCarriedItems()[1].isEmpty());
    visit();
    EXPECT_EQ(bin->getThrowCount(), 2);
    EXPECT_TRUE(hero->getCarriedItems()[0].isEmpty());
    player.wait(60);
    // Garbage 1 and the sandwich 4.
    EXPECT_EQ(player.level()->getRealMoney(GRecycleNode::kPenaltyMoneyCategory), -5.0f);
}

}  // namespace
}  // namespace velmora::test
