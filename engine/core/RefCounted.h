#pragma once

#include <cstdint>

namespace vyk {

// Intrusive reference count. A new object starts at 1: its creator owns that reference.
// Classes reached along several inheritance paths inherit this as a virtual base so that each
// object has one count. Counts are plain integers; cross-thread sharing is guarded by the user.
class IRefCounted {
public:
    IRefCounted() = default;
    IRefCounted(const IRefCounted&) : m_refCount(1) {}
    IRefCounted& operator=(const IRefCounted&) { return *this; }
    virtual ~IRefCounted() = default;

    void grab() const { ++m_refCount; }

    // Returns true when this was the last reference and the object has been deleted.
    bool drop() const {
        if (--m_refCount == 0) {
            delete this;
            return true;
        }
        return false;
    }

    int32_t getReferenceCount() const { return m_refCount; }

private:
    mutable int32_t m_refCount = 1;
};

// Holds one reference to an IRefCounted object (or null).
template <typename T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(const RefPtr& other) { copy(other); }
    RefPtr(RefPtr&& other) noexcept : m_ptr(other.m_ptr) { other.m_ptr = nullptr; }
    template <typename U>
    RefPtr(const RefPtr<U>& other) {
        m_ptr = other.get();
        if (m_ptr) m_ptr->grab();
    }
    ~RefPtr() { release(); }

    RefPtr& operator=(const RefPtr& other) {
        assign(other);
        return *this;
    }
    RefPtr& operator=(RefPtr&& other) noexcept {
        if (this != &other) {
            release();
            m_ptr = other.m_ptr;
            other.m_ptr = nullptr;
        }
        return *this;
    }

    // Takes over a reference the caller already owns (typically a fresh object).
    static RefPtr adopt(T* ptr) {
        RefPtr r;
        r.assignRaw(ptr);
        return r;
    }
    // Grabs a reference of its own.
    static RefPtr share(T* ptr) {
        RefPtr r;
        r.m_ptr = ptr;
        if (ptr) ptr->grab();
        return r;
    }

    void assignRaw(T* ptr) {
        release();
        m_ptr = ptr;
    }
    // On a holder that already holds an object, the old reference is dropped, not lost.
    void copy(const RefPtr& other) { assign(other); }
    void release() {
        if (m_ptr) {
            T* old = m_ptr;
            m_ptr = nullptr;
            old->drop();
        }
    }
    void assign(const RefPtr& other) {
        if (m_ptr == other.m_ptr) return;
        T* old = m_ptr;
        m_ptr = other.m_ptr;
        if (m_ptr) m_ptr->grab();
        if (old) old->drop();
    }

    T* get() const { return m_ptr; }
    T* operator->() const { return m_ptr; }
    T& operator*() const { return *m_ptr; }
    explicit operator bool() const { return m_ptr != nullptr; }
    bool operator==(const RefPtr& other) const { return m_ptr == other.m_ptr; }
    bool operator==(const T* other) const { return m_ptr == other; }

private:
    T* m_ptr = nullptr;
};

}  // namespace vyk
