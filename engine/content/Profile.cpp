#include "engine/content/Profile.h"

#include "engine/content/ProfileManager.h"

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
    return readXml(reader, false, parametersElement());
}

bool CProfile::writeParameters(CXMLWriter* writer) const {
    return writeXml(writer, false, parametersElement(), true);
}

}  // namespace vyk
