#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/content/Dictionary.h"
#include "engine/content/PropertyCollection.h"
#include "engine/content/PropertyValues.h"
#include "engine/core/RefCounted.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/PropertyTable.h"
#include "engine/scene/TextNode.h"
#include "engine/video/AtlasTexture.h"
#include "engine/video/Font.h"
#include "engine/video/Image.h"
#include "engine/video/ImageTexture.h"
#include "engine/video/PropertyDataFont.h"
#include "engine/video/QuadBatch.h"
#include "tests/support/RecordingVideoDriver.h"

namespace vyk {
namespace {

// A font filled by hand: the readers' helpers made public.
class TestFont : public CFont {
public:
    TestFont() : CFont(NameKey()) {}
    using CFontResource::addGlyph;
    using CFontResource::addTexture;
    using CFontResource::finish;
    using CFontResource::setKerning;
};

// Glyph metrics the expectations below are computed from: letters are 10 wide and 16 high with
// 2 above and 2 below (line height 20), ',' and ' ' are 4 wide; global kerning (1, 5), so a
// letter advances 11 and lines are 25 apart; the pair "AV" has -2. 'x' and 'y' sit on the
// second page; 'Z' names a texture the font does not have.
constexpr float kLetterWidth = 10.0f;
constexpr float kNarrowWidth = 4.0f;

FontGlyph makeGlyph(int32_t texture, float x0, float width) {
    FontGlyph glyph;
    glyph.textureIndex = texture;
    glyph.x0 = x0;
    glyph.y0 = 0.0f;
    glyph.x1 = x0 + width;
    glyph.y1 = 16.0f;
    glyph.b = vector2d(0.0f, 2.0f);
    glyph.a = vector2d(0.0f, 2.0f);
    glyph.width = width;
    glyph.height = 16.0f;
    return glyph;
}

using Lines = std::vector<std::u16string>;

Lines linesOf(const TextNode& node) {
    Lines lines;
    for (const stringw& line : node.getLines())
        lines.emplace_back(line.c_str());
    return lines;
}

class TextNodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        getDictionary()->clear();
        for (int32_t i = 0; i < 2; ++i) {
            const RefPtr<CImage> image =
                RefPtr<CImage>::adopt(new CImage(NameKey(), A8R8G8B8, 128, 32));
            const RefPtr<ITexture> texture =
                RefPtr<ITexture>::adopt(m_driver.createDeviceTexture(image.get()));
            m_pages[i] = RefPtr<CImageTexture>::adopt(
                new CImageTexture(NameKey(), stringw(u"page"), texture.get()));
            m_atlases[i] = RefPtr<CAtlasTexture>::adopt(new CAtlasTexture(
                NameKey(), m_pages[i].get(), rectf(0, 0, 1, 1), vector2d(), vector2d()));
        }
        m_font = RefPtr<TestFont>::adopt(new TestFont());
        m_font->addTexture(m_atlases[0].get());
        m_font->addTexture(m_atlases[1].get());
        float x = 0.0f;
        for (char16_t c : std::u16string(u"ABCDEFV")) {
            m_font->addGlyph(c, makeGlyph(0, x, kLetterWidth));
            x += kLetterWidth;
        }
        m_font->addGlyph(u' ', makeGlyph(0, 100.0f, kNarrowWidth));
        m_font->addGlyph(u',', makeGlyph(0, 110.0f, kNarrowWidth));
        m_font->addGlyph(u'x', makeGlyph(1, 0.0f, kLetterWidth));
        m_font->addGlyph(u'y', makeGlyph(1, 10.0f, kLetterWidth));
        m_font->addGlyph(u'Z', makeGlyph(7, 0.0f, kLetterWidth));
        m_font->setKerning(u'A', u'V', -2);
        m_font->finish();
        m_font->setGlobalKerning(vector2d(1.0f, 5.0f));

        m_node = RefPtr<TextNode>::adopt(new TextNode(NameKey(), nullptr, nullptr));
        m_node->setFont(m_font.get());
    }

    void TearDown() override { getDictionary()->clear(); }

    // Left, top, right and bottom of glyph quad index.
    rectf quadRect(uint32_t index) const {
        return m_node->getCharRect(static_cast<int32_t>(index));
    }

    test::CRecordingVideoDriver m_driver;
    RefPtr<CImageTexture> m_pages[2];
    RefPtr<CAtlasTexture> m_atlases[2];
    RefPtr<TestFont> m_font;
    RefPtr<TextNode> m_node;
};

void expectRect(const rectf& actual, float x0, float y0, float x1, float y1) {
    EXPECT_FLOAT_EQ(actual.x1, x0);
    EXPECT_FLOAT_EQ(actual.y1, y0);
    EXPECT_FLOAT_EQ(actual.x2, x1);
    EXPECT_FLOAT_EQ(actual.y2, y1);
}

// ---- splitting and wrapping -------------------------------------------------------------------

struct SplitCase {
    const char16_t* text;
    bool wordWrap;
    float width;
    bool charWrap;
    Lines lines;
    std::vector<bool> hardBreaks;
};

TEST_F(TextNodeTest, SplitsAtBreaksAndWrapsAtBreakPositions) {
    const SplitCase cases[] = {
        {u"A\r\nB", false, 100, false, {u"A", u"B"}, {true, false}},
        {u"A\n\nB", false, 100, false, {u"A", u"", u"B"}, {true, true, false}},
        {u"A\rB", false, 100, false, {u"A", u"B"}, {true, false}},
        {u"AB\n", false, 100, false, {u"AB", u""}, {true, false}},
        // Letters take 11 and spaces 5 (with the global kerning), 49 in all: one pixel short
        // wraps at the space, which is dropped.
        {u"AB CD", true, 48, false, {u"AB", u"CD"}, {false, false}},
        {u"AB CD", true, 49, false, {u"AB CD"}, {false}},
        // Character wrap ends the line after the last character that fits.
        {u"ABCD", true, 35, true, {u"ABC", u"D"}, {false, false}},
        // Without break positions a word stays whole.
        {u"ABCD", true, 15, false, {u"ABCD"}, {false}},
        // The built-in punctuation when the dictionary names none.
        {u"x,y", true, 20, false, {u"x,", u"y"}, {false, false}},
        // A space after a one-letter first word is no break position.
        {u"A BCD", true, 30, false, {u"A BCD"}, {false}},
        // A line feed that overflows (54 > 50) marks the next line, not the cut one.
        {u"AB CD\nE", true, 50, false, {u"AB", u"CD", u"E"}, {false, true, false}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(std::string(c.text, c.text + std::u16string(c.text).size()));
        getDictionary()->setText(string("IsCharWrapOn"), stringw(c.charWrap ? u"true" : u"no"));
        const RefPtr<TextNode> node =
            RefPtr<TextNode>::adopt(new TextNode(NameKey(), nullptr, nullptr));
        node->setFont(m_font.get());
        node->setBounds(vector3d(c.width, 100, 0));
        node->setWordWrap(c.wordWrap);
        node->setText(stringw(c.text));
        EXPECT_EQ(linesOf(*node), c.lines);
        ASSERT_EQ(node->getHardBreaks().size(), c.hardBreaks.size());
        for (uint32_t i = 0; i < c.hardBreaks.size(); ++i)
            EXPECT_EQ(node->getHardBreaks()[i], c.hardBreaks[i]) << "line " << i;
    }
}

TEST_F(TextNodeTest, CentringTrimsOnlyWhenTheTextIsSplitAgain) {
    m_node->setText(stringw(u" AB "));
    m_node->setTextHAlign(TextNode::kAlignCentre);
    EXPECT_EQ(linesOf(*m_node), Lines{u" AB "});
    // Centred on its untrimmed extent 4 + 1 + 10 + 1 + 10 + 1 + 4 = 31.
    EXPECT_EQ(m_node->getLineX(0), 35);

    m_node->setText(stringw(u"\t AB \r"));
    EXPECT_EQ(linesOf(*m_node), (Lines{u"AB", u""}));
    EXPECT_EQ(m_node->getLineX(0), 40);  // (100 - 21) / 2 = 39.5
}

// ---- placement --------------------------------------------------------------------------------

TEST_F(TextNodeTest, GlyphQuadsFollowAdvancesKerningAndHorizontalAlignment) {
    struct Case {
        int32_t align;
        const char16_t* text;
        float lineX;
        float secondLeft;
        float textWidth;
    };
    // "AB" measures 21, "AV" 19 (pair -2); the pen advances 11 per letter plus the pair.
    const Case cases[] = {
        {TextNode::kAlignLeft, u"AB", 0, 10.5f, 22},
        {TextNode::kAlignCentre, u"AB", 40, 50.5f, 22},
        {TextNode::kAlignRight, u"AB", 79, 89.5f, 22},
        {TextNode::kAlignRight, u"AV", 81, 89.5f, 20},
        {99, u"AB", 0, 10.5f, 22},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.align);
        m_node->setTextHAlign(c.align);
        m_node->setText(stringw(c.text));
        ASSERT_EQ(m_node->getGlyphQuads().size(), 2u);
        EXPECT_EQ(m_node->getLineX(0), static_cast<int32_t>(c.lineX));
        expectRect(quadRect(0), c.lineX - 0.5f, 1.5f, c.lineX + 10.5f, 18.5f);
        EXPECT_FLOAT_EQ(quadRect(1).x1, c.secondLeft);
        EXPECT_FLOAT_EQ(m_node->getTextWidth(), c.textWidth);
    }
}

TEST_F(TextNodeTest, VerticalAlignmentPlacesTheLineTops) {
    struct Case {
        int32_t align;
        int32_t firstTop;
        int32_t secondTop;
    };
    // Two lines of 20 with a gap of 5 in bounds 100 high: 45 in all.
    const Case cases[] = {
        {TextNode::kAlignTop, 0, 25},
        {TextNode::kAlignMiddle, 28, 53},  // 27.5 rounds up
        {TextNode::kAlignBottom, 55, 80},
        {0, 0, 25},
    };
    m_node->setText(stringw(u"A\nB"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.align);
        m_node->setTextVAlign(c.align);
        EXPECT_EQ(m_node->getLineY(0), c.firstTop);
        EXPECT_EQ(m_node->getLineY(1), c.secondTop);
        EXPECT_EQ(m_node->getLineY(2), c.firstTop);
        ASSERT_EQ(m_node->getGlyphQuads().size(), 2u);
        // Glyph tops sit 2 below the line tops, widened by half a pixel.
        EXPECT_FLOAT_EQ(quadRect(0).y1, static_cast<float>(c.firstTop) + 1.5f);
        EXPECT_FLOAT_EQ(quadRect(1).y1, static_cast<float>(c.secondTop) + 1.5f);
    }
}

TEST_F(TextNodeTest, JustifiedLinesShareTheFreeWidthEvenlyAtAnyScale) {
    // "AB C D" measures 53 at scale 1; its two spaces take 4 and 3 of the 7 left over.
    struct Case {
        float scale;
        float width;
        float cLeft;
        float dLeft;
    };
    const Case cases[] = {
        {1.0f, 60, 30.5f, 49.5f},
        // At scale 2, 14 left over: 7 for each space.
        {2.0f, 120, 60.5f, 99.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        const RefPtr<TextNode> node =
            RefPtr<TextNode>::adopt(new TextNode(NameKey(), nullptr, nullptr));
        node->setFont(m_font.get());
        node->setFontScale(c.scale);
        node->setBounds(vector3d(c.width, 200, 0));
        node->setWordWrap(true);
        node->setTextHAlign(TextNode::kAlignJustified);
        node->setText(stringw(u"AB C D EF"));
        ASSERT_EQ(linesOf(*node), (Lines{u"AB C D", u"EF"}));
        ASSERT_EQ(node->getGlyphQuads().size(), 8u);
        EXPECT_FLOAT_EQ(node->getCharRect(3).x1, c.cLeft);
        EXPECT_FLOAT_EQ(node->getCharRect(5).x1, c.dLeft);
        // The last line is not stretched.
        EXPECT_FLOAT_EQ(node->getCharRect(7).x1, c.scale * 11.0f - 0.5f);
    }
}

TEST_F(TextNodeTest, CharactersWithoutAPageMakeNoQuadAndDoNotMoveThePen) {
    m_node->setText(stringw(u"AZB"));
    ASSERT_EQ(m_node->getGlyphQuads().size(), 2u);
    EXPECT_FLOAT_EQ(quadRect(1).x1, 10.5f);

    m_node->setFont(nullptr);
    EXPECT_TRUE(m_node->getGlyphQuads().empty());
    EXPECT_EQ(m_node->getPageMaterialCount(), 0u);
}

// ---- drawing ----------------------------------------------------------------------------------

TEST_F(TextNodeTest, RenderDrawsOneRunPerPageInsideClipPlanesAndResetsThem) {
    m_node->setPosition(vector3d(10.4f, 20.6f, 0));
    m_node->setText(stringw(u"AxBy"));
    RenderList list;
    m_node->collectRenderables(list);
    ASSERT_EQ(list.size(), 1u);

    ASSERT_EQ(m_node->getPageMaterialCount(), 2u);
    const Material* first = m_node->getGlyphQuads()[0].material;
    EXPECT_EQ(first->m_materialType, kMaterialSpriteColorModulate);
    EXPECT_EQ(first->m_layerCount, 1u);
    EXPECT_EQ(first->m_textureLayers[0].m_wrapMode, kWrapClampToBorder);
    EXPECT_FALSE(first->m_lighting);
    EXPECT_EQ(first->m_depthTest, kDepthTestOff);

    CQuadBatch2D* batch = m_driver.getQuadBatch2D();
    batch->begin();
    m_driver.clearRecords();
    const recti clip(15, 25, 65, 75);
    list[0].node->render(&m_driver, &clip);
    batch->end();

    const auto& draws = m_driver.getDraws();
    ASSERT_EQ(draws.size(), 2u);
    for (const test::RecordedDraw& draw : draws) {
        ASSERT_EQ(draw.vertices.size(), 8u);
        // The translation is rounded to whole pixels.
        EXPECT_FLOAT_EQ(draw.world[12], 10.0f);
        EXPECT_FLOAT_EQ(draw.world[13], 21.0f);
    }
    const CImageTexture* firstPage = draws[0].material.getTexture(0);
    const CImageTexture* secondPage = draws[1].material.getTexture(0);
    EXPECT_NE(firstPage, secondPage);
    // Each run holds the glyphs of its page, in text order: A and B, then x and y.
    const test::RecordedDraw& pageZero = firstPage == m_pages[0].get() ? draws[0] : draws[1];
    const test::RecordedDraw& pageOne = firstPage == m_pages[0].get() ? draws[1] : draws[0];
    EXPECT_FLOAT_EQ(pageZero.vertices[0].position.x, -0.5f);
    EXPECT_FLOAT_EQ(pageZero.vertices[4].position.x, 21.5f);
    EXPECT_FLOAT_EQ(pageOne.vertices[0].position.x, 10.5f);
    EXPECT_FLOAT_EQ(pageOne.vertices[4].position.x, 32.5f);
    // Texture coordinates widen the glyph by half a texel on the 128 x 32 page.
    EXPECT_FLOAT_EQ(pageZero.vertices[0].texCoord.x, -0.5f / 128.0f);
    EXPECT_FLOAT_EQ(pageZero.vertices[2].texCoord.x, 10.5f / 128.0f);
    EXPECT_FLOAT_EQ(pageZero.vertices[2].texCoord.y, 16.5f / 32.0f);

    // The clip rectangle in node coordinates: (5, 4) to (55, 54).
    const auto& planes = m_driver.getClipPlaneCalls();
    ASSERT_EQ(planes.size(), 8u);
    const ClipPlane expected[4] = {{0, 1, 0, -4}, {0, -1, 0, 54}, {1, 0, 0, -5}, {-1, 0, 0, 55}};
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(planes[i].planeSet);
        EXPECT_EQ(planes[i].index, i);
        EXPECT_EQ(planes[i].plane, expected[i]);
        EXPECT_TRUE(planes[i].enabled);
        EXPECT_LT(planes[i].sequence, draws[0].sequence);
        EXPECT_FALSE(planes[4 + i].planeSet);
        EXPECT_FALSE(planes[4 + i].enabled);
        EXPECT_GT(planes[4 + i].sequence, draws[1].sequence);
        EXPECT_FALSE(m_driver.isClipPlaneEnabled(i));
    }
    // The world transform goes back to the identity once the text is drawn.
    bool reset = false;
    for (const test::RecordedTransform& transform : m_driver.getTransforms()) {
        if (transform.state == kTransformWorld && transform.sequence > draws[1].sequence) {
            EXPECT_TRUE(transform.matrix.isIdentity());
            reset = true;
            break;
        }
    }
    EXPECT_TRUE(reset);

    // Without a clip rectangle no plane is touched.
    m_driver.clearRecords();
    batch->begin();
    m_node->render(&m_driver, nullptr);
    batch->end();
    EXPECT_TRUE(m_driver.getClipPlaneCalls().empty());
    EXPECT_EQ(m_driver.getDraws().size(), 2u);
}

TEST_F(TextNodeTest, RenderListSkipsTransparentOrEmptyTextButCollectsChildren) {
    m_node->setText(stringw(u"A"));
    TextNode* child = new TextNode(NameKey(), m_node.get(), nullptr);
    child->drop();
    child->setFont(m_font.get());
    child->setText(stringw(u"B"));
    child->setTintColor(color(0x80FFFFFFu));

    m_node->setTintColor(color(0x00FFFFFFu));
    RenderList list;
    m_node->collectRenderables(list);
    // The child's tint multiplies down to alpha 0 as well.
    EXPECT_TRUE(list.empty());

    m_node->setTintColor(color(0xFF00FF00u));
    m_node->collectRenderables(list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].node, m_node.get());
    EXPECT_EQ(list[1].node, child);
    // A tint change recolours the quads in place.
    for (const Vertex2D& vertex : child->getGlyphQuads()[0].vertices)
        EXPECT_EQ(vertex.vertexColor, color(0x8000FF00u));

    list.clear();
    m_node->setText(stringw());
    m_node->collectRenderables(list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].node, child);
}

// ---- edit-field queries -----------------------------------------------------------------------

TEST_F(TextNodeTest, HitTestCharFindsTheCaretPositionOnALine) {
    m_node->setText(stringw(u"ABC"));
    // One line of 20 in bounds 100 high spans y 40 to 60 for the hit test.
    struct Case {
        float x;
        float y;
        int32_t result;
        int32_t line;
        int32_t column;
    };
    const Case cases[] = {
        {3, 45, 0, 0, -1},    // left of A's centre (5)
        {12, 45, 1, 0, 0},    // between A's and B's centres
        {100, 45, 3, 0, 2},   // past the end
        {12, 30, 1, 0, 0},    // within one line above: still the first line
        {12, 15, -1, 0, -1},  // well above
        {12, 70, 3, 0, 2},    // below the last line: its end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << ", " << c.y);
        int32_t line = 99;
        int32_t column = 99;
        EXPECT_EQ(m_node->hitTestChar(vector2d(c.x, c.y), line, column), c.result);
        EXPECT_EQ(line, c.line);
        EXPECT_EQ(column, c.column);
    }

    expectRect(m_node->getCharRectAt(0, 1), 10.5f, 1.5f, 21.5f, 18.5f);
    // Beyond the glyphs: the first line's start as both corners.
    expectRect(m_node->getCharRectAt(0, 3), 0, 0, 0, 0);

    int32_t line = 0;
    int32_t column = 0;
    m_node->setFont(nullptr);
    EXPECT_EQ(m_node->hitTestChar(vector2d(12, 45), line, column), -1);
}

TEST_F(TextNodeTest, InsertAndEraseCountLineBreaksOfTheText) {
    m_node->setText(stringw(u"AB\r\nCD"));
    m_node->insertText(u'x', 1, 1);
    EXPECT_EQ(std::u16string(m_node->getText().c_str()), u"AB\r\nCxD");
    EXPECT_EQ(linesOf(*m_node), (Lines{u"AB", u"CxD"}));
    EXPECT_EQ(m_node->getGlyphQuads().size(), 5u);

    // A CR LF goes as a whole.
    m_node->eraseText(0, 2);
    EXPECT_EQ(std::u16string(m_node->getText().c_str()), u"ABCxD");

    m_node->insertText(u'y', 0, 5);  // at the end: appended
    m_node->insertText(u'y', 0, 9);  // beyond: nothing
    m_node->eraseText(0, 6);         // at the end: nothing
    m_node->eraseText(-1, 0);
    EXPECT_EQ(std::u16string(m_node->getText().c_str()), u"ABCxDy");

    m_node->setText(stringw(u"A\nB"));
    m_node->insertText(u'C', 1, 0);
    m_node->eraseText(0, 0);
    EXPECT_EQ(std::u16string(m_node->getText().c_str()), u"\nCB");
}

// ---- text, dictionary and properties ----------------------------------------------------------

TEST_F(TextNodeTest, DictionaryKeysAreExpandedWhenTheTextIsSet) {
    getDictionary()->setText(string("Greeting"), stringw(u"AB CD"));
    m_node->setText(stringw(u"%Greeting%"));
    EXPECT_EQ(std::u16string(m_node->getDisplayText().c_str()), u"AB CD");
    EXPECT_EQ(m_node->getGlyphQuads().size(), 5u);

    // The same text again does not look the key up again.
    getDictionary()->setText(string("Greeting"), stringw(u"E"));
    m_node->setText(stringw(u"%Greeting%"));
    EXPECT_EQ(std::u16string(m_node->getDisplayText().c_str()), u"AB CD");
    // An edit expands the whole text again.
    m_node->insertText(u'A', 0, 0);
    EXPECT_EQ(std::u16string(m_node->getText().c_str()), u"A%Greeting%");
    EXPECT_EQ(std::u16string(m_node->getDisplayText().c_str()), u"AE");
}

TEST_F(TextNodeTest, PropertyRowsAndCollectionsCarryTheTextValues) {
    const PropertyTable& table = m_node->getPropertyTable();
    ASSERT_EQ(table.getRowCount(), 24u);
    EXPECT_EQ(table.indexOf(string("CanBeHit")), 16);
    EXPECT_EQ(table.indexOf(string("Kerning")), 17);
    EXPECT_EQ(table.indexOf(string("Font")), 23);

    // Text takes the text of a value of any type.
    setPropertyByName(m_node.get(), string("Text"),
                      RefPtr<IPropertyData>::adopt(new CPropertyDataInt(42)));
    EXPECT_EQ(std::u16string(m_node->getText().c_str()), u"42");
    EXPECT_EQ(getPropertyFont(getPropertyByName(m_node.get(), string("Font"))), m_font.get());
    setPropertyByName(m_node.get(), string("Font"), RefPtr<IPropertyData>());
    EXPECT_EQ(m_node->getFont(), nullptr);
    m_node->setFont(m_font.get());

    const RefPtr<PropertyCollection> defaults =
        RefPtr<PropertyCollection>::adopt(new PropertyCollection());
    const RefPtr<TextNode> plain =
        RefPtr<TextNode>::adopt(new TextNode(NameKey(), nullptr, nullptr));
    plain->saveProperties(defaults.get());
    EXPECT_EQ(defaults->getCount(), 0);

    m_node->setKerning(vector2d(2, 3));
    m_node->setFontScale(1.5f);
    m_node->setTextHAlign(TextNode::kAlignRight);
    m_node->setTextVAlign(TextNode::kAlignBottom);
    m_node->setWordWrap(true);
    m_node->setText(stringw(u"AB"));
    const RefPtr<PropertyCollection> saved =
        RefPtr<PropertyCollection>::adopt(new PropertyCollection());
    m_node->saveProperties(saved.get());
    EXPECT_EQ(saved->getCount(), 7);
    EXPECT_EQ(std::u16string(saved->getStringW(string("Text")).c_str()), u"AB");

    plain->loadProperties(saved.get());
    EXPECT_EQ(plain->getFont(), m_font.get());
    EXPECT_EQ(plain->getKerning(), vector2d(2, 3));
    EXPECT_FLOAT_EQ(plain->getFontScale(), 1.5f);
    EXPECT_EQ(plain->getTextHAlign(), TextNode::kAlignRight);
    EXPECT_EQ(plain->getTextVAlign(), TextNode::kAlignBottom);
    EXPECT_TRUE(plain->getWordWrap());
    ASSERT_EQ(plain->getGlyphQuads().size(), 2u);
    expectRect(plain->getCharRect(1), m_node->getCharRect(1).x1, m_node->getCharRect(1).y1,
               m_node->getCharRect(1).x2, m_node->getCharRect(1).y2);
}

TEST_F(TextNodeTest, ClonesShareTheFontAndLayOutAlike) {
    m_node->setTextHAlign(TextNode::kAlignCentre);
    m_node->setText(stringw(u"AB\nC"));
    const RefPtr<BaseNode> copy = RefPtr<BaseNode>::adopt(m_node->clone(nullptr, nullptr));
    TextNode* text = kindCast<TextNode>(copy.get());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getFont(), m_font.get());
    EXPECT_EQ(linesOf(*text), linesOf(*m_node));
    ASSERT_EQ(text->getGlyphQuads().size(), 3u);
    expectRect(text->getCharRect(2), quadRect(2).x1, quadRect(2).y1, quadRect(2).x2,
               quadRect(2).y2);

    NodeFactory factory;
    const RefPtr<BaseNode> made =
        RefPtr<BaseNode>::adopt(factory.create(stringw(u"TextNode"), NameKey()));
    ASSERT_NE(made.get(), nullptr);
    EXPECT_TRUE(made->isKindOf(kNodeTypeIdTextNode));
    EXPECT_EQ(std::u16string(made->getClassName().c_str()), u"TextNode");
}

TEST_F(TextNodeTest, HitOverItsBoundsWhileVisible) {
    m_node->setBounds(vector3d(50, 20, 0));
    RenderList list;
    m_node->collectRenderables(list);
    EXPECT_TRUE(m_node->hitTest(vector3d(25, 10, 0)));
    EXPECT_FALSE(m_node->hitTest(vector3d(55, 10, 0)));
    m_node->setVisible(false);
    EXPECT_FALSE(m_node->hitTest(vector3d(25, 10, 0)));
}

}  // namespace
}  // namespace vyk
