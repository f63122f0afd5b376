#pragma once

#include <cstdint>

#include "engine/content/PropertyData.h"
#include "engine/core/Color.h"
#include "engine/core/NameRegistry.h"
#include "engine/core/Rect.h"
#include "engine/core/RefCounted.h"
#include "engine/core/String.h"
#include "engine/core/Vector.h"

namespace vyk {

// What the ten plain value classes share: the held value, the type's names and id, cloning and
// exact equality. Derived is the concrete class.
template <class Derived, class T, int32_t TypeId>
class TPropertyData : public IPropertyData {
public:
    using ValueType = T;
    static constexpr int32_t kTypeId = TypeId;

    TPropertyData() = default;
    explicit TPropertyData(const T& value) : m_value(value) {}

    const T& getValue() const { return m_value; }
    // Only for values not yet handed to a collection: stored values are shared and immutable.
    void setValue(const T& value) { m_value = value; }

    const stringw& getTypeName() const override { return getPropertyTypeName(TypeId); }
    const stringw& getClassName() const override { return getPropertyClassName(TypeId); }
    int32_t getTypeId() const override { return TypeId; }
    RefPtr<IPropertyData> clone() const override {
        return RefPtr<IPropertyData>::adopt(new Derived(m_value));
    }
    // The narrow text with each byte sign-extended.
    stringw toStringW() const override { return stringw(toString().c_str()); }
    bool equals(const IPropertyData& other) const override {
        const Derived* typed = asThisClass(other);
        return typed != nullptr && typed->m_value == m_value;
    }

    // The value as this class, or null when it is of another class.
    static const Derived* asThisClass(const IPropertyData& value) {
        return value.getTypeId() == TypeId ? static_cast<const Derived*>(&value) : nullptr;
    }
    static Derived* asThisClass(IPropertyData& value) {
        return value.getTypeId() == TypeId ? static_cast<Derived*>(&value) : nullptr;
    }

protected:
    T m_value{};
};

// Integer text; read like strtol in base 10 (leading blanks skipped, saturated to 32 bits).
class CPropertyDataInt : public TPropertyData<CPropertyDataInt, int32_t, kPropertyTypeInt> {
public:
    using TPropertyData::TPropertyData;

    string toString() const override;
    void fromString(const string& text) override;
    // from + trunc((to - from) * t).
    bool interpolate(const IPropertyData& to, IPropertyData& out, float t) const override;
    bool interpolateEased(const IPropertyData& to, IPropertyData& out, float t, int32_t curve,
                          float p1, float p2) const override;
};

// "true" or "false"; only the exact text "true" reads as true.
class CPropertyDataBool : public TPropertyData<CPropertyDataBool, bool, kPropertyTypeBool> {
public:
    using TPropertyData::TPropertyData;

    string toString() const override;
    void fromString(const string& text) override;
    // Steps to the target at t = 1 exactly; true only when out changed.
    bool interpolate(const IPropertyData& to, IPropertyData& out, float t) const override;
};

class CPropertyDataFloat : public TPropertyData<CPropertyDataFloat, float, kPropertyTypeFloat> {
public:
    using TPropertyData::TPropertyData;

    stringw toStringW() const override;
    string toString() const override;
    void fromString(const string& text) override;
    void fromStringW(const stringw& text) override;
    bool interpolate(const IPropertyData& to, IPropertyData& out, float t) const override;
    bool interpolateEased(const IPropertyData& to, IPropertyData& out, float t, int32_t curve,
                          float p1, float p2) const override;
};

// Eight lower-case hexadecimal digits, alpha first.
class CPropertyDataColor : public TPropertyData<CPropertyDataColor, color, kPropertyTypeColor> {
public:
    using TPropertyData::TPropertyData;

    stringw toStringW() const override;
    string toString() const override;
    void fromString(const string& text) override;
    void fromStringW(const stringw& text) override;
    // Per channel trunc(from * (1 - t) + to * t).
    bool interpolate(const IPropertyData& to, IPropertyData& out, float t) const override;
};

// "r;g;b;a".
class CPropertyDataColorf : public TPropertyData<CPropertyDataColorf, colorf, kPropertyTypeColorf> {
public:
    using TPropertyData::TPropertyData;

    string toString() const override;
    void fromString(const string& text) override;
    void fromStringW(const stringw& text) override;
    bool interpolate(const IPropertyData& to, IPropertyData& out, float t) const override;
};

// "x;y".
class CPropertyDataVector2d
    : public TPropertyData<CPropertyDataVector2d, vector2d, kPropertyTypeVector2d> {
public:
    using TPropertyData::TPropertyData;

    string toString() const override;
    void fromString(const string& text) override;
    void fromStringW(const stringw& text) override;
    bool interpolate(const IPropertyData& to, IPropertyData& out, float t) const override;
    // A curve outside the table gives false and leaves out unchanged.
    bool interpolateEased(const IPropertyData& to, IPropertyData& out, float t, int32_t curve,
                          float p1, float p2) const override;
};

// "x;y;z"; equal within the float tolerance.
class CPropertyDataVector3d
    : public TPropertyData<CPropertyDataVector3d, vector3d, kPropertyTypeVector3d> {
public:
    using TPropertyData::TPropertyData;

    string toString() const override;
    void fromString(const string& text) override;
    void fromStringW(const stringw& text) override;
    bool equals(const IPropertyData& other) const override;
    bool interpolate(const IPropertyData& to, IPropertyData& out, float t) const override;
    // A curve outside the table gives false and leaves out unchanged.
    bool interpolateEased(const IPropertyData& to, IPropertyData& out, float t, int32_t curve,
                          float p1, float p2) const override;
};

// "x1;y1;x2;y2".
class CPropertyDataRect : public TPropertyData<CPropertyDataRect, rectf, kPropertyTypeRect> {
public:
    using TPropertyData::TPropertyData;

    string toString() const override;
    void fromString(const string& text) override;
    void fromStringW(const stringw& text) override;
    bool interpolate(const IPropertyData& to, IPropertyData& out, float t) const override;
};

// Narrow text; wide text converts byte by byte (sign-extended out, low byte in).
class CPropertyDataString : public TPropertyData<CPropertyDataString, string, kPropertyTypeString> {
public:
    using TPropertyData::TPropertyData;

    string toString() const override;
    void fromString(const string& text) override;
    // Steps to the target once t reaches 1.
    bool interpolate(const IPropertyData& to, IPropertyData& out, float t) const override;
};

// Wide text; narrow text converts byte by byte (low byte out, sign-extended in).
class CPropertyDataStringW
    : public TPropertyData<CPropertyDataStringW, stringw, kPropertyTypeStringW> {
public:
    using TPropertyData::TPropertyData;

    stringw toStringW() const override;
    string toString() const override;
    void fromString(const string& text) override;
    void fromStringW(const stringw& text) override;
    // Steps to the target once t reaches 1.
    bool interpolate(const IPropertyData& to, IPropertyData& out, float t) const override;
};

// Handles to new values holding a copy of the argument.
RefPtr<IPropertyData> makeIntProperty(int32_t value);
RefPtr<IPropertyData> makeBoolProperty(bool value);
RefPtr<IPropertyData> makeFloatProperty(float value);
RefPtr<IPropertyData> makeColorProperty(const color& value);
RefPtr<IPropertyData> makeVector2dProperty(const vector2d& value);
RefPtr<IPropertyData> makeVector3dProperty(const vector3d& value);
RefPtr<IPropertyData> makeStringProperty(const string& value);
RefPtr<IPropertyData> makeStringWProperty(const stringw& value);
// A "string" value holding the name's text.
RefPtr<IPropertyData> makeStringPropertyFromNameId(NameId name);

// The text of any value; the empty text for a null handle.
string getPropertyString(const RefPtr<IPropertyData>& handle);
stringw getPropertyStringW(const RefPtr<IPropertyData>& handle);
NameId getPropertyNameId(const RefPtr<IPropertyData>& handle);

// The held value when the handle holds a value of class Value, else the zero value.
template <class Value>
typename Value::ValueType getPropertyValue(const RefPtr<IPropertyData>& handle) {
    if (handle && handle->isKindOf(Value::kTypeId)) {
        return static_cast<const Value*>(handle.get())->getValue();
    }
    return typename Value::ValueType{};
}
vector3d getPropertyVector3d(const RefPtr<IPropertyData>& handle);

// A handle to a clone, or a null handle for a null handle.
RefPtr<IPropertyData> clonePropertyData(const RefPtr<IPropertyData>& handle);
// False when any handle is null; else from's interpolate / interpolateEased.
bool lerpPropertyValue(const RefPtr<IPropertyData>& from, const RefPtr<IPropertyData>& to,
                       const RefPtr<IPropertyData>& out, float t);
bool easePropertyValue(const RefPtr<IPropertyData>& from, const RefPtr<IPropertyData>& to,
                       const RefPtr<IPropertyData>& out, float t, int32_t curve, float p1,
                       float p2);

// Whether a value of the type reads the text as it stands: a flag "true" or "false", a whole
// number an optional sign and digits within 32 bits, a number a finite one with nothing left
// over. Values of the other types read any text.
bool readsTextWhole(int32_t typeId, const stringw& text);

// n floats in any separators: before each number everything but "-" and the digits is skipped
// (so a leading "." is lost); numbers not found stay 0; text after the last one is ignored.
vector2d parseVector2d(const char* text);
vector2d parseVector2dW(const char16_t* text);
vector3d parseVector3d(const char* text);
vector3d parseVector3dW(const char16_t* text);
void parseFloatValues4(const char* text, float out[4]);
void parseFloatValues4W(const char16_t* text, float out[4]);

}  // namespace vyk
