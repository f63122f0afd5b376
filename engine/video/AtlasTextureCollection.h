#pragma once

#include <cstdint>

#include "engine/content/ContentObject.h"
#include "engine/core/Array.h"
#include "engine/core/NameRegistry.h"
#include "engine/core/Rect.h"
#include "engine/core/RefCounted.h"
#include "engine/core/String.h"
#include "engine/core/Vector.h"
#include "engine/video/AtlasTexture.h"
#include "engine/video/ImageTexture.h"

namespace vyk {

class CContentManager;
class CXMLReader;
class CXMLWriter;

// One rectangle of an atlas as the description lists it.
struct AtlasTextureEntry {
    stringw name;
    int32_t textureIndex = 0;
    // Pixels of the image: x1, y1 the first column and row, x2 and y2 exclusive.
    recti rect;
    vector2d spaceBefore;
    vector2d spaceAfter;

    // Texture index, then name; the rest only keeps the written order stable.
    bool operator<(const AtlasTextureEntry& other) const;
};

// Up to four numbers from text, each starting at a '-' or a digit (anything else is skipped),
// read as a float and truncated toward zero, saturating at the 32-bit limits. Missing numbers
// are 0: "1.9,-2.5,x,40" gives (1, -2, 40, 0).
recti parseRectInts(const char16_t* text);

// Content "atxc": reads an atlas description and puts every rectangle it names into the owning
// content manager's cache as an atlas texture, so later requests for those names find them.
// Never cached: every load makes a new collection. The atlas textures stay in the cache after
// the collection is gone.
//
// The description (XML):
//   <AtlasTextureCollection>                       reading stops at its end tag
//     <a f="sheet.png"/>                           an image, relative to the description;
//                                                  its place among the "a" is its index
//     <t n="hero0001.png" i="0" r="x1,y1,x2,y2" b="x,y" a="x,y"/>
//   </AtlasTextureCollection>
// "i" defaults to 0; "b" and "a" are the space before and after the rectangle. A reversed "r"
// (x2 < x1 or y2 < y1) covers the whole image.
class CAtlasTextureCollection : public ContentObject {
public:
    // Lines logged for the bad elements of one description; the rest are counted in one line.
    static constexpr uint32_t kMaxLoggedFaults = 16;

    explicit CAtlasTextureCollection(const NameKey& name);
    ~CAtlasTextureCollection() override;
    CAtlasTextureCollection(const CAtlasTextureCollection&) = delete;
    CAtlasTextureCollection& operator=(const CAtlasTextureCollection&) = delete;

    uint32_t getContentType() const override;

    // Reads a description through the owning content manager (the NameKey owner), resolving
    // image names against its top base path, which the caller sets to the description's name.
    // Starts from empty lists. Each accepted "t" becomes an atlas texture and an entry. Bad
    // elements (no name, texture index outside 0 to the image count, an image that does not
    // load, a rectangle reaching outside the image, spacing that is not finite) are skipped with
    // a warning. False without an owner or reader, without the root element, or when anything
    // was skipped.
    bool readXml(CXMLReader* reader);
    // Writes the image names and the entries (sorted first) in the form readXml reads. The
    // caller writes the XML header. False without a writer.
    bool writeXml(CXMLWriter* writer);

    // What writeXml lists; the array's own flag tells whether they are sorted.
    array<AtlasTextureEntry> m_entries;
    // One per "a" element, as written there.
    array<stringw> m_textureFileNames;
    // Parallel to m_textureFileNames; null where the file did not load.
    array<RefPtr<CImageTexture>> m_imageTextures;
    // One per accepted "t" element, duplicates of a cached name included.
    array<RefPtr<CAtlasTexture>> m_atlasTextures;

private:
    void readImageElement(CXMLReader* reader, CContentManager* manager);
    bool readTextureElement(CXMLReader* reader, CContentManager* manager);
    // Logs a skipped element while the description is under kMaxLoggedFaults.
    void reportFault(const char* reason, const stringw& subject);

    uint32_t m_faultCount = 0;
};

}  // namespace vyk
