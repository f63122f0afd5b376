#pragma once

#include <cstdint>

#include "engine/core/InputEvents.h"
#include "engine/core/String.h"
#include "game/base/BaseSceneNode.h"
#include "game/base/GameNodeTypes.h"

namespace vyk {
class SpriteNode;
}

namespace velmora {

// The first scene: finishes the set-up that needs content (the player's awards, the
// dictionary, the window title, the thousands separator), then shows the start-up logos one
// after another on two cross-fading slides and opens the intro.
class GLogosScene : public GBaseSceneNode {
public:
    VYK_NODE_CLASS(kNodeTypeIdLogosScene);

    static constexpr int32_t kFinalFadeMs = 1000;
    static constexpr const char16_t* kIntroScene = u"scenes/IntroScene.vscn";
    static constexpr const char16_t* kFallbackTitle = u"Velmora";

    GLogosScene(const vyk::NameKey& key, vyk::BaseNode* parent, vyk::SceneManager* sceneManager);

    bool onLoaded() override;
    static const vyk::EventHandlerMap& getEventHandlerMap();
    // A left-button press skips the logo and goes no further.
    bool OnMouseLeftDown(vyk::CEventMouseLeftDown* event);
    bool OnTransitionIn(vyk::CEventSceneTransitionIn* event) override;
    bool OnTransitionOut(vyk::CEventSceneTransitionOut* event) override;
    // Shown once: the logos and the slides' backgrounds go once the intro has replaced it.
    bool dropPicturesWhenLeft() override;
    bool OnUpdate(int32_t elapsed) override;
    bool OnBackKey(vyk::CEventKeyUp* event) override;

    // Ends a skippable logo at the next update.
    virtual bool skipLogo();
    void initOnEnter();
    // Whether a logo was taken from the list.
    bool showNextLogo();

    bool isSkippable() const { return m_skippable; }
    int32_t getCountdown() const { return m_countdown; }
    bool isFinished() const { return m_finished; }
    vyk::SpriteNode* getLogo(int32_t slide) const { return m_logos[slide & 1]; }
    vyk::BaseNode* getBackground(int32_t slide) const { return m_backgrounds[slide & 1]; }

private:
    // Slide 1 takes over what slide 2 shows.
    void moveSlideTwoToOne();

    bool m_skippable = false;
    int32_t m_countdown = 0;
    vyk::BaseNode* m_slides[2] = {nullptr, nullptr};
    vyk::BaseNode* m_backgrounds[2] = {nullptr, nullptr};
    vyk::SpriteNode* m_logos[2] = {nullptr, nullptr};
    bool m_finished = false;
};

}  // namespace velmora
