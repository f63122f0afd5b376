#pragma once

#include <cstdint>

#include "engine/core/Map.h"
#include "engine/core/String.h"

namespace vyk {

class CContentManager;

// Interns texts into small integer ids so that names compare as integers. Ids follow the order
// in which texts are first interned during a run: 1, 2, 3 ...; the empty text is always -1 and
// 0 is never handed out. Texts compare exactly (case-sensitive). Names are never removed.
// Safe to use from any thread: interning and lookups take one lock shared by all registries.
template <class S>
class BasicNameRegistry {
public:
    BasicNameRegistry();

    int32_t intern(const S& name);
    // The text of id, or the shared empty string for an id never handed out.
    const S& getString(int32_t id) const;
    // The last id handed out.
    int32_t getCounter() const;

private:
    map<S, int32_t> m_ids;
    map<int32_t, S> m_names;
    int32_t m_counter = 0;
};

class NameRegistry : public BasicNameRegistry<string> {};
class WideNameRegistry : public BasicNameRegistry<stringw> {};

// The process-wide registries, created on first use (also during static initialisation).
NameRegistry& getNameRegistry();
WideNameRegistry& getWideNameRegistry();

// An interned narrow name. Cheap to copy and compare.
class NameId {
public:
    // The empty name.
    NameId() = default;
    explicit NameId(const string& name);
    explicit NameId(const char* name) : NameId(string(name)) {}
    // Wraps a raw id without interning anything.
    static NameId fromId(int32_t id);

    const string& getString() const;
    int32_t getId() const { return m_id; }
    bool isEmpty() const { return m_id == -1; }

    bool operator==(const NameId& other) const = default;

private:
    int32_t m_id = -1;
};

// Identity of a loaded object: the content manager that loaded it (or null) and its interned
// wide name. Keys with the same name but different owners are different keys.
class NameKey {
public:
    NameKey() = default;
    NameKey(CContentManager* owner, const stringw& name);
    // Wraps a raw wide-name id without interning anything.
    static NameKey fromId(CContentManager* owner, int32_t nameId);

    const stringw& getName() const;
    CContentManager* getOwner() const { return m_owner; }
    int32_t getNameId() const { return m_nameId; }

    bool operator==(const NameKey& other) const = default;

private:
    CContentManager* m_owner = nullptr;
    int32_t m_nameId = -1;
};

// Name ids order like the integers they are.
template <>
struct MapKeyOrder<NameId> {
    static bool equal(const NameId& a, const NameId& b) { return a == b; }
    static bool less(const NameId& a, const NameId& b) {
        return static_cast<uint32_t>(a.getId()) < static_cast<uint32_t>(b.getId());
    }
};

// Owner address first, then the name id, both unsigned.
template <>
struct MapKeyOrder<NameKey> {
    static bool equal(const NameKey& a, const NameKey& b) { return a == b; }
    static bool less(const NameKey& a, const NameKey& b) {
        const auto ownerA = reinterpret_cast<uintptr_t>(a.getOwner());
        const auto ownerB = reinterpret_cast<uintptr_t>(b.getOwner());
        if (ownerA != ownerB) return ownerA < ownerB;
        return static_cast<uint32_t>(a.getNameId()) < static_cast<uint32_t>(b.getNameId());
    }
};

}  // namespace vyk
