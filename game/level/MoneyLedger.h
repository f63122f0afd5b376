#pragma once

#include <cstdint>

#include "engine/core/Array.h"
#include "engine/core/NameRegistry.h"
#include "engine/core/String.h"

namespace velmora {

struct ChainBonus;
class LevelConfig;

// What an amount of the level's money was earned (or lost) by; the index of its category in
// the shown and the real money, in the money-earned message and in the save file.
enum MoneyCategory : int32_t {
    kMoneyService = 0,      // the client's payment at the check-out
    kMoneyColourMatch = 1,  // a client served at a place of its own colour
    kMoneyChain = 2,        // a chain of served resources
    kMoneySwap = 3,         // two clients swapped between places
    kMoneyPenalty = 4,      // recycled resources (negative amounts)
    kMoneyItemBoost = 5,    // boosts of served items, and the HUD's debug money keys
};
inline constexpr int32_t kMoneyCategoryCount = 6;
// The category getMoney takes for the total of all six.
inline constexpr int32_t kMoneyTotal = kMoneyCategoryCount;
// A label without text: the HUD still shows the amount flying to the purse before it credits
// it (an empty label credits at once, unseen).
inline constexpr const char16_t* kMoneyEffectOnly = u" ";

// The score of one level: the real money per category and the shown money that runs after it,
// amounts waiting to be credited, the goal rank of the shown total, the served and lost clients
// with the hearts they took home, and the running chain of served resources. It holds no scene:
// the level tells its HUD what changed from what these operations return.
class MoneyLedger {
public:
    // How a call of earn ended.
    enum class Earned { Refused, Credited, ToShow };
    // What a step of the shown money's catch-up did.
    struct CatchUp {
        bool moved = false;
        bool rankChanged = false;
    };

    // The level's money goals, which ranks are measured against, and its chain bonuses (null:
    // every total ranks 0 and no chain pays). Not held: the level holds its configuration.
    void setLevelConfig(const LevelConfig* config) { m_config = config; }
    // A level starts or starts again: no money, no clients counted, no chain, rank 0. Amounts
    // still waiting stay queued, as the level's reset has always left them.
    void reset();

    // ---- money ---------------------------------------------------------------------------------

    // An amount of 0, one that is not finite or one of an unknown category is refused. Without
    // a label the amount, truncated toward zero, is credited at once; with one it is to be shown
    // (the HUD credits it through creditShown once its effect has flown).
    Earned earn(float amount, int32_t category, const vyk::stringw& label);
    // Credited at once with a delay of 0 or less, else when the delay has run out.
    void addDelayed(int32_t category, int32_t amount, int32_t delayMs);
    // The HUD's part for a shown amount: truncated toward zero (held within int) and credited
    // after delayMs.
    void creditShown(int32_t category, float amount, int32_t delayMs);
    // Counts the waiting amounts down by elapsed ms and credits those whose delay fell below 0
    // (an entry taken out is replaced by the last, which is examined next). Returns how many.
    int32_t creditDue(int32_t elapsed);
    bool hasDelayed() const { return !m_delayed.empty(); }
    // Moves every shown amount toward its real amount by at most 400 a second.
    CatchUp catchUp(int32_t elapsed);

    // The shown amount of a category; kMoneyTotal and above: the sum, not below 0.
    float shown(int32_t category) const;
    float real(int32_t category) const;
    // The goal rank of a total (see LevelConfig::moneyRank).
    int32_t rankOf(float total) const;
    // The rank of the shown total as the catch-up last found it.
    int32_t rank() const { return m_rank; }

    // ---- clients and chains --------------------------------------------------------------------

    // A client leaves: with hearts above 0 it is served and adds them rounded up, else lost.
    void clientLeft(float hearts);
    int32_t servedClients() const { return m_servedClients; }
    int32_t lostClients() const { return m_lostClients; }
    float hearts() const { return m_hearts; }

    // A served resource of chain key `key`: a new key starts a chain of 1 and pays nothing; the
    // same key again lengthens it and returns the level's bonus for the key (null without one).
    const ChainBonus* addChainStep(vyk::NameId key);
    vyk::NameId chainType() const { return m_chainType; }
    int32_t chainSize() const { return m_chainSize; }

    // ---- a saved level -------------------------------------------------------------------------

    // The saved amount is both shown and real, so the catch-up has nothing to move.
    void restoreAmount(int32_t category, int32_t amount);
    void restoreServed(int32_t served) { m_servedClients = served; }
    void restoreLost(int32_t lost) { m_lostClients = lost; }
    void restoreHearts(float hearts) { m_hearts = hearts; }
    void restoreChainType(vyk::NameId type) { m_chainType = type; }
    void restoreChainSize(int32_t size) { m_chainSize = size; }

private:
    struct Delayed {
        int32_t category = 0;
        int32_t amount = 0;
        int32_t delayMs = 0;
    };

    static bool isCategory(int32_t category) {
        return category >= 0 && category < kMoneyCategoryCount;
    }

    const LevelConfig* m_config = nullptr;
    float m_shown[kMoneyCategoryCount] = {};
    float m_real[kMoneyCategoryCount] = {};
    vyk::array<Delayed> m_delayed;
    int32_t m_rank = 0;
    int32_t m_servedClients = 0;
    int32_t m_lostClients = 0;
    float m_hearts = 0.0f;
    vyk::NameId m_chainType;
    int32_t m_chainSize = 0;
};

}  // namespace velmora
