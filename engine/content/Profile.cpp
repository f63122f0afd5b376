#include "engine/content/Profile.h"

#include "engine/content/ProfileManager.h"
#include "engine/content/PropertyValues.h"
#include "engine/core/Logger.h"
#include "engine/core/Utf.h"

namespace vyk {

namespace {

const stringw& parametersElement() {
    static const stringw kName(u"Parameters");
    return kName;
}

}  // namespace

CProfile::CProfile(CProfileManager* manager, const stringw& name)
    : PropertyCollection(nullptr), m_name(name), m_manager(manager) {}

CProfile::~CProfile() = default;

bool CProfile::save() {
    return m_manager != nullptr && m_manager->saveProfile(this);
}

bool CProfile::readParameters(CXMLReader* reader) {
    m_unreadableFlags.clear();
    return readXml(reader, false, parametersElement());
}

void CProfile::onUnreadableFlag(const string& name, const stringw& text) {
    m_unreadableFlags.push_back({name, text});
}

string CProfile::describe() const {
    // Of the profiles read against defaults only the common one has no name.
    if (m_name.empty()) return string("Common profile");
    string text("Profile of ");
    text.append(toUtf8(m_name));
    return text;
}

namespace {

bool isSettledType(int32_t typeId) {
    return typeId == kPropertyTypeBool || typeId == kPropertyTypeInt ||
           typeId == kPropertyTypeFloat;
}

string quoted(const string& text) {
    string out("\"");
    out.append(text);
    out.appendChars("\"");
    return out;
}

}  // namespace

void CProfile::settleTypes(const PropertyCollection& defaults) {
    for (const UnreadableFlag& flag : m_unreadableFlags) {
        // A later item of the same name may have stored another type since.
        const RefPtr<IPropertyData> stored = getProperty(flag.name);
        if (!stored || stored->getTypeId() != kPropertyTypeBool) continue;
        const RefPtr<IPropertyData> fallback = defaults.getProperty(flag.name);
        // A flag where another type belongs is read below, from its text.
        if (fallback && fallback->getTypeId() != kPropertyTypeBool) continue;
        const bool value = fallback && getPropertyString(fallback).equalsChars("true");
        setBool(flag.name, value);
        string line(describe());
        line.appendChars(": ");
        line.append(flag.name);
        line.appendChars(" holds ");
        line.append(quoted(toUtf8(flag.text)));
        line.appendChars(", neither true nor false; read as ");
        line.appendChars(value ? "true" : "false");
        line.appendChars(fallback ? ", its default" : ", as a missing flag");
        getLogger()->logNarrow(line, kLogWarning);
    }
    m_unreadableFlags.clear();

    for (int32_t i = 0; i < defaults.getCount(); ++i) {
        const RefPtr<IPropertyData> fallback = defaults.getAt(i);
        if (!fallback || !isSettledType(fallback->getTypeId())) continue;
        const string& name = defaults.getNameAt(i);
        if (indexOf(name) < 0) continue;
        const RefPtr<IPropertyData> stored = getProperty(name);
        if (stored && stored->getTypeId() == fallback->getTypeId()) continue;
        // The text of what is there, read as the default's type reads its own text.
        const string text = getPropertyString(stored);
        RefPtr<IPropertyData> value = fallback->clone();
        // An item of an unknown type kept no value, and so no text to read.
        const bool takesDefault =
            !stored || (fallback->getTypeId() == kPropertyTypeBool && !text.equalsChars("true") &&
                        !text.equalsChars("false"));
        if (!takesDefault) value->fromString(text);
        setProperty(name, value);
        string line(describe());
        line.appendChars(": ");
        line.append(name);
        line.appendChars(" is stored as ");
        if (stored) {
            line.append(toUtf8(stored->getTypeName()));
            line.appendChars(" ");
            line.append(quoted(text));
        } else {
            line.appendChars("an unknown type");
        }
        line.appendChars(" where ");
        line.append(toUtf8(fallback->getTypeName()));
        line.appendChars(" belongs; read as ");
        line.append(getPropertyString(value));
        if (takesDefault) line.appendChars(", its default");
        getLogger()->logNarrow(line, kLogWarning);
    }
}

bool CProfile::writeParameters(CXMLWriter* writer) const {
    return writeXml(writer, false, parametersElement(), true);
}

}  // namespace vyk
