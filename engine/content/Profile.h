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
    // (a flag without a default: false); a whole number or a number whose text does not read
    // as it stands (letters, past 32 bits, "NaN") keeps what it read. One warning line for each
    // entry, naming the text.
    void settleTypes(const PropertyCollection& defaults);
    // After reading: adds the defaults' entries that the file did not hold, noting them.
    void addMissingFromDefaults(const PropertyCollection& defaults);

    // Whether the file last read lacked the entry and it still holds the default given then.
    bool wasMissing(const string& name) const;
    // The text the file last read held for a value that did not read it as it stands ("abc"
    // for a whole number read as 0), as long as that value is stored; empty otherwise.
    string getMisreadText(const string& name) const;

protected:
    void onUnreadableText(const string& name, const stringw& text,
                          const RefPtr<IPropertyData>& value) override;

private:
    // A value as read from the file, with the text it came from.
    struct ReadValue {
        string name;
        stringw text;
        RefPtr<IPropertyData> value;
    };

    // Whether the value read is still the one stored under its name.
    bool isStored(const ReadValue& read) const;

    // "Profile <name>" or "Common profile", for log lines.
    string describe() const;

    stringw m_name;
    CProfileManager* m_manager;
    // Since the last readParameters: values that did not read their text as it stands, and the
    // defaults given to the entries the file lacked.
    std::vector<ReadValue> m_misread;
    std::vector<ReadValue> m_missing;
};

}  // namespace vyk
