#pragma once

#include <cstdint>

#include "engine/core/String.h"
#include "engine/device/Updatable.h"
#include "engine/scene/TextNode.h"
#include "game/base/GameNodeTypes.h"
#include "game/base/NodeProperties.h"
#include "game/widgets/WidgetMath.h"

namespace vyk {
class CDictionary;
}  // namespace vyk

namespace velmora {

// The digit-group separator of number texts: ',' until the dictionary is loaded, then the
// first character of "%ThousandsDelimiter%" (a blank when that text is empty or missing).
char16_t getDigitGroupSeparator();
void setDigitGroupSeparator(char16_t separator);
// Takes the separator from the dictionary as above.
void updateDigitGroupSeparator(const vyk::CDictionary* dictionary);

// v in decimal, grouped by three with the separator when it lies outside -999 .. 999 and the
// separator is not zero.
vyk::stringw formatGroupedNumber(int32_t value, char16_t separator);
// Milliseconds as "mm:ss", minutes wrapping at 60.
vyk::stringw formatMinutesSeconds(int32_t milliseconds);

// A text that counts a whole number from StartValue to EndValue in CountingTime milliseconds
// and shows each value as a grouped number, as money or as a clock time.
class GCounterTextNode : public vyk::TextNode, public vyk::GUpdatable {
public:
    VYK_NODE_CLASS(kNodeTypeIdCounterTextNode);

    enum DisplayMode : int32_t { kNumber = 0, kMoney = 1, kMinutesSeconds = 2 };

    GCounterTextNode(const vyk::NameKey& key, vyk::BaseNode* parent,
                     vyk::SceneManager* sceneManager);
    ~GCounterTextNode() override;

    VELMORA_DECLARED_NODE_PROPERTIES();
    void collectRenderables(vyk::RenderList& list) override;
    bool OnUpdate(int32_t elapsed) override;

    // Starting (true while not started) shows StartValue and counts from 0 ms; false stops and
    // keeps the text. A second true changes nothing.
    void setStartCounting(bool start);
    bool getStartCounting() const { return m_startCounting; }
    bool isCounting() const { return m_counting; }
    // Sets the text by ValueDisplayMode.
    void showValue(int32_t value);

    int32_t getStartValue() const { return StartValue; }
    void setStartValue(int32_t value) { StartValue = value; }
    int32_t getEndValue() const { return EndValue; }
    void setEndValue(int32_t value) { EndValue = value; }
    int32_t getCountingTime() const { return CountingTime; }
    void setCountingTime(int32_t value) { CountingTime = value; }
    int32_t getValueDisplayMode() const { return ValueDisplayMode; }
    void setValueDisplayMode(int32_t value) { ValueDisplayMode = value; }
    int32_t getLifeTime() const { return m_lifeTime; }

    int32_t StartValue = 0;
    int32_t EndValue = 100;
    int32_t CountingTime = 1000;
    int32_t ValueDisplayMode = kNumber;

private:
    bool m_startCounting = false;
    bool m_counting = false;
    int32_t m_lifeTime = 0;
};

}  // namespace velmora
