/*
 * Checks the built demo sound pack, once loaded from the assets folder and once from the asset
 * archive. SetUp builds a file system for the chosen source, a test audio driver, the content
 * processors with the audio processors registered, and a content manager on top of them. The test
 * loads the pack, registers its sounds with a sound manager and checks each listed cue. It then
 * checks that every sound in the pack has exactly one variant.
 */
#include <gtest/gtest.h>

#include "engine/audio/Sound.h"
#include "engine/audio/SoundManager.h"
#include "engine/audio/SoundPack.h"
#include "engine/audio/SoundProcessors.h"
#include "engine/content/ContentManager.h"
#include "engine/content/ContentProcessorsManager.h"
#include "engine/content/ContentType.h"
#include "engine/io/AssetPassword.h"
#include "engine/io/LinuxFileSystem.h"
#include "tests/audio/SoundTestSupport.h"

namespace vyk {
namespace {

enum class Source { Folder, Archive };

// The built demo sound pack, from the assets folder and from the asset archive.
class DemoSoundPackTest : public ::testing::TestWithParam<Source> {
protected:
    void SetUp() override {
        // adopt takes over the creation reference, so each object is released when the fixture
        // ends.
        m_fileSystem = RefPtr<CLinuxFileSystem>::adopt(new CLinuxFileSystem());
        if (GetParam() == Source::Folder) {
            // A failed ASSERT in SetUp ends the test before the test body runs.
            ASSERT_NE(m_fileSystem->addArchive(stringw(VYK_ASSETS_DIR), nullptr), nullptr);
        } else {
            // The archive is opened with a password resolved at run time.
            const string password = resolveAssetArchivePassword();
            ASSERT_NE(m_fileSystem->addArchive(stringw(VYK_ASSETS_ARCHIVE), password.c_str()),
                      nullptr);
        }
        m_driver = RefPtr<test::TestAudioDriver>::adopt(new test::TestAudioDriver());
        // The processors need the driver and the file system, and the content manager needs the
        // processors, so the creation order matters.
        m_processors = RefPtr<CContentProcessorsManager>::adopt(
            new CContentProcessorsManager(nullptr, m_driver.get(), m_fileSystem.get(), nullptr));
        ASSERT_TRUE(registerAudioContentProcessors(m_processors.get()));
        m_content = RefPtr<CContentManager>::adopt(
            new CContentManager(nullptr, m_fileSystem.get(), m_processors.get()));
    }

    RefPtr<CLinuxFileSystem> m_fileSystem;
    RefPtr<test::TestAudioDriver> m_driver;
    RefPtr<CContentProcessorsManager> m_processors;
    RefPtr<CContentManager> m_content;
};

TEST_P(DemoSoundPackTest, EveryCueHasItsSoundAndMusicIsStreamed) {
    // A load result of another type casts to null, which the next assertion catches.
    const RefPtr<SoundPack> pack = RefPtr<SoundPack>::adopt(dynamic_cast<SoundPack*>(
        m_content->load(kContentTypeSoundPack, stringw("sounds/SoundPack.xml"), false)));
    ASSERT_TRUE(pack);
    const RefPtr<CSoundManager> manager =
        RefPtr<CSoundManager>::adopt(new CSoundManager(m_driver.get()));
    pack->registerSounds(manager.get());
    for (const char* cue :
         {"MenuMusic", "ButtonClick", "ButtonOver", "GameMusicSetting0", "NewClient", "ClientClick",
          "ClientHappyM", "ClientHappyW", "Money", "Checkout"}) {
        SCOPED_TRACE(cue);
        // Each listed cue must exist, have exactly one variant, and be a TestSound made by the
        // test driver.
        Sound* definition = manager->findDefinition(NameId(cue));
        ASSERT_NE(definition, nullptr);
        ASSERT_EQ(definition->getVariantCount(), 1u);
        const auto* sound = dynamic_cast<const test::TestSound*>(definition->getVariant(0));
        ASSERT_NE(sound, nullptr);
        // Music passes the streaming threshold; effects are decoded whole.
        EXPECT_EQ(sound->streamed, definition->getGroupId() == 1);
    }
    // This covers every sound in the pack, not only the cues listed above.
    for (uint32_t i = 0; i < pack->getSoundCount(); ++i)
        EXPECT_EQ(pack->getSound(i)->getVariantCount(), 1u) << i;
}

// Each instance is named "Folder" or "Archive" after its source.
INSTANTIATE_TEST_SUITE_P(Sources, DemoSoundPackTest,
                         ::testing::Values(Source::Folder, Source::Archive), [](const auto& param) {
                             return param.param == Source::Folder ? "Folder" : "Archive";
                         });

}  // namespace
}  // namespace vyk
