// Particle systems updated and drawn into the null driver with 1,000 and 10,000 live particles
// (nodes of 500 each, their fixed capacity), beside a plain loop over one flat array doing the
// same arithmetic and writing the same quads, so the node's own overhead (hook, colour list
// test, mesh upkeep, the draw call) shows against the work it cannot avoid.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/core/RefCounted.h"
#include "engine/particles/ParticleSystemNode.h"
#include "engine/particles/QuadMesh.h"
#include "engine/video/AtlasTexture.h"
#include "engine/video/ImageTexture.h"
#include "engine/video/NullDriver.h"
#include "engine/video/Texture.h"
#include "tools/support/StubTexture.h"

namespace {

using vyk::Particle;
using vyk::RefPtr;

// Every iteration advances each particle by this many milliseconds; the baseline turns it into
// 0.016 seconds for its per-second rates.
constexpr int32_t kStepMs = 16;

// A particle that lives for the whole run, spread out and turning.
Particle makeParticle(uint32_t i) {
    Particle p;
    // Spreads particles 1000 to a row, so 10,000 fill a 1000 x 10 block; for example, i = 2345
    // lands at (345, 2).
    p.position = vyk::vector2d(static_cast<float>(i % 1000), static_cast<float>(i / 1000));
    p.velocity = vyk::vector2d(10.0f, -20.0f);
    p.acceleration = vyk::vector2d(0.0f, 5.0f);
    p.angle = static_cast<float>(i % 360);
    p.angularVelocity = 30.0f;
    p.scale = p.targetScale = 1.0f;
    p.scaleVelocity = 0.0001f;
    p.currentColor = vyk::colorf(1.0f, 1.0f, 1.0f, 1.0f);
    // Green and blue drop by 0.0001 x 0.016 = 0.0000016 per step, so colours stay near white for
    // the whole run.
    p.colorVelocity = vyk::colorf(0.0f, -0.0001f, -0.0001f, 0.0f);
    // The largest 32-bit value: at 16 ms per step, age needs about 268 million steps to reach it.
    p.lifeTime = 0xFFFFFFFFu;
    return p;
}

void BM_ParticleNodesUpdateAndDraw(benchmark::State& state) {
    const auto total = static_cast<uint32_t>(state.range(0));
    auto driver = RefPtr<vyk::CNullDriver>::adopt(
        vyk::createNullDriver(nullptr, vyk::dimension2du(1024, 768), 32));
    auto device =
        RefPtr<vyk::ITexture>::adopt(new vyk::test::StubTexture(vyk::dimension2du(32, 32)));
    auto image = RefPtr<vyk::CImageTexture>::adopt(
        new vyk::CImageTexture(vyk::NameKey(), vyk::stringw(u"p.png"), device.get()));
    // All nodes share this one atlas entry, which spans the full 0 to 1 rectangle of an image over
    // a 32 x 32 stub texture.
    auto texture = RefPtr<vyk::CAtlasTexture>::adopt(
        new vyk::CAtlasTexture(vyk::NameKey(), image.get(), vyk::rectf(0, 0, 1, 1), {}, {}));

    std::vector<RefPtr<vyk::ParticleSystemNode>> nodes;
    // Each node is filled up to kCapacity, so 10,000 particles at 500 a node make 20 nodes.
    for (uint32_t made = 0; made < total; made += vyk::ParticleSystemNode::kCapacity) {
        auto node = RefPtr<vyk::ParticleSystemNode>::adopt(
            new vyk::ParticleSystemNode(vyk::NameKey(), nullptr, nullptr));
        node->setTexture(texture.get());
        // The second bound stops the last node early when total is not a multiple of the capacity.
        for (uint32_t i = 0; i < vyk::ParticleSystemNode::kCapacity && made + i < total; ++i)
            node->getParticles().push_back(makeParticle(made + i));
        // Runs once before the timed loop, so this setup cost stays out of the measurement.
        node->updateTransform();
        node->updateColor();
        nodes.push_back(node);
    }
    for (auto _ : state) {
        for (const auto& node : nodes) {
            node->OnUpdate(kStepMs);
            node->render(driver.get(), nullptr);
        }
    }
    // Counting particles rather than nodes lets this rate compare directly with the baseline's.
    state.SetItemsProcessed(state.iterations() * total);
}
BENCHMARK(BM_ParticleNodesUpdateAndDraw)->Arg(1000)->Arg(10000);

// The same per-particle arithmetic and quad writes over one flat array, with no node, hook,
// mesh or driver.
void BM_FlatArrayBaseline(benchmark::State& state) {
    const auto total = static_cast<uint32_t>(state.range(0));
    std::vector<Particle> particles;
    for (uint32_t i = 0; i < total; ++i)
        particles.push_back(makeParticle(i));
    // Four vertices per particle, written at 4 * i + k.
    std::vector<vyk::Vertex2D> vertices(4 * total);
    const float seconds = static_cast<float>(kStepMs) * 0.001f;
    for (auto _ : state) {
        for (uint32_t i = 0; i < total; ++i) {
            Particle& p = particles[i];
            p.age += kStepMs;
            // Velocity is updated before position, so each step moves by the new velocity: vy =
            // -20 + 5 x 0.016 = -19.92, then y changes by -19.92 x 0.016.
            p.velocity += p.acceleration * seconds;
            p.position += p.velocity * seconds;
            p.angularVelocity += p.angularAcceleration * seconds;
            p.angle += p.angularVelocity * seconds;
            p.currentColor.r += p.colorVelocity.r * seconds;
            p.currentColor.g += p.colorVelocity.g * seconds;
            p.currentColor.b += p.colorVelocity.b * seconds;
            p.currentColor.a += p.colorVelocity.a * seconds;
            p.scale += p.scaleVelocity * seconds;

            // At scale 1 this gives a 32 x 32 quad, the texture's size.
            const float half = 16.0f * p.scale;
            vyk::vector2d a(-half, -half);
            vyk::vector2d b(half, -half);
            // rotateBy takes whole degrees, so the angle is truncated: 45.7 becomes 45.
            const auto degrees = static_cast<int32_t>(p.angle);
            a.rotateBy(degrees);
            b.rotateBy(degrees);
            const vyk::color shade = p.currentColor.toArgb();
            // a, b and their mirrors through the centre give the rotated square's corners in order
            // around it.
            const vyk::vector2d corners[4] = {p.position + a, p.position + b, p.position - a,
                                              p.position - b};
            for (uint32_t k = 0; k < 4; ++k) {
                vyk::Vertex2D& v = vertices[4 * i + k];
                v.position.x = corners[k].x;
                v.position.y = corners[k].y;
                v.vertexColor = shade;
            }
        }
        // Without these calls the compiler could drop the vertex writes, because nothing reads
        // them.
        benchmark::DoNotOptimize(vertices.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * total);
}
BENCHMARK(BM_FlatArrayBaseline)->Arg(1000)->Arg(10000);

}  // namespace
