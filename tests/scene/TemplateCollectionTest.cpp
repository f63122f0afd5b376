// Template collections loaded from scene files held in memory: indexing by name, sharing through
// the content manager, applying templates to nodes and cloning.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/content/ContentManager.h"
#include "engine/content/ContentProcessorsManager.h"
#include "engine/content/ContentType.h"
#include "engine/core/NameRegistry.h"
#include "engine/core/RefCounted.h"
#include "engine/core/Utf.h"
#include "engine/io/FileSystem.h"
#include "engine/io/MemoryFile.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/NodeState.h"
#include "engine/scene/SceneNodeProcessor.h"
#include "engine/scene/TemplateCollectionNode.h"

namespace vyk {
namespace {

using ::testing::ElementsAre;
using NodeRef = RefPtr<BaseNode>;

// Builds a std::string from the UTF-8 buffer's pointer and length. It is used both as the
// in-memory file map key and to compare class names against plain literals.
std::string templateUtf8(const stringw& text) {
    const string narrow = toUtf8(text);
    return std::string(narrow.c_str(), narrow.size());
}

// Files held in memory; everything else is the portable file system's.
class MemoryFileSystem : public CFileSystem {
public:
    // Only paths stored in m_files, such as "scenes/Templates.vscn", produce a file. Any other
    // name returns nullptr, so loading that path fails instead of reaching the disk.
    IReadFile* createAndOpenFile(const stringw& name) override {
        const auto found = m_files.find(templateUtf8(name));
        if (found == m_files.end()) return nullptr;
        const std::string& text = found->second;
        auto* data = new uint8_t[text.size() + 1];
        std::memcpy(data, text.data(), text.size());
        return new CMemoryFile(data, static_cast<int32_t>(text.size()), name, true);
    }
    // Keyed by the UTF-8 path exactly as the content manager asks for it. Tests may add entries at
    // any time before the matching load.
    std::map<std::string, std::string> m_files;
};

// Collects child names in list order, so ElementsAre checks both which children exist and their
// order.
std::vector<std::string> templateChildNames(const BaseNode* node) {
    std::vector<std::string> names;
    for (const BaseNode* child : node->getChildren())
        names.emplace_back(child->getName().getString().c_str());
    return names;
}

// Sorted, so "Normal" comes before "Press" whatever order the states were interned in.
std::vector<std::string> stateNames(const BaseNode* node) {
    std::vector<std::string> names;
    for (const auto& entry : node->getStates())
        names.emplace_back(entry.key.getString().c_str());
    // The map orders by interning order, which other code may have set.
    std::sort(names.begin(), names.end());
    return names;
}

// Three named templates (two of them called Button) and one without a name.
const char kTemplates[] =
    "<SceneNode Type=\"TemplateCollectionNode\">"
    "<SceneNode Type=\"BaseNode\"><Properties><string Name=\"Name\" Value=\"Button\"/>"
    "<vector3d Name=\"Bounds\" Value=\"200,50,0\"/>"
    "<string Name=\"DefaultState\" Value=\"Normal\"/></Properties>"
    "<States><State Name=\"Normal\"/><State Name=\"Press\" NextState=\"Normal\"/></States>"
    "<SceneNode Type=\"BaseNode\"><Properties><string Name=\"Name\" Value=\"Face\"/>"
    "</Properties></SceneNode>"
    "<SceneNode Type=\"BaseNode\"><Properties><string Name=\"Name\" Value=\"Caption\"/>"
    "</Properties></SceneNode>"
    "</SceneNode>"
    "<SceneNode Type=\"BaseNode\"><Properties><string Name=\"Name\" Value=\"List\"/>"
    "</Properties></SceneNode>"
    "<SceneNode Type=\"BaseNode\"><Properties><string Name=\"Name\" Value=\"Button\"/>"
    "<vector3d Name=\"Bounds\" Value=\"1,1,0\"/></Properties></SceneNode>"
    "<SceneNode Type=\"BaseNode\"><Properties><vector3d Name=\"Bounds\" Value=\"7,7,0\"/>"
    "</Properties></SceneNode>"
    "</SceneNode>";

// Each test gets its own file system, processor registry and content manager, so collections
// cached by one test never leak into another.
class TemplateCollectionTest : public ::testing::Test {
protected:
    TemplateCollectionTest() {
        m_fileSystem = RefPtr<MemoryFileSystem>::adopt(new MemoryFileSystem());
        // The same template text backs every test. Sub-scene files are added per test where
        // needed.
        m_fileSystem->m_files["scenes/Templates.vscn"] = kTemplates;
        m_processors = RefPtr<CContentProcessorsManager>::adopt(
            new CContentProcessorsManager(nullptr, nullptr, m_fileSystem.get(), nullptr));
        // Scene processors must be registered before the content manager is built on this
        // registry; otherwise scene files have nothing to parse them.
        EXPECT_TRUE(registerSceneContentProcessors(m_processors.get()));
        m_manager = RefPtr<CContentManager>::adopt(
            new CContentManager(nullptr, m_fileSystem.get(), m_processors.get()));
    }

    // The dynamic_cast yields null for content that is not a BaseNode, so a failed or wrong-typed
    // load shows up as an empty NodeRef.
    NodeRef load(const char16_t* name) {
        return NodeRef::adopt(
            dynamic_cast<BaseNode*>(m_manager->load(kContentTypeSceneNode, name, false)));
    }

    // share adds a reference to the collection because the local NodeRef releases its own
    // reference when the function returns.
    RefPtr<TemplateCollectionNode> loadTemplates() {
        NodeRef node = load(u"scenes/Templates.vscn");
        auto* collection = kindCast<TemplateCollectionNode>(node.get());
        return RefPtr<TemplateCollectionNode>::share(collection);
    }

    // A detached node with a child and a state of its own, placed somewhere.
    static NodeRef makeTarget() {
        // The target keeps default bounds, which the empty-template cases expect to read as 100 on
        // x.
        NodeRef target = NodeRef::adopt(new BaseNode(NameKey(), nullptr, nullptr));
        target->setName(NameId("Target"));
        target->setPosition(vector3d(5.0f, 6.0f, 0.0f));
        // Passing target as parent attaches OldChild. drop then releases the creation reference,
        // leaving the parent as holder; the same pattern is used for the state below.
        auto* old = new BaseNode(NameKey(), target.get(), nullptr);
        old->setName(NameId("OldChild"));
        old->drop();
        auto* state = new NodeState(NameId("OldState"));
        target->addState(state);
        state->drop();
        return target;
    }

    RefPtr<MemoryFileSystem> m_fileSystem;
    RefPtr<CContentProcessorsManager> m_processors;
    RefPtr<CContentManager> m_manager;
};

TEST_F(TemplateCollectionTest, FactoryMakesSharedCollections) {
    const NodeRef node =
        NodeRef::adopt(getNodeFactory()->create(stringw(u"TemplateCollectionNode"), NameKey()));
    ASSERT_TRUE(node);
    // Checks the factory-made node against the collection type id and that it also counts as kind
    // 0.
    EXPECT_EQ(node->getTypeId(), 21);
    EXPECT_TRUE(node->isKindOf(21));
    EXPECT_TRUE(node->isKindOf(0));
    // The id just after BaseNode's is not a kind of this node, so isKindOf does not answer true
    // for everything.
    EXPECT_FALSE(node->isKindOf(kNodeTypeIdBaseNode + 1));
    EXPECT_EQ(templateUtf8(node->getClassName()), "TemplateCollectionNode");
    // The factory marks collections as shared content, which is why the content manager hands out
    // one instance instead of copies.
    EXPECT_TRUE(node->isSharedContent());
}

TEST_F(TemplateCollectionTest, IndexesChildrenByNameFirstOneWins) {
    const RefPtr<TemplateCollectionNode> templates = loadTemplates();
    ASSERT_TRUE(templates);
    // Four children but three templates: "Button", "List" and the unnamed one. The second "Button"
    // (bounds 1,1) is not indexed again.
    EXPECT_EQ(templates->getChildren().size(), 4u);
    EXPECT_EQ(templates->getTemplateCount(), 3u);

    BaseNode* button = templates->findTemplate(NameId("Button"));
    ASSERT_NE(button, nullptr);
    // The first "Button", with bounds 200,50, wins over the later duplicate at index 2.
    EXPECT_EQ(button, templates->getChildren()[0]);
    EXPECT_EQ(button->getBounds().x, 200.0f);
    EXPECT_EQ(templates->findTemplate(NameId("List")), templates->getChildren()[1]);
    EXPECT_EQ(templates->findTemplate(NameId("NoSuchTemplate")), nullptr);
    // The unnamed child is found under the empty name.
    EXPECT_EQ(templates->findTemplate(NameId()), templates->getChildren()[3]);
}

TEST_F(TemplateCollectionTest, ContentManagerHandsOutTheSameCollection) {
    const NodeRef first = load(u"scenes/Templates.vscn");
    const NodeRef second = load(u"scenes/Templates.vscn");
    ASSERT_TRUE(first);
    // The second load of the same path returns the cached object rather than parsing again.
    EXPECT_EQ(first.get(), second.get());

    // A scene that names the collection as a sub-scene gets its own copy: the shared collection
    // stays unattached and whole.
    m_fileSystem->m_files["scenes/Menu.vscn"] =
        "<SceneNode Type=\"BaseNode\"><SceneNode File=\"Templates.vscn\"/></SceneNode>";
    // Menu's child names the collection file relative to the scene, so it resolves to the same
    // path as the shared collection.
    const NodeRef menu = load(u"scenes/Menu.vscn");
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->getChildren().size(), 1u);
    auto* copy = kindCast<TemplateCollectionNode>(menu->getChildren()[0]);
    ASSERT_NE(copy, nullptr);
    // The sub-scene node is a separate object; the cached collection is neither reparented nor
    // emptied by being used as a child.
    EXPECT_NE(copy, first.get());
    EXPECT_EQ(first->getParent(), nullptr);
    EXPECT_EQ(first->getChildren().size(), 4u);
    EXPECT_EQ(copy->getTemplateCount(), 3u);
    // The copy indexes its own cloned children, so its Button differs from the shared one's.
    EXPECT_NE(copy->findTemplate(NameId("Button")),
              static_cast<TemplateCollectionNode*>(first.get())->findTemplate(NameId("Button")));
}

TEST_F(TemplateCollectionTest, ApplyTemplateReplacesChildrenStatesAndBounds) {
    const RefPtr<TemplateCollectionNode> templates = loadTemplates();
    ASSERT_TRUE(templates);
    const NodeRef target = makeTarget();

    // Applying swaps the target's children and states for copies of the template's. OldChild and
    // OldState disappear, and the bounds are copied over.
    ASSERT_TRUE(templates->applyTemplate(NameId("Button"), target.get()));
    EXPECT_THAT(templateChildNames(target.get()), ElementsAre("Face", "Caption"));
    EXPECT_THAT(stateNames(target.get()), ElementsAre("Normal", "Press"));
    EXPECT_EQ(target->findState(NameId("Press"))->getNextState(), NameId("Normal"));
    EXPECT_EQ(target->getBounds().x, 200.0f);
    EXPECT_EQ(target->getBounds().y, 50.0f);
    // Changing bounds leaves the transform marked dirty for recomputation.
    EXPECT_TRUE(target->isTransformDirty());
    // Its own placement and name stay.
    EXPECT_EQ(target->getPosition().x, 5.0f);
    EXPECT_EQ(target->getName(), NameId("Target"));

    // The target holds copies: changing the template afterwards does not reach it.
    BaseNode* button = templates->findTemplate(NameId("Button"));
    // The target's Face is a distinct node from the template's Face, so later edits to the
    // template don't show up.
    EXPECT_NE(target->getChildren()[0], button->getChildren()[0]);
    button->getChildren()[0]->setName(NameId("ChangedFace"));
    button->removeChild(button->getChildren()[1]);
    EXPECT_THAT(templateChildNames(target.get()), ElementsAre("Face", "Caption"));
}

TEST_F(TemplateCollectionTest, ApplyTemplateWithoutATemplateLeavesTheTargetEmpty) {
    const RefPtr<TemplateCollectionNode> templates = loadTemplates();
    ASSERT_TRUE(templates);
    struct Case {
        const char* name;
        NameId templateName;
        bool result;
    };
    // An empty name still clears the target but counts as success. An unknown name clears it too
    // and returns false. Neither applies the unnamed template (bounds 7) even though
    // findTemplate(NameId()) finds it.
    const Case cases[] = {
        {"empty name", NameId(), true},
        {"unknown name", NameId("NoSuchTemplate"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const NodeRef target = makeTarget();
        EXPECT_EQ(templates->applyTemplate(c.templateName, target.get()), c.result);
        EXPECT_TRUE(target->getChildren().empty());
        EXPECT_TRUE(target->getStates().empty());
        // x stays at 100 rather than taking any template's 200, 1 or 7.
        EXPECT_EQ(target->getBounds().x, 100.0f);
    }
    // A null target is rejected with false.
    EXPECT_FALSE(templates->applyTemplate(NameId("Button"), nullptr));
}

TEST_F(TemplateCollectionTest, CloneIndexesItsOwnChildren) {
    const RefPtr<TemplateCollectionNode> templates = loadTemplates();
    ASSERT_TRUE(templates);
    const NodeRef copy = NodeRef::adopt(templates->clone(nullptr, nullptr));
    auto* collection = kindCast<TemplateCollectionNode>(copy.get());
    ASSERT_NE(collection, nullptr);
    // The clone keeps the original's name key while holding fresh children.
    EXPECT_EQ(collection->getNameKey(), templates->getNameKey());
    EXPECT_EQ(collection->getTemplateCount(), 3u);
    BaseNode* button = collection->findTemplate(NameId("Button"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button, collection->getChildren()[0]);
    EXPECT_NE(button, templates->findTemplate(NameId("Button")));

    // Templates outlive their removal from the list: the index holds them.
    collection->removeAllChildren();
    EXPECT_EQ(collection->findTemplate(NameId("Button")), button);
    EXPECT_THAT(templateChildNames(button), ElementsAre("Face", "Caption"));
}

}  // namespace
}  // namespace vyk
