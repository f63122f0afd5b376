// The demo content as the build makes it (assets folder and assets.vca): the demo scene loads
// with its templates, atlas and fonts and draws sprites, text and a templated button through
// the recording driver, without a display.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/content/ContentManager.h"
#include "engine/content/ContentProcessorsManager.h"
#include "engine/content/ContentType.h"
#include "engine/core/NameRegistry.h"
#include "engine/core/RefCounted.h"
#include "engine/core/Utf.h"
#include "engine/device/TimerManager.h"
#include "engine/io/AssetPassword.h"
#include "engine/io/LinuxFileSystem.h"
#include "engine/scene/ControlNode.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/NodeState.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/SceneNodeProcessor.h"
#include "engine/scene/SpriteNode.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/scene/TextNode.h"
#include "engine/video/AtlasTexture.h"
#include "engine/video/ContentProcessorsVideo.h"
#include "engine/video/Font.h"
#include "engine/video/VideoPropertyTypes.h"
#include "tests/support/RecordingVideoDriver.h"

namespace vyk {
namespace {

using test::CRecordingVideoDriver;
using test::RecordedDraw;

// The byte length is passed explicitly to fromUtf8. This turns the UTF-8 asset paths from the
// build (VYK_ASSETS_DIR and VYK_ASSETS_ARCHIVE) into the wide strings that addArchive takes.
stringw wide(const std::string& utf8) {
    return fromUtf8(utf8.c_str(), static_cast<uint32_t>(utf8.size()));
}

// Takes over the one reference that the caller hands in. If the object is not a T, that reference
// is dropped here and an empty RefPtr comes back, so a wrong type fails the test's ASSERT_TRUE
// without leaking. A null object also gives an empty RefPtr.
template <class T>
RefPtr<T> adoptAs(ContentObject* object) {
    T* typed = dynamic_cast<T*>(object);
    if (typed == nullptr && object != nullptr) object->drop();
    return RefPtr<T>::adopt(typed);
}

// One drawn quad: its page and its corners' bounds in screen pixels and texture coordinates.
struct DrawnQuad {
    CImageTexture* page = nullptr;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
};

// Splits every recorded 2D draw into quads of four vertices each, and skips draws of any other
// vertex type. Leftover vertices that do not make up a full four are ignored. Every quad of a draw
// takes texture 0 of that draw's material as its page.
std::vector<DrawnQuad> drawnQuads(const CRecordingVideoDriver& driver) {
    std::vector<DrawnQuad> quads;
    for (const RecordedDraw& draw : driver.getDraws()) {
        if (draw.vertexType != kVertexType2D) continue;
        for (size_t first = 0; first + 4 <= draw.vertices.size(); first += 4) {
            DrawnQuad quad;
            quad.page = draw.material.getTexture(0);
            // The minimums start high and the maximums low, so the first corner replaces both. For
            // example, corners at x = 432 and x = 592 give x0 = 432 and x1 = 592.
            quad.x0 = quad.y0 = quad.u0 = quad.v0 = 1e9f;
            quad.x1 = quad.y1 = quad.u1 = quad.v1 = -1e9f;
            for (size_t i = first; i < first + 4; ++i) {
                const Vertex2D& v = draw.vertices[i];
                quad.x0 = std::min(quad.x0, v.position.x);
                quad.x1 = std::max(quad.x1, v.position.x);
                quad.y0 = std::min(quad.y0, v.position.y);
                quad.y1 = std::max(quad.y1, v.position.y);
                quad.u0 = std::min(quad.u0, v.texCoord.x);
                quad.u1 = std::max(quad.u1, v.texCoord.x);
                quad.v0 = std::min(quad.v0, v.texCoord.y);
                quad.v1 = std::max(quad.v1, v.texCoord.y);
            }
            quads.push_back(quad);
        }
    }
    return quads;
}

// Pages are compared by pointer, so every quad on a shared atlas page is counted, whichever image
// it shows.
size_t countOnPage(const std::vector<DrawnQuad>& quads, const CImageTexture* page) {
    size_t count = 0;
    for (const DrawnQuad& quad : quads)
        count += quad.page == page ? 1 : 0;
    return count;
}

// Where the demo content comes from: the built folder or the built archive.
enum class Source { Folder, Archive };

// Runs every test twice, once over the built folder and once over the archive. The constructor
// builds the driver, the file system, the content processors and the manager in that order, each
// one handed to the next. SetUp then mounts the content. Members are destroyed in reverse order,
// so the manager is released first.
class DemoContentTest : public ::testing::TestWithParam<Source> {
protected:
    DemoContentTest()
        : m_driver(RefPtr<CRecordingVideoDriver>::adopt(new CRecordingVideoDriver())),
          m_fileSystem(RefPtr<CLinuxFileSystem>::adopt(new CLinuxFileSystem())) {
        // The video property types are registered before any processor is set up or any content is
        // loaded.
        registerVideoPropertyTypes();
        m_processors = RefPtr<CContentProcessorsManager>::adopt(new CContentProcessorsManager(
            m_driver.get(), nullptr, m_fileSystem.get(), getNodeFactory()));
        registerVideoContentProcessors(m_processors.get());
        registerSceneContentProcessors(m_processors.get());
        m_manager = RefPtr<CContentManager>::adopt(
            new CContentManager(m_driver.get(), m_fileSystem.get(), m_processors.get()));
    }

    // If mounting fails, the ASSERT ends the test in SetUp, before any load runs. Only the archive
    // gets a password.
    void SetUp() override {
        if (GetParam() == Source::Folder) {
            ASSERT_NE(m_fileSystem->addArchive(wide(VYK_ASSETS_DIR), nullptr), nullptr);
        } else {
            const string password = resolveAssetArchivePassword();
            ASSERT_NE(m_fileSystem->addArchive(wide(VYK_ASSETS_ARCHIVE), password.c_str()),
                      nullptr);
        }
    }

    template <class T>
    RefPtr<T> load(uint32_t type, const char16_t* name) {
        return adoptAs<T>(m_manager->load(type, stringw(name), false));
    }

    // Looks only in the cache and never loads. An atlas that no earlier load brought in gives
    // null.
    CAtlasTexture* cachedAtlas(const char16_t* name) const {
        return dynamic_cast<CAtlasTexture*>(
            m_manager->findInCache(kContentTypeAtlasTexture, NameKey(m_manager.get(), name)));
    }

    RefPtr<CRecordingVideoDriver> m_driver;
    RefPtr<CLinuxFileSystem> m_fileSystem;
    RefPtr<CContentProcessorsManager> m_processors;
    RefPtr<CContentManager> m_manager;
};

TEST_P(DemoContentTest, ButtonTemplateHasTheControlStates) {
    auto templates = load<TemplateCollectionNode>(kContentTypeSceneNode, u"scenes/templates.vscn");
    ASSERT_TRUE(templates);
    BaseNode* button = templates->findTemplate(NameId("Button"));
    ASSERT_NE(button, nullptr);
    // The Background child has to be a SpriteNode and has to carry every state that the control
    // moves through in the demo scene test.
    BaseNode* background = button->findChild(NameId("Background"), 1);
    ASSERT_NE(dynamic_cast<SpriteNode*>(background), nullptr);
    for (const char* state : {"Normal", "NormalHover", "Focus", "Press"}) {
        SCOPED_TRACE(state);
        EXPECT_NE(background->findState(NameId(state)), nullptr);
    }
    // Every look of the button is an atlas texture of the packed atlas, all on one page.
    const CAtlasTexture* normal = cachedAtlas(u"button_normal.png");
    ASSERT_NE(normal, nullptr);
    for (const char16_t* look :
         {u"button_hover.png", u"button_press.png", u"star.png", u"heart.png"}) {
        const CAtlasTexture* atlas = cachedAtlas(look);
        ASSERT_NE(atlas, nullptr);
        // Equal image-texture pointers mean the two looks were packed on the same page.
        EXPECT_EQ(atlas->m_imageTexture.get(), normal->m_imageTexture.get());
    }
    // 160 by 48 pixels is the size the drawn button is checked against later: x from 432 to 592
    // and y from 400 to 448.
    EXPECT_EQ(normal->getPixelSize(), vector2d(160.0f, 48.0f));
    // The static_cast relies on the dynamic_cast check at 143. With no state chosen yet, the
    // template's background shows the normal look.
    EXPECT_EQ(static_cast<SpriteNode*>(background)->getImage(), normal);
}

TEST_P(DemoContentTest, DemoSceneDrawsSpritesTextAndTheTemplatedButton) {
    auto templates = load<TemplateCollectionNode>(kContentTypeSceneNode, u"scenes/templates.vscn");
    ASSERT_TRUE(templates);
    auto scene = load<SceneNode>(kContentTypeSceneNode, u"scenes/demo.vscn");
    ASSERT_TRUE(scene);

    auto layer = RefPtr<SceneManager>::adopt(new SceneManager(NameKey(), nullptr, nullptr));
    // The templates are handed to the layer before the scene is shown; the button's template root
    // checked below holds its copy of the Button template.
    layer->setTemplateCollection(templates.get());
    ASSERT_TRUE(layer->showScene(scene.get()));
    // One update with zero elapsed time runs before drawing. clearRecords then drops everything
    // recorded so far, so the quads come from this render alone.
    layer->OnUpdate(0);
    m_driver->clearRecords();
    layer->render(m_driver.get());

    const std::vector<DrawnQuad> quads = drawnQuads(*m_driver);
    const CAtlasTexture* star = cachedAtlas(u"star.png");
    const CAtlasTexture* normal = cachedAtlas(u"button_normal.png");
    ASSERT_NE(star, nullptr);
    ASSERT_NE(normal, nullptr);
    // The logo, two hearts and the button's background.
    EXPECT_EQ(countOnPage(quads, star->m_imageTexture.get()), 4u);

    // The button: its template root holds a copy of the template, drawn in the button's place.
    // Shown, the scene hands the button the focus, so the button shows its focus look.
    auto* button = dynamic_cast<ControlNode*>(scene->findChild(NameId("StartButton"), 1));
    ASSERT_NE(button, nullptr);
    ASSERT_NE(button->getTemplateRoot(), nullptr);
    auto* background =
        dynamic_cast<SpriteNode*>(button->getTemplateRoot()->findChild(NameId("Background"), 2));
    ASSERT_NE(background, nullptr);
    EXPECT_TRUE(button->isFocused());
    const CAtlasTexture* focusLook = cachedAtlas(u"button_hover.png");
    ASSERT_NE(focusLook, nullptr);
    EXPECT_EQ(background->getImage(), focusLook);
    bool buttonDrawn = false;
    for (const DrawnQuad& quad : quads) {
        // The quad must lie on the focus look's page and fill the 160 by 48 pixel box within one
        // pixel. Its left, top and bottom texture edges must match the look's texture rect within
        // 1e-3.
        buttonDrawn = buttonDrawn ||
                      (quad.page == focusLook->m_imageTexture.get() &&
                       std::fabs(quad.x0 - 432.0f) < 1.0f && std::fabs(quad.x1 - 592.0f) < 1.0f &&
                       std::fabs(quad.y0 - 400.0f) < 1.0f && std::fabs(quad.y1 - 448.0f) < 1.0f &&
                       std::fabs(quad.u0 - focusLook->m_textureRect.x1) < 1e-3f &&
                       std::fabs(quad.v0 - focusLook->m_textureRect.y1) < 1e-3f &&
                       std::fabs(quad.v1 - focusLook->m_textureRect.y2) < 1e-3f);
    }
    EXPECT_TRUE(buttonDrawn);

    // The other looks come from the template's states as the control moves through them.
    const struct {
        const char* step;
        const char* state;
        const char16_t* look;
    } steps[] = {{"hover", "NormalHover", u"button_hover.png"},
                 {"press", "Press", u"button_press.png"},
                 {"blur", "Normal", u"button_normal.png"}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        const std::string name = step.step;
        if (name == "hover") button->setHovered(true);
        if (name == "press") {
            // press reports whether the control took the press. If it did not, the ASSERT stops
            // the loop before the state checks run.
            ASSERT_TRUE(button->press());
        }
        if (name == "blur") {
            // The press ends with its animation; then the pointer and the focus leave.
            layer->getSceneTimer(scene.get())->update(500);
            layer->OnUpdate(0);
            button->setHovered(false);
            button->setFocused(false);
        }
        ASSERT_NE(background->getCurrentState(), nullptr);
        EXPECT_EQ(background->getCurrentState()->getName(), NameId(step.state));
        EXPECT_EQ(background->getImage(), cachedAtlas(step.look));
    }

    // Text: one glyph quad per visible character, from the page of each text's font.
    const struct {
        const char* node;
        int depth;
        size_t glyphs;
    } texts[] = {{"Title", 1, 7}, {"Label", 2, 5}};
    for (const auto& t : texts) {
        SCOPED_TRACE(t.node);
        auto* text = dynamic_cast<TextNode*>(scene->findChild(NameId(t.node), t.depth));
        ASSERT_NE(text, nullptr);
        ASSERT_NE(text->getFont(), nullptr);
        // Page 0 of the font is itself an atlas texture, and its image texture is the page that
        // the glyph quads are drawn from.
        CAtlasTexture* page = text->getFont()->getTexture(0);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(countOnPage(quads, page->m_imageTexture.get()), t.glyphs);
    }
    // The scene is hidden and one more update is run before the test's RefPtrs release the layer,
    // the scene and the templates.
    layer->showScene(nullptr);
    layer->OnUpdate(0);
}

INSTANTIATE_TEST_SUITE_P(BuiltAssets, DemoContentTest,
                         ::testing::Values(Source::Folder, Source::Archive),
                         [](const testing::TestParamInfo<Source>& source) {
                             // The names give test names such as
                             // BuiltAssets/DemoContentTest.ButtonTemplateHasTheControlStates/Archive.
                             return source.param == Source::Folder ? "Folder" : "Archive";
                         });

}  // namespace
}  // namespace vyk
