#pragma once

// Clients for the tests: wish trees of named orders and act-1 clients built from the level's
// templates as the level builds them.
#include <initializer_list>
#include <vector>

#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "game/level/ClientNode.h"
#include "game/level/GameLevelScene.h"
#include "game/level/ObjectConfigs.h"
#include "game/level/ObjectConfigurations.h"

namespace velmora::test {

// A root whose children are the groups, each group holding one order per resource name.
inline vyk::RefPtr<ClientWishListConfig> wishTreeOf(
    const std::vector<std::vector<const char*>>& groups) {
    auto root = vyk::RefPtr<ClientWishListConfig>::adopt(new ClientWishListConfig());
    for (const auto& group : groups) {
        auto node = vyk::RefPtr<ClientWishListConfig>::adopt(new ClientWishListConfig());
        for (const char* order : group) {
            auto leaf = vyk::RefPtr<ClientWishListConfig>::adopt(new ClientWishListConfig());
            leaf->Name = vyk::NameId(order);
            node->addChild(leaf);
        }
        root->addChild(node);
    }
    return root;
}

// A client of the kind cloned from its template under the level's CharactersNode, bound and
// given the wish tree; null when the kind or its template is missing.
inline GClientNode* clientFromTemplate(GGameLevelScene* level, vyk::SceneManager* manager,
                                       vyk::TemplateCollectionNode* templates,
                                       const ObjectConfigurations& configs, const char* kind,
                                       ClientWishListConfig* tree) {
    ClientConfig* config = configs.findClient(vyk::NameId(kind));
    if (config == nullptr || templates == nullptr) return nullptr;
    vyk::BaseNode* prototype = templates->findTemplate(config->TemplateName);
    if (prototype == nullptr || !prototype->isKindOf(kNodeTypeIdClient)) return nullptr;
    auto* client = static_cast<GClientNode*>(prototype->clone(level->getCharactersNode(), manager));
    client->OnPostSceneNodeInit(templates);
    client->setClientData(config, nullptr, tree);
    client->setLevelScene(level);
    return client;
}

}  // namespace velmora::test
