// Names the game refers to must exist in the built content: every sound cue it plays has a
// sound that decodes and is heard, and every dictionary key its code and content show has a
// text, so that no raw "%Key%" reaches the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/audio/Sound.h"
#include "engine/audio/SoundDecoder.h"
#include "engine/audio/SoundManager.h"
#include "engine/audio/SoundPack.h"
#include "engine/audio/SoundProcessors.h"
#include "engine/content/ContentManager.h"
#include "engine/content/ContentProcessorsManager.h"
#include "engine/content/ContentType.h"
#include "engine/content/Dictionary.h"
#include "engine/core/Utf.h"
#include "engine/io/LinuxFileSystem.h"
#include "engine/io/XMLReader.h"
#include "game/base/SoundCues.h"
#include "game/frontend/AchievementsTracker.h"
#include "tests/audio/SoundTestSupport.h"

namespace velmora {
namespace {

using namespace vyk;
namespace fs = std::filesystem;

std::string readWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every file below root whose extension is one of the given ones.
std::vector<fs::path> filesUnder(const fs::path& root, std::initializer_list<const char*> exts) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        const std::string ext = entry.path().extension().string();
        if (std::any_of(exts.begin(), exts.end(), [&](const char* e) { return ext == e; }))
            found.push_back(entry.path());
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::string withoutXmlComments(std::string text) {
    return std::regex_replace(text, std::regex("<!--[\\s\\S]*?-->"), "");
}

// Each first capture of the pattern in the text, tagged with where it was found.
void collect(const std::string& text, const std::regex& pattern, const std::string& where,
             std::set<std::pair<std::string, std::string>>& out) {
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern);
         it != std::sregex_iterator(); ++it)
        out.insert({(*it)[1].str(), where});
}

// ---- sound cues -----------------------------------------------------------------------------

// Decodes each sound file whole and remembers its length and its loudest sample.
struct HeardSound : test::TestSound {
    HeardSound(const NameKey& key, int32_t frameCount, int32_t loudest)
        : TestSound(key), frames(frameCount), peak(loudest) {}
    // The content manager hands out instances of what it loaded.
    ISound* createInstance() override { return new HeardSound(getNameKey(), frames, peak); }
    int32_t frames;
    int32_t peak;
};

class DecodingAudioDriver : public test::TestAudioDriver {
public:
    ISound* createSound(IReadFile* file, const NameKey& key) override {
        auto decoder = RefPtr<CSoundDecoder>::adopt(getLoaderRegistry()->createDecoder(file, key));
        if (!decoder || decoder->frames <= 0 || decoder->getFrameBytes() <= 0) return nullptr;
        int32_t peak = 0;
        std::vector<uint8_t> block(static_cast<size_t>(decoder->getFrameBytes()) * 4096u);
        const bool wide = getSoundBytesPerSample(decoder->format) == 2;
        for (;;) {
            const int32_t got = decoder->read(block.data(), 4096);
            if (got <= 0) break;
            const int32_t samples = got * decoder->channels;
            for (int32_t i = 0; i < samples; ++i) {
                const int32_t value =
                    wide ? static_cast<int16_t>(block[2 * i] | (block[2 * i + 1] << 8))
                         : (static_cast<int32_t>(block[i]) - 128) * 256;
                peak = std::max(peak, std::abs(value));
            }
        }
        return new HeardSound(key, decoder->frames, peak);
    }
};

TEST(ContentReferences, EveryCueTheGamePlaysHasAnAudibleSound) {
    const fs::path assets(VYK_ASSETS_DIR);
    // The cue table of the code, the cues the content names, and one level music per setting.
    std::set<std::pair<std::string, std::string>> cues;
    for (const char* cue : getSoundCueTexts())
        cues.insert({cue, "the kCue table"});
    const std::regex cueElement("<[A-Za-z]*Cue\\s+Value=\"([^\"]*)\"");
    const std::regex cueProperty("Name=\"SoundCueName\"\\s+Value=\"([^\"]*)\"");
    const std::regex setting("<SettingIndex\\s+Value=\"(-?[0-9]+)\"");
    std::set<std::pair<std::string, std::string>> settings;
    for (const fs::path& file : filesUnder(assets, {".xml", ".vscn"})) {
        if (file.filename() == "SoundPack.xml") continue;
        const std::string text = withoutXmlComments(readWhole(file));
        const std::string where = fs::relative(file, assets).string();
        collect(text, cueElement, where, cues);
        collect(text, cueProperty, where, cues);
        collect(text, setting, where, settings);
    }
    ASSERT_FALSE(settings.empty()) << "no level names its club setting";
    for (const auto& [index, where] : settings)
        cues.insert({getLevelMusicCue(std::atoi(index.c_str())).getString().c_str(), where});
    ASSERT_GT(cues.size(), 89u);

    auto fileSystem = RefPtr<CLinuxFileSystem>::adopt(new CLinuxFileSystem());
    ASSERT_NE(fileSystem->addArchive(stringw(VYK_ASSETS_DIR), nullptr), nullptr);
    auto driver = RefPtr<DecodingAudioDriver>::adopt(new DecodingAudioDriver());
    auto processors = RefPtr<CContentProcessorsManager>::adopt(
        new CContentProcessorsManager(nullptr, driver.get(), fileSystem.get(), nullptr));
    ASSERT_TRUE(registerAudioContentProcessors(processors.get()));
    auto content = RefPtr<CContentManager>::adopt(
        new CContentManager(nullptr, fileSystem.get(), processors.get()));
    const RefPtr<SoundPack> pack = RefPtr<SoundPack>::adopt(dynamic_cast<SoundPack*>(
        content->load(kContentTypeSoundPack, stringw("sounds/SoundPack.xml"), false)));
    ASSERT_TRUE(pack);
    auto manager = RefPtr<CSoundManager>::adopt(new CSoundManager(driver.get()));
    pack->registerSounds(manager.get());

    for (const auto& [cue, where] : cues) {
        SCOPED_TRACE(cue + " (named by " + where + ")");
        Sound* definition = manager->findDefinition(NameId(cue.c_str()));
        ASSERT_NE(definition, nullptr) << "the sound pack has no such cue";
        ASSERT_GE(definition->getVariantCount(), 1u) << "its sound file did not load";
        for (uint32_t i = 0; i < definition->getVariantCount(); ++i) {
            const auto* sound = dynamic_cast<const HeardSound*>(definition->getVariant(i));
            ASSERT_NE(sound, nullptr);
            // At least a twentieth of a second, heard (above -40 dBFS) and below full scale.
            EXPECT_GE(sound->frames, 2205);
            EXPECT_GT(sound->peak, 327);
            EXPECT_LT(sound->peak, 32000);
        }
    }
}

// ---- dictionary keys ------------------------------------------------------------------------

TEST(ContentReferences, EveryDictionaryKeyShownHasAText) {
    const fs::path assets(VYK_ASSETS_DIR);
    const fs::path sources(VELMORA_SOURCE_DIR);
    auto fileSystem = RefPtr<CLinuxFileSystem>::adopt(new CLinuxFileSystem());
    auto reader = RefPtr<CXMLReader>::adopt(
        fileSystem->createXMLReader(stringw(VYK_ASSETS_DIR "/strings/Dictionary.xml")));
    ASSERT_TRUE(reader);
    auto dictionary = RefPtr<CDictionary>::adopt(new CDictionary());
    ASSERT_TRUE(dictionary->readXml(reader.get()));
    ASSERT_GT(dictionary->getEntryCount(), 0u);

    // "%Key%" references (keys are UpperCamelCase, which leaves printf formats out), the keys
    // code asks for by name, and the chain bonuses' label keys.
    const std::regex reference("%([A-Z][A-Za-z0-9_]*)%");
    const std::regex lookup(
        "(?:getText|formatText)\\(\\s*(?:vyk::)?(?:string\\()?\"([A-Za-z0-9_]+)\"");
    const std::regex chainText("<Chain\\s[^>]*Text=\"([^\"]*)\"");
    std::set<std::pair<std::string, std::string>> keys;
    for (const fs::path& file : filesUnder(sources / "game", {".cpp", ".h"})) {
        const std::string text = readWhole(file);
        const std::string where = fs::relative(file, sources).string();
        collect(text, reference, where, keys);
        collect(text, lookup, where, keys);
    }
    for (const fs::path& file : filesUnder(assets, {".xml", ".vscn"})) {
        if (file.filename() == "Dictionary.xml") continue;
        const std::string text = withoutXmlComments(readWhole(file));
        const std::string where = fs::relative(file, assets).string();
        collect(text, reference, where, keys);
        collect(text, chainText, where, keys);
    }
    // The awards' texts are keys made from their numbers.
    AchievementsTracker tracker;
    for (int32_t i = 0; i < AchievementsTracker::kAwardCount; ++i) {
        for (const stringw& key : {tracker.getBeforeText(i), tracker.getAfterText(i)})
            collect(std::string(toUtf8(key).c_str()), reference, "the awards", keys);
    }
    // The dictionary's own texts refer to keys too.
    collect(withoutXmlComments(readWhole(assets / "strings" / "Dictionary.xml")),
            std::regex(">[^<]*%([A-Z][A-Za-z0-9_]*)%"), "the dictionary", keys);
    ASSERT_GT(keys.size(), 40u);

    for (const auto& [key, where] : keys) {
        const stringw missing = stringw(("%" + key + "%").c_str());
        EXPECT_NE(dictionary->getText(string(key.c_str())), missing)
            << "\"" << key << "\" used by " << where << " has no text";
    }
}

}  // namespace
}  // namespace velmora
