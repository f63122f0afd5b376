// BaseNode's scene-file element: reading with loadXml, writing with saveXml.

#include "engine/content/ContentManager.h"
#include "engine/content/ContentType.h"
#include "engine/content/PropertyCollection.h"
#include "engine/core/Logger.h"
#include "engine/core/RefCounted.h"
#include "engine/io/XMLReader.h"
#include "engine/io/XMLWriter.h"
#include "engine/scene/Animator.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/KeyFrameAnimator.h"
#include "engine/scene/NodeState.h"
#include "engine/scene/PropertyTable.h"
#include "engine/scene/SceneNodeProcessor.h"
#include "engine/scene/SetPropsAnimator.h"
#include "engine/scene/SetStatesAnimator.h"

namespace vyk {

namespace {

constexpr const char16_t* kSceneNodeElement = u"SceneNode";
constexpr const char16_t* kPropertiesElement = u"Properties";
constexpr const char16_t* kStatesElement = u"States";
constexpr const char16_t* kStateElement = u"State";
constexpr const char16_t* kUsesElement = u"Uses";
constexpr const char16_t* kAtlasCollectionElement = u"AtlasTextureCollection";

bool isElement(const CXMLReader* reader, const char16_t* name) {
    return reader->getNodeType() == XmlNodeType::Element && reader->getNodeName().equalsChars(name);
}

bool isElementEnd(const CXMLReader* reader, const char16_t* name) {
    return reader->getNodeType() == XmlNodeType::ElementEnd &&
           reader->getNodeName().equalsChars(name);
}

CContentManager* contentManagerOf(const BaseNode* node) {
    return node->getNameKey().getOwner();
}

// Names of states are 8-bit: the low byte of each character.
NameId readNameAttribute(const CXMLReader* reader, const char16_t* attribute) {
    return NameId(string(reader->getAttributeValue(attribute).c_str()));
}

RefPtr<PropertyCollection> readPropertyCollection(const BaseNode* node, CXMLReader* reader) {
    const RefPtr<PropertyCollection> collection =
        RefPtr<PropertyCollection>::adopt(new PropertyCollection(contentManagerOf(node)));
    collection->readXml(reader, true, stringw(kPropertiesElement));
    return collection;
}

// ---- what a copy costs --------------------------------------------------------------------------

uint64_t animatorWeight(const CAnimator* animator) {
    uint64_t weight = 1;
    if (const auto* keyFrame = dynamic_cast<const KeyFrame*>(animator)) {
        const PropertyCollection* properties = keyFrame->getProperties();
        const uint64_t values = properties != nullptr ? properties->getCount() : 0;
        weight += static_cast<uint64_t>(keyFrame->getFrameCount()) * (1 + values);
    } else if (const auto* setProps = dynamic_cast<const SetProps*>(animator)) {
        weight += setProps->getProperties()->getCount();
    } else if (const auto* setStates = dynamic_cast<const SetStates*>(animator)) {
        for (const SetStates::Entry& entry : setStates->getEntries())
            weight += 1 + entry.children.size();
    }
    return weight;
}

uint64_t stateWeight(const NodeState* state) {
    uint64_t weight = 1;
    for (uint32_t i = 0; i < state->getAnimatorCount(); ++i)
        weight += animatorWeight(state->getAnimator(i));
    for (uint32_t i = 0; i < state->getStartAnimatorCount(); ++i)
        weight += animatorWeight(state->getStartAnimator(i));
    for (uint32_t i = 0; i < state->getEndAnimatorCount(); ++i)
        weight += animatorWeight(state->getEndAnimator(i));
    return weight;
}

struct TreeMeasure {
    uint64_t weight = 0;
    int32_t height = 0;
};

// Walks with a list instead of recursion: a tree handed in from elsewhere may be deep.
TreeMeasure measureTree(const BaseNode* root) {
    struct Pending {
        const BaseNode* node;
        int32_t level;
    };
    TreeMeasure measure;
    array<Pending> pending;
    pending.push_back({root, 1});
    while (!pending.empty()) {
        const Pending current = pending[pending.size() - 1];
        pending.erase(pending.size() - 1);
        if (current.level > measure.height) measure.height = current.level;
        measure.weight += 1;
        for (const auto& entry : current.node->getStates())
            measure.weight += stateWeight(entry.value);
        for (const BaseNode* child : current.node->getChildren())
            pending.push_back({child, current.level + 1});
    }
    return measure;
}

// ---- reading ----------------------------------------------------------------------------------

// "Uses": the atlas collections the file needs, loaded into the cache before the rest is read.
void readUses(const BaseNode* node, CXMLReader* reader) {
    if (reader->isEmptyElement()) return;
    CContentManager* manager = contentManagerOf(node);
    while (reader->read()) {
        if (isElementEnd(reader, kUsesElement)) return;
        if (manager == nullptr || !isElement(reader, kAtlasCollectionElement)) continue;
        const stringw name = reader->getAttributeValue(u"Value");
        if (name.empty()) continue;
        // The cache keeps the collection's atlas textures; the collection itself is not needed.
        if (ContentObject* collection =
                manager->load(kContentTypeAtlasTextureCollection, name, true)) {
            collection->drop();
        }
    }
}

void readState(BaseNode* node, CXMLReader* reader) {
    const NameId name = readNameAttribute(reader, u"Name");
    const NameId next = readNameAttribute(reader, u"NextState");
    auto* state = new NodeState(name);
    state->setNextState(next);
    state->loadXml(reader, node->getSceneManager(), node, contentManagerOf(node));
    // A second state of one name is dropped.
    node->addState(state);
    state->drop();
}

// "States": replaces the node's states.
void readStates(BaseNode* node, CXMLReader* reader) {
    node->releaseStates();
    if (reader->isEmptyElement()) return;
    while (reader->read()) {
        if (isElementEnd(reader, kStatesElement)) return;
        if (isElement(reader, kPropertiesElement)) {
            const RefPtr<PropertyCollection> properties = readPropertyCollection(node, reader);
            const int32_t index = properties->indexOf(string("DefaultState"));
            if (index >= 0) node->setDefaultState(readNamePropertyValue(properties->getAt(index)));
        } else if (isElement(reader, kStateElement)) {
            readState(node, reader);
        }
    }
}

// A "File" child: the root of another scene file, as the content manager hands it out.
void readSubScene(BaseNode* parent, const stringw& fileName) {
    CContentManager* manager = contentManagerOf(parent);
    if (manager == nullptr) {
        getLogger()->write(
            stringw::concatChars("Sub-scene needs a node loaded by a content manager: ", fileName),
            kLogWarning);
        return;
    }
    ContentObject* object = manager->load(kContentTypeSceneNode, fileName, true);
    if (object == nullptr) return;
    auto* child = dynamic_cast<BaseNode*>(object);
    if (child == nullptr) {
        object->drop();
        return;
    }
    if (child->isSharedContent()) {
        // A shared tree (a template collection) stays the cache's: the parent gets a copy, so
        // that no other tree can take it away from the parent or change it.
        BaseNode* copy = child->clone(nullptr, nullptr);
        child->drop();
        child = copy;
    }

    const TreeMeasure measure = measureTree(child);
    if (SceneReadScope::getDepth() + measure.height > kMaxSceneReadDepth) {
        SceneReadScope::fail(stringw::concatChars("Scene nodes nested too deeply in ", fileName));
    } else if (SceneReadScope::addObjects(measure.weight)) {
        parent->addChild(child);
    }
    child->drop();
}

// A "SceneNode" child element, read whole: what cannot be made of it is skipped with its
// content, so that the siblings after it stay this node's children.
void readChild(BaseNode* parent, CXMLReader* reader, NodeFactory* factory) {
    const stringw fileName = reader->getAttributeValue(u"File");
    if (!fileName.empty()) {
        // The element's own content has no meaning: it is skipped, not read into the parent.
        skipSceneElement(reader);
        readSubScene(parent, fileName);
        return;
    }
    if (SceneReadScope::getDepth() >= kMaxSceneReadDepth) {
        SceneReadScope::fail(stringw::concatChars("Scene nodes nested too deeply: ",
                                                  reader->getAttributeValue(u"Type")));
        return;
    }
    if (!SceneReadScope::addObjects(1)) return;

    BaseNode* child = createSceneNode(reader, factory, NameKey(contentManagerOf(parent), {}));
    if (child == nullptr) {
        skipSceneElement(reader);
        return;
    }
    parent->addChild(child);
    child->loadXml(reader, factory);
    child->drop();
}

void readElementContent(BaseNode* node, CXMLReader* reader, NodeFactory* factory) {
    while (!SceneReadScope::hasFailed() && reader->read()) {
        const XmlNodeType type = reader->getNodeType();
        if (type == XmlNodeType::ElementEnd) {
            if (reader->getNodeName().equalsChars(kSceneNodeElement)) return;
            continue;
        }
        if (type != XmlNodeType::Element) continue;

        const stringw& name = reader->getNodeName();
        if (name.equalsChars(kUsesElement)) {
            readUses(node, reader);
        } else if (name.equalsChars(kPropertiesElement)) {
            node->loadProperties(readPropertyCollection(node, reader).get());
        } else if (name.equalsChars(kStatesElement)) {
            readStates(node, reader);
        } else if (name.equalsChars(kSceneNodeElement)) {
            readChild(node, reader, factory);
        }
        // Any other element: its start tag is passed over; what it holds is met here.
    }
    // The document ended before this element's end tag.
    if (!SceneReadScope::hasFailed()) SceneReadScope::markCutShort();
}

}  // namespace

bool BaseNode::loadXml(CXMLReader* reader, NodeFactory* factory) {
    const SceneReadScope scope;
    // An empty element ("<SceneNode Type=.../>") has no content and no end tag to read up to.
    const bool empty =
        reader != nullptr && isElement(reader, kSceneNodeElement) && reader->isEmptyElement();
    if (reader != nullptr && !empty && !SceneReadScope::hasFailed()) {
        readElementContent(this, reader, factory);
    }
    const bool loaded = onLoaded();
    return loaded && !SceneReadScope::hasFailed();
}

// ---- writing ----------------------------------------------------------------------------------

void BaseNode::saveXml(CXMLWriter* writer) const {
    if (writer == nullptr || isUnlisted()) return;

    writer->writeElement(kSceneNodeElement, false, u"Type", getTypeName().c_str());
    writer->writeLineBreak();

    CContentManager* manager = contentManagerOf(this);
    const RefPtr<PropertyCollection> properties =
        RefPtr<PropertyCollection>::adopt(new PropertyCollection(manager));
    saveProperties(properties.get());
    if (properties->getCount() > 0) {
        properties->writeXml(writer, false, stringw(kPropertiesElement), true);
    }

    // The default state travels in the properties.
    const map<NameId, NodeState*>& states = getStates();
    if (!states.empty()) {
        writer->writeElement(kStatesElement, false);
        writer->writeLineBreak();
        for (const auto& entry : states)
            entry.value->saveXml(writer, getSceneManager(), manager);
        writer->writeClosingTag(kStatesElement);
        writer->writeLineBreak();
    }

    for (const BaseNode* child : getChildren()) {
        if (!child->isGhost()) child->saveXml(writer);
    }

    writer->writeClosingTag(kSceneNodeElement);
    writer->writeLineBreak();
}

}  // namespace vyk
