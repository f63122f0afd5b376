#pragma once

// Pictures that a depth-sorted layer may draw in either order: two textured items at the same
// depth whose areas on screen overlap while their textures differ. The sort orders such ties by
// texture address, which changes from build to build, so content must give them depths that say
// which one is in front.
#include <ostream>
#include <string>
#include <vector>

namespace vyk {
class BaseNode;
}

namespace vyk::test {

// Where a node's picture lies on screen as the last frame drew it: a sprite's quad, any other
// node's bounds.
struct DrawnArea {
    float x0 = 1.0e9f;
    float y0 = 1.0e9f;
    float x1 = -1.0e9f;
    float y1 = -1.0e9f;

    void add(float x, float y);
    float middleX() const { return (x0 + x1) * 0.5f; }
    float middleY() const { return (y0 + y1) * 0.5f; }
    // Touching edges and slivers under a pixel show nothing of either.
    bool overlaps(const DrawnArea& other) const;
};

DrawnArea drawnAreaOf(const BaseNode* node);

std::ostream& operator<<(std::ostream& out, const DrawnArea& area);

// One line per tie among what root's subtree draws as it stands now ("<path> and <path> at z"),
// the paths made of the node names from root down.
std::vector<std::string> overlappingDepthTies(BaseNode* root);

}  // namespace vyk::test
