#pragma once

#include <cstdint>

#include "game/base/BaseSceneNode.h"
#include "game/base/GameNodeTypes.h"

namespace vyk {
class TextNode;
}

namespace velmora {

class AchievementsTracker;

// The awards screen: every award shown locked, newly unlocked or unlocked; hovering one shows
// its description in the hint bubble. A newly unlocked award plays its first look once.
class GAwardsScene : public GBaseSceneNode {
public:
    VYK_NODE_CLASS(kNodeTypeIdAwardsScene);

    GAwardsScene(const vyk::NameKey& key, vyk::BaseNode* parent, vyk::SceneManager* sceneManager);

    bool onLoaded() override;
    bool OnTransitionIn(vyk::CEventSceneTransitionIn* event) override;
    bool OnNodeHovered(vyk::CEventNodeHoverEnterNotify* event) override;
    bool OnNodeUnhovered(vyk::CEventNodeHoverLeaveNotify* event) override;
    bool OnButtonPressed(vyk::CEventNodeControlSignal* event) override;
    bool OnBackKey(vyk::CEventKeyUp* event) override;

    // Shows the awards of the tracker (the application's when null); a flag seen for the first
    // time becomes "seen" and the tracker is saved.
    void fillAwards(AchievementsTracker* tracker = nullptr);

    vyk::BaseNode* getHintNode() const { return m_hintNode; }
    vyk::TextNode* getHintText() const { return m_hintText; }
    vyk::BaseNode* getAchievementsNode() const { return m_achievementsNode; }

private:
    void close();

    vyk::BaseNode* m_hintNode = nullptr;
    vyk::TextNode* m_hintText = nullptr;
    vyk::BaseNode* m_achievementsNode = nullptr;
};

}  // namespace velmora
