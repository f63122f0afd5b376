/*
 * Reports pairs of drawn items in a subtree that a depth sort could put in either order.
 * overlappingDepthTies collects what root renders, gives each item a screen box through
 * drawnAreaOf, and compares every pair once. A pair is reported only when both items have the same
 * depth, both sort keys are non-zero and differ, and overlaps finds a shared area of at least one
 * pixel each way. pathOf turns each node into its names from root down for the report line.
 */
#include "tests/support/DepthTies.h"

#include <algorithm>
#include <cstdio>

#include "engine/scene/BaseNode.h"
#include "engine/scene/SpriteNode.h"

namespace vyk::test {

void DrawnArea::add(float x, float y) {
    // The far-off defaults make the first point set both corners: add(3, 4) on a fresh area gives
    // (3,4)-(3,4).
    x0 = std::min(x0, x);
    y0 = std::min(y0, y);
    x1 = std::max(x1, x);
    y1 = std::max(y1, y);
}

bool DrawnArea::overlaps(const DrawnArea& other) const {
    // Boxes (0,0)-(10,10) and (9.5,0)-(20,10) share only 0.5 in x, so they do not overlap.
    return std::min(x1, other.x1) - std::max(x0, other.x0) >= 1.0f &&
           std::min(y1, other.y1) - std::max(y0, other.y0) >= 1.0f;
}

DrawnArea drawnAreaOf(const BaseNode* node) {
    DrawnArea area;
    if (node->isKindOf(kNodeTypeIdSpriteNode)) {
        // A sprite's box is taken from its quad's vertex positions, not from its bounds.
        for (const Vertex2D& vertex : static_cast<const SpriteNode*>(node)->getQuad().vertices)
            area.add(vertex.position.x, vertex.position.y);
        return area;
    }
    // Other nodes: the four corners of the bounds, from the origin, each put through the absolute
    // transform.
    const vector3d bounds = node->getBounds();
    for (const float x : {0.0f, bounds.x}) {
        for (const float y : {0.0f, bounds.y}) {
            vector3d point(x, y, 0.0f);
            node->getAbsoluteTransform().transformVector(point);
            area.add(point.x, point.y);
        }
    }
    return area;
}

std::ostream& operator<<(std::ostream& out, const DrawnArea& area) {
    return out << "(" << area.x0 << "," << area.y0 << ")-(" << area.x1 << "," << area.y1 << ")";
}

namespace {

std::string nameOf(const BaseNode* node) {
    const std::string name = node->getName().getString().c_str();
    return name.empty() ? "(unnamed)" : name;
}

std::string pathOf(const BaseNode* node, const BaseNode* root) {
    std::string path = nameOf(node);
    // The walk stops at root or at a node without a parent, so a node outside root's subtree gets
    // its path up to the top.
    for (const BaseNode* at = node; at != root && at->getParent() != nullptr; at = at->getParent())
        path = nameOf(at->getParent()) + "/" + path;
    return path;
}

}  // namespace

std::vector<std::string> overlappingDepthTies(BaseNode* root) {
    std::vector<std::string> ties;
    if (root == nullptr) return ties;
    RenderList list;
    root->collectRenderables(list);
    std::vector<DrawnArea> areas;
    for (const RenderItem& item : list)
        areas.push_back(drawnAreaOf(item.node));
    for (uint32_t i = 0; i < list.size(); ++i) {
        for (uint32_t j = i + 1; j < list.size(); ++j) {
            const RenderItem& a = list[i];
            const RenderItem& b = list[j];
            // Untextured items (texts) sort first at their depth whatever the build.
            if (a.z != b.z || a.sortKey == 0 || b.sortKey == 0 || a.sortKey == b.sortKey) continue;
            if (!areas[i].overlaps(areas[j])) continue;
            char depth[32];
            // "%g" keeps the depth short: 2 prints as "2" and 0.5 as "0.5".
            std::snprintf(depth, sizeof(depth), "%g", static_cast<double>(a.z));
            ties.push_back(pathOf(a.node, root) + " and " + pathOf(b.node, root) + " at " + depth);
        }
    }
    return ties;
}

}  // namespace vyk::test
