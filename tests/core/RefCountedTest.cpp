/*
 * Checks the intrusive count of IRefCounted and the RefPtr holder built on it, using objects that
 * bump a test-owned counter when destroyed, so each test sees exactly when the last reference
 * went. A new object starts at count 1; grab raises it, and drop lowers it and returns true only
 * when that drop destroyed the object. The RefPtr tests cover adopting (no grab), sharing (grab),
 * copying, assigning, moving and releasing, including self-assignment and null on every path. A
 * diamond with a virtual base shows that one count serves every interface of an object.
 */
#include "engine/core/RefCounted.h"

#include <gtest/gtest.h>

#include <utility>

namespace vyk {
namespace {

// Counts its own destructions, so a test sees exactly when the last reference went.
class CountedObject : public IRefCounted {
public:
    // The counter is owned by the test and must outlive the object, because the destructor writes
    // through the pointer.
    explicit CountedObject(int* destroyed) : m_destroyed(destroyed) {}
    ~CountedObject() override { ++*m_destroyed; }

private:
    int* m_destroyed;
};

// Reached along two paths: one count for the whole object.
class PartA : public virtual IRefCounted {};
class PartB : public virtual IRefCounted {};
// PartA and PartB inherit IRefCounted virtually, so Diamond holds a single counter; a grab through
// one interface and a drop through the other act on the same count.
class Diamond : public PartA, public PartB {
public:
    explicit Diamond(int* destroyed) : m_destroyed(destroyed) {}
    ~Diamond() override { ++*m_destroyed; }

private:
    int* m_destroyed;
};

TEST(RefCountedTest, DropReportsAndDestroysOnlyAtTheLastReference) {
    int destroyed = 0;
    auto* object = new CountedObject(&destroyed);
    // A freshly made object already counts its creator's reference, so no grab is needed before
    // the first drop.
    EXPECT_EQ(object->getReferenceCount(), 1);
    object->grab();
    EXPECT_EQ(object->getReferenceCount(), 2);

    EXPECT_FALSE(object->drop());
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(object->getReferenceCount(), 1);

    // The last drop returns true after deleting the object, so object must not be used after this
    // line.
    EXPECT_TRUE(object->drop());
    EXPECT_EQ(destroyed, 1);
}

TEST(RefCountedTest, VirtualBaseGivesOneCountThroughEveryInterface) {
    int destroyed = 0;
    auto* object = new Diamond(&destroyed);
    PartA* a = object;
    PartB* b = object;
    a->grab();
    // The grab made through PartA is visible through PartB: 1 + 1 = 2.
    EXPECT_EQ(b->getReferenceCount(), 2);
    EXPECT_FALSE(b->drop());
    EXPECT_TRUE(a->drop());
    EXPECT_EQ(destroyed, 1);
}

TEST(RefCountedTest, CopiedObjectStartsWithItsOwnCount) {
    int destroyed = 0;
    CountedObject original(&destroyed);
    original.grab();
    // Copy construction and copy assignment carry no count over: the copy starts at 1 and stays at
    // 1 after assignment, while the original keeps its 2.
    CountedObject copy(original);
    EXPECT_EQ(copy.getReferenceCount(), 1);
    copy = original;
    EXPECT_EQ(copy.getReferenceCount(), 1);
    EXPECT_EQ(original.getReferenceCount(), 2);
}

// Gives every object a test creates the same destruction counter, so tests can count how many
// objects have died.
class RefPtrTest : public ::testing::Test {
protected:
    int m_destroyed = 0;
};

TEST_F(RefPtrTest, AssignRawAdoptsWithoutGrabbingAndReleaseDrops) {
    auto* object = new CountedObject(&m_destroyed);
    {
        RefPtr<CountedObject> holder;
        // assignRaw takes over the creator's reference without grabbing, so the count stays 1 and
        // the holder's destructor at the closing brace does the only drop.
        holder.assignRaw(object);
        EXPECT_EQ(object->getReferenceCount(), 1);
        EXPECT_EQ(holder.get(), object);
    }
    EXPECT_EQ(m_destroyed, 1);
}

TEST_F(RefPtrTest, AssignRawReleasesThePreviousObject) {
    RefPtr<CountedObject> holder = RefPtr<CountedObject>::adopt(new CountedObject(&m_destroyed));
    // Replacing the adopted object drops it (1 to 0, so destroyed becomes 1); release then drops
    // the second object and leaves the holder empty.
    holder.assignRaw(new CountedObject(&m_destroyed));
    EXPECT_EQ(m_destroyed, 1);
    holder.release();
    EXPECT_EQ(m_destroyed, 2);
    EXPECT_EQ(holder.get(), nullptr);
}

TEST_F(RefPtrTest, CopyGrabsAndEachHolderDropsItsOwnReference) {
    RefPtr<CountedObject> first = RefPtr<CountedObject>::adopt(new CountedObject(&m_destroyed));
    {
        RefPtr<CountedObject> second;
        // copy and the copy constructor each grab, giving 1 + 2 = 3; both holders drop at the
        // closing brace, bringing the count back to 1 with nothing destroyed.
        second.copy(first);
        RefPtr<CountedObject> third(first);
        EXPECT_EQ(first->getReferenceCount(), 3);
    }
    EXPECT_EQ(first->getReferenceCount(), 1);
    EXPECT_EQ(m_destroyed, 0);
}

TEST_F(RefPtrTest, CopyIntoAFullHolderDropsItsOldObject) {
    RefPtr<CountedObject> holder = RefPtr<CountedObject>::adopt(new CountedObject(&m_destroyed));
    RefPtr<CountedObject> other = RefPtr<CountedObject>::adopt(new CountedObject(&m_destroyed));
    // copy drops holder's old object, whose only reference it was, then grabs other's object,
    // making its count 2.
    holder.copy(other);
    EXPECT_EQ(m_destroyed, 1);
    EXPECT_EQ(holder.get(), other.get());
    EXPECT_EQ(other->getReferenceCount(), 2);

    holder.copy(holder);  // the same object: the count stays
    EXPECT_EQ(other->getReferenceCount(), 2);
}

TEST_F(RefPtrTest, AssignToItselfOrToTheSameObjectLeavesTheCount) {
    RefPtr<CountedObject> holder = RefPtr<CountedObject>::adopt(new CountedObject(&m_destroyed));
    RefPtr<CountedObject> same(holder);
    ASSERT_EQ(holder->getReferenceCount(), 2);

    // Assigning from the same holder, from another holder of the same object, or through an alias
    // leaves the count at 2: no net grab or drop happens.
    holder.assign(holder);
    EXPECT_EQ(holder->getReferenceCount(), 2);
    holder.assign(same);
    EXPECT_EQ(holder->getReferenceCount(), 2);
    const RefPtr<CountedObject>& alias = same;
    same = alias;
    EXPECT_EQ(holder->getReferenceCount(), 2);
    EXPECT_EQ(m_destroyed, 0);
}

TEST_F(RefPtrTest, AssignMovesTheReferenceFromOldToNew) {
    RefPtr<CountedObject> a = RefPtr<CountedObject>::adopt(new CountedObject(&m_destroyed));
    RefPtr<CountedObject> b = RefPtr<CountedObject>::adopt(new CountedObject(&m_destroyed));
    CountedObject* objectB = b.get();

    a.assign(b);  // a's old object had only a's reference
    EXPECT_EQ(m_destroyed, 1);
    EXPECT_EQ(a.get(), objectB);
    EXPECT_EQ(objectB->getReferenceCount(), 2);
}

TEST_F(RefPtrTest, NullIsAcceptedEverywhere) {
    RefPtr<CountedObject> empty;
    RefPtr<CountedObject> other;
    // Every operation on an empty holder, with an empty source, must leave it empty without
    // touching an object.
    empty.release();
    empty.assignRaw(nullptr);
    empty.copy(other);
    empty.assign(other);
    empty = other;
    EXPECT_EQ(empty.get(), nullptr);
    EXPECT_FALSE(empty);

    RefPtr<CountedObject> holder = RefPtr<CountedObject>::adopt(new CountedObject(&m_destroyed));
    holder.assign(empty);  // assigning null drops the old object
    EXPECT_EQ(m_destroyed, 1);
    EXPECT_EQ(holder.get(), nullptr);

    // share of null gives an empty holder and has nothing to grab.
    EXPECT_EQ(RefPtr<CountedObject>::share(nullptr).get(), nullptr);
}

TEST_F(RefPtrTest, ShareGrabsAndMoveTransfersWithoutCounting) {
    auto* object = new CountedObject(&m_destroyed);
    // share grabs, so the creator's reference plus the holder's make 2.
    RefPtr<CountedObject> shared = RefPtr<CountedObject>::share(object);
    EXPECT_EQ(object->getReferenceCount(), 2);

    // The move constructor hands over the holder's reference without counting and leaves the
    // source empty.
    RefPtr<CountedObject> moved(std::move(shared));
    EXPECT_EQ(object->getReferenceCount(), 2);
    EXPECT_EQ(shared.get(), nullptr);  // NOLINT(bugprone-use-after-move): moved-from is empty

    RefPtr<CountedObject> target = RefPtr<CountedObject>::adopt(new CountedObject(&m_destroyed));
    // Move assignment drops target's adopted object (destroyed becomes 1) and takes moved's
    // reference without counting.
    target = std::move(moved);
    EXPECT_EQ(m_destroyed, 1);
    EXPECT_EQ(object->getReferenceCount(), 2);

    // This drops the creator's reference from new, leaving only target's; release then destroys
    // the object, making destroyed 2.
    object->drop();
    target.release();
    EXPECT_EQ(m_destroyed, 2);
}

}  // namespace
}  // namespace vyk
