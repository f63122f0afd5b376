// What the scene graph costs per frame at the node counts a game reaches: the update event's
// walk through a whole tree, one render of a layer (with the heap allocations it makes once
// warm), and registering and unregistering timers, which every animator is.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "engine/core/DeviceEvents.h"
#include "engine/device/TimerManager.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"
#include "engine/video/Material.h"
#include "engine/video/NullDriver.h"
#include "engine/video/QuadBatch.h"

namespace {

std::atomic<uint64_t> g_allocations{0};

}  // namespace

// Counts every heap allocation of the program, so a frame's count can be reported.
void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}

namespace {

using vyk::BaseNode;
using vyk::NameKey;
using vyk::RefPtr;

// A tree of count plain nodes, ten children to a node, breadth first.
RefPtr<BaseNode> makeTree(int64_t count) {
    auto root = RefPtr<BaseNode>::adopt(new BaseNode(NameKey(), nullptr, nullptr));
    std::vector<BaseNode*> nodes{root.get()};
    for (int64_t i = 1; i < count; ++i) {
        BaseNode* parent = nodes[static_cast<size_t>((i - 1) / 10)];
        auto* node = new BaseNode(NameKey(), parent, nullptr);
        node->drop();
        nodes.push_back(node);
    }
    return root;
}

void BM_UpdateEventThroughTree(benchmark::State& state) {
    const RefPtr<BaseNode> root = makeTree(state.range(0));
    const auto update = RefPtr<vyk::CEventUpdate>::adopt(new vyk::CEventUpdate(16));
    for (auto _ : state)
        benchmark::DoNotOptimize(root->dispatch(vyk::kDispatchOwnThenChildren, update.get()));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UpdateEventThroughTree)->Arg(1000)->Arg(5000)->Arg(20000);

// A node that draws one quad, as a sprite does.
class QuadNode : public BaseNode {
public:
    QuadNode(BaseNode* parent, float x) : BaseNode(NameKey(), parent, nullptr), m_x(x) {}

    void collectRenderables(vyk::RenderList& list) override {
        if (!isVisible()) return;
        if (isTransformDirty()) updateTransform();
        list.push_back({this, 0, getAbsoluteTransform()[14]});
    }

    void render(vyk::IVideoDriver* driver, const vyk::recti*) override {
        driver->getQuadBatch2D()->addQuad(&m_material, {m_x, 0}, {m_x + 8, 0}, {m_x + 8, 8},
                                          {m_x, 8}, {0, 0}, {1, 0}, {1, 1}, {0, 1}, 0.0f,
                                          vyk::color(0xFFFFFFFFu));
    }

private:
    vyk::Material m_material;
    float m_x;
};

void BM_RenderLayer(benchmark::State& state) {
    const auto driver = RefPtr<vyk::CNullDriver>::adopt(
        vyk::createNullDriver(nullptr, vyk::dimension2du(1024, 768), 32));
    const auto manager =
        RefPtr<vyk::SceneManager>::adopt(new vyk::SceneManager(NameKey(), nullptr, nullptr));
    auto* scene = new vyk::SceneNode(NameKey(), nullptr, nullptr);
    // Groups of ten drawing nodes, a tenth of the groups clipped, as panels are.
    for (int64_t i = 0; i < state.range(0); i += 10) {
        auto* group = new BaseNode(NameKey(), scene, nullptr);
        group->setChildrenClipped(i % 100 == 0);
        for (int64_t j = i; j < i + 10 && j < state.range(0); ++j)
            (new QuadNode(group, static_cast<float>(j % 1000)))->drop();
        group->drop();
    }
    manager->showScene(scene);
    scene->drop();
    // The first frame sizes the lists.
    manager->render(driver.get(), nullptr);

    const uint64_t before = g_allocations.load(std::memory_order_relaxed);
    for (auto _ : state)
        manager->render(driver.get(), nullptr);
    const uint64_t allocations = g_allocations.load(std::memory_order_relaxed) - before;
    state.counters["allocs/frame"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * state.range(0));
    manager->showScene(nullptr);
    manager->OnUpdate(0);
}
BENCHMARK(BM_RenderLayer)->Arg(100)->Arg(1000)->Arg(5000);

class NopTimer : public vyk::GUpdatable {
public:
    bool OnUpdate(int32_t) override { return true; }
};

// Registers count timers, then unregisters them in the order they came; the time should grow
// linearly with the count.
void BM_TimersAddAndRemove(benchmark::State& state) {
    const auto count = static_cast<size_t>(state.range(0));
    std::vector<RefPtr<NopTimer>> timers;
    for (size_t i = 0; i < count; ++i)
        timers.push_back(RefPtr<NopTimer>::adopt(new NopTimer()));
    const auto manager = RefPtr<vyk::CTimerManager>::adopt(new vyk::CTimerManager());
    for (auto _ : state) {
        for (const RefPtr<NopTimer>& timer : timers)
            manager->addTimer(timer.get());
        for (const RefPtr<NopTimer>& timer : timers)
            manager->removeTimer(timer.get());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_TimersAddAndRemove)->Arg(2000)->Arg(8000)->Arg(32000)->Complexity();

}  // namespace
