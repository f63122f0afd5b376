/*
 * Keeps a level's money twice per category: m_real takes credits at once (earn without a label,
 * addDelayed with no delay, restoreAmount) or later through the m_delayed queue that creditDue
 * drains, while m_shown moves only in catchUp, stepping toward m_real and re-ranking its total.
 * Both creditDue and catchUp advance by the elapsed milliseconds they are given; the ledger reads
 * no clock. Ranks and chain bonuses come from the LevelConfig set beforehand, and with none they
 * are 0 and null.
 */
#include "game/level/MoneyLedger.h"

#include <cmath>

#include "game/level/ConfigReading.h"
#include "game/level/LevelsConfiguration.h"

namespace velmora {

void MoneyLedger::reset() {
    m_rank = 0;
    m_servedClients = 0;
    m_lostClients = 0;
    for (int32_t i = 0; i < kMoneyCategoryCount; ++i) {
        m_shown[i] = 0.0f;
        m_real[i] = 0.0f;
    }
    m_hearts = 0.0f;
    m_chainType = vyk::NameId();
    m_chainSize = 0;
}

// Example: 12.7 without a label adds 12 to m_real, and -3.9 adds -3.
MoneyLedger::Earned MoneyLedger::earn(float amount, int32_t category, const vyk::stringw& label) {
    // An overflowed bonus (infinite or not a number) would keep the shown money from ever
    // catching up.
    if (amount == 0.0f || !std::isfinite(amount) || !isCategory(category)) return Earned::Refused;
    if (!label.empty()) return Earned::ToShow;
    m_real[category] += std::trunc(amount);
    return Earned::Credited;
}

void MoneyLedger::addDelayed(int32_t category, int32_t amount, int32_t delayMs) {
    if (!isCategory(category)) return;
    if (delayMs <= 0) {
        m_real[category] += static_cast<float>(amount);
        return;
    }
    m_delayed.push_back(Delayed{category, amount, delayMs});
}

void MoneyLedger::creditShown(int32_t category, float amount, int32_t delayMs) {
    addDelayed(category, truncateToInt32(static_cast<double>(amount)), delayMs);
}

int32_t MoneyLedger::creditDue(int32_t elapsed) {
    int32_t credited = 0;
    for (uint32_t i = 0; i < m_delayed.size();) {
        Delayed& entry = m_delayed[i];
        // Counted down before the test, so an entry with 100 ms left and an elapsed of 100 reaches
        // 0 and waits for the next call.
        entry.delayMs -= elapsed;
        if (entry.delayMs >= 0) {
            ++i;
            continue;
        }
        m_real[entry.category] += static_cast<float>(entry.amount);
        m_delayed[i] = m_delayed[m_delayed.size() - 1];
        m_delayed.erase(m_delayed.size() - 1);
        ++credited;
    }
    return credited;
}

MoneyLedger::CatchUp MoneyLedger::catchUp(int32_t elapsed) {
    CatchUp result;
    bool differs = false;
    for (int32_t i = 0; i < kMoneyCategoryCount; ++i) {
        if (m_shown[i] != m_real[i]) differs = true;
    }
    if (!differs) return result;
    const int32_t oldRank = rankOf(shown(kMoneyTotal));
    // 0.4 per ms, rounded: 16 ms gives floor(6.4 + 0.5) = 6, and 30 ms gives 12.
    const auto step = static_cast<int32_t>(
        std::floor(static_cast<double>(static_cast<uint32_t>(elapsed)) * 0.001 * 400.0 + 0.5));
    for (int32_t i = 0; i < kMoneyCategoryCount; ++i) {
        // The difference is clamped before it becomes a whole number: a damaged configuration
        // can put it far beyond what an int holds.
        const double d =
            std::trunc(static_cast<double>(m_real[i]) - static_cast<double>(m_shown[i]));
        // The negated test also skips a difference that is not a number.
        if (!(std::fabs(d) >= 1.0)) continue;
        const double limit = static_cast<double>(step);
        // Example: with a step of 6, a gap of 20 moves 6 and a gap of -4 moves -4, landing on the
        // real amount.
        const double move = d > limit ? limit : (d < -limit ? -limit : d);
        m_shown[i] += static_cast<float>(move);
    }
    result.moved = true;
    const int32_t newRank = rankOf(shown(kMoneyTotal));
    if (newRank != oldRank) {
        m_rank = newRank;
        result.rankChanged = true;
    }
    return result;
}

float MoneyLedger::shown(int32_t category) const {
    if (isCategory(category)) return m_shown[category];
    float total = 0.0f;
    // Any category outside 0 to 5, negative ones included, gives this sum; penalties larger than
    // the earnings show 0.
    for (float amount : m_shown)
        total += amount;
    return total > 0.0f ? total : 0.0f;
}

float MoneyLedger::real(int32_t category) const {
    return isCategory(category) ? m_real[category] : 0.0f;
}

int32_t MoneyLedger::rankOf(float total) const {
    return m_config != nullptr ? m_config->moneyRank(total) : 0;
}

void MoneyLedger::clientLeft(float hearts) {
    if (hearts > 0.0f) {
        ++m_servedClients;
        // 2.3 hearts add 3.
        m_hearts += std::ceil(hearts);
    } else {
        ++m_lostClients;
    }
}

const ChainBonus* MoneyLedger::addChainStep(vyk::NameId key) {
    if (!(key == m_chainType)) {
        m_chainType = key;
        m_chainSize = 1;
        return nullptr;
    }
    ++m_chainSize;
    return m_config != nullptr ? m_config->findChainBonus(key) : nullptr;
}

void MoneyLedger::restoreAmount(int32_t category, int32_t amount) {
    if (!isCategory(category)) return;
    m_shown[category] = static_cast<float>(amount);
    m_real[category] = static_cast<float>(amount);
}

}  // namespace velmora
