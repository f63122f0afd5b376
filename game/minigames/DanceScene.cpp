/*
 * Runs the dance game. setUp reads the level's speed and block widths and clones the client's
 * template into "Client". OnUpdate scrolls the strip's sprites left, drops those past the left
 * edge, and lays out more from the widths once the strip's end reaches the right edge of "Blocks".
 * appendBlock turns the alternating widths into textured block sprites and untextured gap sprites.
 * The first click scores 1 when "Line" lies on a textured block and makes the copy react. The end
 * of that reaction, heard through the holder or through CopyWatcher, starts a countdown that
 * OnUpdate turns into closeGame.
 */
#include "game/minigames/DanceScene.h"

#include "engine/content/ContentManager.h"
#include "engine/content/ContentType.h"
#include "engine/scene/NodeTypes.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SpriteNode.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/video/AtlasTexture.h"
#include "engine/video/Material.h"
#include "game/level/ClientNode.h"
#include "game/level/ObjectConfigs.h"

namespace velmora {

using namespace vyk;

namespace {

// Only block pieces get this texture; gap pieces have no image, which is how a press tells them
// apart.
constexpr char16_t kBlockImage[] = u"levels/minigames/dance/block_c.png";

array<DanceLevelConfig>& levels() {
    static array<DanceLevelConfig> configured;
    return configured;
}

// The x of the bounds serves as width for the strip's sprites, the area and the line alike.
float widthOf(const BaseNode* node) {
    return node->getBounds().x;
}

}  // namespace

VYK_DEFINE_NODE_CLASS(GMiniGameDanceScene, kNodeTypeIdMiniGameScene, kNodeTypeIdSceneNode,
                      kNodeTypeIdControlNode)

GMiniGameDanceScene::GMiniGameDanceScene(const NameKey& key, BaseNode* parent,
                                         SceneManager* sceneManager)
    : GMiniGameScene(key, parent, sceneManager) {}

GMiniGameDanceScene::~GMiniGameDanceScene() {
    // Both handlers are detached so neither the holder nor the copy calls into a destroyed scene.
    if (m_clientHolder != nullptr) m_clientHolder->removeHandlerBefore(getForwardingHandler());
    if (m_clientClone != nullptr) m_clientClone->removeHandlerBefore(&m_copyWatcher);
    // Releases the creator references appendBlock keeps in m_blocks.
    for (SpriteNode* block : m_blocks)
        block->drop();
    m_blocks.clear();
}

const EventHandlerMap& GMiniGameDanceScene::getEventHandlerMap() {
    return GMiniGameScene::getEventHandlerMap();
}

void GMiniGameDanceScene::loadConfiguration() {
    loadMiniGameLevels(kDanceConfigurationFile, &readDanceLevel, levels());
}

DanceLevelConfig GMiniGameDanceScene::readLevel(CXMLReader* reader) {
    return readDanceLevel(reader);
}

const array<DanceLevelConfig>& GMiniGameDanceScene::getLevels() {
    return levels();
}

bool GMiniGameDanceScene::onLoaded() {
    // Detaching from the previous holder keeps a repeated onLoaded from leaving the forwarding
    // handler on a stale node.
    if (m_clientHolder != nullptr) m_clientHolder->removeHandlerBefore(getForwardingHandler());
    m_scene = findChild(NameId("Scene"), 1);
    m_blocksArea = m_scene != nullptr ? m_scene->findChild(NameId("Blocks"), 1) : nullptr;
    m_line = m_scene != nullptr ? m_scene->findChild(NameId("Line"), 1) : nullptr;
    m_clientHolder = m_scene != nullptr ? m_scene->findChild(NameId("Client"), 1) : nullptr;
    // The copy's reaction finishing is announced to the holder; the scene hears it first.
    if (m_clientHolder != nullptr) m_clientHolder->addHandlerBefore(getForwardingHandler());
    return GMiniGameScene::onLoaded();
}

void GMiniGameDanceScene::setUp(const MiniGameLaunchRecord& launch) {
    GMiniGameScene::setUp(launch);
    m_blockWidths.clear();
    const array<DanceLevelConfig>& configured = levels();
    if (launch.levelIndex < configured.size()) {
        // Speed is in units per second, since OnUpdate multiplies elapsed milliseconds by speed
        // and 0.001.
        m_speed = configured[launch.levelIndex].speed;
        m_blockWidths = configured[launch.levelIndex].blockWidths;
    } else {
        m_speed = DanceLevelConfig::kDefaultSpeed;
        m_blockWidths.push_back(kFallbackBlockWidth);
    }

    GClientNode* client = getClient();
    SceneManager* manager = getSceneManager();
    TemplateCollectionNode* templates =
        manager != nullptr ? manager->getTemplateCollection() : nullptr;
    BaseNode* prototype = nullptr;
    if (templates != nullptr && client != nullptr) {
        // Clients in the level are named for their queue place; their look is the template
        // their configuration names.
        const ClientConfig* config = client->getClientConfig();
        // The template named by the client's configuration comes first; the client's own name is
        // the fallback.
        if (config != nullptr && !config->TemplateName.isEmpty())
            prototype = templates->findTemplate(config->TemplateName);
        if (prototype == nullptr) prototype = templates->findTemplate(client->getName());
    }
    // Only a client-kind prototype is cloned, and only once: a later setUp keeps the existing
    // copy.
    if (prototype != nullptr && prototype->isKindOf(kNodeTypeIdClient) &&
        m_clientHolder != nullptr && m_clientClone == nullptr) {
        BaseNode* copy = prototype->clone(m_clientHolder, manager);
        if (copy != nullptr) {
            auto* clone = static_cast<GClientNode*>(copy);
            m_clientClone = clone;
            clone->addHandlerBefore(&m_copyWatcher);
            clone->setVisible(true);
            // The copy takes the client's colour and starts in its standing look.
            clone->setColor(client->getColor());
            clone->playStandAnimation();
        }
    }
}

// Example: widths [30, 50] and length 40 take all 30 as one piece and toggle the kind, return 10,
// and the next call cuts 10 off the 50, leaving [40]. A width split over two refills keeps its
// kind because the flag toggles only when a width is used up.
float GMiniGameDanceScene::appendBlock(float offset, float length) {
    if (m_blockWidths.empty()) return 0.0f;
    // The kind is read before any toggle, so the piece keeps the kind of the width it came from.
    const bool isBlock = m_nextIsBlock;
    const float front = m_blockWidths[0];
    float piece = 0.0f;
    float rest = 0.0f;
    // A width equal to the request takes the else branch: it is used up and 0 is returned.
    if (front > length) {
        m_blockWidths[0] = front - length;
        piece = length;
    } else {
        m_blockWidths.erase(0);
        m_nextIsBlock = !m_nextIsBlock;
        piece = front;
        rest = length - front;
    }
    // A zero width makes no sprite but still flips the kind.
    if (piece > 0.0f && m_blocksArea != nullptr) {
        auto* sprite = new SpriteNode(NameKey(), m_blocksArea, getSceneManager());
        // Positions are relative to "Blocks": area width plus offset puts the piece just past its
        // right edge.
        sprite->setPosition(vector3d(widthOf(m_blocksArea) + offset, 0.0f, 0.0f));
        sprite->setBounds(vector3d(piece, 10.0f, 0.0f));
        sprite->setImageStretchX(1);
        sprite->setImageStretchY(2);
        // Pieces meet edge to edge: a plain clamp would blend each piece's ends with the
        // texture's transparent border and draw a dark seam between them.
        sprite->setWrapType(kWrapClampToEdge);
        if (isBlock) {
            CContentManager* content = getNameKey().getOwner();
            ContentObject* image = content != nullptr ? content->load(kContentTypeAtlasTexture,
                                                                      stringw(kBlockImage), false)
                                                      : nullptr;
            // A failed load leaves a block piece without an image, so a press over it scores like
            // a gap.
            if (image != nullptr && image->getContentType() == kContentTypeAtlasTexture)
                sprite->setImage(static_cast<CAtlasTexture*>(image));
            if (image != nullptr) image->drop();
        }
        // The strip keeps the creator's reference.
        m_blocks.push_back(sprite);
    }
    return rest;
}

bool GMiniGameDanceScene::needsRefill() const {
    if (m_blocksArea == nullptr) return false;
    // An empty strip refills at once.
    if (m_blocks.empty()) return true;
    const SpriteNode* last = m_blocks[m_blocks.size() - 1];
    // Example: area 400, last piece at 350 with width 40 ends at 390 ≤ 400, so a refill is due.
    return last->getPosition().x + widthOf(last) <= widthOf(m_blocksArea);
}

bool GMiniGameDanceScene::OnUpdate(int32_t elapsed) {
    GMiniGameScene::OnUpdate(elapsed);
    // Example: 16 ms at speed 250 moves every piece 4 units left.
    const float step = static_cast<float>(elapsed) * m_speed * 0.001f;
    for (uint32_t i = 0; i < m_blocks.size();) {
        SpriteNode* block = m_blocks[i];
        const vector3d at = block->getPosition();
        const float x = at.x - step;
        // A piece goes once its left edge passes 0; i stays put because the erase shifts the next
        // piece into it.
        if (x < 0.0f) {
            if (block->getParent() != nullptr) block->getParent()->removeChild(block);
            m_blocks.erase(i);
            block->drop();
        } else {
            block->setPosition(vector3d(x, at.y, at.z));
            ++i;
        }
    }
    m_scrolled += step;

    if (needsRefill()) {
        // Each refill starts where the strip ends, or at the right edge when it is empty, and
        // lays out one Line's width.
        float offset = 0.0f;
        if (!m_blocks.empty()) {
            const SpriteNode* last = m_blocks[m_blocks.size() - 1];
            // Example: the last piece ending at 390 in an area of 400 gives -10, so new pieces
            // start at 390, flush with it.
            offset = last->getPosition().x + widthOf(last) - widthOf(m_blocksArea);
        }
        float length = m_line != nullptr ? widthOf(m_line) : 0.0f;
        // A request of nothing takes no piece, and the strip would never run out: a line
        // without width refills by the visible strip instead.
        if (!(length > 0.0f)) length = widthOf(m_blocksArea);
        if (!(length > 0.0f)) length = 1.0f;
        float laid = 0.0f;
        // Each call takes at least one width or fills the request, so this ends.
        for (float rest = length; rest > 0.0f && !m_blockWidths.empty();) {
            const float next = appendBlock(offset + laid, rest);
            // laid grows by exactly the length just placed, so the next piece starts where this
            // one ended.
            laid += rest - next;
            rest = next;
        }
    }

    // With no widths left and every piece scrolled away the strip is over, pressed or not.
    if (m_blockWidths.empty() && m_blocks.empty()) closeGame();
    // -1 means idle. Example: 500 then 16 ms leaves 484, and a frame whose elapsed reaches the
    // rest sets -1 first so closeGame runs once.
    if (m_closeCountdown > 0) {
        if (elapsed < m_closeCountdown) {
            m_closeCountdown -= elapsed;
        } else {
            m_closeCountdown = -1;
            closeGame();
        }
    }
    return true;
}

bool GMiniGameDanceScene::OnMouseLeftDown(CEventMouseLeftDown*) {
    // Only the first click counts; later ones are ignored.
    if (m_presses > 0) return false;
    ++m_presses;
    // The result starts at 0 and becomes 1 only for a textured block covering the line, ends
    // included.
    setResult(0);
    if (m_line != nullptr && m_blocksArea != nullptr) {
        const float lineX = m_line->getPosition().x;
        const float areaX = m_blocksArea->getPosition().x;
        for (const SpriteNode* block : m_blocks) {
            // Block positions are relative to "Blocks"; adding its x compares them with "Line" in
            // the space of their shared parent "Scene".
            const float a = block->getPosition().x + areaX;
            if (a <= lineX && lineX <= a + widthOf(block) && block->getImage() != nullptr)
                setResult(1);
        }
    }
    if (m_clientClone != nullptr) {
        // The held reference spans the look changes below.
        const RefPtr<BaseNode> keep = RefPtr<BaseNode>::share(m_clientClone);
        auto* copy = static_cast<GClientNode*>(m_clientClone);
        if (getResult() == 1) {
            // The reaction's name is kept so takeCopyReaction reacts only to the end of this
            // state.
            m_copyReaction = NameId("Dance4");
            copy->setTreeState(m_copyReaction);
        } else {
            // Switching looks ends the standing one first: only the mood look's end counts.
            copy->playMoodAnimation(false, false);
            m_copyReaction = copy->getCurrentAnimation();
        }
    } else {
        // Without a copy there is no reaction to wait for.
        closeGame();
    }
    return false;
}

bool GMiniGameDanceScene::onTemplateStateFinished(CEventNodeTreeStateFinished* event) {
    // An end arriving through the holder is consumed when it is the copy's reaction; anything else
    // goes to the base scene.
    if (takeCopyReaction(event)) return true;
    return GMiniGameScene::onTemplateStateFinished(event);
}

bool GMiniGameDanceScene::takeCopyReaction(CEventNodeTreeStateFinished* event) {
    // Ends before any press, of other nodes or of other states are ignored.
    if (m_presses == 0 || m_clientClone == nullptr || event->getNode() != m_clientClone ||
        event->getStateName() != m_copyReaction)
        return false;
    m_closeCountdown = kCloseDelayMs;
    return true;
}

bool GMiniGameDanceScene::CopyWatcher::handle(CEvent* event) {
    // Other event types go on to the copy untouched.
    if (event == nullptr || event->getTypeId() != CEventNodeTreeStateFinished::kTypeId)
        return false;
    return m_scene.takeCopyReaction(static_cast<CEventNodeTreeStateFinished*>(event));
}

bool GMiniGameDanceScene::OnTransitionIn(CEventSceneTransitionIn* event) {
    GMiniGameScene::OnTransitionIn(event);
    return event->getToScene() == this;
}

}  // namespace velmora
