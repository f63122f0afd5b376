/*
 * Tests the red-black tree map. Insertion keeps the first value for a key, iteration runs in key
 * order, and verifyRedBlack checks colours, black heights and key order after inserts. Key
 * ordering is checked for signed integers, enums and pointers, which compare as unsigned, and for
 * narrow and wide strings. Node fields (parent, left, right, isRed, key, value) are read directly
 * through getRoot and getNode to check the tree's shape. Copies, clear, insertAll and post-order
 * traversal are also checked, with a counting value type used to catch leaked or extra values.
 */
#include "engine/core/Map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/core/String.h"

namespace vyk {
namespace {

template <class K, class V>
std::vector<K> keysInOrder(const map<K, V>& m) {
    std::vector<K> keys;
    for (const auto& node : m)
        keys.push_back(node.key);
    return keys;
}

// Value that counts live copies, so clear and destruction can be checked for leaks.
struct Counted {
    // Constructions minus destructions. It is static, so the test that uses it resets it first.
    static inline int live = 0;
    Counted() { ++live; }
    Counted(const Counted&) { ++live; }
    // Assignment creates no object, so live stays the same.
    Counted& operator=(const Counted&) = default;
    ~Counted() { --live; }
};

TEST(MapTest, ThreeKeysMakeBlackMiddleRootWithRedChildren) {
    // Every insertion order of 1, 2, 3: straight and zig-zag cases on both sides.
    const std::vector<std::vector<int32_t>> orders = {
        {1, 2, 3}, {3, 2, 1}, {1, 3, 2}, {3, 1, 2}, {2, 1, 3}, {2, 3, 1},
    };
    // Whatever the insertion order of the three keys, the map must end with a black root of 2 and
    // red children 1 and 3, with parent links set both ways.
    for (const auto& order : orders) {
        SCOPED_TRACE(testing::Message() << order[0] << order[1] << order[2]);
        map<int32_t, int32_t> m;
        for (int32_t k : order)
            EXPECT_TRUE(m.insert(k, k * 10).inserted);

        const auto* root = m.getRoot();
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->key, 2);
        EXPECT_EQ(root->parent, nullptr);
        EXPECT_FALSE(root->isRed);
        ASSERT_NE(root->left, nullptr);
        ASSERT_NE(root->right, nullptr);
        EXPECT_EQ(root->left->key, 1);
        EXPECT_EQ(root->right->key, 3);
        EXPECT_TRUE(root->left->isRed);
        EXPECT_TRUE(root->right->isRed);
        EXPECT_EQ(root->left->parent, root);
        EXPECT_EQ(root->right->parent, root);
        EXPECT_EQ(root->left->value, 10);
        EXPECT_TRUE(m.verifyRedBlack());
    }
}

TEST(MapTest, VerifierRejectsBrokenTrees) {
    map<int32_t, int32_t> m;
    for (int32_t k : {1, 2, 3, 4})
        m.insert(k, 0);
    ASSERT_TRUE(m.verifyRedBlack());

    // Node fields are edited through const_cast to break one rule at a time. Each change is undone
    // before the next, so only that rule can fail.
    auto* root = const_cast<map<int32_t, int32_t>::Node*>(m.getRoot());
    root->isRed = true;  // red root
    EXPECT_FALSE(m.verifyRedBlack());
    root->isRed = false;

    auto* deepest = m.find(4).getNode();  // red child of black 3
    ASSERT_TRUE(deepest->isRed);
    deepest->isRed = false;  // one path now has an extra black node
    EXPECT_FALSE(m.verifyRedBlack());
    deepest->isRed = true;

    // Swapping the root's key with its left child's keeps all colours, so only the order check can
    // fail.
    std::swap(root->key, root->left->key);  // order broken
    EXPECT_FALSE(m.verifyRedBlack());
    std::swap(root->key, root->left->key);
    EXPECT_TRUE(m.verifyRedBlack());
}

TEST(MapTest, InsertOfPresentKeyKeepsFirstValue) {
    map<int32_t, std::string> m;
    auto first = m.insert(7, "first");
    ASSERT_TRUE(first.inserted);
    auto second = m.insert(7, "second");
    EXPECT_FALSE(second.inserted);
    // A failed insert returns an iterator to the existing node and does not overwrite its value.
    EXPECT_EQ(second.iterator.getNode(), first.iterator.getNode());
    EXPECT_EQ(second.iterator.getValue(), "first");
    EXPECT_EQ(m.size(), 1u);
}

TEST(MapTest, IntegerAndPointerKeysOrderAsUnsigned) {
    map<int32_t, int32_t> ints;
    for (int32_t k : {5, -1, 0})
        ints.insert(k, k);
    // As unsigned 32-bit values, -1 is 0xFFFFFFFF, the largest, which gives the order 0, 5, -1.
    EXPECT_EQ(keysInOrder(ints), (std::vector<int32_t>{0, 5, -1}));

    map<int16_t, int32_t> shorts;
    for (int16_t k : {int16_t{-2}, int16_t{3}, int16_t{-30000}})
        shorts.insert(k, 0);
    // The same unsigned comparison puts negative keys after positive ones: 3 first, then -30000,
    // then -2.
    EXPECT_EQ(keysInOrder(shorts), (std::vector<int16_t>{3, -30000, -2}));

    enum class FourCC : uint32_t { Low = 0x10, High = 0xF0000000u };
    map<FourCC, int32_t> codes;
    codes.insert(FourCC::High, 1);
    codes.insert(FourCC::Low, 2);
    // High (0xF0000000) sorts after Low (0x10).
    EXPECT_EQ(keysInOrder(codes), (std::vector<FourCC>{FourCC::Low, FourCC::High}));

    int32_t cells[4] = {};
    map<const int32_t*, int32_t> pointers;
    for (int32_t i : {2, 0, 3, 1})
        pointers.insert(&cells[i], i);
    std::vector<int32_t> values;
    for (const auto& node : pointers)
        values.push_back(node.value);
    EXPECT_EQ(values, (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(pointers.find(&cells[3]).getValue(), 3);
}

TEST(MapTest, FindMissesLeaveNullNode) {
    map<uint32_t, int32_t> m;
    EXPECT_TRUE(m.find(1).atEnd());
    // Only even keys are inserted, so every odd lookup misses. A miss is atEnd but still carries
    // the map's root.
    for (uint32_t k = 0; k < 50; k += 2)
        m.insert(k, static_cast<int32_t>(k));
    for (uint32_t k = 0; k < 50; ++k) {
        auto it = m.find(k);
        EXPECT_EQ(it.atEnd(), k % 2 == 1) << k;
        EXPECT_EQ(it.getRoot(), m.getRoot());
        if (!it.atEnd()) {
            EXPECT_EQ(it.getKey(), k);
        }
    }
    const map<uint32_t, int32_t>& constMap = m;
    // find on a const map also returns a readable iterator.
    EXPECT_EQ(constMap.find(8).getValue(), 8);
}

TEST(MapTest, SubscriptInsertsZeroValue) {
    struct Record {
        int32_t a;
        float b;
        void* c;
    };
    map<int32_t, int32_t> ints;
    // Subscripting a missing key inserts a value-initialized value: 0 for int, and all fields zero
    // or null for the plain struct.
    EXPECT_EQ(ints[42], 0);
    EXPECT_EQ(ints.size(), 1u);
    ints[42] = 9;
    EXPECT_EQ(ints[42], 9);
    EXPECT_EQ(ints.size(), 1u);

    map<int32_t, Record> records;
    const Record& r = records[1];
    EXPECT_EQ(r.a, 0);
    EXPECT_EQ(r.b, 0.0f);
    EXPECT_EQ(r.c, nullptr);
}

TEST(MapTest, InsertAllAddsMissingKeysOnly) {
    map<int32_t, std::string> source;
    source.insert(1, "one");
    source.insert(2, "two");
    map<int32_t, std::string> target;
    target.insert(2, "mine");

    // Keys already in the target are left alone, so 2 keeps "mine" and only 1 is added.
    target.insertAll(source);
    EXPECT_EQ(target.size(), 2u);
    EXPECT_EQ(target[1], "one");
    EXPECT_EQ(target[2], "mine");
    EXPECT_TRUE(target.verifyRedBlack());

    // Inserting a map into itself adds nothing, since every key is already present.
    target.insertAll(target);
    EXPECT_EQ(target.size(), 2u);
}

TEST(MapTest, CopiesAreDeep) {
    map<int32_t, std::string> a;
    for (int32_t k = 0; k < 20; ++k)
        a.insert(k, std::to_string(k));
    map<int32_t, std::string> b(a);
    // Changing a after the copy must not reach b, so the copy owns its own nodes.
    a[3] = "changed";
    EXPECT_EQ(b[3], "3");
    EXPECT_TRUE(b.verifyRedBlack());
    b = a;
    EXPECT_EQ(b[3], "changed");
    EXPECT_EQ(b.size(), 20u);
}

TEST(MapTest, ClearFreesEveryNodeAndMapRefills) {
    // live is shared by every test in the process, so it starts from zero here.
    Counted::live = 0;
    {
        map<int32_t, Counted> m;
        for (int32_t k = 0; k < 100; ++k)
            m.insert(k, Counted());
        EXPECT_EQ(Counted::live, 100);
        m.clear();
        EXPECT_EQ(Counted::live, 0);
        EXPECT_EQ(m.size(), 0u);
        EXPECT_EQ(m.getRoot(), nullptr);
        EXPECT_EQ(m.begin(), m.end());
        // Clearing an empty map is allowed.
        m.clear();

        for (int32_t k = 0; k < 10; ++k)
            m.insert(k * 7 % 10, Counted());
        EXPECT_EQ(m.size(), 10u);
        EXPECT_TRUE(m.verifyRedBlack());
    }
    EXPECT_EQ(Counted::live, 0);
}

TEST(MapTest, PostOrderVisitsChildrenBeforeParents) {
    map<int32_t, int32_t> m;
    // 37 and 200 share no factor, so every key 0 to 199 is inserted once, in scrambled order.
    for (int32_t k = 0; k < 200; ++k)
        m.insert(k * 37 % 200, k);

    std::set<const void*> visited;
    uint32_t count = 0;
    // A node passes only if each of its children was visited before it, and each node is visited
    // exactly once.
    for (auto* node = m.postOrderFirst(); node != nullptr; node = m.postOrderNext(node)) {
        if (node->left) {
            EXPECT_TRUE(visited.count(node->left)) << node->key;
        }
        if (node->right) {
            EXPECT_TRUE(visited.count(node->right)) << node->key;
        }
        EXPECT_TRUE(visited.insert(node).second);
        ++count;
    }
    EXPECT_EQ(count, m.size());
    EXPECT_TRUE(visited.count(m.getRoot()));
}

TEST(MapTest, StaysBalancedAndOrderedUnderManyInserts) {
    std::vector<int32_t> ascending(3000);
    std::iota(ascending.begin(), ascending.end(), -1500);
    std::vector<int32_t> descending(ascending.rbegin(), ascending.rend());
    std::vector<int32_t> shuffled = ascending;
    // Fixed seeds keep the shuffled and repeated sequences the same on every run.
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
    std::vector<int32_t> withRepeats;
    std::mt19937 rng(3);
    for (int i = 0; i < 4000; ++i)
        withRepeats.push_back(static_cast<int32_t>(rng() % 700) - 350);

    for (const auto* keys : {&ascending, &descending, &shuffled, &withRepeats}) {
        map<int32_t, int32_t> m;
        // The reference set holds keys cast to uint32_t, so it sorts them the way the map does.
        std::set<uint32_t> reference;
        for (size_t i = 0; i < keys->size(); ++i) {
            const int32_t k = (*keys)[i];
            const bool fresh = reference.insert(static_cast<uint32_t>(k)).second;
            EXPECT_EQ(m.insert(k, k).inserted, fresh);
            // The tree is checked every 97 inserts, so a broken rebalance is caught near where it
            // happens.
            if (i % 97 == 0) {
                ASSERT_TRUE(m.verifyRedBlack()) << "after " << i;
            }
        }
        ASSERT_TRUE(m.verifyRedBlack());
        ASSERT_EQ(m.size(), reference.size());

        std::vector<int32_t> expected;
        for (uint32_t k : reference)
            expected.push_back(static_cast<int32_t>(k));
        EXPECT_EQ(keysInOrder(m), expected);
        for (int32_t k : expected)
            ASSERT_EQ(m.find(k).getValue(), k);
    }
}

TEST(MapTest, NarrowStringKeysOrderAsSignedBytes) {
    map<string, int32_t> m;
    // Narrow strings compare as signed bytes, so "\xE9" (negative) sorts after "" and before "B".
    // A prefix sorts before its longer strings.
    for (const char* text : {"abc", "ab", "B", "a", "\xE9", ""})
        m.insert(string(text), 1);
    std::vector<std::string> order;
    for (const auto& node : m)
        order.emplace_back(node.key.c_str());
    EXPECT_EQ(order, (std::vector<std::string>{"", "\xE9", "B", "a", "ab", "abc"}));
    EXPECT_FALSE(m.insert(string("ab"), 2).inserted);
}

TEST(MapTest, WideStringKeysOrderAsUnsigned16) {
    map<stringw, int32_t> m;
    // Wide strings compare as unsigned 16-bit units, so U+00E9 and U+FF00 sort after all the ASCII
    // keys.
    for (const char16_t* text : {u"abc", u"ab", u"B", u"a", u"\u00E9", u"\uFF00", u""}) {
        m.insert(stringw(text), 1);
    }
    std::vector<std::u16string> order;
    for (const auto& node : m)
        order.emplace_back(node.key.c_str());
    EXPECT_EQ(order,
              (std::vector<std::u16string>{u"", u"B", u"a", u"ab", u"abc", u"\u00E9", u"\uFF00"}));
    EXPECT_EQ(m.find(stringw(u"ab")).getValue(), 1);
    // Comparison is case-sensitive, so "Ab" is not found.
    EXPECT_TRUE(m.find(stringw(u"Ab")).atEnd());
}

}  // namespace
}  // namespace vyk
