#pragma once

#include <cstdint>

#include "engine/content/ContentObject.h"
#include "engine/core/Array.h"
#include "engine/core/Map.h"
#include "engine/core/NameRegistry.h"
#include "engine/core/RefCounted.h"
#include "engine/core/String.h"
#include "engine/core/Vector.h"
#include "engine/video/AtlasTexture.h"

namespace vyk {

class CXMLReader;
class PropertyCollection;

// One character's image and spacing. Distances are in font pixels.
struct FontGlyph {
    // Index into the font's texture list; -1 (or any index outside the list) means no texture.
    int32_t textureIndex = 0;
    // The glyph's rectangle in pixels of the texture (x1, y1 exclusive).
    float x0 = 0.0f;
    float y0 = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;
    // Space before the glyph: x to its left, y above it.
    vector2d b;
    // Space after the glyph: x to its right, y below it.
    vector2d a;
    // x1 - x0 and y1 - y0.
    float width = 0.0f;
    float height = 0.0f;
};

// Key of a kerning pair: ordered by the first character, then the second.
struct FontCharPair {
    uint32_t first = 0;
    uint32_t second = 0;

    bool operator==(const FontCharPair& other) const = default;
    bool operator<(const FontCharPair& other) const {
        return first < other.first || (first == other.first && second < other.second);
    }
};

// All the data of a bitmap font and the measuring operations. Shared content of type "font":
// the cache hands out the object itself, so every text node naming a font shares it.
//
// Font file (".vfnt", XML):
//   <Font Type="Bitmap">                     the processor checks the root and its Type
//     <Properties> ... </Properties>         "GlobalKerning" (vector2d) is read from it
//     <Texture Filename="arial18.png"/>      an atlas texture, relative to the font file;
//                                            its place among the Texture elements is its index
//     <c c="A" r="x0,y0,x1,y1" b="x,y" a="x,y" i="0"/>   one glyph ("i" defaults to 0)
//     <k c="AV" k="-2"/>                     extra spacing for a pair (exactly two characters)
//   </Font>
// The first glyph of a character wins lookups; a repeated pair takes the last amount.
class CFontResource : public ContentObject {
public:
    // Glyph problems logged per file; the rest are counted in one line.
    static constexpr uint32_t kMaxLoggedFaults = 16;

    ~CFontResource() override;
    CFontResource(const CFontResource&) = delete;
    CFontResource& operator=(const CFontResource&) = delete;

    uint32_t getContentType() const override;

    // Sets "GlobalKerning" when the global kerning is not (0, 0).
    virtual void saveProperties(PropertyCollection* collection) const;
    // "GlobalKerning": a vector2d value sets the global kerning, another type sets (0, 0), an
    // absent key leaves it unchanged.
    virtual void loadProperties(PropertyCollection* collection);
    // The glyph's (width, height); unless sizeOnly, x also holds a.x + b.x + global kerning x.
    virtual vector2d getCharacterSize(uint32_t character, bool sizeOnly) const;
    // (width, height) of text laid out without wrapping, up to its first 0. A line break (CR,
    // LF, or CR LF counted once) adds line height + ky. Between two characters of a line stand
    // global kerning x + extra.x and the pair's kerning; nothing follows the last one.
    virtual vector2d getTextExtent(const stringw& text, const vector2d& extra) const;
    // Fills the font from the reader standing inside a "Font" element (textures are loaded
    // through the NameKey owner, relative to its top base path: the font file). The flag has no
    // effect. False without a reader, or when something in the file was bad (logged); the font
    // then holds what could be read.
    virtual bool readXml(CXMLReader* reader, bool flag) = 0;

    // The glyph the character map gives, else the default glyph; an all-zero glyph (without a
    // texture) when the font has no glyphs.
    const FontGlyph& getGlyph(uint32_t character) const;
    // The pair's extra spacing in pixels; 0 when the pair is not listed.
    int32_t getKerning(uint32_t first, uint32_t second) const;
    // The atlas texture at index; null outside the list or where the texture did not load.
    CAtlasTexture* getTexture(int32_t index) const;
    // The glyph's atlas texture (null when it has none).
    CAtlasTexture* getGlyphTexture(const FontGlyph& glyph) const;

    // Largest height + b.y + a.y over all glyphs; 0 without glyphs.
    float getLineHeight() const { return m_lineHeight; }
    const vector2d& getGlobalKerning() const { return m_globalKerning; }
    void setGlobalKerning(const vector2d& kerning) { m_globalKerning = kerning; }
    uint32_t getTextureCount() const { return m_textures.size(); }
    uint32_t getGlyphCount() const { return m_glyphs.size(); }
    // All glyph records in file order.
    const array<FontGlyph>& getGlyphs() const { return m_glyphs; }
    const map<uint32_t, int32_t>& getCharacterMap() const { return m_characterMap; }
    const map<FontCharPair, int32_t>& getKerningPairs() const { return m_kerningPairs; }
    int32_t getDefaultGlyphIndex() const { return m_defaultGlyphIndex; }

    // Releases the textures and empties the texture list, glyphs, character map and pairs.
    void clear();

protected:
    explicit CFontResource(const NameKey& name);

    // For readers: append a texture (null allowed), a glyph (mapped unless its character is
    // already mapped) or a pair; finish() sets the default glyph and line height and checks the
    // glyphs' texture indices (out of range: no texture, with a warning).
    void addTexture(CAtlasTexture* texture);
    void addGlyph(uint32_t character, const FontGlyph& glyph);
    void setKerning(uint32_t first, uint32_t second, int32_t amount);
    void finish();
    void updateLineHeight();
    // Logs a problem of the file being read while under kMaxLoggedFaults.
    void reportFault(const char* reason, const stringw& subject);
    void reportFaultSummary();
    uint32_t getFaultCount() const { return m_faultCount; }

private:
    vector2d m_globalKerning;
    float m_lineHeight = 0.0f;
    array<RefPtr<CAtlasTexture>> m_textures;
    array<FontGlyph> m_glyphs;
    map<uint32_t, int32_t> m_characterMap;
    map<FontCharPair, int32_t> m_kerningPairs;
    int32_t m_defaultGlyphIndex = 0;
    uint32_t m_faultCount = 0;
};

// Content "font": the font read from a ".vfnt" file. The font processor creates it for a
// "Font" element whose Type is "Bitmap", pushes the file's name as base path and calls readXml.
class CFont : public CFontResource {
public:
    explicit CFont(const NameKey& name);
    ~CFont() override;

    bool readXml(CXMLReader* reader, bool flag = false) override;
};

}  // namespace vyk
