#pragma once

// Fitting a text into its box: a long name or a long line in a fixed panel shrinks a little,
// then is cut with "...".
#include "engine/core/String.h"

namespace vyk {
class CFontResource;
class TextNode;
}  // namespace vyk

namespace velmora {

// The halves of a UTF-16 surrogate pair.
inline bool isHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
inline bool isLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Width of the widest line of the text in the font at the scale.
float textWidthIn(const vyk::stringw& text, const vyk::CFontResource* font, float scale);
// The text cut and ended with "..." so that it fits the width in the font at the scale; the
// text itself when it fits.
vyk::stringw clipToWidth(const vyk::stringw& text, const vyk::CFontResource* font, float scale,
                         float width);
// Fits a one-line text of a node into the node's width: its font shrinks down to minScale,
// then the text is clipped. A clipped text is stored with '%' doubled, so that it shows as cut.
void fitTextToWidth(vyk::TextNode* node, float minScale);

}  // namespace velmora
