/*
 * Measures text in a font, cuts text to a width with "...", and fits a text node. Fitting first
 * shrinks the node's font scale toward a floor, then clips the text at that scale and stores it
 * back escaped.
 */
#include "game/base/TextFitting.h"

#include <algorithm>

#include "engine/scene/TextNode.h"
#include "engine/video/Font.h"

namespace velmora {

using namespace vyk;

float textWidthIn(const stringw& text, const CFontResource* font, float scale) {
    if (font == nullptr) return 0.0f;
    // Without a font every text measures 0, so any width accepts it.
    return scale * font->getTextExtent(text, vector2d(0.0f, 0.0f)).x;
}

stringw clipToWidth(const stringw& text, const CFontResource* font, float scale, float width) {
    if (font == nullptr || textWidthIn(text, font, scale) <= width) return text;
    const stringw dots(u"...");
    // Drops one character at a time from the end, trims, appends the dots and measures again until
    // the result fits; if even a single character is too wide, only the dots come back.
    uint32_t keep = text.size();
    while (keep > 0) {
        --keep;
        // A pair of surrogates goes whole.
        if (keep > 0 && isLowSurrogate(text[keep]) && isHighSurrogate(text[keep - 1])) --keep;
        stringw cut = text.subString(0, static_cast<int32_t>(keep));
        cut.trim();
        cut.append(dots);
        if (textWidthIn(cut, font, scale) <= width) return cut;
    }
    return dots;
}

void fitTextToWidth(TextNode* node, float minScale) {
    if (node == nullptr || node->getFont() == nullptr) return;
    const float width = node->getBounds().x;
    const stringw shown = node->getDisplayText();
    const float natural = textWidthIn(shown, node->getFont(), 1.0f);
    float scale = 1.0f;
    // Example: width 80 and natural width 100 give scale 0.8 unless minScale is higher, and then
    // clipping takes over. A natural width of 0 keeps scale 1 and avoids dividing by zero.
    if (natural > width && natural > 0.0f) scale = std::max(minScale, width / natural);
    node->setFontScale(scale);
    const stringw clipped = clipToWidth(shown, node->getFont(), scale, width);
    // An unchanged text is never stored again, so the node keeps whatever text it already had.
    if (clipped == shown) return;
    stringw escaped;
    for (uint32_t i = 0; i < clipped.size(); ++i) {
        escaped.appendChar(clipped[i]);
        if (clipped[i] == u'%') escaped.appendChar(u'%');
    }
    node->setText(escaped);
}

}  // namespace velmora
