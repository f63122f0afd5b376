#pragma once

// Pictures that a depth-sorted layer may draw in either order: two textured items at the same
// depth whose areas on screen overlap while their textures differ. The sort orders such ties by
// texture address, which changes from build to build, so content must give them depths that say
// which one is in front.
#include <string>
#include <vector>

namespace vyk {
class BaseNode;
}

namespace vyk::test {

// One line per tie among what root's subtree draws as it stands now ("<path> and <path> at z"),
// the paths made of the node names from root down.
std::vector<std::string> overlappingDepthTies(BaseNode* root);

}  // namespace vyk::test
