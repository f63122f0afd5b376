#pragma once

#include <cstdint>
#include <string>

#include "engine/content/PropertyCollection.h"
#include "engine/content/PropertyValues.h"
#include "engine/core/Matrix4.h"
#include "engine/core/RefCounted.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/PropertyTable.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "game/widgets/WidgetNodeClasses.h"
#include "tests/particles/ParticleTestSupport.h"
#include "tests/support/InlineDocument.h"

namespace velmora::test {

// A scene with its own timer manager (moved by hand) in a scene manager whose template
// collection holds the given templates; the widget classes are in the node factory.
class WidgetWorld {
public:
    WidgetWorld() {
        registerWidgetNodeClasses();
        vyk::test::seededRandom(77);
        templates = vyk::RefPtr<vyk::TemplateCollectionNode>::adopt(
            new vyk::TemplateCollectionNode(vyk::NameKey(), nullptr, nullptr));
        templates->onLoaded();
        manager = vyk::RefPtr<vyk::SceneManager>::adopt(
            new vyk::SceneManager(vyk::NameKey(), nullptr, nullptr));
        manager->setTemplateCollection(templates.get());
    }
    ~WidgetWorld() {
        timed.scene->removeAllChildren();
        manager->setTemplateCollection(nullptr);
    }

    // A plain node named name in the template collection.
    vyk::BaseNode* addTemplate(const char* name) {
        auto* node = new vyk::BaseNode(vyk::NameKey(), templates.get(), nullptr);
        node->setName(vyk::NameId(name));
        node->setBounds(vyk::vector3d(20.0f, 20.0f, 0.0f));
        node->drop();
        templates->onLoaded();
        return node;
    }

    // Creates a node of class Node under parent (the scene when null) and joins it to the
    // scene and manager. The parent holds the only reference.
    template <class Node>
    Node* make(vyk::BaseNode* parent = nullptr) {
        vyk::BaseNode* owner = parent != nullptr ? parent : timed.scene.get();
        auto* node = new Node(vyk::NameKey(), owner, nullptr);
        node->drop();
        timed.scene->setOwner(manager.get(), timed.scene.get());
        return node;
    }

    // A node read from an inline scene file, joined to the scene.
    vyk::BaseNode* load(const std::string& xml) {
        vyk::test::InlineDocument document(xml);
        vyk::NodeFactory* factory = vyk::getNodeFactory();
        const vyk::stringw type = document.reader()->getAttributeValue(u"Type");
        vyk::BaseNode* node = factory->create(type, vyk::NameKey());
        if (node == nullptr) return nullptr;
        node->loadXml(document.reader(), factory);
        timed.scene->addChild(node);
        node->drop();
        timed.scene->setOwner(manager.get(), timed.scene.get());
        return node;
    }

    static void collect(vyk::BaseNode* node) {
        vyk::RenderList list;
        node->collectRenderables(list);
    }
    void step(uint32_t ms) { timed.timer->update(ms); }

    vyk::test::TimedScene timed;
    vyk::RefPtr<vyk::TemplateCollectionNode> templates;
    vyk::RefPtr<vyk::SceneManager> manager;
};

// Saves the node's properties into a new collection.
inline vyk::RefPtr<vyk::PropertyCollection> saved(const vyk::BaseNode* node) {
    auto collection = vyk::RefPtr<vyk::PropertyCollection>::adopt(new vyk::PropertyCollection());
    node->saveProperties(collection.get());
    return collection;
}

// The text as bytes (the tests' texts are ASCII).
inline std::string narrow(const vyk::stringw& text) {
    std::string out;
    for (uint32_t i = 0; i < text.size(); ++i)
        out += static_cast<char>(text[i]);
    return out;
}

inline bool sameMatrix(const vyk::Matrix4& a, const vyk::Matrix4& b) {
    for (int i = 0; i < 16; ++i) {
        if (a[i] != b[i]) return false;
    }
    return true;
}

}  // namespace velmora::test
