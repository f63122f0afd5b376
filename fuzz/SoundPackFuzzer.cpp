// Feeds arbitrary bytes to the sound pack processor as a pack file, registers what it read and
// plays and stops every cue.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/audio/NullAudioDriver.h"
#include "engine/audio/Sound.h"
#include "engine/audio/SoundManager.h"
#include "engine/audio/SoundPack.h"
#include "engine/audio/SoundProcessors.h"
#include "engine/content/ContentManager.h"
#include "engine/content/ContentProcessorsManager.h"
#include "engine/content/ContentType.h"
#include "engine/core/RefCounted.h"
#include "engine/io/FileSystem.h"
#include "engine/io/MemoryFile.h"

namespace {

// No disk: the variants a pack names are never opened, so the input cannot reach files.
struct Setup {
    // Built once: a null audio driver and a plain file system behind the processors manager, while
    // the content manager itself is given no file system.
    Setup() {
        driver = vyk::RefPtr<vyk::CNullAudioDriver>::adopt(
            new vyk::CNullAudioDriver(0, nullptr, nullptr));
        fileSystem = vyk::RefPtr<vyk::CFileSystem>::adopt(new vyk::CFileSystem());
        processors = vyk::RefPtr<vyk::CContentProcessorsManager>::adopt(
            new vyk::CContentProcessorsManager(nullptr, driver.get(), fileSystem.get(), nullptr));
        // Aborts at once when the audio processors cannot be registered, since every input looks
        // one of them up.
        if (!vyk::registerAudioContentProcessors(processors.get())) std::abort();
        content = vyk::RefPtr<vyk::CContentManager>::adopt(
            new vyk::CContentManager(nullptr, nullptr, processors.get()));
    }
    vyk::RefPtr<vyk::CNullAudioDriver> driver;
    vyk::RefPtr<vyk::CFileSystem> fileSystem;
    vyk::RefPtr<vyk::CContentProcessorsManager> processors;
    vyk::RefPtr<vyk::CContentManager> content;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Made on the first input and never freed, so the driver, processors and content manager are
    // shared by all inputs.
    static Setup* setup = new Setup();
    // An exact-size copy of the input, with one byte for an empty input, so that any over-read is
    // reported.
    auto* block = new uint8_t[size == 0 ? 1 : size];
    if (size > 0) std::memcpy(block, data, size);
    auto* file = new vyk::CMemoryFile(block, static_cast<int32_t>(size), u"sounds/Pack.xml", true);
    vyk::IContentProcessor* processor =
        setup->processors->findProcessor(vyk::kContentTypeSoundPack);
    const vyk::RefPtr<vyk::ContentObject> loaded = vyk::RefPtr<vyk::ContentObject>::adopt(
        processor->loadContent(setup->content.get(), file, vyk::NameKey()));
    file->drop();
    // Whatever the input, loading must leave exactly one base path and the driver's streaming
    // threshold at 0x40000.
    if (setup->content->getBasePathCount() != 1) std::abort();
    if (setup->driver->getStreamingThreshold() != 0x40000) std::abort();
    auto* pack = dynamic_cast<vyk::SoundPack*>(loaded.get());
    // A null result or any other content type ends the run here.
    if (pack == nullptr) return 0;
    const vyk::RefPtr<vyk::CSoundManager> manager =
        vyk::RefPtr<vyk::CSoundManager>::adopt(new vyk::CSoundManager(setup->driver.get()));
    pack->registerSounds(manager.get());
    for (uint32_t i = 0; i < pack->getSoundCount(); ++i) {
        const vyk::NameId cue = pack->getSound(i)->getCueName();
        // Odd indices pass true; the third argument runs -2, -1, 0 and upward, so the first two
        // cues get negative values.
        manager->play(cue, (i & 1) != 0, static_cast<int32_t>(i) - 2);
        manager->update(60);
        manager->stop(cue, 0);
    }
    // Each cue has already been played and stopped; a long update and clear then finish this
    // input's own manager.
    manager->setGroupVolume(0.5f, -1);
    manager->update(2000);
    manager->clear();
    return 0;
}
