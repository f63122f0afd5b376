#include "game/level/QueueSteps.h"

#include "game/level/ClientNode.h"
#include "game/level/GameLevelScene.h"

namespace velmora {

using namespace vyk;

QueueSteps::QueueSteps() = default;
QueueSteps::~QueueSteps() = default;

void QueueSteps::reset() {
    m_steps.clear();
}

void QueueSteps::age(int32_t elapsed) {
    for (uint32_t i = m_steps.size(); i-- > 0;) {
        m_steps[i].age += elapsed;
        if (m_steps[i].age > kSeenForMs) m_steps.erase(i);
    }
}

void QueueSteps::note(GClientNode* lead, const vector3d& from, bool arrival, bool handOn) {
    if (lead == nullptr) return;
    // The group keeps its shape: each one behind her moved as far as she did.
    const vector3d shift = lead->getPosition() - from;
    int32_t members = 0;
    for (GClientNode* client = lead; client != nullptr && members < kMaxGroup;
         client = client->getFollower(), ++members) {
        Step step;
        step.client = RefPtr<GClientNode>::share(client);
        step.to = client->getPosition();
        step.from = step.to - shift;
        step.arrival = arrival;
        step.handOn = handOn;
        m_steps.push_back(step);
    }
}

void QueueSteps::noteMove(GClientNode* lead, const vector3d& from, bool handOn) {
    note(lead, from, false, handOn);
}

void QueueSteps::noteArrival(GClientNode* lead) {
    if (lead != nullptr) note(lead, lead->getPosition(), true, false);
}

bool QueueSteps::justPlaced(const GClientNode* client) const {
    for (const Step& step : m_steps) {
        if (step.client.get() == client) return true;
    }
    return false;
}

GClientNode* QueueSteps::seenBefore(const vector3d& point, const Matrix4& toWindow,
                                    const GClientNode* except) const {
    // The latest move first: a client moved twice was last drawn where the last move took her.
    for (uint32_t i = m_steps.size(); i-- > 0;) {
        const Step& step = m_steps[i];
        GClientNode* client = step.client.get();
        if (step.arrival || client == except || client->getParent() == nullptr ||
            client->getClientState() != Waiting)
            continue;
        // Someone else drawn there now was aimed at, unless the hand was on her already.
        if (except != nullptr && !step.handOn) continue;
        // Moved again since (or taken by the hand): this step no longer says where she was.
        const vector3d& now = client->getPosition();
        if (now.x != step.to.x || now.y != step.to.y) continue;
        vector3d from = step.from;
        vector3d to = step.to;
        toWindow.transformVector(from);
        toWindow.transformVector(to);
        // Her pictures moved with her: the point on her old picture is that far on now.
        const vector3d moved(point.x + to.x - from.x, point.y + to.y - from.y, point.z);
        if (GGameLevelScene::isNodeHit(client, moved)) return client;
    }
    return nullptr;
}

}  // namespace velmora
