// The main menu's website button in the running game: shown only when the game's folder holds
// the link file, and a click on it hands the file's web link to the desktop's opener (a stand-in
// program that writes down what it was given).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "engine/core/Utf.h"
#include "engine/scene/NodeState.h"
#include "game/base/AppGlobals.h"
#include "game/frontend/MainMenuScene.h"
#include "tests/game/screens/PopupTestSupport.h"
#include "tests/support/TempDir.h"

namespace velmora {
namespace {

using namespace vyk;

std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The log's lines at error level (the log is UTF-16; its text here is ASCII).
int32_t errorLines(const std::filesystem::path& log) {
    std::string narrow;
    for (char c : readFile(log)) {
        if (c != '\0') narrow.push_back(c);
    }
    int32_t count = 0;
    for (size_t at = narrow.find("ERR: "); at != std::string::npos;
         at = narrow.find("ERR: ", at + 1))
        ++count;
    return count;
}

class MainMenuPortal : public testing::Test {
protected:
    void SetUp() override {
        test::FakeOpenGL::textures = true;
        ASSERT_TRUE(game.start());
        savedExePath = g_exePath;
        g_exePath = fromUtf8(string((folder / "velmora").string().c_str()));
        // The desktop's opener: writes its argument down.
        const std::filesystem::path opener = folder / "bin" / "xdg-open";
        std::filesystem::create_directories(opener.parent_path());
        std::ofstream(opener) << "#!/bin/sh\nprintf '%s' \"$1\" > \""
                              << (folder / "opened.txt").string() << "\"\n";
        std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
        const char* path = std::getenv("PATH");
        savedPath = path != nullptr ? path : "";
        setenv("PATH", (opener.parent_path().string() + ":" + savedPath).c_str(), 1);
    }
    void TearDown() override {
        g_exePath = savedExePath;
        setenv("PATH", savedPath.c_str(), 1);
    }

    // A main menu loaded now, over the first one, as it is whenever the game reaches it.
    BaseNode* freshMenuButton() {
        SceneNode* menu = game.open(u"scenes/MainMenuScene.vscn", false);
        return menu != nullptr ? menu->findChild(NameId("PellumoButton"), -1) : nullptr;
    }

    std::filesystem::path log() const {
        return game.game.home().path() / "data" / "Korvath" / "Velmora" / "Velmora.log";
    }

    vyk::test::TempDir folder;
    stringw savedExePath;
    std::string savedPath;
    test::PopupGame game;
};

TEST_F(MainMenuPortal, TheButtonShowsOnlyBesideTheLinkFileAndOpensItsLink) {
    struct Row {
        const char* linkFile;  // null: no file
        bool shown;
        const char* opened;
    };
    const Row rows[] = {
        {nullptr, false, ""},
        {"[InternetShortcut]\r\nURL=https://example.org/velmora\r\n", true,
         "https://example.org/velmora"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.linkFile != nullptr ? "with the link file" : "without the link file");
        std::filesystem::remove(folder / "website.url");
        std::filesystem::remove(folder / "opened.txt");
        if (row.linkFile != nullptr) std::ofstream(folder / "website.url") << row.linkFile;
        const int32_t errorsBefore = errorLines(log());
        BaseNode* button = freshMenuButton();
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->isVisible(), row.shown);
        EXPECT_EQ(errorLines(log()), errorsBefore) << "an absent link file is no error";
        if (!row.shown) continue;
        game.click(button);
        for (int i = 0; i < 100 && !std::filesystem::exists(folder / "opened.txt"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(readFile(folder / "opened.txt"), row.opened);
    }
}

}  // namespace
}  // namespace velmora
