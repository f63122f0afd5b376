/*
 * Implements the base animator: type identity, registration with a timer manager, reporting the
 * end of a run to the owning node state, and the XML helpers that subclasses call from their
 * saveXml and loadXml. start registers with the updater and marks the animator running. stop
 * unregisters and, with notify, calls notifyFinished, which clears the running flag and sends an
 * animator-finished event to the owner state only when that state listens to node events. The free
 * helpers bind a property collection's keys to table rows and convert between NameId and wide
 * text.
 */
#include "engine/scene/Animator.h"

#include "engine/content/PropertyCollection.h"
#include "engine/core/NodeEvents.h"
#include "engine/device/TimerManager.h"
#include "engine/io/XMLReader.h"
#include "engine/io/XMLWriter.h"
#include "engine/scene/NodeState.h"
#include "engine/scene/PropertyTable.h"

namespace vyk {

CAnimator::CAnimator() {
    // Every animator starts with the timer period kDefaultPeriod (20); subclasses may change it
    // after construction.
    setUpdateInterval(kDefaultPeriod);
}

CAnimator::~CAnimator() = default;

const stringw& CAnimator::getStaticClassName() {
    static const stringw name(u"Base");
    return name;
}

const stringw& CAnimator::getTypeName() const {
    return getStaticClassName();
}

const stringw& CAnimator::getClassName() const {
    return getStaticClassName();
}

int32_t CAnimator::getTypeId() const {
    return kTypeId;
}

bool CAnimator::isKindOf(int32_t id) const {
    // Uses the virtual getTypeId, so a subclass that only overrides getTypeId is a kind of its own
    // id and of 0 without overriding this.
    return id == getTypeId() || id == kAnimatorTypeIdBase;
}

void CAnimator::setTarget(BaseNode* node) {
    m_target = node;
}

bool CAnimator::start(CTimerManager* updater) {
    setUpdater(updater);
    m_running = true;
    return true;
}

void CAnimator::stop(bool, bool notify) {
    // The base ignores jumpToEnd; setUpdater(nullptr) takes the animator off its timer manager.
    setUpdater(nullptr);
    if (notify) notifyFinished(0, false);
}

bool CAnimator::OnUpdate(int32_t) {
    return false;
}

const PropertyTable& CAnimator::getPropertyTable() const {
    return getEmptyPropertyTable();
}

void CAnimator::saveProperties(PropertyCollection*) const {}

void CAnimator::loadProperties(PropertyCollection*) {}

void CAnimator::notifyFinished(int32_t time, bool looped) {
    m_running = false;
    // The running flag is already cleared when this returns early, so a finished animator reads as
    // stopped even with no owner state.
    if (m_ownerState == nullptr || (m_ownerState->getEventMask() & kEventCategoryNode) == 0) return;
    // The state's handler may restart or release this animator; the event must not outlive it.
    const RefPtr<CAnimator> self = RefPtr<CAnimator>::share(this);
    // adopt takes the only reference made by new, so the event is freed when this scope ends,
    // after the handler has returned.
    const RefPtr<CEventAnimatorFinished> event =
        RefPtr<CEventAnimatorFinished>::adopt(new CEventAnimatorFinished(this, time, looped));
    m_ownerState->onEvent(event.get());
}

void CAnimator::writeStartTag(CXMLWriter* writer, const stringw& elementName,
                              const array<stringw>& extraNames,
                              const array<stringw>& extraValues) const {
    array<stringw> names;
    array<stringw> values;
    names.push_back(stringw(u"Type"));
    values.push_back(getClassName());
    // An unnamed animator writes no Name attribute at all, rather than an empty one.
    if (!m_name.isEmpty()) {
        names.push_back(stringw(u"Name"));
        values.push_back(wideFromNameId(m_name));
    }
    // Extras pair up by index and the shorter array bounds the count: three names with two values
    // give two attributes.
    for (uint32_t k = 0; k < extraNames.size() && k < extraValues.size(); ++k) {
        names.push_back(extraNames[k]);
        values.push_back(extraValues[k]);
    }
    writer->writeElement(elementName.c_str(), false, names, values);
    writer->writeLineBreak();
}

void CAnimator::writeEndTag(CXMLWriter* writer, const stringw& elementName) {
    writer->writeClosingTag(elementName.c_str());
    writer->writeLineBreak();
}

void CAnimator::skipToEndTag(CXMLReader* reader, const stringw& closingName) {
    // An empty element has no end tag, so reading on would consume the siblings that follow it.
    if (reader->isEmptyElement()) return;
    // Elements with other names are read past; if the input ends first, the loop stops without
    // finding the tag.
    while (reader->read()) {
        if (reader->getNodeType() == XmlNodeType::ElementEnd &&
            reader->getNodeName() == closingName)
            return;
    }
}

void CAnimator::copyBaseTo(CAnimator& copy) const {
    copy.m_name = m_name;
}

array<int32_t> bindPropertyRows(const BaseNode* node, const PropertyCollection* properties) {
    array<int32_t> rows;
    if (node == nullptr || properties == nullptr) return rows;
    const PropertyTable& table = node->getPropertyTable();
    // Row k of the result belongs to key k of the collection, so callers can index both with the
    // same number.
    for (int32_t k = 0; k < properties->getCount(); ++k)
        rows.push_back(table.indexOf(properties->getNameAt(k)));
    return rows;
}

NameId nameIdFromWide(const stringw& text) {
    return NameId(string(text.c_str()));
}

stringw wideFromNameId(NameId name) {
    return stringw(name.getString().c_str());
}

}  // namespace vyk
