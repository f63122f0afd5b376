#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/Array.h"
#include "engine/core/Map.h"
#include "engine/core/NameRegistry.h"
#include "engine/core/String.h"
#include "engine/core/Vector.h"

namespace vyk {
class IFileSystem;
}

namespace velmora {

using vyk::NameId;

// One cell of a path: column x, row y.
struct GridCell {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const GridCell& other) const { return x == other.x && y == other.y; }
};

// An area entry packs one cell relative to the cell of the location owning the area:
// bits 16-23 the column offset, bits 8-15 the row offset (signed 8-bit each), bits 0-7 the cost.
inline int32_t packAreaEntry(int32_t dx, int32_t dy, int32_t cost) {
    return static_cast<int32_t>(((static_cast<uint32_t>(dx) & 0xFFu) << 16) |
                                ((static_cast<uint32_t>(dy) & 0xFFu) << 8) |
                                (static_cast<uint32_t>(cost) & 0xFFu));
}
inline int32_t areaEntryDx(int32_t entry) {
    return static_cast<int8_t>((static_cast<uint32_t>(entry) >> 16) & 0xFFu);
}
inline int32_t areaEntryDy(int32_t entry) {
    return static_cast<int8_t>((static_cast<uint32_t>(entry) >> 8) & 0xFFu);
}
inline int32_t areaEntryCost(int32_t entry) {
    return static_cast<int32_t>(static_cast<uint32_t>(entry) & 0xFFu);
}

// Where an area is stamped: the owning location's position and its area name (-1: none).
struct AreaPlacement {
    vyk::vector2d position;
    NameId areaName;
};

// The level's walk grid: square cells with a cost each, the named walk areas that are stamped
// into it, and the A* search over it. Cells with a cost above 10 block straightened lines;
// no cost makes a cell impassable to the search itself.
class WalkGrid {
public:
    static constexpr int32_t kDefaultWidth = 52;
    static constexpr int32_t kDefaultHeight = 39;
    static constexpr int32_t kDefaultCellSize = 20;
    static constexpr int32_t kMaxSide = 1024;
    // Costs above this block a straightened line.
    static constexpr int32_t kBlockingCost = 10;

    WalkGrid();

    // Back to 52 x 39 empty cells of size 20, no areas, no extra cells.
    void reset();
    // Reallocates the cells (all cost 0) and the search tables. Sides outside 1..1024 are
    // refused (false, nothing changed).
    bool resize(int32_t width, int32_t height);

    // Reads the wgrid.bin format. Every size and count is checked against the bytes left; on a
    // short or bad file the grid is reset to its defaults and false is returned.
    bool read(const uint8_t* data, size_t size);
    // The wgrid.bin bytes of the cell size, sides, extra cells and areas (map order).
    vyk::array<uint8_t> write() const;

    // Loads folder + "wgrid.bin" through the file system (content folders and archives). The
    // grid is reset first; a missing or bad file logs a line and answers false.
    bool load(vyk::IFileSystem* fileSystem, const vyk::stringw& folder);
    // Writes the file at path through a temporary file renamed into place.
    bool save(const vyk::stringw& path) const;

    // A* from start to goal cell; the output runs from the goal back to the start. Fails on a
    // cell outside the grid and when start and goal are the same cell. smooth: diagonal steps
    // cost 1.4 times (else 10 times) and the path is pulled straight afterwards.
    bool findPath(int32_t startX, int32_t startY, int32_t goalX, int32_t goalY,
                  vyk::array<GridCell>& path, bool smooth);
    // Appends the path between two level positions as cell centres, goal first, with the exact
    // end positions in place of the end cells. Cell size 0: just goal and start.
    void pathToPoints(const vyk::vector2d& start, const vyk::vector2d& goal,
                      vyk::array<vyk::vector2d>& points, bool smooth);

    // Clears every cell, then stamps each placement's area at its position's cell in order
    // (later ones overwrite). Unknown area names get an empty area.
    void stampAreas(const vyk::array<AreaPlacement>& placements);

    // The editor's brush: paints (cost 255) or erases the cell under a level position in the
    // area named areaName relative to the owner's position.
    void paintArea(NameId areaName, const vyk::vector2d& ownerPosition,
                   const vyk::vector2d& position, bool erase);

    int32_t getWidth() const { return m_width; }
    int32_t getHeight() const { return m_height; }
    int32_t getCellSize() const { return m_cellSize; }
    void setCellSize(int32_t size) { m_cellSize = size; }
    // Cost of a cell (low byte); 0 outside the grid.
    int32_t getCost(int32_t x, int32_t y) const;
    void setCost(int32_t x, int32_t y, int32_t cost);
    // The cell of a level position (truncated toward zero).
    GridCell cellOf(const vyk::vector2d& position) const;

    const vyk::map<NameId, vyk::array<int32_t>>& getAreas() const { return m_areas; }
    vyk::array<int32_t>& area(NameId name) { return m_areas[name]; }
    const vyk::array<int32_t>* findArea(NameId name) const;
    const vyk::array<int32_t>& getExtraCells() const { return m_extraCells; }
    void setExtraCells(const vyk::array<int32_t>& cells) { m_extraCells = cells; }

private:
    struct CellSearch {
        uint8_t state = 0;  // 0 new, 1 open, 2 closed
        int32_t parentX = 0;
        int32_t parentY = 0;
        float costSoFar = 0.0f;
        int32_t node = 0;
    };
    struct SearchNode {
        int32_t x = 0;
        int32_t y = 0;
        float estimate = 0.0f;
        float total = 0.0f;
    };

    size_t indexOf(int32_t x, int32_t y) const {
        return static_cast<size_t>(x) * static_cast<size_t>(m_height) + static_cast<size_t>(y);
    }
    void siftUp(size_t position, bool strict);
    void siftDown();
    bool lineBlocked(const GridCell& a, const GridCell& b) const;
    void straighten(vyk::array<GridCell>& path) const;

    int32_t m_width = kDefaultWidth;
    int32_t m_height = kDefaultHeight;
    int32_t m_cellSize = kDefaultCellSize;
    // Indexed [x][y]; the low byte is the cost.
    vyk::array<uint16_t> m_cells;
    vyk::map<NameId, vyk::array<int32_t>> m_areas;
    vyk::array<int32_t> m_extraCells;

    // Scratch of the search, sized with the grid. The heap is 1-based (children of k at 2k
    // and 2k + 1); m_heap[0] is unused.
    vyk::array<CellSearch> m_search;
    vyk::array<SearchNode> m_nodes;
    vyk::array<int32_t> m_heap;
};

}  // namespace velmora
