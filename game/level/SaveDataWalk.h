#pragma once

#include "engine/io/XMLReader.h"
#include "game/level/SavedStateXml.h"

namespace velmora {

// The walk through a level save document shared by its checker and its reader: the reader
// stands on the root element; nodes are read one by one until the root's end tag, each element
// dispatched by its name. The containers hand their items to the visitor, which reads each item
// whole; any other element goes to value(). True when the root's end tag was reached (false:
// the document ends early).
//
// The visitor has: record(reader) and recordsEnd(), staff(reader), client(reader),
// appearLocation(reader), location(reader), value(reader).
template <class Visitor>
bool walkSaveData(vyk::CXMLReader* reader, Visitor& visitor) {
    if (reader->isEmptyElement()) return true;
    while (reader->read()) {
        if (isElementEnd(reader, u"SaveData")) return true;
        if (reader->getNodeType() != vyk::XmlNodeType::Element) continue;
        const vyk::stringw& name = reader->getNodeName();
        if (name.equalsChars(u"TrackedClients")) {
            forEachSavedObject(reader, u"TrackedClients", u"C", [&] { visitor.record(reader); });
            visitor.recordsEnd();
        } else if (name.equalsChars(u"Staff")) {
            forEachSavedObject(reader, u"Staff", u"Staff", [&] { visitor.staff(reader); });
        } else if (name.equalsChars(u"Clients")) {
            forEachSavedObject(reader, u"Clients", u"Client", [&] { visitor.client(reader); });
        } else if (name.equalsChars(u"ClientAppearLocations")) {
            forEachSavedObject(reader, u"ClientAppearLocations", u"Location",
                               [&] { visitor.appearLocation(reader); });
        } else if (name.equalsChars(u"Locations")) {
            forEachSavedObject(reader, u"Locations", u"Location",
                               [&] { visitor.location(reader); });
        } else {
            visitor.value(reader);
        }
    }
    return false;
}

// Moves the reader to the document's first element; false when it has none.
inline bool findRootElement(vyk::CXMLReader* reader) {
    while (reader->read())
        if (reader->getNodeType() == vyk::XmlNodeType::Element) return true;
    return false;
}

}  // namespace velmora
