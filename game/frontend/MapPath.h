#pragma once

#include <cstdint>

#include "engine/core/Array.h"
#include "engine/core/NameRegistry.h"
#include "engine/core/RefCounted.h"
#include "engine/core/String.h"

namespace vyk {
class CXMLReader;
}  // namespace vyk

namespace velmora {

// One corner of a map path. d1 and d2 bound a random sideways deviation (left and right of the
// travel direction), s is the mover's scale there; segmentLength caches the arc length of the car
// spline segment starting here (-1 until a car has measured the path).
struct MapPathPoint {
    float x = 0, y = 0, d1 = 0, d2 = 0, s = 1, segmentLength = -1;
};

// A polyline of the city map that a pedestrian, plane, scooter or car follows.
class MapPath : public vyk::IRefCounted {
public:
    vyk::NameId ID;
    vyk::array<MapPathPoint> points;
    int32_t Time[2] = {0, 0};
    vyk::array<vyk::NameId> Objects;
    bool Bi = false;

    // Reads the attributes of the Path element the reader stands on, then its "p" children up to
    // the Path's end tag (a self-closing Path has no points).
    void readXml(vyk::CXMLReader* reader);
};

// The paths of one map path file, in file order.
class MapPathSet : public vyk::IRefCounted {
public:
    ~MapPathSet() override;

    // Replaces the content with the Path elements that follow, up to the end of "Paths" or of
    // the input; other elements are skipped.
    void readXml(vyk::CXMLReader* reader);
    uint32_t getCount() const { return m_paths.size(); }
    // Null for an index out of range.
    MapPath* getPath(uint32_t i) const;
    void clear();

    // Takes a reference.
    void addPath(MapPath* path);

private:
    vyk::array<MapPath*> m_paths;
};

// The first two numbers of the text, each read as a float and truncated towards zero; a '-' or a
// digit starts a number, anything else is skipped; missing numbers are 0 ("10.7,-3" -> 10, -3).
void parseIntPairW(const vyk::stringw& text, int32_t& first, int32_t& second);

// The first two numbers of the text as floats, scanned as parseIntPairW does.
void parseFloatPairW(const vyk::stringw& text, float& first, float& second);

}  // namespace velmora
