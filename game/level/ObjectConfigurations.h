#pragma once

#include <string>
#include <vector>

#include "game/level/ObjectConfigs.h"

namespace vyk {
class IFileSystem;
}

namespace velmora {

// The catalogue of level-object kinds read from levels/common/: locations, resources, clients,
// wish lists and staff, each looked up by name. The first definition of a name wins.
class ObjectConfigurations : public vyk::IRefCounted {
public:
    // Variants generated from one resource stop at this many, whatever its ModificationsCount.
    static constexpr int32_t kMaxVariants = 100;
    // A location's provided resources stop growing at this many entries.
    static constexpr uint32_t kMaxProvidedResources = 1024;

    // Reads one document into the five maps; true when its closing tag was met.
    bool read(vyk::CXMLReader* reader);
    // Generates the resource variants and cuts conversion loops.
    void linkResources();
    // Drops the provided resources that name no resource and adds the variants of the rest.
    void linkLocations();
    // Cuts every ConvertsFrom that leads back to its own resource, with a warning.
    void breakConversionLoops();
    void clear();

    // The five files of levels/common/ in their order with their link steps. A file that is
    // missing is skipped with its link step; false when none could be opened.
    bool load(vyk::IFileSystem* fileSystem);

    // The child elements read for an object kind ("Location", "Resource", "Client", "Staff") in
    // the order they are looked up; none for another kind.
    static std::vector<std::string> getKeyNames(const char* object);

    LocationConfig* findLocation(NameId name) const;
    ResourceConfig* findResource(NameId name) const;
    ClientConfig* findClient(NameId name) const;
    ClientWishListConfig* findClientWishList(NameId name) const;
    StaffConfig* findStaff(NameId name) const;

    const map<NameId, RefPtr<LocationConfig>>& getLocations() const { return m_locations; }
    const map<NameId, RefPtr<ResourceConfig>>& getResources() const { return m_resources; }
    const map<NameId, RefPtr<ClientConfig>>& getClients() const { return m_clients; }
    const map<NameId, RefPtr<ClientWishListConfig>>& getClientWishLists() const {
        return m_wishLists;
    }
    const map<NameId, RefPtr<StaffConfig>>& getStaff() const { return m_staff; }

private:
    map<NameId, RefPtr<LocationConfig>> m_locations;
    map<NameId, RefPtr<ResourceConfig>> m_resources;
    map<NameId, RefPtr<ClientConfig>> m_clients;
    map<NameId, RefPtr<ClientWishListConfig>> m_wishLists;
    map<NameId, RefPtr<StaffConfig>> m_staff;
};

}  // namespace velmora
