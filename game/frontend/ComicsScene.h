#pragma once

#include <cstdint>

#include "engine/core/Array.h"
#include "engine/core/EventListener.h"
#include "engine/core/RefCounted.h"
#include "game/base/BaseSceneNode.h"
#include "game/base/GameNodeTypes.h"

namespace velmora {

// A comic: the children of "Scene/Parts" are its parts (pages or panels), shown one after
// another. A part fades in, then the text frames among the children of its "Bg" appear one per
// click ("TextBg", "TextBgShowAtStart") or by themselves once the one before has appeared
// ("TextBgNoWait", "TextBgNoDisappear"); after the last frame the part fades out and the next
// comes. After the last part the replay button shows. The next button leaves the comic, or
// starts level 1 for a player who has not won a level yet. Escape leaves too, or, in a comic
// without its next button, does what that button would.
//
// The scene listens, before their own handling, to the state notifications of "Parts" (a part
// has played a tree state) and of the current part's "Bg" (a frame has played a state).
class GComicsScene : public GBaseSceneNode, public vyk::IEventHandler {
public:
    VYK_NODE_CLASS(kNodeTypeIdComicsScene);

    static constexpr const char16_t* kLoadingLevelScene = u"scenes/LoadingLevelScene.vscn";

    GComicsScene(const vyk::NameKey& key, vyk::BaseNode* parent, vyk::SceneManager* sceneManager);
    ~GComicsScene() override;

    bool onLoaded() override;

    bool OnTransitionIn(vyk::CEventSceneTransitionIn* event) override;
    // Entered by opening: from the first part; entered by closing the scenes above: the next.
    bool OnTransitionOut(vyk::CEventSceneTransitionOut* event) override;
    bool OnButtonPressed(vyk::CEventNodeControlSignal* event) override;
    bool OnBackKey(vyk::CEventKeyUp* event) override;

    // The state notifications of the parts and the current part's frames; never handles them,
    // so the nodes' own handling follows.
    bool handle(vyk::CEvent* event) override;

    void nextPart();
    void nextText();
    void finishPart();

    int32_t getPartIndex() const { return m_partIndex; }
    int32_t getFrameIndex() const { return m_frameIndex; }
    uint32_t getPartCount() const { return m_parts.size(); }
    vyk::BaseNode* getPart(uint32_t index) const;
    // The current part's text frames in child order.
    const vyk::array<vyk::RefPtr<vyk::BaseNode>>& getFrames() const { return m_frames; }
    bool isAppearing() const { return m_appearing; }
    bool isDisappearing() const { return m_disappearing; }
    vyk::BaseNode* getNextButton() const { return m_nextButton.get(); }
    vyk::BaseNode* getReplayButton() const { return m_replayButton.get(); }

private:
    void unbind();
    vyk::BaseNode* currentPart() const;
    // Plays the tree state on the part; a part without children reports nothing, so its end is
    // taken at once.
    void playPartState(vyk::BaseNode* part, vyk::NameId state);
    void onPartStateFinished(vyk::BaseNode* part, vyk::NameId state);
    void onFrameStateFinished(vyk::BaseNode* frame, vyk::NameId state);
    void replay();
    // What the next button does: leaves the comic, or starts level 1 for a new player.
    void goOn();

    vyk::RefPtr<vyk::BaseNode> m_darkBg;
    vyk::RefPtr<vyk::BaseNode> m_nextButton;
    vyk::RefPtr<vyk::BaseNode> m_replayButton;
    vyk::RefPtr<vyk::BaseNode> m_partsNode;
    vyk::array<vyk::RefPtr<vyk::BaseNode>> m_parts;
    // The current part's "Bg", listened to while its part is current.
    vyk::RefPtr<vyk::BaseNode> m_listenedBg;
    vyk::array<vyk::RefPtr<vyk::BaseNode>> m_frames;
    // The "TextBgShowAtStart" frames the scene file shows: shown again whenever their part
    // starts, also after the part's end has hidden them.
    vyk::array<vyk::RefPtr<vyk::BaseNode>> m_shownAtStart;
    int32_t m_partIndex = -1;
    // Counts the parts begun, so that a step can tell that the part changed under it.
    uint32_t m_partStarts = 0;
    int32_t m_frameIndex = -1;
    bool m_appearing = false;
    bool m_disappearing = false;
    // A loading scene file that gives no scene is told once.
    bool m_toldNoLoading = false;
};

}  // namespace velmora
