#pragma once

// What the display tests do with a screenshot: write it as a PNG file to look at, and measure
// colours in it.
#include <cstdint>
#include <string>

#include "engine/core/Color.h"

namespace vyk {
class CImage;
}

namespace vyk::test {

// Writes image to path (UTF-8) as a PNG file; false when it cannot.
bool writePng(const CImage* image, const std::string& path);

// The largest difference between the red, green and blue channels of two colours.
int32_t colourDistance(color a, color b);

// Pixels of the screenshot within tolerance of wanted (colourDistance) in the box from (x0, y0)
// up to, not including, (x1, y1), clipped to the image.
int32_t countNear(const CImage* shot, int32_t x0, int32_t y0, int32_t x1, int32_t y1, color wanted,
                  int32_t tolerance);

}  // namespace vyk::test
