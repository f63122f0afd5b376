// wgridmake: builds a level's wgrid.bin from a readable walk grid source.
//
//   wgridmake <source.txt> <wgrid.bin>
//
// The source is a text file of lines ('#' starts a comment):
//   cell 20                 side of a cell in level pixels
//   grid 52 39              columns and rows
//   extra 1 2 3             extra cell values, kept as they are (any number of such lines)
//   area DancePad1          a walk area, named after the location that owns it, drawn as a
//   ..##..                  mask: one text row per grid row, '@' the owner's own cell (cost
//   .#@@#.                  255), 'o' the owner's cell without an entry, '#' cost 255, '+' 128,
//   end                     '-' 40, '1'..'9' that many tens, '.' or ' ' nothing
// Every area needs exactly one owner mark; offsets must fit in -128..127.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Utf.h"
#include "engine/device/Device.h"
#include "game/level/WalkGrid.h"

namespace {

// Exit codes: 0 on success, 1 for a parse or write failure, and 2 for a wrong argument count.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// One costed mask cell. row counts from the first mask line below "area", and column is the
// character index in that line.
struct Mark {
    int row = 0;
    int column = 0;
    int cost = 0;
};

// line is the line number of the area keyword. It is used for messages and to number mask rows. An
// ownerRow of -1 means no owner mark has been seen yet.
struct Area {
    std::string name;
    int line = 0;
    std::vector<Mark> marks;
    int ownerRow = -1;
    int ownerColumn = -1;
};

// Digits give tens, for example '3' gives 30. Unknown characters give -1, which parse reports as
// an unknown mark.
int costOf(char c) {
    switch (c) {
        case '#':
        case '@':
            return 255;
        case '+':
            return 128;
        case '-':
            return 40;
        default:
            break;
    }
    if (c >= '1' && c <= '9') return (c - '0') * 10;
    return -1;
}

bool fail(const std::string& source, int line, const std::string& message) {
    std::fprintf(stderr, "wgridmake: %s:%d: %s\n", source.c_str(), line, message.c_str());
    return false;
}

bool parse(const std::string& path, velmora::WalkGrid& grid) {
    std::ifstream in(path);
    if (!in) return fail(path, 0, "cannot open");
    int cell = 0;
    int width = 0;
    int height = 0;
    std::vector<int32_t> extra;
    std::vector<Area> areas;
    // Points into areas while a mask is being read. It stays valid because areas only grows when
    // no area is open.
    Area* open = nullptr;
    std::string text;
    int lineNumber = 0;
    while (std::getline(in, text)) {
        ++lineNumber;
        // Drops the carriage return of CRLF files, so that "end" still matches exactly.
        if (!text.empty() && text.back() == '\r') text.pop_back();
        // Inside an area every line is a mask row: '#' is cost 255 rather than a comment, and only
        // a line that is exactly "end" closes the area.
        if (open != nullptr) {
            if (text == "end") {
                if (open->ownerRow < 0) return fail(path, open->line, "area without owner mark");
                open = nullptr;
                continue;
            }
            const int row = lineNumber - open->line - 1;
            for (size_t column = 0; column < text.size(); ++column) {
                const char c = text[column];
                // '@' records the owner and then also adds a cost-255 mark. 'o' records the owner
                // but is skipped on the next line, so it adds no entry.
                if (c == '@' || c == 'o') {
                    if (open->ownerRow >= 0) return fail(path, lineNumber, "second owner mark");
                    open->ownerRow = row;
                    open->ownerColumn = static_cast<int>(column);
                }
                if (c == '.' || c == ' ' || c == 'o') continue;
                const int cost = costOf(c);
                if (cost < 0)
                    return fail(path, lineNumber, std::string("unknown mark '") + c + "'");
                open->marks.push_back(Mark{row, static_cast<int>(column), cost});
            }
            continue;
        }
        const size_t hash = text.find('#');
        if (hash != std::string::npos) text.erase(hash);
        std::istringstream words(text);
        std::string keyword;
        // Blank lines and comment-only lines are skipped.
        if (!(words >> keyword)) continue;
        if (keyword == "cell") {
            // A repeated cell or grid line overwrites the earlier value, while extra lines
            // accumulate.
            if (!(words >> cell) || cell <= 0) return fail(path, lineNumber, "bad cell size");
        } else if (keyword == "grid") {
            if (!(words >> width >> height) || width < 1 || height < 1 ||
                width > velmora::WalkGrid::kMaxSide || height > velmora::WalkGrid::kMaxSide)
                return fail(path, lineNumber, "bad grid size");
        } else if (keyword == "extra") {
            int32_t value = 0;
            // Reads integers until the first word that is not one. Anything after it on the line
            // is ignored.
            while (words >> value)
                extra.push_back(value);
        } else if (keyword == "area") {
            Area area;
            // Only the first word is the name. Later words on the line are ignored.
            if (!(words >> area.name) || area.name.size() > 255)
                return fail(path, lineNumber, "bad area name");
            area.line = lineNumber;
            areas.push_back(area);
            open = &areas.back();
        } else {
            return fail(path, lineNumber, "unknown keyword " + keyword);
        }
    }
    if (open != nullptr) return fail(path, open->line, "area without end");
    // Checking width is enough, because the grid line accepts only positive values for both width
    // and height.
    if (cell <= 0 || width <= 0) return fail(path, lineNumber, "cell and grid are required");

    // The grid is filled only after the whole source has parsed.
    grid.setCellSize(cell);
    grid.resize(width, height);
    vyk::array<int32_t> extraCells;
    for (int32_t value : extra)
        extraCells.push_back(value);
    grid.setExtraCells(extraCells);
    for (const Area& area : areas) {
        vyk::array<int32_t>& entries = grid.area(velmora::NameId(area.name.c_str()));
        for (const Mark& mark : area.marks) {
            // Offsets are relative to the owner cell. For example, owner at row 1, column 2 and a
            // mark at row 0, column 0 give dx -2 and dy -1.
            const int dx = mark.column - area.ownerColumn;
            const int dy = mark.row - area.ownerRow;
            if (dx < -128 || dx > 127 || dy < -128 || dy > 127)
                return fail(path, area.line, "area " + area.name + " reaches too far");
            // The offsets and cost are packed into one int32 entry.
            entries.push_back(velmora::packAreaEntry(dx, dy, mark.cost));
        }
    }
    return true;
}

int run(const std::string& source, const std::string& output) {
    velmora::WalkGrid grid;
    // Nothing is written unless the whole source parses.
    if (!parse(source, grid)) return kExitFailure;
    const vyk::stringw path = vyk::fromUtf8(output.c_str(), static_cast<uint32_t>(output.size()));
    if (!grid.save(path)) {
        std::fprintf(stderr, "wgridmake: cannot write %s\n", output.c_str());
        return kExitFailure;
    }
    // Prints a summary of the saved grid.
    std::printf("wgridmake: %u areas, %d x %d cells of %d into %s\n", grid.getAreas().size(),
                grid.getWidth(), grid.getHeight(), grid.getCellSize(), output.c_str());
    // A failed flush of stdout also counts as failure.
    return std::fflush(stdout) == 0 ? kExitOk : kExitFailure;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
        std::printf("usage: wgridmake <source.txt> <wgrid.bin>\n");
        return kExitOk;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: wgridmake <source.txt> <wgrid.bin>\n");
        return kExitUsage;
    }
    // shutdownEngine runs after run whether it succeeded or not, but not on the help or usage
    // paths.
    const int result = run(argv[1], argv[2]);
    vyk::shutdownEngine();
    return result;
}
