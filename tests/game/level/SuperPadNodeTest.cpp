// The super pad: its dance of lit buttons, the answers, the payment factor and the award.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/Sound.h"
#include "engine/audio/SoundManager.h"
#include "engine/content/Sound.h"
#include "engine/core/Random.h"
#include "engine/scene/ControlNode.h"
#include "engine/scene/NodeFactory.h"
#include "game/level/AchievementReporter.h"
#include "game/level/ClientNode.h"
#include "game/level/GameLevelScene.h"
#include "game/level/GameMessages.h"
#include "game/level/LevelNodeClasses.h"
#include "game/level/LevelsConfiguration.h"
#include "game/level/ObjectConfigurations.h"
#include "game/level/SuperPadNode.h"
#include "game/widgets/EllipseSectorNode.h"
#include "game/widgets/WidgetNodeClasses.h"
#include "tests/game/level/ClientTestSupport.h"
#include "tests/game/level/CountingSound.h"
#include "tests/support/InlineDocument.h"
#include "tests/ui/UiTestSupport.h"
#include "tools/headless/GameMessageRecorder.h"

namespace velmora {
namespace {

using vyk::BaseNode;
using vyk::NameId;
using vyk::NameKey;
using vyk::RefPtr;
using vyk::vector2d;
using vyk::vector3d;
using vyk::test::readerOver;

// The configuration the fixture reads. The pad serves at most two clients and has a MoneyMul of
// 1.5 over the SuperDance wish's MoneyBoost of 30, so a dance at full factor pays 45. The four
// client kinds differ only in SuperPadClicks (3, 4, 9 and 0), which the step-count test traces
// against the four buttons.
const char* const kConfigs = R"(<ObjectConfigurations>
  <Resource><Name Value="SuperDance"/><ActionAnimationName Value="Dance"/><MoneyBoost Value="30"/>
    <HeartsBoost Value="1"/></Resource>
  <Resource><Name Value="Dance"/><MoneyBoost Value="10"/></Resource>
  <Resource><Name Value="CheckOut"/><ItemType Value="6"/></Resource>
  <Location><Name Value="SuperPad"/><MaxServingClients Value="2"/><MoneyMul Value="1.5"/>
    <ClientMountPoint Value="0,-20"/><ActionClientMountPoint Value="0,-24,0"/>
    <ProvidedResources><Resource Name="SuperDance" MaxAmount="-1"/></ProvidedResources></Location>
  <Client><Name Value="Three"/><InitialHearts Value="4"/><SuperPadClicks Value="3"/>
    <ResourceTimings><Resource Name="SuperDance" ServedBySelfTime="1000"/></ResourceTimings></Client>
  <Client><Name Value="Four"/><InitialHearts Value="4"/><SuperPadClicks Value="4"/>
    <ResourceTimings><Resource Name="SuperDance" ServedBySelfTime="1000"/></ResourceTimings></Client>
  <Client><Name Value="Nine"/><InitialHearts Value="4"/><SuperPadClicks Value="9"/>
    <ResourceTimings><Resource Name="SuperDance" ServedBySelfTime="1000"/></ResourceTimings></Client>
  <Client><Name Value="None"/><InitialHearts Value="4"/><SuperPadClicks Value="0"/>
    <ResourceTimings><Resource Name="SuperDance" ServedBySelfTime="1000"/></ResourceTimings></Client>
</ObjectConfigurations>)";

// Four buttons in a row above the pad, hit through their text; a tint per state shows what
// each part played last.
std::string button(const char* name, int x) {
    // Each button's Position x places it in the row. Its Img child is 40 by 40, and press() aims
    // into it by clicking 20 pixels right and down from the button's absolute translation.
    // MakeActive and MakeNormal set different tints, so a test reads which button is lit from that
    // child's tint.
    return "<SceneNode Type=\"ControlNode\"><Properties><string Name=\"Name\" Value=\"" +
           std::string(name) + "\"/><vector3d Name=\"Position\" Value=\"" + std::to_string(x) +
           ";-120;1\"/></Properties>"
           "<SceneNode Type=\"TextNode\"><Properties><string Name=\"Name\" Value=\"Img\"/>"
           "<vector3d Name=\"Bounds\" Value=\"40;40;0\"/></Properties><States>"
           "<State Name=\"MakeActive\"><StartAnimator Type=\"SetProps\">"
           "<color Name=\"TintColor\" Value=\"ffff0000\"/></StartAnimator></State>"
           "<State Name=\"MakeNormal\"><StartAnimator Type=\"SetProps\">"
           "<color Name=\"TintColor\" Value=\"ff808080\"/></StartAnimator></State>"
           "</States></SceneNode></SceneNode>";
}

// Builds a state whose only animator sets TintColor to the given ARGB hex, so the node's tint
// alone tells which of these states ran last.
std::string tintState(const char* state, const char* argb) {
    return "<State Name=\"" + std::string(state) +
           "\"><StartAnimator Type=\"SetProps\"><color Name=\"TintColor\" Value=\"" + argb +
           "\"/></StartAnimator></State>";
}

// An answer slot. Q is the look before an answer, and W is the wrong answer. U, R, D and L are the
// symbols that the answer test indexes by step value 0 to 3. Appear scales the slot to 2, which is
// checked after the first answer.
std::string slot(const char* name) {
    return "<SceneNode Type=\"BaseNode\"><Properties><string Name=\"Name\" Value=\"" +
           std::string(name) + "\"/></Properties><States>" + tintState("Q", "ff000001") +
           tintState("U", "ff000002") + tintState("R", "ff000003") + tintState("D", "ff000004") +
           tintState("L", "ff000005") + tintState("W", "ff000006") +
           "<State Name=\"Appear\"><StartAnimator Type=\"SetProps\">"
           "<vector3d Name=\"Scale\" "
           "Value=\"2;2;1\"/></StartAnimator></State></States></SceneNode>";
}

// Puts the states on a child named Look under a node of the given name, so the tests read the tint
// from the first child of the lights node and of the pads node.
std::string part(const char* name, const std::string& states) {
    return "<SceneNode Type=\"BaseNode\"><Properties><string Name=\"Name\" Value=\"" +
           std::string(name) +
           "\"/></Properties><SceneNode Type=\"BaseNode\"><Properties>"
           "<string Name=\"Name\" Value=\"Look\"/></Properties><States>" +
           states + "</States></SceneNode></SceneNode>";
}

// The SuperPad template that the pad binds by name. It holds a hidden Buttons control with the
// four buttons in the order Up, Right, Down, Left plus the Progress sector, then the three answer
// slots, then the lights and pads parts.
std::string templates() {
    return "<SceneNode Type=\"TemplateCollectionNode\"><SceneNode Type=\"BaseNode\"><Properties>"
           "<string Name=\"Name\" Value=\"SuperPad\"/></Properties>"
           "<SceneNode Type=\"ControlNode\"><Properties><string Name=\"Name\" Value=\"Buttons\"/>"
           "<bool Name=\"Visible\" Value=\"false\"/></Properties>" +
           button("Up", -90) + button("Right", -30) + button("Down", 30) + button("Left", 90) +
           "<SceneNode Type=\"GEllipseSectorNode\"><Properties><string Name=\"Name\" "
           "Value=\"Progress\"/><vector3d Name=\"Bounds\" Value=\"30;30;0\"/></Properties>"
           "</SceneNode></SceneNode>"
           "<SceneNode Type=\"BaseNode\"><Properties><string Name=\"Name\" Value=\"Answers\"/>"
           "</Properties>" +
           slot("A1") + slot("A2") + slot("A3") + "</SceneNode>" +
           part("Lights", tintState("Idle", "ff000010") + tintState("Action", "ff000011")) +
           part("Pads", tintState("Off", "ff000020") + tintState("Action", "ff000021")) +
           "</SceneNode></SceneNode>";
}

// Records each (index, value) pair in call order and answers true to every report; save does
// nothing.
class RecordingReporter : public IAchievementReporter {
public:
    bool report(int32_t index, int32_t value) override {
        reports.push_back({index, value});
        return true;
    }
    void save(vyk::CProfileManager*) override {}
    std::vector<std::pair<int32_t, int32_t>> reports;
};

using test::CountingSound;

// Builds one pad in a shown scene with real configurations, a level and counting sound cues; every
// test shares the pad, the recorder, the level and the plays map.
class SuperPadTest : public testing::Test, public vyk::test::UiSceneFixture {
protected:
    // The order matters: configurations are read and linked before the pad takes its location
    // config, and the templates are loaded and the scene is shown before the pad is made, so
    // setTemplateName can find the SuperPad template.
    void SetUp() override {
        registerWidgetNodeClasses();
        configs = RefPtr<ObjectConfigurations>::adopt(new ObjectConfigurations());
        ASSERT_TRUE(configs->read(readerOver(kConfigs).get()));
        configs->linkResources();
        configs->linkLocations();
        levelConfig = RefPtr<LevelConfig>::adopt(new LevelConfig());
        // The 1000 ms that the tests read back from getStepTimeLeft as each step's full time.
        levelConfig->SuperDanceClickWaitTime = 1000;
        level = RefPtr<GGameLevelScene>::adopt(new GGameLevelScene(NameKey(), nullptr, nullptr));
        level->setObjectConfigurations(configs.get());
        level->setLevelConfig(levelConfig.get());
        level->setAchievementReporter(&reporter);

        loadTemplates(templates());
        ASSERT_NE(showScene("<SceneNode Type=\"SceneNode\"><Properties><string Name=\"Name\" "
                            "Value=\"Club\"/><vector3d Name=\"Bounds\" Value=\"1024;768;0\"/>"
                            "</Properties></SceneNode>"),
                  nullptr);
        // The pad's parent: the unlocked awards the pad reports.
        recorder = new test::GameMessageRecorder(manager(), scene());
        // Control events and game messages both reach the recorder; the award test reads
        // recorder->awards from it.
        recorder->setEventMask(vyk::ControlNode::kEventMask | vyk::kEventCategoryGameMessage);
        recorder->drop();
        // The recorder is the pad's parent, so the awards the pad reports land in the recorder.
        pad = new GSuperPadNode(NameKey(), recorder, manager());
        pad->drop();
        pad->setName(NameId("SuperPad"));
        pad->setPosition(vector3d(500, 400, 0));
        pad->setTemplateName(NameId("SuperPad"));
        pad->setLocationConfig(configs->findLocation(NameId("SuperPad")));
        pad->setLevelScene(level.get());
        renderFrame();
        // Each cue gets a counting variant, so plays[name] counts how often the pad played that
        // cue.
        for (const char* cue : {"SuperPadButtonClicked", "SuperPadFail"})
            addCountingCue(cue);
    }

    // Every placed client leaves the pad before the client list is cleared. The reporter pointer
    // is removed because the reporter is a fixture member, while the level is reference-counted.
    void TearDown() override {
        for (auto& client : clients) {
            if (client->getLocation() != nullptr) client->arriveAtLocation(nullptr);
        }
        clients.clear();
        level->setAchievementReporter(nullptr);
    }

    // Registers a sound with a single CountingSound variant that points at plays[name]. The
    // pointer stays valid because std::map never moves its elements. The cue's group volume is set
    // to 1.0.
    void addCountingCue(const char* name) {
        vyk::CSoundManager* sounds = device()->getSoundManager();
        ASSERT_NE(sounds, nullptr);
        const RefPtr<vyk::Sound> cue = RefPtr<vyk::Sound>::adopt(new vyk::Sound(NameId(name)));
        const RefPtr<CountingSound> variant =
            RefPtr<CountingSound>::adopt(new CountingSound(&plays[name]));
        cue->addVariant(variant.get());
        ASSERT_TRUE(sounds->addSound(cue.get()));
        sounds->setGroupVolume(1.0f, cue->getGroupId());
    }

    // A client of the kind that wants the super dance (then the check-out), not yet placed.
    GClientNode* makeClient(const char* kind, QueueClient* record = nullptr) {
        // Each wish tree is kept in trees so the client's configuration stays alive. A record,
        // when given, overrides the step count of the client's kind. The client is shared into
        // clients, which keeps it after drop.
        auto* client = new GClientNode(NameKey(), recorder, nullptr);
        client->drop();
        client->setName(NameId(kind));
        trees.push_back(test::wishTreeOf({{"SuperDance"}, {"CheckOut"}}));
        client->setClientData(configs->findClient(NameId(kind)), record, trees.back().get());
        client->setLevelScene(level.get());
        clients.push_back(RefPtr<GClientNode>::share(client));
        return client;
    }

    // Placing a client on the pad either starts a dance or joins the one that is running.
    GClientNode* arrive(const char* kind, QueueClient* record = nullptr) {
        GClientNode* client = makeClient(kind, record);
        client->arriveAtLocation(pad);
        return client;
    }

    // The button lit for the current step.
    vyk::ControlNode* litButton() const {
        // The first remaining step, a value from 0 to 3, indexes the buttons in template order.
        // Answered steps leave from the front, and the timeout test sees the list shrink from 3 to
        // 2.
        return pad->getButtons()[static_cast<uint32_t>(pad->getSteps()[0])];
    }
    // With four buttons and one lit, a non-null result is always found.
    vyk::ControlNode* unlitButton() const {
        for (vyk::ControlNode* b : pad->getButtons())
            if (b != litButton()) return b;
        return nullptr;
    }

    // A person's click on the middle of the button; the queued press events are delivered.
    void press(vyk::ControlNode* target) {
        // The frame is rendered first so the absolute transform is current before it is read.
        renderFrame();
        const vyk::vector3d at = target->getAbsoluteTransform().getTranslation();
        click(static_cast<int32_t>(at.x) + 20, static_cast<int32_t>(at.y) + 20);
        drain();
    }

    // Advances time in 20 ms slices, with the remainder as the last slice: tick(50) runs 20, 20
    // and 10. In each slice the pad updates before the clients.
    void tick(int32_t ms) {
        for (; ms > 0; ms -= 20) {
            pad->OnUpdate(ms < 20 ? ms : 20);
            for (auto& client : clients)
                client->OnUpdate(ms < 20 ? ms : 20);
        }
    }

    // The i-th answer slot, in template order A1 to A3.
    vyk::color slotTint(uint32_t i) const {
        return pad->getAnswersNode()->getChildren()[i]->getTintColor();
    }

    RefPtr<ObjectConfigurations> configs;
    RefPtr<LevelConfig> levelConfig;
    RefPtr<GGameLevelScene> level;
    RecordingReporter reporter;
    test::GameMessageRecorder* recorder = nullptr;
    GSuperPadNode* pad = nullptr;
    std::vector<RefPtr<ClientWishListConfig>> trees;
    std::vector<RefPtr<GClientNode>> clients;
    std::map<std::string, int32_t> plays;
};

TEST_F(SuperPadTest, IdentityAndTemplateBinding) {
    EXPECT_EQ(pad->getTypeId(), 1160);
    for (int32_t id : {1160, 1152, 1147, 5, 0})
        EXPECT_TRUE(pad->isKindOf(id)) << id;
    EXPECT_FALSE(pad->isKindOf(1153));
    EXPECT_EQ(pad->getClassName(), vyk::stringw(u"GSuperPadNode"));
    // The factory can create GSuperPadNode by name only after the level node classes are
    // registered.
    registerLevelNodeClasses(vyk::getNodeFactory());
    RefPtr<BaseNode> made = RefPtr<BaseNode>::adopt(
        vyk::getNodeFactory()->create(vyk::stringw(u"GSuperPadNode"), NameKey()));
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->isKindOf(kNodeTypeIdSuperPadNode));

    ASSERT_NE(pad->getButtonsNode(), nullptr);
    EXPECT_EQ(pad->getButtons().size(), 4u);  // the sector is no button
    EXPECT_NE(pad->getProgressSector(), nullptr);
    EXPECT_EQ(pad->getAnswersNode()->getChildren().size(), 3u);
    EXPECT_NE(pad->getLightsNode(), nullptr);
    EXPECT_NE(pad->getPadsNode(), nullptr);
    EXPECT_TRUE(pad->isClientHeld());
    EXPECT_TRUE(pad->handlesOwnService());

    // Bound again after another instantiation.
    pad->setTemplateName(NameId("SuperPad"));
    EXPECT_EQ(pad->getButtons().size(), 4u);

    // The location states drive the lights and pads.
    BaseNode* lights = pad->getLightsNode()->getChildren()[0];
    BaseNode* pads = pad->getPadsNode()->getChildren()[0];
    // kLocationAction plays Action on both parts. kLocationReady plays Idle on the lights and Off
    // on the pads.
    pad->setState(kLocationAction);
    EXPECT_EQ(lights->getTintColor(), vyk::color(0xff000011u));
    EXPECT_EQ(pads->getTintColor(), vyk::color(0xff000021u));
    pad->setState(kLocationReady);
    EXPECT_EQ(lights->getTintColor(), vyk::color(0xff000010u));
    EXPECT_EQ(pads->getTintColor(), vyk::color(0xff000020u));
}

// The record's Cl overrides the kind's SuperPadClicks. Nine clicks are clamped to 4 buttons, Cl 2
// with Nine gives 2, and Cl -5 clamps to 0. A null client yields 3.
TEST_F(SuperPadTest, StepCountComesFromTheQueueRecordOrTheClientKindAndIsClampedToTheButtons) {
    QueueClient two;
    two.Cl = 2;
    QueueClient negative;
    negative.Cl = -5;
    struct Case {
        const char* kind;
        QueueClient* record;
        int32_t steps;
    } cases[] = {{"Three", nullptr, 3}, {"Four", nullptr, 4}, {"Nine", nullptr, 4},
                 {"Nine", &two, 2},     {"None", nullptr, 0}, {"Three", &negative, 0}};
    for (const Case& c : cases) {
        GClientNode* client = makeClient(c.kind, c.record);
        EXPECT_EQ(pad->stepCountFor(client), c.steps) << c.kind;
    }
    EXPECT_EQ(pad->stepCountFor(nullptr), 3);
}

// Recomputes the pad's draw with a freshly made CRandom, which the pad's steps must match exactly.
TEST_F(SuperPadTest, StepsAreDrawnFromEveryButtonTwiceWithTheLevelsTwister) {
    vyk::CRandom reference;
    arrive("Nine");
    // Four steps from the pool 0 0 1 1 2 2 3 3, each draw's element replaced by the last.
    std::vector<int32_t> pool{0, 0, 1, 1, 2, 2, 3, 3};
    std::vector<int32_t> expected;
    while (expected.size() < 4) {
        // Each draw takes a random index into the pool and moves the last element into the gap, so
        // a value never appears more than twice. For example, with k = 2 the first step is 1 and
        // the pool becomes 0 0 3 1 2 2 3.
        const uint32_t k = reference.next() % static_cast<uint32_t>(pool.size());
        expected.push_back(pool[k]);
        pool[k] = pool.back();
        pool.pop_back();
    }
    std::vector<int32_t> steps(pad->getSteps().begin(), pad->getSteps().end());
    EXPECT_EQ(steps, expected);
}

// While the dance runs, the client stands ready, cannot be hit, every button is enabled, and only
// the lit button shows the active tint.
TEST_F(SuperPadTest, AStepLightsItsButtonAndStartsItsTime) {
    GClientNode* client = arrive("Three");
    ASSERT_TRUE(pad->isDanceRunning());
    EXPECT_EQ(pad->getSteps().size(), 3u);
    EXPECT_EQ(client->getClientState(), ReadyForService);
    EXPECT_TRUE(pad->getButtonsNode()->isVisible());
    EXPECT_EQ(pad->getStepTimeLeft(), 1000);
    EXPECT_FALSE(client->canBeHit());
    for (vyk::ControlNode* b : pad->getButtons()) {
        EXPECT_TRUE(b->isEnabled());
        const vyk::color tint = b->getChildren()[0]->getTintColor();
        EXPECT_EQ(tint, vyk::color(b == litButton() ? 0xffff0000u : 0xff808080u));
    }
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(slotTint(i), vyk::color(0xff000001u)) << i;
    // The progress sector fills with the step's time.
    tick(500);
    // 500 of the 1000 ms have passed, so the sector sweeps half of 360 degrees, from 0 to 180.
    EXPECT_EQ(pad->getProgressSector()->getAngle1(), 0);
    EXPECT_EQ(pad->getProgressSector()->getAngle2(), 180);
    EXPECT_EQ(pad->getStepTimeLeft(), 500);
}

// The factor is right answers over answers; the payment is
// floor(factor x MoneyMul 1.5 x MoneyBoost 30 + 0.5).
TEST_F(SuperPadTest, PaymentFollowsTheShareOfRightAnswers) {
    struct Case {
        std::vector<bool> answers;
        float factor;
        float money;
    } cases[] = {
        {{true, true, true}, 1.0f, 45.0f},
        {{true, false, false}, 1.0f / 3.0f, 15.0f},
        {{false, true, false}, 1.0f / 3.0f, 15.0f},
        {{true, true, false}, 2.0f / 3.0f, 30.0f},
    };
    // One right answer out of three gives 1/3 × 1.5 × 30 = 15, and 15.5 floors to 15; two right
    // answers give 30 the same way.
    for (const Case& c : cases) {
        GClientNode* client = arrive("Three");
        ASSERT_TRUE(pad->isDanceRunning());
        for (bool right : c.answers)
            press(right ? litButton() : unlitButton());
        EXPECT_FALSE(pad->isDanceRunning());
        EXPECT_FLOAT_EQ(pad->getMoneyFactor(), c.factor);
        EXPECT_EQ(client->getClientState(), SelfServing);
        EXPECT_FALSE(client->canBeHit());
        // 1100 ms passes the client's ServedBySelfTime of 1000, so the payment is made.
        tick(1100);
        EXPECT_EQ(client->getMoney(), c.money);
        // Served and on to the check-out: it takes clicks again.
        EXPECT_EQ(client->getClientState(), CheckingOut);
        EXPECT_TRUE(client->canBeHit());
        // Leaving empties the pad, so the next case's arrival starts a fresh dance.
        client->arriveAtLocation(nullptr);
    }
}

TEST_F(SuperPadTest, AnswersShowTheirSymbolsAndCues) {
    arrive("Three");
    const int32_t first = pad->getSteps()[0];
    press(litButton());
    // The symbols are indexed by step value, matching the button order Up, Right, Down, Left.
    const uint32_t symbols[] = {0xff000002u, 0xff000003u, 0xff000004u, 0xff000005u};
    EXPECT_EQ(slotTint(0), vyk::color(symbols[first]));
    EXPECT_EQ(pad->getAnswersNode()->getChildren()[0]->getScale(), vector3d(2, 2, 1));
    EXPECT_EQ(plays["SuperPadButtonClicked"], 1);
    press(unlitButton());
    EXPECT_EQ(slotTint(1), vyk::color(0xff000006u));
    EXPECT_EQ(plays["SuperPadFail"], 1);
    EXPECT_EQ(pad->getCorrectAnswers(), 1);
    EXPECT_EQ(pad->getAnswersGiven(), 2);
    // A press beside the buttons answers nothing.
    click(20, 20);
    // The click at (20, 20) lies outside every button, so no answer is counted.
    drain();
    EXPECT_EQ(pad->getAnswersGiven(), 2);
}

TEST_F(SuperPadTest, RunningOutOfTimeIsAWrongAnswer) {
    GClientNode* client = arrive("Three");
    // After 1000 ms the time left is 0 but no answer is counted; the next 20 ms slice crosses the
    // limit, and the next step starts with the full 1000 ms.
    tick(1000);
    EXPECT_EQ(pad->getAnswersGiven(), 0);
    tick(20);
    EXPECT_EQ(pad->getAnswersGiven(), 1);
    EXPECT_EQ(pad->getCorrectAnswers(), 0);
    EXPECT_EQ(slotTint(0), vyk::color(0xff000006u));
    EXPECT_EQ(plays["SuperPadFail"], 1);
    EXPECT_EQ(pad->getSteps().size(), 2u);
    EXPECT_EQ(pad->getStepTimeLeft(), 1000);
    // Two more timeouts end the dance without success.
    const float hearts = client->getHearts();
    // Two further full step times plus slack let both remaining steps time out.
    tick(2100);
    EXPECT_FALSE(pad->isDanceRunning());
    // A heart less (and what the wait cost meanwhile).
    EXPECT_NEAR(client->getHearts(), hearts - 1.0f, 0.1f);
}

TEST_F(SuperPadTest, ANegativeStepTimeFromTheLevelsFileRunsOutAtOnce) {
    // The most negative step time is clamped to 0. The first slice times out step one, and a 40 ms
    // tick is two slices, which time out the other two steps.
    levelConfig->SuperDanceClickWaitTime = std::numeric_limits<int32_t>::min();
    arrive("Three");
    EXPECT_EQ(pad->getStepTimeLeft(), 0);
    tick(20);
    EXPECT_EQ(pad->getAnswersGiven(), 1);
    tick(40);
    EXPECT_FALSE(pad->isDanceRunning());
}

TEST_F(SuperPadTest, AnAllWrongDanceCostsEveryClientAHeart) {
    GClientNode* first = arrive("Three");
    GClientNode* second = arrive("Three");
    // A client that joins keeps the running dance's three steps instead of drawing new ones.
    EXPECT_EQ(pad->getSteps().size(), 3u);  // the second joins the first's dance
    for (int i = 0; i < 3; ++i)
        press(unlitButton());
    EXPECT_FALSE(pad->isDanceRunning());
    EXPECT_EQ(pad->getAnswersGiven(), 3);
    for (GClientNode* client : {first, second}) {
        // An all-wrong dance takes one heart, from 4 to 3, and drops the wish, so the client pays
        // nothing.
        EXPECT_EQ(client->getHearts(), 3.0f);
        EXPECT_TRUE(client->canBeHit());
        // The failed wish is dropped: the client goes on to its check-out, not held on the pad.
        EXPECT_EQ(client->getClientState(), CheckingOut);
    }
    tick(100);
    EXPECT_EQ(first->getClientState(), CheckingOut);
    EXPECT_EQ(first->getMoney(), 0.0f);
}

TEST_F(SuperPadTest, ASecondClientJoiningADanceIsServedWithTheFirst) {
    GClientNode* first = arrive("Three");
    press(litButton());
    GClientNode* second = arrive("Three");
    EXPECT_TRUE(pad->getWaitingClients().empty());
    // Side by side while two stand on the pad.
    EXPECT_EQ(pad->getClientMountPoint(first), vector2d(-30, -20));
    EXPECT_EQ(pad->getClientMountPoint(second), vector2d(30, -20));
    EXPECT_EQ(pad->getActionClientMountPoint(second), vector2d(30, -24));
    press(litButton());
    press(litButton());
    for (GClientNode* client : {first, second}) {
        EXPECT_EQ(client->getClientState(), SelfServing);
        EXPECT_EQ(client->getHearts(), 5.0f);  // 4 + the wish's HeartsBoost
    }
    EXPECT_FALSE(pad->isFree());
    first->arriveAtLocation(nullptr);
    // Once alone, the remaining client returns to the centre mount point, and the pad reports
    // itself free again.
    EXPECT_EQ(pad->getClientMountPoint(second), vector2d(0, -20));
    EXPECT_TRUE(pad->isFree());
}

TEST_F(SuperPadTest, AClientBetweenDancesIsReleasedAtTheNextTick) {
    GClientNode* first = arrive("Three");
    for (int i = 0; i < 3; ++i)
        press(litButton());
    ASSERT_EQ(first->getClientState(), SelfServing);
    // This client arrives after the dance has ended, so it waits; the next tick releases it to
    // self-service with the wish's heart.
    GClientNode* second = arrive("Three");
    EXPECT_FALSE(pad->isDanceRunning());
    ASSERT_EQ(pad->getWaitingClients().size(), 1u);
    EXPECT_EQ(second->getClientState(), ReadyForService);
    tick(20);
    EXPECT_TRUE(pad->getWaitingClients().empty());
    EXPECT_EQ(second->getClientState(), SelfServing);
    EXPECT_EQ(second->getHearts(), 5.0f);
}

TEST_F(SuperPadTest, ThreeRightAnswersCountTowardsTheAwardFourDoNot) {
    arrive("Three");
    for (int i = 0; i < 3; ++i)
        press(litButton());
    // A dance with three steps, all answered right, sends one (12, 1) report, and the same index
    // reaches the recorder's awards.
    EXPECT_EQ(reporter.reports, (std::vector<std::pair<int32_t, int32_t>>{{12, 1}}));
    EXPECT_EQ(recorder->awards, std::vector<int32_t>{12});
    for (auto& client : clients)
        client->arriveAtLocation(nullptr);

    reporter.reports.clear();
    recorder->awards.clear();
    arrive("Four");
    ASSERT_EQ(pad->getSteps().size(), 4u);
    // All four answers right in a four-step dance still send nothing.
    for (int i = 0; i < 4; ++i)
        press(litButton());
    EXPECT_FALSE(pad->isDanceRunning());
    EXPECT_EQ(pad->getCorrectAnswers(), 4);
    EXPECT_TRUE(reporter.reports.empty());
    EXPECT_TRUE(recorder->awards.empty());
}

// Faults mended: the factor before any answer, and a round without steps.
TEST_F(SuperPadTest, NoAnswerYetPaysInFullAndAStepLessClientIsReleased) {
    // Before any answer the factor is 1. A client without steps starts no dance and waits for the
    // tick, then is paid 1 × 1.5 × 30 = 45.
    EXPECT_EQ(pad->getMoneyFactor(), 1.0f);
    GClientNode* client = arrive("None");
    EXPECT_FALSE(pad->isDanceRunning());
    EXPECT_EQ(pad->getMoneyFactor(), 1.0f);
    ASSERT_EQ(pad->getWaitingClients().size(), 1u);
    tick(20);
    EXPECT_EQ(client->getClientState(), SelfServing);
    tick(1100);
    EXPECT_EQ(client->getMoney(), 45.0f);
}

TEST_F(SuperPadTest, TheLastClientLeavingEndsTheDance) {
    GClientNode* client = arrive("Three");
    press(litButton());
    // When the only client leaves, the dance ends and the waiting list is emptied.
    client->arriveAtLocation(nullptr);
    EXPECT_FALSE(pad->isDanceRunning());
    EXPECT_TRUE(pad->getWaitingClients().empty());
    // A waiting client that leaves before the tick is not released.
    GClientNode* still = arrive("None");
    // Leaving removes the client from the waiting list, so the tick does not release it and it
    // stays ReadyForService.
    still->arriveAtLocation(nullptr);
    EXPECT_TRUE(pad->getWaitingClients().empty());
    tick(20);
    EXPECT_EQ(still->getClientState(), ReadyForService);
}

TEST_F(SuperPadTest, APausedLevelStopsTheStepClock) {
    arrive("Three");
    // While the level is paused, ticks leave the step clock untouched; after resuming, 200 ms
    // bring it from 1000 to 800.
    level->setPaused(true);
    tick(2000);
    EXPECT_EQ(pad->getStepTimeLeft(), 1000);
    level->setPaused(false);
    tick(200);
    EXPECT_EQ(pad->getStepTimeLeft(), 800);
}

}  // namespace
}  // namespace velmora
