#include "game/widgets/CounterTextNode.h"

#include <cstdio>

#include "engine/content/Dictionary.h"
#include "game/widgets/WidgetProperties.h"

namespace velmora {

using namespace vyk;

namespace {

char16_t g_digitGroupSeparator = u',';

}  // namespace

char16_t getDigitGroupSeparator() {
    return g_digitGroupSeparator;
}

void setDigitGroupSeparator(char16_t separator) {
    g_digitGroupSeparator = separator;
}

void updateDigitGroupSeparator(const CDictionary* dictionary) {
    if (dictionary == nullptr) return;
    const stringw text = dictionary->expandText(stringw(u"%ThousandsDelimiter%"));
    g_digitGroupSeparator = text.empty() ? u' ' : text[0];
}

stringw formatGroupedNumber(int32_t value, char16_t separator) {
    char digits[16];
    const int64_t wide = value;
    std::snprintf(digits, sizeof(digits), "%lld", static_cast<long long>(wide < 0 ? -wide : wide));
    stringw text;
    if (value < 0) text.appendChar(u'-');
    const bool grouped = (value < -999 || value > 999) && separator != 0;
    int32_t left = 0;
    while (digits[left] != '\0')
        ++left;
    for (int32_t i = 0; digits[i] != '\0'; ++i, --left) {
        if (grouped && i > 0 && left % 3 == 0) text.appendChar(separator);
        text.appendChar(static_cast<char16_t>(digits[i]));
    }
    return text;
}

stringw formatMinutesSeconds(int32_t milliseconds) {
    const int32_t minutes = (milliseconds / 60000) % 60;
    const int32_t seconds = (milliseconds / 1000) % 60;
    char text[32];
    std::snprintf(text, sizeof(text), "%02d:%02d", static_cast<int>(minutes),
                  static_cast<int>(seconds));
    return stringw(text);
}

VYK_DEFINE_NODE_CLASS(GCounterTextNode, kNodeTypeIdTextNode)

GCounterTextNode::GCounterTextNode(const NameKey& key, BaseNode* parent, SceneManager* sceneManager)
    : TextNode(key, parent, sceneManager) {}

GCounterTextNode::~GCounterTextNode() {
    GUpdatable::setUpdater(nullptr);
}

void GCounterTextNode::setStartCounting(bool start) {
    if (start) {
        if (m_startCounting) return;
        m_startCounting = true;
        m_counting = true;
        m_lifeTime = 0;
        showValue(StartValue);
    } else {
        m_startCounting = false;
        m_counting = false;
    }
}

void GCounterTextNode::showValue(int32_t value) {
    switch (ValueDisplayMode) {
        case kNumber:
            setText(formatGroupedNumber(value, g_digitGroupSeparator));
            break;
        case kMoney:
            setText(getDictionary()->formatText(string("MoneyDollar"),
                                                formatGroupedNumber(value, g_digitGroupSeparator),
                                                stringw(), stringw(), stringw()));
            break;
        case kMinutesSeconds:
            setText(formatMinutesSeconds(value));
            break;
        default:
            break;
    }
}

bool GCounterTextNode::OnUpdate(int32_t elapsed) {
    if (!m_counting) return false;
    m_lifeTime += elapsed;
    // A count without length ends at once on its end value instead of dividing by zero.
    if (m_lifeTime > CountingTime || CountingTime <= 0) {
        m_lifeTime = CountingTime;
        m_counting = false;
    }
    const double fraction = CountingTime > 0 ? static_cast<double>(m_lifeTime) / CountingTime : 1.0;
    const double value =
        (static_cast<double>(EndValue) - StartValue) * fraction + static_cast<double>(StartValue);
    showValue(static_cast<int32_t>(value));
    return true;
}

void GCounterTextNode::collectRenderables(RenderList& list) {
    TextNode::collectRenderables(list);
    // A finished count would only join to leave again at its next tick.
    if (!m_startCounting || !m_counting) return;
    CTimerManager* updater = sceneUpdater(this);
    if (updater != getUpdater()) GUpdatable::setUpdater(updater);
}

const PropertyTable& GCounterTextNode::getPropertyTable() const {
    using Self = GCounterTextNode;
    static const PropertyTable table(
        TextNode::getPropertyTable(),
        {
            makePropertyAccessor<CPropertyDataInt, &Self::getStartValue, &Self::setStartValue>(
                "StartValue"),
            makePropertyAccessor<CPropertyDataInt, &Self::getEndValue, &Self::setEndValue>(
                "EndValue"),
            makePropertyAccessor<CPropertyDataInt, &Self::getCountingTime, &Self::setCountingTime>(
                "CountingTime"),
            makePropertyAccessor<CPropertyDataInt, &Self::getValueDisplayMode,
                                 &Self::setValueDisplayMode>("ValueDisplayMode"),
            makePropertyAccessor<CPropertyDataBool, &Self::getStartCounting,
                                 &Self::setStartCounting>("StartCounting"),
        });
    return table;
}

void GCounterTextNode::saveProperties(PropertyCollection* collection) const {
    if (collection == nullptr) return;
    TextNode::saveProperties(collection);
    PropertyCollection& c = *collection;
    if (StartValue != 0) c.setInt("StartValue", StartValue);
    if (EndValue != 100) c.setInt("EndValue", EndValue);
    if (CountingTime != 1000) c.setInt("CountingTime", CountingTime);
    if (!m_startCounting) c.setBool("StartCounting", false);
    if (m_lifeTime != 0) c.setInt("LifeTime", m_lifeTime);
    if (ValueDisplayMode != 0) c.setInt("ValueDisplayMode", ValueDisplayMode);
}

void GCounterTextNode::loadProperties(PropertyCollection* collection) {
    if (collection == nullptr) return;
    TextNode::loadProperties(collection);
    const PropertyCollection& c = *collection;
    RefPtr<IPropertyData> value;
    if (findPropertyKey(c, "StartValue", value))
        StartValue = getPropertyValue<CPropertyDataInt>(value);
    if (findPropertyKey(c, "EndValue", value)) EndValue = getPropertyValue<CPropertyDataInt>(value);
    if (findPropertyKey(c, "CountingTime", value))
        CountingTime = getPropertyValue<CPropertyDataInt>(value);
    // A loaded start flag never starts a count.
    if (findPropertyKey(c, "StartCounting", value))
        m_startCounting = getPropertyValue<CPropertyDataBool>(value);
    if (findPropertyKey(c, "LifeTime", value))
        m_lifeTime = getPropertyValue<CPropertyDataInt>(value);
    if (findPropertyKey(c, "ValueDisplayMode", value))
        ValueDisplayMode = getPropertyValue<CPropertyDataInt>(value);
}

void GCounterTextNode::copyFrom(const BaseNode* source, SceneManager* sceneManager) {
    if (source == nullptr || source == this) return;
    TextNode::copyFrom(source, sceneManager);
    const auto* other = dynamic_cast<const GCounterTextNode*>(source);
    if (other == nullptr) return;
    StartValue = other->StartValue;
    EndValue = other->EndValue;
    CountingTime = other->CountingTime;
    m_startCounting = other->m_startCounting;
    m_lifeTime = other->m_lifeTime;
    ValueDisplayMode = other->ValueDisplayMode;
}

}  // namespace velmora
