/*
 * Small text and scene helpers for the front end. One walks a node tree and clears its images; the
 * others filter or rewrite a UTF-16 string character by character into a new string.
 */
#include "game/frontend/FrontendHelpers.h"

#include "engine/scene/BaseNode.h"
#include "engine/scene/SpriteNode.h"
#include "engine/ui/NineGridSpriteNode.h"
#include "engine/video/Font.h"

namespace velmora {

using namespace vyk;

// Walks the whole subtree depth-first. Both checks run, so a node that matches both kinds loses
// both pictures.
void dropPictures(BaseNode* node) {
    if (node == nullptr) return;
    if (auto* sprite = kindCast<SpriteNode>(node)) sprite->setImage(nullptr);
    if (auto* grid = dynamic_cast<NineGridSpriteNode*>(node)) grid->setAtlasTexture(nullptr);
    for (BaseNode* child : node->getChildren())
        dropPictures(child);
}

stringw cleanPlayerName(const stringw& name) {
    stringw out;
    // The cap counts UTF-16 units, so a surrogate pair uses two of the 32.
    for (uint32_t i = 0; i < name.size() && out.size() < kMaxPlayerNameLength; ++i) {
        const char16_t c = name[i];
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) continue;
        if (isLowSurrogate(c)) continue;  // half a pair: no character
        if (isHighSurrogate(c)) {
            if (i + 1 >= name.size() || !isLowSurrogate(name[i + 1])) continue;
            // A pair that does not fit whole ends the name rather than leave half of it.
            if (out.size() + 2 > kMaxPlayerNameLength) break;
            out.appendChar(c);
            out.appendChar(name[++i]);
            continue;
        }
        out.appendChar(c);
    }
    // Trimming comes after the cap, so a name cut at 32 units can end up shorter.
    out.trim();
    return out;
}

stringw escapeDictionaryText(const stringw& text) {
    stringw out;
    for (uint32_t i = 0; i < text.size(); ++i) {
        out.appendChar(text[i]);
        if (text[i] == u'%') out.appendChar(u'%');
    }
    return out;
}

stringw keepDrawableCharacters(const stringw& text, const CFontResource* font) {
    if (font == nullptr) return text;
    stringw out;
    for (uint32_t i = 0; i < text.size(); ++i) {
        // A character is dropped when the lookup in the font's character map comes back at its
        // end.
        if (font->getCharacterMap().find(text[i]).atEnd()) continue;
        out.appendChar(text[i]);
    }
    return out;
}

}  // namespace velmora
