// Feeds arbitrary bytes to the particle processors as the collection "particles.xml" and as the
// emitter file "single.pemt", read through a content manager over a file system held in
// memory. Every emitter that loads is then run: attached to a particle array it emits for a few
// steps, and a particle system node built on it ages, moves, colours and scales the particles
// and lays out their quads, so that rates, lifetimes, colours and angles from the file reach
// every calculation. Nothing may crash, over-read, hang or leave a base path behind.
//   python3 fuzz/corpus/make_particle_collection_seeds.py
//   particle_collection_fuzzer fuzz/corpus/particle_collection
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/content/ContentManager.h"
#include "engine/content/ContentProcessorsManager.h"
#include "engine/content/ContentType.h"
#include "engine/core/EngineServices.h"
#include "engine/core/Logger.h"
#include "engine/core/Random.h"
#include "engine/core/RefCounted.h"
#include "engine/io/FileSystem.h"
#include "engine/io/MemoryFile.h"
#include "engine/particles/BaseEmitter.h"
#include "engine/particles/ParticleCollection.h"
#include "engine/particles/ParticleProcessors.h"
#include "engine/particles/ParticleSystemNode.h"
#include "engine/video/AtlasTexture.h"
#include "engine/video/ImageTexture.h"
#include "engine/video/Texture.h"
#include "tools/support/StubTexture.h"

namespace {

using vyk::RefPtr;
using vyk::stringw;

void check(bool condition) {
    if (!condition) std::abort();
}

// The input under both names.
class CFuzzFileSystem : public vyk::CFileSystem {
public:
    vyk::IReadFile* createAndOpenFile(const stringw& name) override {
        if (!name.equalsChars(u"particles.xml") && !name.equalsChars(u"single.pemt"))
            return nullptr;
        // A block of exactly the input's size, so that any over-read is reported.
        auto* block = new uint8_t[m_inputSize == 0 ? 1 : m_inputSize];
        if (m_inputSize > 0) std::memcpy(block, m_input, m_inputSize);
        return new vyk::CMemoryFile(block, static_cast<int32_t>(m_inputSize), name, true);
    }

    const uint8_t* m_input = nullptr;
    size_t m_inputSize = 0;
};

struct Services {
    RefPtr<CFuzzFileSystem> fileSystem;
    RefPtr<vyk::CContentProcessorsManager> processors;
    RefPtr<vyk::CContentManager> manager;
    RefPtr<vyk::CAtlasTexture> texture;
};

Services& services() {
    static Services* made = [] {
        auto* s = new Services();
        s->fileSystem = RefPtr<CFuzzFileSystem>::adopt(new CFuzzFileSystem());
        s->processors = RefPtr<vyk::CContentProcessorsManager>::adopt(
            new vyk::CContentProcessorsManager(nullptr, nullptr, s->fileSystem.get(), nullptr));
        check(vyk::registerParticleContentProcessors(s->processors.get()));
        s->manager = RefPtr<vyk::CContentManager>::adopt(
            new vyk::CContentManager(nullptr, s->fileSystem.get(), s->processors.get()));
        auto device =
            RefPtr<vyk::ITexture>::adopt(new vyk::test::StubTexture(vyk::dimension2du(32, 32)));
        auto image = RefPtr<vyk::CImageTexture>::adopt(
            new vyk::CImageTexture(vyk::NameKey(), stringw(u"p.png"), device.get()));
        s->texture = RefPtr<vyk::CAtlasTexture>::adopt(
            new vyk::CAtlasTexture(vyk::NameKey(), image.get(), vyk::rectf(0, 0, 1, 1), {}, {}));
        return s;
    }();
    return *made;
}

// Emits and simulates with a clone of the emitter, through a node as the game would.
void run(vyk::BaseEmitter* emitter) {
    Services& s = services();
    auto node = RefPtr<vyk::ParticleSystemNode>::adopt(
        new vyk::ParticleSystemNode(vyk::NameKey(s.manager.get(), stringw()), nullptr, nullptr));
    node->setTexture(s.texture.get());
    node->setEmitterName(stringw::fromChars(emitter->getName().c_str()));
    vyk::BaseEmitter* attached = node->getEmitter();
    if (attached == nullptr) return;
    check(attached->getParticles() == &node->getParticles());
    for (int32_t step : {30, 200, 0, 5000, 30}) {
        attached->OnUpdate(step);
        check(node->getParticles().size() <= vyk::ParticleSystemNode::kCapacity);
        node->OnUpdate(step);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    static const bool quiet = [] {
        vyk::getLogger()->setLogLevel(vyk::kLogError);
        return true;
    }();
    (void)quiet;

    Services& s = services();
    s.fileSystem->m_input = data;
    s.fileSystem->m_inputSize = size;
    vyk::getEngineServices()->getRandom()->seed(1);

    vyk::ContentObject* loaded =
        s.manager->load(vyk::kContentTypeParticleCollection, stringw(u"particles.xml"), false);
    auto collection =
        RefPtr<vyk::ParticleCollection>::adopt(dynamic_cast<vyk::ParticleCollection*>(loaded));
    check(loaded == nullptr || collection);
    check(s.manager->getBasePathCount() == 1);
    if (collection) {
        for (const auto& entry : collection->getEmitters())
            run(entry.value.get());
    }

    vyk::ContentObject* single =
        s.manager->load(vyk::kContentTypeParticleEmitter, stringw(u"single.pemt"), false);
    if (single != nullptr) single->drop();
    check(s.manager->getBasePathCount() == 1);

    s.manager->clearCache();
    s.fileSystem->m_input = nullptr;
    s.fileSystem->m_inputSize = 0;
    return 0;
}
