#include "game/level/GameMessages.h"

#include "engine/core/EventListener.h"
#include "engine/scene/BaseNode.h"

namespace velmora {

bool sendToParent(vyk::BaseNode* node, vyk::CEvent* message) {
    if (node == nullptr || message == nullptr) return false;
    vyk::BaseNode* parent = node->getParent();
    if (parent == nullptr || !parent->acceptsCategoryOf(message)) return false;
    // The receiver may drop the sender's subtree while handling; keep the message alive.
    vyk::RefPtr<vyk::CEvent> keep = vyk::RefPtr<vyk::CEvent>::share(message);
    return parent->dispatch(vyk::kDispatchOwnThenParent, message);
}

void postToParent(vyk::BaseNode* node, vyk::CEvent* message) {
    if (node == nullptr || message == nullptr) return;
    node->postEventToParent(vyk::kDispatchOwnThenParent, message);
}

}  // namespace velmora
