#pragma once

#include <cstdint>

#include "engine/core/RefCounted.h"
#include "game/base/BaseSceneNode.h"
#include "game/base/GameNodeTypes.h"

namespace vyk {
class TextNode;
}

namespace velmora {

// The credits: everything shown comes from the scene file; the back button, Escape and Enter
// close it.
class GCreditsScene : public GBaseSceneNode {
public:
    VYK_NODE_CLASS(kNodeTypeIdCreditsScene);

    GCreditsScene(const vyk::NameKey& key, vyk::BaseNode* parent, vyk::SceneManager* sceneManager);

    bool OnTransitionIn(vyk::CEventSceneTransitionIn* event) override;
    bool OnButtonPressed(vyk::CEventNodeControlSignal* event) override;
    bool OnBackKey(vyk::CEventKeyUp* event) override;
};

// An overlay with the frame rate and the last update's milliseconds, in a text it makes itself
// each time it is entered. Updated on every update.
class GDebugStatsScene : public GBaseSceneNode {
public:
    VYK_NODE_CLASS(kNodeTypeIdDebugStatsScene);

    static constexpr const char16_t* kFont = u"scenes/fonts/arial18.vfnt";

    GDebugStatsScene(const vyk::NameKey& key, vyk::BaseNode* parent,
                     vyk::SceneManager* sceneManager);
    ~GDebugStatsScene() override;

    bool OnTransitionIn(vyk::CEventSceneTransitionIn* event) override;
    bool OnUpdate(int32_t elapsed) override;
    bool OnButtonPressed(vyk::CEventNodeControlSignal* event) override;

    // "fps: <n>\nms:" and the milliseconds right-aligned in three places.
    static vyk::stringw formatStats(int32_t fps, uint32_t elapsedMs);

    vyk::TextNode* getStatsText() const { return m_statsText.get(); }

private:
    void createText();

    vyk::RefPtr<vyk::TextNode> m_statsText;
};

}  // namespace velmora
