/*
 * Keeps a grid of walking costs per cell, reads and writes its binary file form, and holds named
 * areas of cost offsets that are stamped around placed objects. It also runs an A* search over the
 * cells. Only cell size, width, height, extra values and areas are stored; cell costs start at
 * zero after each load or resize and come from stampAreas, which paintArea's edits feed. findPath
 * works in m_search, m_nodes and m_heap, which resize sizes to the cell count. pathToPoints turns
 * a search result into world points.
 */
#include "game/level/WalkGrid.h"

#include <cmath>
#include <cstring>

#include "engine/core/Logger.h"
#include "engine/core/Utf.h"
#include "engine/io/AtomicFile.h"
#include "engine/io/FileSystem.h"
#include "engine/io/ReadFile.h"

namespace velmora {

namespace {

// A walk grid file is a few kilobytes; anything far larger is not one.
constexpr int32_t kMaxFileSize = 16 * 1024 * 1024;

// Reads little-endian values from a byte buffer; each read fails without moving when too few bytes
// remain.
class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    size_t left() const { return m_size - m_pos; }
    // Bytes 0x10, 0, 0, 0 read as 16.
    bool readInt(int32_t& value) {
        if (left() < 4) return false;
        const uint8_t* p = m_data + m_pos;
        value = static_cast<int32_t>(
            static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
            (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
        m_pos += 4;
        return true;
    }
    bool readByte(uint8_t& value) {
        if (left() < 1) return false;
        value = m_data[m_pos++];
        return true;
    }
    bool readBytes(char* out, size_t count) {
        if (left() < count) return false;
        std::memcpy(out, m_data + m_pos, count);
        m_pos += count;
        return true;
    }
    // A count of 4-byte values that must fit in what is left.
    bool readCount(int32_t& count, uint64_t elementSize) {
        if (!readInt(count) || count < 0) return false;
        // Checking count times elementSize against the bytes left rejects a huge or corrupt count
        // before any loop runs on it. The count's own four bytes stay consumed on failure.
        return static_cast<uint64_t>(count) * elementSize <= static_cast<uint64_t>(left());
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// Writes the value low byte first, the order readInt expects.
void putInt(vyk::array<uint8_t>& out, int32_t value) {
    const auto u = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(u >> shift));
}

// Logs text followed by the path converted to UTF-8.
void logLine(const char* text, const vyk::stringw& path, int32_t level) {
    vyk::string line(text);
    line.append(vyk::toUtf8(path));
    vyk::getLogger()->logNarrow(line, level);
}

}  // namespace

WalkGrid::WalkGrid() {
    reset();
}

// Back to the default size, with all costs zero and no areas or extra values; load and a failed
// read both land here.
void WalkGrid::reset() {
    m_cellSize = kDefaultCellSize;
    resize(kDefaultWidth, kDefaultHeight);
    m_areas.clear();
    m_extraCells.clear();
}

// Sizes outside 1..kMaxSide are refused and leave the grid untouched. Otherwise every cell cost
// becomes zero, which stampAreas relies on to clear the grid.
bool WalkGrid::resize(int32_t width, int32_t height) {
    if (width < 1 || width > kMaxSide || height < 1 || height > kMaxSide) return false;
    m_width = width;
    m_height = height;
    const auto count = static_cast<uint32_t>(width) * static_cast<uint32_t>(height);
    m_cells.clear();
    m_cells.reallocate(count);
    for (uint32_t i = 0; i < count; ++i)
        m_cells.push_back(0);
    m_search.clear();
    m_search.reallocate(count);
    for (uint32_t i = 0; i < count; ++i)
        m_search.push_back(CellSearch());
    // Search node 0 and heap position 0 are unused, so both hold one slot more than the cell
    // count; each cell opens at most one node per search.
    m_nodes.clear();
    m_nodes.reallocate(count + 1);
    for (uint32_t i = 0; i <= count; ++i)
        m_nodes.push_back(SearchNode());
    m_heap.clear();
    m_heap.reallocate(count + 1);
    return true;
}

bool WalkGrid::read(const uint8_t* data, size_t size) {
    ByteReader in(data, data != nullptr ? size : 0);
    int32_t cellSize = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t extraCount = 0;
    int32_t areaCount = 0;
    vyk::array<int32_t> extra;
    vyk::map<NameId, vyk::array<int32_t>> areas;

    // Layout: cell size, width, height, extra count and values, area count, then for each area a
    // one-byte name length, the name bytes, an entry count and the entries. All integers are 4
    // bytes, little-endian.
    bool ok = in.readInt(cellSize) && in.readInt(width) && in.readInt(height) && cellSize > 0 &&
              width >= 1 && width <= kMaxSide && height >= 1 && height <= kMaxSide &&
              in.readCount(extraCount, 4);
    for (int32_t i = 0; ok && i < extraCount; ++i) {
        int32_t value = 0;
        ok = in.readInt(value);
        extra.push_back(value);
    }
    // An area takes at least its name length and its entry count.
    ok = ok && in.readCount(areaCount, 5);
    for (int32_t a = 0; ok && a < areaCount; ++a) {
        uint8_t nameLength = 0;
        char name[256];
        int32_t entryCount = 0;
        ok = in.readByte(nameLength) && in.readBytes(name, nameLength) &&
             in.readCount(entryCount, 4);
        if (!ok) break;
        // nameLength is at most 255, so name[256] has room for the terminator.
        name[nameLength] = '\0';
        // Two areas with the same name append to one list.
        vyk::array<int32_t>& entries = areas[NameId(name)];
        for (int32_t e = 0; ok && e < entryCount; ++e) {
            int32_t entry = 0;
            ok = in.readInt(entry);
            entries.push_back(entry);
        }
    }
    // Everything is parsed into locals first; any short or bad field resets the grid to defaults
    // rather than applying half a file.
    if (!ok) {
        reset();
        return false;
    }
    m_cellSize = cellSize;
    // Cell costs are not in the file; resize leaves them at zero.
    resize(width, height);
    m_extraCells = extra;
    m_areas = areas;
    return true;
}

// Mirrors read field for field, so a grid written and read back keeps its size, extras and areas,
// except that names longer than 255 bytes come back cut.
vyk::array<uint8_t> WalkGrid::write() const {
    vyk::array<uint8_t> out;
    putInt(out, m_cellSize);
    putInt(out, m_width);
    putInt(out, m_height);
    putInt(out, static_cast<int32_t>(m_extraCells.size()));
    for (int32_t value : m_extraCells)
        putInt(out, value);
    putInt(out, static_cast<int32_t>(m_areas.size()));
    for (auto it = m_areas.begin(); it != m_areas.end(); ++it) {
        const vyk::string& name = it->key.getString();
        // The format stores a name in at most 255 bytes.
        const uint32_t length = name.size() < 255 ? name.size() : 255;
        out.push_back(static_cast<uint8_t>(length));
        for (uint32_t i = 0; i < length; ++i)
            out.push_back(static_cast<uint8_t>(name[i]));
        putInt(out, static_cast<int32_t>(it->value.size()));
        for (int32_t entry : it->value)
            putInt(out, entry);
    }
    return out;
}

bool WalkGrid::load(vyk::IFileSystem* fileSystem, const vyk::stringw& folder) {
    // The reset comes first, so every failure path leaves the default grid.
    reset();
    vyk::stringw path(folder);
    // The file name is appended to folder as it stands.
    path.append(vyk::stringw(u"wgrid.bin"));
    vyk::IReadFile* file = fileSystem != nullptr ? fileSystem->createAndOpenFile(path) : nullptr;
    if (file == nullptr) {
        logLine("Walk grid not found: ", path, vyk::kLogWarning);
        return false;
    }
    const int32_t size = file->getSize();
    // A negative size or one above kMaxFileSize fails without reading.
    bool ok = size >= 0 && size <= kMaxFileSize;
    vyk::array<uint8_t> bytes;
    if (ok) {
        bytes.reallocate(static_cast<uint32_t>(size) + 1);
        for (int32_t i = 0; i < size; ++i)
            bytes.push_back(0);
        ok = file->read(bytes.data(), size) == size;
    }
    file->drop();
    // An empty file gives no bytes and fails at read's first field.
    if (!ok || !read(bytes.data(), bytes.size())) {
        reset();
        logLine("Bad walk grid: ", path, vyk::kLogWarning);
        return false;
    }
    return true;
}

bool WalkGrid::save(const vyk::stringw& path) const {
    const vyk::array<uint8_t> bytes = write();
    return vyk::writeFileAtomically(path, bytes.data(), bytes.size());
}

// Outside the grid the cost is 0. Only the low byte of a cell is its cost; setCost keeps the high
// byte as it is.
int32_t WalkGrid::getCost(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return 0;
    return m_cells[static_cast<uint32_t>(indexOf(x, y))] & 0xFF;
}

void WalkGrid::setCost(int32_t x, int32_t y, int32_t cost) {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return;
    uint16_t& cell = m_cells[static_cast<uint32_t>(indexOf(x, y))];
    // A cost of 300 is stored as 44, its low 8 bits.
    cell = static_cast<uint16_t>((cell & 0xFF00u) | (static_cast<uint32_t>(cost) & 0xFFu));
}

// Division truncates toward zero, so with cell size 32 the position (-10, 40) falls in cell (0,
// 1); a non-positive cell size gives the default cell.
GridCell WalkGrid::cellOf(const vyk::vector2d& position) const {
    if (m_cellSize <= 0) return GridCell();
    const auto size = static_cast<float>(m_cellSize);
    return GridCell{static_cast<int32_t>(position.x / size),
                    static_cast<int32_t>(position.y / size)};
}

// The pointer stays valid only until m_areas changes.
const vyk::array<int32_t>* WalkGrid::findArea(NameId name) const {
    auto it = m_areas.find(name);
    return it != m_areas.end() ? &it->value : nullptr;
}

// Heap positions start at 1, and the parent of position p is at p / 2. With strict false, a node
// rises above parents of equal total, so among ties the newest opened node is taken first. With
// strict true, used when a cost drops, it passes only strictly larger parents.
void WalkGrid::siftUp(size_t position, bool strict) {
    while (position > 1) {
        const size_t parent = position / 2;
        const float own =
            m_nodes[static_cast<uint32_t>(m_heap[static_cast<uint32_t>(position)])].total;
        const float up =
            m_nodes[static_cast<uint32_t>(m_heap[static_cast<uint32_t>(parent)])].total;
        if (strict ? !(up > own) : !(up >= own)) break;
        std::swap(m_heap[static_cast<uint32_t>(position)], m_heap[static_cast<uint32_t>(parent)]);
        position = parent;
    }
}

// Moves the root down toward the smaller child; on a tie the child wins, and the second child wins
// over the first.
void WalkGrid::siftDown() {
    const size_t count = m_heap.size() - 1;
    size_t position = 1;
    for (;;) {
        size_t chosen = position;
        const size_t first = 2 * position;
        const size_t second = first + 1;
        auto total = [this](size_t at) {
            return m_nodes[static_cast<uint32_t>(m_heap[static_cast<uint32_t>(at)])].total;
        };
        if (first <= count && total(first) <= total(chosen)) chosen = first;
        if (second <= count && total(second) <= total(chosen)) chosen = second;
        if (chosen == position) return;
        std::swap(m_heap[static_cast<uint32_t>(position)], m_heap[static_cast<uint32_t>(chosen)]);
        position = chosen;
    }
}

bool WalkGrid::findPath(int32_t startX, int32_t startY, int32_t goalX, int32_t goalY,
                        vyk::array<GridCell>& path, bool smooth) {
    // path is cleared up front, so it is empty on every false return, including when start equals
    // goal.
    path.clear();
    if (m_cells.empty()) return false;
    auto inside = [this](int32_t x, int32_t y) {
        return x >= 0 && y >= 0 && x < m_width && y < m_height;
    };
    if (!inside(startX, startY) || !inside(goalX, goalY)) return false;
    if (startX == goalX && startY == goalY) return false;

    // Cell states: 0 not seen, 1 open, 2 closed. Node numbers restart at 1 on each search.
    for (CellSearch& cell : m_search)
        cell.state = 0;
    m_heap.clear();
    m_heap.push_back(0);  // position 0 is unused

    int32_t nextNode = 1;
    auto open = [&](int32_t x, int32_t y, float cost, int32_t px, int32_t py) {
        CellSearch& cell = m_search[static_cast<uint32_t>(indexOf(x, y))];
        const int32_t node = nextNode++;
        SearchNode& entry = m_nodes[static_cast<uint32_t>(node)];
        entry.x = x;
        entry.y = y;
        // The estimate is the Manhattan distance to the goal.
        entry.estimate = static_cast<float>(std::abs(x - goalX) + std::abs(y - goalY));
        entry.total = cost + entry.estimate;
        cell.costSoFar = cost;
        cell.parentX = px;
        cell.parentY = py;
        cell.node = node;
        cell.state = 1;
        m_heap.push_back(node);
        siftUp(m_heap.size() - 1, false);
    };
    open(startX, startY, 0.0f, startX, startY);
    // The start has no estimate in its total: it is the only node when taken.
    m_nodes[1].total = 0.0f;

    const CellSearch& goal = m_search[static_cast<uint32_t>(indexOf(goalX, goalY))];
    // The search ends when the goal is opened, not when it is taken from the heap, so the goal's
    // parent is the first cell that reached it.
    while (goal.state != 1) {
        // An empty heap means every reachable cell was closed without the goal being opened.
        if (m_heap.size() <= 1) return false;
        const SearchNode current = m_nodes[static_cast<uint32_t>(m_heap[1])];
        CellSearch& currentCell = m_search[static_cast<uint32_t>(indexOf(current.x, current.y))];
        currentCell.state = 2;
        // The last heap item fills the root before siftDown restores the order.
        m_heap[1] = m_heap[m_heap.size() - 1];
        m_heap.erase(m_heap.size() - 1);
        if (m_heap.size() > 1) siftDown();

        // All eight neighbours are tried; the centre itself is closed and skipped.
        for (int32_t dy = -1; dy <= 1; ++dy) {
            for (int32_t dx = -1; dx <= 1; ++dx) {
                const int32_t x = current.x + dx;
                const int32_t y = current.y + dy;
                if (!inside(x, y)) continue;
                CellSearch& cell = m_search[static_cast<uint32_t>(indexOf(x, y))];
                if (cell.state == 2) continue;
                // No cell is a wall here: each step costs the target cell's cost plus 1, at most
                // 256. A diagonal step costs 1.4 times that when smoothing and 10 times otherwise,
                // so a diagonal into a cell of cost 3 costs 5.6 or 40.
                float step = static_cast<float>(getCost(x, y) + 1);
                if (dx != 0 && dy != 0) step *= smooth ? 1.4f : 10.0f;
                const float tentative = currentCell.costSoFar + step;
                if (cell.state == 0) {
                    open(x, y, tentative, current.x, current.y);
                } else if (tentative < cell.costSoFar) {
                    cell.parentX = current.x;
                    cell.parentY = current.y;
                    cell.costSoFar = tentative;
                    for (uint32_t at = 1; at < m_heap.size(); ++at) {
                        if (m_heap[at] != cell.node) continue;
                        SearchNode& entry = m_nodes[static_cast<uint32_t>(cell.node)];
                        entry.total = tentative + entry.estimate;
                        siftUp(at, true);
                        break;
                    }
                }
            }
        }
    }

    // The path is built from the goal back to the start, so it runs goal first and start last.
    int32_t x = goalX;
    int32_t y = goalY;
    // Every parent chain ends at the start; the bound guards against a cycle all the same.
    const uint32_t bound = m_cells.size() + 1;
    while (!(x == startX && y == startY) && path.size() < bound) {
        path.push_back(GridCell{x, y});
        const CellSearch& cell = m_search[static_cast<uint32_t>(indexOf(x, y))];
        x = cell.parentX;
        y = cell.parentY;
    }
    path.push_back(GridCell{startX, startY});
    if (smooth) straighten(path);
    return true;
}

// Samples the segment from a at unit steps, floors each point to a cell, and reports any cell
// whose cost exceeds kBlockingCost. b is reached only when the length is whole: from (0,0) to
// (3,4), length 5, the step t = 5 lands on b, while from (0,0) to (1,1) only a is checked.
bool WalkGrid::lineBlocked(const GridCell& a, const GridCell& b) const {
    const float dx = static_cast<float>(b.x - a.x);
    const float dy = static_cast<float>(b.y - a.y);
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length <= 0.0f) return getCost(a.x, a.y) > kBlockingCost;
    const float ux = dx / length;
    const float uy = dy / length;
    for (float t = 0.0f; t <= length; t += 1.0f) {
        int32_t x = static_cast<int32_t>(std::floor(static_cast<float>(a.x) + ux * t));
        int32_t y = static_cast<int32_t>(std::floor(static_cast<float>(a.y) + uy * t));
        // Negative coordinates are clamped to the first row or column.
        if (x < 0) x = 0;
        if (y < 0) y = 0;
        if (getCost(x, y) > kBlockingCost) return true;
    }
    return false;
}

// Keeps the anchor and drops the point after it while the line from the anchor to the point two
// ahead is clear; a blocked line moves the anchor on. Four cells in a clear straight line shrink
// to their two ends.
void WalkGrid::straighten(vyk::array<GridCell>& path) const {
    uint32_t anchor = 0;
    while (anchor + 2 < path.size()) {
        if (lineBlocked(path[anchor], path[anchor + 2]))
            ++anchor;
        else
            path.erase(anchor + 1);
    }
}

void WalkGrid::pathToPoints(const vyk::vector2d& start, const vyk::vector2d& goal,
                            vyk::array<vyk::vector2d>& points, bool smooth) {
    // Without a cell size no search runs: goal then start are appended, matching the goal-first
    // order of a searched path.
    if (m_cellSize == 0) {
        points.push_back(goal);
        points.push_back(start);
        return;
    }
    const GridCell from = cellOf(start);
    const GridCell to = cellOf(goal);
    vyk::array<GridCell> cells;
    // A failed search, including start and goal in one cell, appends nothing; points already in
    // the array are kept.
    if (!findPath(from.x, from.y, to.x, to.y, cells, smooth)) return;
    const uint32_t first = points.size();
    const auto size = static_cast<float>(m_cellSize);
    // Each cell becomes its centre: cell 2 with size 32 gives 80.
    for (const GridCell& cell : cells) {
        points.push_back(vyk::vector2d((static_cast<float>(cell.x) + 0.5f) * size,
                                       (static_cast<float>(cell.y) + 0.5f) * size));
    }
    // The two end points are then replaced by the exact goal and start.
    if (points.size() - first > 1) {
        points[first] = goal;
        points[points.size() - 1] = start;
    }
}

// resize first clears every cost to zero, so the costs come only from these placements; where
// placements overlap, the later one's cost stands.
void WalkGrid::stampAreas(const vyk::array<AreaPlacement>& placements) {
    resize(m_width, m_height);
    if (m_cellSize <= 0) return;
    const auto size = static_cast<float>(m_cellSize);
    for (const AreaPlacement& placement : placements) {
        if (placement.areaName.isEmpty()) continue;
        const auto cx = static_cast<int8_t>(static_cast<int32_t>(placement.position.x / size));
        const auto cy = static_cast<int8_t>(static_cast<int32_t>(placement.position.y / size));
        // An area name not yet known is added with no entries.
        for (int32_t entry : m_areas[placement.areaName]) {
            const int32_t x = cx + areaEntryDx(entry);
            const int32_t y = cy + areaEntryDy(entry);
            if (x >= 0 && y >= 0 && x < m_width && y < m_height)
                setCost(x, y, areaEntryCost(entry));
        }
    }
}

// Edits only the area's list, keyed by the offset of position's cell from the owner's cell; costs
// change on the next stampAreas. A matching entry is overwritten with cost 255 or, when erasing,
// swapped with the last entry and removed, which reorders the list. With no match, an entry is
// added unless erasing.
void WalkGrid::paintArea(NameId areaName, const vyk::vector2d& ownerPosition,
                         const vyk::vector2d& position, bool erase) {
    if (m_cellSize <= 0 || areaName.isEmpty()) return;
    const GridCell owner = cellOf(ownerPosition);
    const GridCell cell = cellOf(position);
    const int32_t dx = static_cast<int8_t>(cell.x - owner.x);
    const int32_t dy = static_cast<int8_t>(cell.y - owner.y);
    vyk::array<int32_t>& entries = m_areas[areaName];
    for (uint32_t i = 0; i < entries.size(); ++i) {
        if (areaEntryDx(entries[i]) != dx || areaEntryDy(entries[i]) != dy) continue;
        if (erase) {
            entries[i] = entries[entries.size() - 1];
            entries.erase(entries.size() - 1);
        } else {
            entries[i] = packAreaEntry(dx, dy, 255);
        }
        return;
    }
    if (!erase) entries.push_back(packAreaEntry(dx, dy, 255));
}

}  // namespace velmora
