#include "game/level/ClientNode.h"

#include "game/level/GameMessages.h"
#include "game/level/ObjectConfigs.h"

namespace velmora {

using namespace vyk;

VYK_DEFINE_NODE_CLASS(GClientNode, kNodeTypeIdCharacter, kNodeTypeIdObjectNode,
                      kNodeTypeIdControlNode)

GClientNode::GClientNode(const NameKey& key, BaseNode* parent, SceneManager* sceneManager)
    : GCharacterNode(key, parent, sceneManager) {}

GClientNode::~GClientNode() = default;

void GClientNode::copyFrom(const BaseNode* source, SceneManager* sceneManager) {
    GCharacterNode::copyFrom(source, sceneManager);
}

void GClientNode::setClientConfig(ClientConfig* config) {
    m_config = RefPtr<ClientConfig>::share(config);
}

void GClientNode::setState(int32_t state) {
    if (state == m_state) return;
    const int32_t old = m_state;
    m_state = state;
    RefPtr<CEvent> message = RefPtr<CEvent>::adopt(new GClientStateChangedMessage(this, state, old));
    sendToParent(this, message.get());
}

void GClientNode::addHearts(float amount) {
    m_hearts += amount;
    if (m_hearts > m_maxHearts) m_hearts = m_maxHearts;
}

bool GClientNode::receiveItem(GStaffNode*, NameId) {
    return false;
}

void GClientNode::requestService(BaseNode* server) {
    m_calledServer = server;
    if (m_state == ReadyForService) setState(WaitingForStaff);
    else if (m_state == WantsItem) setState(WaitingForItem);
}

void GClientNode::assignServer(GStaffNode* staff) {
    m_staff = staff;
    if (m_state == ReadyForService) setState(WaitingForStaff);
    else if (m_state == WantsItem) setState(WaitingForItem);
}

void GClientNode::beginStaffService(GStaffNode* staff) {
    if (m_state != WaitingForStaff) return;
    m_staff = staff;
    m_owedHearts = 0.0f;
    setState(ServedByStaff);
}

void GClientNode::completeServiceByStaff(GStaffNode*) {}
void GClientNode::checkOut(GStaffNode*) {}
void GClientNode::releaseMoodLock() {}
void GClientNode::finishSpedUpOrder() {}
void GClientNode::finishPendingService() {}
void GClientNode::playMoodAnimation(bool, bool) {}
void GClientNode::playStandAnimation() {}
void GClientNode::placeAtLocation() {}
void GClientNode::refreshWishDisplay() {}
void GClientNode::refreshDisplay() {}

ResourceConfig* GClientNode::getCurrentWish() const {
    return nullptr;
}

void GClientNode::endActivity() {
    m_activity = NameId();
}

}  // namespace velmora
