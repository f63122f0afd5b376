/*
 * Bin device that takes any named item. Once the level scene gives it a location config, it stands
 * ready with its tree in "TrashOff". Each item taken charges that item's RecycleMoneyPenalty to
 * the level's penalty money, counts one more throw and plays one of three trash tree states in
 * turn.
 */
#include "game/level/RecycleNode.h"

#include "game/base/SoundCues.h"
#include "game/level/GameLevelScene.h"

namespace velmora {

using namespace vyk;

namespace {

struct RecycleNames {
    NameId trashOff{"TrashOff"};
    NameId trash[3] = {NameId("Trash0"), NameId("Trash1"), NameId("Trash2")};
};

const RecycleNames& names() {
    static const RecycleNames n;
    return n;
}

}  // namespace

VYK_DEFINE_NODE_CLASS(GRecycleNode, kNodeTypeIdDeviceNode, kNodeTypeIdLocationNode,
                      kNodeTypeIdObjectNode, kNodeTypeIdControlNode)

GRecycleNode::GRecycleNode(const NameKey& key, BaseNode* parent, SceneManager* sceneManager)
    : GDeviceNode(key, parent, sceneManager) {}

GRecycleNode::~GRecycleNode() = default;

void GRecycleNode::setLevelScene(GGameLevelScene* scene) {
    GDeviceNode::setLevelScene(scene);
    if (getLocationConfig() == nullptr) return;
    setState(kLocationReady);
    setTreeState(names().trashOff);
}

bool GRecycleNode::acceptsItem(NameId item) const {
    return !item.isEmpty();
}

bool GRecycleNode::takeItem(GStaffNode*, ResourceConfig* item) {
    // A null item costs nothing, but it still counts as a throw and plays a trash state.
    const float penalty = item != nullptr ? item->RecycleMoneyPenalty : 0.0f;
    if (GGameLevelScene* level = getLevelScene())
        level->addMoney(-penalty, kPenaltyMoneyCategory,
                        getPosition() + vector3d(10.0f, -50.0f, 0.0f), stringw(kMoneyEffectOnly));
    ++m_throwCount;
    // The count is raised before it is used, so the first throw plays "Trash1", then "Trash2",
    // then "Trash0", and the cycle repeats from there.
    setTreeState(names().trash[m_throwCount % 3]);
    playCue(kCueTrash, false);
    return true;
}

}  // namespace velmora
