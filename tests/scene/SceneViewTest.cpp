// The scene viewer tool run as its own process under the private Xvfb server: it draws frames,
// saves a screenshot, and fails with exit code 1 and a message on content it cannot load.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "engine/core/NameRegistry.h"
#include "engine/core/RefCounted.h"
#include "engine/core/Utf.h"
#include "engine/io/DiskFile.h"
#include "engine/io/ReadFile.h"
#include "engine/video/Image.h"
#include "engine/video/ImageLoaderPNG.h"
#include "tests/support/XvfbDisplay.h"

namespace vyk {
namespace {

struct RunResult {
    int exitCode = -1;
    std::string output;
};

std::string shellQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

class SceneViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::ensureDisplay()) << "could not start a private Xvfb server";
        std::string pattern = ::testing::TempDir() + "sceneview-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
    }

    void TearDown() override { std::system(("rm -rf " + shellQuoted(m_folder)).c_str()); }

    // Runs the tool with its output captured; a hung tool is stopped and counts as failed.
    RunResult runViewer(const std::string& arguments, const std::string& environment = "") {
        const std::string log = m_folder + "/output.txt";
        const std::string command =
            "env LIBGL_ALWAYS_SOFTWARE=1 DBUS_SESSION_BUS_ADDRESS=disabled: " + environment +
            " timeout 300 " + shellQuoted(VYK_SCENEVIEW_PATH) + " " + arguments + " >" +
            shellQuoted(log) + " 2>&1";
        RunResult result;
        const int status = std::system(command.c_str());
        if (status != -1 && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
        std::ifstream in(log);
        std::ostringstream text;
        text << in.rdbuf();
        result.output = text.str();
        return result;
    }

    // The decoded screenshot, or null when it is missing or holds no pixels.
    static RefPtr<CImage> loadShot(const std::string& path) {
        const stringw widePath = fromUtf8(path.c_str(), static_cast<uint32_t>(path.size()));
        auto file = RefPtr<IReadFile>::adopt(createReadFile(widePath));
        if (!file) return {};
        auto shot = RefPtr<CImage>::adopt(decodePng(file.get(), NameKey()));
        if (!shot || shot->m_data == nullptr) return {};
        return shot;
    }

    std::string m_folder;
};

TEST_F(SceneViewTest, DrawsTheDemoSceneAndSavesTheLastFrame) {
    const std::string shotPath = m_folder + "/shot.png";
    const RunResult run = runViewer("--assets " + shellQuoted(VYK_ASSETS_DIR) +
                                    " --windowed --frames 5 --screenshot " + shellQuoted(shotPath));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("5 frames drawn"), std::string::npos) << run.output;

    const RefPtr<CImage> shot = loadShot(shotPath);
    ASSERT_TRUE(shot) << shotPath;
    ASSERT_EQ(shot->m_width, 1024);
    ASSERT_EQ(shot->m_height, 768);

    // The background fills the corner; the scene's art covers a good part of the rest.
    const color background = shot->getPixel(0, 0);
    int32_t drawn = 0;
    for (uint32_t y = 0; y < 768; y += 2) {
        for (uint32_t x = 0; x < 1024; x += 2) {
            if (shot->getPixel(x, y).getArgb() != background.getArgb()) ++drawn;
        }
    }
    EXPECT_GE(drawn, 2000) << "the screenshot is (almost) a single colour";
}

TEST_F(SceneViewTest, ShowsTheParticleScene) {
    const std::string shotPath = m_folder + "/particles.png";
    const RunResult run = runViewer("--assets " + shellQuoted(VYK_ASSETS_DIR) +
                                    " --scene scenes/particles.vscn --windowed --frames 10"
                                    " --screenshot " +
                                    shellQuoted(shotPath));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const RefPtr<CImage> shot = loadShot(shotPath);
    ASSERT_TRUE(shot) << shotPath;

    // The pre-generated notes fill the column above the heart (nothing else is drawn there).
    const color background = shot->getPixel(0, 0);
    int32_t notes = 0;
    for (uint32_t y = 200; y < 440; ++y) {
        for (uint32_t x = 200; x < 420; ++x) {
            if (shot->getPixel(x, y).getArgb() != background.getArgb()) ++notes;
        }
    }
    EXPECT_GE(notes, 300) << "no particles above the heart";
}

TEST_F(SceneViewTest, ShowsTheWidgetsScene) {
    const std::string shotPath = m_folder + "/widgets.png";
    const RunResult run = runViewer("--assets " + shellQuoted(VYK_ASSETS_DIR) +
                                    " --scene scenes/widgets.vscn --windowed --frames 20"
                                    " --screenshot " +
                                    shellQuoted(shotPath));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const RefPtr<CImage> shot = loadShot(shotPath);
    ASSERT_TRUE(shot) << shotPath;
    // Rectangle panels on the light background, and the magenta slice of the sector pie.
    EXPECT_EQ(shot->getPixel(5, 5).getArgb() & 0xFFFFFFu, 0xEFE1F0u);
    EXPECT_EQ(shot->getPixel(200, 320).getArgb() & 0xFFFFFFu, 0x34435Cu);
    EXPECT_EQ(shot->getPixel(810, 190).getArgb() & 0xFFFFFFu, 0xD6336Cu);
}

TEST_F(SceneViewTest, MountsThePackedArchive) {
    const RunResult run =
        runViewer("--assets " + shellQuoted(VYK_ASSETS_ARCHIVE) + " --windowed --frames 2");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("2 frames drawn"), std::string::npos) << run.output;
}

// OpenAL Soft writing its mix to a file instead of a sound card: the music is heard, and the
// start opens the software device at the first try, without an error line.
TEST_F(SceneViewTest, PlaysTheDemoMusicThroughOpenAL) {
    const std::string wave = m_folder + "/mix.wav";
    const std::string config = m_folder + "/alsoft.conf";
    std::ofstream(config) << "drivers = wave\n[wave]\nfile = " << wave << "\n";
    const RunResult run =
        runViewer("--assets " + shellQuoted(VYK_ASSETS_DIR) + " --windowed --frames 40",
                  "ALSOFT_CONF=" + shellQuoted(config));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("Using audio: OpenAL"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("ERR:"), std::string::npos) << run.output;

    // The wave writer's float samples follow the "data" chunk header.
    std::ifstream in(wave, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t data = bytes.find("data");
    ASSERT_NE(data, std::string::npos);
    float peak = 0.0f;
    for (size_t at = data + 8; at + 4 <= bytes.size(); at += 4) {
        float sample = 0.0f;
        std::memcpy(&sample, bytes.data() + at, 4);
        peak = std::max(peak, std::fabs(sample));
    }
    EXPECT_GT(peak, 0.05f) << "the mix is silent";
}

// No device OpenAL can open: the fall-back is logged and the viewer runs on the null driver.
TEST_F(SceneViewTest, FallsBackToTheNullAudioDriverWhenOpenALCannotStart) {
    const RunResult run =
        runViewer("--assets " + shellQuoted(VYK_ASSETS_DIR) + " --windowed --frames 2",
                  "ALSOFT_DRIVERS=no-such-backend");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    for (const char* line :
         {"Failed to open the OpenAL \"Generic Software\" audio device",
          "Failed to open the OpenAL best audio device", "Could not create OpenAL Audio Driver."}) {
        EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
    }
    const size_t last = run.output.rfind("Using audio: ");
    ASSERT_NE(last, std::string::npos);
    EXPECT_EQ(run.output.compare(last, 23, "Using audio: Null Audio"), 0) << run.output;
}

TEST_F(SceneViewTest, ContentThatCannotBeLoadedFailsWithAMessage) {
    const std::string assets = shellQuoted(VYK_ASSETS_DIR);
    const struct {
        std::string arguments;
        std::string message;
    } cases[] = {
        {"--assets " + assets + " --scene scenes/missing.vscn",
         "cannot load the scene scenes/missing.vscn"},
        // A file that loads, but as a template collection rather than a scene.
        {"--assets " + assets + " --scene scenes/templates.vscn",
         "cannot load the scene scenes/templates.vscn"},
        {"--assets " + assets + " --templates scenes/missing.vscn",
         "cannot load the templates scenes/missing.vscn"},
        {"--assets " + shellQuoted(m_folder + "/no-such-assets"), "cannot mount the assets"},
        {"--assets " + assets + " --particles scenes/missing.xml",
         "cannot load the particle collection scenes/missing.xml"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.arguments);
        const RunResult run = runViewer(row.arguments + " --windowed --frames 2");
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_NE(run.output.find(row.message), std::string::npos) << run.output;
    }
}

}  // namespace
}  // namespace vyk
