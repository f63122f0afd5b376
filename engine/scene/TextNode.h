#pragma once

#include <cstdint>

#include "engine/core/Array.h"
#include "engine/core/Map.h"
#include "engine/core/RefCounted.h"
#include "engine/core/String.h"
#include "engine/core/Vector.h"
#include "engine/scene/BaseNode.h"
#include "engine/video/Material.h"
#include "engine/video/QuadBatch.h"

namespace vyk {

class CFont;
class CImageTexture;

// Draws a wide text in a bitmap font inside the node's bounds: the text is split into lines at
// line breaks (and, with WordWrap, at word or character boundaries to the width of the bounds),
// aligned horizontally and vertically, and every character becomes one textured quad for the
// 2D quad batch. "%key%" references in the text show the dictionary's texts.
//
// All layout happens when the text, font or a layout value changes; render only hands the
// prepared quads, grouped by font page, to the batch.
class TextNode : public BaseNode {
public:
    static constexpr int32_t kAlignLeft = 1;
    static constexpr int32_t kAlignCentre = 2;
    static constexpr int32_t kAlignRight = 3;
    static constexpr int32_t kAlignJustified = 4;
    static constexpr int32_t kAlignTop = 1;
    static constexpr int32_t kAlignMiddle = 2;
    static constexpr int32_t kAlignBottom = 3;

    VYK_NODE_CLASS(kNodeTypeIdTextNode);

    TextNode(const NameKey& key, BaseNode* parent, SceneManager* sceneManager);
    ~TextNode() override;

    // ---- setters (each lays the text out again) ----------------------------------------------

    // Nothing when text equals the current text.
    void setText(const stringw& text);
    // Holds the font (null allowed); nothing when it is the current font.
    void setFont(CFont* font);
    void setKerning(const vector2d& kerning);
    void setFontScale(float scale);
    void setWordWrap(bool wrap);
    // Alignment changes re-place the glyphs without splitting again, so the trimming that
    // centred and justified lines get is applied only at the next split.
    void setTextHAlign(int32_t align);
    void setTextVAlign(int32_t align);

    // Edit-field support. The text position is column plus, for each earlier line, its length
    // and the line break that ended it. insertText appends at the end and ignores positions
    // beyond it; eraseText removes one character, or a whole CR LF that starts there.
    void insertText(char16_t character, int32_t line, int32_t column);
    void eraseText(int32_t line, int32_t column);

    // ---- queries -----------------------------------------------------------------------------

    // Top of the line (rounded); lines beyond the last give the first line's top.
    int32_t getLineY(int32_t line) const;
    // Left end of the line after horizontal alignment (rounded).
    int32_t getLineX(int32_t line) const;
    // (x0, y0, x1, y1) of a glyph quad; an index outside the quads gives the start of the first
    // line as both corners.
    rectf getCharRect(int32_t glyphIndex) const;
    // The glyph at column of line, counting each earlier line as its length + 1.
    rectf getCharRectAt(int32_t line, int32_t column) const;
    // The glyph index before which a caret at point (node coordinates) goes, or -1; outLine and
    // outColumn receive the line and the column left of the caret (-1 at a line's start).
    int32_t hitTestChar(const vector2d& point, int32_t& outLine, int32_t& outColumn) const;

    CFont* getFont() const { return m_font.get(); }
    const vector2d& getKerning() const { return m_kerning; }
    float getFontScale() const { return m_fontScale; }
    const stringw& getText() const { return m_text; }
    // The text with its dictionary references expanded.
    const stringw& getDisplayText() const { return m_displayText; }
    // Width of the widest laid-out line, in node units.
    float getTextWidth() const { return m_textWidth; }
    int32_t getTextHAlign() const { return m_textHAlign; }
    int32_t getTextVAlign() const { return m_textVAlign; }
    bool getWordWrap() const { return m_wordWrap; }
    const array<stringw>& getLines() const { return m_lines; }
    // One per line: the line ended with CR, LF or CR LF.
    const array<bool>& getHardBreaks() const { return m_hardBreaks; }
    const Material& getBaseMaterial() const { return m_baseMaterial; }
    // One quad per drawn character, in text order.
    const array<QuadBlock>& getGlyphQuads() const { return m_glyphQuads; }
    // The glyph quads grouped by material, in drawing order.
    const array<const QuadBlock*>& getDrawOrder() const { return m_drawOrder; }
    uint32_t getPageMaterialCount() const { return m_pageMaterials.size(); }

    // ---- BaseNode overrides ------------------------------------------------------------------

    const PropertyTable& getPropertyTable() const override;
    // Hit over its bounds while visible.
    bool hitTest(const vector3d& point) override;
    // Adds itself when it has a font, a text and a visible tint; ChildrenClipped is ignored.
    void collectRenderables(RenderList& list) override;
    void render(IVideoDriver* driver, const recti* clipRect) override;
    // Recolours the existing quads with the new absolute tint.
    void updateColor() override;
    void copyFrom(const BaseNode* source, SceneManager* sceneManager) override;
    // Expands the text again and reloads the font from its file.
    bool onReservedEvent43(CEvent* event) override;

    void saveProperties(PropertyCollection* collection) const override;
    void loadProperties(PropertyCollection* collection) override;

private:
    // Lines and hard breaks from the display text.
    void splitLines();
    // Glyph quads and draw order from the lines.
    void buildGlyphs();
    void expandDisplayText();
    // Vertical layout: the first line's unrounded top and the distance between line tops.
    void getVerticalLayout(float& top, float& step) const;
    float getUnroundedLineX(int32_t line) const;
    // The text position of column on line (see insertText).
    int32_t getTextPosition(int32_t line, int32_t column) const;
    // Glyph index of column on line, counting earlier lines as length + 1.
    int32_t getGlyphIndexAt(int32_t line, int32_t column) const;
    const Material* getPageMaterial(CImageTexture* page);

    RefPtr<CFont> m_font;
    vector2d m_kerning;
    float m_fontScale = 1.0f;
    stringw m_text;
    float m_textWidth = 0.0f;
    int32_t m_textHAlign = kAlignLeft;
    int32_t m_textVAlign = kAlignTop;
    bool m_wordWrap = false;
    stringw m_displayText;
    array<stringw> m_lines;
    array<bool> m_hardBreaks;
    // Characters of the break that ended each line in the display text (0, 1 or 2).
    array<int32_t> m_breakLengths;
    Material m_baseMaterial;
    array<QuadBlock> m_glyphQuads;
    array<const QuadBlock*> m_drawOrder;
    // Tree nodes keep their addresses, so quads may point at these materials.
    map<CImageTexture*, Material> m_pageMaterials;
};

}  // namespace vyk
