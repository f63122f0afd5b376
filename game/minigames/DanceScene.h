#pragma once

#include <cstdint>

#include "engine/core/Array.h"
#include "game/minigames/MiniGameConfiguration.h"
#include "game/minigames/MiniGameScene.h"

namespace vyk {
class SpriteNode;
}

namespace velmora {

// The dance game: a strip of blocks and gaps scrolls from the right edge of "Blocks" to the left
// past "Line"; one press counts, and succeeds when the line lies on a block. A copy of the client
// (from the client template of its name, shown in "Client") dances or looks unhappy, and the
// game closes 500 ms after that reaction ends, at once without a copy, or when the strip has run
// out without a press. The three named nodes are children of "Scene".
class GMiniGameDanceScene : public GMiniGameScene {
public:
    using MiniGameLevelConfig = DanceLevelConfig;
    static constexpr int32_t kCloseDelayMs = 500;
    // The strip of a launch without a level element: one block at the default speed.
    static constexpr float kFallbackBlockWidth = 100.0f;

    VYK_NODE_CLASS(kNodeTypeIdMiniGameDanceScene);

    GMiniGameDanceScene(const vyk::NameKey& key, vyk::BaseNode* parent,
                        vyk::SceneManager* sceneManager);
    ~GMiniGameDanceScene() override;

    bool onLoaded() override;
    void setUp(const MiniGameLaunchRecord& launch) override;
    bool OnTransitionIn(vyk::CEventSceneTransitionIn* event) override;
    // The one press that counts; never consumed.
    bool OnMouseLeftDown(vyk::CEventMouseLeftDown* event) override;
    // Starts the countdown to closing once the client copy has reacted to the press.
    bool onTemplateStateFinished(vyk::CEventNodeTreeStateFinished* event) override;
    // Scrolls, refills and ends the strip.
    bool OnUpdate(int32_t elapsed) override;

    // Lays out up to length of the strip from the front of the widths still to come, at offset
    // past the right edge of "Blocks"; returns the length still to lay out (0 when the front
    // width covered it, or no width is left).
    float appendBlock(float offset, float length);

    const vyk::array<vyk::SpriteNode*>& getBlocks() const { return m_blocks; }
    vyk::BaseNode* getClientClone() const { return m_clientClone; }
    const vyk::array<float>& getBlockWidths() const { return m_blockWidths; }
    float getSpeed() const { return m_speed; }
    float getScrolled() const { return m_scrolled; }
    int32_t getPresses() const { return m_presses; }
    int32_t getCloseCountdown() const { return m_closeCountdown; }

    static void loadConfiguration();
    static MiniGameLevelConfig readLevel(vyk::CXMLReader* reader);
    static const vyk::array<MiniGameLevelConfig>& getLevels();

    static const vyk::EventHandlerMap& getEventHandlerMap();

private:
    // Hears the copy's own tree states finishing before the copy handles them: the copy ends
    // its mood looks itself, so they would never reach the holder.
    class CopyWatcher final : public vyk::IEventHandler {
    public:
        explicit CopyWatcher(GMiniGameDanceScene& scene) : m_scene(scene) {}
        bool handle(vyk::CEvent* event) override;

    private:
        GMiniGameDanceScene& m_scene;
    };

    bool needsRefill() const;
    void removeAllBlocks();
    // Starts the countdown when the event is the copy's reaction to the press.
    bool takeCopyReaction(vyk::CEventNodeTreeStateFinished* event);

    CopyWatcher m_copyWatcher{*this};

    vyk::array<vyk::SpriteNode*> m_blocks;
    vyk::BaseNode* m_scene = nullptr;
    vyk::BaseNode* m_blocksArea = nullptr;
    vyk::BaseNode* m_line = nullptr;
    vyk::BaseNode* m_clientHolder = nullptr;
    vyk::BaseNode* m_clientClone = nullptr;
    vyk::array<float> m_blockWidths;
    float m_speed = 0.0f;
    float m_scrolled = 0.0f;
    bool m_nextIsBlock = true;
    int32_t m_presses = 0;
    // The look the copy plays in reaction to the press; its end starts the countdown.
    vyk::NameId m_copyReaction;
    int32_t m_closeCountdown = -1;
};

}  // namespace velmora
