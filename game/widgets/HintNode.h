#pragma once

#include "engine/scene/BaseNode.h"
#include "game/base/GameNodeTypes.h"
#include "game/widgets/WidgetMath.h"

namespace vyk {
class TextNode;
}  // namespace vyk

namespace velmora {

// The hint bubble: its look comes from the scene file; it binds its title, text and arrows by
// name and stays hidden until a screen shows it.
class GHintNode : public vyk::BaseNode {
public:
    VYK_NODE_CLASS(kNodeTypeIdHintNode);

    GHintNode(const vyk::NameKey& key, vyk::BaseNode* parent, vyk::SceneManager* sceneManager);

    // Binds the children "Title", "Text" (text nodes only), "Arrow", "ArrowL" and "ArrowR",
    // then hides the bubble.
    bool onLoaded() override;

    vyk::TextNode* getTitle() const { return m_title; }
    vyk::TextNode* getText() const { return m_text; }
    vyk::BaseNode* getArrow() const { return m_arrow; }
    vyk::BaseNode* getArrowL() const { return m_arrowL; }
    vyk::BaseNode* getArrowR() const { return m_arrowR; }

private:
    // Children owned by the tree.
    vyk::TextNode* m_title = nullptr;
    vyk::TextNode* m_text = nullptr;
    vyk::BaseNode* m_arrow = nullptr;
    vyk::BaseNode* m_arrowL = nullptr;
    vyk::BaseNode* m_arrowR = nullptr;
};

}  // namespace velmora
