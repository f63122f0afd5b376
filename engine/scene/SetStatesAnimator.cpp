/*
 * Sets named states on a target node when reset with apply, either as the target's tree state or
 * on descendants found by name, and keeps no timed work of its own. Entries come from addEntry or
 * from State elements read by loadXml, which replaces the whole list. saveXml writes them back as
 * one State element each, with Name and Children attributes, and clone copies the base settings
 * and the entries.
 */
#include "engine/scene/SetStatesAnimator.h"

#include "engine/core/TextHelpers.h"
#include "engine/io/XMLReader.h"
#include "engine/io/XMLWriter.h"

namespace vyk {

SetStates::SetStates() {
    // Ends at the first update of its manager.
    setUpdateInterval(1);
}

SetStates::~SetStates() = default;

const stringw& SetStates::getStaticClassName() {
    static const stringw name(u"SetStates");
    return name;
}

const stringw& SetStates::getTypeName() const {
    return getStaticClassName();
}

const stringw& SetStates::getClassName() const {
    return getStaticClassName();
}

int32_t SetStates::getTypeId() const {
    return kTypeId;
}

bool SetStates::isKindOf(int32_t id) const {
    return id == kTypeId || id == kAnimatorTypeIdBase;
}

void SetStates::addEntry(NameId state, const array<NameId>& children) {
    m_entries.push_back(Entry{state, children});
}

void SetStates::reset(float, bool apply) {
    BaseNode* target = getTarget();
    if (!apply || target == nullptr) return;
    // Setting states runs handlers that may change this animator's entries or release it.
    const RefPtr<CAnimator> self = RefPtr<CAnimator>::share(this);
    const RefPtr<BaseNode> node = RefPtr<BaseNode>::share(target);
    // Walking a copy keeps the loop valid when those handlers add or clear entries partway
    // through; the two references keep animator and node alive until it ends.
    const array<Entry> entries(m_entries);
    for (const Entry& entry : entries) {
        // addEntry accepts an empty state, so it is filtered here as well as at load time.
        if (entry.state.isEmpty()) continue;
        if (entry.children.empty()) {
            node->setTreeState(entry.state, nullptr);
            continue;
        }
        for (const NameId& child : entry.children) {
            // A child name that matches nothing is skipped, and the entry's other children are
            // still set.
            if (BaseNode* found = node->findChild(child, -1))
                found->setState(entry.state, nullptr, NameId());
        }
    }
}

float SetStates::getElapsed() const {
    return 0.0f;
}

int32_t SetStates::getDuration() const {
    return 0;
}

// Always false: there is no progress to advance, and getElapsed and getDuration both report zero.
bool SetStates::OnUpdate(int32_t) {
    return false;
}

bool SetStates::loadXml(CXMLReader* reader, SceneManager*, CContentManager*,
                        const stringw& closingName) {
    if (reader == nullptr) return false;
    // Cleared first, so loading replaces the entries rather than appending to them; an empty
    // element leaves the list empty.
    m_entries.clear();
    if (reader->isEmptyElement()) return true;
    while (reader->read()) {
        const XmlNodeType type = reader->getNodeType();
        // Reading stops at the end tag named closingName; other elements, and State elements
        // without a Name, are passed over.
        if (type == XmlNodeType::ElementEnd && reader->getNodeName() == closingName) break;
        if (type != XmlNodeType::Element || !reader->getNodeName().equalsChars(u"State")) continue;
        const NameId state = nameIdFromWide(reader->getAttributeValue(u"Name"));
        if (state.isEmpty()) continue;
        // The Children attribute is split into names; an entry with no names is set as the
        // target's tree state in reset.
        addEntry(state, splitNameIds(string(reader->getAttributeValue(u"Children").c_str()), true));
    }
    return true;
}

bool SetStates::saveXml(CXMLWriter* writer, SceneManager*, const stringw& elementName) const {
    if (writer == nullptr) return false;
    writeStartTag(writer, elementName, array<stringw>(), array<stringw>());
    for (const Entry& entry : m_entries) {
        // Entries with an empty state are left out, as loadXml would drop them anyway.
        if (entry.state.isEmpty()) continue;
        const stringw name = wideFromNameId(entry.state);
        const stringw children = joinNameIds(entry.children);
        // Each entry becomes one self-closing State element, with its children joined into a
        // single attribute for loadXml to split again.
        writer->writeElement(u"State", true, u"Name", name.c_str(), u"Children", children.c_str());
        writer->writeLineBreak();
    }
    writeEndTag(writer, elementName);
    return true;
}

CAnimator* SetStates::clone() const {
    auto* copy = new SetStates();
    // The base settings are copied first, then the entry list is assigned.
    copyBaseTo(*copy);
    copy->m_entries = m_entries;
    return copy;
}

}  // namespace vyk
