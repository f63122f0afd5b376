#pragma once

#include <cmath>
#include <cstdint>

#include "engine/core/NameRegistry.h"
#include "engine/core/String.h"
#include "engine/io/XMLReader.h"
#include "engine/io/XMLWriter.h"
#include "game/level/ConfigReading.h"

namespace velmora {

// Small writers shared by the level objects' saved-state elements.

inline vyk::stringw wideName(vyk::NameId name) {
    return vyk::stringw(name.getString().c_str());
}

inline vyk::stringw wideInt(int32_t value) {
    vyk::stringw text;
    text.appendInt(value);
    return text;
}

// Saved numbers beyond this size are not a level's: the checker refuses them, the readers clamp.
inline constexpr float kMaxSavedMagnitude = 1.0e9f;

// A float attribute of a saved element, kept finite and within the saved range (0 for NaN).
inline float readSavedFloat(const vyk::CXMLReader* reader, const char16_t* name) {
    const float value = reader->getAttributeValueAsFloat(name, 0.0f);
    if (std::isnan(value)) return 0.0f;
    if (value > kMaxSavedMagnitude) return kMaxSavedMagnitude;
    if (value < -kMaxSavedMagnitude) return -kMaxSavedMagnitude;
    return value;
}

// <element Value="value"/> and a line break.
inline void writeValueElement(vyk::CXMLWriter* writer, const char16_t* element,
                              const vyk::stringw& value) {
    writer->writeElement(element, true, u"Value", value.c_str());
    writer->writeLineBreak();
}

// Hands every element named item found directly in the container the reader stands on to onItem,
// which must read it up to and including its end tag; other elements are passed over whole. Ends
// at the container's end tag (or the end of the document). The level save's checker and its
// reader walk a document through this same loop, so both see the same elements.
template <class OnItem>
void forEachSavedObject(vyk::CXMLReader* reader, const char16_t* container, const char16_t* item,
                        OnItem onItem) {
    if (reader->isEmptyElement()) return;
    while (reader->read()) {
        if (isElementEnd(reader, container)) return;
        if (reader->getNodeType() != vyk::XmlNodeType::Element) continue;
        if (reader->getNodeName().equalsChars(item))
            onItem();
        else if (!reader->isEmptyElement())
            vyk::skipToElementEnd(reader);
    }
}

// Passes over the element the reader stands on, its end tag included.
inline void skipSavedElement(vyk::CXMLReader* reader) {
    if (!reader->isEmptyElement()) vyk::skipToElementEnd(reader);
}

}  // namespace velmora
