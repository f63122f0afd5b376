// The scripted client queue of a level: its records, their release and countdown, the entry of
// each group at the front of the clients' waiting line, and the introductions waiting to be shown.
#include "game/level/ClientQueue.h"

#include "engine/core/EngineServices.h"
#include "engine/core/Logger.h"
#include "engine/core/Random.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "game/base/SoundCues.h"
#include "game/level/ClientNode.h"
#include "game/level/GameLevelScene.h"
#include "game/level/HeroNode.h"
#include "game/level/LocationNode.h"
#include "game/level/ObjectConfigurations.h"

namespace velmora {

using namespace vyk;

namespace {

// Fixed names shared by two parts of this code: the closing checkout entry of every non-empty wish
// list, and the two hint names that pushPendingHint treats as a pair.
struct QueueNames {
    NameId checkOut{"CheckOut"};
    NameId masseur1{"Masseur1"};
    NameId massageTable1{"MassageTable1"};
};

// The function-local static is built on the first call, so every caller reads the same NameId
// values.
const QueueNames& queueNames() {
    static const QueueNames n;
    return n;
}

// Prefers the engine's random generator. It falls back to the given one when the services or their
// generator are absent, and it returns null if both are missing.
CRandom* sharedRandom(CRandom* fallback) {
    CEngineServices* services = getEngineServices();
    CRandom* random = services != nullptr ? services->getRandom() : nullptr;
    return random != nullptr ? random : fallback;
}

}  // namespace

// Builds the name from 1-based numbers. Entry index 2 with three clients gives "3_1", "3_2" and
// "3_3", while entry index 2 with a single client gives just "3".
string queueClientName(int32_t entry, int32_t client, int32_t clientsInEntry) {
    string name = string::fromInt(entry + 1);
    if (clientsInEntry != 1) {
        name.append(string("_"));
        name.append(string::fromInt(client + 1));
    }
    return name;
}

// The result is a sequential root with one group per wave index, each group holding one child per
// order, followed by a checkout child. When orders is null, or no order's resource is found, the
// root has no children.
RefPtr<ClientWishListConfig> buildWishList(const QueueOrderList* orders,
                                           const ObjectConfigurations& configurations) {
    RefPtr<ClientWishListConfig> root =
        RefPtr<ClientWishListConfig>::adopt(new ClientWishListConfig());
    root->Filter = WishListFilter::Sequental;
    if (orders == nullptr) return root;

    // sorted and resources are parallel arrays. Each swap below moves both, so index p always
    // pairs an order with its own resource.
    array<const QueueOrder*> sorted;
    array<const ResourceConfig*> resources;
    for (const QueueOrder& order : orders->orders) {
        sorted.push_back(&order);
        resources.push_back(configurations.findResource(order.Resource));
    }
    // A selection sort by wave index that leaves unknown resources where they stand.
    for (uint32_t p = 0; p < sorted.size(); ++p) {
        for (uint32_t q = p + 1; q < sorted.size(); ++q) {
            if (resources[p] == nullptr || resources[q] == nullptr) continue;
            if (resources[q]->WaveIndex < resources[p]->WaveIndex) {
                std::swap(sorted[p], sorted[q]);
                std::swap(resources[p], resources[q]);
            }
        }
    }

    // Consecutive orders with the same wave index share a group. A change of wave adds the current
    // group to root and starts a new one, so waves 1, 1, 2 give a group of two orders and then a
    // group of one.
    RefPtr<ClientWishListConfig> group;
    int32_t wave = 0;
    for (uint32_t i = 0; i < sorted.size(); ++i) {
        const ResourceConfig* resource = resources[i];
        // An order whose resource is not found is left out of the wish list entirely.
        if (resource == nullptr) continue;
        if (!group || resource->WaveIndex != wave) {
            if (group) root->addChild(group);
            group = RefPtr<ClientWishListConfig>::adopt(new ClientWishListConfig());
            wave = resource->WaveIndex;
        }
        RefPtr<ClientWishListConfig> order =
            RefPtr<ClientWishListConfig>::adopt(new ClientWishListConfig());
        order->Name = sorted[i]->Resource;
        for (const QueueOrderItem& item : sorted[i]->Items) {
            // Only items with A set become additional items.
            if (!item.A) continue;
            AdditionalItem extra;
            extra.name = item.R;
            extra.modifications = item.RM;
            extra.timeRange = item.T;
            // With D set, the item's own time range is dropped in favour of the same-named
            // additional item of the resource, or an empty pair when the resource has none.
            if (item.D) {
                extra.timeRange = IntPair();
                for (const AdditionalItem& own : resource->AdditionalItems) {
                    if (own.name == item.R) {
                        extra.timeRange = own.timeRange;
                        break;
                    }
                }
            }
            order->AdditionalItems.push_back(extra);
        }
        group->addChild(order);
    }
    if (group) root->addChild(group);
    // The checkout entry is appended only after at least one wave group, so an empty wish list
    // stays empty.
    if (!root->getChildren().empty()) {
        RefPtr<ClientWishListConfig> checkOut =
            RefPtr<ClientWishListConfig>::adopt(new ClientWishListConfig());
        checkOut->Name = queueNames().checkOut;
        root->addChild(checkOut);
    }
    return root;
}

// ---- the level's queue --------------------------------------------------------------------------

void GGameLevelScene::createQueueClients(const ClientsQueue& queue,
                                         TemplateCollectionNode* templates) {
    // One record is pushed for every queue entry, even one skipped below. Record index i therefore
    // always matches queue index i, which releaseWaitingClients and bringInTrackedClient rely on.
    m_trackedClients.clear();
    if (templates == nullptr) templates = getTemplateCollection();
    for (uint32_t i = 0; i < queue.size(); ++i) {
        m_trackedClients.push_back(TrackedClient());
        TrackedClient& record = m_trackedClients[m_trackedClients.size() - 1];
        const ClientsQueueEntry& entry = queue[i];
        ClientConfig* config =
            m_objectConfigurations ? m_objectConfigurations->findClient(entry.Client) : nullptr;
        if (config == nullptr || config->TemplateName.isEmpty() || entry.clients.empty() ||
            templates == nullptr)
            continue;
        BaseNode* prototype = templates->findTemplate(config->TemplateName);
        if (prototype == nullptr || !prototype->isKindOf(kNodeTypeIdClient)) continue;
        // The queue record in the level configuration takes the client type's super-pad values.
        ClientsQueueEntry* ownEntry = nullptr;
        // The mutable entry is used only when queue is the level configuration's own queue.
        // Otherwise the writes below go to the passed entry through a const_cast.
        if (m_levelConfig && &m_levelConfig->Queue == &queue) ownEntry = &m_levelConfig->Queue[i];
        const auto count = static_cast<int32_t>(entry.clients.size());
        for (int32_t j = 0; j < count; ++j) {
            QueueClient* queued = ownEntry != nullptr ? &ownEntry->clients[j]
                                                      : const_cast<QueueClient*>(&entry.clients[j]);
            // A clone that fails is skipped, so a record can hold fewer created clients than its
            // entry lists.
            RefPtr<BaseNode> copy = RefPtr<BaseNode>::adopt(prototype->clone(nullptr, nullptr));
            if (!copy) continue;
            auto* client = static_cast<GClientNode*>(copy.get());
            const NameId name(queueClientName(static_cast<int32_t>(i), j, count));
            client->setName(name);
            client->setVisible(true);
            // The clone is initialised against the templates before setClientData gives it its
            // configuration, queue record and wish list.
            client->OnPostSceneNodeInit(templates);
            RefPtr<ClientWishListConfig> wishes =
                buildWishList(queued->orders.get(), *m_objectConfigurations);
            // SD and ClD are flags: when set, the record's S and Cl fields are overwritten before
            // the client reads them.
            if (queued->SD) queued->S = config->SuperPadMinHearts;
            if (queued->ClD) queued->Cl = config->SuperPadClicks;
            client->setClientData(config, queued, wishes.get());
            // The record holds a shared reference, which keeps each clone alive until
            // bringInTrackedClient adds it to the scene.
            record.created.push_back(RefPtr<GClientNode>::share(client));
            record.names.push_back(name);
        }
    }
}

// Starts the countdown of every record that has not been in game and is not yet counting, since a
// negative TimeBeforeInGame means not released. An entry without RefClient is released only on a
// followPrevious call, when it is the first row or the row before it has entered. An entry with
// RefClient waits for one of the entries it names.
void GGameLevelScene::releaseWaitingClients(GClientNode* client, bool followPrevious,
                                            bool endActions, bool itemRequest) {
    if (!m_levelConfig) return;
    const ClientsQueue& queue = m_levelConfig->Queue;
    const uint32_t rows =
        m_trackedClients.size() < queue.size() ? m_trackedClients.size() : queue.size();
    for (uint32_t i = 0; i < rows; ++i) {
        TrackedClient& record = m_trackedClients[i];
        if (record.WasInGame || record.TimeBeforeInGame >= 0) continue;
        const ClientsQueueEntry& entry = queue[i];
        bool release = false;
        if (entry.RefClient.empty()) {
            if (followPrevious) release = i == 0 || m_trackedClients[i - 1].WasInGame;
        } else {
            for (int32_t r : entry.RefClient) {
                // Entry numbers are 1-based; any outside the queue are skipped.
                if (r < 1 || static_cast<uint32_t>(r) > rows) continue;
                const TrackedClient& ref = m_trackedClients[static_cast<uint32_t>(r - 1)];
                if (!ref.WasInGame) continue;
                // RefClientInPair 2 watches the second client of the referenced group, and any
                // other value watches the first.
                const uint32_t k = entry.RefClientInPair == 2 ? 1 : 0;
                // A missing or cleared slot for the watched client, or tutorial mode, releases the
                // entry at once.
                if (ref.inGame.size() < k + 1 || ref.inGame[k] == nullptr || m_tutorialMode) {
                    release = true;
                } else if (client != nullptr && ref.inGame[k] == client) {
                    const array<NameId>& actions =
                        endActions ? entry.RefClientEndActions : entry.RefClientStartActions;
                    const ResourceConfig* resource = itemRequest
                                                         ? client->currentItemRequestResource()
                                                         : client->currentOrderResource();
                    if (resource != nullptr) {
                        for (const NameId& action : actions) {
                            if (action == resource->Name ||
                                action == resource->UnmodifiedResource) {
                                release = true;
                                break;
                            }
                        }
                    }
                }
                if (release) break;
            }
        }
        // A released entry waits entry.Time, or nothing in tutorial mode. With Time 3000 and
        // updates of 1000, the time falls to 2000, 1000, 0 and then -1000, and only the fourth
        // update brings the group in.
        if (release) record.TimeBeforeInGame = m_tutorialMode ? 0 : entry.Time;
    }
}

// Returns true only when at least one client of the row was added to the scene.
bool GGameLevelScene::bringInTrackedClient(GLocationNode* location, int32_t row) {
    if (!m_levelConfig || !m_objectConfigurations || m_charactersNode == nullptr ||
        location == nullptr)
        return false;
    if (row < 0 || static_cast<uint32_t>(row) >= m_trackedClients.size() ||
        static_cast<uint32_t>(row) >= m_levelConfig->Queue.size())
        return false;
    if (m_trackedClients[static_cast<uint32_t>(row)].WasInGame) return false;
    // The row is marked before any early return, so it is never brought in twice and entries that
    // reference it can be released.
    m_trackedClients[static_cast<uint32_t>(row)].WasInGame = true;
    if (m_trackedClients[static_cast<uint32_t>(row)].created.empty()) {
        // A row with no created clients enters as nobody. Outside tutorial mode every waiting
        // client is then released.
        if (!m_tutorialMode) releaseAllWaitingClients();
        return false;
    }
    const ClientsQueueEntry& entry = m_levelConfig->Queue[static_cast<uint32_t>(row)];
    // A copy of the list: releasing waiting clients below never touches it, but the record may
    // move when the tracked list grows.
    const array<RefPtr<GClientNode>> created = m_trackedClients[static_cast<uint32_t>(row)].created;
    GClientNode* first = nullptr;
    GClientNode* previous = nullptr;
    for (uint32_t j = 0; j < created.size(); ++j) {
        GClientNode* client = created[j].get();
        // A client whose wish list can't be prepared is kept out of the scene. The first client
        // that succeeds walks to the location, and each later one follows the one before it.
        if (client->prepareWishList(this)) {
            m_charactersNode->addChild(client);
            // A colour of 0, or a row without a matching queue client, lets pickColour choose one.
            const int32_t requested = j < entry.clients.size() ? entry.clients[j].Colour : 0;
            client->setColor(pickColour(requested));
            client->setLevelScene(this);
            if (first == nullptr) {
                first = client;
                client->arriveAtLocation(location);
                client->placeAtLocationOf(location);
            } else {
                client->refreshNeighbourEffects(false);
                previous->setFollower(client);
            }
            previous = client;
            m_trackedClients[static_cast<uint32_t>(row)].inGame.push_back(client);
        } else {
            // The client that failed is put in its slot only while releaseWaitingClients runs, so
            // entries watching it with end actions can match it. The slot is then set to null, and
            // later checks treat a null slot as a release at once.
            TrackedClient& record = m_trackedClients[static_cast<uint32_t>(row)];
            record.inGame.push_back(client);
            const uint32_t slot = record.inGame.size() - 1;
            releaseWaitingClients(client, false, true, false);
            m_trackedClients[static_cast<uint32_t>(row)].inGame[slot] = nullptr;
        }
    }
    if (first != nullptr) first->placeFollowers();
    // Rows waiting on the previous row are released after every call, except in tutorial mode when
    // someone actually entered.
    if (!(m_tutorialMode && first != nullptr)) releaseWaitingClients(first, true, false, false);
    if (first == nullptr) return false;
    playCue(kCueNewClient);
    return true;
}

// Moves the first client of each waiting place by one place, and her followers are placed after
// her. towardBack opens place 0 by pushing the occupied places in front of the first free one
// back; otherwise each empty place pulls a client forward from the place behind it.
void GGameLevelScene::shiftQueue(bool towardBack) {
    const uint32_t count = m_clientAppearLocations.size();
    if (count < 2) return;
    GClientNode* dragged = m_drag.dragged();
    if (towardBack) {
        uint32_t freeIndex = count;
        for (uint32_t i = 0; i < count; ++i) {
            if (m_clientAppearLocations[i]->getClients().empty()) {
                freeIndex = i;
                break;
            }
        }
        // Nothing moves when every place is full or the front place is already free.
        if (freeIndex == count || freeIndex == 0) return;
        // Walks down from the free place, so each move lands in a place just vacated. With places
        // 0 and 1 full and place 2 free, the client at 1 moves to 2 and then the client at 0 moves
        // to 1.
        for (uint32_t i = freeIndex; i >= 1; --i) {
            GLocationNode* into = m_clientAppearLocations[i];
            GLocationNode* from = m_clientAppearLocations[i - 1];
            if (from->getClients().empty()) continue;
            GClientNode* client = from->getClients()[0];
            client->arriveAtLocation(into);
            // The dragged client stays under the pointer; a drop that sends her back finds her
            // new place.
            if (client != dragged) {
                client->placeAtLocationOf(into);
                client->placeFollowers();
            }
        }
        return;
    }
    for (uint32_t i = 0; i + 1 < count; ++i) {
        GLocationNode* into = m_clientAppearLocations[i];
        GLocationNode* from = m_clientAppearLocations[i + 1];
        // A place pulls a client only when it is empty and the place behind it is occupied.
        if (!into->getClients().empty() || from->getClients().empty()) continue;
        GClientNode* client = from->getClients()[0];
        if (client != dragged) {
            client->placeAtLocationOf(into);
            client->placeFollowers();
        }
        client->arriveAtLocation(into);
    }
}

// When there is no place, or the front is still occupied after the shift, the countdown is set to
// 0, so the next update with a positive elapsed time drops it below zero and tries again.
bool GGameLevelScene::appearNewGroup(int32_t row) {
    if (m_clientAppearLocations.empty()) {
        m_trackedClients[static_cast<uint32_t>(row)].TimeBeforeInGame = 0;
        return false;
    }
    // A group comes in at the front of the line; the clients waiting there step back first.
    GLocationNode* first = m_clientAppearLocations[0];
    shiftQueue(true);
    if (!first->getClients().empty()) {
        m_trackedClients[static_cast<uint32_t>(row)].TimeBeforeInGame = 0;
        return false;
    }
    const bool entered = bringInTrackedClient(first, row);
    // A group that failed to enter leaves the front empty, so the waiting clients are pulled
    // forward again.
    if (!entered) shiftQueue(false);
    return entered;
}

void GGameLevelScene::updateQueueCountdown(int32_t elapsed) {
    if (m_wasClosed) return;
    for (uint32_t i = 0; i < m_trackedClients.size(); ++i) {
        TrackedClient& record = m_trackedClients[i];
        // Records already in game, and records with a negative time (not yet released), are
        // skipped.
        if (record.WasInGame || record.TimeBeforeInGame < 0) continue;
        record.TimeBeforeInGame -= elapsed;
        if (record.TimeBeforeInGame < 0) appearNewGroup(static_cast<int32_t>(i));
    }
}

// Rows skipped at creation count as queued until bringInTrackedClient marks them.
bool GGameLevelScene::hasQueuedClients() const {
    for (const TrackedClient& record : m_trackedClients) {
        if (!record.WasInGame) return true;
    }
    return false;
}

// A requested colour of 1 to 5 is kept. Otherwise the result is one of colours 1 to ColorsCount,
// clamped to 1 to 5 and taken as 2 without a level configuration, chosen among the colours least
// used by clients now in the scene. With 3 colours and counts 2, 0, 0, the candidates are 2 and 3.
int32_t GGameLevelScene::pickColour(int32_t requested) {
    if (requested >= 1 && requested <= 5) return requested;
    int32_t counts[6] = {};
    if (m_charactersNode != nullptr) {
        for (BaseNode* child : m_charactersNode->getChildren()) {
            if (!child->isKindOf(kNodeTypeIdClient)) continue;
            const int32_t colour = static_cast<GClientNode*>(child)->getColor();
            // Colours outside the table count as neutral and never as an index.
            if (colour >= 0 && colour < 6) ++counts[colour];
        }
    }
    int32_t colours = m_levelConfig ? m_levelConfig->ColorsCount : 2;
    if (colours < 1) colours = 1;
    if (colours > 5) colours = 5;
    array<int32_t> candidates;
    // Starting at the largest int makes colour 1 always the first candidate.
    int32_t least = 0x7fffffff;
    for (int32_t c = 1; c <= colours; ++c) {
        if (counts[c] < least) {
            least = counts[c];
            candidates.clear();
        }
        if (counts[c] == least) candidates.push_back(c);
    }
    if (candidates.size() == 1) return candidates[0];
    CRandom* random = sharedRandom(m_random.get());
    // Without any generator, the first candidate is taken.
    const uint32_t value = random != nullptr ? random->randMwc() : 0;
    return candidates[value % candidates.size()];
}

// Adds a hint name only once. Masseur1 takes the place of a pending MassageTable1, and
// MassageTable1 is not added while Masseur1 is pending, so at most one of the two is ever pending.
void GGameLevelScene::pushPendingHint(NameId name) {
    const QueueNames& n = queueNames();
    for (const NameId& hint : m_pendingHints) {
        if (hint == name) return;
    }
    if (name == n.masseur1) {
        for (NameId& hint : m_pendingHints) {
            if (hint == n.massageTable1) {
                hint = name;
                return;
            }
        }
    } else if (name == n.massageTable1) {
        for (const NameId& hint : m_pendingHints) {
            if (hint == n.masseur1) return;
        }
    }
    m_pendingHints.push_back(name);
}

// Hints come out in the order they were pushed. An empty NameId means that none are pending.
NameId GGameLevelScene::popPendingHint() {
    if (m_pendingHints.empty()) return NameId();
    const NameId first = m_pendingHints[0];
    m_pendingHints.erase(0);
    return first;
}

}  // namespace velmora
