#include "engine/core/NameRegistry.h"

#include <mutex>

namespace vyk {

namespace {

// Names are interned and looked up from any thread (the audio driver's thread reads sounds and
// logs). One lock for every registry: interning is rare after loading, and map nodes never move,
// so a text handed out stays valid without the lock.
// Made on first use and never destroyed: usable during static initialisation and after static
// destruction (std::mutex is not constant-initialised by every standard library).
std::mutex& registryLock() {
    static std::mutex* const lock = new std::mutex;
    return *lock;
}

const string& emptyOf(const string*) {
    return emptyString();
}
const stringw& emptyOf(const stringw*) {
    return emptyStringW();
}

}  // namespace

template <class S>
BasicNameRegistry<S>::BasicNameRegistry() {
    const std::lock_guard<std::mutex> lock(registryLock());
    const S empty;
    m_ids.insert(empty, -1);
    m_names.insert(-1, empty);
}

template <class S>
int32_t BasicNameRegistry<S>::intern(const S& name) {
    const std::lock_guard<std::mutex> lock(registryLock());
    // One walk for both the hit and the miss: a present text keeps its id.
    auto result = m_ids.insert(name, m_counter + 1);
    if (!result.inserted) return result.iterator.getValue();
    ++m_counter;
    m_names.insert(m_counter, name);
    return m_counter;
}

template <class S>
const S& BasicNameRegistry<S>::getString(int32_t id) const {
    const std::lock_guard<std::mutex> lock(registryLock());
    auto found = m_names.find(id);
    if (found.atEnd()) return emptyOf(static_cast<const S*>(nullptr));
    return found.getValue();
}

template <class S>
int32_t BasicNameRegistry<S>::getCounter() const {
    const std::lock_guard<std::mutex> lock(registryLock());
    return m_counter;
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
