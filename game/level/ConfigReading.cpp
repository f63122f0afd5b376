/*
 * Shared helpers for the configuration readers. They narrow wide attribute text, parse it into
 * names, int lists, flags and pairs, scan float lists, and format pairs and floats back into the
 * text those readers accept.
 */
#include "game/level/ConfigReading.h"

#include <cmath>
#include <cstdio>

#include "engine/core/NumberText.h"
#include "engine/core/TextHelpers.h"
#include "engine/io/XMLReader.h"

namespace velmora {

string narrowText(const stringw& text) {
    return string(text.c_str());
}

// Each character maps to one byte: for example u'é' (0xE9) becomes '?', while ASCII passes through
// unchanged.
string asciiText(const stringw& text) {
    string out;
    for (uint32_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        out.appendChar(c < 0x80 ? static_cast<char>(c) : '?');
    }
    return out;
}

// A linear scan of the attribute names. Unlike a value lookup, it tells a missing attribute apart
// from an empty one.
bool hasAttribute(const vyk::CXMLReader* reader, const char16_t* name) {
    const uint32_t count = reader->getAttributeCount();
    for (uint32_t i = 0; i < count; ++i) {
        if (reader->getAttributeName(i).equalsChars(name)) return true;
    }
    return false;
}

NameId readNameAttribute(const vyk::CXMLReader* reader, const char16_t* name) {
    return NameId(narrowText(reader->getAttributeValue(name)));
}

array<NameId> parseNameList(const string& text) {
    return vyk::splitNameIds(text, true);
}

array<NameId> readNameListAttribute(const vyk::CXMLReader* reader, const char16_t* name) {
    return parseNameList(narrowText(reader->getAttributeValue(name)));
}

array<int32_t> readIntListAttribute(const vyk::CXMLReader* reader, const char16_t* name) {
    return vyk::parseIntList(asciiText(reader->getAttributeValue(name)).c_str());
}

bool readFlagAttribute(const vyk::CXMLReader* reader, const char16_t* name) {
    return reader->getAttributeValue(name).equalsChars(u"1");
}

// Extra numbers are ignored: "5" gives {5, 0}, and "2;7;9" gives {2, 7}.
IntPair parseIntPair(const string& text) {
    const array<int32_t> numbers = vyk::parseIntList(text.c_str());
    IntPair pair;
    if (numbers.size() > 0) pair.first = numbers[0];
    if (numbers.size() > 1) pair.second = numbers[1];
    return pair;
}

IntPair readIntPairAttribute(const vyk::CXMLReader* reader, const char16_t* name) {
    return parseIntPair(asciiText(reader->getAttributeValue(name)));
}

// Any character that cannot start a number acts as a separator and is stepped over one at a time.
array<float> parseFloatList(const string& text) {
    array<float> numbers;
    const char* p = text.c_str();
    while (*p != 0) {
        if (*p == '-' || (*p >= '0' && *p <= '9')) {
            float value = 0.0f;
            const char* next = vyk::parseFloat(p, value);
            // A lone '-' may read nothing: step over it so that the walk always moves on.
            p = next > p ? next : p + 1;
            numbers.push_back(value);
        } else {
            ++p;
        }
    }
    return numbers;
}

stringw formatIntPair(int32_t first, int32_t second) {
    stringw text = stringw::fromInt(first);
    text.appendChar(u';');
    text.appendInt(second);
    return text;
}

// "%f" prints six decimals, and the zeros and point are trimmed: 0.5 → "0.500000" → "0.5", and 1 →
// "1.000000" → "1." → "1". Text without a point, such as "inf", is kept as it is.
stringw formatTrimmedFloat(float value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(value));
    string text(buffer);
    if (text.findChar('.') >= 0) {
        int32_t end = static_cast<int32_t>(text.size());
        while (end > 0 && text[static_cast<uint32_t>(end - 1)] == '0')
            --end;
        if (end > 0 && text[static_cast<uint32_t>(end - 1)] == '.') --end;
        text = text.subString(0, end);
    }
    return stringw(text.c_str());
}

// The bounds are checked before the cast, because casting an out-of-range double to int is
// undefined behaviour. For example, 3e9 gives INT32_MAX and -7.9 gives -7.
int32_t truncateToInt32(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return INT32_MAX;
    if (value <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(value);
}

bool isElement(const vyk::CXMLReader* reader, const char16_t* name) {
    return reader->getNodeType() == vyk::XmlNodeType::Element &&
           reader->getNodeName().equalsChars(name);
}

bool isElementEnd(const vyk::CXMLReader* reader, const char16_t* name) {
    return reader->getNodeType() == vyk::XmlNodeType::ElementEnd &&
           reader->getNodeName().equalsChars(name);
}

}  // namespace velmora
