/*
 * Exercises the interning registries, which map each distinct text to an int32 id. Narrow and wide
 * registries count ids from 1 in first-seen order, give empty text -1 without counting it, and
 * read any id they never issued as one shared empty string. NameId goes through the single global
 * narrow registry. NameKey pairs an owner pointer with a wide name id and orders maps by owner,
 * then id. The last test interns from several threads at once.
 */
#include "engine/core/NameRegistry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace vyk {
namespace {

TEST(NameRegistryTest, IdsFollowFirstInterningOrder) {
    NameRegistry registry;
    EXPECT_EQ(registry.getCounter(), 0);
    EXPECT_EQ(registry.intern(""), -1);
    EXPECT_EQ(registry.getCounter(), 0);

    struct Step {
        const char* text;
        int32_t id;
        int32_t counter;
    };
    // Matching is case-sensitive, so "press" and "PRESS" get new ids 3 and 4, while a repeat
    // returns its first id and leaves the counter unchanged.
    const Step steps[] = {
        {"Press", 1, 1}, {"Hover", 2, 2}, {"Press", 1, 2}, {"press", 3, 3},
        {"", -1, 3},     {"PRESS", 4, 4}, {"Hover", 2, 4},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.text);
        EXPECT_EQ(registry.intern(step.text), step.id);
        EXPECT_EQ(registry.getCounter(), step.counter);
    }
    EXPECT_STREQ(registry.getString(1).c_str(), "Press");
    EXPECT_STREQ(registry.getString(3).c_str(), "press");
    EXPECT_STREQ(registry.getString(-1).c_str(), "");
}

TEST(NameRegistryTest, UnknownIdsReadAsSharedEmptyText) {
    NameRegistry narrow;
    WideNameRegistry wide;
    narrow.intern("a");
    wide.intern(u"a");
    for (int32_t id : {0, -2, 2, 1000, INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE(id);
        // Address equality proves the very same shared empty object comes back; 2 is one past the
        // last issued id, and 0 is never issued.
        EXPECT_EQ(&narrow.getString(id), &emptyString());
        EXPECT_EQ(&wide.getString(id), &emptyStringW());
    }
    EXPECT_EQ(&NameId::fromId(-2).getString(), &emptyString());
    EXPECT_EQ(&NameKey::fromId(nullptr, 0).getName(), &emptyStringW());
}

TEST(NameRegistryTest, NarrowAndWideCountersAreIndependent) {
    NameRegistry narrow;
    WideNameRegistry wide;
    narrow.intern("x");
    narrow.intern("y");
    // The wide registry starts at 1 even though the narrow one already holds x and y.
    EXPECT_EQ(wide.intern(u"y"), 1);
    EXPECT_EQ(narrow.intern("y"), 2);
    EXPECT_EQ(wide.getCounter(), 1);
    EXPECT_EQ(wide.intern(u""), -1);
    // Wide texts keep every 16-bit unit.
    EXPECT_EQ(wide.intern(u"\u0100y"), 2);
}

TEST(NameRegistryTest, NameIdUsesTheGlobalRegistry) {
    const NameId empty("");
    EXPECT_EQ(empty.getId(), -1);
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(empty, NameId());
    EXPECT_STREQ(empty.getString().c_str(), "");

    // The global registry is one object shared across the program, so the ids of these
    // test-prefixed names are only bounded, not predicted.
    const NameId first("NameRegistryTest.NavTo");
    const NameId again(string("NameRegistryTest.NavTo"));
    const NameId other("NameRegistryTest.navto");
    EXPECT_GT(first.getId(), 0);
    EXPECT_EQ(first, again);
    EXPECT_NE(first, other);
    EXPECT_EQ(getNameRegistry().intern("NameRegistryTest.NavTo"), first.getId());
    EXPECT_STREQ(first.getString().c_str(), "NameRegistryTest.NavTo");
    EXPECT_LE(first.getId(), getNameRegistry().getCounter());
    EXPECT_EQ(&getNameRegistry(), &getNameRegistry());
}

TEST(NameRegistryTest, NameKeysDifferByOwnerAndName) {
    // Owner pointers are made from plain integers and serve only as distinct addresses to compare
    // and order.
    auto* ownerA = reinterpret_cast<CContentManager*>(uintptr_t{0x1000});
    auto* ownerB = reinterpret_cast<CContentManager*>(uintptr_t{0x2000});
    const NameKey a1(ownerA, u"NameRegistryTest.font");
    const NameKey b1(ownerB, u"NameRegistryTest.font");
    const NameKey a1Again(ownerA, stringw(u"NameRegistryTest.font"));
    const NameKey a2(ownerA, u"NameRegistryTest.Font");

    EXPECT_EQ(a1, a1Again);
    EXPECT_NE(a1, b1);
    EXPECT_NE(a1, a2);
    EXPECT_EQ(a1.getNameId(), b1.getNameId());
    EXPECT_EQ(a1.getOwner(), ownerA);
    EXPECT_EQ(std::u16string(a1.getName().c_str()), u"NameRegistryTest.font");

    const NameKey none;
    EXPECT_EQ(none.getOwner(), nullptr);
    EXPECT_EQ(none.getNameId(), -1);
    EXPECT_EQ(none.getName().size(), 0u);
}

TEST(NameRegistryTest, NameKeyMapsOrderByOwnerThenUnsignedId) {
    auto* low = reinterpret_cast<CContentManager*>(uintptr_t{0x10});
    auto* high = reinterpret_cast<CContentManager*>(uintptr_t{0x20});
    map<NameKey, int32_t> m;
    // Expected order: the null owner first (3), then owner low with id 5 (2) before id -1 (1),
    // since ids compare unsigned and -1 becomes 0xFFFFFFFF, then owner high (0). The repeated key
    // with 99 neither adds a node nor replaces the stored 2.
    m.insert(NameKey::fromId(high, 1), 0);
    m.insert(NameKey::fromId(low, -1), 1);
    m.insert(NameKey::fromId(low, 5), 2);
    m.insert(NameKey::fromId(nullptr, 7), 3);
    m.insert(NameKey::fromId(low, 5), 99);

    std::vector<int32_t> order;
    for (const auto& node : m)
        order.push_back(node.value);
    EXPECT_EQ(order, (std::vector<int32_t>{3, 2, 1, 0}));
    EXPECT_EQ(m.size(), 4u);
    EXPECT_TRUE(m.verifyRedBlack());
}

}  // namespace
// Interning and reading from several threads at once: each text gets one id, and every id
// reads back its own text.
TEST(NameRegistryTest, ThreadsInterningAtOnceAgreeOnTheIds) {
    NameRegistry registry;
    constexpr int kThreads = 4;
    constexpr int kNames = 300;
    std::vector<std::vector<int32_t>> ids(kThreads, std::vector<int32_t>(kNames));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&registry, &ids, t] {
            for (int i = 0; i < kNames; ++i) {
                // Each thread walks the names from a different start.
                const int n = (i + t * 37) % kNames;
                const string text = string::fromChars(("name" + std::to_string(n)).c_str());
                // Each thread writes only its own row of ids, so the vector needs no lock.
                ids[static_cast<size_t>(t)][static_cast<size_t>(n)] = registry.intern(text);
                EXPECT_EQ(registry.getString(ids[static_cast<size_t>(t)][static_cast<size_t>(n)]),
                          text);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Identical rows mean every thread saw the same id per name, and a counter of 300 means no
    // name was given a second id.
    for (int t = 1; t < kThreads; ++t)
        EXPECT_EQ(ids[static_cast<size_t>(t)], ids[0]);
    EXPECT_EQ(registry.getCounter(), kNames);
}

}  // namespace vyk
