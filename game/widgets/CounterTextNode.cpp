/*
 * Formats numbers for display texts and drives a text node that counts from one whole number to
 * another over time. A separator shared by every counter, taken from the dictionary by
 * updateDigitGroupSeparator, feeds formatGroupedNumber, which showValue uses for the number and
 * money modes. setStartCounting arms a count and shows StartValue at once. While the count runs,
 * collectRenderables joins the node to the scene's updater, and each OnUpdate adds the elapsed
 * time to m_lifeTime and shows the value interpolated between StartValue and EndValue until
 * CountingTime is reached.
 */
#include "game/widgets/CounterTextNode.h"

#include <cstdio>

#include "engine/content/Dictionary.h"

namespace velmora {

using namespace vyk;

namespace {

// Shared by every counter; in this file it changes only through setDigitGroupSeparator and
// updateDigitGroupSeparator.
char16_t g_digitGroupSeparator = u',';

}  // namespace

char16_t getDigitGroupSeparator() {
    return g_digitGroupSeparator;
}

void setDigitGroupSeparator(char16_t separator) {
    g_digitGroupSeparator = separator;
}

void updateDigitGroupSeparator(const CDictionary* dictionary) {
    // A null dictionary leaves the current separator as it is.
    if (dictionary == nullptr) return;
    const stringw text = dictionary->expandText(stringw(u"%ThousandsDelimiter%"));
    // Only the first character of the expansion is kept; an empty expansion gives a blank, so
    // large numbers are still grouped, by spaces.
    g_digitGroupSeparator = text.empty() ? u' ' : text[0];
}

stringw formatGroupedNumber(int32_t value, char16_t separator) {
    char digits[16];
    const int64_t wide = value;
    // The value is widened to 64 bits before negation, so the most negative int32 prints its
    // magnitude instead of overflowing; the sign is written separately just below.
    std::snprintf(digits, sizeof(digits), "%lld", static_cast<long long>(wide < 0 ? -wide : wide));
    stringw text;
    if (value < 0) text.appendChar(u'-');
    // Grouping needs at least four digits, and a zero separator turns it off.
    const bool grouped = (value < -999 || value > 999) && separator != 0;
    int32_t left = 0;
    while (digits[left] != '\0')
        ++left;
    for (int32_t i = 0; digits[i] != '\0'; ++i, --left) {
        // left counts the digits not yet written, so a separator goes before each digit that
        // starts a group of three: 1234567 has 7 digits, separators fall before the digits at left
        // 6 and 3, giving 1,234,567.
        if (grouped && i > 0 && left % 3 == 0) text.appendChar(separator);
        text.appendChar(static_cast<char16_t>(digits[i]));
    }
    return text;
}

stringw formatMinutesSeconds(int32_t milliseconds) {
    // Hours are dropped: 3725000 ms gives 62 minutes, wrapped to 2, and 5 seconds, so "02:05".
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
    // Leaves the updater before the node is destroyed.
    GUpdatable::setUpdater(nullptr);
}

void GCounterTextNode::setStartCounting(bool start) {
    if (start) {
        // A second start while already started returns here, so a running count is not restarted
        // from zero.
        if (m_startCounting) return;
        m_startCounting = true;
        m_counting = true;
        m_lifeTime = 0;
        showValue(StartValue);
    } else {
        // Stopping keeps m_lifeTime and the text last shown.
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
            // Money wraps the grouped number in the dictionary's "MoneyDollar" text.
            setText(getDictionary()->formatText(string("MoneyDollar"),
                                                formatGroupedNumber(value, g_digitGroupSeparator),
                                                stringw(), stringw(), stringw()));
            break;
        case kMinutesSeconds:
            setText(formatMinutesSeconds(value));
            break;
        // Any other mode leaves the text unchanged.
        default:
            break;
    }
}

bool GCounterTextNode::OnUpdate(int32_t elapsed) {
    // Once stopped nothing is shown; the tick that ended the count already showed EndValue.
    if (!m_counting) return false;
    m_lifeTime += elapsed;
    // A count without length ends at once on its end value instead of dividing by zero.
    if (m_lifeTime > CountingTime || CountingTime <= 0) {
        // Clamping makes the last tick land exactly on EndValue.
        m_lifeTime = CountingTime;
        m_counting = false;
    }
    // Example: StartValue 0, EndValue 100, CountingTime 1000; after 250 ms the fraction is 0.25
    // and 25 is shown.
    const double fraction = CountingTime > 0 ? static_cast<double>(m_lifeTime) / CountingTime : 1.0;
    const double value =
        (static_cast<double>(EndValue) - StartValue) * fraction + static_cast<double>(StartValue);
    // The cast truncates toward zero, so a count from 0 to 100 shows 99 until the final tick.
    showValue(static_cast<int32_t>(value));
    return true;
}

void GCounterTextNode::collectRenderables(RenderList& list) {
    TextNode::collectRenderables(list);
    // A finished count would only join to leave again at its next tick.
    if (!m_startCounting || !m_counting) return;
    // Joins only while a started count is still running, and only when not already joined to this
    // scene's updater.
    CTimerManager* updater = sceneUpdater(this);
    if (updater != getUpdater()) GUpdatable::setUpdater(updater);
}

const auto& GCounterTextNode::properties() {
    using Self = GCounterTextNode;
    // The declared order is saved as StartValue, EndValue, CountingTime, StartCounting, LifeTime
    // and then ValueDisplayMode; LifeTime is kept out of the listed properties.
    static const auto declared =
        declareNodeProperties(
            nodeProperty<CPropertyDataInt, &Self::StartValue>("StartValue", 0),
            nodeProperty<CPropertyDataInt, &Self::EndValue>("EndValue", 100),
            nodeProperty<CPropertyDataInt, &Self::CountingTime>("CountingTime", 1000),
            nodeProperty<CPropertyDataInt, &Self::ValueDisplayMode>("ValueDisplayMode", kNumber),
            // Written only when false. Set by name it starts a count; a loaded or copied flag
            // never does.
            nodeProperty<CPropertyDataBool, &Self::m_startCounting>("StartCounting", true)
                .setByNameThrough<&Self::setStartCounting>(),
            nodeProperty<CPropertyDataInt, &Self::m_lifeTime>("LifeTime", 0).unlisted())
            .savedInOrder({0, 1, 2, 4, 5, 3});
    return declared;
}

VELMORA_DEFINE_DECLARED_NODE_PROPERTIES(GCounterTextNode, TextNode)

}  // namespace velmora
