#include "tests/support/DepthTies.h"

#include <algorithm>
#include <cstdio>

#include "engine/scene/BaseNode.h"
#include "engine/scene/SpriteNode.h"

namespace vyk::test {

namespace {

struct Area {
    float x0 = 1.0e9f;
    float y0 = 1.0e9f;
    float x1 = -1.0e9f;
    float y1 = -1.0e9f;

    void add(float x, float y) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    }
};

// Where the item's picture lies on screen: a sprite's quad, any other node's bounds.
Area areaOf(const BaseNode* node) {
    Area area;
    if (node->isKindOf(kNodeTypeIdSpriteNode)) {
        for (const Vertex2D& vertex : static_cast<const SpriteNode*>(node)->getQuad().vertices)
            area.add(vertex.position.x, vertex.position.y);
        return area;
    }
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

// Touching edges and slivers under a pixel show nothing of either order.
bool overlap(const Area& a, const Area& b) {
    return std::min(a.x1, b.x1) - std::max(a.x0, b.x0) >= 1.0f &&
           std::min(a.y1, b.y1) - std::max(a.y0, b.y0) >= 1.0f;
}

std::string nameOf(const BaseNode* node) {
    const std::string name = node->getName().getString().c_str();
    return name.empty() ? "(unnamed)" : name;
}

std::string pathOf(const BaseNode* node, const BaseNode* root) {
    std::string path = nameOf(node);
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
    std::vector<Area> areas;
    for (const RenderItem& item : list)
        areas.push_back(areaOf(item.node));
    for (uint32_t i = 0; i < list.size(); ++i) {
        for (uint32_t j = i + 1; j < list.size(); ++j) {
            const RenderItem& a = list[i];
            const RenderItem& b = list[j];
            // Untextured items (texts) sort first at their depth whatever the build.
            if (a.z != b.z || a.sortKey == 0 || b.sortKey == 0 || a.sortKey == b.sortKey) continue;
            if (!overlap(areas[i], areas[j])) continue;
            char depth[32];
            std::snprintf(depth, sizeof(depth), "%g", static_cast<double>(a.z));
            ties.push_back(pathOf(a.node, root) + " and " + pathOf(b.node, root) + " at " + depth);
        }
    }
    return ties;
}

}  // namespace vyk::test
