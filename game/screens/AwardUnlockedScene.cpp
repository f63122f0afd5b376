/*
 * Drives the award pop-up. onLoaded caches its description text and badge sprite, showAward points
 * both at one award, and the back button closes the pop-up. showAward has to come after onLoaded:
 * before it both pointers are null and showAward changes nothing.
 */
#include "game/screens/AwardUnlockedScene.h"

#include "engine/scene/SpriteNode.h"
#include "engine/scene/TextNode.h"
#include "game/base/SceneLookup.h"
#include "game/screens/ScreenHelpers.h"

namespace velmora {

using namespace vyk;

VYK_DEFINE_NODE_CLASS(GAwardUnlockedScene, kNodeTypeIdBaseScene, kNodeTypeIdSceneNode,
                      kNodeTypeIdControlNode)

GAwardUnlockedScene::GAwardUnlockedScene(const NameKey& key, BaseNode* parent,
                                         SceneManager* sceneManager)
    : GBaseSceneNode(key, parent, sceneManager) {}

// The sprite is kept only when the node is a sprite node; a missing node leaves either pointer
// null.
bool GAwardUnlockedScene::onLoaded() {
    const bool loaded = GBaseSceneNode::onLoaded();
    m_awardDesc = asTextNode(sceneChild(this, "AwardDesc"));
    BaseNode* place = sceneChild(this, "AwardPlace");
    m_awardPlace = place != nullptr && place->isKindOf(kNodeTypeIdSpriteNode)
                       ? static_cast<SpriteNode*>(place)
                       : nullptr;
    return loaded;
}

// The zero-based index becomes a one-based suffix. Index 4 gives the text key %AwardAfter_5% and
// the sprite state Award_5. Each part is skipped when its node is missing.
void GAwardUnlockedScene::showAward(int32_t index) {
    const int32_t n = index + 1;
    if (m_awardDesc != nullptr) {
        stringw key(u"%AwardAfter_");
        key.appendInt(n);
        key.appendChar(u'%');
        m_awardDesc->setText(key);
    }
    if (m_awardPlace != nullptr) {
        string state("Award_");
        state.appendInt(n);
        m_awardPlace->setState(NameId(state.c_str()));
    }
}

bool GAwardUnlockedScene::OnTransitionIn(CEventSceneTransitionIn* event) {
    GBaseSceneNode::OnTransitionIn(event);
    return event->getToScene() == this;
}

// Only the back button is taken; every other press returns false.
bool GAwardUnlockedScene::OnButtonPressed(CEventNodeControlSignal* event) {
    GBaseSceneNode::OnButtonPressed(event);
    if (!isNamed(event->getSender(), "BackButton")) return false;
    closeScenes(0);
    return true;
}

}  // namespace velmora
