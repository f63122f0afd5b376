#pragma once

#include <cstdint>

#include "engine/core/Array.h"
#include "engine/core/NameRegistry.h"
#include "engine/core/Vector.h"
#include "game/base/GameNodeTypes.h"
#include "game/base/NodeProperties.h"
#include "game/level/ObjectNode.h"

namespace velmora {

// A level object that walks: it follows a path of points at a constant speed, turns among eight
// move states by its heading and stands when the path ends. Its depth (the position's z) is
// y + 0.1 x, so characters lower on the screen (and on one row, further right) are in front.
class GCharacterNode : public GObjectNode {
public:
    static constexpr float kDefaultVelocity = 250.0f;
    static constexpr int32_t kUpdateInterval = 20;

    VYK_NODE_CLASS(kNodeTypeIdCharacter);

    GCharacterNode(const vyk::NameKey& key, vyk::BaseNode* parent, vyk::SceneManager* sceneManager);
    ~GCharacterNode() override;

    // Velocity is written only when it is not 250; a loaded value that is no float gives 0.
    VELMORA_DECLARED_NODE_PROPERTIES();
    // The object's link, then the tick joins the level's updater, the walk stops ("Stand") and
    // the depth follows the position.
    void setLevelScene(GGameLevelScene* level) override;
    // Advances the walk; stays registered.
    bool OnUpdate(int32_t elapsed) override;

    // ---- virtual operations of walking characters, in table order ---------------------------

    // Turns toward a heading (screen coordinates, y down) by switching among the move states.
    virtual void setDirection(const vyk::vector2d& heading);
    virtual void onWalkStarted();
    virtual void onWalkFinished();

    // ---- walking ------------------------------------------------------------------------------

    // Asks the level for the walk's points (search option passed through; a straight two-point
    // walk without a level) and follows them.
    bool walkTo(const vyk::vector2d& from, const vyk::vector2d& to, int32_t option);
    // Starts a walk; with destinationFirst false the points run from start to destination.
    bool followPath(const vyk::array<vyk::vector2d>& points, bool destinationFirst);
    // Ends the walk where the character stands.
    void stopWalking();
    // Forgets the rest of the path without any hook or state change.
    void clearPath() {
        m_path.clear();
        m_travelled = 0.0f;
    }
    bool isWalking() const { return m_path.size() >= 2; }

    // The move state for a heading; the empty name when the heading falls in no sector.
    static NameId moveStateFor(const vyk::vector2d& heading);
    // The sector 0..8 of a heading, or -1.
    static int32_t sectorFor(const vyk::vector2d& heading);
    // The eight direction names "Right", "RightUp" ... "RightDown" by sector (8 is Right).
    static const char16_t* directionName(int32_t sector);

    // Places the character with depth y + 0.1 x.
    void placeAt(const vyk::vector2d& point);

    float getVelocity() const { return m_velocity; }
    void setVelocity(float velocity) { m_velocity = velocity; }
    // Points still to walk, destination first.
    const vyk::array<vyk::vector2d>& getPath() const { return m_path; }
    float getTravelled() const { return m_travelled; }
    NameId getMoveState() const { return m_moveState; }

protected:
    // Remembers the state and switches the tree to it when it differs from the remembered one;
    // true when it switched.
    bool switchMoveState(NameId state);
    void setMoveState(NameId state) { m_moveState = state; }

private:
    float m_velocity = kDefaultVelocity;
    vyk::array<vyk::vector2d> m_path;
    float m_travelled = 0.0f;
    NameId m_moveState;
};

}  // namespace velmora
