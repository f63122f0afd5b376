#pragma once

#include "engine/content/PropertyCollection.h"
#include "engine/core/String.h"

namespace vyk {

class CProfileManager;
class CXMLReader;
class CXMLWriter;

// One set of saved settings: a player's (named), the common profile shared by the players of
// one user, or the global profile of the machine. It holds plain values only: profiles resolve
// no content, so the collection has no owner.
class CProfile : public PropertyCollection {
public:
    // The name is fixed for the profile's life; the manager keeps player names unique.
    explicit CProfile(CProfileManager* manager, const stringw& name = stringw());
    ~CProfile() override;

    const stringw& getName() const { return m_name; }
    CProfileManager* getManager() const { return m_manager; }

    // Saves the file this profile is stored in through its manager; false when there is no
    // manager, the profile is not one of the manager's stored profiles, or the file could not
    // be written.
    bool save();

    // Replaces the entries with those of the element the reader stands on (its inner
    // "Parameters" wrapper passes through).
    bool readParameters(CXMLReader* reader);
    // The entries inside a "Parameters" element, each followed by a line break.
    bool writeParameters(CXMLWriter* writer) const;

private:
    stringw m_name;
    CProfileManager* m_manager;
};

}  // namespace vyk
