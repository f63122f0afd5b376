#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

namespace vyk {

// Stateless heap allocator: raw storage plus in-place copy-construction and destruction.
template <class T>
struct ArrayAllocator {
    T* allocate(uint32_t count) {
        const size_t bytes = sizeof(T) * static_cast<size_t>(count);
        if constexpr (alignof(T) > __STDCPP_DEFAULT_NEW_ALIGNMENT__) {
            return static_cast<T*>(::operator new(bytes, std::align_val_t(alignof(T))));
        } else {
            return static_cast<T*>(::operator new(bytes));
        }
    }

    void deallocate(T* ptr) {
        if constexpr (alignof(T) > __STDCPP_DEFAULT_NEW_ALIGNMENT__) {
            ::operator delete(ptr, std::align_val_t(alignof(T)));
        } else {
            ::operator delete(ptr);
        }
    }

    void construct(T* ptr, const T& element) { ::new (static_cast<void*>(ptr)) T(element); }

    void destruct(T* ptr) { ptr->~T(); }
};

// Restores the heap property below `element` in a one-based view of `data`
// (position k lives at data[k - 1]); positions below `max` belong to the heap.
template <class T>
void heapsink(T* data, size_t element, size_t max);

// Unstable ascending sort using T's operator<.
template <class T>
void heapsort(T* data, uint32_t size);

// Growable array of values in one contiguous buffer. Elements are copy-constructed into
// new places and destroyed in old ones one at a time, so any copyable type may be stored.
template <class T>
class array {
public:
    array() = default;
    array(const array& other) { assign(other); }
    array(array&& other) noexcept;
    ~array() { clear(); }

    array& operator=(const array& other);
    array& operator=(array&& other) noexcept;

    // Inserts a copy of element before position index (index == size() appends).
    // Returns the position of the new element.
    uint32_t insert(const T& element, uint32_t index);
    uint32_t push_back(const T& element) { return insert(element, m_used); }
    void erase(uint32_t index);
    void clear();
    // Destroys the elements but keeps the buffer for the next fill (per-frame lists); an array
    // that does not own its buffer forgets it as clear does.
    void clearKeepingCapacity();
    // Moves the elements into a buffer of exactly newAllocated elements; elements beyond
    // it are dropped.
    void reallocate(uint32_t newAllocated);
    // Deep copy; the capacity is copied too, not just the count.
    void assign(const array& other);
    void sort();

    uint32_t size() const { return m_used; }
    bool empty() const { return m_used == 0; }
    uint32_t getAllocated() const { return m_allocated; }
    bool isSorted() const { return m_isSorted; }
    bool ownsData() const { return m_ownsData; }

    // Unchecked: callers keep index below size().
    T& operator[](uint32_t index) { return m_data[index]; }
    const T& operator[](uint32_t index) const { return m_data[index]; }

    T* data() { return m_data; }
    const T* data() const { return m_data; }
    T* begin() { return m_data; }
    T* end() { return m_data + m_used; }
    const T* begin() const { return m_data; }
    const T* end() const { return m_data + m_used; }

private:
    uint32_t grownCapacity() const;
    bool isInBuffer(const T* ptr) const;
    uint32_t insertUnaliased(const T& element, uint32_t index);

    T* m_data = nullptr;
    uint32_t m_allocated = 0;
    uint32_t m_used = 0;
    [[no_unique_address]] ArrayAllocator<T> m_allocator;
    bool m_ownsData = false;
    bool m_isSorted = true;
};

// ---------------------------------------------------------------------------------------------

template <class T>
void heapsink(T* data, size_t element, size_t max) {
    while (2 * element < max) {
        size_t j = 2 * element;
        if (j + 1 < max && data[j - 1] < data[j]) ++j;
        if (!(data[element - 1] < data[j - 1])) return;
        using std::swap;
        swap(data[element - 1], data[j - 1]);
        element = j;
    }
}

template <class T>
void heapsort(T* data, uint32_t size) {
    if (size < 2) return;
    for (size_t i = (size - 1) / 2 + 1; i-- > 0;)
        heapsink(data, i + 1, size_t{size} + 1);
    for (size_t i = size; i-- > 0;) {
        using std::swap;
        if (i != 0) swap(data[0], data[i]);
        heapsink(data, 1, i + 1);
    }
}

template <class T>
array<T>::array(array&& other) noexcept
    : m_data(other.m_data),
      m_allocated(other.m_allocated),
      m_used(other.m_used),
      m_ownsData(other.m_ownsData),
      m_isSorted(other.m_isSorted) {
    other.m_data = nullptr;
    other.m_allocated = 0;
    other.m_used = 0;
    other.m_ownsData = false;
    other.m_isSorted = true;
}

template <class T>
array<T>& array<T>::operator=(const array& other) {
    assign(other);
    return *this;
}

template <class T>
array<T>& array<T>::operator=(array&& other) noexcept {
    if (this != &other) {
        clear();
        std::swap(m_data, other.m_data);
        std::swap(m_allocated, other.m_allocated);
        std::swap(m_used, other.m_used);
        std::swap(m_ownsData, other.m_ownsData);
        std::swap(m_isSorted, other.m_isSorted);
    }
    return *this;
}

template <class T>
uint32_t array<T>::grownCapacity() const {
    // Fast growth while small, then a quarter of the count at a time. The thresholds look
    // at the old capacity, the step at the element count.
    uint32_t extra;
    if (m_allocated < 5) {
        extra = 5;
    } else if (m_allocated < 500) {
        extra = m_used;
    } else {
        extra = m_used / 4;
    }
    return m_used + extra + 1;
}

template <class T>
bool array<T>::isInBuffer(const T* ptr) const {
    if (m_data == nullptr) return false;
    // Compared as integers: ordering pointers into different objects is unspecified.
    const auto address = reinterpret_cast<uintptr_t>(ptr);
    const auto first = reinterpret_cast<uintptr_t>(m_data);
    return address >= first && address < first + sizeof(T) * static_cast<uintptr_t>(m_allocated);
}

template <class T>
uint32_t array<T>::insert(const T& element, uint32_t index) {
    // An element of this array may be moved by the shift or freed by the growth, so such an
    // element is copied out before anything moves.
    if (isInBuffer(&element)) {
        const T copy(element);
        return insertUnaliased(copy, index);
    }
    return insertUnaliased(element, index);
}

template <class T>
uint32_t array<T>::insertUnaliased(const T& element, uint32_t index) {
    if (m_used + 1 > m_allocated) reallocate(grownCapacity());

    for (uint32_t i = m_used; i > index; --i) {
        if (i < m_used) m_allocator.destruct(m_data + i);
        m_allocator.construct(m_data + i, m_data[i - 1]);
    }
    if (index < m_used) m_allocator.destruct(m_data + index);
    m_allocator.construct(m_data + index, element);

    ++m_used;
    m_isSorted = false;
    return index;
}

template <class T>
void array<T>::erase(uint32_t index) {
    // Every slot is destroyed before it is rebuilt and the vacated last slot is destroyed,
    // so elements that own resources neither leak nor get released twice.
    m_allocator.destruct(m_data + index);
    for (uint32_t i = index + 1; i < m_used; ++i) {
        m_allocator.construct(m_data + i - 1, m_data[i]);
        m_allocator.destruct(m_data + i);
    }
    --m_used;
}

template <class T>
void array<T>::clear() {
    if (m_ownsData) {
        for (uint32_t i = 0; i < m_used; ++i)
            m_allocator.destruct(m_data + i);
        m_allocator.deallocate(m_data);
    }
    m_data = nullptr;
    m_used = 0;
    m_allocated = 0;
    m_ownsData = false;
    m_isSorted = true;
}

template <class T>
void array<T>::clearKeepingCapacity() {
    if (!m_ownsData) {
        clear();
        return;
    }
    for (uint32_t i = 0; i < m_used; ++i)
        m_allocator.destruct(m_data + i);
    m_used = 0;
    m_isSorted = true;
}

template <class T>
void array<T>::reallocate(uint32_t newAllocated) {
    T* oldData = m_data;
    m_data = m_allocator.allocate(newAllocated);

    const uint32_t kept = m_used < newAllocated ? m_used : newAllocated;
    for (uint32_t i = 0; i < kept; ++i)
        m_allocator.construct(m_data + i, oldData[i]);

    if (m_ownsData) {
        for (uint32_t i = 0; i < m_used; ++i)
            m_allocator.destruct(oldData + i);
        m_allocator.deallocate(oldData);
    }

    m_allocated = newAllocated;
    m_ownsData = true;
    if (m_used > newAllocated) m_used = newAllocated;
}

template <class T>
void array<T>::assign(const array& other) {
    // Clearing first would destroy the source of a self-assignment.
    if (this == &other) return;

    clear();
    if (other.m_allocated != 0) {
        m_data = m_allocator.allocate(other.m_allocated);
        m_ownsData = true;
    }
    m_used = other.m_used;
    m_isSorted = other.m_isSorted;
    m_allocated = other.m_allocated;
    for (uint32_t i = 0; i < m_used; ++i)
        m_allocator.construct(m_data + i, other.m_data[i]);
}

template <class T>
void array<T>::sort() {
    if (m_isSorted || m_used < 2) return;
    heapsort(m_data, m_used);
    m_isSorted = true;
}

}  // namespace vyk
