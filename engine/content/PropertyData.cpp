/*
 * Gives the shared behaviour of property values: name tables indexed by type id, the narrowing of
 * wide text, and default reading and writing of a value as one XML element. writeXml names the
 * element after the value's type and puts its text in the Value attribute, and readXml takes the
 * text back from that same attribute.
 */
#include "engine/content/PropertyData.h"

#include "engine/io/XMLReader.h"
#include "engine/io/XMLWriter.h"

namespace vyk {

const stringw& getPropertyTypeName(int32_t typeId) {
    // Slot 0 is the empty answer, and slots 1 to 15 follow the order of PropertyTypeId, so a new
    // type id needs its name at the same position here.
    static const stringw kNames[kPropertyTypeCount + 1] = {
        stringw(),
        stringw(u"int"),
        stringw(u"bool"),
        stringw(u"float"),
        stringw(u"color"),
        stringw(u"colorf"),
        stringw(u"vector2d"),
        stringw(u"vector3d"),
        stringw(u"rect"),
        stringw(u"string"),
        stringw(u"stringw"),
        stringw(u"stringwArray"),
        stringw(u"properties"),
        stringw(u"atlasTexture"),
        stringw(u"font"),
        stringw(u"sound"),
    };
    // Ids out of range, including 0 and negatives, get the empty slot.
    if (typeId < 1 || typeId > kPropertyTypeCount) return kNames[0];
    return kNames[typeId];
}

const stringw& getPropertyClassName(int32_t typeId) {
    static const stringw kNames[kPropertyTypeCount + 1] = {
        stringw(),
        stringw(u"CPropertyDataInt"),
        stringw(u"CPropertyDataBool"),
        stringw(u"CPropertyDataFloat"),
        stringw(u"CPropertyDataColor"),
        stringw(u"CPropertyDataColorf"),
        stringw(u"CPropertyDataVector2d"),
        stringw(u"CPropertyDataVector3d"),
        stringw(u"CPropertyDataRect"),
        stringw(u"CPropertyDataString"),
        stringw(u"CPropertyDataStringW"),
        stringw(u"CPropertyDataStringWArray"),
        stringw(u"CPropertyDataProperties"),
        stringw(u"CPropertyDataAtlasTexture"),
        stringw(u"CPropertyDataFont"),
        stringw(u"CPropertyDataSound"),
    };
    if (typeId < 1 || typeId > kPropertyTypeCount) return kNames[0];
    return kNames[typeId];
}

string narrowPropertyText(const stringw& text) {
    uint32_t length = 0;
    // Counts the characters before the first one whose low byte is zero; e.g. "ab", then U+0100,
    // then "c" gives a length of 2, so only "ab" is kept.
    while (length < text.size() && (text[length] & 0xFF) != 0)
        ++length;
    string narrow;
    narrow.assignFromWide(text.c_str(), static_cast<int32_t>(length));
    return narrow;
}

bool IPropertyData::isKindOf(int32_t typeId) const {
    // Type id 0 acts as a wildcard that every value matches.
    return typeId == 0 || typeId == getTypeId();
}

void IPropertyData::fromStringW(const stringw& text) {
    fromString(narrowPropertyText(text));
}

bool IPropertyData::interpolateEased(const IPropertyData& to, IPropertyData& out, float t,
                                     int32_t /*curve*/, float /*p1*/, float /*p2*/) const {
    return interpolate(to, out, t);
}

void IPropertyData::prepareInterpolation(const IPropertyData& /*to*/) {}

void IPropertyData::readXml(CXMLReader* reader) {
    if (reader == nullptr) return;
    fromStringW(reader->getAttributeValue(u"Value"));
}

void IPropertyData::writeXml(CXMLWriter* writer, const string& name) const {
    if (writer == nullptr) return;
    // The narrow name is widened because the writer takes wide attribute texts.
    const stringw wideName(name.c_str());
    const stringw value = toStringW();
    writer->writeElement(getTypeName().c_str(), true, u"Name", wideName.c_str(), u"Value",
                         value.c_str());
}

}  // namespace vyk
