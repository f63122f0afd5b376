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
    m_misread.clear();
    m_missing.clear();
    return readXml(reader, false, parametersElement());
}

void CProfile::onUnreadableText(const string& name, const stringw& text,
                                const RefPtr<IPropertyData>& value) {
    m_misread.push_back({name, text, value});
}

bool CProfile::isStored(const ReadValue& read) const {
    // Setters store new value objects, so the same object means the value is untouched.
    return read.value && getProperty(read.name).get() == read.value.get();
}

void CProfile::addMissingFromDefaults(const PropertyCollection& defaults) {
    for (int32_t i = 0; i < defaults.getCount(); ++i) {
        const string& name = defaults.getNameAt(i);
        if (indexOf(name) < 0) m_missing.push_back({name, stringw(), defaults.getAt(i)});
    }
    addMissing(defaults);
}

bool CProfile::wasMissing(const string& name) const {
    for (const ReadValue& missing : m_missing) {
        if (missing.name == name && isStored(missing)) return true;
    }
    return false;
}

string CProfile::getMisreadText(const string& name) const {
    for (uint32_t i = static_cast<uint32_t>(m_misread.size()); i-- > 0;) {
        if (m_misread[i].name == name && isStored(m_misread[i])) return toUtf8(m_misread[i].text);
    }
    return string();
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
    // Indexed: converting below notes more of them.
    const size_t misreadCount = m_misread.size();
    for (size_t i = 0; i < misreadCount; ++i) {
        const ReadValue read = m_misread[i];
        // A later item of the same name may have replaced it.
        if (!isStored(read)) continue;
        const int32_t typeId = read.value->getTypeId();
        const RefPtr<IPropertyData> fallback = defaults.getProperty(read.name);
        // A value where another type belongs is read below, from its text.
        if (fallback && fallback->getTypeId() != typeId) continue;
        string line(describe());
        line.appendChars(": ");
        line.append(read.name);
        line.appendChars(" holds ");
        line.append(quoted(toUtf8(read.text)));
        if (typeId == kPropertyTypeBool) {
            const bool value = fallback && getPropertyString(fallback).equalsChars("true");
            setBool(read.name, value);
            line.appendChars(", neither true nor false; read as ");
            line.appendChars(value ? "true" : "false");
            line.appendChars(fallback ? ", its default" : ", as a missing flag");
        } else {
            // The number read stays: the game judges the values it knows.
            line.appendChars(typeId == kPropertyTypeInt ? ", not a whole number of 32 bits"
                                                        : ", not a finite number");
            line.appendChars("; read as ");
            line.append(getPropertyString(read.value));
        }
        getLogger()->logNarrow(line, kLogWarning);
    }

    for (int32_t i = 0; i < defaults.getCount(); ++i) {
        const RefPtr<IPropertyData> fallback = defaults.getAt(i);
        if (!fallback || !isSettledType(fallback->getTypeId())) continue;
        const string& name = defaults.getNameAt(i);
        if (indexOf(name) < 0) continue;
        const RefPtr<IPropertyData> stored = getProperty(name);
        if (stored && stored->getTypeId() == fallback->getTypeId()) continue;
        // The text of what is there (as the file held it, when it read as something else),
        // read as the default's type reads its own text.
        const string misread = getMisreadText(name);
        const string text = misread.empty() ? getPropertyString(stored) : misread;
        RefPtr<IPropertyData> value = fallback->clone();
        // An item of an unknown type kept no value, and so no text to read.
        const bool takesDefault =
            !stored || (fallback->getTypeId() == kPropertyTypeBool && !text.equalsChars("true") &&
                        !text.equalsChars("false"));
        if (!takesDefault) value->fromString(text);
        setProperty(name, value);
        // This line names the text: a misreading needs no second one, only noting.
        const stringw wide = fromUtf8(text);
        if (!takesDefault && !readsTextWhole(value->getTypeId(), wide))
            m_misread.push_back({name, wide, value});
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
