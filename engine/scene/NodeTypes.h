#pragma once

#include <cstdint>

#include "engine/core/String.h"

namespace vyk {

// Type ids of the engine's node classes. 1 and 22 belong to no class; game classes use 1000 and
// above (and may share ids among themselves).
inline constexpr int32_t kNodeTypeIdBaseNode = 0;
inline constexpr int32_t kNodeTypeIdTextNode = 2;
inline constexpr int32_t kNodeTypeIdSpriteNode = 3;
inline constexpr int32_t kNodeTypeIdNineGridSpriteNode = 4;
inline constexpr int32_t kNodeTypeIdControlNode = 5;
inline constexpr int32_t kNodeTypeIdSceneNode = 6;
inline constexpr int32_t kNodeTypeIdMessageBoxNode = 7;
inline constexpr int32_t kNodeTypeIdTabSceneNode = 8;
inline constexpr int32_t kNodeTypeIdButtonNode = 9;
inline constexpr int32_t kNodeTypeIdBackButtonNode = 10;
inline constexpr int32_t kNodeTypeIdCheckBoxNode = 11;
inline constexpr int32_t kNodeTypeIdEditNode = 12;
inline constexpr int32_t kNodeTypeIdBaseListNode = 13;
inline constexpr int32_t kNodeTypeIdListNode = 14;
inline constexpr int32_t kNodeTypeIdBaseProgressBarNode = 15;
inline constexpr int32_t kNodeTypeIdProgressBarNode = 16;
inline constexpr int32_t kNodeTypeIdSliderNode = 17;
inline constexpr int32_t kNodeTypeIdParticleSystemNode = 18;
inline constexpr int32_t kNodeTypeIdSoundNode = 19;
inline constexpr int32_t kNodeTypeIdSpawnerNode = 20;
inline constexpr int32_t kNodeTypeIdTemplateCollectionNode = 21;
inline constexpr int32_t kNodeTypeIdSceneManager = 23;
inline constexpr int32_t kNodeTypeIdFirstGameClass = 1000;

// A class's kind set: its own id, the ids of its ancestors (listed explicitly, a class does not
// ask its base) and 0, which every node answers.
template <int32_t... Kinds>
constexpr bool isInNodeKindSet(int32_t id) {
    return id == 0 || ((id == Kinds) || ...);
}

// The node when it is non-null and of the given kind, else null (nothing is called on null).
template <class Node>
Node* kindCast(Node* node, int32_t typeId) {
    return node != nullptr && node->isKindOf(typeId) ? node : nullptr;
}

// The same, cast to the class that owns the id. Game classes may share an id, so a kind test
// does not identify them: this form is for engine classes only.
template <class Target, class Node>
Target* kindCast(Node* node) {
    static_assert(Target::kTypeId < kNodeTypeIdFirstGameClass,
                  "game type ids are not unique; test isKindOf and cast explicitly");
    return node != nullptr && node->isKindOf(Target::kTypeId) ? static_cast<Target*>(node)
                                                              : nullptr;
}

}  // namespace vyk

// Identity of a node class, declared in its public section; BaseNode, the root, declares the
// same operations as virtual by hand. Every derived node class uses this pair:
//
//     class TextNode : public BaseNode {
//     public:
//         VYK_NODE_IDENTITY(kNodeTypeIdTextNode);
//         ...
//     };
//     VYK_DEFINE_NODE_IDENTITY(TextNode)                                   // TextNode.cpp
//     VYK_DEFINE_NODE_IDENTITY(CheckBoxNode, kNodeTypeIdButtonNode, kNodeTypeIdControlNode)
//
// The class name is the bare class name (define it inside the class's namespace); it lives in a
// function-local static, so every call returns the same string object.
#define VYK_NODE_IDENTITY(typeId)                        \
    static constexpr int32_t kTypeId = (typeId);         \
    static const ::vyk::stringw& getStaticClassName();   \
    const ::vyk::stringw& getTypeName() const override;  \
    const ::vyk::stringw& getClassName() const override; \
    int32_t getTypeId() const override;                  \
    bool isKindOf(int32_t id) const override

#define VYK_NODE_WIDE_LITERAL_(text) u##text
#define VYK_NODE_WIDE_LITERAL(text) VYK_NODE_WIDE_LITERAL_(text)

// The variadic ids are the class's ancestors' ids other than 0.
#define VYK_DEFINE_NODE_IDENTITY(Class, ...)                                   \
    const ::vyk::stringw& Class::getStaticClassName() {                        \
        static const ::vyk::stringw name(VYK_NODE_WIDE_LITERAL(#Class));       \
        return name;                                                           \
    }                                                                          \
    const ::vyk::stringw& Class::getTypeName() const {                         \
        return getStaticClassName();                                           \
    }                                                                          \
    const ::vyk::stringw& Class::getClassName() const {                        \
        return getStaticClassName();                                           \
    }                                                                          \
    int32_t Class::getTypeId() const {                                         \
        return kTypeId;                                                        \
    }                                                                          \
    bool Class::isKindOf(int32_t id) const {                                   \
        return ::vyk::isInNodeKindSet<kTypeId __VA_OPT__(, ) __VA_ARGS__>(id); \
    }

// The whole boilerplate of a node class in one declaration: the identity above, clone, and the
// own event handler, which runs the table of the class itself (a class that adds rows to its
// table can no longer run its base's by forgetting to override onEvent). New node classes use
// this pair instead of VYK_NODE_IDENTITY:
//
//     class GDancerNode : public SpriteNode {
//     public:
//         VYK_NODE_CLASS(kNodeTypeIdFirstGameClass + 3);
//         GDancerNode(const NameKey& key, BaseNode* parent, SceneManager* sceneManager);
//         // Only when the class adds rows; otherwise its base's table is the one that runs.
//         static const EventHandlerMap& getEventHandlerMap();
//         ...
//     };
//     VYK_DEFINE_NODE_CLASS(GDancerNode, kNodeTypeIdSpriteNode)            // GDancerNode.cpp
//
// clone builds `Class(getNameKey(), parent, sceneManager)` and completes it with finishClone
// (copyFrom and onLoaded do the rest). A class whose copy needs more writes its own clone and
// uses VYK_NODE_CLASS_OWN_CLONE / VYK_DEFINE_NODE_CLASS_OWN_CLONE instead.
#define VYK_NODE_CLASS_OWN_CLONE(typeId) \
    VYK_NODE_IDENTITY(typeId);           \
    bool onEvent(::vyk::CEvent* event) override

#define VYK_NODE_CLASS(typeId)                                                         \
    VYK_NODE_CLASS_OWN_CLONE(typeId);                                                  \
    ::vyk::BaseNode* clone(::vyk::BaseNode* parent, ::vyk::SceneManager* sceneManager) \
        const override

#define VYK_DEFINE_NODE_CLASS_OWN_CLONE(Class, ...)                \
    VYK_DEFINE_NODE_IDENTITY(Class __VA_OPT__(, ) __VA_ARGS__)     \
    bool Class::onEvent(::vyk::CEvent* event) {                    \
        return handleOwnEvent(Class::getEventHandlerMap(), event); \
    }

#define VYK_DEFINE_NODE_CLASS(Class, ...)                                                     \
    VYK_DEFINE_NODE_CLASS_OWN_CLONE(Class __VA_OPT__(, ) __VA_ARGS__)                         \
    ::vyk::BaseNode* Class::clone(::vyk::BaseNode* parent, ::vyk::SceneManager* sceneManager) \
        const {                                                                               \
        return finishClone(new Class(getNameKey(), parent, cloneSceneManager(sceneManager)),  \
                           parent, sceneManager);                                             \
    }
