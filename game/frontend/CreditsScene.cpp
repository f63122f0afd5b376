/*
 * Holds two scenes. The credits close back to the menu through "NavBackToSlide" from the back
 * button, Escape or Enter. The debug overlay creates its own text node through the node factory
 * each time it is entered, and each update rewrites that text with the driver's frame rate and the
 * last elapsed milliseconds.
 */
#include "game/frontend/CreditsScene.h"

#include "engine/content/ContentManager.h"
#include "engine/content/ContentType.h"
#include "engine/device/Device.h"
#include "engine/platform/VirtualKeys.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/TextNode.h"
#include "engine/video/Font.h"
#include "engine/video/VideoDriver.h"
#include "game/base/ContentLoading.h"
#include "game/frontend/FrontendHelpers.h"

namespace velmora {

using namespace vyk;

// ---- credits ---------------------------------------------------------------------------------

VYK_DEFINE_NODE_CLASS(GCreditsScene, kNodeTypeIdBaseScene, kNodeTypeIdSceneNode,
                      kNodeTypeIdControlNode)

GCreditsScene::GCreditsScene(const NameKey& key, BaseNode* parent, SceneManager* sceneManager)
    : GBaseSceneNode(key, parent, sceneManager) {}

bool GCreditsScene::OnTransitionIn(CEventSceneTransitionIn* event) {
    GBaseSceneNode::OnTransitionIn(event);
    // True only when the transition enters this scene.
    return event->getToScene() == this;
}

bool GCreditsScene::OnButtonPressed(CEventNodeControlSignal* event) {
    // The base result is ignored; only the back button closes the credits.
    GBaseSceneNode::OnButtonPressed(event);
    if (!isNamed(event->getSender(), "BackButton")) return false;
    closeScenes(0, NameId(), NameId("NavBackToSlide"));
    return true;
}

bool GCreditsScene::OnBackKey(CEventKeyUp* event) {
    const int32_t key = event->getVirtualKey();
    // Escape and Enter both close the credits; other keys stay unhandled.
    if (key != kVkEscape && key != kVkReturn) return false;
    closeScenes(0, NameId(), NameId("NavBackToSlide"));
    return true;
}

// ---- debug statistics ------------------------------------------------------------------------

VYK_DEFINE_NODE_CLASS(GDebugStatsScene, kNodeTypeIdBaseScene, kNodeTypeIdSceneNode,
                      kNodeTypeIdControlNode)

GDebugStatsScene::GDebugStatsScene(const NameKey& key, BaseNode* parent, SceneManager* sceneManager)
    : GBaseSceneNode(key, parent, sceneManager) {
    // Interval 0, so OnUpdate can refresh the numbers as often as the scene is updated.
    setUpdateInterval(0);
}

GDebugStatsScene::~GDebugStatsScene() = default;

stringw GDebugStatsScene::formatStats(int32_t fps, uint32_t elapsedMs) {
    stringw text(u"fps: ");
    text.appendInt(fps);
    text.appendWide(u"\nms:");
    // Spaces keep up to three digits right-aligned: 7 gives "ms:  7", 42 gives "ms: 42", 123 gives
    // "ms:123". From 1000 the text grows to four digits.
    if (elapsedMs < 100) text.appendChar(u' ');
    if (elapsedMs < 10) text.appendChar(u' ');
    text.appendUnsigned(elapsedMs);
    return text;
}

void GDebugStatsScene::createText() {
    // Entering again replaces the old text instead of adding a second one.
    if (m_statsText) {
        removeChild(m_statsText.get());
        m_statsText.release();
    }
    NodeFactory* factory = getNodeFactory();
    // Each failure leaves m_statsText empty, and OnUpdate then skips its rewrite.
    if (factory == nullptr) return;
    BaseNode* node = factory->create(stringw(u"TextNode"), NameKey());
    if (node == nullptr) return;
    if (!node->isKindOf(kNodeTypeIdTextNode)) {
        // A node of another type is not kept, so its reference is given back.
        node->drop();
        return;
    }
    // Adopted, not shared, so m_statsText holds the reference the factory handed out.
    m_statsText = RefPtr<TextNode>::adopt(static_cast<TextNode*>(node));
    addChild(m_statsText.get());
    m_statsText->setPivot(vector2d(0.0f, 0.0f));
    m_statsText->setPosition(vector3d(0.0f, 0.0f, 0.0f));
    // Shown until the first update writes the real numbers.
    m_statsText->setText(stringw(u"0"));
    RefPtr<CFont> font = loadContentAs<CFont>(appContent(), kContentTypeFont, stringw(kFont));
    // Without the font, the node keeps whatever font it had.
    if (font) m_statsText->setFont(font.get());
}

bool GDebugStatsScene::OnTransitionIn(CEventSceneTransitionIn* event) {
    GBaseSceneNode::OnTransitionIn(event);
    // The text is rebuilt only when this scene is the one entered; the event is never marked
    // handled.
    if (event->getToScene() == this) createText();
    return false;
}

bool GDebugStatsScene::OnUpdate(int32_t elapsed) {
    GBaseSceneNode::OnUpdate(elapsed);
    CVYKDevice* device = appDevice();
    IVideoDriver* driver = device != nullptr ? device->getVideoDriver() : nullptr;
    // If any piece is missing the text keeps its last value, and the update still reports true.
    if (m_statsText && driver != nullptr && services() != nullptr) {
        m_statsText->setText(
            formatStats(driver->getFPS(), static_cast<uint32_t>(services()->getLastElapsedMs())));
    }
    return true;
}

bool GDebugStatsScene::OnButtonPressed(CEventNodeControlSignal* event) {
    return GBaseSceneNode::OnButtonPressed(event);
}

}  // namespace velmora
