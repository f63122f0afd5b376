// The sandwich machine of act 1: the two choices on its buttons, the cursor pieces, making the
// chosen variant, the staff's recharge order, the shop and a pair of machines; and level 5
// played with sandwiches made on the buttons.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/content/PropertyValues.h"
#include "engine/core/NodeEvents.h"
#include "engine/scene/KeyFrameAnimator.h"
#include "engine/scene/NodeState.h"
#include "engine/scene/SpriteNode.h"
#include "game/level/GameLevelScene.h"
#include "game/level/GameMessages.h"
#include "game/level/ObjectConfigurations.h"
#include "game/level/SandwichMachineNode.h"
#include "game/level/StaffNode.h"
#include "tools/headless/HeadlessPlayer.h"

namespace velmora::test {
namespace {

using vyk::BaseNode;
using vyk::NameId;
using vyk::NameKey;
using vyk::RefPtr;
using vyk::vector3d;

std::string stateOf(const BaseNode* node) {
    const vyk::NodeState* state = node != nullptr ? node->getCurrentState() : nullptr;
    return state != nullptr ? std::string(state->getName().getString().c_str()) : "";
}

// A choice button plays its states on the image of its look.
std::string buttonStateOf(const BaseNode* button) {
    if (button == nullptr || !button->isKindOf(vyk::kNodeTypeIdControlNode)) return "";
    const vyk::ControlNode* root = static_cast<const vyk::ControlNode*>(button)->getTemplateRoot();
    return root != nullptr ? stateOf(root->findChild(NameId("Image"), 1)) : "";
}

class SandwichMachineTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(player.open(5, 7)) << player.failure();
        for (GLocationNode* location : player.level()->getLocations()) {
            if (location->isKindOf(kNodeTypeIdSandwichMachineNode))
                machine = static_cast<GSandwichMachineNode*>(location);
        }
        ASSERT_NE(machine, nullptr);
        ASSERT_TRUE(machine->isVisible());
        ASSERT_NE(machine->getButtons(), nullptr);
        ASSERT_NE(machine->getMakeButton(), nullptr);
        ASSERT_NE(machine->getCursor(), nullptr);
        ASSERT_NE(machine->getGlass(), nullptr);
        ASSERT_NE(machine->getFruit(), nullptr);
        ASSERT_NE(machine->getIcon(), nullptr);
    }
    void TearDown() override { player.close(); }

    BaseNode* button(const char* name) const {
        return machine->getButtons()->findChild(NameId(name), 1);
    }
    // The press a button sends up to the machine; true when the machine kept it.
    bool press(const char* name) {
        BaseNode* sender = button(name);
        EXPECT_NE(sender, nullptr) << name;
        RefPtr<vyk::CEventNodeControlSignal> signal =
            RefPtr<vyk::CEventNodeControlSignal>::adopt(new vyk::CEventNodeControlSignal(sender));
        return machine->onChoiceButtonPressed(signal.get());
    }

    HeadlessPlayer player;
    GSandwichMachineNode* machine = nullptr;
};

TEST_F(SandwichMachineTest, WaitsForAChoiceWithItsButtonsShown) {
    EXPECT_TRUE(machine->isKindOf(1156));
    EXPECT_TRUE(machine->isKindOf(1153));
    EXPECT_TRUE(machine->isKindOf(1147));
    EXPECT_EQ(machine->getState(), kLocationWantsRecharge);
    EXPECT_TRUE(machine->getProvidedResources().empty());
    EXPECT_EQ(machine->getLeftChoice(), GSandwichMachineNode::kNoChoice);
    EXPECT_EQ(machine->getRightChoice(), GSandwichMachineNode::kNoChoice);
    EXPECT_TRUE(machine->getButtons()->isVisible());
    EXPECT_FALSE(machine->getMakeButton()->isVisible());
    EXPECT_FALSE(machine->getIcon()->isVisible());
    // A single machine with a background is nobody's partner.
    EXPECT_NE(machine->getBackground(), nullptr);
    EXPECT_EQ(machine->getAttachedMachine(), nullptr);
    EXPECT_EQ(machine->getMainMachine(), nullptr);
}

struct UnmadeCase {
    const char* name;
    const char* left;  // null: that side stays unchosen
    const char* right;
    bool notWaiting;  // the machine is made to stand ready first
};

class SandwichUnmadeTest : public SandwichMachineTest,
                           public testing::WithParamInterface<UnmadeCase> {};

// "SandwichMake" needs both sides and a waiting machine; otherwise nothing is made.
TEST_P(SandwichUnmadeTest, MakeDoesNothing) {
    const UnmadeCase c = GetParam();
    if (c.notWaiting) machine->setState(kLocationReady);
    const int32_t before = machine->getState();
    if (c.left != nullptr) {
        EXPECT_FALSE(press(c.left));
    }
    if (c.right != nullptr) {
        EXPECT_FALSE(press(c.right));
    }
    EXPECT_EQ(machine->getMakeButton()->isVisible(), c.left != nullptr && c.right != nullptr);
    EXPECT_FALSE(press("SandwichMake"));
    EXPECT_EQ(machine->getState(), before);
    EXPECT_TRUE(machine->getProvidedResources().empty());
    EXPECT_EQ(machine->getLeftChoice() != GSandwichMachineNode::kNoChoice, c.left != nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, SandwichUnmadeTest,
                         testing::Values(UnmadeCase{"NoChoice", nullptr, nullptr, false},
                                         UnmadeCase{"LeftOnly", "Sandwich2L", nullptr, false},
                                         UnmadeCase{"RightOnly", nullptr, "Sandwich3R", false},
                                         UnmadeCase{"NotWaiting", "Sandwich1L", "Sandwich1R",
                                                    true}),
                         [](const testing::TestParamInfo<UnmadeCase>& caseInfo) {
                             return std::string(caseInfo.param.name);
                         });

struct SideCase {
    const char* first;
    const char* second;
    bool left;
    int32_t value;
};

class SandwichSideTest : public SandwichMachineTest,
                         public testing::WithParamInterface<SideCase> {};

// A press chooses the side and moves its cursor piece onto the button; the same button again
// clears the side and the piece plays "0"; a press on another button of the side moves it on.
TEST_P(SandwichSideTest, ChoosesMovesAndClears) {
    const SideCase c = GetParam();
    BaseNode* piece = c.left ? machine->getGlass() : machine->getFruit();
    const auto choice = [&] {
        return c.left ? machine->getLeftChoice() : machine->getRightChoice();
    };
    EXPECT_FALSE(press(c.first));
    EXPECT_EQ(buttonStateOf(button(c.first)), "Select");
    EXPECT_FALSE(press(c.second));
    EXPECT_EQ(choice(), c.value);
    EXPECT_EQ(stateOf(piece), c.second);
    EXPECT_EQ(buttonStateOf(button(c.second)), "Select");
    EXPECT_EQ(buttonStateOf(button(c.first)), "UnSelect");
    // The "Move" animator's first key frame holds the cursor's spot for the value.
    const vector3d glass[3] = {{-10, -106, 0}, {49, -109, 0}, {103, -106, 0}};
    const vector3d fruit[3] = {{-7, -44, 0}, {50, -44, 0}, {110, -46, 0}};
    const vector3d expected =
        machine->getCursor()->getPosition() + (c.left ? glass : fruit)[c.value - 1];
    vyk::NodeState* state = piece->findState(NameId(c.second));
    ASSERT_NE(state, nullptr);
    auto* move = static_cast<vyk::KeyFrame*>(state->findAnimator(NameId("Move")));
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(vyk::getPropertyVector3d(move->getFrame(0).values[0]), expected);
    EXPECT_EQ(piece->getPosition(), expected);

    EXPECT_FALSE(press(c.second));
    EXPECT_EQ(choice(), GSandwichMachineNode::kNoChoice);
    EXPECT_EQ(stateOf(piece), "0");
    EXPECT_EQ(buttonStateOf(button(c.second)), "UnSelect");
}

INSTANTIATE_TEST_SUITE_P(Sides, SandwichSideTest,
                         testing::Values(SideCase{"Sandwich1L", "Sandwich2L", true, 2},
                                         SideCase{"Sandwich3L", "Sandwich1L", true, 1},
                                         SideCase{"Sandwich2R", "Sandwich3R", false, 3},
                                         SideCase{"Sandwich3R", "Sandwich1R", false, 1}),
                         [](const testing::TestParamInfo<SideCase>& caseInfo) {
                             return std::string(caseInfo.param.second) + "After" +
                                    caseInfo.param.first;
                         });

TEST_F(SandwichMachineTest, MakesTheChosenVariantAndShowsItsIcon) {
    EXPECT_FALSE(press("Sandwich2L"));
    EXPECT_FALSE(press("Sandwich3R"));
    EXPECT_TRUE(machine->getMakeButton()->isVisible());
    EXPECT_FALSE(press("SandwichMake"));
    ASSERT_EQ(machine->getProvidedResources().size(), 1u);
    EXPECT_EQ(machine->getProvidedResources()[0].name, NameId("Sandwich23"));
    EXPECT_EQ(machine->getState(), kLocationRechargeStaff);
    EXPECT_EQ(machine->getRecharger(), nullptr);
    // Choices go as soon as the making starts; the buttons wait for the next order.
    EXPECT_EQ(machine->getLeftChoice(), GSandwichMachineNode::kNoChoice);
    EXPECT_EQ(machine->getRightChoice(), GSandwichMachineNode::kNoChoice);
    EXPECT_FALSE(machine->getButtons()->isVisible());
    // Both recharge phases pass: the sandwich is ready with its icon.
    player.wait(600);
    EXPECT_EQ(machine->getState(), kLocationReady);
    // (The null driver loads no image for the icon; the display test shows it.)
    EXPECT_TRUE(machine->getIcon()->isVisible());
    EXPECT_EQ(player.level()->findMachineFor(player.configs()->findResource(NameId("Sandwich23"))),
              machine);
}

TEST_F(SandwichMachineTest, ChoicesAboveTheModificationCountsAreLowered) {
    ResourceConfig* sandwich = player.configs()->findResource(NameId("Sandwich"));
    ASSERT_NE(sandwich, nullptr);
    ASSERT_EQ(sandwich->ModificationsCount.size(), 2u);
    sandwich->ModificationsCount[0] = 2;
    sandwich->ModificationsCount[1] = 1;
    press("Sandwich3L");
    press("Sandwich3R");
    press("SandwichMake");
    ASSERT_EQ(machine->getProvidedResources().size(), 1u);
    EXPECT_EQ(machine->getProvidedResources()[0].name, NameId("Sandwich21"));
}

// The heroine sent to the waiting machine is turned away until both sides are chosen; then her
// order starts the making with her as the recharger.
TEST_F(SandwichMachineTest, AStaffRechargeWaitsForBothChoices) {
    GStaffNode* hero = player.level()->getHero();
    ASSERT_NE(hero, nullptr);
    const auto visit = [&] {
        player.pressLocation(machine);
        ASSERT_FALSE(hero->getLocationsQueue().empty());
        EXPECT_EQ(hero->getLocationsQueue()[0].order, kOrderRecharge);
        for (int32_t i = 0; i < 600 && machine->getState() == kLocationWantsRecharge &&
                            !hero->getLocationsQueue().empty();
             ++i)
            player.wait(1);
    };
    visit();
    EXPECT_EQ(machine->getState(), kLocationWantsRecharge);
    EXPECT_FALSE(machine->startRecharge(hero));
    press("Sandwich1L");
    EXPECT_FALSE(machine->startRecharge(hero));
    EXPECT_EQ(machine->getState(), kLocationWantsRecharge);
    press("Sandwich1R");
    player.wait(50);
    visit();
    EXPECT_EQ(machine->getState(), kLocationRechargeStaff);
    EXPECT_EQ(machine->getRecharger(), hero);
    EXPECT_EQ(machine->getLeftChoice(), GSandwichMachineNode::kNoChoice);
}

TEST_F(SandwichMachineTest, InTheShopAPressIsAPressOnTheMachine) {
    machine->showUpgradeUi(true, nullptr);
    ASSERT_TRUE(machine->isShopMode());
    EXPECT_FALSE(machine->getButtons()->isVisible());
    RefPtr<vyk::CEventNodeControlSignal> signal = RefPtr<vyk::CEventNodeControlSignal>::adopt(
        new vyk::CEventNodeControlSignal(button("Sandwich1L")));
    EXPECT_FALSE(machine->onChoiceButtonPressed(signal.get()));
    EXPECT_EQ(signal->getSender(), machine);
    EXPECT_EQ(machine->getLeftChoice(), GSandwichMachineNode::kNoChoice);
    machine->showUpgradeUi(false, nullptr);
    EXPECT_TRUE(machine->getButtons()->isVisible());
    EXPECT_TRUE(machine->getBackground()->isVisible());
}

// The shop's previews: the first look of the machine hides its own background in the shop,
// an upgraded look waits for "ShopDisappear" and hides both parts, leaving the preview brings
// the machine's look back at once.
TEST_F(SandwichMachineTest, ShopPreviewsHideTheBuiltInParts) {
    machine->showUpgradeUi(true, nullptr);
    machine->instantiateTemplate();
    EXPECT_FALSE(machine->getBackground()->isVisible());
    EXPECT_TRUE(machine->getBody()->isVisible());
    machine->Show(NameId("SandwichMachine2"));
    EXPECT_TRUE(machine->isShownInShop());
    EXPECT_EQ(machine->getPendingTemplateName(), NameId("SandwichMachine2"));
    EXPECT_EQ(machine->getTemplateName(), NameId("SandwichMachine1"));
    EXPECT_FALSE(machine->getBody()->isVisible());
    machine->Hide(NameId("SandwichMachine1"));
    EXPECT_FALSE(machine->isShownInShop());
    EXPECT_TRUE(machine->getPendingTemplateName().isEmpty());
    EXPECT_EQ(machine->getTemplateName(), NameId("SandwichMachine1"));
    machine->showUpgradeUi(false, nullptr);
    EXPECT_TRUE(machine->getBackground()->isVisible());
    EXPECT_TRUE(machine->getBody()->isVisible());
}

// A second machine without a background joins the first: the main machine passes its choices
// on, and starting the making clears them on both.
TEST_F(SandwichMachineTest, PairedMachinesShareTheirChoices) {
    GGameLevelScene* level = player.level();
    auto* side =
        new GSandwichMachineNode(NameKey(), level->getLocationsNode(), machine->getSceneManager());
    side->drop();
    side->setName(NameId("SandwichMachineSide"));
    // A look of its own without a "Bg" part.
    side->setTemplateName(NameId("SandwichMachineSide"));
    side->instantiateTemplate();
    ASSERT_NE(side->getTemplateRoot(), nullptr);
    EXPECT_EQ(side->getBackground(), nullptr);
    side->setLocationConfig(machine->getLocationConfig());
    level->onLoaded();
    side->setLevelScene(level);
    machine->setLevelScene(level);
    EXPECT_EQ(machine->getAttachedMachine(), side);
    EXPECT_EQ(side->getMainMachine(), machine);

    press("Sandwich3L");
    press("Sandwich2R");
    EXPECT_EQ(side->getLeftChoice(), 3);
    EXPECT_EQ(side->getRightChoice(), 2);
    press("SandwichMake");
    EXPECT_EQ(machine->getProvidedResources()[0].name, NameId("Sandwich32"));
    // With a partner the buttons stay, but the make button waits for the machine.
    EXPECT_TRUE(machine->getButtons()->isVisible());
    EXPECT_FALSE(machine->getMakeButton()->isVisible());
    EXPECT_EQ(side->getLeftChoice(), GSandwichMachineNode::kNoChoice);
    EXPECT_EQ(side->getRightChoice(), GSandwichMachineNode::kNoChoice);
}

// Level 5 played by the headless player: clients order sandwiches, which it makes on the
// machine's buttons; the heroine fetches them.
TEST(SandwichLevelPlay, Level5IsPlayedWithSandwichesMadeOnTheButtons) {
    HeadlessPlayer player;
    ASSERT_TRUE(player.open(5, 11)) << player.failure();
    const PlayResult result = player.play(40000);
    EXPECT_TRUE(result.finished) << "frames " << result.frames;
    EXPECT_GT(result.sandwiches, 0);
    EXPECT_GT(result.served, 0);
    std::printf("level 5: frames %d money %.0f served %d lost %d sandwiches %d recycled %d\n",
                result.frames, static_cast<double>(result.money), result.served, result.lost,
                result.sandwiches, result.recycled);
    player.close();
}

}  // namespace
}  // namespace velmora::test
