#pragma once

#include <cstdint>

#include "engine/core/NameRegistry.h"
#include "engine/core/String.h"
#include "engine/io/XMLWriter.h"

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

// <element Value="value"/> and a line break.
inline void writeValueElement(vyk::CXMLWriter* writer, const char16_t* element,
                              const vyk::stringw& value) {
    writer->writeElement(element, true, u"Value", value.c_str());
    writer->writeLineBreak();
}

}  // namespace velmora
