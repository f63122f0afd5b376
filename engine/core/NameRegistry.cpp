#include "engine/core/NameRegistry.h"

namespace vyk {

namespace {

const string& emptyOf(const string*) {
    return emptyString();
}
const stringw& emptyOf(const stringw*) {
    return emptyStringW();
}

}  // namespace

template <class S>
BasicNameRegistry<S>::BasicNameRegistry() {
    const S empty;
    m_ids.insert(empty, -1);
    m_names.insert(-1, empty);
}

template <class S>
int32_t BasicNameRegistry<S>::intern(const S& name) {
    // One walk for both the hit and the miss: a present text keeps its id.
    auto result = m_ids.insert(name, m_counter + 1);
    if (!result.inserted) return result.iterator.getValue();
    ++m_counter;
    m_names.insert(m_counter, name);
    return m_counter;
}

template <class S>
const S& BasicNameRegistry<S>::getString(int32_t id) const {
    auto found = m_names.find(id);
    if (found.atEnd()) return emptyOf(static_cast<const S*>(nullptr));
    return found.getValue();
}

template class BasicNameRegistry<string>;
template class BasicNameRegistry<stringw>;

NameRegistry& getNameRegistry() {
    static NameRegistry registry;
    return registry;
}

WideNameRegistry& getWideNameRegistry() {
    static WideNameRegistry registry;
    return registry;
}

NameId::NameId(const string& name) : m_id(getNameRegistry().intern(name)) {}

NameId NameId::fromId(int32_t id) {
    NameId result;
    result.m_id = id;
    return result;
}

const string& NameId::getString() const {
    return getNameRegistry().getString(m_id);
}

NameKey::NameKey(CContentManager* owner, const stringw& name)
    : m_owner(owner), m_nameId(getWideNameRegistry().intern(name)) {}

NameKey NameKey::fromId(CContentManager* owner, int32_t nameId) {
    NameKey result;
    result.m_owner = owner;
    result.m_nameId = nameId;
    return result;
}

const stringw& NameKey::getName() const {
    return getWideNameRegistry().getString(m_nameId);
}

}  // namespace vyk
