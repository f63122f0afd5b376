/*
 * Builds the inline scene-file XML that the control tests load, purely by string concatenation.
 * prop and node make property lines and SceneNode elements, the private helpers build hit areas,
 * buttons that use the "Btn" look, and template roots. uiTemplates joins every named look into one
 * TemplateCollectionNode document, and the tests hand that string to the fixture's loader.
 */
#include "tests/ui/UiTemplates.h"

namespace vyk::test {

// Gives <type Name="name" Value="value"/>; for example, prop("vector3d", "Bounds", "100;40;0")
// gives <vector3d Name="Bounds" Value="100;40;0"/>. The value goes in verbatim, so it must already
// be valid attribute text.
std::string prop(const char* type, const char* name, const std::string& value) {
    return std::string("<") + type + " Name=\"" + name + "\" Value=\"" + value + "\"/>";
}

// Name and Position always come first, then the extra property lines inside Properties; children
// follow the closing Properties tag, so they may be further SceneNode elements or a States block.
std::string node(const char* type, const char* name, const char* position,
                 const std::string& properties, const std::string& children) {
    return std::string("<SceneNode Type=\"") + type + "\"><Properties>" +
           prop("string", "Name", name) + prop("vector3d", "Position", position) + properties +
           "</Properties>" + children + "</SceneNode>";
}

namespace {

// A TextNode sized by Bounds, used as a hit area that needs no art.
std::string area(const char* name, const char* position, const char* bounds,
                 const std::string& children = "") {
    return node("TextNode", name, position, prop("vector3d", "Bounds", bounds), children);
}

// The button takes its look from the "Btn" template, so that template must be in the collection
// the manager uses.
std::string button(const char* name, const char* position) {
    return node("ButtonNode", name, position, prop("string", "TemplateName", "Btn"));
}

// Template roots sit at the origin; only their Bounds and children differ.
std::string templateNode(const char* name, const char* bounds, const std::string& children) {
    return node("BaseNode", name, "0;0;0", prop("vector3d", "Bounds", bounds), children);
}

// Eight states in a fixed order; the "Check" template attaches them to its "Face" node.
const char kCheckStates[] =
    "<States><State Name=\"Normal\"/><State Name=\"Focus\"/><State Name=\"NormalHover\"/>"
    "<State Name=\"FocusHover\"/><State Name=\"Press\"/><State Name=\"NormalCheck\"/>"
    "<State Name=\"FocusCheck\"/><State Name=\"NormalCheckHover\"/></States>";

// Both list looks share this layout; only the element's Bounds differ, so "0;60;0" gives a
// zero-wide element.
std::string listTemplate(const char* name, const char* elementBounds) {
    const std::string element = node(
        "ButtonNode", "Element", "0;0;0", prop("vector3d", "Bounds", elementBounds),
        area("Text", "0;0;0", "150;60;0") +
            node("CheckBoxNode", "CheckBox", "160;10;0", prop("string", "TemplateName", "Check")) +
            "<SceneNode Type=\"BaseNode\"><Properties>" + prop("string", "Name", "Glow") +
            "</Properties><States><State Name=\"Normal\"/><State Name=\"Focus\"/></States>"
            "</SceneNode>");
    // The element is followed by the step buttons and a slider using the "VSlider" look, all
    // inside a 400 x 300 root.
    return templateNode(
        name, "400;300;0",
        element + button("PrevButton", "400;0;0") + button("NextButton", "400;100;0") +
            node("SliderNode", "Slider", "520;0;0", prop("string", "TemplateName", "VSlider")));
}

}  // namespace

// Each templateNode name is what a control's TemplateName property refers to. "Face" and "Glow"
// are written by hand because they carry only a Name property and a States block, with no
// Position. "Box" repeats the name "Button" three times.
std::string uiTemplates() {
    return "<SceneNode Type=\"TemplateCollectionNode\">" +
           templateNode("Btn", "100;40;0",
                        area("Text", "0;0;0", "100;40;0") + node("SpriteNode", "Image", "0;0;0")) +
           templateNode("Check", "40;40;0",
                        "<SceneNode Type=\"TextNode\"><Properties>" +
                            prop("string", "Name", "Face") + prop("vector3d", "Bounds", "40;40;0") +
                            "</Properties>" + kCheckStates + "</SceneNode>") +
           templateNode("Slider", "200;20;0",
                        area("SlidingArea", "0;0;0", "200;20;0") +
                            area("Knob", "0;0;0", "20;20;0") + button("PrevButton", "-110;0;0") +
                            button("NextButton", "210;0;0")) +
           templateNode(
               "VSlider", "20;300;0",
               area("SlidingArea", "0;0;0", "20;300;0") + area("Knob", "0;0;0", "20;20;0")) +
           templateNode(
               "Bar", "220;20;0",
               area("SlidingArea", "10;0;0", "200;20;0") + area("Knob", "0;0;0", "20;20;0")) +
           templateNode("Edit", "300;40;0",
                        area("Text", "0;0;0", "300;40;0", node("BaseNode", "Cursor", "0;0;0"))) +
           templateNode("Box", "400;200;0",
                        area("TitleText", "0;0;0", "400;40;0") +
                            area("BodyText", "0;50;0", "400;80;0") + button("Button", "0;150;0") +
                            button("Button", "110;150;0") + button("Button", "220;150;0") +
                            button("Other", "330;150;0")) +
           listTemplate("List", "200;60;0") + listTemplate("FlatList", "0;60;0") + "</SceneNode>";
}

}  // namespace vyk::test
