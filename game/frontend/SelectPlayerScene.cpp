/*
 * Runs two scenes over the profile manager: a list for choosing, confirming and deleting players,
 * and a name-entry scene that creates one. The list scene opens the name scene for a new player
 * and records the player count when it transitions away. When it is entered again without the
 * transition flag and the count has changed, it selects the last player; a transition with the
 * flag reselects the current profile instead. Confirming makes the chosen profile current, saves
 * the user file, and reloads sound, display, level records and achievements before closing.
 * Deleting first asks through a two-button message box.
 */
#include "game/frontend/SelectPlayerScene.h"

#include <algorithm>

#include "engine/content/Profile.h"
#include "engine/content/ProfileManager.h"
#include "engine/device/Device.h"
#include "engine/io/LinuxFileSystem.h"
#include "engine/platform/VirtualKeys.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TextNode.h"
#include "engine/ui/CheckBoxNode.h"
#include "engine/ui/EditNode.h"
#include "engine/ui/ListNode.h"
#include "engine/video/Font.h"
#include "game/base/ProfileKeys.h"
#include "game/frontend/AchievementsTracker.h"
#include "game/frontend/FrontendHelpers.h"
#include "game/level/LevelsConfiguration.h"
#include "game/level/ObjectConfigurations.h"

namespace velmora {

using namespace vyk;

namespace {

// Returns the node only when it is of the given kind, otherwise null. Every member bound this way
// is checked for null before use, except where deleteSelectedPlayer uses the list.
template <class Node>
Node* bindKind(BaseNode* node, int32_t kind) {
    return node != nullptr && node->isKindOf(kind) ? static_cast<Node*>(node) : nullptr;
}

NameId slideBackState() {
    static const NameId name("NavBackToSlide");
    return name;
}

// Hiding also disables the button, and showing enables it again.
void setButtonShown(ControlNode* button, bool shown) {
    if (button == nullptr) return;
    button->setEnabled(shown);
    button->setVisible(shown);
}

}  // namespace

// ---- player selection -------------------------------------------------------------------------

VYK_DEFINE_NODE_CLASS(GSelectPlayerScene, kNodeTypeIdBaseScene, kNodeTypeIdSceneNode,
                      kNodeTypeIdControlNode)

GSelectPlayerScene::GSelectPlayerScene(const NameKey& key, BaseNode* parent,
                                       SceneManager* sceneManager)
    : GBaseSceneNode(key, parent, sceneManager) {}

bool GSelectPlayerScene::onLoaded() {
    const bool loaded = GBaseSceneNode::onLoaded();
    m_playersList = bindKind<ListNode>(sceneChild(this, "PlayersList"), kNodeTypeIdListNode);
    m_okButton = bindKind<ControlNode>(sceneChild(this, "OkButton"), kNodeTypeIdControlNode);
    m_newPlayerButton =
        bindKind<ControlNode>(sceneChild(this, "NewPlayerButton"), kNodeTypeIdControlNode);
    m_deletePlayerButton =
        bindKind<ControlNode>(sceneChild(this, "DeletePlayerButton"), kNodeTypeIdControlNode);
    return loaded;
}

// Zero when there is no profile manager, which keeps OK and delete disabled.
int32_t GSelectPlayerScene::playerCount() const {
    CProfileManager* profiles = appProfiles();
    return profiles != nullptr ? profiles->getProfileCount() : 0;
}

// Turns a list selection that does not name a player, such as none or an index past the end, into
// -1.
int32_t GSelectPlayerScene::validSelection() const {
    if (m_playersList == nullptr) return -1;
    const int32_t selected = m_playersList->getSelectedItem();
    return selected >= 0 && selected < playerCount() ? selected : -1;
}

// selectCurrent also marks the current profile's row as selected; without it the list keeps its
// existing selection.
void GSelectPlayerScene::refreshPlayers(bool selectCurrent) {
    CProfileManager* profiles = appProfiles();
    if (m_playersList == nullptr || profiles == nullptr) return;
    const int32_t n = profiles->getProfileCount();
    m_playersList->setItemsCount(n);
    // A long name is cut to its row, short of the difficulty star and the scroll bar.
    const TextNode* rowText = nullptr;
    if (BaseNode* row = m_playersList->getElementTemplate())
        rowText = kindCast<TextNode>(row->findChild(NameId("Text"), 1));
    for (int32_t i = 0; i < n; ++i) {
        CProfile* player = profiles->getProfile(i);
        stringw name = player->getName();
        if (rowText != nullptr) {
            name = clipToWidth(name, rowText->getFont(), rowText->getFontScale(),
                               rowText->getBounds().x);
        }
        m_playersList->setItemText(i, 0, escapeDictionaryText(name));
        if (selectCurrent && player == profiles->getCurrentProfile()) {
            m_playersList->setSelectedItem(i, true);
        }
    }
    m_playersList->refreshElements();
    // Each shown row plays its player's difficulty.
    for (int32_t i = 0; i < n; ++i) {
        // getElementIndex maps a player's item to the row element that shows it; rows that come
        // back null are skipped.
        BaseNode* row = m_playersList->getElement(m_playersList->getElementIndex(i));
        if (row == nullptr) continue;
        // A stored difficulty of 0 plays "Hard" and any other value plays "Easy", matching
        // createPlayer, which stores 0 when the hard box is checked.
        row->setTreeState(
            NameId(profiles->getProfile(i)->getInt(kPlayerDifficultyKey) != 0 ? "Easy" : "Hard"));
    }
    // The new-player button is placed right under the last row. With the list at y 100, the last
    // row at 120 and rows 40 high, it moves to 260; with no players it goes to the list's own y.
    if (m_newPlayerButton != nullptr) {
        const vector3d listPosition = m_playersList->getPosition();
        float y = listPosition.y;
        if (n > 0) {
            y += m_playersList->getElementPosition(n - 1).y + m_playersList->getElementSize().y;
        }
        const vector3d position = m_newPlayerButton->getPosition();
        m_newPlayerButton->setPosition(vector3d(position.x, y, position.z));
    }
}

void GSelectPlayerScene::showSelection() {
    if (m_playersList == nullptr) return;
    const int32_t selected = validSelection();
    const int32_t selectedRow = selected >= 0 ? m_playersList->getElementIndex(selected) : -1;
    // The selected row shows "Focus". A focused row that is not selected only loses its focus.
    // Every other visible row goes back to "Normal" or "NormalHover", depending on hover.
    for (int32_t i = 0; i < m_playersList->getElementCount(); ++i) {
        auto* row = kindCast<ControlNode>(m_playersList->getElement(i));
        if (row == nullptr || !row->isVisible()) continue;
        if (i == selectedRow) {
            row->setTreeState(NameId("Focus"), nullptr);
        } else if (row->isFocused()) {
            row->setFocused(false);
        } else {
            row->setTreeState(NameId(row->isHovered() ? "NormalHover" : "Normal"), nullptr);
        }
    }
}

bool GSelectPlayerScene::OnListItemPressed(CEventNodeListItemPressed* event) {
    GBaseSceneNode::OnListItemPressed(event);
    showSelection();
    updateButtons();
    return false;
}

void GSelectPlayerScene::updateButtons() {
    const int32_t n = playerCount();
    if (m_okButton != nullptr) m_okButton->setEnabled(n > 0);
    // New players can be added only while there are fewer than kMaxPlayers; at the limit the
    // button is hidden and disabled.
    setButtonShown(m_newPlayerButton, n < kMaxPlayers);
    // A press without a picked player does nothing (see OnButtonPressed).
    if (m_deletePlayerButton != nullptr)
        m_deletePlayerButton->setEnabled(n > 0 && validSelection() >= 0);
}

bool GSelectPlayerScene::OnTransitionIn(CEventSceneTransitionIn* event) {
    GBaseSceneNode::OnTransitionIn(event);
    // Leaving for another scene only records the player count, so the return can tell whether a
    // player was added.
    if (event->getFromScene() == this) {
        m_rememberedCount = playerCount();
        return true;
    }
    if (event->getToScene() != this) return false;
    // With the flag, the current profile is reselected and the count recorded. Without it, a
    // changed non-zero count selects, shows and focuses the last player.
    if (event->getFlag()) {
        refreshPlayers(true);
        m_rememberedCount = playerCount();
    } else {
        refreshPlayers(false);
        const int32_t n = playerCount();
        if (n != m_rememberedCount && n != 0 && m_playersList != nullptr) {
            m_playersList->setSelectedItem(n - 1, true);
            m_playersList->refreshElements();
            m_playersList->setFocused(true);
        }
    }
    showSelection();
    updateButtons();
    return true;
}

bool GSelectPlayerScene::OnTransitionOut(CEventSceneTransitionOut* event) {
    GBaseSceneNode::OnTransitionOut(event);
    // When the transition reports this scene as its target and no player exists, the name scene is
    // opened at once.
    if (event->getToScene() == this && playerCount() == 0) {
        openScene(stringw(kInputNameScene), true);
    }
    return true;
}

bool GSelectPlayerScene::OnButtonPressed(CEventNodeControlSignal* event) {
    GBaseSceneNode::OnButtonPressed(event);
    BaseNode* sender = event->getSender();
    if (isNamed(sender, "OkButton")) {
        confirmPlayer();
    } else if (isNamed(sender, "CancelButton")) {
        closeScenes(0, NameId(), slideBackState());
    } else if (isNamed(sender, "NewPlayerButton")) {
        openScene(stringw(kInputNameScene), true);
    } else if (isNamed(sender, "DeletePlayerButton")) {
        // Without a valid selection the press is still consumed, and no box appears.
        if (validSelection() < 0) return true;
        array<stringw> buttons;
        buttons.push_back(stringw(u"%Yes%"));
        buttons.push_back(stringw(u"%No%"));
        showMessageBox(NameId("MessageBox2Buttons"), buttons, stringw(),
                       stringw(u"%SelectPlayer_WantDelete%"));
    } else {
        return false;
    }
    return true;
}

bool GSelectPlayerScene::OnMessageBoxResult(CEventSceneManagerSignal* event) {
    // Only result 0 deletes; the buttons are pushed Yes first. Every result is consumed.
    if (event->getResult() == 0) deleteSelectedPlayer();
    return true;
}

void GSelectPlayerScene::deleteSelectedPlayer() {
    CProfileManager* profiles = appProfiles();
    const int32_t selected = validSelection();
    if (profiles == nullptr || selected < 0) return;
    // The removal is saved at once. The selection then stays at the same position, clamped to the
    // shorter list: deleting the 4th of 4 players selects the new 3rd.
    profiles->removeProfile(selected);
    profiles->saveUserFile();
    refreshPlayers(false);
    const int32_t n = playerCount();
    if (n > 0) {
        m_playersList->setSelectedItem(std::min(selected, n - 1), true);
        m_playersList->refreshElements();
    }
    showSelection();
    updateButtons();
}

// Escape and Return both confirm the current selection rather than cancel.
bool GSelectPlayerScene::OnBackKey(CEventKeyUp* event) {
    const int32_t key = event->getVirtualKey();
    if (key != kVkEscape && key != kVkReturn) return false;
    confirmPlayer();
    return true;
}

void GSelectPlayerScene::confirmPlayer() {
    CProfileManager* profiles = appProfiles();
    if (profiles == nullptr) return;
    // Without a list the first profile is chosen. The selected item is passed as it is, and if no
    // current profile results, nothing is saved or reloaded.
    const int32_t selected = m_playersList != nullptr ? m_playersList->getSelectedItem() : 0;
    profiles->setCurrentProfile(selected);
    CProfile* player = profiles->getCurrentProfile();
    if (player == nullptr) return;
    profiles->saveUserFile();
    // Sound and display settings, level records and achievements are all reloaded for the chosen
    // player; the old level records are released before loading.
    if (services() != nullptr) {
        services()->applySoundSettings();
        services()->applyDisplaySettings();
        LevelsConfiguration* levels = services()->getLevelsConfiguration();
        CVYKDevice* device = appDevice();
        if (levels != nullptr && device != nullptr) {
            levels->releaseRecords();
            levels->load(device->getFileSystem(), player, *services()->getObjectConfigurations());
        }
        if (services()->getAchievements() != nullptr) {
            services()->getAchievements()->loadFromProfile(player);
        }
    }
    closeScenes(0, NameId(), slideBackState());
}

// ---- new player ------------------------------------------------------------------------------

VYK_DEFINE_NODE_CLASS(GSelectPlayerInputNameScene, kNodeTypeIdBaseScene, kNodeTypeIdSceneNode,
                      kNodeTypeIdControlNode)

GSelectPlayerInputNameScene::GSelectPlayerInputNameScene(const NameKey& key, BaseNode* parent,
                                                         SceneManager* sceneManager)
    : GBaseSceneNode(key, parent, sceneManager) {}

// The edit field is capped at kMaxPlayerNameLength, so refuseUndrawable's longest-name note
// appears exactly at that size.
bool GSelectPlayerInputNameScene::onLoaded() {
    const bool loaded = GBaseSceneNode::onLoaded();
    m_nameEdit = bindKind<EditNode>(sceneChild(this, "NameEdit"), kNodeTypeIdEditNode);
    if (m_nameEdit != nullptr) {
        m_nameEdit->setMaxTextLength(static_cast<int32_t>(kMaxPlayerNameLength));
    }
    m_nameNote = bindKind<TextNode>(sceneChild(this, "NameNote"), kNodeTypeIdTextNode);
    m_okButton = bindKind<ControlNode>(sceneChild(this, "OkButton"), kNodeTypeIdControlNode);
    m_hardButton = bindKind<CheckBoxNode>(sceneChild(this, "HardButton"), kNodeTypeIdCheckBoxNode);
    m_easyButton = bindKind<CheckBoxNode>(sceneChild(this, "EasyButton"), kNodeTypeIdCheckBoxNode);
    return loaded;
}

// A name is acceptable when its cleaned form is not empty and no existing profile has that name;
// without a profile manager any non-empty name passes.
bool GSelectPlayerInputNameScene::isNameAcceptable(const stringw& name) {
    const stringw cleaned = cleanPlayerName(name);
    if (cleaned.empty()) return false;
    CProfileManager* profiles = appProfiles();
    return profiles == nullptr || profiles->findProfile(cleaned) == nullptr;
}

void GSelectPlayerInputNameScene::refuseUndrawable() {
    if (m_nameEdit == nullptr) return;
    const stringw typed = m_nameEdit->getText();
    const TextNode* field = m_nameEdit->getTextNode();
    const stringw kept =
        keepDrawableCharacters(typed, field != nullptr ? field->getFont() : nullptr);
    // Characters the field's font cannot draw are dropped; refused is true when at least one was.
    const bool refused = !(kept == typed);
    // Setting the cleaned text reports a change of its own: that one keeps the note.
    if (!refused && m_afterRefusal && typed == m_refusedTo) return;
    m_afterRefusal = refused;
    if (refused) {
        m_refusedTo = kept;
        m_nameEdit->setText(kept);
    }
    // The note shows the refusal first, then the length limit, and is cleared otherwise.
    if (m_nameNote == nullptr) return;
    if (refused) {
        m_nameNote->setText(stringw(u"%InputName_LettersLeftOut%"));
    } else if (kept.size() >= kMaxPlayerNameLength) {
        m_nameNote->setText(stringw(u"%InputName_Longest%"));
    } else {
        m_nameNote->setText(stringw());
    }
}

void GSelectPlayerInputNameScene::validate() {
    if (m_okButton == nullptr) return;
    m_okButton->setEnabled(m_nameEdit != nullptr && isNameAcceptable(m_nameEdit->getText()));
}

// Each entry clears the name, the note and the refusal state, and disables OK until an acceptable
// name is typed.
bool GSelectPlayerInputNameScene::OnTransitionIn(CEventSceneTransitionIn* event) {
    GBaseSceneNode::OnTransitionIn(event);
    if (event->getToScene() != this) return false;
    if (m_nameEdit != nullptr) {
        m_nameEdit->setText(stringw());
        m_nameEdit->setFocused(true);
    }
    if (m_nameNote != nullptr) m_nameNote->setText(stringw());
    m_afterRefusal = false;
    if (m_okButton != nullptr) m_okButton->setEnabled(false);
    CProfileManager* profiles = appProfiles();
    const int32_t difficulty =
        profiles != nullptr ? profiles->getPlayerDefaults()->getInt(kPlayerDifficultyKey) : 0;
    // A default difficulty other than 0 or 1 leaves both boxes as they were.
    if (m_hardButton != nullptr && m_easyButton != nullptr &&
        (difficulty == 0 || difficulty == 1)) {
        m_hardButton->setChecked(difficulty == 0);
        m_easyButton->setChecked(difficulty == 1);
    }
    return true;
}

bool GSelectPlayerInputNameScene::OnValueChanged(CEventNodeValueChanged* event) {
    GBaseSceneNode::OnValueChanged(event);
    BaseNode* sender = event->getSender();
    if (sender != nullptr && sender == m_nameEdit) {
        refuseUndrawable();
        validate();
    } else if (sender != nullptr && sender == m_hardButton && m_easyButton != nullptr) {
        m_hardButton->setChecked(true);
        m_easyButton->setChecked(false);
    } else if (sender != nullptr && sender == m_easyButton && m_hardButton != nullptr) {
        m_easyButton->setChecked(true);
        m_hardButton->setChecked(false);
    }
    return false;
}

void GSelectPlayerInputNameScene::createPlayer() {
    CProfileManager* profiles = appProfiles();
    if (profiles == nullptr) return;
    const stringw name = cleanPlayerName(m_nameEdit != nullptr ? m_nameEdit->getText() : stringw());
    if (name.empty()) return;
    // When addProfile fails nothing is saved, but the scene closes all the same. The hard box
    // stores 0 and the easy box stores 1.
    if (profiles->addProfile(name)) {
        CProfile* player = profiles->findProfile(name);
        if (player != nullptr && m_hardButton != nullptr) {
            player->setInt(kPlayerDifficultyKey, m_hardButton->isChecked() ? 0 : 1);
        }
        profiles->saveUserFile();
    }
    closeScenes(0);
}

bool GSelectPlayerInputNameScene::OnButtonPressed(CEventNodeControlSignal* event) {
    GBaseSceneNode::OnButtonPressed(event);
    BaseNode* sender = event->getSender();
    if (isNamed(sender, "OkButton")) {
        createPlayer();
        return true;
    }
    if (isNamed(sender, "CancelButton")) {
        closeScenes(0);
        return true;
    }
    return false;
}

// Escape cancels. Return creates a player only when OK is enabled, and the key is consumed either
// way.
bool GSelectPlayerInputNameScene::OnBackKey(CEventKeyUp* event) {
    const int32_t key = event->getVirtualKey();
    if (key == kVkEscape) {
        closeScenes(0);
        return true;
    }
    if (key == kVkReturn) {
        if (m_okButton != nullptr && m_okButton->isEnabled()) createPlayer();
        return true;
    }
    return false;
}

}  // namespace velmora
