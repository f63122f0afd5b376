#pragma once

#include <cstdint>

#include "engine/core/Array.h"
#include "engine/core/String.h"
#include "engine/scene/ControlNode.h"

namespace vyk {

class CTimerManager;
class MessageBoxNode;

// The root of a screen. Its helpers open, show and close scenes and show message boxes through
// the scene manager, which owns the transitions and sets the two links below.
class SceneNode : public ControlNode {
public:
    VYK_NODE_CLASS(kNodeTypeIdSceneNode);

    SceneNode(const NameKey& key, BaseNode* parent, SceneManager* sceneManager);
    ~SceneNode() override;

    const PropertyTable& getPropertyTable() const override;
    // A tree state that the control does not take climbs to the parent (the scene manager).
    bool onTemplateStateFinished(CEventNodeTreeStateFinished* event) override;

    // Empty states select the scene manager's defaults. The loaded scene, or null when the file
    // gives no scene or it could not be shown.
    SceneNode* openScene(const stringw& fileName, bool keepFromVisible = false,
                         NameId outState = NameId(), NameId inState = NameId());
    bool showScene(SceneNode* scene, bool keepFromVisible = false, NameId outState = NameId(),
                   NameId inState = NameId());
    // Closes this scene and count scenes behind it.
    bool closeScenes(int32_t count, NameId outState = NameId(), NameId inState = NameId());
    bool closeToSceneOfType(int32_t typeId, NameId outState = NameId(), NameId inState = NameId());
    MessageBoxNode* showMessageBox(NameId templateName, const array<stringw>& buttonTexts,
                                   const stringw& title, const stringw& body);
    // Makes the named state of the template root's children and the own children jump to
    // its end.
    void stopTransitionStates(NameId state);

    // Set by the scene manager; neither is held.
    CTimerManager* getTimerManager() const { return m_timerManager; }
    void setTimerManager(CTimerManager* timerManager) { m_timerManager = timerManager; }
    SceneNode* getPreviousScene() const { return m_previousScene; }
    void setPreviousScene(SceneNode* scene) { m_previousScene = scene; }

private:
    CTimerManager* m_timerManager = nullptr;
    SceneNode* m_previousScene = nullptr;
};

}  // namespace vyk
