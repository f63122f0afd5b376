/*
 * Binds the hint bubble's title, text and arrow children once the scene is loaded, then hides the
 * bubble so it stays unseen until a screen shows it.
 */
#include "game/widgets/HintNode.h"

#include "engine/scene/TextNode.h"

namespace velmora {

using namespace vyk;

VYK_DEFINE_NODE_CLASS(GHintNode)

GHintNode::GHintNode(const NameKey& key, BaseNode* parent, SceneManager* sceneManager)
    : BaseNode(key, parent, sceneManager) {}

bool GHintNode::onLoaded() {
    m_title = kindCast<TextNode>(findChild(NameId("Title"), 1));
    m_text = kindCast<TextNode>(findChild(NameId("Text"), 1));
    m_arrow = findChild(NameId("Arrow"), 1);
    m_arrowL = findChild(NameId("ArrowL"), 1);
    m_arrowR = findChild(NameId("ArrowR"), 1);
    setVisible(false);
    return true;
}

}  // namespace velmora
