#pragma once

#include <cstdint>

#include "engine/content/PropertyData.h"
#include "engine/core/Array.h"
#include "engine/core/Color.h"
#include "engine/core/Map.h"
#include "engine/core/RefCounted.h"
#include "engine/core/String.h"
#include "engine/core/Vector.h"

namespace vyk {

class CAtlasTexture;
class CContentManager;
class CXMLReader;
class CXMLWriter;

// An ordered bag of named property values, read and written as one XML element whose children
// are the values' own elements. Values are shared, never changed in place: setters store new
// value objects. A name may occur more than once (through add); lookups by name find the newest.
class PropertyCollection : public IRefCounted {
public:
    // owner: the content manager through which values read from XML resolve content names;
    // not owned, may be null.
    explicit PropertyCollection(CContentManager* owner = nullptr);
    ~PropertyCollection() override;
    PropertyCollection(const PropertyCollection&) = delete;
    PropertyCollection& operator=(const PropertyCollection&) = delete;

    CContentManager* getOwner() const { return m_owner; }

    int32_t getCount() const;
    // The empty string / a null handle for an index outside the entries.
    const string& getNameAt(int32_t index) const;
    RefPtr<IPropertyData> getAt(int32_t index) const;
    // Replaces the entry's value; an index outside the entries changes nothing.
    void setAt(int32_t index, const RefPtr<IPropertyData>& value);

    // Index of the newest entry of that name, or -1.
    int32_t indexOf(const string& name) const;
    // A null handle when the name is missing (or holds no value).
    RefPtr<IPropertyData> getProperty(const string& name) const;
    // Replaces the value of the named entry, or adds an entry when the name is missing.
    void setProperty(const string& name, const RefPtr<IPropertyData>& value);
    // Appends an entry sharing the value, even when the name is present already.
    void add(const string& name, const RefPtr<IPropertyData>& value);
    void clear();

    // Same owner and names, every value cloned.
    RefPtr<PropertyCollection> clone() const;
    // Adds, sharing their values, the entries of other whose names are missing here.
    void addMissing(const PropertyCollection& other);

    // Starts from an empty collection and reads the element the reader stands on (named
    // elementName, "Properties" when empty; the name is checked only when checkElementName).
    // False without a reader or for a wrong element name.
    bool readXml(CXMLReader* reader, bool checkElementName, const stringw& elementName);
    // Every entry with a value, each followed by a line break; optionally the document header
    // and a wrapper element named elementName ("Properties" when empty). False without a writer.
    bool writeXml(CXMLWriter* writer, bool writeHeader, const stringw& elementName,
                  bool writeWrapper) const;
    // Reads one value element: its name is the type name, its attribute "Name" the entry's name.
    // The name is narrowed by narrowPropertyText. A nameless item is dropped; an unknown type
    // gives an entry without a value.
    void readItem(CXMLReader* reader);

    // Setters store a new value of the type; getters give the stored value when it is of their
    // type, else the default (0, false, 0.0, zero vectors and colours).
    void setInt(const string& name, int32_t value);
    int32_t getInt(const string& name) const;
    void setBool(const string& name, bool value);
    bool getBool(const string& name) const;
    void setFloat(const string& name, float value);
    float getFloat(const string& name) const;
    void setColor(const string& name, const color& value);
    color getColor(const string& name) const;
    void setVector2d(const string& name, const vector2d& value);
    vector2d getVector2d(const string& name) const;
    void setVector3d(const string& name, const vector3d& value);
    vector3d getVector3d(const string& name) const;
    void setString(const string& name, const string& value);
    // The text of whatever value is stored; empty when missing.
    string getString(const string& name) const;
    void setStringW(const string& name, const stringw& value);
    stringw getStringW(const string& name) const;
    void setStringWArray(const string& name, const array<stringw>& value);
    // A copy of the stored strings; empty when missing or of another type.
    array<stringw> getStringWArray(const string& name) const;
    // Atlas textures are video objects: these two are defined in engine/video
    // (PropertyDataAtlasTexture.cpp), so callers link vyk_video. getAtlasTexture gives null when
    // missing or of another type; no reference is added.
    void setAtlasTexture(const string& name, CAtlasTexture* texture);
    CAtlasTexture* getAtlasTexture(const string& name) const;

protected:
    // An item whose value does not read its text as it stands (readsTextWhole): a flag neither
    // "true" nor "false" (it reads as false), letters or a number past 32 bits where a whole
    // number belongs, "NaN" where a number does. Called once the value is stored. Profiles note
    // these; other collections keep the reading as it is.
    virtual void onUnreadableText(const string& name, const stringw& text,
                                  const RefPtr<IPropertyData>& value);

private:
    struct Entry {
        string name;
        RefPtr<IPropertyData> value;
    };

    bool isValidIndex(int32_t index) const;

    CContentManager* m_owner = nullptr;
    array<Entry*> m_entries;
    map<string, int32_t> m_nameIndex;
};

}  // namespace vyk
