/*
 * Shows and edits the player's audio, display and input options. Each on/off button stores its
 * state as its template name, which isOptionOn reads back, and each slider holds a volume.
 * OnTransitionIn fills the controls from the profile; every change writes the profile, saves it
 * and applies it through the screen services. Back, Escape and Return all leave through close,
 * whose transitions depend on whether the main menu lies beneath.
 */
#include "game/frontend/OptionsScene.h"

#include "engine/audio/SoundManager.h"
#include "engine/content/ContentManager.h"
#include "engine/content/ContentType.h"
#include "engine/content/Profile.h"
#include "engine/device/CursorControl.h"
#include "engine/device/Device.h"
#include "engine/device/DeviceCreationParameters.h"
#include "engine/device/VideoModeList.h"
#include "engine/platform/VirtualKeys.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/ButtonNode.h"
#include "engine/ui/SliderNode.h"
#include "engine/video/Image.h"
#include "game/base/AppGlobals.h"
#include "game/base/ProfileKeys.h"
#include "game/base/SoundCues.h"
#include "game/frontend/FrontendHelpers.h"
#include "game/frontend/MainMenuScene.h"

namespace velmora {

using namespace vyk;

namespace {

// Null when the node is missing or of another kind, so every use can skip absent controls.
ButtonNode* asButton(BaseNode* node) {
    return node != nullptr && node->isKindOf(kNodeTypeIdButtonNode) ? static_cast<ButtonNode*>(node)
                                                                    : nullptr;
}

SliderNode* asSlider(BaseNode* node) {
    return node != nullptr && node->isKindOf(kNodeTypeIdSliderNode) ? static_cast<SliderNode*>(node)
                                                                    : nullptr;
}

void savePlayer(CProfile* player) {
    if (player != nullptr) player->save();
}

// Reapplies the profile's sound settings; without screen services nothing happens.
void applySound() {
    if (IScreenServices* services = GBaseSceneNode::services()) services->applySoundSettings();
}

}  // namespace

VYK_DEFINE_NODE_CLASS(GOptionsScene, kNodeTypeIdBaseScene, kNodeTypeIdSceneNode,
                      kNodeTypeIdControlNode)

GOptionsScene::GOptionsScene(const NameKey& key, BaseNode* parent, SceneManager* sceneManager)
    : GBaseSceneNode(key, parent, sceneManager) {}

bool GOptionsScene::onLoaded() {
    const bool loaded = GBaseSceneNode::onLoaded();
    // A control the scene lacks stays null, and each handler checks before using it.
    m_soundSlider = asSlider(sceneChild(this, "SoundSlider"));
    m_musicSlider = asSlider(sceneChild(this, "MusicSlider"));
    m_fullscreenButton = asButton(sceneChild(this, "FullscreenButton"));
    m_cursorButton = asButton(sceneChild(this, "CursorButton"));
    m_dragViaClickButton = asButton(sceneChild(this, "DragViaClickButton"));
    m_muteButton = asButton(sceneChild(this, "MuteButton"));
    return loaded;
}

void GOptionsScene::setOptionButton(ButtonNode* button, bool on) {
    if (button == nullptr) return;
    // The template name is the button's only state; the caption is set alongside to match.
    button->setTemplateName(NameId(on ? kOnTemplate : kOffTemplate));
    button->setText(stringw(on ? u"%Options_On%" : u"%Options_Off%"));
}

bool GOptionsScene::isOptionOn(const ButtonNode* button) {
    // A missing button reads as off.
    return button != nullptr && button->getTemplateName() == NameId(kOnTemplate);
}

void GOptionsScene::applyCursorSetting(bool useSystemCursor) {
    if (services() != nullptr) services()->applyCursor(useSystemCursor);
}

bool GOptionsScene::OnTransitionIn(CEventSceneTransitionIn* event) {
    GBaseSceneNode::OnTransitionIn(event);
    if (event->getToScene() != this) return false;
    CProfile* player = currentPlayer();
    if (player == nullptr) return true;
    setOptionButton(m_fullscreenButton, player->getBool(kFullScreenKey));
    setOptionButton(m_cursorButton, player->getBool(kWindowsCursorKey));
    if (m_soundSlider != nullptr) m_soundSlider->setValue(player->getFloat(kSoundVolumeKey));
    if (m_musicSlider != nullptr) m_musicSlider->setValue(player->getFloat(kMusicVolumeKey));
    // The button shows muting, so it is on when sound is off.
    setOptionButton(m_muteButton, !player->getBool(kSoundOnKey));
    setOptionButton(m_dragViaClickButton, player->getBool(kDragViaClickKey));
    return true;
}

bool GOptionsScene::OnValueChanged(CEventNodeValueChanged* event) {
    GBaseSceneNode::OnValueChanged(event);
    CProfile* player = currentPlayer();
    if (player == nullptr) return false;
    BaseNode* sender = event->getSender();
    if (sender != nullptr && sender == m_soundSlider) {
        player->setFloat(kSoundVolumeKey, m_soundSlider->getValue());
        savePlayer(player);
        applySound();
        CSoundManager* sounds = appSounds();
        // The looped cue starts only if not already playing, so dragging the slider never stacks
        // copies.
        if (sounds != nullptr && !sounds->isPlaying(kCueSoundVolumeChange)) {
            sounds->play(kCueSoundVolumeChange, true, 0);
        }
    } else if (sender != nullptr && sender == m_musicSlider) {
        player->setFloat(kMusicVolumeKey, m_musicSlider->getValue());
        savePlayer(player);
        applySound();
    }
    return false;
}

void GOptionsScene::toggleFullScreen() {
    CProfile* player = currentPlayer();
    // The new value is the opposite of what the button shows.
    const bool now = !isOptionOn(m_fullscreenButton);
    CVYKDevice* device = appDevice();
    const int32_t desktop = device != nullptr && device->getVideoModeList() != nullptr
                                ? device->getVideoModeList()->getDesktopMode().height
                                : 0;
    // Going windowed is refused when canRunWindowed rejects the desktop height (0 without a mode
    // list); the warning shows and nothing changes.
    if (!now && !canRunWindowed(desktop)) {
        array<stringw> buttons;
        buttons.push_back(stringw(u"%OkBtn%"));
        showMessageBox(NameId("MessageBox1Button"), buttons, stringw(u"%Warning%"),
                       stringw(u"%Options_CantGoWindow%"));
        return;
    }
    setOptionButton(m_fullscreenButton, now);
    if (services() != nullptr) {
        DeviceCreationParameters parameters = services()->getCreationParams();
        // The new mode always uses the design size, whatever the current one is.
        parameters.width = kDesignWidth;
        parameters.height = kDesignHeight;
        parameters.fullscreen = now;
        services()->changeVideoMode(parameters);
    }
    // The video mode changes even with no player; only saving is skipped.
    if (player == nullptr) return;
    player->setBool(kFullScreenKey, now);
    savePlayer(player);
    // Only a windowed mode gets the saved cursor choice applied again.
    if (!now) applyCursorSetting(player->getBool(kWindowsCursorKey));
}

bool GOptionsScene::OnButtonPressed(CEventNodeControlSignal* event) {
    GBaseSceneNode::OnButtonPressed(event);
    BaseNode* sender = event->getSender();
    CProfile* player = currentPlayer();
    if (isNamed(sender, "BackButton")) {
        close(false);
        return true;
    }
    if (sender == nullptr) return false;
    if (sender == m_muteButton) {
        // Muting clears both the sound and the music flags together.
        const bool muted = !isOptionOn(m_muteButton);
        setOptionButton(m_muteButton, muted);
        if (player != nullptr) {
            player->setBool(kSoundOnKey, !muted);
            player->setBool(kMusicOnKey, !muted);
            savePlayer(player);
        }
        applySound();
        // The click plays after the settings are applied, so it is heard only on unmuting.
        if (!muted) playCue(kCueButtonClick);
    } else if (sender == m_fullscreenButton) {
        toggleFullScreen();
    } else if (sender == m_cursorButton) {
        const bool systemCursor = !isOptionOn(m_cursorButton);
        setOptionButton(m_cursorButton, systemCursor);
        applyCursorSetting(systemCursor);
        if (player != nullptr) {
            player->setBool(kWindowsCursorKey, systemCursor);
            savePlayer(player);
        }
    } else if (sender == m_dragViaClickButton) {
        const bool byClick = !isOptionOn(m_dragViaClickButton);
        setOptionButton(m_dragViaClickButton, byClick);
        if (player != nullptr) {
            player->setBool(kDragViaClickKey, byClick);
            savePlayer(player);
        }
    }
    return false;
}

void GOptionsScene::close(bool fromKey) {
    SceneNode* below = getPreviousScene();
    // Over the main menu, a key leaves with the slide transitions and the Back button with plain
    // ones; elsewhere the button uses "NavBackFrom2" and a key the plain ones.
    const bool overMenu = below != nullptr && below->getTypeId() == kNodeTypeIdMainMenuScene;
    if (fromKey) {
        if (overMenu) {
            closeScenes(0, NameId("NavBackFromSlide"), NameId("NavBackToSlide"));
        } else {
            closeScenes(0);
        }
    } else if (overMenu) {
        closeScenes(0);
    } else {
        closeScenes(0, NameId("NavBackFrom2"));
    }
}

bool GOptionsScene::OnBackKey(CEventKeyUp* event) {
    const int32_t key = event->getVirtualKey();
    // Any other key is left unhandled, and the base handler is not called.
    if (key != kVkEscape && key != kVkReturn) return false;
    close(true);
    return true;
}

}  // namespace velmora
