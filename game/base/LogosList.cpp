/*
 * Reads the logo list from XML. Each Logo element gives an image, a display time, skip and stretch
 * flags and a background colour. Each MMLogo element gives an image, a position and a link.
 * Reading stops at the closing Logos tag or at the end of the reader, and any other element is
 * ignored.
 */
#include "game/base/LogosList.h"

#include <cstdlib>

#include "engine/io/XMLReader.h"

namespace velmora {

using namespace vyk;

namespace {

bool isHexDigit(char16_t c, uint32_t* value) {
    if (c >= u'0' && c <= u'9') {
        *value = static_cast<uint32_t>(c - u'0');
    } else if (c >= u'a' && c <= u'f') {
        *value = static_cast<uint32_t>(c - u'a' + 10);
    } else if (c >= u'A' && c <= u'F') {
        *value = static_cast<uint32_t>(c - u'A' + 10);
    } else {
        return false;
    }
    return true;
}

bool isTrue(const stringw& text) {
    return text.equalsChars(u"true");
}

}  // namespace

// Keeps only the low byte of each character, so only characters below 256 pass through unchanged.
string GLogosList::narrow(const stringw& text) {
    string out;
    for (uint32_t i = 0; i < text.size(); ++i)
        out.appendChar(static_cast<char>(text[i] & 0xFF));
    return out;
}

// Reads leading hex digits and stops at the first other character: "FF8000" gives 0xFF8000, an
// empty text gives 0, and a ninth digit gives all bits set.
uint32_t GLogosList::parseHexColor(const stringw& text) {
    uint32_t result = 0;
    uint32_t digits = 0;
    for (uint32_t i = 0; i < text.size(); ++i) {
        uint32_t digit = 0;
        if (!isHexDigit(text[i], &digit)) break;
        if (++digits > 8) return 0xFFFFFFFFu;
        result = (result << 4) | digit;
    }
    return result;
}

vector2d GLogosList::parsePosition(const stringw& text) {
    float values[2] = {0.0f, 0.0f};
    const string narrowText = narrow(text);
    const char* cursor = narrowText.c_str();
    for (float& value : values) {
        // Skips ahead to the next digit or minus sign: "(12, -3.5)" gives 12 and -3.5, and a
        // missing second number leaves it at 0.
        while (*cursor != '\0' && *cursor != '-' && (*cursor < '0' || *cursor > '9'))
            ++cursor;
        if (*cursor == '\0') break;
        char* end = nullptr;
        value = std::strtof(cursor, &end);
        // When strtof reads nothing, as with a lone '-', the cursor steps one character, so the
        // loop still advances.
        cursor = end != cursor ? end : cursor + 1;
    }
    return vector2d(values[0], values[1]);
}

void GLogosList::load(CXMLReader* reader) {
    if (reader == nullptr) return;
    while (reader->read()) {
        const XmlNodeType type = reader->getNodeType();
        const stringw& name = reader->getNodeName();
        if (type == XmlNodeType::ElementEnd && name.equalsChars(u"Logos")) return;
        if (type != XmlNodeType::Element) continue;
        if (name.equalsChars(u"Logo")) {
            LogoEntry entry;
            entry.image = narrow(reader->getAttributeValue(u"Image"));
            // A missing Time attribute gives 0.
            entry.timeMs = reader->getAttributeValueAsInt(u"Time", 0);
            // Only the exact text "true" sets a flag; "True" or "1" leave it false.
            entry.skippable = isTrue(reader->getAttributeValue(u"Skippable"));
            entry.stretched = isTrue(reader->getAttributeValue(u"Stretched"));
            entry.backgroundColor = color(parseHexColor(reader->getAttributeValue(u"BgColor")));
            logos.push_back(entry);
        } else if (name.equalsChars(u"MMLogo")) {
            MenuLogoEntry entry;
            entry.image = narrow(reader->getAttributeValue(u"Image"));
            entry.position = parsePosition(reader->getAttributeValue(u"Pos"));
            entry.url = narrow(reader->getAttributeValue(u"URL"));
            menuLogos.push_back(entry);
        }
    }
}

}  // namespace velmora
