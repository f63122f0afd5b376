/*
 * Runs the drink game. onLoaded finds three buttons, three faces, and the cups and money tokens
 * under "Scene". setUp deals the amounts 1..n over the n cup slots and starts at the slot holding
 * 1. The previous and next buttons move round the slots; refresh shows only the current cup, as
 * many tokens as its amount and a face for that amount. The take button records result 1 with the
 * amount as value and closes.
 */
#include "game/minigames/DrinkScene.h"

#include <algorithm>

#include "engine/core/EngineServices.h"
#include "engine/core/Random.h"
#include "game/base/SceneLookup.h"

namespace velmora {

using namespace vyk;

VYK_DEFINE_NODE_CLASS(GMiniGameDrinkScene, kNodeTypeIdMiniGameScene, kNodeTypeIdSceneNode,
                      kNodeTypeIdControlNode)

GMiniGameDrinkScene::GMiniGameDrinkScene(const NameKey& key, BaseNode* parent,
                                         SceneManager* sceneManager)
    : GMiniGameScene(key, parent, sceneManager) {}

const EventHandlerMap& GMiniGameDrinkScene::getEventHandlerMap() {
    return GMiniGameScene::getEventHandlerMap();
}

bool GMiniGameDrinkScene::onLoaded() {
    BaseNode* scene = childNamed(this, "Scene");
    BaseNode* buttons = childNamed(scene, "Buttons");
    m_prevButton = childNamed(buttons, "Button1");
    m_nextButton = childNamed(buttons, "Button2");
    m_takeButton = childNamed(buttons, "Button3");
    BaseNode* face = childNamed(scene, "Face");
    m_faces[0] = childNamed(face, "f1");
    m_faces[1] = childNamed(face, "f2");
    m_faces[2] = childNamed(face, "f3");
    m_cups.clear();
    if (BaseNode* cups = childNamed(scene, "Cup"))
        for (BaseNode* cup : cups->getChildren())
            m_cups.push_back(cup);
    m_moneys.clear();
    if (BaseNode* moneys = childNamed(scene, "Money"))
        for (BaseNode* money : moneys->getChildren())
            m_moneys.push_back(money);
    // The slot count is the shorter list: 5 cups and 4 tokens give 4 slots, and extra nodes are
    // left as they are.
    m_cupCount = static_cast<int32_t>(std::min(m_cups.size(), m_moneys.size()));
    return GMiniGameScene::onLoaded();
}

void GMiniGameDrinkScene::setUp(const MiniGameLaunchRecord& launch) {
    GMiniGameScene::setUp(launch);
    // Without a cup and a token there is nothing to show or take, and the amounts would be
    // read from an empty list: the game ends before it starts.
    if (m_cupCount == 0) {
        closeGame();
        return;
    }
    shuffleValues();
    refresh();
}

void GMiniGameDrinkScene::shuffleValues() {
    m_values.clear();
    m_cursor = 0;
    // Each draw removes its amount from the pool, so m_values holds each of 1..n once; n = 3 might
    // give [2, 3, 1].
    array<int32_t> pool;
    for (int32_t amount = 1; amount <= m_cupCount; ++amount)
        pool.push_back(amount);
    CRandom* random = getEngineServices()->getRandom();
    while (!pool.empty()) {
        const uint32_t at = random->randMwc() % pool.size();
        const int32_t amount = pool[at];
        m_values.push_back(amount);
        pool.erase(at);
        // The cursor ends on the slot worth 1, whatever order it was drawn in.
        if (amount == 1) m_cursor = static_cast<int32_t>(m_values.size()) - 1;
    }
}

void GMiniGameDrinkScene::refresh() {
    // With no values there is nothing to show.
    if (m_cursor < 0 || m_cursor >= static_cast<int32_t>(m_values.size())) return;
    const int32_t amount = m_values[static_cast<uint32_t>(m_cursor)];
    if (m_faces[0] != nullptr && m_faces[1] != nullptr && m_faces[2] != nullptr) {
        for (BaseNode* face : m_faces)
            face->setVisible(false);
        // Amount 1 shows f1, 5 shows f3 and any other amount f2; with fewer than 5 slots f3 never
        // shows.
        m_faces[amount == 1 ? 0 : amount == 5 ? 2 : 1]->setVisible(true);
    }
    for (int32_t i = 0; i < m_cupCount; ++i) {
        m_cups[static_cast<uint32_t>(i)]->setVisible(i == m_cursor);
        // Amounts never exceed n, so the tokens shown stay within the list.
        m_moneys[static_cast<uint32_t>(i)]->setVisible(i < amount);
    }
}

void GMiniGameDrinkScene::step(int32_t delta) {
    // Adding the count keeps the left side non-negative: cursor 0 of 4 stepping -1 gives (0 - 1 +
    // 4) % 4 = 3.
    m_cursor = (m_cursor + delta + m_cupCount) % m_cupCount;
    refresh();
}

bool GMiniGameDrinkScene::OnButtonPressed(CEventNodeControlSignal* event) {
    if (GMiniGameScene::OnButtonPressed(event)) return true;
    BaseNode* sender = event->getSender();
    if (sender == nullptr ||
        (sender != m_prevButton && sender != m_nextButton && sender != m_takeButton))
        return false;
    // Once a cup is taken (or there was none) the buttons stay pressable while the scene fades
    // out; they must not change the amount taken.
    if (isOver() || m_cupCount == 0) return true;
    if (sender == m_prevButton) {
        step(-1);
    } else if (sender == m_nextButton) {
        step(1);
    } else {
        setResult(1);
        // The value is the amount dealt to the current slot, 1..n.
        setValue(m_values[static_cast<uint32_t>(m_cursor)]);
        m_cups[static_cast<uint32_t>(m_cursor)]->setVisible(false);
        closeGame();
    }
    return true;
}

bool GMiniGameDrinkScene::OnTransitionIn(CEventSceneTransitionIn* event) {
    GMiniGameScene::OnTransitionIn(event);
    return event->getToScene() == this;
}

bool GMiniGameDrinkScene::OnMouseLeftDown(CEventMouseLeftDown*) {
    // Clicks are never consumed here; the buttons act through OnButtonPressed.
    return false;
}

}  // namespace velmora
