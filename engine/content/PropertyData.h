#pragma once

#include <cstdint>

#include "engine/core/RefCounted.h"
#include "engine/core/String.h"

namespace vyk {

class CXMLReader;
class CXMLWriter;

// Type ids of the property value classes. They are fixed: files and key frames do not store
// them, but code tests them instead of comparing type names.
enum PropertyTypeId : int32_t {
    kPropertyTypeInt = 1,
    kPropertyTypeBool = 2,
    kPropertyTypeFloat = 3,
    kPropertyTypeColor = 4,
    kPropertyTypeColorf = 5,
    kPropertyTypeVector2d = 6,
    kPropertyTypeVector3d = 7,
    kPropertyTypeRect = 8,
    kPropertyTypeString = 9,
    kPropertyTypeStringW = 10,
    kPropertyTypeStringWArray = 11,
    kPropertyTypeProperties = 12,
    kPropertyTypeAtlasTexture = 13,
    kPropertyTypeFont = 14,
    kPropertyTypeSound = 15,
};
constexpr int32_t kPropertyTypeCount = 15;

// The type name ("int", "bool" ... "sound") and class name ("CPropertyDataInt" ...) of a type
// id; the empty string for an id outside 1 to 15. The strings live until exit.
const stringw& getPropertyTypeName(int32_t typeId);
const stringw& getPropertyClassName(int32_t typeId);

// Wide text as property names and narrow values take it: each character keeps its low byte, and
// the text ends before the first character whose low byte is zero (such a byte would end the text
// wherever it is used, writing included).
string narrowPropertyText(const stringw& text);

// One typed value. Values are shared through RefPtr; a value stored in a collection is never
// changed afterwards, so collections may share value objects.
class IPropertyData : public IRefCounted {
public:
    ~IPropertyData() override = default;

    virtual const stringw& getTypeName() const = 0;
    virtual const stringw& getClassName() const = 0;
    virtual int32_t getTypeId() const = 0;
    // True for the value's own type id and for 0; values have no type hierarchy.
    virtual bool isKindOf(int32_t typeId) const;
    // A new value of the same class holding a copy of this one.
    virtual RefPtr<IPropertyData> clone() const = 0;

    virtual stringw toStringW() const = 0;
    virtual string toString() const = 0;
    // Never fails: text that does not read gives the part that could be read, or zero.
    virtual void fromString(const string& text) = 0;
    // Reads the narrow text that narrowPropertyText makes of the wide one.
    virtual void fromStringW(const stringw& text);

    // other is expected to be of this class; a value of another class is never equal.
    virtual bool equals(const IPropertyData& other) const = 0;

    // Writes into out the value at position t between this value and to, shaped by the easing
    // curve numbered curve; p1 and p2 are passed through for curves that take parameters. This
    // default ignores the curve and interpolates linearly.
    virtual bool interpolateEased(const IPropertyData& to, IPropertyData& out, float t,
                                  int32_t curve, float p1, float p2) const;
    // Writes into out the value at t (0 gives this value, 1 gives to). to and out must be of
    // this class; false when out was not written (or, for stepping types, not changed).
    virtual bool interpolate(const IPropertyData& to, IPropertyData& out, float t) const = 0;
    // Called once for each pair of consecutive key frames before interpolating between them.
    virtual void prepareInterpolation(const IPropertyData& to);

    // Reads the value from the "Value" attribute of the element the reader stands on.
    virtual void readXml(CXMLReader* reader);
    // One empty element named by the type name with the attributes "Name" and "Value"; no line
    // break after it.
    virtual void writeXml(CXMLWriter* writer, const string& name) const;

protected:
    IPropertyData() = default;
};

}  // namespace vyk
