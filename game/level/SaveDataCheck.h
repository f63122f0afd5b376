#pragma once

#include <cstdint>

#include "engine/core/Array.h"
#include "engine/core/NameRegistry.h"
#include "engine/core/String.h"

namespace vyk {
class CXMLReader;
}  // namespace vyk

namespace velmora {

class GGameLevelScene;
class GStaffNode;

// Walks a level save document the way the level reads it, against the level it would be read
// into, without changing anything: the level is restored only from a document that passes, so
// a damaged or foreign file leaves the level as it was. It refuses a document that is not a
// "SaveData" element or ends early, numbers and lists beyond what a level holds, client states
// outside 1 to 11, staff orders outside 1 to 3, a client that leads itself or a circle of
// clients, two clients following one leader, clients of the same name and a client standing at
// two locations. Names that match nothing are not refused: the reader passes over them.
class SaveDataCheck {
public:
    // The bounds of what a saved level holds.
    static constexpr uint32_t kMaxRecords = 4096;
    static constexpr uint32_t kMaxRecordSlots = 64;
    static constexpr uint32_t kMaxClients = 1024;
    static constexpr uint32_t kMaxStaff = 64;
    static constexpr uint32_t kMaxLocations = 1024;
    static constexpr uint32_t kMaxClientsAtLocation = 64;
    // Times in ms (and counts) stay within about eleven days either side of 0.
    static constexpr int32_t kMaxTime = 1000000000;

    explicit SaveDataCheck(const GGameLevelScene& level);

    // The reader stands before the document; false with the reason in reason().
    bool check(vyk::CXMLReader* reader);
    const vyk::string& reason() const { return m_reason; }

    // The walk's visitor.
    void record(vyk::CXMLReader* reader);
    void recordsEnd() {}
    void staff(vyk::CXMLReader* reader);
    void client(vyk::CXMLReader* reader);
    void appearLocation(vyk::CXMLReader* reader);
    void location(vyk::CXMLReader* reader);
    void value(vyk::CXMLReader* reader);

private:
    struct SavedClient {
        vyk::NameId name;
        vyk::NameId leader;
    };

    // Records the first reason only.
    void fail(const char* why, vyk::NameId name = vyk::NameId());
    bool failed() const { return !m_reason.empty(); }
    void checkTime(const vyk::CXMLReader* reader, const char16_t* attribute, const char* what);
    void checkFloat(const vyk::CXMLReader* reader, const char16_t* attribute, const char* what);
    bool isClientKnown(vyk::NameId name) const;
    // found: the level has the location the element names.
    void checkLocation(vyk::CXMLReader* reader, vyk::NameId name, bool found);
    void checkLeaders();

    const GGameLevelScene& m_level;
    vyk::string m_reason;
    uint32_t m_records = 0;
    uint32_t m_staff = 0;
    uint32_t m_locations = 0;
    vyk::array<SavedClient> m_clients;
    // Clients already standing at a location.
    vyk::array<vyk::NameId> m_placed;
};

}  // namespace velmora
