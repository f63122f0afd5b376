/*
 * Checks the engine services holder. A new CEngineServices creates a named-object registry and a
 * random source, each holding one reference, and leaves the other services null. Destroying it
 * drops those references. getEngineServices builds one process-wide instance that other instances
 * never replace, and process exit destroys it and clears getInstance. The registry tests check one
 * reference per name and that, as an event listener, it handles no dispatch.
 */
#include "engine/core/EngineServices.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>

#include "engine/core/DeviceEvents.h"
#include "engine/core/Random.h"

namespace vyk {
namespace {

// Bumps a caller-owned counter when destroyed, so a test can see exactly when the last reference
// goes.
class ServiceObject : public IRefCounted {
public:
    explicit ServiceObject(int* destroyed) : m_destroyed(destroyed) {}
    ~ServiceObject() override { ++*m_destroyed; }

private:
    int* m_destroyed;
};

TEST(EngineServicesTest, CreatesTheServicesThatExistAndLeavesTheRestNull) {
    CEngineServices services;
    EXPECT_NE(services.getNamedObjectRegistry(), nullptr);
    EXPECT_NE(services.getRandom(), nullptr);
    EXPECT_EQ(services.getNamedObjectRegistry()->getReferenceCount(), 1);
    EXPECT_EQ(services.getRandom()->getReferenceCount(), 1);
    EXPECT_EQ(services.getNamedObjectRegistry()->getObjectCount(), 0u);

    EXPECT_EQ(services.getPropertyDataFactory(), nullptr);
    EXPECT_EQ(services.getDictionary(), nullptr);
    EXPECT_EQ(services.getImageLoaderRegistry(), nullptr);
    EXPECT_EQ(services.getNodeFactory(), nullptr);
    EXPECT_EQ(services.getEmitterFactory(), nullptr);
    EXPECT_EQ(services.getSoundLoaderRegistry(), nullptr);
}

TEST(EngineServicesTest, DestructionDropsTheServicesReferences) {
    int destroyed = 0;
    auto* object = new ServiceObject(&destroyed);
    CRandom* random = nullptr;
    {
        CEngineServices services;
        services.getNamedObjectRegistry()->registerObject(string("kept"), object);
        random = services.getRandom();
        // The extra reference keeps the random source alive after the services release theirs, so
        // its count can still be read.
        random->grab();
    }
    // The registry went with the services and dropped what it held.
    EXPECT_EQ(object->getReferenceCount(), 1);
    EXPECT_EQ(random->getReferenceCount(), 1);
    // Each drop releases the last reference and returns true; only the object bumps destroyed.
    EXPECT_TRUE(random->drop());
    EXPECT_TRUE(object->drop());
    EXPECT_EQ(destroyed, 1);
}

TEST(EngineServicesTest, GetterBuildsOneProcessWideInstance) {
    CEngineServices* services = getEngineServices();
    ASSERT_NE(services, nullptr);
    EXPECT_EQ(getEngineServices(), services);
    EXPECT_EQ(CEngineServices::getInstance(), services);

    // Another object neither becomes nor, when destroyed, clears the process-wide one.
    { CEngineServices other; }
    EXPECT_EQ(CEngineServices::getInstance(), services);
}

// Set from inside the child process of the exit test.
int g_exitDestroyed = 0;

void checkAfterServicesExit() {
    // Registered before the services, so the run time calls this after destroying them.
    const bool cleared = CEngineServices::getInstance() == nullptr;
    // _exit ends the child at once with 0 or 1 in place of the 2 passed to std::exit, so the
    // parent's exit-code check shows whether both conditions held.
    _exit(cleared && g_exitDestroyed == 1 ? 0 : 1);
}

TEST(EngineServicesDeathTest, ExitDestroysTheServicesAndClearsTheInstance) {
    // A fresh process, so the services are created after the check is registered.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Dropping the test's reference leaves the registry as the only holder, so the object dies
    // only when exit tears down the services.
    EXPECT_EXIT(
        {
            std::atexit(checkAfterServicesExit);
            auto* object = new ServiceObject(&g_exitDestroyed);
            getEngineServices()->getNamedObjectRegistry()->registerObject(string("o"), object);
            object->drop();
            std::exit(2);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(NamedObjectRegistryTest, HoldsOneReferencePerNameAndReplaces) {
    int destroyed = 0;
    auto* first = new ServiceObject(&destroyed);
    auto* second = new ServiceObject(&destroyed);
    auto* registry = new CNamedObjectRegistry();

    // Registering takes one reference, raising first from the 1 this test holds to 2.
    registry->registerObject(string("a"), first);
    EXPECT_EQ(first->getReferenceCount(), 2);
    registry->registerObject(string("a"), first);  // the same object again: still one held
    EXPECT_EQ(first->getReferenceCount(), 2);
    EXPECT_EQ(registry->findObject(string("a")), first);
    EXPECT_EQ(registry->findObject(string("b")), nullptr);

    // Replacing the object under "a" releases the registry's reference to first, bringing it back
    // to 1.
    registry->registerObject(string("a"), second);
    EXPECT_EQ(first->getReferenceCount(), 1);
    registry->registerObject(string("b"), first);
    // Registering null under "c" stores nothing, so only two names are counted.
    registry->registerObject(string("c"), nullptr);
    EXPECT_EQ(registry->getObjectCount(), 2u);

    first->drop();
    second->drop();
    // The registry still holds both objects, so neither is destroyed until the registry itself is
    // released.
    EXPECT_EQ(destroyed, 0);
    EXPECT_TRUE(registry->drop());
    EXPECT_EQ(destroyed, 2);
}

TEST(NamedObjectRegistryTest, IsAListenerThatHandlesNothing) {
    RefPtr<CNamedObjectRegistry> registry =
        RefPtr<CNamedObjectRegistry>::adopt(new CNamedObjectRegistry());
    CEventListener* listener = registry.get();
    RefPtr<CEvent> event = RefPtr<CEvent>::adopt(new CEventRender());
    // Each mode from 0 to 4 is dispatched with a render event, and each must return false.
    for (int32_t mode = 0; mode <= 4; ++mode)
        EXPECT_FALSE(listener->dispatch(mode, event.get()));
}

}  // namespace
}  // namespace vyk
