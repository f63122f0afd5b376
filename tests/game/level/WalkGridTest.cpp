/*
 * Exercises the walk grid from end to end. It covers path search on the cost cells with and
 * without straightening, the conversion of world points to a cell path and back, and the stamping
 * of named areas onto the cells. It also covers the area paint brush and the binary write, read,
 * save and load round trips. Paths come back with the goal first and the start last, and the tests
 * check that order as well as the costs along them. File cases are built byte by byte with Bytes,
 * and each refused file must leave the grid at the defaults that isDefault checks, whatever was
 * there before.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/Utf.h"
#include "engine/io/LinuxFileSystem.h"
#include "game/level/WalkGrid.h"
#include "tests/support/LogFileCapture.h"
#include "tests/support/TempDir.h"

namespace velmora {
namespace {

using vyk::array;
using vyk::vector2d;

// Copies the cells into a standard vector so that whole paths can be compared with EXPECT_EQ
// against brace lists and printed on failure.
std::vector<GridCell> toVector(const array<GridCell>& cells) {
    return std::vector<GridCell>(cells.begin(), cells.end());
}

// Little-endian file builder.
struct Bytes {
    // Bytes in append order, handed to WalkGrid::read as a raw pointer and a size.
    std::vector<uint8_t> data;
    // Appends the value least significant byte first, four bytes in all: 20 gives 14 00 00 00 in
    // hex and -1 gives FF FF FF FF. Returns itself so that calls chain into one file.
    Bytes& i32(int32_t v) {
        for (int s = 0; s < 32; s += 8)
            data.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> s));
        return *this;
    }
    Bytes& byte(uint8_t v) {
        data.push_back(v);
        return *this;
    }
    // Writes a length byte followed by the characters, with no terminator: "Pad" gives the byte 3,
    // then P, a, d. The cast keeps only the low eight bits of the size.
    Bytes& name(const std::string& text) {
        data.push_back(static_cast<uint8_t>(text.size()));
        data.insert(data.end(), text.begin(), text.end());
        return *this;
    }
};

// The state a new grid has, and the state a refused read or load must return to: 52 by 39 cells of
// size 20, no areas and no extra cells.
bool isDefault(const WalkGrid& grid) {
    return grid.getWidth() == 52 && grid.getHeight() == 39 && grid.getCellSize() == 20 &&
           grid.getAreas().empty() && grid.getExtraCells().empty();
}

TEST(WalkGridTest, StartsAtTheDefaults) {
    WalkGrid grid;
    EXPECT_TRUE(isDefault(grid));
    // Cells start at cost 0.
    EXPECT_EQ(grid.getCost(0, 0), 0);
}

TEST(WalkGridTest, SameCellOrOffTheGridFindsNothing) {
    WalkGrid grid;
    array<GridCell> path;
    path.push_back(GridCell{9, 9});
    // Start equal to goal finds nothing, and the path, which held a leftover cell, is expected to
    // come back empty.
    EXPECT_FALSE(grid.findPath(3, 3, 3, 3, path, true));
    EXPECT_TRUE(path.empty());
    EXPECT_FALSE(grid.findPath(-1, 0, 3, 3, path, true));
    // Width 52 means columns 0 to 51, so x = 52 is already off the grid; the same holds for y = 39
    // with height 39.
    EXPECT_FALSE(grid.findPath(0, 0, 52, 3, path, false));
    EXPECT_FALSE(grid.findPath(0, 0, 3, 39, path, false));

    array<vector2d> points;
    // With cell size 20, 41 / 20 and 59 / 20 both have the whole part 2, so start and goal share a
    // cell and no points are produced.
    grid.pathToPoints(vector2d(41, 41), vector2d(55, 59), points, true);  // both in cell (2, 2)
    EXPECT_TRUE(points.empty());
    // 2000 / 20 is column 100, past the 52 columns, so there is no path and no points.
    grid.pathToPoints(vector2d(10, 10), vector2d(2000, 10), points, true);
    EXPECT_TRUE(points.empty());
}

TEST(WalkGridTest, WithoutSmoothingStraightStepsArePreferred) {
    WalkGrid grid;
    array<GridCell> path;
    // The search stops as soon as the goal is opened: a diagonal neighbour is reached from the
    // start directly, whatever the step costs.
    ASSERT_TRUE(grid.findPath(2, 2, 3, 3, path, false));
    // The path is listed from the goal back to the start.
    EXPECT_EQ(toVector(path), (std::vector<GridCell>{{3, 3}, {2, 2}}));

    // Along a row with a costly cell above the straight line, the path keeps to straight steps.
    ASSERT_TRUE(grid.findPath(2, 2, 9, 2, path, false));
    // Columns 2 to 9 inclusive make 8 cells, so with straight steps only there is no room for a
    // detour.
    ASSERT_EQ(path.size(), 8u);
    // Each consecutive pair must differ by exactly one in x or in y, never in both, which rules
    // out diagonal steps.
    for (uint32_t i = 1; i < path.size(); ++i)
        EXPECT_EQ(std::abs(path[i].x - path[i - 1].x) + std::abs(path[i].y - path[i - 1].y), 1);

    // A cell of cost 5 in the way is walked around when the detour is cheaper.
    grid.setCost(5, 2, 5);
    // Smoothing is on here, so the path lists only the cells kept after straightening; the loop
    // checks that none of them is the costly cell.
    ASSERT_TRUE(grid.findPath(2, 2, 9, 2, path, true));
    for (const GridCell& cell : path)
        EXPECT_NE(cell, (GridCell{5, 2}));
}

TEST(WalkGridTest, OnAnEmptyGridASmoothPathIsItsTwoEnds) {
    WalkGrid grid;
    const struct {
        GridCell from, to;
    } cases[] = {{{0, 0}, {51, 38}}, {{5, 30}, {40, 2}}, {{10, 10}, {11, 10}}, {{0, 20}, {51, 21}}};
    for (const auto& c : cases) {
        array<GridCell> path;
        ASSERT_TRUE(grid.findPath(c.from.x, c.from.y, c.to.x, c.to.y, path, true));
        EXPECT_EQ(toVector(path), (std::vector<GridCell>{c.to, c.from}));
    }
}

TEST(WalkGridTest, AWallIsCrossedOnlyWhenGoingAroundCostsMore) {
    WalkGrid grid;
    // A 20 by 20 grid keeps the way around the wall short.
    ASSERT_TRUE(grid.resize(20, 20));
    // A wall at x = 10 with a gap at the top row.
    for (int32_t y = 1; y < 20; ++y)
        grid.setCost(10, y, 255);
    array<GridCell> path;
    // With the top row open, the path goes around through (10, 0) rather than through any cell of
    // cost 255.
    ASSERT_TRUE(grid.findPath(5, 10, 15, 10, path, false));
    for (const GridCell& cell : path)
        EXPECT_NE(grid.getCost(cell.x, cell.y), 255);
    // The last entry is the start cell, because paths run from the goal to the start.
    EXPECT_EQ(path[path.size() - 1], (GridCell{5, 10}));

    // Closed wall: the only way crosses it once.
    grid.setCost(10, 0, 255);
    ASSERT_TRUE(grid.findPath(5, 10, 15, 10, path, false));
    int32_t crossed = 0;
    for (const GridCell& cell : path)
        crossed += grid.getCost(cell.x, cell.y) == 255 ? 1 : 0;
    // With every cell of column 10 at 255 there is no way around, yet a path must still be found,
    // and it must cross the wall exactly once.
    EXPECT_EQ(crossed, 1);
}

TEST(WalkGridTest, StraighteningStopsAtCostlyCellsAndKeepsBothEnds) {
    WalkGrid grid;
    ASSERT_TRUE(grid.resize(20, 20));
    // A short block of cost 11 between start and goal: the line through it is blocked, cells
    // of cost 10 do not block.
    for (int32_t y = 5; y <= 12; ++y)
        grid.setCost(10, y, 11);
    for (int32_t y = 13; y <= 14; ++y)
        grid.setCost(10, y, 10);
    array<GridCell> path;
    // From (2, 8) to (18, 8), the straight row meets column 10 at row 8, inside the cost-11 block,
    // so the smoothed path needs at least one corner and has more than two entries.
    ASSERT_TRUE(grid.findPath(2, 8, 18, 8, path, true));
    EXPECT_EQ(path[0], (GridCell{18, 8}));
    EXPECT_EQ(path[path.size() - 1], (GridCell{2, 8}));
    EXPECT_GT(path.size(), 2u);
    // Each remaining straight stretch is clear of cells above 10.
    for (uint32_t i = 1; i < path.size(); ++i) {
        const GridCell& a = path[i - 1];
        const GridCell& b = path[i];
        // Samples each stretch as many times as its longer axis is long, so each column or row
        // along it is visited once: from (2, 8) to (6, 10) that is 4 steps.
        const int32_t steps = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y));
        for (int32_t s = 0; s <= steps; ++s) {
            const float t = steps == 0 ? 0.0f : static_cast<float>(s) / static_cast<float>(steps);
            // Rounds by adding 0.5 and truncating. For the stretch above, s = 1 gives t = 0.25,
            // then x = 2 + 1 + 0.5, truncated to 3, and y = 8 + 0.5 + 0.5, truncated to 9.
            const int32_t x = static_cast<int32_t>(static_cast<float>(a.x) +
                                                   t * static_cast<float>(b.x - a.x) + 0.5f);
            const int32_t y = static_cast<int32_t>(static_cast<float>(a.y) +
                                                   t * static_cast<float>(b.y - a.y) + 0.5f);
            EXPECT_LE(grid.getCost(x, y), 11) << x << "," << y;
        }
    }
}

TEST(WalkGridTest, PointsRunFromTheExactGoalBackToTheExactStart) {
    WalkGrid grid;
    ASSERT_TRUE(grid.resize(20, 20));
    // Column 10 at cost 200 for rows 0 to 14 leaves an opening only at rows 15 to 19, so the path
    // from (33, 47) in cell (1, 2) to (351, 22) in cell (17, 1) has to bend.
    for (int32_t y = 0; y < 15; ++y)
        grid.setCost(10, y, 200);
    array<vector2d> points;
    grid.pathToPoints(vector2d(33.0f, 47.0f), vector2d(351.0f, 22.0f), points, true);
    ASSERT_GE(points.size(), 3u);
    // The first and last points are the exact world positions passed in, not their cell centres.
    EXPECT_EQ(points[0], vector2d(351.0f, 22.0f));
    EXPECT_EQ(points[points.size() - 1], vector2d(33.0f, 47.0f));
    // The points between are cell centres.
    for (uint32_t i = 1; i + 1 < points.size(); ++i) {
        // A cell centre is cell * 20 + 10, so subtracting 10 leaves a multiple of 20: cell 3 gives
        // 70, and 70 - 10 = 60.
        EXPECT_FLOAT_EQ(std::fmod(points[i].x - 10.0f, 20.0f), 0.0f);
        EXPECT_FLOAT_EQ(std::fmod(points[i].y - 10.0f, 20.0f), 0.0f);
    }

    // Cell size 0: just the goal and the start.
    grid.setCellSize(0);
    points.clear();
    // The points were cleared just before, so the size check counts only this call's output.
    grid.pathToPoints(vector2d(1, 2), vector2d(3, 4), points, false);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0], vector2d(3, 4));
    EXPECT_EQ(points[1], vector2d(1, 2));
}

TEST(WalkGridTest, AreasAreStampedAtTheirOwnersCellsAndLaterOnesWin) {
    WalkGrid grid;
    const NameId pad("Pad");
    const NameId bar("Bar");
    // Each entry packs a cell offset from the owner's cell together with a cost; the pad gets
    // three entries and the bar one.
    grid.area(pad).push_back(packAreaEntry(0, 0, 40));
    grid.area(pad).push_back(packAreaEntry(-1, 2, 50));
    grid.area(pad).push_back(packAreaEntry(-128, 0, 60));  // off the grid
    grid.area(bar).push_back(packAreaEntry(1, 0, 70));
    array<AreaPlacement> placements;
    // Placements put an area's owner at a world point: 105 / 20 and 219 / 20 give (5, 10), and 85
    // / 20 and 200 / 20 give (4, 10).
    placements.push_back(AreaPlacement{vector2d(105.0f, 219.0f), pad});  // cell (5, 10)
    placements.push_back(AreaPlacement{vector2d(85.0f, 200.0f), bar});   // cell (4, 10)
    placements.push_back(AreaPlacement{vector2d(0.0f, 0.0f), NameId()});
    grid.stampAreas(placements);
    // The pad's (0, 0) entry writes 40 at (5, 10), then the bar at (4, 10) with offset (1, 0)
    // lands on the same cell with 70, so the later placement wins.
    EXPECT_EQ(grid.getCost(5, 10), 70);  // the bar's entry overwrites the pad's
    // The pad's offset (-1, 2) from (5, 10) gives (4, 12).
    EXPECT_EQ(grid.getCost(4, 12), 50);
    // Neither the -128 offset, which would land at column -123, nor the nameless placement writes
    // 60 or anything else into this cell.
    EXPECT_EQ(grid.getCost(0, 10), 0);
    // The accessors undo packAreaEntry, so a negative offset survives the round trip.
    EXPECT_EQ(areaEntryDx(packAreaEntry(-1, 2, 50)), -1);
    EXPECT_EQ(areaEntryDy(packAreaEntry(-1, 2, 50)), 2);
    EXPECT_EQ(areaEntryCost(packAreaEntry(-1, 2, 50)), 50);

    // Stamping again starts from clear cells.
    grid.stampAreas(array<AreaPlacement>());
    EXPECT_EQ(grid.getCost(5, 10), 0);
}

TEST(WalkGridTest, ThePaintBrushSetsAndErasesCellsOfAnArea) {
    WalkGrid grid;
    const NameId pad("Pad");
    // The brush takes the owner's world point and the painted point. Here 125 / 20 = 6 against 100
    // / 20 = 5 gives dx 1, and 85 / 20 = 4 against 5 gives dy -1; painting stores cost 255.
    grid.paintArea(pad, vector2d(100, 100), vector2d(125, 85), false);
    ASSERT_NE(grid.findArea(pad), nullptr);
    ASSERT_EQ(grid.findArea(pad)->size(), 1u);
    EXPECT_EQ((*grid.findArea(pad))[0], packAreaEntry(1, -1, 255));
    // Painting an offset that is already painted adds no second entry.
    grid.paintArea(pad, vector2d(100, 100), vector2d(125, 85), false);
    EXPECT_EQ(grid.findArea(pad)->size(), 1u);
    grid.paintArea(pad, vector2d(100, 100), vector2d(100, 100), true);  // nothing there
    EXPECT_EQ(grid.findArea(pad)->size(), 1u);
    // Erasing the painted offset removes its entry, leaving the area present but empty.
    grid.paintArea(pad, vector2d(100, 100), vector2d(125, 85), true);
    EXPECT_TRUE(grid.findArea(pad)->empty());
}

TEST(WalkGridTest, WritingAndReadingKeepsEverythingButTheCells) {
    WalkGrid grid;
    // Width, height, cell size, extra cells and areas are all away from the defaults, so each
    // value read back proves it came from the written bytes.
    ASSERT_TRUE(grid.resize(30, 24));
    grid.setCellSize(32);
    array<int32_t> extra;
    extra.push_back(7);
    extra.push_back(-3);
    grid.setExtraCells(extra);
    grid.area(NameId("DancePad1")).push_back(packAreaEntry(-2, 1, 255));
    grid.area(NameId("DancePad1")).push_back(packAreaEntry(3, -4, 9));
    grid.area(NameId("Bar")).push_back(packAreaEntry(0, 0, 1));
    // Set only to show that the cell costs are not part of the written data.
    grid.setCost(1, 1, 99);
    const array<uint8_t> bytes = grid.write();

    WalkGrid read;
    ASSERT_TRUE(read.read(bytes.data(), bytes.size()));
    EXPECT_EQ(read.getCellSize(), 32);
    EXPECT_EQ(read.getWidth(), 30);
    EXPECT_EQ(read.getHeight(), 24);
    ASSERT_EQ(read.getExtraCells().size(), 2u);
    EXPECT_EQ(read.getExtraCells()[1], -3);
    ASSERT_EQ(read.getAreas().size(), 2u);
    const array<int32_t>* pad = read.findArea(NameId("DancePad1"));
    ASSERT_NE(pad, nullptr);
    ASSERT_EQ(pad->size(), 2u);
    EXPECT_EQ((*pad)[1], packAreaEntry(3, -4, 9));
    EXPECT_EQ(read.getCost(1, 1), 0);  // cells come only from the next stamping
}

// Each of these files is refused and leaves the 52 x 39 x 20 defaults.
TEST(WalkGridTest, BadFilesKeepTheDefaults) {
    // The layout, taken from the accepted file below: cell size, width, height, an extra-cell
    // count and that many values, an area count, then per area a name, an entry count and that
    // many entries. Each number is four bytes. Each case breaks one part: a zero or negative size,
    // a count larger than the bytes left, or bytes that run out in the middle of a field.
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"empty", Bytes()},
        {"short header", Bytes().i32(20).i32(10)},
        {"cell size 0", Bytes().i32(0).i32(10).i32(10).i32(0).i32(0)},
        {"negative cell size", Bytes().i32(-20).i32(10).i32(10).i32(0).i32(0)},
        {"width 0", Bytes().i32(20).i32(0).i32(10).i32(0).i32(0)},
        {"width 1025", Bytes().i32(20).i32(1025).i32(10).i32(0).i32(0)},
        {"height -1", Bytes().i32(20).i32(10).i32(-1).i32(0).i32(0)},
        {"extra count past the end", Bytes().i32(20).i32(10).i32(10).i32(3).i32(1)},
        {"negative extra count", Bytes().i32(20).i32(10).i32(10).i32(-1).i32(0)},
        {"no area count", Bytes().i32(20).i32(10).i32(10).i32(0)},
        {"huge area count", Bytes().i32(20).i32(10).i32(10).i32(0).i32(0x7FFFFFFF)},
        {"name past the end", Bytes().i32(20).i32(10).i32(10).i32(0).i32(1).byte(40).i32(0)},
        {"second area missing", Bytes().i32(20).i32(10).i32(10).i32(0).i32(2).name("Pad").i32(0)},
        {"entries past the end",
         Bytes().i32(20).i32(10).i32(10).i32(0).i32(1).name("Pad").i32(2).i32(5)},
        {"negative entry count", Bytes().i32(20).i32(10).i32(10).i32(0).i32(1).name("Pad").i32(-2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WalkGrid grid;
        // The grid is made non-default first, 10 by 10 with an area named Old, so that isDefault
        // afterwards shows the refused read reset it rather than leaving it as it was.
        ASSERT_TRUE(grid.resize(10, 10));
        grid.area(NameId("Old")).push_back(1);
        const std::vector<uint8_t>& data = c.bytes.data;
        // An empty vector's data() may or may not be null, so null is passed explicitly together
        // with size 0.
        EXPECT_FALSE(grid.read(data.empty() ? nullptr : data.data(), data.size()));
        EXPECT_TRUE(isDefault(grid));
    }
    // A well formed file with trailing bytes is accepted.
    WalkGrid grid;
    Bytes good;
    // Cell size 16, 4 by 3 cells, no extras, and one area "A" with one entry, followed by an extra
    // value 99 past the last entry.
    good.i32(16).i32(4).i32(3).i32(0).i32(1).name("A").i32(1).i32(packAreaEntry(1, 1, 5)).i32(99);
    EXPECT_TRUE(grid.read(good.data.data(), good.data.size()));
    EXPECT_EQ(grid.getWidth(), 4);
}

TEST(WalkGridTest, SavedFilesLoadBackThroughTheFileSystem) {
    vyk::test::TempDir dir;
    WalkGrid grid;
    ASSERT_TRUE(grid.resize(40, 30));
    grid.area(NameId("Pad")).push_back(packAreaEntry(2, 2, 200));
    // save takes the file's full path while load takes only the folder, so the path is the wide
    // folder with the file name appended.
    const std::string folder = (dir.path() / "levels/setting1/").string();
    std::filesystem::create_directories(folder);
    // Converts the UTF-8 folder to the engine's wide string, with an explicit byte count.
    const vyk::stringw wideFolder =
        vyk::fromUtf8(folder.c_str(), static_cast<uint32_t>(folder.size()));
    vyk::stringw path(wideFolder);
    path.append(vyk::stringw(u"wgrid.bin"));
    ASSERT_TRUE(grid.save(path));
    // Saving again replaces the file and leaves no temporary beside it.
    ASSERT_TRUE(grid.save(path));
    size_t files = 0;
    // Counts every entry in the folder, whatever its kind.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1u);

    auto fileSystem = vyk::RefPtr<vyk::CLinuxFileSystem>::adopt(new vyk::CLinuxFileSystem());
    WalkGrid loaded;
    ASSERT_TRUE(loaded.load(fileSystem.get(), wideFolder));
    EXPECT_EQ(loaded.getWidth(), 40);
    ASSERT_NE(loaded.findArea(NameId("Pad")), nullptr);

    // A bad file there logs a line and leaves the defaults.
    std::ofstream(folder + "wgrid.bin", std::ios::binary) << std::string("\0\0\0\0", 4);
    // Captures the log from here on, so the message checked comes from the failed load below.
    vyk::test::LogFileCapture log;
    EXPECT_FALSE(loaded.load(fileSystem.get(), wideFolder));
    EXPECT_TRUE(isDefault(loaded));
    EXPECT_TRUE(log.contains("Bad walk grid"));

    // No file: false, defaults.
    vyk::stringw missing(wideFolder);
    missing.append(vyk::stringw(u"none/"));
    // The folder "none/" was never created, so load finds no file.
    EXPECT_FALSE(loaded.load(fileSystem.get(), missing));
    EXPECT_TRUE(isDefault(loaded));
}

}  // namespace
}  // namespace velmora
