/*
 * Implements two overlay scenes shown over play: a pause menu whose buttons lead to resume,
 * restart, options, help, the map or the main menu, and a help scene that turns the pages of a tab
 * scene. Every handler runs the GBaseSceneNode handler first and then returns whether this scene
 * took the event. The help scene caches its tab scene and page buttons in onLoaded. Its transition
 * and button handlers read those cached pointers, each of which may be null, so every use checks
 * for null first.
 */
#include "game/overlays/InGameMenuScene.h"

#include "engine/core/Logger.h"
#include "engine/platform/VirtualKeys.h"
#include "engine/ui/ButtonNode.h"
#include "engine/ui/TabSceneNode.h"
#include "game/base/SceneLookup.h"
#include "game/base/SceneNavigation.h"

namespace velmora {

using namespace vyk;

namespace {

// Enabled and visible always change together, so a hidden page button cannot still take presses; a
// null button is ignored.
void showButton(ButtonNode* button, bool shown) {
    if (button == nullptr) return;
    button->setEnabled(shown);
    button->setVisible(shown);
}

}  // namespace

// ---- in-game menu ----------------------------------------------------------------------------

VYK_DEFINE_NODE_CLASS(GInGameMenuScene, kNodeTypeIdBaseScene, kNodeTypeIdSceneNode,
                      kNodeTypeIdControlNode)

GInGameMenuScene::GInGameMenuScene(const NameKey& key, BaseNode* parent, SceneManager* sceneManager)
    : GBaseSceneNode(key, parent, sceneManager) {}

// Returns true only when this scene is the destination, so the transition counts as taken only for
// its own entry.
bool GInGameMenuScene::OnTransitionIn(CEventSceneTransitionIn* event) {
    GBaseSceneNode::OnTransitionIn(event);
    return event->getToScene() == this;
}

// As with entry, the result depends only on whether this scene is the destination, after the base
// handler has run.
bool GInGameMenuScene::OnTransitionOut(CEventSceneTransitionOut* event) {
    GBaseSceneNode::OnTransitionOut(event);
    return event->getToScene() == this;
}

// Dispatches on the sender's node name. An unknown sender returns false so the press can go on to
// other handlers. Every known button returns true, even when opening its scene fails; that case is
// only logged.
bool GInGameMenuScene::OnButtonPressed(CEventNodeControlSignal* event) {
    GBaseSceneNode::OnButtonPressed(event);
    BaseNode* sender = event->getSender();
    // The same "None" state name is the first navigation state of every close and open below.
    const NameId none("None");
    if (isNamed(sender, "ResumeButton")) {
        // Resume shares this closeScenes(0) call with Escape in OnBackKey.
        closeScenes(0);
    } else if (isNamed(sender, "RestartButton")) {
        // Restart and Exit differ only in the node type they close back to.
        closeToSceneOfType(kNodeTypeIdLoadingLevelScene, none);
    } else if (isNamed(sender, "OptionsButton")) {
        // Options and help open with the same flag but different second states (NavTo2 and NavTo).
        // A null result means the scene did not open; the menu stays up and only a warning is
        // logged.
        if (openScene(stringw(kOptionsScene), true, none, NameId("NavTo2")) == nullptr)
            getLogger()->logNarrow("In-game menu: cannot open the options", kLogWarning);
    } else if (isNamed(sender, "HelpButton")) {
        if (openScene(stringw(kHelpScene), true, none, NameId("NavTo")) == nullptr)
            getLogger()->logNarrow("In-game menu: cannot open the help", kLogWarning);
    } else if (isNamed(sender, "MapButton")) {
        // Map leaves through the shared closeToMapOrMenu helper with this menu as its starting
        // scene.
        closeToMapOrMenu(this, none);
    } else if (isNamed(sender, "ExitGameButton")) {
        closeToSceneOfType(kNodeTypeIdMainMenuScene, none);
    } else {
        return false;
    }
    return true;
}

// Only Escape is taken and acts like Resume; every other key returns false.
bool GInGameMenuScene::OnBackKey(CEventKeyUp* event) {
    if (event->getVirtualKey() != kVkEscape) return false;
    closeScenes(0);
    return true;
}

// ---- help ------------------------------------------------------------------------------------

VYK_DEFINE_NODE_CLASS(GHelpScene, kNodeTypeIdBaseScene, kNodeTypeIdSceneNode,
                      kNodeTypeIdControlNode)

GHelpScene::GHelpScene(const NameKey& key, BaseNode* parent, SceneManager* sceneManager)
    : GBaseSceneNode(key, parent, sceneManager) {}

// Looks up the three children once, after loading. A pointer is kept only if the node exists and
// is of the expected kind; otherwise it is null, so a malformed scene gives missing buttons
// instead of a wrong cast. The base result is returned unchanged.
bool GHelpScene::onLoaded() {
    const bool loaded = GBaseSceneNode::onLoaded();
    BaseNode* tabs = sceneChild(this, "TabScene");
    m_tabScene = tabs != nullptr && tabs->isKindOf(kNodeTypeIdTabSceneNode)
                     ? static_cast<TabSceneNode*>(tabs)
                     : nullptr;
    BaseNode* prev = sceneChild(this, "ButtonPrev");
    m_buttonPrev = prev != nullptr && prev->isKindOf(kNodeTypeIdButtonNode)
                       ? static_cast<ButtonNode*>(prev)
                       : nullptr;
    BaseNode* next = sceneChild(this, "ButtonNext");
    m_buttonNext = next != nullptr && next->isKindOf(kNodeTypeIdButtonNode)
                       ? static_cast<ButtonNode*>(next)
                       : nullptr;
    return loaded;
}

// On entry the previous button is hidden as for the first page. The next button keeps the scene
// file's setting until the first press runs updatePageButtons.
bool GHelpScene::OnTransitionIn(CEventSceneTransitionIn* event) {
    GBaseSceneNode::OnTransitionIn(event);
    if (event->getToScene() != this) return false;
    showButton(m_buttonPrev, false);
    return true;
}

// Shows previous only after page 0 and next only before the last page. Without a tab scene both
// values are 0, so both buttons hide. Example: with 3 tabs at index 2, previous shows and next
// hides, since 2 + 1 < 3 is false.
void GHelpScene::updatePageButtons() {
    const int32_t active = m_tabScene != nullptr ? m_tabScene->getActiveTabIndex() : 0;
    const int32_t count = m_tabScene != nullptr ? m_tabScene->getTabsCount() : 0;
    showButton(m_buttonPrev, active > 0);
    showButton(m_buttonNext, active + 1 < count);
}

// Both the Back button and the close keys end here, so they share the same navigation states.
void GHelpScene::close() {
    closeScenes(0, NameId(), NameId("NavBackToSlide"));
}

// Back closes and returns true. Any other press may turn a page, then the buttons are refreshed;
// false is returned, so such a press is never taken here.
bool GHelpScene::OnButtonPressed(CEventNodeControlSignal* event) {
    GBaseSceneNode::OnButtonPressed(event);
    BaseNode* sender = event->getSender();
    if (isNamed(sender, "BackButton")) {
        close();
        return true;
    }
    if (m_tabScene != nullptr && sender != nullptr) {
        const int32_t active = m_tabScene->getActiveTabIndex();
        // Page buttons are matched by pointer against the cached nodes, not by name. The index
        // checks keep selectTab within 0 to count - 1, so a press at either end does nothing.
        if (sender == m_buttonPrev && active > 0) {
            m_tabScene->selectTab(active - 1, false);
        } else if (sender == m_buttonNext && active + 1 < m_tabScene->getTabsCount()) {
            m_tabScene->selectTab(active + 1, false);
        }
    }
    updatePageButtons();
    return false;
}

// Unlike the pause menu, Return closes the help as well as Escape.
bool GHelpScene::OnBackKey(CEventKeyUp* event) {
    const int32_t key = event->getVirtualKey();
    if (key != kVkEscape && key != kVkReturn) return false;
    close();
    return true;
}

}  // namespace velmora
