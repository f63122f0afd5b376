#pragma once

#include <cstdint>

#include "engine/core/Array.h"
#include "engine/core/NameRegistry.h"
#include "engine/core/String.h"

#include "engine/io/XMLReader.h"

namespace velmora {

using vyk::array;
using vyk::NameId;
using vyk::string;
using vyk::stringw;

// Readers of the game's configuration documents share these rules: a name is the attribute's
// text cut to one byte per character and interned (missing: the empty name), name lists split at
// ';' with blank parts skipped, number lists pick every number out of the text.

// Keeps the low byte of each character (names and keys are 8-bit).
string narrowText(const stringw& text);
// Characters outside ASCII become '?', so that no wide character turns into a digit.
string asciiText(const stringw& text);

bool hasAttribute(const vyk::CXMLReader* reader, const char16_t* name);
NameId readNameAttribute(const vyk::CXMLReader* reader, const char16_t* name);
array<NameId> readNameListAttribute(const vyk::CXMLReader* reader, const char16_t* name);
array<int32_t> readIntListAttribute(const vyk::CXMLReader* reader, const char16_t* name);
// True exactly for the text "1".
bool readFlagAttribute(const vyk::CXMLReader* reader, const char16_t* name);

struct IntPair {
    int32_t first = 0;
    int32_t second = 0;
    bool operator==(const IntPair&) const = default;
};
// The first two numbers of the text; a missing number is 0.
IntPair readIntPairAttribute(const vyk::CXMLReader* reader, const char16_t* name);

array<NameId> parseNameList(const string& text);
// Every number of the text, each starting at '-' or a digit and read as a float.
array<float> parseFloatList(const string& text);
IntPair parseIntPair(const string& text);

// Two integers in decimal joined by ";" (the text a pair is read from).
stringw formatIntPair(int32_t first, int32_t second);
// Decimal text without trailing zeros and without a trailing point ("0.5", "1", "-2.25").
stringw formatTrimmedFloat(float value);

// Float to int truncated toward zero, saturating at the int range; NaN gives 0.
int32_t truncateToInt32(double value);

// The current node is the start of the element named name.
bool isElement(const vyk::CXMLReader* reader, const char16_t* name);
// The current node is the end tag of the element named name.
bool isElementEnd(const vyk::CXMLReader* reader, const char16_t* name);

// Walks the nodes below the element the reader stands on, calling onElement at every start tag
// however deep, until that element's end tag (or the end of the document). An empty element has
// none.
template <class OnElement>
void forEachChildElement(vyk::CXMLReader* reader, const char16_t* elementName,
                         OnElement onElement) {
    if (reader->isEmptyElement()) return;
    while (reader->read()) {
        if (isElementEnd(reader, elementName)) return;
        if (reader->getNodeType() == vyk::XmlNodeType::Element) onElement();
    }
}

}  // namespace velmora
