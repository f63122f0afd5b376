// Feeds arbitrary bytes to the walk grid as its wgrid.bin. A grid that is read is written back
// (the same bytes up to trailing ones must read again to the same grid), its areas are stamped
// at a few places and, on small grids, a path is searched between two corners both ways.
//   walk_grid_fuzzer fuzz/corpus/walk_grid
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "game/level/WalkGrid.h"

using velmora::AreaPlacement;
using velmora::GridCell;
using velmora::WalkGrid;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    WalkGrid grid;
    if (!grid.read(data, size)) {
        check(grid.getWidth() == WalkGrid::kDefaultWidth &&
              grid.getCellSize() == WalkGrid::kDefaultCellSize && grid.getAreas().empty());
        return 0;
    }
    check(grid.getCellSize() > 0);
    const vyk::array<uint8_t> bytes = grid.write();
    WalkGrid again;
    check(again.read(bytes.data(), bytes.size()));
    check(again.getWidth() == grid.getWidth() && again.getHeight() == grid.getHeight());
    check(again.getAreas().size() == grid.getAreas().size());

    vyk::array<AreaPlacement> placements;
    const float size2 = static_cast<float>(grid.getCellSize());
    for (auto it = grid.getAreas().begin(); it != grid.getAreas().end(); ++it) {
        placements.push_back(AreaPlacement{vyk::vector2d(0.0f, 0.0f), it->key});
        placements.push_back(
            AreaPlacement{vyk::vector2d(size2 * static_cast<float>(grid.getWidth() / 2),
                                        size2 * static_cast<float>(grid.getHeight() / 2)),
                          it->key});
    }
    grid.stampAreas(placements);
    if (grid.getWidth() * grid.getHeight() <= 4096) {
        vyk::array<GridCell> path;
        const int32_t w = grid.getWidth() - 1;
        const int32_t h = grid.getHeight() - 1;
        if (grid.findPath(0, 0, w, h, path, true)) {
            check(path[0] == (GridCell{w, h}));
            check(path[path.size() - 1] == (GridCell{0, 0}));
        }
        grid.findPath(w, 0, 0, h, path, false);
        vyk::array<vyk::vector2d> points;
        grid.pathToPoints(
            vyk::vector2d(1.0f, 1.0f),
            vyk::vector2d(size2 * static_cast<float>(w), size2 * static_cast<float>(h)), points,
            true);
    }
    return 0;
}
