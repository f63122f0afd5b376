#pragma once

#include <cstdint>

#include "engine/core/Map.h"
#include "engine/core/NameRegistry.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/NodeTypes.h"

namespace vyk {

// Node subtrees kept once and copied wherever they are needed (the look of a button, a list
// element, a message box): the children of a collection loaded from a scene file, indexed by
// their names. The content manager hands out the loaded collection itself, never a copy.
class TemplateCollectionNode : public BaseNode {
public:
    VYK_NODE_CLASS(kNodeTypeIdTemplateCollectionNode);

    TemplateCollectionNode(const NameKey& key, BaseNode* parent, SceneManager* sceneManager);
    ~TemplateCollectionNode() override;

    // The child named name (the first of that name; unnamed children are found under the empty
    // name), or null. No reference is added for the caller.
    BaseNode* findTemplate(NameId name) const;
    // Replaces the target's children and states by copies of the template's and gives it the
    // template's bounds. The empty name leaves the target empty and answers true; a name without
    // a template leaves it empty and answers false; a null target answers false.
    bool applyTemplate(NameId templateName, BaseNode* target);
    uint32_t getTemplateCount() const { return m_templates.size(); }

    // Indexes the children by name, adding to what is indexed already.
    bool onLoaded() override;

private:
    void dropTemplates();

    // Each entry holds one reference to its node.
    map<NameId, BaseNode*> m_templates;
};

}  // namespace vyk
