#pragma once

// Small helpers for playing the drink and roulette games as a person: where a node is seen on
// screen, and test scene files written into a folder the opener searches first.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/scene/BaseNode.h"
#include "tests/support/TempDir.h"

namespace velmora::test {

struct ScreenPoint {
    int32_t x = 0;
    int32_t y = 0;
};

// The middle of what the node shows, in window pixels.
inline ScreenPoint screenCentre(vyk::BaseNode* node) {
    const vyk::vector3d bounds = node->getBounds();
    vyk::vector3d point(bounds.x * 0.5f, bounds.y * 0.5f, 0.0f);
    node->getAbsoluteTransform().transformVector(point);
    return {static_cast<int32_t>(point.x), static_cast<int32_t>(point.y)};
}

// Writes text to folder/relative, creating the folders on the way.
inline void writeFile(const vyk::test::TempDir& folder, const std::string& relative,
                      const std::string& text) {
    const auto path = folder.path() / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace velmora::test
