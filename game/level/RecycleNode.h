#pragma once

#include <cstdint>

#include "game/level/DeviceNode.h"
#include "game/level/MoneyLedger.h"

namespace velmora {

// The bin where staff drop garbage and items nobody wants. Every item costs its
// RecycleMoneyPenalty in the penalties money category, and the bin plays its three throws in
// turn. It answers the converter's type id: nothing tells the two apart by id.
class GRecycleNode : public GDeviceNode {
public:
    VYK_NODE_CLASS(kNodeTypeIdConverterNode);

    // The level's money category of penalties.
    static constexpr int32_t kPenaltyMoneyCategory = kMoneyPenalty;

    GRecycleNode(const vyk::NameKey& key, vyk::BaseNode* parent, vyk::SceneManager* sceneManager);
    ~GRecycleNode() override;

    void setLevelScene(GGameLevelScene* scene) override;
    // Any item at all.
    bool acceptsItem(vyk::NameId item) const override;
    bool takeItem(GStaffNode* staff, ResourceConfig* item) override;

    int32_t getThrowCount() const { return m_throwCount; }

private:
    int32_t m_throwCount = 0;
};

}  // namespace velmora
