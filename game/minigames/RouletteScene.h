#pragma once

#include <cstdint>

#include "engine/core/Array.h"
#include "game/minigames/MiniGameScene.h"

namespace vyk {
class CXMLReader;
class TextNode;
}  // namespace vyk

namespace velmora {

class GEllipseSectorNode;

// One level element of "levels/minigames/roul/MiniGameConfiguration.xml".
struct RoulLevelConfig;

// The roulette game: a dial of a blue, a green and a red sector ("Scene" / "sectorNode" / "c1",
// "c2", "c3") at a random rotation and a needle ("Fg") turning about its centre. The first
// press stops the needle; strictly inside the green sector the player wins (result 1) and the
// verdict shows in "InfoText". The game closes 500 ms after the stop. Angles are whole degrees
// on the dial's scale, which starts at the dial's rotation; the needle's picture is turned by its
// angle plus 225. Missing nodes are left out: the game still turns, judges and closes.
class GMiniGameRoulScene : public GMiniGameScene {
public:
    // The drink game answers the same id; the class name tells them apart.
    VYK_NODE_CLASS(kNodeTypeIdMiniGameRoulScene);

    static constexpr int32_t kFallbackAngle1 = 20;
    static constexpr int32_t kFallbackAngle2 = 40;
    static constexpr int32_t kFallbackSpeed = 10;
    static constexpr int32_t kCloseDelay = 500;
    static constexpr int32_t kNeedleTurn = 225;

    GMiniGameRoulScene(const vyk::NameKey& key, vyk::BaseNode* parent,
                       vyk::SceneManager* sceneManager);

    bool onLoaded() override;
    void setUp(const MiniGameLaunchRecord& launch) override;
    bool OnTransitionIn(vyk::CEventSceneTransitionIn* event) override;
    bool OnMouseLeftDown(vyk::CEventMouseLeftDown* event) override;
    bool OnUpdate(int32_t elapsed) override;

    // Reads "levels/minigames/roul/MiniGameConfiguration.xml" afresh into the levels below.
    static void loadConfiguration();

    int32_t getStartAngle() const { return m_startAngle; }
    int32_t getNeedle() const { return m_needle; }
    int32_t getAngle1() const { return m_angle1; }
    int32_t getAngle2() const { return m_angle2; }
    int32_t getSpeed() const { return m_speed; }
    int32_t getWinFrom() const { return m_winFrom; }
    int32_t getWinTo() const { return m_winTo; }
    bool isSpinning() const { return m_spinning; }
    int32_t getCloseDelay() const { return m_closeDelay; }
    vyk::BaseNode* getNeedleNode() const { return m_needleNode; }
    vyk::TextNode* getInfoText() const { return m_infoText; }
    GEllipseSectorNode* getSector(int32_t index) const;

    static const vyk::EventHandlerMap& getEventHandlerMap();

private:
    // Children of the scene's own tree: not held.
    vyk::BaseNode* m_needleNode = nullptr;
    vyk::TextNode* m_infoText = nullptr;
    GEllipseSectorNode* m_sectors[3] = {nullptr, nullptr, nullptr};
    int32_t m_startAngle = 0;
    int32_t m_needle = 0;
    int32_t m_angle1 = kFallbackAngle1;
    int32_t m_angle2 = kFallbackAngle2;
    int32_t m_speed = kFallbackSpeed;
    int32_t m_winFrom = 0;
    int32_t m_winTo = 0;
    bool m_spinning = true;
    int32_t m_closeDelay = kCloseDelay;
};

}  // namespace velmora
