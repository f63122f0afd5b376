/*
 * Implements an animator that sets a list of property values on its target in one step, not over
 * time. The values live in a PropertyCollection. setTarget, setProperties and loadXml each rebuild
 * m_propertyIndex, which maps each collection row to a slot in the target's property table, or -1
 * when there is none. reset writes the bound rows through that table. Elapsed time and duration
 * are both zero, and OnUpdate does nothing and returns false.
 */
#include "engine/scene/SetPropsAnimator.h"

#include "engine/io/XMLReader.h"
#include "engine/io/XMLWriter.h"
#include "engine/scene/PropertyTable.h"

namespace vyk {

SetProps::SetProps() : m_properties(RefPtr<PropertyCollection>::adopt(new PropertyCollection())) {
    // Ends at the first update of its manager.
    setUpdateInterval(1);
}

SetProps::~SetProps() = default;

const stringw& SetProps::getStaticClassName() {
    static const stringw name(u"SetProps");
    return name;
}

const stringw& SetProps::getTypeName() const {
    return getStaticClassName();
}

const stringw& SetProps::getClassName() const {
    return getStaticClassName();
}

int32_t SetProps::getTypeId() const {
    return kTypeId;
}

bool SetProps::isKindOf(int32_t id) const {
    // True only for its own id and the general animator id, so a check against any other animator
    // kind fails.
    return id == kTypeId || id == kAnimatorTypeIdBase;
}

void SetProps::setTarget(BaseNode* node) {
    CAnimator::setTarget(node);
    // The base sets the target first because the rows are bound against the new node's table.
    m_propertyIndex = bindPropertyRows(node, m_properties.get());
}

void SetProps::setProperties(const RefPtr<PropertyCollection>& properties) {
    // A null argument is replaced with a new empty collection instead of being kept.
    m_properties =
        properties ? properties : RefPtr<PropertyCollection>::adopt(new PropertyCollection());
    m_propertyIndex = bindPropertyRows(getTarget(), m_properties.get());
}

// The time argument is ignored, and with apply false nothing is written.
void SetProps::reset(float, bool apply) {
    BaseNode* target = getTarget();
    if (!apply || target == nullptr) return;
    const PropertyTable& table = target->getPropertyTable();
    for (uint32_t p = 0; p < m_propertyIndex.size(); ++p) {
        // Rows the target has no property for are bound to -1 and skipped. With rows [Alpha, Foo]
        // and a table without Foo, the index is [k, -1] and only Alpha is written.
        if (m_propertyIndex[p] == -1) continue;
        table.setAt(m_propertyIndex[p], target, m_properties->getAt(static_cast<int32_t>(p)));
    }
}

float SetProps::getElapsed() const {
    return 0.0f;
}

int32_t SetProps::getDuration() const {
    return 0;
}

bool SetProps::OnUpdate(int32_t) {
    return false;
}

bool SetProps::loadXml(CXMLReader* reader, SceneManager*, CContentManager* nameOwner,
                       const stringw& closingName) {
    if (reader == nullptr) return false;
    // The collection is replaced even for an empty element, so a reload never keeps old rows;
    // nameOwner goes to the new collection.
    m_properties = RefPtr<PropertyCollection>::adopt(new PropertyCollection(nameOwner));
    if (!reader->isEmptyElement()) {
        while (reader->read()) {
            const XmlNodeType type = reader->getNodeType();
            // Each child element becomes one row. Reading stops at the end tag named closingName,
            // which the caller supplies.
            if (type == XmlNodeType::ElementEnd && reader->getNodeName() == closingName) break;
            if (type == XmlNodeType::Element) m_properties->readItem(reader);
        }
    }
    m_propertyIndex = bindPropertyRows(getTarget(), m_properties.get());
    return true;
}

bool SetProps::saveXml(CXMLWriter* writer, SceneManager*, const stringw& elementName) const {
    if (writer == nullptr) return false;
    writeStartTag(writer, elementName, array<stringw>(), array<stringw>());
    // Rows are written only when there are any, so an empty set saves as a bare start and end tag.
    if (m_properties->getCount() > 0) m_properties->writeXml(writer, false, stringw(), false);
    writeEndTag(writer, elementName);
    return true;
}

CAnimator* SetProps::clone() const {
    auto* copy = new SetProps();
    copyBaseTo(*copy);
    // The copy gets the collection's clone, not a reference to this animator's collection.
    copy->m_properties = m_properties->clone();
    return copy;
}

}  // namespace vyk
