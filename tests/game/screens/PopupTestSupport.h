#pragma once

// The game on the fake platform, run to its main menu with a current player, for the pop-ups
// and screens that open over it: scenes are opened from the built assets, buttons are clicked
// and keys pressed through the fake window system's messages, and time runs in update events.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/content/Profile.h"
#include "engine/core/RefCounted.h"
#include "engine/core/Utf.h"
#include "engine/device/Device.h"
#include "engine/io/FileSystem.h"
#include "engine/platform/PlatformMessage.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/TextNode.h"
#include "game/application/Application.h"
#include "game/base/BaseSceneNode.h"
#include "tests/game/application/AppTestSupport.h"

namespace velmora::test {

// A text node's text as UTF-8, "<none>" without the node.
inline std::string text(const vyk::TextNode* node) {
    return node != nullptr ? std::string(vyk::toUtf8(node->getText()).c_str())
                           : std::string("<none>");
}

// The name of the node's current state; empty without one.
inline std::string stateName(const vyk::BaseNode* node) {
    const vyk::NodeState* state = node != nullptr ? node->getCurrentState() : nullptr;
    return state != nullptr ? state->getName().getString().c_str() : "";
}

// A scene of any type id, standing where a screen of that type sits on the stack (the city
// map, the level loading scene, the gameplay scene) in tests that only need the stack.
class TypedScene : public GBaseSceneNode {
public:
    explicit TypedScene(int32_t typeId)
        : GBaseSceneNode(vyk::NameKey(), nullptr, nullptr), m_typeId(typeId) {
        setBounds(vyk::vector3d(1024.0f, 768.0f, 0.0f));
    }
    int32_t getTypeId() const override { return m_typeId; }
    bool isKindOf(int32_t id) const override {
        return id == m_typeId || GBaseSceneNode::isKindOf(id);
    }

private:
    int32_t m_typeId;
};

class PopupGame {
public:
    // Starts the game and runs it to the main menu with the player "Mira" current; files of the
    // extra content folder come before the built assets.
    bool start(const vyk::stringw& extraContentFolder = vyk::stringw()) {
        if (!game.init(extraContentFolder)) return false;
        player = game.addCurrentPlayer(u"Mira");
        layer = game.app()->getMainSceneManager();
        for (int i = 0; i < 2000; ++i) {
            game.update(30);
            vyk::SceneNode* scene = layer->getCurrentScene();
            if (scene != nullptr && scene->getTypeId() == kNodeTypeIdMainMenuScene &&
                !layer->isInTransition(scene)) {
                menu = scene;
                break;
            }
        }
        settle();
        return menu != nullptr;
    }

    // Lets transitions and pressed states finish.
    void settle(int frames = 25) { game.update(30, frames); }

    vyk::SceneNode* current() const { return layer->getCurrentScene(); }

    // Opens the file over the current scene and lets it come in.
    vyk::SceneNode* open(const char16_t* file, bool keepVisible = true) {
        // The menu reaches the content; the scene opens over the current one.
        vyk::SceneNode* scene = menu->openScene(vyk::stringw(file), keepVisible);
        settle();
        return scene;
    }

    // Shows a scene of that type id over the current one.
    vyk::SceneNode* push(int32_t typeId) {
        auto scene = vyk::RefPtr<TypedScene>::adopt(new TypedScene(typeId));
        current()->showScene(scene.get(), false);
        settle();
        return scene.get();
    }

    // The pointer moves onto the middle of the node as drawn and clicks it, as a person does.
    void click(const vyk::BaseNode* node) {
        pointAt(node);
        pressAndRelease();
    }

    // The pointer moves to a window point and clicks there.
    void clickAt(int32_t x, int32_t y) {
        moveTo(x, y);
        pressAndRelease();
    }

    // The pointer moves onto the middle of the node (its absolute transform is in window
    // pixels: the design area scaled into the window).
    void pointAt(const vyk::BaseNode* node) {
        const vyk::vector3d at = node->getAbsoluteTransform().getTranslation();
        const vyk::vector3d size = node->getBounds();
        const vyk::vector3d scale = game.app()->getViewScale();
        moveTo(static_cast<int32_t>(at.x + size.x * scale.x * 0.5f),
               static_cast<int32_t>(at.y + size.y * scale.y * 0.5f));
    }

    // The pointer moves to a window point.
    void moveTo(int32_t x, int32_t y) {
        m_x = x;
        m_y = y;
        game.backend()->movePointer(m_x, m_y);
        send(vyk::makeMouseMessage(vyk::PlatformMessageType::MouseMove, m_x, m_y,
                                   vyk::MouseButton::Left));
        settle(3);
    }

    void key(int32_t virtualKey) {
        send(vyk::makeKeyMessage(vyk::PlatformMessageType::KeyDown, virtualKey, 0, {}));
        send(vyk::makeKeyMessage(vyk::PlatformMessageType::KeyUp, virtualKey, 0, {}));
        settle();
    }

    GameHarness game;
    vyk::CProfile* player = nullptr;
    vyk::SceneManager* layer = nullptr;
    vyk::SceneNode* menu = nullptr;

private:
    void pressAndRelease() {
        send(vyk::makeMouseMessage(vyk::PlatformMessageType::MouseButtonDown, m_x, m_y,
                                   vyk::MouseButton::Left));
        send(vyk::makeMouseMessage(vyk::PlatformMessageType::MouseButtonUp, m_x, m_y,
                                   vyk::MouseButton::Left));
        settle();
    }

    void send(const vyk::PlatformMessage& message) {
        game.backend()->pushMessage(message);
        while (game.backend()->getPendingMessageCount() > 0)
            game.device()->run();
    }

    int32_t m_x = 0;
    int32_t m_y = 0;
};

}  // namespace velmora::test
