#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/String.h"
#include "game/base/BaseSceneNode.h"
#include "game/base/GameNodeTypes.h"

namespace vyk {
class TextNode;
}

namespace velmora {

// The hub of the front end: greets the player, opens the player selection, options, credits,
// awards and the game itself, animates the heroine while idle and, reached from the last
// level's result screen, scrolls the final credits until a button is pressed. While they roll,
// the menu hears the credits' own events first (it is one of ClipNode's before-handlers).
class GMainMenuScene : public GBaseSceneNode, public vyk::IEventHandler {
public:
    VYK_NODE_CLASS(kNodeTypeIdMainMenuScene);

    static constexpr int32_t kIdleMinMs = 5000;
    static constexpr int32_t kIdleMaxMs = 8000;
    static constexpr const char16_t* kSelectPlayerScene = u"scenes/SelectPlayerScene.vscn";
    static constexpr const char16_t* kOptionsScene = u"scenes/OptionsScene.vscn";
    static constexpr const char16_t* kCreditsScene = u"scenes/CreditsScene.vscn";
    static constexpr const char16_t* kAwardsScene = u"scenes/AwardsScene.vscn";
    static constexpr const char16_t* kMapScene = u"scenes/MapScene.vscn";
    static constexpr const char16_t* kFirstComicScene = u"scenes/ComicsScene1.vscn";
    static constexpr const char16_t* kWebsiteLink = u"website.url";

    GMainMenuScene(const vyk::NameKey& key, vyk::BaseNode* parent, vyk::SceneManager* sceneManager);
    ~GMainMenuScene() override;

    bool onLoaded() override;
    bool OnTransitionIn(vyk::CEventSceneTransitionIn* event) override;
    bool OnTransitionOut(vyk::CEventSceneTransitionOut* event) override;
    bool OnButtonPressed(vyk::CEventNodeControlSignal* event) override;
    bool OnUpdate(int32_t elapsed) override;
    // ClipNode's events, before ClipNode's own handling.
    bool handle(vyk::CEvent* event) override;

    bool isFinalCredits() const { return m_finalCredits; }
    int32_t getIdleCountdown() const { return m_idleCountdown; }

private:
    // Opens a scene over the menu; a scene that does not exist yet keeps the player here.
    void openOver(const char16_t* file, bool keepVisible);
    void endFinalCredits();
    // The menu leaves ClipNode's before-handlers (the node keeps a plain pointer to it).
    void stopListeningToCredits();
    // The credits' pictures are held only while they roll (ClipNode is hidden otherwise): they
    // go when the menu has come in or the credits end, and are loaded again when they start.
    void putAwayCreditsPictures();
    void bringBackCreditsPictures();

    vyk::TextNode* m_welcomeText = nullptr;
    vyk::BaseNode* m_difficultyIcon = nullptr;
    vyk::BaseNode* m_background = nullptr;
    vyk::BaseNode* m_heroine = nullptr;
    int32_t m_idleMin = kIdleMinMs;
    int32_t m_idleMax = kIdleMaxMs;
    int32_t m_idleCountdown = 0;
    vyk::TextNode* m_creditsTipText = nullptr;
    vyk::BaseNode* m_clipNode = nullptr;
    vyk::BaseNode* m_menu = nullptr;
    vyk::BaseNode* m_portalButton = nullptr;
    bool m_finalCredits = false;
    bool m_listeningToCredits = false;
    bool m_enteredByOpening = false;
    // A sprite or nine-grid under ClipNode and the name of the picture it draws.
    struct CreditsPicture {
        vyk::BaseNode* node;
        vyk::stringw name;
    };
    std::vector<CreditsPicture> m_creditsPictures;
};

}  // namespace velmora
