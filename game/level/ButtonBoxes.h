#pragma once

// The boxes of the machines' buttons in the level's frame, which the clients' hearts and wish
// icons keep off. While the level gathers a frame's drawing they are worked out once, by the
// first client that asks, instead of once per client; outside it every question works them out
// afresh. The generation changes only when the boxes do, so a client whose icons stand where
// they stood needs no new test against them.
#include <cstdint>

#include "engine/core/Array.h"
#include "engine/core/Vector.h"

namespace velmora {

class GGameLevelScene;

struct GIconBox {
    float x0 = 1.0e9f;
    float y0 = 1.0e9f;
    float x1 = -1.0e9f;
    float y1 = -1.0e9f;

    bool empty() const { return x1 < x0 || y1 < y0; }
    bool overlaps(const GIconBox& other, float dx, float dy) const {
        return x0 + dx < other.x1 && other.x0 < x1 + dx && y0 + dy < other.y1 && other.y0 < y1 + dy;
    }
    bool operator==(const GIconBox&) const = default;
};

// What a holder of a client's icons was last placed from: a fingerprint of the placements of
// the holder's subtree and of the client's way up to the level, the holder's shift, the level's
// area and the buttons' generation.
struct GIconPlacement {
    const void* level = nullptr;
    uint32_t generation = 0;
    uint64_t print = 0;
    vyk::vector2d shift;
    vyk::vector3d area;
    // The holder's box in the client's own frame and the fingerprint of the holder's subtree it
    // was worked out at: a client that only walked takes it along instead of measuring again.
    uint64_t subtreePrint = 0;
    GIconBox ownBox;
    bool ownBoxKnown = false;
};

class GButtonBoxes {
public:
    // Around the level's gathering of one frame's drawing.
    void beginFrame() {
        m_inFrame = true;
        m_current = false;
    }
    void endFrame() {
        m_inFrame = false;
        m_current = false;
    }

    // The boxes of the visible machines' buttons in level's frame.
    const vyk::array<GIconBox>& get(const GGameLevelScene* level);
    // Never 0 once the boxes were worked out, and never the same for two levels' boxes.
    uint32_t generation() const { return m_generation; }

private:
    vyk::array<GIconBox> m_boxes;
    vyk::array<GIconBox> m_fresh;
    uint32_t m_generation = 0;
    bool m_inFrame = false;
    bool m_current = false;
};

}  // namespace velmora
