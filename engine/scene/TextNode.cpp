/*
 * Lays out and draws a text node's wide text in a bitmap font. Every change to the text follows
 * one fixed order: the text is expanded through the dictionary into m_displayText, then splitLines
 * cuts that into m_lines with the parallel m_hardBreaks and m_breakLengths arrays, and then
 * buildGlyphs turns each line into quads. Those quads sit in m_glyphQuads, which points at
 * per-page materials held in m_pageMaterials, and m_drawOrder points back into m_glyphQuads. For
 * this reason the three containers are always cleared and rebuilt together. render only sets the
 * world transform and the clip planes and feeds m_drawOrder to the driver's quad batch; the
 * property functions route the scene-file values through the same setters.
 */
#include "engine/scene/TextNode.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/content/ContentManager.h"
#include "engine/content/ContentType.h"
#include "engine/content/Dictionary.h"
#include "engine/content/PropertyCollection.h"
#include "engine/content/PropertyValues.h"
#include "engine/core/Matrix4.h"
#include "engine/scene/PropertyTable.h"
#include "engine/video/AtlasTexture.h"
#include "engine/video/Font.h"
#include "engine/video/ImageTexture.h"
#include "engine/video/PropertyDataFont.h"
#include "engine/video/VideoDriver.h"

namespace vyk {

namespace {

// UTF-16 code units that splitLines and eraseText compare directly against single characters of
// the text.
constexpr char16_t kCarriageReturn = 13;
constexpr char16_t kLineFeed = 10;
constexpr char16_t kSpace = 32;
// Break characters when the dictionary names none.
constexpr char16_t kDefaultPunctuation[] = u"-.,;:!?";

// Rounds halves towards positive infinity: 2.5 gives 3, and -2.5 gives floor(-2.0) = -2. It snaps
// line positions and the world translation to whole pixels.
float roundHalfUp(float value) {
    return std::floor(value + 0.5f);
}

// Converts to int with out-of-range and NaN values clamped, so that odd layouts (huge bounds,
// a zero line height) cannot overflow.
int32_t toInt(float value) {
    // Only NaN compares unequal to itself, so NaN maps to 0. kLimit is a float below 2^31, so
    // after the clamp, infinities and huge values cast into int32_t's range.
    if (!(value == value)) return 0;
    constexpr float kLimit = 2147483520.0f;
    return static_cast<int32_t>(std::clamp(value, -kLimit, kLimit));
}

// Orders glyph quads by the address of their material, so that one page's quads come together;
// within a page they keep text order, so that the heap sort cannot reorder overlapping glyphs.
struct QuadByMaterial {
    // Points into m_glyphQuads; buildGlyphs creates these only after every quad has been pushed,
    // so no reallocation can move the quads later.
    const QuadBlock* quad = nullptr;

    // m_glyphQuads is one contiguous array in text order, so comparing the quad addresses as a
    // tie-break gives text order. The heap sort is not stable, so without this second key the
    // glyphs of one page could come out in any order.
    bool operator<(const QuadByMaterial& other) const {
        const auto material = reinterpret_cast<uintptr_t>(quad->material);
        const auto otherMaterial = reinterpret_cast<uintptr_t>(other.quad->material);
        if (material != otherMaterial) return material < otherMaterial;
        return reinterpret_cast<uintptr_t>(quad) < reinterpret_cast<uintptr_t>(other.quad);
    }
};

// Gives null when the property holds no font or a font of another class; setFont accepts null.
CFont* fontOfValue(const RefPtr<IPropertyData>& value) {
    return dynamic_cast<CFont*>(getPropertyFont(value));
}

// Setter half of the "Text" table entry; the node is cast without a check, so it must be a
// TextNode.
void setTextOfValue(BaseNode* node, const RefPtr<IPropertyData>& value) {
    static_cast<TextNode*>(node)->setText(getPropertyStringW(value));
}

// adopt takes over the reference that new created, so the value is not counted twice.
void getTextValue(RefPtr<IPropertyData>& out, const BaseNode* node) {
    out = RefPtr<IPropertyData>::adopt(
        new CPropertyDataStringW(static_cast<const TextNode*>(node)->getText()));
}

void setFontOfValue(BaseNode* node, const RefPtr<IPropertyData>& value) {
    static_cast<TextNode*>(node)->setFont(fontOfValue(value));
}

void getFontValue(RefPtr<IPropertyData>& out, const BaseNode* node) {
    out = makeFontProperty(static_cast<const TextNode*>(node)->getFont());
}

// Template for each page material: a single-layer sprite material modulated by vertex colour,
// clamped and bilinear-filtered, with no lighting and no depth test or write, so that text draws
// over whatever is already on screen.
Material makeBaseMaterial() {
    Material material;
    material.m_materialType = kMaterialSpriteColorModulate;
    material.m_layerCount = 1;
    MaterialLayer& layer = material.m_textureLayers[0];
    layer.m_wrapMode = kWrapClampToBorder;
    layer.m_bilinearFilter = true;
    layer.m_trilinearFilter = false;
    layer.m_anisotropicFilter = 0;
    material.m_gouraudShading = false;
    material.m_lighting = false;
    material.m_depthWrite = false;
    material.m_depthTest = kDepthTestOff;
    return material;
}

}  // namespace

VYK_DEFINE_NODE_CLASS(TextNode)

// ---- construction -----------------------------------------------------------------------------

TextNode::TextNode(const NameKey& key, BaseNode* parent, SceneManager* sceneManager)
    : BaseNode(key, parent, sceneManager), m_baseMaterial(makeBaseMaterial()) {}

TextNode::~TextNode() {
    // The quads point into the page materials: both go together.
    m_drawOrder.clear();
    m_glyphQuads.clear();
    m_pageMaterials.clear();
    // The font is released last; nothing that was cleared above refers to it.
    m_font.release();
}

void TextNode::copyFrom(const BaseNode* source, SceneManager* sceneManager) {
    // Copying from itself would clear m_glyphQuads while the source's quads were still being read.
    if (source == nullptr || source == this) return;
    BaseNode::copyFrom(source, sceneManager);
    // A source of another node class contributes only its BaseNode state; the layout below is then
    // left as it was.
    if (!source->isKindOf(kNodeTypeIdTextNode)) return;
    const auto* text = static_cast<const TextNode*>(source);
    m_kerning = text->m_kerning;
    m_fontScale = text->m_fontScale;
    m_textHAlign = text->m_textHAlign;
    m_textVAlign = text->m_textVAlign;
    m_wordWrap = text->m_wordWrap;
    m_baseMaterial = text->m_baseMaterial;
    m_text = text->m_text;
    m_displayText = text->m_displayText;
    // Page materials are keyed by the old font's pages, so they are dropped only when the font
    // differs; with the same font they are reused by the rebuild below.
    if (m_font.get() != text->m_font.get()) {
        m_glyphQuads.clear();
        m_drawOrder.clear();
        m_pageMaterials.clear();
        m_font = text->m_font;
    }
    // m_displayText was copied rather than expanded again, so the lines are split from the
    // source's expansion. buildGlyphs reads m_lines and so must come after splitLines.
    splitLines();
    buildGlyphs();
}

// ---- setters ----------------------------------------------------------------------------------

void TextNode::setText(const stringw& text) {
    // An equal text returns before any work, so this is not a way to pick up changed dictionary
    // texts; onReservedEvent43 re-expands explicitly.
    if (text == m_text) return;
    m_text = text;
    // The order matters: splitLines reads m_displayText and buildGlyphs reads m_lines.
    expandDisplayText();
    splitLines();
    buildGlyphs();
}

void TextNode::setFont(CFont* font) {
    if (font == m_font.get()) return;
    // The quads point at page materials of the old font's pages.
    m_glyphQuads.clear();
    m_drawOrder.clear();
    m_pageMaterials.clear();
    // share adds a reference for the node. With a null font, splitLines does no wrapping and
    // buildGlyphs leaves no quads.
    m_font = RefPtr<CFont>::share(font);
    splitLines();
    buildGlyphs();
}

// Kerning and scale change the character widths, so word wrapping must be worked out again, not
// only the glyph positions.
void TextNode::setKerning(const vector2d& kerning) {
    m_kerning = kerning;
    splitLines();
    buildGlyphs();
}

void TextNode::setFontScale(float scale) {
    m_fontScale = scale;
    splitLines();
    buildGlyphs();
}

void TextNode::setWordWrap(bool wrap) {
    m_wordWrap = wrap;
    splitLines();
    buildGlyphs();
}

void TextNode::setTextHAlign(int32_t align) {
    m_textHAlign = align;
    buildGlyphs();
}

void TextNode::setTextVAlign(int32_t align) {
    m_textVAlign = align;
    buildGlyphs();
}

// A position equal to the text length appends. A negative or larger position, which includes any
// negative line or column, changes nothing.
void TextNode::insertText(char16_t character, int32_t line, int32_t column) {
    const int32_t position = getTextPosition(line, column);
    if (position < 0 || position > static_cast<int32_t>(m_text.size())) return;
    if (position == static_cast<int32_t>(m_text.size()))
        m_text.appendChar(character);
    else
        m_text.insertChar(character, position);
    expandDisplayText();
    splitLines();
    buildGlyphs();
}

void TextNode::eraseText(int32_t line, int32_t column) {
    const int32_t position = getTextPosition(line, column);
    const int32_t length = static_cast<int32_t>(m_text.size());
    if (position < 0 || position >= length) return;
    // The CR LF check keeps the pair together: in "a\r\nb", erasing at position 1 gives "ab", not
    // the orphaned "a\nb".
    const bool crlf = m_text[static_cast<uint32_t>(position)] == kCarriageReturn &&
                      position + 1 < length &&
                      m_text[static_cast<uint32_t>(position + 1)] == kLineFeed;
    m_text.erase(position, crlf ? 2 : 1);
    expandDisplayText();
    splitLines();
    buildGlyphs();
}

int32_t TextNode::getTextPosition(int32_t line, int32_t column) const {
    if (line < 0 || column < 0) return -1;
    int64_t position = column;
    const uint32_t earlier = std::min<uint32_t>(static_cast<uint32_t>(line), m_lines.size());
    for (uint32_t i = 0; i < earlier; ++i)
        position += static_cast<int64_t>(m_lines[i].size()) + m_breakLengths[i];
    return position > std::numeric_limits<int32_t>::max() ? -1 : static_cast<int32_t>(position);
}

void TextNode::expandDisplayText() {
    CDictionary* dictionary = getDictionary();
    m_displayText = dictionary != nullptr ? dictionary->expandText(m_text) : m_text;
}

// ---- layout -----------------------------------------------------------------------------------

void TextNode::splitLines() {
    // Every call starts from one empty line, so even an empty text yields a single line with one
    // entry in each of the three parallel arrays.
    m_lines.clear();
    m_hardBreaks.clear();
    m_breakLengths.clear();
    m_lines.push_back(stringw());
    m_hardBreaks.push_back(false);
    m_breakLengths.push_back(0);

    bool charWrap = false;
    stringw punctuation;
    if (CDictionary* dictionary = getDictionary()) {
        // With character wrap on, every character is a break position, as for ideographic text
        // without spaces. Without a dictionary only spaces can break.
        charWrap = dictionary->getText(string("IsCharWrapOn")) == stringw(u"true");
        punctuation = dictionary->getText(string("PunctuationMarks"));
        if (punctuation == stringw(u"%PunctuationMarks%")) punctuation = kDefaultPunctuation;
    }

    // Wrapping needs glyph widths, so without a font lines end only at hard breaks.
    const bool wrapping = m_wordWrap && m_font;
    const float boundsWidth = getBounds().x;
    const stringw& text = m_displayText;
    const uint32_t length = text.size();
    float width = 0.0f;
    // Characters kept when the line is cut (plus one); 0: no break position yet. A space that
    // opens a line gives -1, so a cut there leaves the line empty.
    int32_t breakLength = 0;
    uint32_t breakIndex = 0;

    uint32_t i = 0;
    // The index i can move backwards when a line is cut, so the characters after the break point
    // are measured again on the next line.
    while (i < length) {
        const uint32_t current = m_lines.size() - 1;
        const char16_t c = text[i];
        bool lineBreak = false;
        // A lone CR, a lone LF and CR LF each end the line. CR LF takes one extra step, so the
        // break length records 2 characters.
        if (c == kCarriageReturn) {
            m_hardBreaks[current] = true;
            m_breakLengths[current] = 1;
            if (i + 1 < length && text[i + 1] == kLineFeed) {
                ++i;
                m_breakLengths[current] = 2;
            }
            lineBreak = true;
        } else if (c == kLineFeed) {
            m_hardBreaks[current] = true;
            m_breakLengths[current] = 1;
            lineBreak = true;
        }

        bool endLine = lineBreak;
        if (wrapping) {
            // The width includes the character about to be appended, so the test asks whether
            // adding it would overflow. Without any break position the line simply grows past the
            // bounds.
            width += (m_font->getCharacterSize(c, false).x + m_kerning.x) * m_fontScale;
            if (boundsWidth < width && breakLength != 0) {
                stringw& line = m_lines[current];
                // For a space the cut drops the space itself, since breakLength is one less than
                // the length before it. For a punctuation mark the mark stays on the line:
                // "well-known" cut at '-' keeps "well-". The restart at breakIndex is then stepped
                // past by the ++i below.
                line = line.subString(0, breakLength + 1);
                // A break character met on the overflowing stretch belongs to a later line.
                m_hardBreaks[current] = false;
                m_breakLengths[current] = 0;
                i = breakIndex;
                endLine = true;
            }
        }

        if (!endLine) {
            stringw& line = m_lines[current];
            if (wrapping) {
                const int32_t lineLength = static_cast<int32_t>(line.size());
                // A break position is recorded before the character is appended, so lineLength is
                // the line's length without c.
                if (c == kSpace) {
                    breakLength = lineLength - 1;
                    breakIndex = i;
                } else if (charWrap || punctuation.findChar(c) >= 0) {
                    breakLength = lineLength;
                    breakIndex = i;
                }
            }
            line.appendChar(c);
            ++i;
            continue;
        }

        // Reached by a hard break or a cut. The break character itself (or the cut's break
        // character) is skipped by ++i and is never added to a line.
        m_lines.push_back(stringw());
        m_hardBreaks.push_back(false);
        m_breakLengths.push_back(0);
        width = 0.0f;
        breakLength = 0;
        ++i;
    }

    // Trimming comes after splitting, so leading and trailing spaces don't shift centred lines or
    // take part in justification. Left- and right-aligned lines keep theirs.
    if (m_textHAlign == kAlignCentre || m_textHAlign == kAlignJustified) {
        for (stringw& line : m_lines)
            line.trim();
    }
}

// step is the scaled line height plus the scaled vertical kerning (the font's plus the node's).
// The last line gets no gap: 3 lines of height 20 with a gap of 4 give step 24 and total 68. In
// bounds 100 high, a middle alignment puts top at 16 and a bottom alignment at 32; top alignment
// and any other value keep 0.
void TextNode::getVerticalLayout(float& top, float& step) const {
    top = 0.0f;
    step = 0.0f;
    if (!m_font) return;
    const float scale = m_fontScale;
    const float lineHeight = m_font->getLineHeight() * scale;
    const float gap = (m_font->getGlobalKerning().y + m_kerning.y) * scale;
    step = lineHeight + gap;
    if (m_textVAlign != kAlignMiddle && m_textVAlign != kAlignBottom) return;
    const uint32_t lines = m_lines.size();
    const float total = lines <= 1 ? lineHeight : lineHeight + step * static_cast<float>(lines - 1);
    const float boundsHeight = getBounds().y;
    top = m_textVAlign == kAlignMiddle ? (boundsHeight - total) * 0.5f : boundsHeight - total;
}

// Left, justified and unknown alignments start at 0. Otherwise the line is measured with the
// node's kerning: a 50-wide line in 200-wide bounds starts at 75 centred or 150 right-aligned.
float TextNode::getUnroundedLineX(int32_t line) const {
    if (!m_font || line < 0 || static_cast<uint32_t>(line) >= m_lines.size()) return 0.0f;
    if (m_textHAlign != kAlignCentre && m_textHAlign != kAlignRight) return 0.0f;
    const float width =
        m_font->getTextExtent(m_lines[static_cast<uint32_t>(line)], m_kerning).x * m_fontScale;
    const float boundsWidth = getBounds().x;
    return m_textHAlign == kAlignCentre ? (boundsWidth - width) * 0.5f : boundsWidth - width;
}

int32_t TextNode::getLineX(int32_t line) const {
    return toInt(roundHalfUp(getUnroundedLineX(line)));
}

int32_t TextNode::getLineY(int32_t line) const {
    float top = 0.0f;
    float step = 0.0f;
    getVerticalLayout(top, step);
    if (line < 0 || static_cast<uint32_t>(line) >= m_lines.size()) return toInt(roundHalfUp(top));
    return toInt(roundHalfUp(top + static_cast<float>(line) * step));
}

const Material* TextNode::getPageMaterial(CImageTexture* page) {
    // operator[] inserts a default material for a new page. An entry without layers or a texture
    // is taken as fresh and filled from the base material with this page, so each page is set up
    // once. The returned address stays valid because map entries don't move.
    Material& material = m_pageMaterials[page];
    if (material.m_layerCount == 0 || material.getTexture(0) == nullptr) {
        material = m_baseMaterial;
        material.setTexture(0, page);
    }
    return &material;
}

void TextNode::buildGlyphs() {
    m_glyphQuads.clear();
    m_drawOrder.clear();
    m_textWidth = 0.0f;
    if (!m_font) return;

    const CFont& font = *m_font;
    const float scale = m_fontScale;
    float top = 0.0f;
    float step = 0.0f;
    getVerticalLayout(top, step);
    // Only the first line's top is rounded; later lines add the unrounded step to it.
    float lineY = roundHalfUp(top);
    const float globalKerningX = font.getGlobalKerning().x;
    const float boundsWidth = getBounds().x;
    const color tint = getAbsoluteTint();

    for (uint32_t lineIndex = 0; lineIndex < m_lines.size(); ++lineIndex) {
        const stringw& line = m_lines[lineIndex];
        const uint32_t length = line.size();
        float penX = static_cast<float>(getLineX(static_cast<int32_t>(lineIndex)));
        float lineWidth = 0.0f;

        // Justified lines spread the free width over their spaces, the first spaces first.
        bool justify = false;
        float remaining = 0.0f;
        float extra = 0.0f;
        // The last line and lines ended by CR or LF stay unjustified. remaining is measured
        // without kerning, so kerning is not counted as used width.
        if (m_textHAlign == kAlignJustified && lineIndex + 1 < m_lines.size() &&
            !m_hardBreaks[lineIndex]) {
            uint32_t spaces = 0;
            for (uint32_t j = 0; j < length; ++j)
                spaces += line[j] == kSpace ? 1u : 0u;
            remaining = boundsWidth - scale * font.getTextExtent(line, vector2d(0.0f, 0.0f)).x;
            if (spaces > 0 && remaining > 0.0f) {
                justify = true;
                // remaining is in node units already: it is not scaled again.
                extra = std::floor(remaining / static_cast<float>(spaces) + 0.5f);
            }
        }

        // Each character advances penX; lineWidth sums the advances, including justification
        // space, and feeds m_textWidth.
        for (uint32_t j = 0; j < length; ++j) {
            const char16_t c = line[j];
            const FontGlyph& glyph = font.getGlyph(c);
            CAtlasTexture* atlas = font.getGlyphTexture(glyph);
            CImageTexture* page = atlas != nullptr ? atlas->m_imageTexture.get() : nullptr;
            ITexture* texture = page != nullptr ? page->m_texture.get() : nullptr;
            // A character whose glyph has no page texture gets no quad and no advance, so the
            // following glyphs move left.
            if (texture == nullptr) continue;
            const dimension2du size = texture->getSize();
            // A texture without pixels cannot map coordinates.
            if (size.width == 0 || size.height == 0) continue;
            const float textureWidth = static_cast<float>(size.width);
            const float textureHeight = static_cast<float>(size.height);

            QuadBlock quad;
            quad.material = getPageMaterial(page);
            // Both the texture coordinates and the quad edges below are widened by half a texel or
            // pixel, so the glyph's edge texels are sampled whole.
            const float s0 = (glyph.x0 - 0.5f) / textureWidth;
            const float t0 = (glyph.y0 - 0.5f) / textureHeight;
            const float s1 = (glyph.x1 + 0.5f) / textureWidth;
            const float t1 = (glyph.y1 + 0.5f) / textureHeight;

            const float startX = penX;
            // The glyph's b offset is applied before the quad is placed, and its a offset together
            // with its width afterwards. Every horizontal term is scaled, including the node's
            // kerning.
            penX += scale * glyph.b.x;
            const float left = penX - 0.5f;
            const float topY = lineY + scale * glyph.b.y - 0.5f;
            const float right = penX + scale * glyph.width + 0.5f;
            const float bottom = lineY + scale * glyph.b.y + scale * glyph.height + 0.5f;
            // Corners go clockwise from the top left; getCharRect and hitTestChar read corners 0
            // and 2 as the top-left and bottom-right.
            quad.vertices[0] = Vertex2D(left, topY, 0.0f, tint, s0, t0);
            quad.vertices[1] = Vertex2D(right, topY, 0.0f, tint, s1, t0);
            quad.vertices[2] = Vertex2D(right, bottom, 0.0f, tint, s1, t1);
            quad.vertices[3] = Vertex2D(left, bottom, 0.0f, tint, s0, t1);

            const float pairKerning =
                j + 1 < length ? static_cast<float>(font.getKerning(c, line[j + 1])) : 0.0f;
            penX += scale * (glyph.a.x + glyph.width + globalKerningX + m_kerning.x + pairKerning);
            // Each space takes the rounded share until the free width runs out; the last share is
            // cut to what is left. With remaining 11 and 2 spaces, extra is round(5.5) = 6: the
            // first space gets 6 and the second 6 + (-1) = 5, which adds up to 11.
            if (justify && c == kSpace && remaining > 0.0f) {
                remaining -= extra;
                penX += remaining > 0.0f ? extra : extra + remaining;
            }
            lineWidth += penX - startX;
            m_glyphQuads.push_back(quad);
        }

        m_textWidth = std::max(m_textWidth, lineWidth);
        lineY += step;
    }

    // The sort runs on pointers, so the quads stay in text order in m_glyphQuads for getCharRect
    // and hitTestChar while rendering goes page by page. That lets each page's quads share one
    // material.
    array<QuadByMaterial> order;
    order.reallocate(m_glyphQuads.size());
    for (const QuadBlock& quad : m_glyphQuads)
        order.push_back(QuadByMaterial{&quad});
    heapsort(order.data(), order.size());
    m_drawOrder.reallocate(order.size());
    for (const QuadByMaterial& entry : order)
        m_drawOrder.push_back(entry.quad);
}

// ---- queries ----------------------------------------------------------------------------------

int32_t TextNode::getGlyphIndexAt(int32_t line, int32_t column) const {
    // A negative column can make the index negative; it is clamped to -1, which getCharRect treats
    // as out of range, and large sums are clamped to int32_t's maximum.
    int64_t index = column;
    const uint32_t earlier =
        line <= 0 ? 0u : std::min<uint32_t>(static_cast<uint32_t>(line), m_lines.size());
    for (uint32_t i = 0; i < earlier; ++i)
        index += static_cast<int64_t>(m_lines[i].size()) + 1;
    return static_cast<int32_t>(
        std::clamp<int64_t>(index, -1, std::numeric_limits<int32_t>::max()));
}

rectf TextNode::getCharRect(int32_t glyphIndex) const {
    // Out of range, including when there are no quads at all, the result is a zero-size rectangle
    // at the first line's rounded start.
    if (glyphIndex < 0 || static_cast<uint32_t>(glyphIndex) >= m_glyphQuads.size()) {
        const float x = static_cast<float>(getLineX(0));
        const float y = static_cast<float>(getLineY(0));
        return rectf(x, y, x, y);
    }
    const QuadBlock& quad = m_glyphQuads[static_cast<uint32_t>(glyphIndex)];
    return rectf(quad.vertices[0].position.x, quad.vertices[0].position.y,
                 quad.vertices[2].position.x, quad.vertices[2].position.y);
}

rectf TextNode::getCharRectAt(int32_t line, int32_t column) const {
    return getCharRect(getGlyphIndexAt(line, column));
}

int32_t TextNode::hitTestChar(const vector2d& point, int32_t& outLine, int32_t& outColumn) const {
    if (!m_font) return -1;
    const float lineHeight = m_font->getLineHeight() * m_fontScale;
    const uint32_t lines = m_lines.size();
    // Lines without height cannot be told apart.
    const float row =
        lineHeight > 0.0f
            ? (point.y - (getBounds().y - static_cast<float>(lines) * lineHeight) * 0.5f) /
                  lineHeight
            : -1.0f;
    const int32_t line = toInt(std::trunc(row));
    if (line < 0 || lines == 0) {
        outLine = 0;
        outColumn = -1;
        return -1;
    }
    if (static_cast<uint32_t>(line) < lines) {
        const int32_t first = getGlyphIndexAt(line, 0);
        const uint32_t length = m_lines[static_cast<uint32_t>(line)].size();
        int32_t count = 0;
        // Counts the glyphs whose centre lies left of the point. The caret goes before the first
        // glyph that fails this, and a NaN x stops at once.
        while (static_cast<uint32_t>(count) < length) {
            const int64_t index = static_cast<int64_t>(first) + count;
            if (index >= static_cast<int64_t>(m_glyphQuads.size())) break;
            const QuadBlock& quad = m_glyphQuads[static_cast<uint32_t>(index)];
            const float centre = (quad.vertices[0].position.x + quad.vertices[2].position.x) * 0.5f;
            if (!(centre < point.x)) break;
            ++count;
        }
        outLine = line;
        outColumn = count - 1;
        return first + count;
    }
    // Points below the last line put the caret after that line's last character.
    const int32_t last = static_cast<int32_t>(lines - 1);
    const int32_t lastLength = static_cast<int32_t>(m_lines[lines - 1].size());
    outLine = last;
    outColumn = lastLength - 1;
    return getGlyphIndexAt(last, lastLength);
}

// ---- BaseNode overrides -----------------------------------------------------------------------

bool TextNode::hitTest(const vector3d& point) {
    return isVisible() && isPointInside(point);
}

void TextNode::collectRenderables(RenderList& list) {
    if (!isVisible()) return;
    // Transform and colour are brought up to date before queueing, because updateColor also
    // recolours the quads that render will submit.
    if (isTransformDirty()) updateTransform();
    if (isColorDirty()) updateColor();
    // The check uses the raw text, not the expanded one. Children are collected even when this
    // node queues nothing itself; only an invisible node skips its whole subtree.
    if (m_font && !m_text.empty() && getAbsoluteTint().getAlpha() != 0)
        list.push_back({this, 0, getAbsoluteTransform()[14]});
    for (BaseNode* child : getChildren())
        child->collectRenderables(list);
}

void TextNode::render(IVideoDriver* driver, const recti* clipRect) {
    if (driver == nullptr) return;
    CQuadBatch2D* batch = driver->getQuadBatch2D();
    // Quads already queued by others are flushed first, so they are drawn with their own transform
    // and clip, not this node's.
    if (batch != nullptr) batch->flush();

    Matrix4 world = getAbsoluteTransform();
    // Whole-pixel translation keeps the half-pixel-padded glyphs lined up with the texel grid. The
    // matrix's other elements are left as they are.
    world[12] = roundHalfUp(world[12]);
    world[13] = roundHalfUp(world[13]);
    driver->setTransform(kTransformWorld, world);

    if (clipRect != nullptr) {
        Matrix4 inverse;
        // A transform without an inverse uses the zero matrix, which maps both clip corners to the
        // origin.
        if (!world.getInverse(inverse)) {
            static const float kZero[16] = {};
            inverse = Matrix4(kZero);
        }
        vector3d topLeft(static_cast<float>(clipRect->x1), static_cast<float>(clipRect->y1), 0.0f);
        vector3d bottomRight(static_cast<float>(clipRect->x2), static_cast<float>(clipRect->y2),
                             0.0f);
        inverse.transformVector(topLeft);
        inverse.transformVector(bottomRight);
        // The clip rectangle's corners are taken into node space, and the four planes bound its
        // top, bottom, left and right edges there.
        driver->setClipPlane(0, ClipPlane{0.0f, 1.0f, 0.0f, -topLeft.y}, true);
        driver->setClipPlane(1, ClipPlane{0.0f, -1.0f, 0.0f, bottomRight.y}, true);
        driver->setClipPlane(2, ClipPlane{1.0f, 0.0f, 0.0f, -topLeft.x}, true);
        driver->setClipPlane(3, ClipPlane{-1.0f, 0.0f, 0.0f, bottomRight.x}, true);
    }

    if (batch != nullptr) {
        for (const QuadBlock* quad : m_drawOrder)
            batch->addQuad(quad);
        // The second flush draws this node's quads while its transform and clip planes are still
        // set; both are reset only afterwards.
        batch->flush();
    }

    driver->setTransform(kTransformWorld, Matrix4::identity());
    if (clipRect != nullptr) {
        for (uint32_t plane = 0; plane < 4; ++plane)
            driver->enableClipPlane(plane, false);
    }
}

void TextNode::updateColor() {
    BaseNode::updateColor();
    const color tint = getAbsoluteTint();
    // The tint is written into the existing vertices, so a colour change costs no new layout.
    // buildGlyphs uses the same tint when it creates quads.
    for (QuadBlock& quad : m_glyphQuads) {
        for (Vertex2D& vertex : quad.vertices)
            vertex.vertexColor = tint;
    }
}

bool TextNode::onReservedEvent43(CEvent*) {
    // Without a content manager or a font nothing is reloaded, and the display text is not
    // expanded again either.
    CContentManager* contentManager = getNameKey().getOwner();
    if (contentManager == nullptr || !m_font) return false;
    expandDisplayText();
    // oldFont keeps the font alive while the cache drops it. Removing it from the cache first
    // makes load read the file again instead of handing back the cached object.
    const RefPtr<CFont> oldFont = m_font;
    contentManager->removeFromCache(oldFont.get());
    const RefPtr<ContentObject> loaded = RefPtr<ContentObject>::adopt(
        contentManager->load(kContentTypeFont, oldFont->getNameKey().getName(), false));
    // A failed load, or content that is not a CFont, gives null, and setFont then leaves the node
    // without a font.
    CFont* font = dynamic_cast<CFont*>(loaded.get());
    if (font == m_font.get()) {
        // setFont would skip the new display text.
        splitLines();
        buildGlyphs();
    } else {
        setFont(font);
    }
    return false;
}

// ---- properties -------------------------------------------------------------------------------

const PropertyTable& TextNode::getPropertyTable() const {
    // Built once, on the first call, and chained to the base table. Text and Font go through the
    // free functions because their values need converting, while the other entries bind
    // getter/setter pairs directly.
    static const PropertyTable table(
        BaseNode::getPropertyTable(),
        {
            makePropertyAccessor<CPropertyDataVector2d, &TextNode::getKerning,
                                 &TextNode::setKerning>("Kerning"),
            makePropertyAccessor<CPropertyDataFloat, &TextNode::getFontScale,
                                 &TextNode::setFontScale>("FontScale"),
            makePropertyAccessor<CPropertyDataInt, &TextNode::getTextHAlign,
                                 &TextNode::setTextHAlign>("TextHAlign"),
            makePropertyAccessor<CPropertyDataInt, &TextNode::getTextVAlign,
                                 &TextNode::setTextVAlign>("TextVAlign"),
            makePropertyAccessor<CPropertyDataBool, &TextNode::getWordWrap, &TextNode::setWordWrap>(
                "WordWrap"),
            PropertyAccessor{string("Text"), &setTextOfValue, &getTextValue},
            PropertyAccessor{string("Font"), &setFontOfValue, &getFontValue},
        });
    return table;
}

void TextNode::saveProperties(PropertyCollection* collection) const {
    if (collection == nullptr) return;
    BaseNode::saveProperties(collection);
    // Only values that differ from the constructor's defaults are written; loadProperties leaves
    // the current value in place for every missing key. The raw text is saved, not its expansion.
    if (m_kerning.x != 0.0f || m_kerning.y != 0.0f) collection->setVector2d("Kerning", m_kerning);
    if (m_fontScale != 1.0f) collection->setFloat("FontScale", m_fontScale);
    if (m_textHAlign != kAlignLeft) collection->setInt("TextHAlign", m_textHAlign);
    if (m_textVAlign != kAlignTop) collection->setInt("TextVAlign", m_textVAlign);
    if (m_wordWrap) collection->setBool("WordWrap", true);
    if (m_font) collection->setProperty(string("Font"), makeFontProperty(m_font.get()));
    if (!m_text.empty()) collection->setStringW("Text", m_text);
}

void TextNode::loadProperties(PropertyCollection* collection) {
    if (collection == nullptr) return;
    BaseNode::loadProperties(collection);
    RefPtr<IPropertyData> value;
    // Each found key goes through its setter, so each one lays the text out again. Font and Text
    // come last, so the final layout uses every loaded value.
    if (findPropertyKey(*collection, "Kerning", value))
        setKerning(getPropertyValue<CPropertyDataVector2d>(value));
    if (findPropertyKey(*collection, "FontScale", value))
        setFontScale(getPropertyValue<CPropertyDataFloat>(value));
    if (findPropertyKey(*collection, "TextHAlign", value))
        setTextHAlign(getPropertyValue<CPropertyDataInt>(value));
    if (findPropertyKey(*collection, "TextVAlign", value))
        setTextVAlign(getPropertyValue<CPropertyDataInt>(value));
    if (findPropertyKey(*collection, "WordWrap", value))
        setWordWrap(getPropertyValue<CPropertyDataBool>(value));
    if (findPropertyKey(*collection, "Font", value)) setFont(fontOfValue(value));
    if (findPropertyKey(*collection, "Text", value)) setText(getPropertyStringW(value));
}

}  // namespace vyk
