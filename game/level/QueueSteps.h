#pragma once

#include <cstdint>

#include "engine/core/Array.h"
#include "engine/core/Matrix4.h"
#include "engine/core/RefCounted.h"
#include "engine/core/Vector.h"

namespace velmora {

class GClientNode;

// The clients the queue has just moved from one door to another, or brought in, kept for as
// long as a player may still be pressing on what was drawn before the move: a newcomer takes a
// waiting client's door in one frame and sends her to the other end of the room, and a press
// aimed at her lands on the newcomer. Such a press means the client who stood there, when the
// player's hand was on her as she was moved, or when nothing is drawn there any more.
class QueueSteps {
public:
    // How long after a move a press still means what was drawn before it: about the time a
    // player needs to see a change and hold back a press already on its way.
    static constexpr int32_t kSeenForMs = 400;

    QueueSteps();
    ~QueueSteps();
    QueueSteps(const QueueSteps&) = delete;
    QueueSteps& operator=(const QueueSteps&) = delete;

    void reset();
    // Game time passes: moves older than kSeenForMs are forgotten.
    void age(int32_t elapsed);
    // The client was moved from `from` (the level's space) to where she stands now, and those
    // walking behind her with her; handOn: the pointer was on one of them then.
    void noteMove(GClientNode* lead, const vyk::vector3d& from, bool handOn);
    // The client has just come in, and those walking behind her.
    void noteArrival(GClientNode* lead);
    // Whether the queue has just put the client where she stands.
    bool justPlaced(const GClientNode* client) const;
    // The waiting client the queue has just moved away who was drawn at the point (window
    // pixels; `toWindow` maps the level's space to them) before her move; `except`, the client
    // drawn there now (null: none), is left out. Null when there is none.
    GClientNode* seenBefore(const vyk::vector3d& point, const vyk::Matrix4& toWindow,
                            const GClientNode* except) const;

private:
    // Groups come from data (saved levels); none is longer than this.
    static constexpr int32_t kMaxGroup = 16;

    void note(GClientNode* lead, const vyk::vector3d& from, bool arrival, bool handOn);

    struct Step {
        vyk::RefPtr<GClientNode> client;
        vyk::vector3d from;
        vyk::vector3d to;
        bool arrival = false;
        bool handOn = false;
        int32_t age = 0;
    };
    vyk::array<Step> m_steps;
};

}  // namespace velmora
