#pragma once

#include <cstdint>

#include "engine/core/DeviceEvents.h"
#include "engine/core/InputEvents.h"
#include "engine/core/NodeEvents.h"
#include "engine/device/Updatable.h"
#include "engine/scene/SceneNode.h"
#include "game/base/GameNodeTypes.h"
#include "game/base/ScreenServices.h"

namespace velmora {

// The base of the game's screens: a scene with a per-frame update hook, a clock of the time it
// has had the focus, the button and list sounds, and sixteen hooks for the events screens
// handle. The update hook runs on the scene's own timer manager from the end of its entering
// transition until another scene replaces it.
class GBaseSceneNode : public vyk::SceneNode, public vyk::GUpdatable {
public:
    VYK_NODE_IDENTITY(kNodeTypeIdBaseScene);

    GBaseSceneNode(const vyk::NameKey& key, vyk::BaseNode* parent, vyk::SceneManager* sceneManager);
    ~GBaseSceneNode() override;

    vyk::BaseNode* clone(vyk::BaseNode* parent, vyk::SceneManager* sceneManager) const override;
    void copyFrom(const vyk::BaseNode* source, vyk::SceneManager* sceneManager) override;
    bool onEvent(vyk::CEvent* event) override;

    // Counts the time while the scene has the focus; derived scenes call it first.
    bool OnUpdate(int32_t elapsed) override;

    // Each answers whether the event is handled; the defaults answer false.
    virtual bool OnAppFocusChanged(vyk::CEventWindowActivated* event);
    virtual bool OnAppClose(vyk::CEventWindowDestroyed* event);
    virtual bool OnMessageBoxResult(vyk::CEventSceneManagerSignal* event);
    // The scene being left stops updating; the scene being entered restarts its clock.
    virtual bool OnTransitionIn(vyk::CEventSceneTransitionIn* event);
    // The entered scene registers its hook with its own timer manager.
    virtual bool OnTransitionOut(vyk::CEventSceneTransitionOut* event);
    virtual bool OnTabChangeNotify(vyk::CEventNodeTabChangeNotify* event);
    virtual bool OnTabChanged(vyk::CEventNodeTabChanged* event);
    virtual bool OnClickAccepted(vyk::CEventNodeClickNotify* event);
    // Plays "ButtonClick" for a button.
    virtual bool OnButtonPressed(vyk::CEventNodeControlSignal* event);
    // Plays "ButtonOver" for a button.
    virtual bool OnNodeHovered(vyk::CEventNodeHoverEnterNotify* event);
    virtual bool OnNodeUnhovered(vyk::CEventNodeHoverLeaveNotify* event);
    virtual bool OnFocusGained(vyk::CEventNodeFocusGainedNotify* event);
    virtual bool OnFocusLost(vyk::CEventNodeFocusLostNotify* event);
    virtual bool OnValueChanged(vyk::CEventNodeValueChanged* event);
    // Plays "ButtonClick".
    virtual bool OnListItemPressed(vyk::CEventNodeListItemPressed* event);
    // Plays "ButtonOver".
    virtual bool OnListItemHovered(vyk::CEventNodeListItemHovered* event);

    // A key was released over the scene; the default does not handle it.
    virtual bool OnBackKey(vyk::CEventKeyUp* event);
    bool onKeyUp(vyk::CEventKeyUp* event) override;

    // A scene shown once per run stays below the next one, hidden, for the rest of the run. Once
    // that one has fully replaced it, it may drop the pictures it held (true when it did): the
    // content nothing else holds then goes. The default keeps them.
    virtual bool dropPicturesWhenLeft();

    // Milliseconds the scene has had the focus since it was last entered.
    int32_t getSceneTime() const { return m_sceneTimeMs; }

    // What the screens reach of the game around them; null when nothing is installed.
    static IScreenServices* services();
    // Installs the services (null removes them). The application installs itself.
    static void setServices(IScreenServices* services);

    static const vyk::EventHandlerMap& getEventHandlerMap();

protected:
    // Plays a cue through the device's sound manager, when the scene reaches one.
    void playCue(vyk::NameId cue) const;

private:
    int32_t m_sceneTimeMs = 0;
    bool m_liveTexturesPending = false;
};

}  // namespace velmora
