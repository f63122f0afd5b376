#pragma once

#include <cstdint>

#include "engine/content/PropertyData.h"
#include "engine/core/Array.h"
#include "engine/core/RefCounted.h"
#include "engine/core/String.h"

namespace vyk {

// A list of wide strings. It has no text of its own: in files it is a "stringwArray" element
// holding one "stringw" element per string.
class CPropertyDataStringWArray : public IPropertyData {
public:
    static constexpr int32_t kTypeId = kPropertyTypeStringWArray;

    CPropertyDataStringWArray() = default;
    explicit CPropertyDataStringWArray(const array<stringw>& strings);
    ~CPropertyDataStringWArray() override;

    const array<stringw>& getValue() const { return m_strings; }
    // Only for values not yet handed to a collection.
    void setValue(const array<stringw>& strings) { m_strings = strings; }

    const stringw& getTypeName() const override;
    const stringw& getClassName() const override;
    int32_t getTypeId() const override { return kTypeId; }
    RefPtr<IPropertyData> clone() const override;

    // The empty text; reading text changes nothing.
    stringw toStringW() const override;
    string toString() const override;
    void fromString(const string& text) override;
    void fromStringW(const stringw& text) override;
    // Same count and the same strings in the same order.
    bool equals(const IPropertyData& other) const override;
    // From t = 1 on out gets a copy of the target's strings (true); before, false.
    bool interpolate(const IPropertyData& to, IPropertyData& out, float t) const override;

    // Reads the "stringw" children of the element the reader stands on (each gives the value
    // of its first attribute) up to the end tag "stringwArray"; other nodes are skipped.
    void readXml(CXMLReader* reader) override;
    // A "stringwArray" element with the attribute "Name", holding one empty "stringw" element
    // with the attribute "Value" per string, each on its own line.
    void writeXml(CXMLWriter* writer, const string& name) const override;

private:
    array<stringw> m_strings;
};

// A handle to a new value holding a copy of strings.
RefPtr<IPropertyData> makeStringWArrayProperty(const array<stringw>& strings);
// A copy of the strings of a "stringwArray" value; empty for any other value or a null handle.
array<stringw> getPropertyStringWArray(const RefPtr<IPropertyData>& handle);

}  // namespace vyk
