#pragma once

// The built assets as links in a folder of their own, one file of them left out or changed, for
// a game started from there. A test helper only.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/core/Utf.h"
#include "game/base/AppGlobals.h"
#include "tests/support/TempDir.h"

namespace velmora::test {

class DamagedAssets {
public:
    // change makes the damaged text from the built one; null leaves the file out. With the
    // archive, the built assets.vca lies beside the folder, as the release has it.
    DamagedAssets(const char* file, std::string (*change)(const std::string& built),
                  bool withArchive = false) {
        namespace fs = std::filesystem;
        const fs::path source(VYK_ASSETS_DIR);
        const fs::path assets = m_base.path() / "assets";
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(source)) {
            const fs::path target = assets / fs::relative(entry.path(), source);
            if (entry.is_directory())
                fs::create_directories(target);
            else
                fs::create_symlink(entry.path(), target);
        }
        if (withArchive)
            fs::create_symlink(source.parent_path() / "assets.vca", m_base.path() / "assets.vca");
        const fs::path damaged = assets / file;
        EXPECT_TRUE(fs::exists(damaged)) << file;
        fs::remove(damaged);
        if (change != nullptr) {
            std::ifstream in(source / file, std::ios::binary);
            const std::string built((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
            std::ofstream(damaged, std::ios::binary) << change(built);
        }
    }

    // The game mounts this folder (and the archive, when asked): called after the harness is
    // made, before it starts the game.
    void use() const {
        g_baseDirectory = vyk::fromUtf8(vyk::string((m_base.path().string() + "/").c_str()));
    }

private:
    vyk::test::TempDir m_base;
};

}  // namespace velmora::test
