/*
 * Drives the result screen shown after a level. onLoaded caches the named child texts and counters
 * and the two loss tints. setLevelScene holds the finished level, and fill runs when a transition
 * lands on this scene. fill copies the level's time, money breakdown, client counts and hearts
 * into the widgets, picks a random greeting or failure line by rank, and sets the rank state on
 * the tree. Button presses go to onNext, the map or a restart. onNext either leaves for the main
 * menu to show the final credits, or closes back to the map or menu and may open an act comic on
 * top.
 */
#include "game/screens/LevelCompletedScene.h"

#include "engine/content/Profile.h"
#include "engine/core/EngineServices.h"
#include "engine/core/Random.h"
#include "engine/scene/TextNode.h"
#include "game/base/AppGlobals.h"
#include "game/base/ProfileKeys.h"
#include "game/base/SceneFaults.h"
#include "game/base/SceneLookup.h"
#include "game/base/SceneNavigation.h"
#include "game/base/TextFitting.h"
#include "game/level/GameLevelScene.h"
#include "game/level/LevelProgression.h"
#include "game/screens/ScreenHelpers.h"
#include "game/widgets/CounterTextNode.h"

namespace velmora {

using namespace vyk;

namespace {

// Lower bound handed to fitTextToWidth for the greeting headline.
constexpr float kGreetingMinScale = 0.6f;

// Only the counter's end value is set, after truncateToInt, so 1234.9 counts to 1234; a missing
// counter is skipped.
void countTo(GCounterTextNode* counter, float value) {
    if (counter != nullptr) counter->setEndValue(truncateToInt(value));
}

// Static texts show the truncated whole number with thousands grouping instead of counting up; a
// missing text is skipped.
void showNumber(TextNode* text, float value) {
    if (text != nullptr) text->setText(groupedNumber(truncateToInt(value)));
}

// A loss counter keeps its warning colour for a real loss; nothing lost reads like the others.
void countLoss(GCounterTextNode* counter, float value, const color& lossTint,
               const GCounterTextNode* neutral) {
    if (counter == nullptr) return;
    // The test uses the truncated value, so a loss of 0.7 counts as nothing lost. Without a
    // neutral sibling even a zero loss keeps lossTint.
    if (truncateToInt(value) != 0 || neutral == nullptr)
        counter->setTintColor(lossTint);
    else
        counter->setTintColor(neutral->getTintColor());
    countTo(counter, value);
}

}  // namespace

VYK_DEFINE_NODE_CLASS(GLevelCompletedScene, kNodeTypeIdBaseScene, kNodeTypeIdSceneNode,
                      kNodeTypeIdControlNode)

GLevelCompletedScene::GLevelCompletedScene(const NameKey& key, BaseNode* parent,
                                           SceneManager* sceneManager)
    : GBaseSceneNode(key, parent, sceneManager) {}

GLevelCompletedScene::~GLevelCompletedScene() = default;

// The base load runs first, then each widget is looked up by name; a missing child, or one
// asCounterText rejects, leaves its pointer null, and the helpers above test for that.
bool GLevelCompletedScene::onLoaded() {
    const bool loaded = GBaseSceneNode::onLoaded();
    m_greetingText = asTextNode(sceneChild(this, "GreatingText"));
    m_solveTimeText = asCounterText(sceneChild(this, "SolveTimeText"));
    m_objectivesText = asTextNode(sceneChild(this, "ObjectivesText"));
    m_moneyText = asCounterText(sceneChild(this, "MoneyText"));
    m_heartsText = asTextNode(sceneChild(this, "HeartsText"));
    m_servedText = asCounterText(sceneChild(this, "ServedText"));
    m_lostText = asCounterText(sceneChild(this, "LostText"));
    m_moneyClientsText = asCounterText(sceneChild(this, "MoneyClientsText"));
    m_moneyColorsText = asCounterText(sceneChild(this, "MoneyColorsText"));
    m_moneyChainText = asTextNode(sceneChild(this, "MoneyChainText"));
    m_moneySwapText = asTextNode(sceneChild(this, "MoneySwapText"));
    m_moneyLostText = asCounterText(sceneChild(this, "MoneyLostText"));
    // The warning tints are taken from the scene file before fill recolours anything, so countLoss
    // can bring the warning colour back after a previous zero loss showed the neutral one.
    if (m_lostText != nullptr) m_lostTint = m_lostText->getTintColor();
    if (m_moneyLostText != nullptr) m_moneyLostTint = m_moneyLostText->getTintColor();
    return loaded;
}

void GLevelCompletedScene::setLevelScene(GGameLevelScene* level) {
    // Takes a shared reference, so the level stays readable by fill and findStarNode for as long
    // as it is held.
    m_level = RefPtr<GGameLevelScene>::share(level);
}

BaseNode* GLevelCompletedScene::findStarNode() const {
    // Rank 0 means the money goal was missed, so there is no star; the same holds with no level.
    if (!m_level || m_level->getMoneyRank() == 0) return nullptr;
    return sceneChild(this, "Star");
}

const char* GLevelCompletedScene::rankStateName(int32_t rank) {
    static const char* const kNames[] = {"Looser", "Goal", "Expert", "Master"};
    // Out-of-range ranks clamp, so -1 gives "Looser" and 7 gives "Master".
    return kNames[rank < 0 ? 0 : (rank > 3 ? 3 : rank)];
}

// The caller opens the returned scene file only when it is non-null.
const char16_t* GLevelCompletedScene::comicAfterLevel(int32_t lastCompletedLevel) {
    switch (lastCompletedLevel) {
        case 10:
            return u"scenes/ComicsScene2.vscn";
        case 21:
            return u"scenes/ComicsScene3.vscn";
        case 32:
            return u"scenes/ComicsScene4.vscn";
        default:
            return nullptr;
    }
}

// Nothing is filled until a level is held. Integer counts are widened to float only to share the
// helpers, which truncate again.
void GLevelCompletedScene::fill() {
    if (!m_level) return;
    GGameLevelScene* level = m_level.get();
    const int32_t rank = level->getMoneyRank();
    if (m_greetingText != nullptr) {
        CRandom* random = getEngineServices()->getRandom();
        // With no random source r is 0, giving Greeting1 or Fail1. With r = 13, a ranked level
        // gives 13 % 5 + 1 = 4 and a failed one gives (13 & 1) + 1 = 2.
        const uint32_t r = random != nullptr ? random->next() : 0u;
        stringw key;
        if (rank > 0) {
            key = stringw(u"%LevelCompleted_Greeting");
            key.appendInt(static_cast<int32_t>(r % 5u + 1u));
        } else {
            key = stringw(u"%LevelCompleted_Fail");
            key.appendInt(static_cast<int32_t>((r & 1u) + 1u));
        }
        // The closing percent sign completes the key, e.g. %LevelCompleted_Greeting4%.
        key.appendChar(u'%');
        m_greetingText->setText(key);
        // The longer headlines shrink to stay inside the panel.
        fitTextToWidth(m_greetingText, kGreetingMinScale);
    }
    countTo(m_solveTimeText, static_cast<float>(level->getElapsedTime()));
    countTo(m_moneyText, level->getMoney(kMoneyTotal));
    countTo(m_servedText, static_cast<float>(level->getServedClients()));
    // A zero lost-client count borrows the served counter's tint.
    countLoss(m_lostText, static_cast<float>(level->getLostClients()), m_lostTint, m_servedText);
    // Client money sums service and item-boost earnings. Colour money sums colour match, chain and
    // swap, whose chain and swap parts are also shown alone below.
    countTo(m_moneyClientsText, level->getMoney(kMoneyService) + level->getMoney(kMoneyItemBoost));
    countTo(m_moneyColorsText, level->getMoney(kMoneyColourMatch) + level->getMoney(kMoneyChain) +
                                   level->getMoney(kMoneySwap));
    // A zero penalty borrows the total money counter's tint.
    countLoss(m_moneyLostText, level->getMoney(kMoneyPenalty), m_moneyLostTint, m_moneyText);
    showNumber(m_heartsText, level->getHearts());
    showNumber(m_moneyChainText, level->getMoney(kMoneyChain));
    showNumber(m_moneySwapText, level->getMoney(kMoneySwap));
    // The same rank state goes first to the child named Scene, when found, and then to this node's
    // tree.
    const NameId state(rankStateName(rank));
    if (BaseNode* scene = findChild(NameId("Scene"), 1)) scene->setTreeState(state);
    setTreeState(state);
}

bool GLevelCompletedScene::OnTransitionIn(CEventSceneTransitionIn* event) {
    GBaseSceneNode::OnTransitionIn(event);
    // Only a transition whose destination is this scene refills it.
    if (event->getToScene() == this) fill();
    return false;
}

void GLevelCompletedScene::onNext() {
    CProfile* player = currentPlayer();
    const int32_t lastCompleted =
        player != nullptr ? player->getInt(kLastCompletedLevelIndexKey) : 0;
    // The credits flag is cleared and saved before leaving, so a later Next on the last level
    // takes the normal way unless cheats are on.
    if (player != nullptr && lastCompleted == kLastLevelIndex &&
        (player->getBool(kShowFinalCreditsKey) || g_cheatsEnabled)) {
        player->setBool(kShowFinalCreditsKey, false);
        player->save();
        m_leavingForFinalCredits = true;
        // The menu shows the final credits because it is entered from this screen; a second
        // close towards the map would only be refused while this one runs.
        closeToSceneOfType(kNodeTypeIdMainMenuScene, NameId("NavBackFrom"), NameId("NavBackTo"));
        return;
    }
    closeToMapOrMenu(this, NameId("NavBackFrom"), NameId("NavBackTo"));
    if (player == nullptr) return;
    // True when kLevelIndexKey is exactly one above kMaxUnlockedLevelIndexKey, e.g. 12 against 11.
    // It is read after the close has started, and cheats skip the test.
    const bool advanced =
        player->getInt(kLevelIndexKey) == player->getInt(kMaxUnlockedLevelIndexKey) + 1;
    const char16_t* comic = comicAfterLevel(lastCompleted);
    // A comic that fails to open is reported, and the close to the map still stands.
    if ((advanced || g_cheatsEnabled) && comic != nullptr) {
        // Opened over the scene the close has just revealed.
        if (openScene(stringw(comic), false, NameId("NavFrom"), NameId("NavTo")) == nullptr)
            tellSceneNotOpened(stringw(comic), "the story goes on without it");
    }
}

bool GLevelCompletedScene::OnButtonPressed(CEventNodeControlSignal* event) {
    // The base handler sees every press. Only the three named buttons return true; any other
    // sender returns false.
    GBaseSceneNode::OnButtonPressed(event);
    BaseNode* sender = event->getSender();
    if (isNamed(sender, "NextButton")) {
        onNext();
        return true;
    }
    if (isNamed(sender, "MapButton")) {
        closeToMapOrMenu(this, NameId("NavBackFrom"), NameId("NavBackTo"));
        return true;
    }
    if (isNamed(sender, "RestartButton")) {
        // Restart passes None where the other closes pass NavBackFrom.
        closeToSceneOfType(kNodeTypeIdLoadingLevelScene, NameId("None"), NameId("NavBackTo"));
        return true;
    }
    return false;
}

}  // namespace velmora
