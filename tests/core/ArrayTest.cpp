/*
 * Exercises the array container through its public calls: growth on append, insert and erase,
 * clearing with and without keeping the buffer, reallocation, copy, move, the sorted flag and
 * sorting, and alignment. Tracked elements count every construction and destruction, so a test can
 * check that each element the container builds is destroyed exactly once. String elements make a
 * shared buffer or a stale reference show up as a wrong value. toVector turns an array into a
 * std::vector for comparison, and makeStrings builds one at a chosen capacity.
 */
#include "engine/core/Array.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace vyk {
namespace {

// Element that owns heap memory and counts its lifetimes, so leaks, double destruction and
// use of destroyed elements show up in the counters and under ASan.
struct Tracked {
    // The counters are shared by every test in the process, so each test that reads them calls
    // reset first.
    static inline int live = 0;
    static inline int constructions = 0;
    static inline int destructions = 0;

    explicit Tracked(int v) : value(std::make_unique<int>(v)) { onConstruct(); }
    // Declaring the copy operations and destructor suppresses the implicit moves, so every move of
    // a Tracked falls back to this counted copy.
    Tracked(const Tracked& other) : value(std::make_unique<int>(*other.value)) { onConstruct(); }
    // Assignment writes through the existing heap int, so it neither constructs nor destroys and
    // leaves all three counters unchanged.
    Tracked& operator=(const Tracked& other) {
        *value = *other.value;
        return *this;
    }
    ~Tracked() {
        ++destructions;
        --live;
    }
    bool operator<(const Tracked& other) const { return *value < *other.value; }
    int get() const { return *value; }

    static void reset() { live = constructions = destructions = 0; }
    static void onConstruct() {
        ++constructions;
        ++live;
    }

    std::unique_ptr<int> value;
};

template <class T>
std::vector<T> toVector(const array<T>& a) {
    return std::vector<T>(a.begin(), a.end());
}

// Reserves the capacity before pushing, so a test starts from a known capacity; three texts at
// capacity 3 leave the array exactly full.
array<std::string> makeStrings(std::initializer_list<const char*> texts, uint32_t capacity) {
    array<std::string> a;
    a.reallocate(capacity);
    for (const char* text : texts)
        a.push_back(text);
    return a;
}

// The first insert at index 0 returns that index, allocates, and clears the sorted flag even
// though one element is trivially in order.
TEST(ArrayTest, NewArrayIsEmptySortedAndOwnsNothing) {
    array<int32_t> a;
    EXPECT_EQ(a.size(), 0u);
    EXPECT_EQ(a.getAllocated(), 0u);
    EXPECT_EQ(a.data(), nullptr);
    EXPECT_TRUE(a.isSorted());
    EXPECT_FALSE(a.ownsData());

    EXPECT_EQ(a.insert(7, 0), 0u);
    EXPECT_FALSE(a.isSorted());
    EXPECT_TRUE(a.ownsData());
}

TEST(ArrayTest, ClearKeepingCapacityDestroysElementsAndKeepsTheBuffer) {
    Tracked::reset();
    {
        array<Tracked> a;
        for (int i = 0; i < 10; ++i)
            a.push_back(Tracked(i));
        // Appending -1 after 0..9 leaves a false sorted flag for clearKeepingCapacity to reset.
        a.push_back(Tracked(-1));
        EXPECT_FALSE(a.isSorted());
        const Tracked* buffer = a.data();
        const uint32_t capacity = a.getAllocated();
        a.clearKeepingCapacity();
        EXPECT_EQ(Tracked::live, 0);
        EXPECT_TRUE(a.empty());
        EXPECT_TRUE(a.isSorted());
        EXPECT_EQ(a.data(), buffer);
        EXPECT_EQ(a.getAllocated(), capacity);
        // Eleven appends from empty reached a capacity of 13, so refilling with eleven must reuse
        // the same buffer.
        for (int i = 0; i < 11; ++i)
            a.push_back(Tracked(i));
        EXPECT_EQ(a.data(), buffer);
        EXPECT_EQ(a[10].get(), 10);

        // Clearing an array that never allocated must not allocate.
        array<Tracked> never;
        never.clearKeepingCapacity();
        EXPECT_EQ(never.data(), nullptr);
    }
    EXPECT_EQ(Tracked::live, 0);
}

TEST(ArrayTest, AppendingGrowsByTheFixedSequence) {
    array<int32_t> a;
    std::vector<uint32_t> capacities;
    for (int32_t i = 0; i < 1200; ++i) {
        const uint32_t before = a.getAllocated();
        EXPECT_EQ(a.push_back(i), static_cast<uint32_t>(i));
        if (a.getAllocated() != before) capacities.push_back(a.getAllocated());
    }
    // The numbers fit new = count + step + 1, where step is 5 below a count of 5, count below 500,
    // and count / 4 from 500 on: 0 gives 6, 447 gives 895, and 895 gives 895 + 223 + 1 = 1119.
    const std::vector<uint32_t> expected = {6, 13, 27, 55, 111, 223, 447, 895, 1119, 1399};
    EXPECT_EQ(capacities, expected);
    for (int32_t i = 0; i < 1200; ++i)
        ASSERT_EQ(a[static_cast<uint32_t>(i)], i);
}

TEST(ArrayTest, GrowthStepDependsOnOldCapacityAndCount) {
    struct Case {
        uint32_t capacity;  // the array is full at this capacity
        uint32_t grown;
    };
    // Each case fills the array to capacity so the next append must grow it: 4 gives 4 + 5 + 1 =
    // 10, 499 gives 999, and 500 gives 500 + 125 + 1 = 626, where doubling turns into quarter
    // steps.
    const Case cases[] = {
        {1, 7}, {4, 10}, {5, 11}, {499, 999}, {500, 626}, {600, 751},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capacity);
        array<int32_t> a;
        a.reallocate(c.capacity);
        for (uint32_t i = 0; i < c.capacity; ++i)
            a.push_back(static_cast<int32_t>(i));
        ASSERT_EQ(a.getAllocated(), c.capacity);
        a.push_back(-1);
        EXPECT_EQ(a.getAllocated(), c.grown);
        EXPECT_EQ(a.size(), c.capacity + 1);
        EXPECT_EQ(a[c.capacity], -1);
        EXPECT_EQ(a[c.capacity - 1], static_cast<int32_t>(c.capacity - 1));
    }
}

TEST(ArrayTest, InsertingOwnElementInsertsTheRightValue) {
    struct Case {
        uint32_t capacity;  // 3 means full, so the insert reallocates
        uint32_t source;
        uint32_t target;
        std::vector<std::string> expected;
    };
    // Each case inserts one of the array's own elements by reference. At capacity 3 the buffer
    // must grow, and at capacity 8 later slots shift; for {8, 1, 0} the result starts with "b"
    // only if the value was taken before the shift moved "a" into slot 1.
    const Case cases[] = {
        {3, 0, 3, {"a", "b", "c", "a"}}, {3, 2, 0, {"c", "a", "b", "c"}},
        {3, 1, 1, {"a", "b", "b", "c"}}, {8, 1, 0, {"b", "a", "b", "c"}},
        {8, 0, 2, {"a", "b", "a", "c"}}, {8, 2, 3, {"a", "b", "c", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.capacity << " " << c.source << "->" << c.target);
        array<std::string> a = makeStrings({"a", "b", "c"}, c.capacity);
        EXPECT_EQ(a.insert(a[c.source], c.target), c.target);
        EXPECT_EQ(toVector(a), c.expected);
    }
}

TEST(ArrayTest, InsertInMiddleShiftsLaterElements) {
    array<std::string> a = makeStrings({"a", "b", "c", "d"}, 4);
    // Index 5 equals the size after the first insert, so this insert appends at the end.
    a.insert("x", 1);
    a.insert("y", 5);
    a.insert("z", 0);
    EXPECT_EQ(toVector(a), (std::vector<std::string>{"z", "a", "x", "b", "c", "d", "y"}));
}

TEST(ArrayTest, EraseMovesLaterElementsDownAndKeepsCapacity) {
    struct Case {
        uint32_t index;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {0, {"b", "c"}},
        {1, {"a", "c"}},
        {2, {"a", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        array<std::string> a = makeStrings({"a", "b", "c"}, 6);
        a.erase(c.index);
        EXPECT_EQ(toVector(a), c.expected);
        EXPECT_EQ(a.getAllocated(), 6u);
    }
}

TEST(ArrayTest, ClearFreesBufferAndResetsFlagsTwice) {
    array<std::string> a = makeStrings({"b", "a"}, 4);
    ASSERT_FALSE(a.isSorted());
    // The second round clears an array that holds no buffer and must leave the same state; the
    // push after it shows the cleared array can allocate again.
    for (int round = 0; round < 2; ++round) {
        a.clear();
        EXPECT_EQ(a.size(), 0u);
        EXPECT_EQ(a.getAllocated(), 0u);
        EXPECT_EQ(a.data(), nullptr);
        EXPECT_FALSE(a.ownsData());
        EXPECT_TRUE(a.isSorted());
    }
    a.push_back("again");
    EXPECT_EQ(a[0], "again");
}

TEST(ArrayTest, ReallocateBelowCountDropsTheTail) {
    Tracked::reset();
    {
        array<Tracked> a;
        for (int i = 0; i < 10; ++i)
            a.push_back(Tracked(i));
        // Reallocating to 4 keeps the first four elements and destroys the other six.
        a.reallocate(4);
        EXPECT_EQ(a.size(), 4u);
        EXPECT_EQ(a.getAllocated(), 4u);
        EXPECT_EQ(Tracked::live, 4);
        for (uint32_t i = 0; i < 4; ++i)
            EXPECT_EQ(a[i].get(), static_cast<int>(i));
    }
    EXPECT_EQ(Tracked::live, 0);
}

TEST(ArrayTest, AssignCopiesCapacityCountAndSortedFlagDeeply) {
    array<std::string> source = makeStrings({"x", "y"}, 13);
    array<std::string> target = makeStrings({"old1", "old2", "old3"}, 40);

    // Assignment takes the source's capacity of 13, not the target's 40 or the count of 2, and
    // copies the unsorted flag with the elements.
    target.assign(source);
    EXPECT_EQ(target.getAllocated(), 13u);
    EXPECT_EQ(target.size(), 2u);
    EXPECT_FALSE(target.isSorted());
    EXPECT_TRUE(target.ownsData());
    EXPECT_NE(target.data(), source.data());
    // A change to the source must not show in the target, so the strings were copied and the
    // buffer was not shared.
    source[0] = "changed";
    EXPECT_EQ(toVector(target), (std::vector<std::string>{"x", "y"}));

    source.sort();
    array<std::string> copy(source);
    EXPECT_TRUE(copy.isSorted());
    EXPECT_EQ(copy.getAllocated(), 13u);

    array<std::string> empty;
    copy = empty;
    EXPECT_EQ(copy.data(), nullptr);
    EXPECT_EQ(copy.getAllocated(), 0u);
    EXPECT_FALSE(copy.ownsData());
}

TEST(ArrayTest, SelfAssignmentKeepsElements) {
    array<std::string> a = makeStrings({"p", "q"}, 5);
    const array<std::string>& alias = a;
    a = alias;
    EXPECT_EQ(toVector(a), (std::vector<std::string>{"p", "q"}));
    EXPECT_EQ(a.getAllocated(), 5u);
}

TEST(ArrayTest, MoveLeavesSourceEmpty) {
    array<std::string> a = makeStrings({"m"}, 3);
    array<std::string> b(std::move(a));
    EXPECT_EQ(b.size(), 1u);
    EXPECT_EQ(a.size(), 0u);  // NOLINT(bugprone-use-after-move): moved-from state is defined
    EXPECT_EQ(a.data(), nullptr);
    a = std::move(b);
    EXPECT_EQ(a[0], "m");
}

TEST(ArrayTest, EveryConstructedElementIsDestroyedOnce) {
    Tracked::reset();
    {
        array<Tracked> a;
        // Inserting i at i / 2 keeps most inserts in the middle, so they shift elements; 100
        // elements sit in a capacity of 111.
        for (int i = 0; i < 100; ++i)
            a.insert(Tracked(i), static_cast<uint32_t>(i / 2));
        EXPECT_EQ(Tracked::live, 100);
        // The capacity of 111 leaves a free slot, so this copy is made without growing.
        a.insert(a[50], 0);  // own element, free slot
        // Shrinking the capacity to the count of 101 makes the next insert grow the buffer while
        // its argument still refers into the old one.
        a.reallocate(a.size());
        a.insert(a[0], 7);  // own element, full array
        // Erasing at rising indices skips one element each time because later ones move down; 30
        // of the 102 are removed.
        for (int i = 0; i < 30; ++i)
            a.erase(static_cast<uint32_t>(i));
        EXPECT_EQ(Tracked::live, static_cast<int>(a.size()));

        array<Tracked> copy;
        copy.push_back(Tracked(-5));
        // The Tracked(-5) already in copy must be destroyed by the assignment, or live would
        // exceed twice a's count.
        copy = a;
        EXPECT_EQ(Tracked::live, 2 * static_cast<int>(a.size()));

        copy.sort();
        for (uint32_t i = 1; i < copy.size(); ++i)
            EXPECT_FALSE(copy[i] < copy[i - 1]);
        copy.reallocate(copy.size() + 50);
        copy.reallocate(10);
        EXPECT_EQ(Tracked::live, static_cast<int>(a.size()) + 10);
        a.clear();
        EXPECT_EQ(Tracked::live, 10);
    }
    EXPECT_EQ(Tracked::live, 0);
    // Equal totals mean no element leaked or was destroyed twice over the whole test.
    EXPECT_EQ(Tracked::constructions, Tracked::destructions);
}

TEST(ArrayTest, SortOrdersSigned32AndSkipsWhileFlagged) {
    array<int32_t> a;
    for (int32_t v : {5, -1, 3})
        a.push_back(v);
    a.sort();
    EXPECT_EQ(toVector(a), (std::vector<int32_t>{-1, 3, 5}));
    EXPECT_TRUE(a.isSorted());

    // Direct writes do not touch the flag, so a second sort must leave the order as it is.
    a[0] = 100;
    a.sort();
    EXPECT_EQ(toVector(a), (std::vector<int32_t>{100, 3, 5}));

    // push_back clears the flag again, so this sort orders all four values, including the written
    // 100.
    a.push_back(0);
    a.sort();
    EXPECT_EQ(toVector(a), (std::vector<int32_t>{0, 3, 5, 100}));
}

TEST(ArrayTest, HeapsortMatchesStdSort) {
    std::mt19937 rng(12345);
    // Each size is sorted twice: with values from -3 to 3, giving many duplicates, and then from
    // -2^30 to 2^30.
    const uint32_t sizes[] = {2, 3, 4, 5, 7, 8, 16, 17, 100, 1000, 4097};
    for (uint32_t size : sizes) {
        for (int32_t range : {3, 1 << 30}) {  // many duplicates, then mostly distinct
            SCOPED_TRACE(testing::Message() << size << " values below " << range);
            std::uniform_int_distribution<int32_t> dist(-range, range);
            array<int32_t> a;
            std::vector<int32_t> expected;
            for (uint32_t i = 0; i < size; ++i) {
                const int32_t v = dist(rng);
                a.push_back(v);
                expected.push_back(v);
            }
            a.sort();
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(toVector(a), expected);
        }
    }
}

TEST(ArrayTest, HeapsortOfStringsMatchesStdSort) {
    std::mt19937 rng(99);
    array<std::string> a;
    std::vector<std::string> expected;
    for (int i = 0; i < 500; ++i) {
        // Numbers as text sort lexicographically, so "10" comes before "9"; the check covers
        // string order, not numeric order.
        const std::string s = std::to_string(rng() % 1000);
        a.push_back(s);
        expected.push_back(s);
    }
    a.sort();
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(toVector(a), expected);
}

TEST(ArrayTest, OverAlignedElementsAreAligned) {
    struct alignas(64) Wide {
        int32_t v;
    };
    array<Wide> a;
    // Twenty appends grow the buffer three times, and each new buffer must keep the 64-byte
    // alignment.
    for (int32_t i = 0; i < 20; ++i)
        a.push_back(Wide{i});
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a.data()) % 64, 0u);
    EXPECT_EQ(a[19].v, 19);
}

}  // namespace
}  // namespace vyk
