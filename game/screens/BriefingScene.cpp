/*
 * Fills the briefing pop-up for the player's current level. onLoaded caches the title, the
 * description and the three goal money texts. On opening, OnTransitionIn reads the profile's level
 * index and calls fill. fill builds the act.level number, sets the title and a %-wrapped story
 * key, and writes each goal from the level configuration. Missing nodes are skipped, and a missing
 * configuration leaves the goal texts as they are.
 */
#include "game/screens/BriefingScene.h"

#include "engine/content/Dictionary.h"
#include "engine/content/Profile.h"
#include "engine/scene/TextNode.h"
#include "game/base/ProfileKeys.h"
#include "game/base/SceneLookup.h"
#include "game/level/LevelProgression.h"
#include "game/level/LevelsConfiguration.h"
#include "game/screens/ScreenHelpers.h"

namespace velmora {

using namespace vyk;

namespace {

// The money text sits in a child named Money under the named goal node; a missing goal node gives
// null.
TextNode* goalMoney(const BaseNode* scene, const char* goal) {
    BaseNode* node = sceneChild(scene, goal);
    return node != nullptr ? asTextNode(node->findChild(NameId("Money"), 1)) : nullptr;
}

// Truncates the amount to an integer, groups its digits and formats it through the MoneyDollar
// dictionary entry; a null text is skipped.
void showMoney(TextNode* text, float amount) {
    if (text == nullptr) return;
    text->setText(getDictionary()->formatText("MoneyDollar", groupedNumber(truncateToInt(amount)),
                                              stringw(), stringw(), stringw()));
}

}  // namespace

VYK_DEFINE_NODE_CLASS(GGameBriefingScene, kNodeTypeIdBaseScene, kNodeTypeIdSceneNode,
                      kNodeTypeIdControlNode)

GGameBriefingScene::GGameBriefingScene(const NameKey& key, BaseNode* parent,
                                       SceneManager* sceneManager)
    : GBaseSceneNode(key, parent, sceneManager) {}

bool GGameBriefingScene::onLoaded() {
    const bool loaded = GBaseSceneNode::onLoaded();
    m_titleText = asTextNode(sceneChild(this, "TitleText"));
    m_descText = asTextNode(sceneChild(this, "DescText"));
    m_bronzeMoney = goalMoney(this, "BronzeGoal");
    m_silverMoney = goalMoney(this, "SilverGoal");
    m_goldMoney = goalMoney(this, "GoldGoal");
    return loaded;
}

// Ranks 1, 2 and 3 map to bronze, silver and gold; any other rank gives null.
TextNode* GGameBriefingScene::getGoalText(int32_t rank) const {
    switch (rank) {
        case 1:
            return m_bronzeMoney;
        case 2:
            return m_silverMoney;
        case 3:
            return m_goldMoney;
        default:
            return nullptr;
    }
}

// Splits a 1-based index into the act and the level within it. With L levels per act, index 1
// gives "1.1", index L gives "1.L" and index L + 1 gives "2.1". Indexes below 1 would give
// negative parts, which fill rules out by clamping.
stringw GGameBriefingScene::levelNumberText(int32_t levelIndex) {
    const int32_t n = levelIndex - 1;
    stringw text;
    text.appendInt(n / kLevelsPerAct + 1);
    text.appendChar(u'.');
    text.appendInt(n % kLevelsPerAct + 1);
    return text;
}

void GGameBriefingScene::fill(int32_t levelIndex) {
    // A profile without a usable LevelIndex stands at the first level.
    if (levelIndex < 1) levelIndex = 1;
    const stringw number = levelNumberText(levelIndex);
    if (m_titleText != nullptr) {
        m_titleText->setText(
            getDictionary()->formatText("Map_Level", number, stringw(), stringw(), stringw()));
    }
    if (m_descText != nullptr) {
        stringw key(u"%Briefing");
        key.appendWide(number.c_str());
        key.appendChar(u'%');
        m_descText->setText(key);
    }
    // The configuration is indexed from 0, so LevelIndex 1 reads entry 0.
    LevelsConfiguration* levels =
        services() != nullptr ? services()->getLevelsConfiguration() : nullptr;
    const LevelConfig* level =
        levels != nullptr ? levels->getLevel(static_cast<uint32_t>(levelIndex - 1)) : nullptr;
    if (level == nullptr) return;
    // Indexed by rank - 1, so the loop can pass the 1-based rank to moneyGoal.
    TextNode* const goals[] = {m_bronzeMoney, m_silverMoney, m_goldMoney};
    for (int32_t rank = 1; rank <= 3; ++rank)
        showMoney(goals[rank - 1], level->moneyGoal(rank));
}

// Always returns false, so other handlers still see the transition after the fill. Without a
// current player the first level is shown.
bool GGameBriefingScene::OnTransitionIn(CEventSceneTransitionIn* event) {
    GBaseSceneNode::OnTransitionIn(event);
    // Only when opened: a scene closing over it finds it filled.
    if (event->getToScene() != this || !event->getFlag()) return false;
    CProfile* player = currentPlayer();
    fill(player != nullptr ? player->getInt(kLevelIndexKey) : 1);
    return false;
}

// Only the back button is taken; it closes with the NavBackFrom and NavBackTo states.
bool GGameBriefingScene::OnButtonPressed(CEventNodeControlSignal* event) {
    GBaseSceneNode::OnButtonPressed(event);
    if (!isNamed(event->getSender(), "BackButton")) return false;
    closeScenes(0, NameId("NavBackFrom"), NameId("NavBackTo"));
    return true;
}

}  // namespace velmora
