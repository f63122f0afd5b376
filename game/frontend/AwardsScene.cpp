/*
 * Runs the awards screen. On load it finds the hint bubble, its text node and the container of
 * award nodes. On each transition into the screen it sets every award node's state from the
 * tracker's view states, turns newly unlocked awards into seen ones and saves. Hovering a child of
 * the container fills the hint with its locked or unlocked description and moves the bubble to a
 * state named after that node. The back button, Escape or Return closes the screen.
 */
#include "game/frontend/AwardsScene.h"

#include "engine/platform/VirtualKeys.h"
#include "engine/scene/NodeState.h"
#include "engine/scene/TextNode.h"
#include "game/frontend/AchievementsTracker.h"
#include "game/frontend/FrontendHelpers.h"

namespace velmora {

using namespace vyk;

namespace {

// The tracker of the screen services, or null when there are no services.
AchievementsTracker* appTracker() {
    IScreenServices* services = GBaseSceneNode::services();
    return services != nullptr ? services->getAchievements() : nullptr;
}

}  // namespace

VYK_DEFINE_NODE_CLASS(GAwardsScene, kNodeTypeIdBaseScene, kNodeTypeIdSceneNode,
                      kNodeTypeIdControlNode)

GAwardsScene::GAwardsScene(const NameKey& key, BaseNode* parent, SceneManager* sceneManager)
    : GBaseSceneNode(key, parent, sceneManager) {}

bool GAwardsScene::onLoaded() {
    const bool loaded = GBaseSceneNode::onLoaded();
    m_hintNode = sceneChild(this, "HintNode");
    // Searches one level under the hint node and keeps the node only if it is a text node, so a
    // mismatched scene leaves the hint text null.
    BaseNode* text = m_hintNode != nullptr ? m_hintNode->findChild(NameId("HintText"), 1) : nullptr;
    m_hintText = text != nullptr && text->isKindOf(kNodeTypeIdTextNode)
                     ? static_cast<TextNode*>(text)
                     : nullptr;
    m_achievementsNode = sceneChild(this, "AchievementsNode");
    return loaded;
}

void GAwardsScene::fillAwards(AchievementsTracker* tracker) {
    if (tracker == nullptr) tracker = appTracker();
    if (tracker == nullptr || m_achievementsNode == nullptr) return;
    bool firstSeen = false;
    // Award nodes are named Achievement_1 to Achievement_17, one above their tracker index; a
    // missing node is skipped.
    for (int32_t n = 1; n <= AchievementsTracker::kAwardCount; ++n) {
        string name("Achievement_");
        name.appendInt(n);
        BaseNode* award = m_achievementsNode->findChild(NameId(name), 1);
        if (award == nullptr) continue;
        switch (tracker->getViewState(n - 1)) {
            case 0:
                award->setState(NameId("Off"));
                break;
            // Playing FirstOn and moving the award to seen means the first look plays on this
            // visit only.
            case 1:
                award->setState(NameId("FirstOn"));
                tracker->setViewState(n - 1, 2);
                firstSeen = true;
                break;
            // Any view state other than 0 or 1 shows as On, on the node and its whole tree.
            default:
                award->setState(NameId("On"));
                award->setTreeState(NameId("On"));
                break;
        }
    }
    // Saves only when some award moved from unseen to seen.
    if (firstSeen) tracker->save(appProfiles());
}

bool GAwardsScene::OnTransitionIn(CEventSceneTransitionIn* event) {
    GBaseSceneNode::OnTransitionIn(event);
    if (event->getToScene() != this) return false;
    fillAwards();
    return true;
}

bool GAwardsScene::OnNodeHovered(CEventNodeHoverEnterNotify* event) {
    GBaseSceneNode::OnNodeHovered(event);
    BaseNode* hovered = event->getTo();
    if (m_hintNode == nullptr || hovered == nullptr || m_achievementsNode == nullptr ||
        hovered->getParent() != m_achievementsNode) {
        return false;
    }
    const array<BaseNode*>& awards = m_achievementsNode->getChildren();
    int32_t index = -1;
    // The hint key comes from the hovered node's position among the container's children, not from
    // its name, so the children must be ordered like the awards.
    for (uint32_t i = 0; i < awards.size(); ++i) {
        if (awards[i] == hovered) index = static_cast<int32_t>(i);
    }
    AchievementsTracker* tracker = appTracker();
    const NodeState* state = hovered->getCurrentState();
    if (state != nullptr && tracker != nullptr && m_hintText != nullptr) {
        // A node in the Off state shows the before text; every other state shows the after text.
        m_hintText->setText(state->getName() == NameId("Off") ? tracker->getBeforeText(index)
                                                              : tracker->getAfterText(index));
    }
    m_hintNode->setState(hovered->getName());
    m_hintNode->setState(NameId("OnAppear"));
    return false;
}

bool GAwardsScene::OnNodeUnhovered(CEventNodeHoverLeaveNotify* event) {
    GBaseSceneNode::OnNodeUnhovered(event);
    if (m_hintNode != nullptr) m_hintNode->setState(NameId("OnDisappear"));
    return true;
}

void GAwardsScene::close() {
    closeScenes(0, NameId(), NameId("NavBackToSlide"));
}

bool GAwardsScene::OnButtonPressed(CEventNodeControlSignal* event) {
    GBaseSceneNode::OnButtonPressed(event);
    if (!isNamed(event->getSender(), "BackButton")) return false;
    close();
    return true;
}

bool GAwardsScene::OnBackKey(CEventKeyUp* event) {
    GBaseSceneNode::OnBackKey(event);
    const int32_t key = event->getVirtualKey();
    if (key != kVkEscape && key != kVkReturn) return false;
    close();
    return true;
}

}  // namespace velmora
