#pragma once

#include <string>

namespace vyk::test {

// Inline scene-file pieces shared by the control tests.

// "<SceneNode Type=...>" with a name, a position and further property lines, closed or not.
std::string node(const char* type, const char* name, const char* position,
                 const std::string& properties = "", const std::string& children = "");
// A property line.
std::string prop(const char* type, const char* name, const std::string& value);

// The looks the tests use. Hit areas are text nodes: they are hit over their bounds without
// any art.
//   Btn     100 x 40: "Text" (the hit area), "Image".
//   Check   40 x 40: "Face" with the states Normal, Focus, NormalHover, FocusHover, Press,
//           NormalCheck, FocusCheck, NormalCheckHover.
//   Slider  track "SlidingArea" 200 x 20 at (0, 0), "Knob" 20 x 20, "PrevButton" at (-110, 0)
//           and "NextButton" at (210, 0).
//   VSlider track 20 x 300, knob 20 x 20.
//   Bar     track 200 x 20 at (10, 0), knob 20 x 20.
//   Edit    "Text" 300 x 40 with a "Cursor".
//   Box     400 x 200: "TitleText", "BodyText", three "Button"s at x 0, 110, 220 and y 150,
//           and a button "Other" at (330, 150).
//   List    "Element" 200 x 60 (a button holding "Text" 150 x 60 and a "CheckBox" at (160, 10)),
//           "PrevButton" at (400, 0), "NextButton" at (400, 100), "Slider" (VSlider) at
//           (520, 0).
//   FlatList the same element, but 0 wide.
std::string uiTemplates();

}  // namespace vyk::test
