// Where a client's hearts and wish icons are drawn: above its head as the templates place them,
// slid sideways off the buttons of the machines and inside the level's area when the client
// stands by a door, an edge or a machine.
#include <algorithm>
#include <cmath>

#include "engine/core/Matrix4.h"
#include "engine/scene/ControlNode.h"
#include "engine/scene/SpriteNode.h"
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

struct Box {
    float x0 = 1.0e9f;
    float y0 = 1.0e9f;
    float x1 = -1.0e9f;
    float y1 = -1.0e9f;

    bool empty() const { return x1 < x0 || y1 < y0; }
    bool overlaps(const Box& other, float dx, float dy) const {
        return x0 + dx < other.x1 && other.x0 < x1 + dx && y0 + dy < other.y1 && other.y0 < y1 + dy;
    }
};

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

// The smallest sideways slide that takes box off every machine's buttons and keeps it inside
// [low, high]; 0 when it is clear already or no slide fits.
float slideOffButtons(const Box& box, const array<Box>& obstacles, float low, float high) {
    auto fits = [&](float dx) {
        if (box.x0 + dx < low || box.x1 + dx > high) return false;
        for (const Box& obstacle : obstacles)
            if (box.overlaps(obstacle, dx, 0.0f)) return false;
        return true;
    };
    if (fits(0.0f)) return 0.0f;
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

// Moves holder from its template place (its position less the current shift) by the slide it
// needs now.
void placeHolder(BaseNode* holder, vector2d& shift, const Matrix4& clientFrame,
                 const vector3d& area, const array<Box>& obstacles) {
    if (holder == nullptr || !holder->isVisible()) return;
    Box box;
    growBox(holder, clientFrame, false, box);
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
    if (dx == shift.x && dy == shift.y) return;
    vector3d position = holder->getPosition();
    position.x += dx - shift.x;
    position.y += dy - shift.y;
    holder->setPosition(position);
    shift = vector2d(dx, dy);
}

}  // namespace

void GClientNode::keepIconsInView() {
    GGameLevelScene* level = getLevelScene();
    if (level == nullptr || (m_heartsHolder == nullptr && m_iconsHolder == nullptr)) return;
    Matrix4 frame;
    if (!frameInLevel(this, level, frame)) return;
    array<Box> obstacles;
    machineButtons(level, obstacles);
    const vector3d area = level->getBounds();
    placeHolder(m_heartsHolder, m_heartsShift, frame, area, obstacles);
    placeHolder(m_iconsHolder, m_iconsShift, frame, area, obstacles);
}

void GClientNode::collectRenderables(RenderList& list) {
    if (isVisible()) keepIconsInView();
    GCharacterNode::collectRenderables(list);
}

}  // namespace velmora
