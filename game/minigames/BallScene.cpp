/*
 * Runs the balls game. onLoaded collects the button children of "Scene" / "Balls". setUp then
 * picks one of them at random to show the picture named by the level's prefix plus the client's
 * colour name, and spreads the level's other pictures over the rest. A press on a wrong ball hides
 * it, and a press on the picked one closes the game. Level data sits in one function-local array
 * shared by every instance, filled by loadConfiguration and read by launch index in setUp.
 * onLoaded must run before setUp, since setUp picks from the balls it found.
 */
#include "game/minigames/BallScene.h"

#include "engine/content/ContentManager.h"
#include "engine/content/ContentType.h"
#include "engine/core/EngineServices.h"
#include "engine/core/Random.h"
#include "engine/scene/NodeTypes.h"
#include "engine/scene/SpriteNode.h"
#include "engine/ui/ButtonNode.h"
#include "engine/video/AtlasTexture.h"
#include "game/level/ClientNode.h"

namespace velmora {

using namespace vyk;

namespace {

// Shared by every ball scene; setUp reads only what loadConfiguration has put here.
array<BallsLevelConfig>& levels() {
    static array<BallsLevelConfig> configured;
    return configured;
}

}  // namespace

VYK_DEFINE_NODE_CLASS(GMiniGameBallScene, kNodeTypeIdMiniGameScene, kNodeTypeIdSceneNode,
                      kNodeTypeIdControlNode)

const char* ballColorName(int32_t colorIndex) {
    static const char* const kNames[] = {"Neutral", "Blue", "Red", "Green", "Magenta", "Yellow"};
    // A negative index or one of 6 and above gives "", so the right picture's name is just the
    // prefix plus ".png".
    if (colorIndex < 0 || colorIndex >= static_cast<int32_t>(std::size(kNames))) return "";
    return kNames[colorIndex];
}

GMiniGameBallScene::GMiniGameBallScene(const NameKey& key, BaseNode* parent,
                                       SceneManager* sceneManager)
    : GMiniGameScene(key, parent, sceneManager) {}

const EventHandlerMap& GMiniGameBallScene::getEventHandlerMap() {
    return GMiniGameScene::getEventHandlerMap();
}

void GMiniGameBallScene::loadConfiguration() {
    loadMiniGameLevels(kBallsConfigurationFile, &readBallsLevel, levels());
}

BallsLevelConfig GMiniGameBallScene::readLevel(CXMLReader* reader) {
    return readBallsLevel(reader);
}

const array<BallsLevelConfig>& GMiniGameBallScene::getLevels() {
    return levels();
}

bool GMiniGameBallScene::onLoaded() {
    // Both are reset so a reload neither keeps old buttons nor a right ball from an earlier setUp.
    m_balls.clear();
    m_correctBall = nullptr;
    BaseNode* scene = findChild(NameId("Scene"), 1);
    BaseNode* balls = scene != nullptr ? scene->findChild(NameId("Balls"), 1) : nullptr;
    if (balls != nullptr) {
        // Only button children count, so the ball indices used in setUp are positions among the
        // buttons alone.
        for (BaseNode* child : balls->getChildren())
            if (child->isKindOf(kNodeTypeIdButtonNode))
                m_balls.push_back(static_cast<ButtonNode*>(child));
    }
    return GMiniGameScene::onLoaded();
}

void GMiniGameBallScene::setUp(const MiniGameLaunchRecord& launch) {
    GMiniGameScene::setUp(launch);
    const array<BallsLevelConfig>& configured = levels();
    // A launch index past the configured levels leaves m_correctBall null, which closes the game
    // below.
    if (launch.levelIndex < configured.size()) {
        const BallsLevelConfig& level = configured[launch.levelIndex];
        string correct(level.correctImagePrefix);
        // Without a client no colour is appended. With colour 2 and prefix "ball_" the name
        // becomes "ball_Red.png".
        if (getClient() != nullptr) correct.append(string(ballColorName(getClient()->getColor())));
        correct.append(string(".png"));
        if (!m_balls.empty() && !level.imageFileNames.empty()) {
            // k falls in 0 .. ball count - 1.
            const uint32_t k = getEngineServices()->getRandom()->randMwc() % m_balls.size();
            m_correctBall = m_balls[k];
            for (uint32_t i = 0; i < m_balls.size(); ++i) {
                // Pictures cycle by ball index: 5 balls and 2 names give names 0,1,0,1,0, with the
                // one at k replaced by the right picture rather than shifted.
                setBallImage(
                    m_balls[i],
                    i == k ? correct : level.imageFileNames[i % level.imageFileNames.size()]);
            }
        }
    }
    // No press could end a game without a right ball: it ends at once, with result 0.
    if (m_correctBall == nullptr) closeGame();
}

void GMiniGameBallScene::setBallImage(ButtonNode* ball, const string& fileName) {
    if (ball == nullptr) return;
    BaseNode* image = ball->findChild(NameId("Image"), 1);
    SpriteNode* sprite = kindCast<SpriteNode>(image);
    if (sprite == nullptr) return;
    // The texture is loaded through the content manager that owns this scene's name key.
    CContentManager* content = getNameKey().getOwner();
    ContentObject* object = content != nullptr ? content->load(kContentTypeAtlasTexture,
                                                               stringw(fileName.c_str()), false)
                                               : nullptr;
    // An object of another content type is not used; the sprite is left without a picture.
    if (object != nullptr && object->getContentType() == kContentTypeAtlasTexture) {
        sprite->setImage(static_cast<CAtlasTexture*>(object));
    } else {
        sprite->setImage(nullptr);
    }
    // The reference returned by load is released whether or not the sprite took the object.
    if (object != nullptr) object->drop();
}

bool GMiniGameBallScene::OnTransitionIn(CEventSceneTransitionIn* event) {
    GMiniGameScene::OnTransitionIn(event);
    // The event counts as handled only when this scene is the one being entered.
    return event->getToScene() == this;
}

bool GMiniGameBallScene::OnButtonPressed(CEventNodeControlSignal* event) {
    // The base scene gets the press first; if it consumes it, the balls are not looked at.
    if (GMiniGameScene::OnButtonPressed(event)) return true;
    BaseNode* sender = event->getSender();
    if (sender == nullptr) return false;
    if (sender == m_correctBall) {
        // The game ends without setResult, so the result stays whatever the base scene holds.
        closeGame();
        return true;
    }
    for (ButtonNode* ball : m_balls) {
        if (ball == sender) {
            ball->setVisible(false);
            return true;
        }
    }
    // Presses from buttons that are not balls are left for other handlers.
    return false;
}

bool GMiniGameBallScene::OnMouseLeftDown(CEventMouseLeftDown*) {
    // Clicks are never consumed here; balls react through OnButtonPressed.
    return false;
}

}  // namespace velmora
