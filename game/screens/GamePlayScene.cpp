/*
 * Runs the HUD scene over a playing level. It hosts the level's scene layer and mirrors the
 * level's money, goal rank and clock into texts, a progress bar and a clock sector. It turns money
 * messages into floating effects and coin bursts, queues award pop-ups, and opens the pause menu
 * or the result screen. Game messages reach it through the extended handler map, enabled by the
 * game-message category set in the constructor. The handlers share m_level (possibly empty),
 * m_levelFinished (so the end-of-level recording runs once) and m_awardQueue (shown one pop-up at
 * a time, and only while the HUD is the top scene).
 */
#include "game/screens/GamePlayScene.h"

#include <cmath>

#include "engine/audio/SoundManager.h"
#include "engine/content/ContentManager.h"
#include "engine/content/ContentType.h"
#include "engine/content/Dictionary.h"
#include "engine/content/Profile.h"
#include "engine/content/ProfileManager.h"
#include "engine/core/DeviceEvents.h"
#include "engine/core/EngineServices.h"
#include "engine/core/Logger.h"
#include "engine/core/Random.h"
#include "engine/core/TextHelpers.h"
#include "engine/device/Device.h"
#include "engine/device/TimerManager.h"
#include "engine/io/LinuxFileSystem.h"
#include "engine/platform/VirtualKeys.h"
#include "engine/scene/Animator.h"
#include "engine/scene/NodeState.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/scene/TextNode.h"
#include "engine/ui/ButtonNode.h"
#include "game/base/AppGlobals.h"
#include "game/base/ProfileKeys.h"
#include "game/base/SceneFaults.h"
#include "game/base/SceneLookup.h"
#include "game/base/SceneNavigation.h"
#include "game/base/SoundCues.h"
#include "game/level/AchievementReporter.h"
#include "game/level/GameLevelScene.h"
#include "game/level/LevelProgression.h"
#include "game/level/LevelSaveFile.h"
#include "game/level/LevelsConfiguration.h"
#include "game/level/UpgradeCatalogue.h"
#include "game/screens/AwardUnlockedScene.h"
#include "game/screens/LevelCompletedScene.h"
#include "game/screens/Tutorial.h"
#include "game/widgets/EllipseSectorNode.h"
#include "game/widgets/TwoSpritesProgressBarNode.h"

namespace velmora {

using namespace vyk;

namespace {

// The award the money total counts toward, in the order they are asked.
constexpr int32_t kMoneyAwards[] = {9, 10, 11};
// Award index reported with the value 1 for each swap bonus.
constexpr int32_t kSwapAward = 15;
// The debug money keys pay into the item boosts, as the level's score sheet expects.
constexpr int32_t kCheatMoneyCategory = kMoneyItemBoost;
// Per-axis tolerance for treating a new money effect as landing on an existing one.
constexpr float kSamePlace = 0.000001f;

// Empty when there is no device; the cheat save and load paths use it as their folder.
stringw userFolder() {
    CVYKDevice* device = appDevice();
    return device != nullptr ? device->getFileSystem()->getUserDataFolder() : stringw();
}

// Each axis is compared on its own, so points match only when all three coordinates differ by at
// most kSamePlace.
bool samePlace(const vector3d& a, const vector3d& b) {
    return std::fabs(a.x - b.x) <= kSamePlace && std::fabs(a.y - b.y) <= kSamePlace &&
           std::fabs(a.z - b.z) <= kSamePlace;
}

// Rounds half up, then clamps to the int32 range before the cast, since converting an out-of-range
// double is undefined behavior. The negated comparisons send NaN to INT32_MIN. Examples: 2.5 gives
// 3, and -2.5 gives -2.
int32_t roundedAmount(float value) {
    const double rounded = std::floor(static_cast<double>(value) + 0.5);
    if (!(rounded > -2147483648.0)) return INT32_MIN;
    if (!(rounded < 2147483647.0)) return INT32_MAX;
    return static_cast<int32_t>(rounded);
}

// Uses the same clamping as roundedAmount but truncates toward zero: 99.9 gives 99 and -0.7 gives
// 0.
int32_t truncatedAmount(float value) {
    const double cut = std::trunc(static_cast<double>(value));
    if (!(cut > -2147483648.0)) return INT32_MIN;
    if (!(cut < 2147483647.0)) return INT32_MAX;
    return static_cast<int32_t>(cut);
}

}  // namespace

VYK_DEFINE_NODE_CLASS(GGamePlayScene, kNodeTypeIdBaseScene, kNodeTypeIdSceneNode,
                      kNodeTypeIdControlNode)

GGamePlayScene::GGamePlayScene(const NameKey& key, BaseNode* parent, SceneManager* sceneManager)
    : GBaseSceneNode(key, parent, sceneManager) {
    // Without the game-message category, the money, rank, level and award messages in the handler
    // map would not reach this scene.
    setEventMask(getEventMask() | kEventCategoryGameMessage);
}

// Built once from the base map plus this class's rows and shared by all instances through the
// static.
const EventHandlerMap& GGamePlayScene::getEventHandlerMap() {
    static const EventHandlerMap handlers =
        extendEventHandlerMap(GBaseSceneNode::getEventHandlerMap(),
                              {
                                  eventHandlerRow<&GGamePlayScene::OnListItemPressed>(),
                                  eventHandlerRow<&GGamePlayScene::OnListItemHovered>(),
                                  eventHandlerRow<&GGamePlayScene::onLevelFinishedMessage>(),
                                  eventHandlerRow<&GGamePlayScene::onMoneyRankChanged>(),
                                  eventHandlerRow<&GGamePlayScene::onLevelClosed>(),
                                  eventHandlerRow<&GGamePlayScene::onMoneyChanged>(),
                                  eventHandlerRow<&GGamePlayScene::onDelayedMoneyCredited>(),
                                  eventHandlerRow<&GGamePlayScene::onMoneyEarned>(),
                                  eventHandlerRow<&GGamePlayScene::onAwardUnlocked>(),
                              });
    return handlers;
}

// Caches the HUD nodes. Money and Time are found under GameMenu, and their own children under
// them. The progress bar and the clock sector are kept only when they are of the expected kind.
bool GGamePlayScene::onLoaded() {
    const bool loaded = GBaseSceneNode::onLoaded();
    BaseNode* scene = childNamed(this, "Scene");
    m_darkFg = childNamed(scene, "DarkFg");
    m_popupsLayer = childNamed(scene, "PopupsLayer");
    m_gameMenu = childNamed(scene, "GameMenu");
    BaseNode* money = childNamed(m_gameMenu, "Money");
    BaseNode* time = childNamed(m_gameMenu, "Time");
    m_skipTutorialButton = childNamed(m_gameMenu, "SkipTutorialButton");
    BaseNode* bar = childNamed(m_gameMenu, "RankStarNode");
    m_rankBar = bar != nullptr && bar->isKindOf(kNodeTypeIdTwoSpritesProgressBarNode)
                    ? static_cast<GTwoSpritesProgressBarNode*>(bar)
                    : nullptr;
    m_moneyText = asTextNode(childNamed(money, "MoneyText"));
    m_goalLabel = asTextNode(childNamed(money, "GoalLabel"));
    m_goalText = asTextNode(childNamed(money, "GoalText"));
    m_levelText = asTextNode(childNamed(money, "LevelText"));
    m_timeClosedNode = childNamed(time, "TimeClosedNode");
    m_clockHand = childNamed(time, "Arrow");
    BaseNode* sector = childNamed(time, "Ellipse");
    m_timeSector = sector != nullptr && sector->isKindOf(kNodeTypeIdEllipseSectorNode)
                       ? static_cast<GEllipseSectorNode*>(sector)
                       : nullptr;
    return loaded;
}

// ---- money and goal texts ---------------------------------------------------------------------

stringw GGamePlayScene::moneyText(float value) {
    // Uses the services' thousands separator, or a space without services. The value is rounded
    // half up before its digits are grouped.
    const char16_t separator = services() != nullptr ? services()->getThousandsSeparator() : u' ';
    return getDictionary()->formatText(string("MoneyDollar"),
                                       formatIntGrouped(roundedAmount(value), separator), stringw(),
                                       stringw(), stringw());
}

stringw GGamePlayScene::levelText(int32_t settingIndex, int32_t levelIndex) {
    // A level number below 1 would make a negative remainder: the act's number stays 1 to 11.
    int32_t inAct = (levelIndex - 1) % kLevelsPerAct;
    if (inAct < 0) inAct += kLevelsPerAct;
    // The first part is the setting index as given; it is not derived from levelIndex the way the
    // briefing's act number is.
    stringw text = stringw::fromInt(settingIndex);
    text.appendChar(u'.');
    text.appendInt(inAct + 1);
    return text;
}

// One call updates the label key, the target text, the bar range and the menu's tree state for one
// goal stage.
void GGamePlayScene::setGoal(const char* label, float target, float barMin, const char* treeState) {
    if (m_goalLabel != nullptr) m_goalLabel->setText(stringw::concatChars(label, stringw()));
    if (m_goalText != nullptr) m_goalText->setText(moneyText(target));
    if (m_rankBar != nullptr) {
        // The bar refuses a maximum not above its minimum: the maximum goes first.
        m_rankBar->setMaxValue(target);
        m_rankBar->setMinValue(barMin);
    }
    if (m_gameMenu != nullptr) m_gameMenu->setTreeState(NameId(treeState));
}

// Runs only at the first opening. It starts at the bronze stage, with the bar running from 0 to
// TargetMoney.
void GGamePlayScene::setupHud() {
    LevelConfig* config = m_level ? m_level->getLevelConfig() : nullptr;
    if (config == nullptr) return;
    if (m_levelText != nullptr)
        m_levelText->setText(levelText(config->SettingIndex, config->LevelIndex));
    setGoal("%Game_Goal%", config->TargetMoney, 0.0f, "Bronze");
}

// OnTransitionIn also calls this with null, so the message is never read. The bar moves only when
// the money text exists. The text rounds while the award report truncates: 99.6 shows as 100 but
// reports 99.
bool GGamePlayScene::onMoneyChanged(GMoneyChangedMessage*) {
    if (!m_level || m_level->getLevelConfig() == nullptr) return true;
    const float total = m_level->getMoney(kMoneyTotal);
    if (m_moneyText != nullptr) {
        m_moneyText->setText(moneyText(total));
        if (m_rankBar != nullptr) m_rankBar->setValue(total);
    }
    const int32_t reported = truncatedAmount(total);
    // Each money award is asked with the same total; any whose report returns true is delivered.
    for (int32_t award : kMoneyAwards)
        reportAward(award, reported);
    return true;
}

// Ranks 0 to 2 pick the goal stage: after rank n, the next target shows and the previous target
// becomes the bar's minimum. Example: rank 1 shows TargetExpertMoney with the bar running from
// TargetMoney. Rank 3 changes no goal.
bool GGamePlayScene::onMoneyRankChanged(GMoneyRankChangedMessage* message) {
    LevelConfig* config = m_level ? m_level->getLevelConfig() : nullptr;
    const int32_t rank = message->getRank();
    if (config != nullptr) {
        if (rank == 0)
            setGoal("%Game_Goal%", config->TargetMoney, 0.0f, "Bronze");
        else if (rank == 1)
            setGoal("%Game_GoalExpert%", config->TargetExpertMoney, config->TargetMoney, "Silver");
        else if (rank == 2)
            setGoal("%Game_GoalMaster%", config->TargetMasterMoney, config->TargetExpertMoney,
                    "Gold");
    }
    // Ranks 1 to 3 each have a sound cue and a pop-up template. Any other rank leaves the cue
    // empty and returns before the pop-up.
    NameId cue;
    NameId popup;
    if (rank == 1) {
        cue = kCueGoal1;
        popup = NameId("GoalText");
    } else if (rank == 2) {
        cue = kCueGoal2;
        popup = NameId("ExpertText");
    } else if (rank == 3) {
        cue = kCueGoal3;
        popup = NameId("MasterText");
    }
    if (cue.isEmpty()) return true;
    playCue(cue);
    TemplateCollectionNode* templates = ownTemplates();
    BaseNode* prototype = templates != nullptr ? templates->findTemplate(popup) : nullptr;
    if (prototype != nullptr && m_popupsLayer != nullptr) {
        // The pop-up is cloned from the HUD's own templates into the pop-ups layer. The
        // self-destruct state makes it remove itself, as the money effects do.
        BaseNode* clone = prototype->clone(m_popupsLayer, getSceneManager());
        if (clone != nullptr) {
            clone->setPosition(vector3d(512.0f, 384.0f, 2000.0f));
            clone->setVisible(true);
            clone->setTreeState(getSelfDestructName());
        }
    }
    return true;
}

bool GGamePlayScene::onLevelClosed(GLevelClosedMessage*) {
    // While a tutorial runs the clock stays as it is: an introduction's level starts again after
    // it, and the level's own tutorial closes the clock when it ends.
    if (!hasTutorials()) showClockClosed();
    return true;
}

// A rotation of 0 and both sector angles at 360 form the closed pose. updateClock stops once the
// level reports closed, so this pose stays.
void GGamePlayScene::showClockClosed() {
    if (m_timeClosedNode != nullptr) m_timeClosedNode->setState(NameId("Closed"));
    if (m_clockHand != nullptr) m_clockHand->setRotation(vector3d(0.0f, 0.0f, 0.0f));
    if (m_timeSector != nullptr) {
        m_timeSector->setAngle1(360);
        m_timeSector->setAngle2(360);
    }
}

// The message's content is unused; it only puts the menu into its Shine tree state.
bool GGamePlayScene::onDelayedMoneyCredited(GDelayedMoneyAddedMessage*) {
    if (m_gameMenu != nullptr) m_gameMenu->setTreeState(NameId("Shine"));
    return true;
}

// The fraction x is the closing boost plus the elapsed time, divided by LevelTime * 1000, capped
// at 1. Example: LevelTime 120 with 30000 spent gives x = 0.25, so the hand turns 90 degrees and
// the sector starts at 90. A LevelTime of 0 or less keeps x at 0.
void GGamePlayScene::updateClock() {
    LevelConfig* config = m_level ? m_level->getLevelConfig() : nullptr;
    if (!m_level || m_level->wasClosed()) return;
    double x = 0.0;
    const int32_t levelTime = config != nullptr ? config->LevelTime : 0;
    if (levelTime > 0) {
        const double spent = static_cast<double>(m_level->getClosingBoost()) +
                             static_cast<double>(m_level->getElapsedTime());
        x = spent / (static_cast<double>(levelTime) * 1000.0);
        if (x > 1.0) x = 1.0;
    }
    const double degrees = x * 360.0;
    if (m_clockHand != nullptr)
        m_clockHand->setRotation(vector3d(0.0f, 0.0f, static_cast<float>(degrees)));
    if (m_timeSector != nullptr) {
        // The start angle is truncated, so 89.9 degrees gives 89.
        m_timeSector->setAngle1(static_cast<int32_t>(degrees));
        m_timeSector->setAngle2(360);
    }
}

// ---- money effects ----------------------------------------------------------------------------

TemplateCollectionNode* GGamePlayScene::ownTemplates() const {
    // Before it is shown (when the level tutorial is made) the HUD has no manager yet; it is
    // always shown on the main one.
    SceneManager* manager = getSceneManager();
    if (manager == nullptr && services() != nullptr) manager = services()->getMainSceneManager();
    return manager != nullptr ? manager->getTemplateCollection() : nullptr;
}

// Level effects come from the level manager's templates, falling back to the services' level
// manager when there is no level or the level has none.
TemplateCollectionNode* GGamePlayScene::levelTemplates() const {
    SceneManager* manager = m_level ? m_level->getSceneManager() : nullptr;
    if (manager == nullptr && services() != nullptr) manager = services()->getLevelSceneManager();
    return manager != nullptr ? manager->getTemplateCollection() : nullptr;
}

// Turns one money event into a floating effect and credits the ledger. Swap money is centred in
// the effects holder and reports the swap award. Other money landing where an effect already sits
// is first offered to the level as a timed effect delayed by kPushedEffectDelayMs. If the level
// accepts, the existing effect slides left and this message is dealt with later; otherwise a new
// effect is shown sliding right.
bool GGamePlayScene::onMoneyEarned(GMoneyEarnedMessage* message) {
    BaseNode* holder = m_level ? m_level->getEffectsHolder() : nullptr;
    if (holder == nullptr) return true;
    vector3d position = message->getPosition();
    position.z = 0.0f;
    const int32_t category = message->getMoneyCategory();
    const float amount = message->getAmount();
    bool pushed = false;
    if (category == kMoneySwap) {
        const vector3d bounds = holder->getBounds();
        position = vector3d(bounds.x * 0.5f, bounds.y * 0.5f, bounds.z * 0.5f);
        reportAward(kSwapAward, 1);
    } else {
        BaseNode* found = nullptr;
        for (BaseNode* child : holder->getChildren()) {
            if (samePlace(child->getPosition(), position)) {
                found = child;
                break;
            }
        }
        if (found != nullptr) {
            if (m_level->addTimedEffect(message, kPushedEffectDelayMs)) {
                setEffectSlide(found, true, true);
                return true;
            }
            pushed = true;
        }
    }

    // Swap, chain and colour-match money each have a template; every other category uses
    // MoneyEffect. Only the swap text comes from the HUD's templates.
    const char* name = category == kMoneySwap          ? "SwapText"
                       : category == kMoneyChain       ? "ChainEffect"
                       : category == kMoneyColourMatch ? "CMEffect"
                                                       : "MoneyEffect";
    TemplateCollectionNode* templates = category == kMoneySwap ? ownTemplates() : levelTemplates();
    BaseNode* prototype = templates != nullptr ? templates->findTemplate(NameId(name)) : nullptr;
    BaseNode* effect =
        prototype != nullptr ? prototype->clone(holder, m_level->getSceneManager()) : nullptr;
    // Without an effect the money is still credited at once, so a missing template never loses the
    // amount.
    if (effect == nullptr) {
        m_level->getMoneyLedger().creditShown(category, amount, 0);
        return true;
    }
    effect->setPosition(position);
    effect->setVisible(true);
    BaseNode* effectHolder = effect->findChild(getHolderName(), 1);
    if (TextNode* text = asTextNode(childNamed(effectHolder, "Text")))
        text->setText(message->getLabel());
    if (TextNode* money = asTextNode(childNamed(effectHolder, "Money"))) {
        const int32_t shown = roundedAmount(amount);
        // Rounded amounts of 1 or more get a "+ " prefix; 0.4 rounds to 0 and gets none.
        stringw value = shown >= 1 ? stringw(u"+ ") : stringw();
        value.append(getDictionary()->formatText(string("MoneyDollar"), stringw::fromInt(shown),
                                                 stringw(), stringw(), stringw()));
        money->setText(value);
    }
    effect->setTreeState(getSelfDestructName());
    setEffectSlide(effect, pushed, false);

    TemplateCollectionNode* own = ownTemplates();
    // Coins come only for positive amounts, and only when the HUD's template and the pop-ups layer
    // exist. With coins the credit is delayed by kSpawnerCreditDelayMs; otherwise it is credited
    // at once.
    BaseNode* spawner = amount > 0.0f && own != nullptr && m_popupsLayer != nullptr
                            ? own->findTemplate(NameId("MoneySpawnerEffect"))
                            : nullptr;
    BaseNode* coins =
        spawner != nullptr ? spawner->clone(m_popupsLayer, getSceneManager()) : nullptr;
    if (coins != nullptr) {
        // The coins run on the level's clock: they stop while the level is paused.
        coins->setOwner(m_level->getSceneManager(), m_level.get());
        coins->setVisible(true);
        CRandom* random = getEngineServices()->getRandom();
        // Each coin burst is moved by up to 5 on x and y; without a random source it sits exactly
        // on the effect.
        const float dx = random != nullptr ? random->randMwcFloatRange(-5.0f, 5.0f) : 0.0f;
        const float dy = random != nullptr ? random->randMwcFloatRange(-5.0f, 5.0f) : 0.0f;
        coins->setPosition(position + vector3d(dx, dy, 0.0f));
        coins->setTreeState(getSelfDestructName());
        m_level->getMoneyLedger().creditShown(category, amount, kSpawnerCreditDelayMs);
    } else {
        m_level->getMoneyLedger().creditShown(category, amount, 0);
    }

    // Chain and colour-match money play no cue here.
    if (category == kMoneyService)
        playCue(kCueCheckout);
    else if (category == kMoneySwap)
        playCue(kCueBonusSwap);
    else if (category == kMoneyPenalty || category == kMoneyItemBoost)
        playCue(kCueMoney);
    return true;
}

// Only the animators named left and right in the holder's self-destruct state are touched. Left
// runs for an existing effect being pushed (pushed and first), right for a new effect placed
// beside one (pushed, not first). Any other combination stops both.
void GGamePlayScene::setEffectSlide(BaseNode* effect, bool pushed, bool first) {
    BaseNode* holder = effect != nullptr ? effect->findChild(getHolderName(), 1) : nullptr;
    NodeState* state = holder != nullptr ? holder->findState(getSelfDestructName()) : nullptr;
    if (state == nullptr) return;
    SceneNode* scene = effect->getScene();
    CTimerManager* timer = scene != nullptr ? scene->getTimerManager() : nullptr;
    for (uint32_t i = 0; i < state->getAnimatorCount(); ++i) {
        CAnimator* animator = state->getAnimator(i);
        bool run = false;
        if (animator->getName() == getLeftName())
            run = pushed && first;
        else if (animator->getName() == getRightName())
            run = pushed && !first;
        else
            continue;
        if (run) {
            animator->start(timer);
        } else {
            // Reported as ended, so the state does not wait for a slide that never runs and the
            // effect still removes itself.
            animator->stop(false, true);
            animator->reset(0.0f, true);
        }
    }
}

// ---- awards -----------------------------------------------------------------------------------

IAchievementReporter* GGamePlayScene::awards() const {
    // The level's reporter comes first; the services' reporter is used when there is no level or
    // the level has none.
    if (m_level && m_level->getAchievementReporter() != nullptr)
        return m_level->getAchievementReporter();
    return services() != nullptr ? services()->getAchievementReporter() : nullptr;
}

// Delivers the award only when report returns true for this value.
void GGamePlayScene::reportAward(int32_t index, int32_t value) {
    IAchievementReporter* tracker = awards();
    if (tracker != nullptr && tracker->report(index, value)) deliverAward(index);
}

// The award travels as a message: this scene's handler map takes it through onAwardUnlocked, and
// the message goes to the parent only if onEvent does not handle it here.
void GGamePlayScene::deliverAward(int32_t index) {
    const RefPtr<CEvent> message = RefPtr<CEvent>::adopt(new GAwardUnlockedMessage(index));
    if (!onEvent(message.get())) passToParent(kDispatchOwnThenParent, message.get());
}

// Queues the award, tries to show it, and saves the reporter's progress to the profiles on every
// unlock.
bool GGamePlayScene::onAwardUnlocked(GAwardUnlockedMessage* message) {
    m_awardQueue.push_back(message->getAward());
    showNextAward();
    if (IAchievementReporter* tracker = awards()) tracker->save(appProfiles());
    return true;
}

// Loads through the content manager that owns this scene's name key, or else the services' one. A
// loaded object that is not a scene node is dropped here. A scene comes back with the load's
// reference, which every caller here adopts.
SceneNode* GGamePlayScene::loadScene(const char16_t* file) const {
    CContentManager* content = getNameKey().getOwner();
    if (content == nullptr && services() != nullptr) content = services()->getContentManager();
    if (content == nullptr) return nullptr;
    ContentObject* loaded = content->load(kContentTypeSceneNode, stringw(file), false);
    if (loaded == nullptr) return nullptr;
    SceneNode* scene = kindCast<SceneNode>(dynamic_cast<BaseNode*>(loaded));
    if (scene == nullptr) loaded->drop();
    return scene;
}

// Returns true when a pop-up was shown, or when awards wait while another scene is on top, so
// callers hold back the result screen. Returns false when the queue is empty or the pop-up cannot
// be loaded or shown. Each call shows at most one award.
bool GGamePlayScene::showNextAward() {
    if (m_awardQueue.empty()) return false;
    if (!isTopScene()) return true;
    const int32_t award = m_awardQueue[0];
    m_awardQueue.erase(0);
    SceneNode* popup = loadScene(kAwardScene);
    if (popup == nullptr) return false;
    // The RefPtr takes the load's reference and releases it on every return path below.
    const RefPtr<SceneNode> held = RefPtr<SceneNode>::adopt(popup);
    if (!popup->isKindOf(kNodeTypeIdAwardUnlockedScene)) return false;
    static_cast<GAwardUnlockedScene*>(popup)->showAward(award);
    return showScene(popup, true, SceneManager::getNavFromState(), SceneManager::getNavToState());
}

// ---- level end --------------------------------------------------------------------------------

bool GGamePlayScene::onLevelFinishedMessage(GLevelFinishedMessage* message) {
    onLevelFinished(message->isSuccess());
    return true;
}

// m_levelFinished makes the recording run once, although both the level's message and the End
// cheat call this. Awards come from recordLevelSuccess only on success with a configuration, a
// reporter and a current profile. Queued awards then go first; the result screen opens only when
// none is shown and the HUD is on top, and OnUpdate retries it each frame.
void GGamePlayScene::onLevelFinished(bool success) {
    if (!m_levelFinished) {
        m_levelFinished = true;
        CProfileManager* profiles = appProfiles();
        IAchievementReporter* tracker = awards();
        if (success && m_level && m_level->getLevelConfig() != nullptr && tracker != nullptr &&
            profiles != nullptr && profiles->getCurrentProfile() != nullptr) {
            LevelResult result;
            result.levelIndex = m_level->getLevelConfig()->LevelIndex;
            result.totalMoney = m_level->getMoney(kMoneyTotal);
            result.penaltyMoney = m_level->getMoney(kMoneyPenalty);
            result.elapsedTime = m_level->getElapsedTime();
            result.hearts = m_level->getHearts();
            result.lostClients = m_level->getLostClients();
            result.moneyRank = m_level->getMoneyRank();
            for (int32_t award : recordLevelSuccess(profiles, result, *tracker))
                deliverAward(award);
        }
    }
    if (showNextAward()) return;
    if (isTopScene()) showLevelCompleted();
}

// Hands the level to the result screen before showing it. The won cue needs a money rank above 0;
// otherwise the lost cue plays.
bool GGamePlayScene::showLevelCompleted() {
    SceneNode* screen = loadScene(kLevelCompletedScene);
    if (screen == nullptr) return false;
    const RefPtr<SceneNode> held = RefPtr<SceneNode>::adopt(screen);
    if (!screen->isKindOf(kNodeTypeIdLevelCompletedScene)) return false;
    static_cast<GLevelCompletedScene*>(screen)->setLevelScene(m_level.get());
    const bool shown =
        showScene(screen, true, SceneManager::getNavFromState(), SceneManager::getNavToState());
    if (shown) playCue(m_level && m_level->getMoneyRank() > 0 ? kCueLevelWon : kCueLevelLost);
    return shown;
}

// ---- transitions and input ----------------------------------------------------------------------

bool GGamePlayScene::isTopScene() const {
    // True only when this HUD is its manager's current scene; award pop-ups and the result screen
    // are shown only then.
    SceneManager* manager = getSceneManager();
    return manager != nullptr && manager->getCurrentScene() == this;
}

SceneNode* GGamePlayScene::openOver(const char16_t* file) {
    return openScene(stringw(file), true, SceneManager::getNavFromState(),
                     SceneManager::getNavToState());
}

// The pop-up has to have a BackButton; without one it is not shown and null is returned.
SceneNode* GGamePlayScene::openPopup(const char16_t* file, const char* skipped) {
    SceneNode* popup = loadScene(file);
    if (popup == nullptr) {
        tellSceneNotOpened(stringw(file), skipped);
        return nullptr;
    }
    const RefPtr<SceneNode> held = RefPtr<SceneNode>::adopt(popup);
    if (findRequiredButton(popup, stringw(file),
                           {"BackButton", "the pop-up", "to close it", "it is not shown"}) ==
        nullptr)
        return nullptr;
    const bool shown =
        showScene(popup, true, SceneManager::getNavFromState(), SceneManager::getNavToState());
    return shown ? popup : nullptr;
}

void GGamePlayScene::showInGameMenu() {
    openOver(kInGameMenuScene);
}

// Unlike showInGameMenu, this loads the menu first, so a failed load can fall back to leaving the
// level.
void GGamePlayScene::openMenuOrLeave() {
    SceneNode* menu = loadScene(kInGameMenuScene);
    if (menu == nullptr) {
        // The menu is the only way out of a level before its end: the map stands in for it.
        tellSceneNotOpened(stringw(kInGameMenuScene), "Escape leaves the level for the map", true);
        closeToMapOrMenu(this, NameId("None"));
        return;
    }
    const RefPtr<SceneNode> held = RefPtr<SceneNode>::adopt(menu);
    showScene(menu, true, SceneManager::getNavFromState(), SceneManager::getNavToState());
}

// Purchases are read under the key prefix Level followed by LevelIndex, for example Level7, for
// the current player, then applied to the level as upgrades.
void GGamePlayScene::applyPurchases() {
    if (!m_level || !m_catalogue) return;
    LevelConfig* config = m_level->getLevelConfig();
    if (config == nullptr) return;
    string prefix("Level");
    prefix.appendInt(config->LevelIndex);
    m_catalogue->loadPurchases(config->LevelIndex, prefix, currentPlayer());
    m_level->applyUpgrades(m_catalogue.get(), false);
}

bool GGamePlayScene::cheatsOn() const {
    // Cheats need both the compiled-in switch and the runtime flag.
    return kCheatsBuilt && g_cheatsEnabled;
}

// Handles three cases: the base handler takes the event; this HUD gets covered (it is the
// from-scene); or this HUD is opened or uncovered (it is the to-scene). When covered, the level
// pauses and its timers stop, and false lets other handlers see the transition too.
bool GGamePlayScene::OnTransitionIn(CEventSceneTransitionIn* event) {
    if (GBaseSceneNode::OnTransitionIn(event)) return true;
    if (event->getFromScene() == this) {
        if (m_level) {
            // The scene over the HUD takes the button's release: nobody stays carried.
            m_level->cancelDrag();
            m_level->setPaused(true);
            if (CTimerManager* timer = m_level->getTimerManager()) timer->setEnabled(false);
        }
        return false;
    }
    if (event->getToScene() != this) return false;

    CSoundManager* sounds = appSounds();
    // Group 2 is muted while the music starts and the level is joined, then restored to its
    // earlier volume and unpaused at the end.
    const float effectsVolume = sounds != nullptr ? sounds->getGroupVolume(2) : 0.0f;
    if (sounds != nullptr) sounds->setGroupVolume(0.0f, 2);
    LevelConfig* config = m_level ? m_level->getLevelConfig() : nullptr;
    m_musicCue = getLevelMusicCue(config != nullptr ? config->SettingIndex : 0);
    if (sounds != nullptr) sounds->play(m_musicCue, true, 0);

    // The flag marks the first opening: only then is the level layer inserted, the purchases
    // applied and the HUD set up. Later uncoverings only resume.
    if (event->getFlag()) {
        BaseNode* scene = childNamed(this, "Scene");
        SceneManager* levelLayer =
            services() != nullptr ? services()->getLevelSceneManager() : nullptr;
        if (scene != nullptr && levelLayer != nullptr) {
            // Hung into the HUD, the layer's tree takes the HUD's owners: the level gets its
            // own back.
            scene->insertChildAfter(levelLayer, nullptr);
            if (m_level) {
                m_level->setOwner(levelLayer, m_level.get());
                m_level->setPaused(true);
                m_level->setInputMode(0);
                applyPurchases();
                m_level->updateDancePadsLayout();
                CProfile* player = currentPlayer();
                // The flag is cleared before the read, so the load runs once for one request.
                if (cheatsOn() && player != nullptr && player->getBool(kCheatLoadAfterRestartKey)) {
                    player->setBool(kCheatLoadAfterRestartKey, false);
                    readLevelSaveAtStart(*m_level, true, userFolder());
                }
            }
        }
        setupHud();
    }

    if (sounds != nullptr) {
        sounds->setGroupVolume(effectsVolume, 2);
        sounds->pauseGroup(false, 2);
    }
    // Every entry ends unpaused with the timers on, undoing the pause applied when covered.
    // onMoneyChanged(nullptr) then refreshes the money text and bar.
    if (m_level) {
        m_level->setPaused(false);
        if (CTimerManager* timer = m_level->getTimerManager()) timer->setEnabled(true);
    }
    onMoneyChanged(nullptr);
    return true;
}

// Losing focus while the HUD is on top and focused opens the pause menu; regaining focus does
// nothing here.
bool GGamePlayScene::OnAppFocusChanged(CEventWindowActivated* event) {
    if (GBaseSceneNode::OnAppFocusChanged(event)) return true;
    if (event->isActive() || !isTopScene() || !isFocused()) return false;
    showInGameMenu();
    // The inactive application draws no frames: one frame shows the menu.
    if (services() != nullptr) services()->renderFrame();
    return false;
}

// The skip button is handled but still returns false, so the press goes on to other handlers.
bool GGamePlayScene::OnButtonPressed(CEventNodeControlSignal* event) {
    if (GBaseSceneNode::OnButtonPressed(event)) return true;
    BaseNode* sender = event->getSender();
    if (isNamed(sender, "MenuButton")) {
        openMenuOrLeave();
        return true;
    }
    if (isNamed(sender, "SkipTutorialButton")) {
        stopTutorial(true);
        // Saved at once: a player who quits before the level ends must not see them again.
        if (CProfile* player = currentPlayer()) {
            player->setBool(kShowTutorialOnKey, false);
            player->save();
        }
    }
    return false;
}

bool GGamePlayScene::OnNodeHovered(CEventNodeHoverEnterNotify* event) {
    if (GBaseSceneNode::OnNodeHovered(event)) return true;
    // Hovering the upgrade button counts as taken; every other hover goes on.
    return isNamed(event->getTo(), "UpgradeButton");
}

// Both list handlers are rows in the handler map and return false, taking no list event.
bool GGamePlayScene::OnListItemPressed(CEventNodeListItemPressed*) {
    return false;
}

bool GGamePlayScene::OnListItemHovered(CEventNodeListItemHovered*) {
    return false;
}

bool GGamePlayScene::OnBackKey(CEventKeyUp* event) {
    if (GBaseSceneNode::OnBackKey(event)) return true;
    if (event->getVirtualKey() == kVkEscape) {
        openMenuOrLeave();
        return true;
    }
    // Keys other than Escape reach the cheat keys when cheats are on, and still return false.
    if (cheatsOn()) onCheatKey(event);
    return false;
}

// Cheat keys: the add key gives 1000, E moves money just past a goal, End finishes the level,
// Ctrl+S writes a save, Ctrl+L requests a load and restarts, and Shift+R rebuilds the level in
// place.
void GGamePlayScene::onCheatKey(CEventKeyUp* event) {
    if (!m_level) return;
    LevelConfig* config = m_level->getLevelConfig();
    const int32_t key = event->getVirtualKey();
    const vector3d nowhere;
    if (key == kVkAdd) {
        m_level->addMoney(1000.0f, kCheatMoneyCategory, nowhere, stringw());
    } else if (key == 'E' && config != nullptr) {
        const float total = m_level->getMoney(kMoneyTotal);
        float add = 0.0f;
        // Ctrl+Shift+E puts the total 1 past TargetMoney when below it, or 1 below it when above
        // the expert target. Shift+E goes 1 past the expert target, and plain E 1 past the master
        // target. Example: target 500 and total 200 give add 301, so the total becomes 501. When
        // no case applies, 0 is added.
        if (event->isShift() && event->isControl()) {
            if (total < config->TargetMoney)
                add = config->TargetMoney - total + 1.0f;
            else if (total > config->TargetExpertMoney)
                add = config->TargetMoney - total - 1.0f;
        } else if (event->isShift()) {
            if (total < config->TargetExpertMoney) add = config->TargetExpertMoney - total + 1.0f;
        } else if (total < config->TargetMasterMoney) {
            add = config->TargetMasterMoney - total + 1.0f;
        }
        m_level->addMoney(add, kCheatMoneyCategory, nowhere, stringw());
    } else if (key == kVkEnd) {
        onLevelFinished(true);
    } else if (key == 'S' && event->isControl()) {
        writeLevelSave(*m_level, userFolder());
    } else if (key == 'L' && event->isControl()) {
        // The flag is read by OnTransitionIn on the HUD's next first opening.
        if (CProfile* player = currentPlayer()) player->setBool(kCheatLoadAfterRestartKey, true);
        closeToSceneOfType(kNodeTypeIdLoadingLevelScene, SceneManager::getNavBackFromState(),
                           SceneManager::getNavBackToState());
    } else if (key == 'R' && event->isShift() && config != nullptr) {
        // Follows the same order as a first opening: queue, reset, input mode, purchases, then the
        // pads' layout.
        m_level->createQueueClients(config->Queue, levelTemplates());
        m_level->resetLevel(false);
        m_level->setInputMode(0);
        applyPurchases();
        m_level->updateDancePadsLayout();
        // As the menu's restart lets the rebuilt queue in: a running tutorial starts over and
        // lets it in by its own hints, otherwise it comes in at once.
        if (m_tutorialStarted && hasTutorials() && m_level->isTutorialMode()) {
            m_tutorials[0]->end();
            runCurrentTutorial();
        } else {
            letClientsIn();
        }
    }
}

// Per frame: a pending restart begins once its fade ends, then the clock and the tutorial update,
// then the awards or the result screen.
bool GGamePlayScene::OnUpdate(int32_t elapsed) {
    GBaseSceneNode::OnUpdate(elapsed);
    if (m_restartPending && restartFadeEnded()) beginLevel();
    updateClock();
    updateTutorial(elapsed);
    // The result screen waits for the level's end to have been handled here, not only posted:
    // the level's message reaches the HUD a frame later, and the awards of the end (the last
    // level's among them) are queued only then; a screen shown before would hide them for good.
    // The cheats' End handles it at once.
    if (!showNextAward() && m_level && m_levelFinished && isTopScene()) showLevelCompleted();
    return true;
}

}  // namespace velmora
