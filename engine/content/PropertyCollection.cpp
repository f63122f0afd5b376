/*
 * Stores named property values as an array of heap entries plus a name-to-index map: lookups by
 * name go through the map, while order and duplicates live in the array. add appends and points
 * the map at the new index, which is why a repeated name resolves to its newest entry. readXml
 * clears the collection and hands each child element to readItem, which asks the shared property
 * factory for a value of the element's type and lets that value read itself. writeXml asks each
 * value to write its own element, and the typed getters and setters all go through getProperty and
 * setProperty.
 */
#include "engine/content/PropertyCollection.h"

#include "engine/content/PropertyDataFactory.h"
#include "engine/content/PropertyDataStringWArray.h"
#include "engine/content/PropertyValues.h"
#include "engine/core/Logger.h"
#include "engine/io/XMLReader.h"
#include "engine/io/XMLWriter.h"

namespace vyk {

namespace {

// Nested "properties" values read recursively; files are outside input, so the depth is bounded
// well above anything written by hand or by the engine.
constexpr int32_t kMaxReadDepth = 32;
// Counts the readXml calls currently open. It is shared by every collection in the program, not
// kept per collection.
int32_t s_readDepth = 0;

// Raises the depth for one readXml call and lowers it when that call leaves by any return, so an
// early false still leaves the count balanced.
class ReadDepthGuard {
public:
    ReadDepthGuard() { ++s_readDepth; }
    ~ReadDepthGuard() { --s_readDepth; }
    ReadDepthGuard(const ReadDepthGuard&) = delete;
    ReadDepthGuard& operator=(const ReadDepthGuard&) = delete;

    // The guard counts itself, so the outermost collection sees 1 and level 33 is the first one
    // refused.
    bool tooDeep() const { return s_readDepth > kMaxReadDepth; }
};

// A function-local static, built on first use, so the default name exists whenever a reader or
// writer first asks for it.
const stringw& defaultElementName() {
    static const stringw kName(u"Properties");
    return kName;
}

// Shared body of the typed getters: it looks the name up and lets getPropertyValue turn the
// handle, which may be null, into a value of the requested type.
template <class Value>
typename Value::ValueType typedValue(const PropertyCollection& collection, const string& name) {
    return getPropertyValue<Value>(collection.getProperty(name));
}

}  // namespace

PropertyCollection::PropertyCollection(CContentManager* owner) : m_owner(owner) {}

// Entries are heap objects owned by the collection; clear deletes them, and their values are
// released through their handles.
PropertyCollection::~PropertyCollection() {
    clear();
}

int32_t PropertyCollection::getCount() const {
    return static_cast<int32_t>(m_entries.size());
}

bool PropertyCollection::isValidIndex(int32_t index) const {
    // Negatives are rejected before the unsigned cast, so the -1 from indexOf cannot wrap into a
    // large index that looks valid.
    return index >= 0 && static_cast<uint32_t>(index) < m_entries.size();
}

const string& PropertyCollection::getNameAt(int32_t index) const {
    return isValidIndex(index) ? m_entries[static_cast<uint32_t>(index)]->name : emptyString();
}

RefPtr<IPropertyData> PropertyCollection::getAt(int32_t index) const {
    return isValidIndex(index) ? m_entries[static_cast<uint32_t>(index)]->value
                               : RefPtr<IPropertyData>();
}

void PropertyCollection::setAt(int32_t index, const RefPtr<IPropertyData>& value) {
    if (isValidIndex(index)) m_entries[static_cast<uint32_t>(index)]->value = value;
}

int32_t PropertyCollection::indexOf(const string& name) const {
    const auto found = m_nameIndex.find(name);
    // The map holds one index per name, the one add stored last, so among duplicates of a name
    // this finds the newest entry.
    return found.atEnd() ? -1 : found.getValue();
}

RefPtr<IPropertyData> PropertyCollection::getProperty(const string& name) const {
    return getAt(indexOf(name));
}

void PropertyCollection::setProperty(const string& name, const RefPtr<IPropertyData>& value) {
    // Only the newest entry of a repeated name is replaced; older entries with the same name keep
    // their values.
    const int32_t index = indexOf(name);
    if (index >= 0) {
        setAt(index, value);
    } else {
        add(name, value);
    }
}

void PropertyCollection::add(const string& name, const RefPtr<IPropertyData>& value) {
    // The index push_back returns is stored for the name, overwriting any earlier one; e.g. adding
    // "x" at 0 and again at 3 leaves the map pointing at 3.
    const int32_t index = static_cast<int32_t>(m_entries.push_back(new Entry{name, value}));
    m_nameIndex[name] = index;
}

void PropertyCollection::clear() {
    for (Entry* entry : m_entries)
        delete entry;
    m_entries.clear();
    m_nameIndex.clear();
}

RefPtr<PropertyCollection> PropertyCollection::clone() const {
    auto copy = RefPtr<PropertyCollection>::adopt(new PropertyCollection(m_owner));
    for (const Entry* entry : m_entries) {
        copy->m_entries.push_back(new Entry{entry->name, clonePropertyData(entry->value)});
    }
    // Copying the map is enough because the copied entries keep the same order, so every index
    // still names the matching entry.
    copy->m_nameIndex = m_nameIndex;
    return copy;
}

void PropertyCollection::addMissing(const PropertyCollection& other) {
    // Entries added here do not change other's list, even when other is this collection.
    const uint32_t count = other.m_entries.size();
    for (uint32_t i = 0; i < count; ++i) {
        const Entry* entry = other.m_entries[i];
        // Values are shared, not cloned. When other holds a name twice, only its first entry is
        // added, because the second then finds the name present.
        if (indexOf(entry->name) == -1) add(entry->name, entry->value);
    }
}

bool PropertyCollection::readXml(CXMLReader* reader, bool checkElementName,
                                 const stringw& elementName) {
    if (reader == nullptr) return false;
    // The collection is cleared before the name check, so a reader on the wrong element still
    // leaves it empty.
    clear();
    const stringw& name = elementName.empty() ? defaultElementName() : elementName;
    if (checkElementName && !(reader->getNodeName() == name)) return false;
    // A self-closing element has no children or end tag to wait for, so it reads as an empty
    // collection.
    if (reader->isEmptyElement()) return true;

    const ReadDepthGuard depth;
    // This collection stays empty because it was cleared above; entries already read by the outer
    // collections are kept.
    if (depth.tooDeep()) {
        getLogger()->logNarrow("Property collections nested too deeply; skipping the rest",
                               kLogWarning);
        skipToElementEnd(reader);
        return false;
    }

    // Each child element becomes one item, and other node types are passed over. The loop stops at
    // the end tag with this element's name, or when the reader runs out, and both cases return
    // true.
    while (reader->read()) {
        const XmlNodeType type = reader->getNodeType();
        if (type == XmlNodeType::Element) {
            readItem(reader);
        } else if (type == XmlNodeType::ElementEnd && reader->getNodeName() == name) {
            break;
        }
    }
    return true;
}

void PropertyCollection::readItem(CXMLReader* reader) {
    if (reader == nullptr) return;
    // Copied first: a compound value reads on past its start tag, and the reader's attribute
    // texts go with it.
    const stringw itemName = reader->getAttributeValue(u"Name");
    RefPtr<IPropertyData> value;
    if (CPropertyDataFactory* factory = getPropertyDataFactory()) {
        value = factory->create(reader->getNodeName(), m_owner);
    }
    // The text of a plain value, copied for the same reason, to tell whether it read whole.
    const int32_t typeId = value ? value->getTypeId() : 0;
    const bool plain =
        typeId == kPropertyTypeBool || typeId == kPropertyTypeInt || typeId == kPropertyTypeFloat;
    const stringw text = plain ? reader->getAttributeValue(u"Value") : stringw();
    if (value) value->readXml(reader);
    const string name = narrowPropertyText(itemName);
    // A nameless item is dropped only after its value has read, so a compound value has already
    // consumed its children.
    if (name.empty()) return;
    add(name, value);
    // The hook runs after add, so an override finds the entry already stored under that name.
    if (plain && !readsTextWhole(typeId, text)) onUnreadableText(name, text, value);
}

// By default the value keeps whatever it read.
void PropertyCollection::onUnreadableText(const string&, const stringw&,
                                          const RefPtr<IPropertyData>&) {}

bool PropertyCollection::writeXml(CXMLWriter* writer, bool writeHeader, const stringw& elementName,
                                  bool writeWrapper) const {
    if (writer == nullptr) return false;
    if (writeHeader) writer->writeXMLHeader();
    const stringw& name = elementName.empty() ? defaultElementName() : elementName;
    if (writeWrapper) {
        writer->writeElement(name.c_str(), false);
        writer->writeLineBreak();
    }
    for (const Entry* entry : m_entries) {
        // Entries without a value, such as items of an unregistered type, are not written, so they
        // are gone after the next save.
        if (!entry->value) continue;
        entry->value->writeXml(writer, entry->name);
        writer->writeLineBreak();
    }
    if (writeWrapper) {
        writer->writeClosingTag(name.c_str());
        writer->writeLineBreak();
    }
    return true;
}

// Each setter builds a fresh value object, so a value already shared with another collection is
// left unchanged.
void PropertyCollection::setInt(const string& name, int32_t value) {
    setProperty(name, makeIntProperty(value));
}

int32_t PropertyCollection::getInt(const string& name) const {
    return typedValue<CPropertyDataInt>(*this, name);
}

void PropertyCollection::setBool(const string& name, bool value) {
    setProperty(name, makeBoolProperty(value));
}

bool PropertyCollection::getBool(const string& name) const {
    return typedValue<CPropertyDataBool>(*this, name);
}

void PropertyCollection::setFloat(const string& name, float value) {
    setProperty(name, makeFloatProperty(value));
}

float PropertyCollection::getFloat(const string& name) const {
    return typedValue<CPropertyDataFloat>(*this, name);
}

void PropertyCollection::setColor(const string& name, const color& value) {
    setProperty(name, makeColorProperty(value));
}

color PropertyCollection::getColor(const string& name) const {
    return typedValue<CPropertyDataColor>(*this, name);
}

void PropertyCollection::setVector2d(const string& name, const vector2d& value) {
    setProperty(name, makeVector2dProperty(value));
}

vector2d PropertyCollection::getVector2d(const string& name) const {
    return typedValue<CPropertyDataVector2d>(*this, name);
}

void PropertyCollection::setVector3d(const string& name, const vector3d& value) {
    setProperty(name, makeVector3dProperty(value));
}

vector3d PropertyCollection::getVector3d(const string& name) const {
    return typedValue<CPropertyDataVector3d>(*this, name);
}

void PropertyCollection::setString(const string& name, const string& value) {
    setProperty(name, makeStringProperty(value));
}

string PropertyCollection::getString(const string& name) const {
    return getPropertyString(getProperty(name));
}

void PropertyCollection::setStringW(const string& name, const stringw& value) {
    setProperty(name, makeStringWProperty(value));
}

stringw PropertyCollection::getStringW(const string& name) const {
    return getPropertyStringW(getProperty(name));
}

void PropertyCollection::setStringWArray(const string& name, const array<stringw>& value) {
    setProperty(name, makeStringWArrayProperty(value));
}

array<stringw> PropertyCollection::getStringWArray(const string& name) const {
    return getPropertyStringWArray(getProperty(name));
}

}  // namespace vyk
