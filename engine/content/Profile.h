#pragma once

#include <vector>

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

    // After reading: an entry whose default is a flag, a whole number or a number but which was
    // stored as another type (a hand edit, another program) is read from its text as a value of
    // the default's type; a flag whose text is neither "true" nor "false" takes its default
    // (a flag without a default: false). One warning line for each entry changed.
    void settleTypes(const PropertyCollection& defaults);

protected:
    void onUnreadableFlag(const string& name, const stringw& text) override;

private:
    struct UnreadableFlag {
        string name;
        stringw text;
    };

    // "Profile <name>" or "Common profile", for log lines.
    string describe() const;

    stringw m_name;
    CProfileManager* m_manager;
    // Flags read from other texts since the last readParameters, for settleTypes.
    std::vector<UnreadableFlag> m_unreadableFlags;
};

}  // namespace vyk
