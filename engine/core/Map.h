/*
 * Provides an ordered map keyed through MapKeyOrder. Its primary template uses operator== and
 * either a member less() or operator<, and its partial specialisation compares integers, enums and
 * pointers by their unsigned forms. map stores each pair in its own heap node of a red-black tree.
 * insert walks down from the root by that order, links the new node as a red leaf and calls
 * rebalance, which recolours and rotates on the way up. Iteration steps in order through parent
 * links with no stack, and clear frees nodes in post order, so each node's children are gone
 * before it.
 */
#pragma once

#include <concepts>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace vyk {

// Key order of map. Integers, enums (FourCC codes) and pointers compare as unsigned values,
// so a negative signed key sorts after every non-negative one. Other types use operator==
// and their member less() when they have one (wide strings), else operator<.
// Key types with another order specialise this template beside their own declaration.
template <class K>
struct MapKeyOrder {
    static bool equal(const K& a, const K& b) { return a == b; }
    static bool less(const K& a, const K& b) {
        // Chosen at compile time: a key type with a usable member less() uses it even when it also
        // has operator<.
        if constexpr (requires {
                          { a.less(b) } -> std::convertible_to<bool>;
                      }) {
            return a.less(b);
        } else {
            return a < b;
        }
    }
};

template <class K>
requires std::is_integral_v<K> || std::is_enum_v<K> || std::is_pointer_v<K>
struct MapKeyOrder<K> {
    // A pointer becomes its address. Any other key goes through its underlying integer, so an enum
    // with a signed underlying type orders by that type's unsigned form.
    static auto toUnsigned(K key) {
        if constexpr (std::is_pointer_v<K>) {
            return reinterpret_cast<uintptr_t>(key);
        } else {
            using Underlying =
                typename std::conditional_t<std::is_enum_v<K>, std::underlying_type<K>,
                                            std::type_identity<K>>::type;
            const auto value = static_cast<Underlying>(key);
            // Example: an int8_t or int32_t key of -1 becomes 4294967295, so it sorts after 127; a
            // 64-bit -1 becomes 2^64 - 1.
            if constexpr (sizeof(Underlying) <= 4) {
                // Smaller types widen with their sign first, like a 32-bit load would.
                return static_cast<uint32_t>(value);
            } else {
                return static_cast<uint64_t>(value);
            }
        }
    }
    // Two keys count as one exactly when their unsigned forms match.
    static bool equal(K a, K b) { return toUnsigned(a) == toUnsigned(b); }
    static bool less(K a, K b) { return toUnsigned(a) < toUnsigned(b); }
};

// Ordered map: a red-black tree of individually allocated nodes. Lookup and insertion are
// logarithmic; single keys cannot be removed, only the whole map cleared.
template <class K, class V>
class map {
public:
    // A new node starts red with no links; insert turns it black only when it becomes the root of
    // an empty tree.
    struct Node {
        Node(const K& k, const V& v) : key(k), value(v) {}

        // Null only for the root; inOrderNext, postOrderNext and rebalance climb through it.
        Node* parent = nullptr;
        Node* left = nullptr;
        Node* right = nullptr;
        bool isRed = true;
        K key;
        V value;
    };

    // In-order iterator; it also remembers the root it was taken from.
    template <class NodeT>
    class BasicIterator {
    public:
        BasicIterator() = default;
        BasicIterator(NodeT* root, NodeT* node) : m_root(root), m_node(node) {}

        bool atEnd() const { return m_node == nullptr; }
        explicit operator bool() const { return m_node != nullptr; }
        NodeT* getNode() const { return m_node; }
        NodeT* getRoot() const { return m_root; }
        const K& getKey() const { return m_node->key; }
        auto& getValue() const { return m_node->value; }

        NodeT& operator*() const { return *m_node; }
        NodeT* operator->() const { return m_node; }
        // Stepping past the largest key leaves m_node null, which compares equal to end(). This
        // must not be called on an end iterator.
        BasicIterator& operator++() {
            m_node = map::inOrderNext(m_node);
            return *this;
        }
        // Only the node is compared, so the end iterators of any two maps compare equal.
        bool operator==(const BasicIterator& other) const { return m_node == other.m_node; }

    private:
        // Kept only for getRoot; stepping and comparison use m_node alone.
        NodeT* m_root = nullptr;
        NodeT* m_node = nullptr;
    };
    using Iterator = BasicIterator<Node>;
    using ConstIterator = BasicIterator<const Node>;

    struct InsertResult {
        // Points at the node that holds the key, whether it is new or was already present.
        Iterator iterator;
        bool inserted;
    };

    map() = default;
    map(const map& other) { insertAll(other); }
    // Leaves other empty and still usable.
    map(map&& other) noexcept;
    ~map() { clear(); }
    map& operator=(const map& other);
    map& operator=(map&& other) noexcept;

    Iterator find(const K& key);
    ConstIterator find(const K& key) const;
    // Find-or-insert: a present key keeps its value and inserted is false.
    InsertResult insert(const K& key, const V& value);
    // A missing key is inserted with a value-initialised (zero) value first.
    V& operator[](const K& key);
    // Inserts every pair of other in ascending key order; keys already present keep values.
    void insertAll(const map& other);
    void clear();

    uint32_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }

    Iterator begin() { return Iterator(m_root, leftmost(m_root)); }
    Iterator end() { return Iterator(m_root, nullptr); }
    ConstIterator begin() const { return ConstIterator(m_root, leftmost(m_root)); }
    ConstIterator end() const { return ConstIterator(m_root, nullptr); }

    // Post-order walk (children before their parent): first node, and the successor of a node.
    Node* postOrderFirst() const { return postOrderDescend(m_root); }
    static Node* postOrderNext(const Node* node);

    // Structure access for tests and diagnostics.
    const Node* getRoot() const { return m_root; }
    // Checks links, key order, the size and the red-black invariants of the whole tree.
    bool verifyRedBlack() const;

private:
    using Order = MapKeyOrder<K>;

    template <class NodeT>
    static NodeT* leftmost(NodeT* node);
    template <class NodeT>
    static NodeT* inOrderNext(NodeT* node);
    static Node* postOrderDescend(Node* node);
    void rotateLeft(Node* x);
    void rotateRight(Node* x);
    void rebalance(Node* node);
    // Black height of the subtree, or -1 when it breaks an invariant.
    int verifySubtree(const Node* node, const Node* parent, const K* low, const K* high,
                      uint32_t& count) const;

    Node* m_root = nullptr;
    uint32_t m_size = 0;
};

// ---------------------------------------------------------------------------------------------

template <class K, class V>
map<K, V>::map(map&& other) noexcept : m_root(other.m_root), m_size(other.m_size) {
    other.m_root = nullptr;
    other.m_size = 0;
}

template <class K, class V>
map<K, V>& map<K, V>::operator=(const map& other) {
    if (this != &other) {
        clear();
        insertAll(other);
    }
    return *this;
}

template <class K, class V>
map<K, V>& map<K, V>::operator=(map&& other) noexcept {
    if (this != &other) {
        clear();
        std::swap(m_root, other.m_root);
        std::swap(m_size, other.m_size);
    }
    return *this;
}

template <class K, class V>
typename map<K, V>::Iterator map<K, V>::find(const K& key) {
    Node* node = m_root;
    // Equality is tested before less at each node, so a hit stops the walk. A miss runs off a leaf
    // and returns a null node, which equals end().
    while (node != nullptr && !Order::equal(key, node->key)) {
        node = Order::less(key, node->key) ? node->left : node->right;
    }
    return Iterator(m_root, node);
}

template <class K, class V>
typename map<K, V>::ConstIterator map<K, V>::find(const K& key) const {
    // The const overload reuses the mutable search, which changes nothing in the tree.
    Iterator found = const_cast<map*>(this)->find(key);
    return ConstIterator(found.getRoot(), found.getNode());
}

template <class K, class V>
typename map<K, V>::InsertResult map<K, V>::insert(const K& key, const V& value) {
    // last tracks the parent the new node would get, and wentLeft tracks which side it would go
    // on.
    Node* last = nullptr;
    bool wentLeft = false;
    for (Node* node = m_root; node != nullptr;) {
        // A present key returns at once, and its value and the tree are left untouched.
        if (Order::equal(key, node->key)) return {Iterator(m_root, node), false};
        last = node;
        wentLeft = Order::less(key, node->key);
        node = wentLeft ? node->left : node->right;
    }

    Node* created = new Node(key, value);
    // Empty tree: the node becomes a black root, and no rebalancing is needed.
    if (last == nullptr) {
        created->isRed = false;
        m_root = created;
        m_size = 1;
        return {Iterator(m_root, created), true};
    }

    (wentLeft ? last->left : last->right) = created;
    created->parent = last;
    ++m_size;
    // Rebalancing may rotate the new node within the tree but never unlinks it, so created stays
    // valid. m_root is read afterwards because a rotation may have replaced it.
    rebalance(created);
    return {Iterator(m_root, created), true};
}

template <class K, class V>
V& map<K, V>::operator[](const K& key) {
    // Looked up first so that a hit builds no throw-away value.
    Iterator found = find(key);
    if (!found.atEnd()) return found.getValue();
    // V() value-initialises the value: zero for arithmetic types, default construction for class
    // types. insert then copies it into the node.
    return insert(key, V()).iterator.getValue();
}

template <class K, class V>
void map<K, V>::insertAll(const map& other) {
    // Inserting a map into itself would only find every key present.
    if (this == &other) return;
    // Walking other in order delivers its keys sorted, but each insert still searches from the
    // root.
    for (const Node& node : other)
        insert(node.key, node.value);
}

template <class K, class V>
void map<K, V>::clear() {
    // Each successor is taken before the delete because postOrderNext reads the node's parent
    // link. The parent is still alive at that point, since post order reaches it last.
    Node* node = postOrderFirst();
    while (node != nullptr) {
        Node* next = postOrderNext(node);
        delete node;
        node = next;
    }
    m_root = nullptr;
    m_size = 0;
}

template <class K, class V>
template <class NodeT>
NodeT* map<K, V>::leftmost(NodeT* node) {
    if (node == nullptr) return nullptr;
    while (node->left != nullptr)
        node = node->left;
    return node;
}

template <class K, class V>
template <class NodeT>
NodeT* map<K, V>::inOrderNext(NodeT* node) {
    // With a right subtree, the successor is that subtree's leftmost node. Otherwise the walk
    // climbs while it comes up from a right child, and the first ancestor reached from a left
    // child is next. It returns null after the largest key.
    if (node->right != nullptr) return leftmost(node->right);
    NodeT* parent = node->parent;
    while (parent != nullptr && node == parent->right) {
        node = parent;
        parent = parent->parent;
    }
    return parent;
}

template <class K, class V>
typename map<K, V>::Node* map<K, V>::postOrderDescend(Node* node) {
    if (node == nullptr) return nullptr;
    // Goes left when possible, else right, until it reaches a leaf, which is the first node of the
    // subtree in post order.
    for (;;) {
        if (node->left != nullptr) {
            node = node->left;
        } else if (node->right != nullptr) {
            node = node->right;
        } else {
            return node;
        }
    }
}

template <class K, class V>
typename map<K, V>::Node* map<K, V>::postOrderNext(const Node* node) {
    Node* parent = node->parent;
    if (parent == nullptr) return nullptr;
    // Coming up from the right child, or from a left child with no right sibling, the parent comes
    // next. Otherwise the right sibling's subtree comes first, starting at its first post-order
    // leaf.
    if (node == parent->right || parent->right == nullptr) return parent;
    return postOrderDescend(parent->right);
}

template <class K, class V>
void map<K, V>::rotateLeft(Node* x) {
    // Precondition: x has a right child y. y takes x's place under x's parent, x becomes y's left
    // child, and y's old left subtree becomes x's right subtree. The in-order sequence of keys
    // does not change.
    Node* y = x->right;
    x->right = y->left;
    if (y->left != nullptr) y->left->parent = x;

    y->parent = x->parent;
    if (x->parent == nullptr) {
        m_root = y;
        // A rotation that reaches the top keeps the root black.
        y->isRed = false;
    } else if (x == x->parent->left) {
        x->parent->left = y;
    } else {
        x->parent->right = y;
    }

    y->left = x;
    x->parent = y;
}

template <class K, class V>
void map<K, V>::rotateRight(Node* x) {
    // Mirror of rotateLeft; x must have a left child.
    Node* y = x->left;
    x->left = y->right;
    if (y->right != nullptr) y->right->parent = x;

    y->parent = x->parent;
    if (x->parent == nullptr) {
        m_root = y;
        y->isRed = false;
    } else if (x == x->parent->right) {
        x->parent->right = y;
    } else {
        x->parent->left = y;
    }

    y->right = x;
    x->parent = y;
}

template <class K, class V>
void map<K, V>::rebalance(Node* node) {
    // Loops while a red node has a red parent. With a red uncle, it recolours and continues from
    // the grandparent. With a black or missing uncle, it rotates an inner grandchild outward, then
    // recolours and rotates at the grandparent; the parent is then black and the loop ends.
    // Example: after inserting 1, 2, 3, node 3 has a red parent 2 and no uncle, so 2 turns black,
    // 1 turns red, and rotateLeft(1) makes 2 the root with red children 1 and 3.
    while (node->parent != nullptr && node->parent->isRed) {
        Node* parent = node->parent;
        Node* grand = parent->parent;  // exists: a red node is never the root
        if (parent == grand->left) {
            Node* uncle = grand->right;
            if (uncle != nullptr && uncle->isRed) {
                parent->isRed = false;
                uncle->isRed = false;
                grand->isRed = true;
                node = grand;
                continue;
            }
            // Inner grandchild: rotating it into the parent's place makes the outer case apply.
            // node then names the old parent, the lower of the two red nodes.
            if (node == parent->right) {
                rotateLeft(parent);
                node = parent;
            }
            node->parent->isRed = false;
            node->parent->parent->isRed = true;
            rotateRight(node->parent->parent);
        } else {
            Node* uncle = grand->left;
            if (uncle != nullptr && uncle->isRed) {
                parent->isRed = false;
                uncle->isRed = false;
                grand->isRed = true;
                node = grand;
                continue;
            }
            if (node == parent->left) {
                rotateRight(parent);
                node = parent;
            }
            node->parent->isRed = false;
            node->parent->parent->isRed = true;
            rotateLeft(node->parent->parent);
        }
    }
    // The recolouring case can leave the root red, so the root is turned black again here.
    m_root->isRed = false;
}

template <class K, class V>
bool map<K, V>::verifyRedBlack() const {
    // An empty tree is valid only when the size is zero.
    if (m_root == nullptr) return m_size == 0;
    if (m_root->isRed || m_root->parent != nullptr) return false;
    uint32_t count = 0;
    // count gathers the number of nodes reached, which must equal m_size, so nodes lost from the
    // links are caught.
    return verifySubtree(m_root, nullptr, nullptr, nullptr, count) >= 0 && count == m_size;
}

template <class K, class V>
int map<K, V>::verifySubtree(const Node* node, const Node* parent, const K* low, const K* high,
                             uint32_t& count) const {
    // A null child counts as a black height of 0.
    if (node == nullptr) return 0;
    ++count;
    if (node->parent != parent) return -1;
    // low and high are exclusive bounds passed down from the ancestors, so a key equal to any
    // ancestor's key also fails.
    if (low != nullptr && !Order::less(*low, node->key)) return -1;
    if (high != nullptr && !Order::less(node->key, *high)) return -1;
    if (node->isRed && ((node->left != nullptr && node->left->isRed) ||
                        (node->right != nullptr && node->right->isRed))) {
        return -1;
    }
    const int leftHeight = verifySubtree(node->left, node, low, &node->key, count);
    const int rightHeight = verifySubtree(node->right, node, &node->key, high, count);
    // Every path must pass the same number of black nodes. Example: a black root with two red leaf
    // children gets 0 from each child and returns 1.
    if (leftHeight < 0 || rightHeight < 0 || leftHeight != rightHeight) return -1;
    return leftHeight + (node->isRed ? 0 : 1);
}

}  // namespace vyk
