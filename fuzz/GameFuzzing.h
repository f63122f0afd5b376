#pragma once

// What the game's scene fuzzers share: every node class of the game registered as the intro
// registers them, and the mini-games' files read from the built assets.
#include <cstdlib>

#include "engine/core/Logger.h"
#include "engine/io/LinuxFileSystem.h"
#include "engine/particles/ParticleProcessors.h"
#include "engine/scene/NodeFactory.h"
#include "engine/ui/UiNodeClasses.h"
#include "game/application/ApplicationNodeClasses.h"
#include "game/application/IntroScene.h"
#include "game/minigames/MiniGameConfiguration.h"

namespace fuzzing {

// Every new level scene reads the mini-games' files through this (the intro scene, shown
// without an application, takes it away again).
inline void useAssetsForMiniGames() {
    static vyk::RefPtr<vyk::CLinuxFileSystem> assets;
    if (!assets) {
        assets = vyk::RefPtr<vyk::CLinuxFileSystem>::adopt(new vyk::CLinuxFileSystem());
        if (assets->addArchive(vyk::stringw(VYK_ASSETS_DIR), nullptr) == nullptr) std::abort();
    }
    velmora::setMiniGameFileSystem(assets.get());
}

// The engine's controls, the application's own classes and everything the intro registers:
// front end, widgets, level objects, gameplay screens and mini-games, whose files every new
// level scene reads from the assets. Errors only in the log.
inline void registerGameClasses() {
    vyk::getLogger()->setLogLevel(vyk::kLogError);
    vyk::NodeFactory* factory = vyk::getNodeFactory();
    if (!vyk::registerUiNodeClasses(factory)) std::abort();
    vyk::registerParticleContentProcessors(nullptr);
    velmora::registerApplicationNodeClasses(factory);
    velmora::GIntroScene::registerGameNodeClasses(factory);
    useAssetsForMiniGames();
}

}  // namespace fuzzing
