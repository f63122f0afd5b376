// Progress bars and sliders: value to knob and back, clamping, keys, step buttons and the
// value-changed event, through the scene manager.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content/PropertyCollection.h"
#include "engine/platform/VirtualKeys.h"
#include "engine/ui/ProgressBarNode.h"
#include "engine/ui/SliderNode.h"
#include "tests/ui/UiTemplates.h"
#include "tests/ui/UiTestSupport.h"

namespace vyk::test {
namespace {

std::string controlsSceneXml(const std::string& children) {
    return node("SceneNode", "Main", "0;0;0", prop("vector3d", "Bounds", "1024;768;0"), children);
}

class ValueControlsTest : public ::testing::Test, public UiSceneFixture {
protected:
    void SetUp() override {
        loadTemplates(uiTemplates());
        ASSERT_NE(showScene(controlsSceneXml(node("SliderNode", "Volume", "100;100;0",
                                                  prop("string", "TemplateName", "Slider")) +
                                             node("SliderNode", "Tall", "700;100;0",
                                                  prop("string", "TemplateName", "VSlider")) +
                                             node("ProgressBarNode", "Loading", "100;400;0",
                                                  prop("string", "TemplateName", "Bar")))),
                  nullptr);
        m_slider = find<SliderNode>("Volume");
        m_tall = find<SliderNode>("Tall");
        m_bar = find<ProgressBarNode>("Loading");
        ASSERT_NE(m_slider, nullptr);
        ASSERT_NE(m_tall, nullptr);
        ASSERT_NE(m_bar, nullptr);
        m_log = std::make_unique<EventLog>(std::set<int32_t>{66, 67});
        scene()->addHandlerBefore(m_log.get());
    }
    void TearDown() override { scene()->removeHandlerBefore(m_log.get()); }

    float knobX(const SliderNode* slider) const { return slider->getKnob()->getPosition().x; }
    size_t changes() const {
        size_t count = 0;
        for (const HeardEvent& event : m_log->events)
            count += event.id == 67 ? 1 : 0;
        return count;
    }

    SliderNode* m_slider = nullptr;
    SliderNode* m_tall = nullptr;
    ProgressBarNode* m_bar = nullptr;
    std::unique_ptr<EventLog> m_log;
};

TEST_F(ValueControlsTest, SliderPlacesTheKnobFromTheValueForEveryKnobType) {
    ASSERT_NE(m_slider->getKnob(), nullptr);
    struct Case {
        int32_t knobType;
        float knobSize;
        float value;
        float x;
        float width;
    };
    // Track 200 wide at 0, knob 20 wide (until a type changes it), range 0 to 100.
    const Case cases[] = {
        {0, 0.0f, 0.0f, 0.0f, 20.0f},     {0, 0.0f, 50.0f, 90.0f, 20.0f},
        {0, 0.0f, 100.0f, 180.0f, 20.0f}, {0, 0.0f, 150.0f, 180.0f, 20.0f},
        {0, 0.0f, -5.0f, 0.0f, 20.0f},    {0, 50.0f, 25.0f, 90.0f, 20.0f},
        {1, 0.0f, 25.0f, 0.0f, 50.0f},    {2, 10.0f, 50.0f, 100.0f, 25.0f},
        {2, 40.0f, 50.0f, 100.0f, 80.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.knobType << " " << c.knobSize << " " << c.value);
        m_slider->getKnob()->setBounds(vector3d(20.0f, 20.0f, 0.0f));
        m_slider->setKnobType(c.knobType);
        m_slider->setKnobSize(c.knobSize);
        m_slider->setValue(c.value);
        EXPECT_FLOAT_EQ(knobX(m_slider), c.x);
        EXPECT_FLOAT_EQ(m_slider->getKnob()->getBounds().x, c.width);
    }
    EXPECT_EQ(changes(), 0u);
}

TEST_F(ValueControlsTest, SliderTakesTheValueUnderThePointerAndReportsIt) {
    // Track from x 100 to 300 on screen; the knob is 20 wide.
    click(110, 110);  // at local x = K / 2: the minimum
    EXPECT_FLOAT_EQ(m_slider->getValue(), 0.0f);
    click(200, 110);
    EXPECT_FLOAT_EQ(m_slider->getValue(), 50.0f);
    click(299, 110);
    EXPECT_FLOAT_EQ(m_slider->getValue(), 100.0f);
    EXPECT_EQ(changes(), 3u);
    // Dragging follows the pointer while the button is held.
    mouseDown(200, 110);
    mouseMove(155, 110);
    EXPECT_FLOAT_EQ(m_slider->getValue(), 25.0f);
    mouseUp(155, 110);
    // Beside the track nothing changes, even inside the slider's own area.
    m_log->events.clear();
    click(200, 135);
    EXPECT_FLOAT_EQ(m_slider->getValue(), 25.0f);
    EXPECT_EQ(changes(), 0u);

    // A knob size of 50: the far end gives the maximum, just short of it at most 50.
    m_slider->setKnobSize(50.0f);
    click(299, 110);
    EXPECT_FLOAT_EQ(m_slider->getValue(), 100.0f);
    click(285, 110);
    EXPECT_LE(m_slider->getValue(), 50.0f);
}

TEST_F(ValueControlsTest, SliderKeysStepAndClampAndOnlyChangesAreReported) {
    click(200, 110);
    m_log->events.clear();
    key(kVkRight);
    EXPECT_FLOAT_EQ(m_slider->getValue(), 55.0f);
    key(kVkLeft);
    EXPECT_FLOAT_EQ(m_slider->getValue(), 50.0f);
    key(kVkEnd);
    EXPECT_FLOAT_EQ(m_slider->getValue(), 100.0f);
    key(kVkEnd);  // handled, no change, no event
    key(kVkHome);
    EXPECT_FLOAT_EQ(m_slider->getValue(), 0.0f);
    EXPECT_EQ(changes(), 4u);
    // Up is the vertical slider's key: the horizontal one leaves it alone.
    key(kVkUp);
    EXPECT_FLOAT_EQ(m_slider->getValue(), 0.0f);

    click(710, 110);
    m_log->events.clear();
    key(kVkUp);  // a vertical slider's value grows with Up, moving the knob down
    EXPECT_FLOAT_EQ(m_tall->getValue(), 5.0f);
    EXPECT_GT(m_tall->getKnob()->getPosition().y, 0.0f);
    key(kVkLeft);
    EXPECT_FLOAT_EQ(m_tall->getValue(), 5.0f);
    EXPECT_EQ(changes(), 1u);
}

TEST_F(ValueControlsTest, SliderStepButtonsChangeTheValueAndStillReachTheScene) {
    click(10, 110);  // PrevButton at -110 from the slider
    EXPECT_FLOAT_EQ(m_slider->getValue(), 45.0f);
    click(320, 110);  // NextButton
    click(320, 110);
    EXPECT_FLOAT_EQ(m_slider->getValue(), 55.0f);
    EXPECT_EQ(m_log->events, (std::vector<HeardEvent>{{66, "PrevButton"},
                                                      {67, "Volume"},
                                                      {66, "NextButton"},
                                                      {67, "Volume"},
                                                      {66, "NextButton"},
                                                      {67, "Volume"}}));
}

TEST_F(ValueControlsTest, SliderLoadedWithCrossedEndsLetsTheUpperOneWin) {
    auto values = RefPtr<PropertyCollection>::adopt(new PropertyCollection());
    values->setFloat(string("MinValue"), 10.0f);
    values->setFloat(string("MaxValue"), 5.0f);
    m_slider->loadProperties(values.get());
    EXPECT_FLOAT_EQ(m_slider->getMinValue(), 10.0f);
    EXPECT_FLOAT_EQ(m_slider->getMaxValue(), 5.0f);
    m_slider->setValue(7.0f);
    EXPECT_FLOAT_EQ(m_slider->getValue(), 5.0f);
    // Refused ends change nothing.
    m_slider->setMinValue(20.0f);
    EXPECT_FLOAT_EQ(m_slider->getMinValue(), 10.0f);
}

TEST_F(ValueControlsTest, ProgressBarMovesOrStretchesItsKnob) {
    // Track 200 wide at x 10, knob 20 wide.
    BaseNode* knob = m_bar->getKnob();
    ASSERT_NE(knob, nullptr);
    m_bar->setValue(50.0f);
    EXPECT_FLOAT_EQ(knob->getPosition().x, 100.0f);
    m_bar->setValue(500.0f);
    EXPECT_FLOAT_EQ(m_bar->getValue(), 100.0f);
    EXPECT_FLOAT_EQ(knob->getPosition().x, 190.0f);
    m_bar->setKnobType(2);  // moves like 0 on a progress bar
    m_bar->setValue(0.0f);
    EXPECT_FLOAT_EQ(knob->getPosition().x, 10.0f);
    m_bar->setKnobType(1);
    m_bar->setValue(25.0f);
    EXPECT_FLOAT_EQ(knob->getPosition().x, 10.0f);
    EXPECT_FLOAT_EQ(knob->getBounds().x, 50.0f);
    // Ends refused unless they keep the range open.
    m_bar->setMaxValue(-1.0f);
    EXPECT_FLOAT_EQ(m_bar->getMaxValue(), 100.0f);

    // An empty range (only by loading): the fraction is 0.
    auto values = RefPtr<PropertyCollection>::adopt(new PropertyCollection());
    values->setFloat(string("MinValue"), 5.0f);
    values->setFloat(string("MaxValue"), 5.0f);
    m_bar->loadProperties(values.get());
    m_bar->setValue(5.0f);
    EXPECT_FLOAT_EQ(knob->getBounds().x, 0.0f);
}

TEST_F(ValueControlsTest, ProgressBarOwnKnobWinsOverTheTemplates) {
    RefPtr<BaseNode> loaded =
        loadNode(node("ProgressBarNode", "Own", "0;0;0", "",
                      node("BaseNode", "Knob", "0;0;0", prop("vector3d", "Bounds", "10;10;0"))));
    auto* bar = kindCast<ProgressBarNode>(loaded.get());
    ASSERT_NE(bar, nullptr);
    scene()->addChild(bar);
    bar->setTemplateName(NameId("Bar"));
    EXPECT_EQ(bar->getKnob(), bar->findChild(NameId("Knob"), 1));
    ASSERT_NE(bar->getSlidingArea(), nullptr);
    bar->setValue(100.0f);
    EXPECT_FLOAT_EQ(bar->getKnob()->getPosition().x, 200.0f);
    // A vertical bar with a stretched knob grows down from the track's top.
    bar->getSlidingArea()->setBounds(vector3d(20.0f, 200.0f, 0.0f));
    bar->setKnobType(1);
    bar->setValue(50.0f);
    EXPECT_FLOAT_EQ(bar->getKnob()->getPosition().y, 0.0f);
    EXPECT_FLOAT_EQ(bar->getKnob()->getBounds().y, 100.0f);
    scene()->removeChild(bar);
}

}  // namespace
}  // namespace vyk::test
