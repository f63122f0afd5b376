/*
 * Shows a queue of splash logos from the services' logos list, each for its own time, then opens
 * the intro scene. Two slides alternate. Before each new logo, slide one takes a copy of slide
 * two's picture, placement and background tint and is set to its swap state, while slide two gets
 * the new logo. Once the list empties, the last image stays for kFinalFadeMs, during which
 * textures for the intro are made ahead. Entering the scene also loads the dictionary, the window
 * title and the thousands separator.
 */
#include "game/frontend/LogosScene.h"

#include "engine/content/ContentManager.h"
#include "engine/content/ContentType.h"
#include "engine/content/Dictionary.h"
#include "engine/content/PropertyCollection.h"
#include "engine/core/InputEvents.h"
#include "engine/core/Utf.h"
#include "engine/device/Device.h"
#include "engine/io/LinuxFileSystem.h"
#include "engine/io/XMLReader.h"
#include "engine/platform/VirtualKeys.h"
#include "engine/scene/SpriteNode.h"
#include "engine/video/AtlasTexture.h"
#include "game/base/ContentLoading.h"
#include "game/base/LogosList.h"
#include "game/frontend/AchievementsTracker.h"
#include "game/frontend/FrontendHelpers.h"

namespace velmora {

using namespace vyk;

namespace {

constexpr float kDesignW = 1024.0f;
constexpr float kDesignH = 768.0f;
constexpr int32_t kStretchScaled = 1;
constexpr int32_t kStretchNone = 2;

NameId swapState() {
    static const NameId name("Swap");
    return name;
}

NameId swap0State() {
    static const NameId name("Swap0");
    return name;
}

}  // namespace

VYK_DEFINE_NODE_CLASS(GLogosScene, kNodeTypeIdBaseScene, kNodeTypeIdSceneNode,
                      kNodeTypeIdControlNode)

GLogosScene::GLogosScene(const NameKey& key, BaseNode* parent, SceneManager* sceneManager)
    : GBaseSceneNode(key, parent, sceneManager) {}

bool GLogosScene::onLoaded() {
    const bool loaded = GBaseSceneNode::onLoaded();
    const char* const slideNames[2] = {"Logo1", "Logo2"};
    for (int32_t i = 0; i < 2; ++i) {
        // Slides are looked up by name, and their Bg and Logo children only one level down. Any
        // not found, or of the wrong kind, stays null, and later code checks before using them.
        m_slides[i] = sceneChild(this, slideNames[i]);
        BaseNode* background =
            m_slides[i] != nullptr ? m_slides[i]->findChild(NameId("Bg"), 1) : nullptr;
        // The rectangle node of the widgets; a sprite serves until that class is registered.
        m_backgrounds[i] =
            background != nullptr && (background->getTypeId() == kNodeTypeIdRectangleNode ||
                                      background->isKindOf(kNodeTypeIdSpriteNode))
                ? background
                : nullptr;
        BaseNode* logo =
            m_slides[i] != nullptr ? m_slides[i]->findChild(NameId("Logo"), 1) : nullptr;
        m_logos[i] = logo != nullptr && logo->isKindOf(kNodeTypeIdSpriteNode)
                         ? static_cast<SpriteNode*>(logo)
                         : nullptr;
    }
    return loaded;
}

const EventHandlerMap& GLogosScene::getEventHandlerMap() {
    // Adds the left-click handler to the base scene's map, built once, so a click skips a logo
    // like the back key does.
    static const EventHandlerMap handlers = extendEventHandlerMap(
        GBaseSceneNode::getEventHandlerMap(), {eventHandlerRow<&GLogosScene::OnMouseLeftDown>()});
    return handlers;
}

bool GLogosScene::OnMouseLeftDown(CEventMouseLeftDown*) {
    skipLogo();
    return true;
}

bool GLogosScene::OnTransitionIn(CEventSceneTransitionIn* event) {
    GBaseSceneNode::OnTransitionIn(event);
    if (event->getToScene() == this) initOnEnter();
    return true;
}

bool GLogosScene::OnTransitionOut(CEventSceneTransitionOut* event) {
    GBaseSceneNode::OnTransitionOut(event);
    // The first logo is put up here, when a transition out names this scene as its target.
    if (event->getToScene() == this) showNextLogo();
    return true;
}

bool GLogosScene::dropPicturesWhenLeft() {
    dropPictures(this);
    return true;
}

bool GLogosScene::OnBackKey(CEventKeyUp* event) {
    // Only Escape counts; any other key is left unhandled.
    if (event->getVirtualKey() != kVkEscape) return false;
    skipLogo();
    return true;
}

bool GLogosScene::skipLogo() {
    // Only a skippable logo can be cut short, and only once. The countdown goes to 0, and the next
    // update takes it below 0, which moves on.
    if (m_skippable) {
        m_countdown = 0;
        m_skippable = false;
    }
    return true;
}

void GLogosScene::initOnEnter() {
    if (services() != nullptr && services()->getAchievements() != nullptr) {
        if (CProfile* player = currentPlayer()) {
            services()->getAchievements()->loadFromProfile(player);
        }
    }
    CDictionary* dictionary = getDictionary();
    if (CVYKDevice* device = appDevice()) {
        auto reader = RefPtr<CXMLReader>::adopt(
            device->getFileSystem()->createXMLReader(stringw(u"strings/Dictionary.xml")));
        if (reader) dictionary->readXml(reader.get());
        stringw title = dictionary->getText("TitleName");
        if (title.empty()) title = stringw(kFallbackTitle);
        device->getSettings()->setStringW("TitleCaption", title);
        device->setWindowCaption(title);
    }
    // When the dictionary has no entry, expanding leaves the placeholder as it was. In that case,
    // or with an empty result, a space stays as the separator; otherwise the first character is
    // used.
    const stringw separator = dictionary->expandText(stringw(u"%ThousandsDelimiter%"));
    char16_t chosen = u' ';
    if (!separator.empty() && !separator.equalsChars(u"%ThousandsDelimiter%")) {
        chosen = separator[0];
    }
    if (services() != nullptr) services()->setThousandsSeparator(chosen);
}

void GLogosScene::moveSlideTwoToOne() {
    // Only slide one's parts are checked here; callers check slide two's logo and background
    // first.
    if (m_logos[0] == nullptr || m_slides[0] == nullptr || m_backgrounds[0] == nullptr) return;
    m_slides[0]->setState(swapState());
    SpriteNode* from = m_logos[1];
    SpriteNode* to = m_logos[0];
    to->setImage(from->getImage());
    const vector3d fromPosition = from->getPosition();
    to->setPosition(vector3d(fromPosition.x, fromPosition.y, to->getPosition().z));
    to->setImageStretchX(from->getImageStretchX());
    to->setImageStretchY(from->getImageStretchY());
    to->setBounds(from->getBounds());
    m_backgrounds[0]->setTintColor(m_backgrounds[1]->getTintColor());
}

bool GLogosScene::showNextLogo() {
    GLogosList* list = services() != nullptr ? services()->getLogosList() : nullptr;
    const bool slidesReady = m_logos[1] != nullptr && m_backgrounds[1] != nullptr;
    if (list == nullptr || list->logos.empty()) {
        if (services() != nullptr) services()->startDecodingAhead();
        if (slidesReady) {
            moveSlideTwoToOne();
            m_logos[1]->setImage(nullptr);
            m_backgrounds[1]->setTintColor(color(0x00FFFFFFu));
        }
        m_finished = true;
        // m_finished marks that the last wait has begun, which OnUpdate reads to open the intro
        // when the wait ends.
        m_countdown = kFinalFadeMs;
        return false;
    }
    const LogoEntry entry = list->logos[0];
    RefPtr<CAtlasTexture> texture =
        loadContentAs<CAtlasTexture>(appContent(), kContentTypeAtlasTexture, fromUtf8(entry.image));
    vector3d position;
    vector3d size;
    int32_t stretch = kStretchNone;
    if (texture && m_slides[0] != nullptr) {
        const vector2d pixels = texture->getPixelSize();
        const float w = pixels.x;
        const float h = pixels.y;
        if (entry.stretched && w > 0.0f && h > 0.0f) {
            // Scales the image so its longer side fills the 1024x768 design area. For example, a
            // 512x256 image gets k = 2 and becomes 1024x512 at (0, 128).
            const float k = w > h ? kDesignW / w : kDesignH / h;
            size = vector3d(w * k, h * k, 0.0f);
            position = vector3d((kDesignW - size.x) * 0.5f, (kDesignH - size.y) * 0.5f, 0.0f);
            stretch = kStretchScaled;
        } else {
            const vector3d bounds = m_slides[0]->getBounds();
            // Unstretched images are centred in slide one's bounds at their pixel size.
            position = vector3d((bounds.x - w) * 0.5f, (bounds.y - h) * 0.5f, 0.0f);
        }
    }
    // A logo whose texture failed to load gets no time, so the next update moves past it.
    m_countdown = texture ? entry.timeMs : 0;
    m_skippable = entry.skippable;
    list->logos.erase(0);
    // From the last logo on the main thread mostly waits: the intro's and the menu's pictures
    // are decoded meanwhile.
    if (list->logos.empty() && services() != nullptr) services()->startDecodingAhead();
    if (slidesReady) {
        const bool hadImage = m_logos[1]->getImage() != nullptr;
        moveSlideTwoToOne();
        // Swap0 is used when slide two had no picture to hand over, Swap otherwise.
        m_slides[1]->setState(hadImage ? swapState() : swap0State());
        SpriteNode* logo = m_logos[1];
        logo->setImage(texture.get());
        logo->setPosition(vector3d(position.x, position.y, logo->getPosition().z));
        logo->setImageStretchX(stretch);
        logo->setImageStretchY(stretch);
        logo->setBounds(size);
        m_backgrounds[1]->setTintColor(entry.backgroundColor);
    }
    return true;
}

bool GLogosScene::OnUpdate(int32_t elapsed) {
    GBaseSceneNode::OnUpdate(elapsed);
    // A countdown that reaches exactly 0 still waits one more update; only going below 0 moves on.
    m_countdown -= elapsed;
    // The last logo's second is idle time: the intro's pictures become textures now, one per
    // call, from its second half on (the worker has decoded them by then).
    if (m_finished && m_countdown >= 0 && m_countdown < kFinalFadeMs / 2 && services() != nullptr)
        services()->makeTextureAhead(IScreenServices::ScreenAhead::Intro);
    if (m_countdown >= 0) return true;
    GLogosList* list = services() != nullptr ? services()->getLogosList() : nullptr;
    // Another logo is shown while any remain. With the list empty but the last wait not yet begun,
    // the same call starts the final kFinalFadeMs wait.
    if ((list != nullptr && !list->logos.empty()) || !m_finished) {
        showNextLogo();
        return true;
    }
    if (openScene(stringw(kIntroScene), false) == nullptr) {
        // Without an intro the game cannot go on; the logos stay up.
        m_countdown = kFinalFadeMs;
        return true;
    }
    // The intro's scene holds what was made for it.
    if (services() != nullptr) services()->releaseTexturesAhead();
    return false;
}

}  // namespace velmora
