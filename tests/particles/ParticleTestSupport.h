#pragma once

#include <cstdint>

#include "engine/content/ContentManager.h"
#include "engine/content/ContentProcessorsManager.h"
#include "engine/core/EngineServices.h"
#include "engine/core/Random.h"
#include "engine/core/RefCounted.h"
#include "engine/device/TimerManager.h"
#include "engine/particles/ParticleProcessors.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/SceneNodeProcessor.h"
#include "engine/video/AtlasTexture.h"
#include "engine/video/ImageTexture.h"
#include "tests/support/MemoryFileSystem.h"
#include "tools/support/StubTexture.h"

namespace vyk::test {

// A content manager over memory files with the scene and particle processors.
struct ParticleContent {
    ParticleContent() {
        fileSystem = RefPtr<MemoryFileSystem>::adopt(new MemoryFileSystem());
        processors = RefPtr<CContentProcessorsManager>::adopt(
            new CContentProcessorsManager(nullptr, nullptr, fileSystem.get(), nullptr));
        registerSceneContentProcessors(processors.get());
        registerParticleContentProcessors(processors.get());
        manager = RefPtr<CContentManager>::adopt(
            new CContentManager(nullptr, fileSystem.get(), processors.get()));
    }

    template <class T>
    RefPtr<T> load(uint32_t type, const char16_t* name) {
        ContentObject* object = manager->load(type, stringw(name), false);
        T* typed = dynamic_cast<T*>(object);
        if (typed == nullptr && object != nullptr) object->drop();
        return RefPtr<T>::adopt(typed);
    }

    RefPtr<MemoryFileSystem> fileSystem;
    RefPtr<CContentProcessorsManager> processors;
    RefPtr<CContentManager> manager;
};

// A scene with a timer manager of its own, moved by hand.
struct TimedScene {
    TimedScene() {
        timer = RefPtr<CTimerManager>::adopt(new CTimerManager());
        scene = RefPtr<SceneNode>::adopt(new SceneNode(NameKey(), nullptr, nullptr));
        scene->setTimerManager(timer.get());
        scene->setOwner(nullptr, scene.get());
    }
    ~TimedScene() {
        scene->removeAllChildren();
        scene->setTimerManager(nullptr);
    }
    // Joins the node (already a child) to the scene.
    void adopt(BaseNode* node) { node->setOwner(nullptr, scene.get()); }
    // Advances the timer manager in steps of stepMs.
    void advance(uint32_t totalMs, uint32_t stepMs) {
        for (uint32_t t = 0; t < totalMs; t += stepMs)
            timer->update(stepMs);
    }

    RefPtr<CTimerManager> timer;
    RefPtr<SceneNode> scene;
};

// An atlas region of size (w, h) pixels: the whole of a stub texture of that size.
inline RefPtr<CAtlasTexture> makeRegion(uint32_t width, uint32_t height,
                                        const rectf& region = rectf(0.0f, 0.0f, 1.0f, 1.0f)) {
    auto texture = RefPtr<ITexture>::adopt(new StubTexture(dimension2du(width, height)));
    auto image = RefPtr<CImageTexture>::adopt(
        new CImageTexture(NameKey(), stringw(u"stub.png"), texture.get()));
    return RefPtr<CAtlasTexture>::adopt(
        new CAtlasTexture(NameKey(), image.get(), region, vector2d(), vector2d()));
}

inline CRandom* seededRandom(int32_t seed = 1234) {
    CRandom* random = getEngineServices()->getRandom();
    random->seed(seed);
    return random;
}

}  // namespace vyk::test
