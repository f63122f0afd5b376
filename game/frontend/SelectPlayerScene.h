#pragma once

#include <cstdint>

#include "game/base/BaseSceneNode.h"
#include "game/base/GameNodeTypes.h"

namespace vyk {
class CheckBoxNode;
class ControlNode;
class EditNode;
class TextNode;
class ListNode;
}  // namespace vyk

namespace velmora {

// The list of players: pick one (OK, Enter or Escape), make one, or delete one after a
// question. Confirming makes the player current and loads what depends on the player.
class GSelectPlayerScene : public GBaseSceneNode {
public:
    VYK_NODE_CLASS(kNodeTypeIdSelectPlayerScene);

    static constexpr int32_t kMaxPlayers = 8;
    static constexpr const char16_t* kInputNameScene = u"scenes/SelectPlayerInputNameScene.vscn";

    GSelectPlayerScene(const vyk::NameKey& key, vyk::BaseNode* parent,
                       vyk::SceneManager* sceneManager);

    bool onLoaded() override;
    bool OnTransitionIn(vyk::CEventSceneTransitionIn* event) override;
    bool OnTransitionOut(vyk::CEventSceneTransitionOut* event) override;
    bool OnMessageBoxResult(vyk::CEventSceneManagerSignal* event) override;
    bool OnButtonPressed(vyk::CEventNodeControlSignal* event) override;
    bool OnBackKey(vyk::CEventKeyUp* event) override;
    bool OnListItemPressed(vyk::CEventNodeListItemPressed* event) override;

    void refreshPlayers(bool selectCurrent);
    void confirmPlayer();
    // Removes the selected player after the question; nothing without a valid selection.
    void deleteSelectedPlayer();

    vyk::ListNode* getPlayersList() const { return m_playersList; }

private:
    void updateButtons();
    // Only the picked player's row is lit: the list lights the picked row when it lays its rows
    // out, but leaves the look of the row picked before.
    void showSelection();
    int32_t playerCount() const;
    // The list's selected item when it names a player, else -1.
    int32_t validSelection() const;

    int32_t m_rememberedCount = 0;
    vyk::ListNode* m_playersList = nullptr;
    vyk::ControlNode* m_okButton = nullptr;
    vyk::ControlNode* m_newPlayerButton = nullptr;
    vyk::ControlNode* m_deletePlayerButton = nullptr;
};

// A new player's name and difficulty. The name must be new and not empty; it is kept as typed
// (at most 32 characters, control characters left out).
class GSelectPlayerInputNameScene : public GBaseSceneNode {
public:
    VYK_NODE_CLASS(kNodeTypeIdSelectPlayerInputNameScene);

    GSelectPlayerInputNameScene(const vyk::NameKey& key, vyk::BaseNode* parent,
                                vyk::SceneManager* sceneManager);

    bool onLoaded() override;
    bool OnTransitionIn(vyk::CEventSceneTransitionIn* event) override;
    bool OnValueChanged(vyk::CEventNodeValueChanged* event) override;
    bool OnButtonPressed(vyk::CEventNodeControlSignal* event) override;
    bool OnBackKey(vyk::CEventKeyUp* event) override;

    void createPlayer();
    // Whether the name can make a new player.
    static bool isNameAcceptable(const vyk::stringw& name);

private:
    void validate();
    // Characters the name's font cannot draw are taken out of the field, and the note under it
    // says so, or that the name has reached its longest.
    void refuseUndrawable();

    vyk::EditNode* m_nameEdit = nullptr;
    vyk::TextNode* m_nameNote = nullptr;
    bool m_afterRefusal = false;
    vyk::stringw m_refusedTo;
    vyk::ControlNode* m_okButton = nullptr;
    vyk::CheckBoxNode* m_hardButton = nullptr;
    vyk::CheckBoxNode* m_easyButton = nullptr;
};

}  // namespace velmora
