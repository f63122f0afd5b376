// Where a client's hearts and wish icons are drawn: above its head as the templates place them,
// slid sideways off the buttons of the machines and inside the level's area when the client
// stands by a door, an edge or a machine.
#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/Matrix4.h"
#include "engine/scene/ControlNode.h"
#include "engine/scene/SpriteNode.h"
#include "game/level/ButtonBoxes.h"
#include "game/level/ClientNode.h"
#include "game/level/GameLevelScene.h"
#include "game/level/LocationNode.h"

namespace velmora {

using namespace vyk;

namespace {

// Icons keep this far from the level's edges and from a machine's buttons.
constexpr float kEdgeMargin = 4.0f;
constexpr float kButtonsGap = 4.0f;
// Further off than this the icons would no longer read as the client's: they stay put.
constexpr float kLongestSlide = 140.0f;

using Box = GIconBox;

// The box that node and everything under it covers, in the frame parentFrame maps into.
// visibleOnly leaves hidden subtrees out.
void growBox(const BaseNode* node, const Matrix4& parentFrame, bool visibleOnly, Box& box) {
    if (visibleOnly && !node->isVisible()) return;
    Matrix4 frame;
    parentFrame.setProduct(frame, node->getLocalTransform());
    // Only what is drawn counts: a control's or holder's own bounds may reach far wider.
    const vector3d size = node->getBounds();
    if (node->isKindOf(kNodeTypeIdSpriteNode) && size.x > 0.0f && size.y > 0.0f) {
        const float corners[4][2] = {
            {0.0f, 0.0f}, {size.x, 0.0f}, {0.0f, size.y}, {size.x, size.y}};
        for (const auto& corner : corners) {
            vector3d point(corner[0], corner[1], 0.0f);
            frame.transformVector(point);
            box.x0 = std::min(box.x0, point.x);
            box.y0 = std::min(box.y0, point.y);
            box.x1 = std::max(box.x1, point.x);
            box.y1 = std::max(box.y1, point.y);
        }
    }
    // A control's look (a button's image) hangs under its template root.
    if (node->isKindOf(kNodeTypeIdControlNode)) {
        if (const BaseNode* root = static_cast<const ControlNode*>(node)->getTemplateRoot())
            growBox(root, frame, visibleOnly, box);
    }
    for (const BaseNode* child : node->getChildren())
        growBox(child, frame, visibleOnly, box);
}

// The transform from node's own frame into the level's; false when node is not in the level.
bool frameInLevel(const BaseNode* node, const BaseNode* level, Matrix4& frame) {
    frame = node->getLocalTransform();
    for (const BaseNode* parent = node->getParent(); parent != level;
         parent = parent->getParent()) {
        if (parent == nullptr) return false;
        Matrix4 outer;
        parent->getLocalTransform().setProduct(outer, frame);
        frame = outer;
    }
    return true;
}

// The buttons the player clicks on the machines in view.
void machineButtons(const GGameLevelScene* level, array<Box>& boxes) {
    static const NameId buttons("Buttons");
    for (const GLocationNode* location : level->getLocations()) {
        if (location == nullptr || !location->isVisible()) continue;
        const ControlNode* root = location->getTemplateRoot();
        const BaseNode* node = root != nullptr ? root->findChild(buttons, 1) : nullptr;
        Matrix4 frame;
        if (node == nullptr || !node->isVisible() || !frameInLevel(location, level, frame))
            continue;
        Matrix4 rootFrame;
        frame.setProduct(rootFrame, root->getLocalTransform());
        Box box;
        growBox(node, rootFrame, true, box);
        if (!box.empty()) boxes.push_back(box);
    }
}

bool sameBoxes(const array<Box>& a, const array<Box>& b) {
    if (a.size() != b.size()) return false;
    for (uint32_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i])) return false;
    return true;
}

// The smallest sideways slide that takes box off every machine's buttons and keeps it inside
// [low, high]; the step inside alone when that is clear of the buttons, 0 when no slide fits.
float slideOffButtons(const Box& box, const array<Box>& obstacles, float low, float high) {
    auto fits = [&](float dx) {
        if (box.x0 + dx < low || box.x1 + dx > high) return false;
        for (const Box& obstacle : obstacles)
            if (box.overlaps(obstacle, dx, 0.0f)) return false;
        return true;
    };
    // A box over an edge (a client by a door) only steps inside: a slide that clears some
    // machine's buttons it never touched would carry it off its client, behind the furniture.
    float inside = 0.0f;
    if (box.x0 < low)
        inside = low - box.x0;
    else if (box.x1 > high)
        inside = high - box.x1;
    if (fits(inside)) return inside;
    float best = 0.0f;
    bool found = false;
    for (const Box& obstacle : obstacles) {
        for (const float dx :
             {obstacle.x0 - kButtonsGap - box.x1, obstacle.x1 + kButtonsGap - box.x0}) {
            if (std::fabs(dx) <= kLongestSlide && fits(dx) &&
                (!found || std::fabs(dx) < std::fabs(best))) {
                best = dx;
                found = true;
            }
        }
    }
    return best;
}

constexpr uint64_t kPrintSeed = 0xCBF29CE484222325ull;

// Whether frame keeps the x and y axes apart (no rotation or shear, nothing from z).
bool isAxisAligned(const Matrix4& frame) {
    return frame[1] == 0.0f && frame[2] == 0.0f && frame[4] == 0.0f && frame[6] == 0.0f &&
           frame[8] == 0.0f && frame[9] == 0.0f;
}

// Mixes a value into an FNV-1a style fingerprint.
void mix(uint64_t& print, uint64_t value) {
    print = (print ^ value) * 0x100000001B3ull;
}

// The node and the count of its placement's changes: growBox reads nothing of a node that
// leaves this count as it was.
void mixPlacement(const BaseNode* node, uint64_t& print) {
    mix(print, reinterpret_cast<uintptr_t>(node));
    mix(print, node->getPlacementChanges());
}

// A fingerprint of everything growBox reads in the subtree it walks from node: a box worked
// out at the same fingerprint is the same box.
void mixSubtree(const BaseNode* node, uint64_t& print) {
    mixPlacement(node, print);
    mix(print, node->getChildren().size());
    if (node->isKindOf(kNodeTypeIdControlNode)) {
        if (const BaseNode* root = static_cast<const ControlNode*>(node)->getTemplateRoot())
            mixSubtree(root, print);
    }
    for (const BaseNode* child : node->getChildren())
        mixSubtree(child, print);
}

// A fingerprint of the placements from node up to (not including) level; false when node is
// not in the level.
bool mixWayUp(const BaseNode* node, const BaseNode* level, uint64_t& print) {
    for (; node != level; node = node->getParent()) {
        if (node == nullptr) return false;
        mixPlacement(node, print);
    }
    return true;
}

// The client's transform into the level's frame, worked out when a holder needs it.
class ClientFrame {
public:
    ClientFrame(const BaseNode* client, const BaseNode* level) : m_client(client), m_level(level) {}
    const Matrix4& get() const {
        if (!m_known) frameInLevel(m_client, m_level, m_frame);
        m_known = true;
        return m_frame;
    }

private:
    const BaseNode* m_client;
    const BaseNode* m_level;
    mutable Matrix4 m_frame;
    mutable bool m_known = false;
};

// Moves holder from its template place (its position less the current shift) by the slide it
// needs now. The slide follows from the holder's box, its shift, the buttons and the area
// alone, so when none of them changed since the last placement the holder stands right.
// (The holder's own move changes its fingerprint, so the next frame places it once more, from
// where it now stands, as every frame did before.)
void placeHolder(BaseNode* holder, vector2d& shift, GIconPlacement& last, uint64_t wayUp,
                 const ClientFrame& clientFrame, const vector3d& area, const array<Box>& obstacles,
                 const void* level, uint32_t generation) {
    if (holder == nullptr || !holder->isVisible()) return;
    uint64_t subtree = kPrintSeed;
    mixSubtree(holder, subtree);
    uint64_t print = wayUp;
    mix(print, subtree);
    if (last.level == level && last.generation == generation && last.print == print &&
        last.shift == shift && last.area == area)
        return;
    const Matrix4& frame = clientFrame.get();
    Box box;
    if (isAxisAligned(frame)) {
        // Moved, scaled or mirrored only: the corners of the box in the client's frame give the
        // box in the level's.
        if (!last.ownBoxKnown || last.subtreePrint != subtree) {
            last.ownBox = Box();
            growBox(holder, Matrix4::identity(), false, last.ownBox);
            last.subtreePrint = subtree;
            last.ownBoxKnown = true;
        }
        if (!last.ownBox.empty()) {
            for (const float x : {last.ownBox.x0, last.ownBox.x1}) {
                for (const float y : {last.ownBox.y0, last.ownBox.y1}) {
                    vector3d point(x, y, 0.0f);
                    frame.transformVector(point);
                    box.x0 = std::min(box.x0, point.x);
                    box.y0 = std::min(box.y0, point.y);
                    box.x1 = std::max(box.x1, point.x);
                    box.y1 = std::max(box.y1, point.y);
                }
            }
        }
    } else {
        growBox(holder, frame, false, box);
    }
    if (box.empty()) return;
    box.x0 -= shift.x;
    box.x1 -= shift.x;
    box.y0 -= shift.y;
    box.y1 -= shift.y;
    const float low = kEdgeMargin;
    const float high = area.x - kEdgeMargin;
    float dx = slideOffButtons(box, obstacles, low, high);
    if (box.x0 + dx < low) dx = low - box.x0;
    if (box.x1 + dx > high) dx = std::max(low - box.x0, high - box.x1);
    float dy = 0.0f;
    if (box.y0 < kEdgeMargin) dy = kEdgeMargin - box.y0;
    if (box.y1 + dy > area.y - kEdgeMargin)
        dy = std::max(kEdgeMargin - box.y0, area.y - kEdgeMargin - box.y1);
    if (dx != shift.x || dy != shift.y) {
        vector3d position = holder->getPosition();
        position.x += dx - shift.x;
        position.y += dy - shift.y;
        holder->setPosition(position);
        shift = vector2d(dx, dy);
    }
    last.level = level;
    last.generation = generation;
    last.print = print;
    last.shift = shift;
    last.area = area;
}

}  // namespace

const array<GIconBox>& GButtonBoxes::get(const GGameLevelScene* level) {
    if (m_current) return m_boxes;
    m_fresh.clearKeepingCapacity();
    machineButtons(level, m_fresh);
    // Counted over every level, so that a client never takes another level's boxes for these.
    static uint32_t generations = 0;
    if (m_generation == 0 || !sameBoxes(m_fresh, m_boxes)) {
        std::swap(m_fresh, m_boxes);
        m_generation = ++generations;
    }
    m_current = m_inFrame;
    return m_boxes;
}

void GClientNode::keepIconsInView() {
    GGameLevelScene* level = getLevelScene();
    if (level == nullptr || (m_heartsHolder == nullptr && m_iconsHolder == nullptr)) return;
    uint64_t wayUp = kPrintSeed;
    if (!mixWayUp(this, level, wayUp)) return;
    const ClientFrame frame(this, level);
    GButtonBoxes& buttons = level->getButtonBoxes();
    const array<Box>& obstacles = buttons.get(level);
    const uint32_t generation = buttons.generation();
    const vector3d area = level->getBounds();
    placeHolder(m_heartsHolder, m_heartsShift, m_heartsPlacement, wayUp, frame, area, obstacles,
                level, generation);
    placeHolder(m_iconsHolder, m_iconsShift, m_iconsPlacement, wayUp, frame, area, obstacles, level,
                generation);
}

void GClientNode::collectRenderables(RenderList& list) {
    if (isVisible()) keepIconsInView();
    GCharacterNode::collectRenderables(list);
}

}  // namespace velmora
