/*
 * Checks that node classes report their identity. Each class declared with VYK_NODE_IDENTITY and
 * defined with VYK_DEFINE_NODE_IDENTITY gives a type id and a shared type name string. Its
 * isKindOf answers true for exactly its own id, the ids its definition lists and BaseNode's 0. The
 * test-local classes copy a few branches of the hierarchy and are checked against the same table
 * as the engine's own classes. kindCast is checked to pass a node only for a kind it answers true
 * for.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <set>

#include "engine/core/RefCounted.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/ControlNode.h"
#include "engine/scene/MessageBoxNode.h"
#include "engine/scene/NodeTypes.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/SpriteNode.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/scene/TextNode.h"

namespace vyk {
namespace {

// Stand-ins for the engine classes of a few branches of the node hierarchy, declared the way
// every node class declares its identity.
class IdControl : public BaseNode {
public:
    using BaseNode::BaseNode;
    VYK_NODE_IDENTITY(kNodeTypeIdControlNode);
};

class IdButton : public IdControl {
public:
    using IdControl::IdControl;
    VYK_NODE_IDENTITY(kNodeTypeIdButtonNode);
};

class IdCheckBox : public IdButton {
public:
    using IdButton::IdButton;
    VYK_NODE_IDENTITY(kNodeTypeIdCheckBoxNode);
};

class IdScene : public IdControl {
public:
    using IdControl::IdControl;
    VYK_NODE_IDENTITY(kNodeTypeIdSceneNode);
};

class IdMessageBox : public IdScene {
public:
    using IdScene::IdScene;
    VYK_NODE_IDENTITY(kNodeTypeIdMessageBoxNode);
};

class IdGameScene : public IdScene {
public:
    using IdScene::IdScene;
    // A numeric id outside the named constants; the table checks it next to 1099 and 1101, so
    // neighbouring ids are not taken as kinds.
    VYK_NODE_IDENTITY(1100);
};

// The ids after each class are its ancestors' ids, nearest first; BaseNode's 0 is not listed, yet
// the table expects every class to be a kind of it.
VYK_DEFINE_NODE_IDENTITY(IdControl)
VYK_DEFINE_NODE_IDENTITY(IdButton, kNodeTypeIdControlNode)
VYK_DEFINE_NODE_IDENTITY(IdCheckBox, kNodeTypeIdButtonNode, kNodeTypeIdControlNode)
VYK_DEFINE_NODE_IDENTITY(IdScene, kNodeTypeIdControlNode)
VYK_DEFINE_NODE_IDENTITY(IdMessageBox, kNodeTypeIdSceneNode, kNodeTypeIdControlNode)
VYK_DEFINE_NODE_IDENTITY(IdGameScene, kNodeTypeIdSceneNode, kNodeTypeIdControlNode)

template <class Node>
RefPtr<BaseNode> make() {
    // Every node is built the same way, with an empty key and no parent, and handed back as a
    // BaseNode, so only the base interface is tested.
    return RefPtr<BaseNode>::adopt(new Node(NameKey(), nullptr, nullptr));
}

struct IdentityCase {
    const char* label;
    RefPtr<BaseNode> (*create)();
    int32_t typeId;
    const char16_t* name;
    // The complete set that isKindOf must accept; any id outside it must be refused.
    std::initializer_list<int32_t> kinds;
};

TEST(NodeTypesTest, EachClassAnswersExactlyItsKindSet) {
    const IdentityCase cases[] = {
        {"BaseNode", &make<BaseNode>, 0, u"BaseNode", {0}},
        {"control", &make<IdControl>, 5, u"IdControl", {5, 0}},
        {"button", &make<IdButton>, 9, u"IdButton", {9, 5, 0}},
        {"check box", &make<IdCheckBox>, 11, u"IdCheckBox", {11, 9, 5, 0}},
        {"scene", &make<IdScene>, 6, u"IdScene", {6, 5, 0}},
        {"message box", &make<IdMessageBox>, 7, u"IdMessageBox", {7, 6, 5, 0}},
        {"game scene", &make<IdGameScene>, 1100, u"IdGameScene", {1100, 6, 5, 0}},
        // The engine's own classes.
        {"TextNode", &make<TextNode>, 2, u"TextNode", {2, 0}},
        {"SpriteNode", &make<SpriteNode>, 3, u"SpriteNode", {3, 0}},
        {"ControlNode", &make<ControlNode>, 5, u"ControlNode", {5, 0}},
        {"SceneNode", &make<SceneNode>, 6, u"SceneNode", {6, 5, 0}},
        {"MessageBoxNode", &make<MessageBoxNode>, 7, u"MessageBoxNode", {7, 6, 5, 0}},
        {"templates", &make<TemplateCollectionNode>, 21, u"TemplateCollectionNode", {21, 0}},
        {"SceneManager", &make<SceneManager>, 23, u"SceneManager", {23, 0}},
    };
    for (const IdentityCase& c : cases) {
        SCOPED_TRACE(c.label);
        const RefPtr<BaseNode> node = c.create();
        EXPECT_EQ(node->getTypeId(), c.typeId);
        EXPECT_EQ(node->getTypeName(), stringw(c.name));
        // The class name and the type name are the same string object, not two equal copies.
        EXPECT_EQ(&node->getClassName(), &node->getTypeName());
        const std::set<int32_t> kinds(c.kinds);
        // Every engine id, the two unused ones and a few game ids.
        for (int32_t id = -2; id <= 24; ++id)
            EXPECT_EQ(node->isKindOf(id), kinds.count(id) == 1) << "id " << id;
        for (int32_t id : {1000, 1099, 1100, 1101})
            EXPECT_EQ(node->isKindOf(id), kinds.count(id) == 1) << "id " << id;
    }
}

TEST(NodeTypesTest, NameGettersShareOneStringPerClass) {
    const RefPtr<BaseNode> first = make<IdCheckBox>();
    const RefPtr<BaseNode> second = make<IdCheckBox>();
    const RefPtr<BaseNode> base = make<BaseNode>();

    EXPECT_EQ(&first->getTypeName(), &first->getClassName());
    EXPECT_EQ(&first->getTypeName(), &second->getTypeName());
    // Instances share their class's one static string, and a different class has its own.
    EXPECT_EQ(&first->getClassName(), &IdCheckBox::getStaticClassName());
    EXPECT_NE(&first->getTypeName(), &base->getTypeName());
    EXPECT_EQ(base->getClassName(), stringw(u"BaseNode"));
}

TEST(NodeTypesTest, KindCastPassesOnlyNodesOfTheKind) {
    const RefPtr<BaseNode> checkBox = make<IdCheckBox>();
    const RefPtr<BaseNode> messageBox = make<IdMessageBox>();

    // A null node gives null for both forms, whatever kind is asked.
    EXPECT_EQ(kindCast(static_cast<BaseNode*>(nullptr), 0), nullptr);
    EXPECT_EQ(kindCast<IdButton>(static_cast<BaseNode*>(nullptr)), nullptr);

    EXPECT_EQ(kindCast(checkBox.get(), kNodeTypeIdButtonNode), checkBox.get());
    EXPECT_EQ(kindCast(checkBox.get(), kNodeTypeIdSceneNode), nullptr);
    EXPECT_EQ(kindCast(messageBox.get(), kNodeTypeIdSceneNode), messageBox.get());
    EXPECT_EQ(kindCast(messageBox.get(), kNodeTypeIdButtonNode), nullptr);

    // The template form checks the class's kind and returns the same object as that type; a check
    // box is a button but not a scene.
    IdButton* button = kindCast<IdButton>(checkBox.get());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(static_cast<BaseNode*>(button), checkBox.get());
    EXPECT_EQ(kindCast<IdScene>(checkBox.get()), nullptr);
    EXPECT_NE(kindCast<IdControl>(messageBox.get()), nullptr);
}

}  // namespace
}  // namespace vyk
