#pragma once

// Clients for the tests: wish trees of named orders and act-1 clients built from the level's
// templates as the level builds them.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "game/level/ClientNode.h"
#include "game/level/GameLevelScene.h"
#include "game/level/LocationNode.h"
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

// The kinds of client the levels bring in: every kind the configurations know, by name.
inline std::vector<std::string> clientKinds(const ObjectConfigurations& configs) {
    std::vector<std::string> kinds;
    for (const auto& node : configs.getClients())
        kinds.emplace_back(node.key.getString().c_str());
    return kinds;
}

// Which kind of client stands on each place of a full club. The places stand in tiers: one with
// another place above it, near enough sideways that their clients' hearts and bubbles could
// meet, stands a tier below the lowest of those (the second row of pads below the first, the
// massage table below the treadmill). The even tiers take the upper kind, the odd ones the lower
// kind; over the arrangements of every pair of kinds each kind stands on every place, and above
// and below every kind.
struct ClientArrangement {
    std::string upper;
    std::string lower;

    std::string name() const { return upper + "Over" + lower; }

    // The kind for each of the places, in their order.
    std::vector<std::string> kindsFor(const std::vector<GLocationNode*>& places) const {
        // Further apart sideways than this, two clients' hearts and bubbles never meet.
        constexpr float kReach = 140.0f;
        std::vector<size_t> topDown(places.size());
        for (size_t i = 0; i < places.size(); ++i)
            topDown[i] = i;
        std::stable_sort(topDown.begin(), topDown.end(), [&](size_t a, size_t b) {
            return places[a]->getPosition().y < places[b]->getPosition().y;
        });
        std::vector<int> tier(places.size(), 0);
        for (size_t n = 0; n < topDown.size(); ++n) {
            const vyk::vector3d& at = places[topDown[n]]->getPosition();
            for (size_t above = 0; above < n; ++above) {
                const vyk::vector3d& other = places[topDown[above]]->getPosition();
                if (other.y < at.y && std::fabs(other.x - at.x) < kReach)
                    tier[topDown[n]] = std::max(tier[topDown[n]], tier[topDown[above]] + 1);
            }
        }
        std::vector<std::string> kinds;
        for (size_t i = 0; i < places.size(); ++i)
            kinds.push_back(tier[i] % 2 == 0 ? upper : lower);
        return kinds;
    }
};

inline std::vector<ClientArrangement> everyClientArrangement(const ObjectConfigurations& configs) {
    std::vector<ClientArrangement> out;
    for (const std::string& upper : clientKinds(configs))
        for (const std::string& lower : clientKinds(configs))
            out.push_back({upper, lower});
    return out;
}

// Takes a client off her place and out of the level, as one leaving is.
inline void removeClient(GClientNode* client) {
    const vyk::RefPtr<GClientNode> held = vyk::RefPtr<GClientNode>::share(client);
    client->arriveAtLocation(nullptr);
    if (vyk::BaseNode* parent = client->getParent()) parent->removeChild(client);
}

}  // namespace velmora::test
