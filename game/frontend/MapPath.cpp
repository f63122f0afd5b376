/*
 * Reads map paths from XML. MapPathSet::readXml walks the reader and creates one MapPath for each
 * "Path" element, handing it the reader while it stands on that element. The path reads its ID,
 * Time pair, semicolon-separated Objects list and Bi flag from attributes. It then consumes the
 * "p" children up to its own end tag, so the set's loop resumes after it. The public parseIntPairW
 * and parseFloatPairW share the lenient number scan of scanFloats. The set holds its paths through
 * manual grab and drop calls.
 */
#include "game/frontend/MapPath.h"

#include <cmath>

#include "engine/core/NumberText.h"
#include "engine/io/XMLReader.h"

namespace velmora {

using namespace vyk;

namespace {

bool startsNumber(char16_t c) {
    return c == u'-' || (c >= u'0' && c <= u'9');
}

// Fills up to count floats from the numbers of the text; the rest stay 0.
void scanFloats(const stringw& text, float* out, uint32_t count) {
    // Zeroing first leaves defined values when the text has fewer numbers than asked for, or none.
    for (uint32_t i = 0; i < count; ++i)
        out[i] = 0.0f;
    const char16_t* position = text.c_str();
    if (position == nullptr) return;
    uint32_t found = 0;
    // The scan stops at the terminator or once count numbers are taken. For example, in "10.7,-3"
    // the ',' is skipped, giving 10.7 and -3.
    while (*position != 0 && found < count) {
        if (!startsNumber(*position)) {
            ++position;
            continue;
        }
        float value = 0.0f;
        const char16_t* end = parseFloatW(position, value);
        // A lone '-' reads nothing; step over it so that the scan always moves on.
        position = (end == nullptr || end <= position) ? position + 1 : end;
        out[found++] = value;
    }
}

int32_t truncateToInt(float value) {
    // NaN compares unequal to itself and maps to 0. Values beyond the int32 range clamp to its
    // limits before the cast.
    if (!(value == value)) return 0;
    if (value >= 2147483647.0f) return 2147483647;
    if (value <= -2147483648.0f) return -2147483647 - 1;
    return static_cast<int32_t>(value);
}

bool isElementNamed(const CXMLReader* reader, XmlNodeType type, const char16_t* name) {
    return reader->getNodeType() == type && reader->getNodeName().equalsChars(name);
}

}  // namespace

void parseIntPairW(const stringw& text, int32_t& first, int32_t& second) {
    float values[2];
    scanFloats(text, values, 2);
    first = truncateToInt(values[0]);
    second = truncateToInt(values[1]);
}

void parseFloatPairW(const stringw& text, float& first, float& second) {
    float values[2];
    scanFloats(text, values, 2);
    first = values[0];
    second = values[1];
}

void MapPath::readXml(CXMLReader* reader) {
    if (reader == nullptr) return;
    const stringw& id = reader->getAttributeValue(u"ID");
    // A missing or empty ID attribute gives a default-constructed NameId.
    ID = id.empty() ? NameId() : NameId(string::fromWide(id.c_str()));
    parseIntPairW(reader->getAttributeValue(u"Time"), Time[0], Time[1]);

    Objects.clear();
    const stringw& objects = reader->getAttributeValue(u"Objects");
    // Objects is split on ';'. The loop runs while start <= length, so the piece after the last
    // ';', or the whole text when there is none, is also taken. Pieces are trimmed and empty ones
    // dropped: "a; ;b;" gives a and b.
    int32_t start = 0;
    const auto length = static_cast<int32_t>(objects.size());
    while (start <= length) {
        int32_t end = start;
        while (end < length && objects[static_cast<uint32_t>(end)] != u';')
            ++end;
        stringw part = objects.subString(start, end - start);
        part.trim();
        if (!part.empty()) Objects.push_back(NameId(string::fromWide(part.c_str())));
        start = end + 1;
    }
    // Only the value 1 sets Bi; an absent attribute or any other number reads false.
    Bi = reader->getAttributeValueAsInt(u"Bi", 0) == 1;

    // A self-closing Path reports no end tag: reading on would take the next paths' points.
    if (reader->isEmptyElement()) return;
    while (reader->read()) {
        if (isElementNamed(reader, XmlNodeType::Element, u"p")) {
            MapPathPoint point;
            // The "p" attribute holds the x,y pair; d1 and d2 default to 0 and s defaults to 1.
            parseFloatPairW(reader->getAttributeValue(u"p"), point.x, point.y);
            point.d1 = reader->getAttributeValueAsFloat(u"d1", 0.0f);
            point.d2 = reader->getAttributeValueAsFloat(u"d2", 0.0f);
            point.s = reader->getAttributeValueAsFloat(u"s", 1.0f);
            points.push_back(point);
        } else if (isElementNamed(reader, XmlNodeType::ElementEnd, u"Path")) {
            return;
        }
    }
}

MapPathSet::~MapPathSet() {
    clear();
}

void MapPathSet::readXml(CXMLReader* reader) {
    clear();
    if (reader == nullptr) return;
    while (reader->read()) {
        if (isElementNamed(reader, XmlNodeType::Element, u"Path")) {
            // adopt takes over the reference from new, and addPath grabs its own, so the path
            // outlives this RefPtr.
            const RefPtr<MapPath> path = RefPtr<MapPath>::adopt(new MapPath());
            // The path consumes its children and its end tag, so this loop next sees the element
            // after it.
            path->readXml(reader);
            addPath(path.get());
        } else if (isElementNamed(reader, XmlNodeType::ElementEnd, u"Paths")) {
            return;
        }
    }
}

MapPath* MapPathSet::getPath(uint32_t i) const {
    return i < m_paths.size() ? m_paths[i] : nullptr;
}

void MapPathSet::clear() {
    // Drops each reference taken in addPath before emptying the list; the destructor relies on
    // this to release every path.
    for (MapPath* path : m_paths)
        path->drop();
    m_paths.clear();
}

void MapPathSet::addPath(MapPath* path) {
    // Null is ignored, so getPath returns null only for an index out of range.
    if (path == nullptr) return;
    path->grab();
    m_paths.push_back(path);
}

}  // namespace velmora
