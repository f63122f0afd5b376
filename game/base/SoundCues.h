#pragma once

#include <cstdint>
#include <span>

#include "engine/core/NameRegistry.h"

namespace velmora {

// The game's sound cues. Code plays cues, never files: the sound pack says which sound, group
// and volume stand behind each name. All are interned when the program starts, in this order.
extern const vyk::NameId kCueMenuMusic;
extern const vyk::NameId kCueMapMusic;
extern const vyk::NameId kCueMapAmbient;
extern const vyk::NameId kCueMapCarLR;
extern const vyk::NameId kCueMapCarRL;
extern const vyk::NameId kCueMapPlain;
extern const vyk::NameId kCueMapSkuter;
extern const vyk::NameId kCueComicsMusic;
extern const vyk::NameId kCueComicsText;
extern const vyk::NameId kCueComicsCall;
extern const vyk::NameId kCueButtonMissed;
extern const vyk::NameId kCueButtonClick;
extern const vyk::NameId kCueButtonOver;
extern const vyk::NameId kCueSoundVolumeChange;
extern const vyk::NameId kCueNewClientWindow;
extern const vyk::NameId kCueObjectivesWindow;
extern const vyk::NameId kCueLevelWon;
extern const vyk::NameId kCueLevelLost;
extern const vyk::NameId kCueTutorialWindow;
extern const vyk::NameId kCueShopCantBought;
extern const vyk::NameId kCueShopBought;
extern const vyk::NameId kCueDayStarted;
extern const vyk::NameId kCueDayOver;
extern const vyk::NameId kCueNewClient;
extern const vyk::NameId kCueClientSadM;
extern const vyk::NameId kCueClientSadW;
extern const vyk::NameId kCueClientAngryM;
extern const vyk::NameId kCueClientAngryW;
extern const vyk::NameId kCueClientGoneAngryM;
extern const vyk::NameId kCueClientGoneAngryW;
extern const vyk::NameId kCueClientHappyM;
extern const vyk::NameId kCueClientHappyW;
extern const vyk::NameId kCueClientHeartPlus;
extern const vyk::NameId kCueClientHeartMinus;
extern const vyk::NameId kCueClientMassage;
extern const vyk::NameId kCueClientFitness;
extern const vyk::NameId kCueClientDance;
extern const vyk::NameId kCueClientClick;
extern const vyk::NameId kCueClientOverM;
extern const vyk::NameId kCueClientOverW;
extern const vyk::NameId kCueClientDrop;
extern const vyk::NameId kCueLocationClick;
extern const vyk::NameId kCueItemTaken;
extern const vyk::NameId kCueFitnessIdle;
extern const vyk::NameId kCueMassageIdle;
extern const vyk::NameId kCueDrinkMachineRecharging;
extern const vyk::NameId kCueDrinkMachineRecharged;
extern const vyk::NameId kCueEnergyDrinkMachineRecharging;
extern const vyk::NameId kCueEnergyDrinkMachineRecharged;
extern const vyk::NameId kCueSandwichMachineMachineRecharging;
extern const vyk::NameId kCueSandwichMachineMachineRecharged;
extern const vyk::NameId kCueTowelMachineRecharging;
extern const vyk::NameId kCueTowelMachineRecharged;
extern const vyk::NameId kCueQueueBoxRecharged;
extern const vyk::NameId kCueQueueBoxAction;
extern const vyk::NameId kCueServeSpeedUpRecharged;
extern const vyk::NameId kCueServeSpeedUpAction;
extern const vyk::NameId kCueBoomboxClicked;
extern const vyk::NameId kCueBoomboxAction;
extern const vyk::NameId kCueBoomboxEmpty;
extern const vyk::NameId kCueSuperPadButtonClicked;
extern const vyk::NameId kCueSuperPadDance;
extern const vyk::NameId kCueSuperPadFail;
extern const vyk::NameId kCueTrash;
extern const vyk::NameId kCueCheckout;
extern const vyk::NameId kCueMoney;
extern const vyk::NameId kCueMoney2;
extern const vyk::NameId kCueBonusChain;
extern const vyk::NameId kCueBonusColor1;
extern const vyk::NameId kCueBonusColor2;
extern const vyk::NameId kCueBonusColor3;
extern const vyk::NameId kCueBonusColor4;
extern const vyk::NameId kCueBonusSwap;
extern const vyk::NameId kCueCwalkAction;
extern const vyk::NameId kCueStreetDancerAction;
extern const vyk::NameId kCueHipHopAction;
extern const vyk::NameId kCueWaverAction;
extern const vyk::NameId kCueTecktonikAction;
extern const vyk::NameId kCueClubBefore;
extern const vyk::NameId kCueClubAction;
extern const vyk::NameId kCueUrbanDancerAction;
extern const vyk::NameId kCueGoal1;
extern const vyk::NameId kCueGoal2;
extern const vyk::NameId kCueGoal3;
extern const vyk::NameId kCueGoal4;
extern const vyk::NameId kCueAchievementUnlocked;
extern const vyk::NameId kCueHeroLocationsQueueBroken;
extern const vyk::NameId kCueHeroServingStarted;
extern const vyk::NameId kCueHeroSteps;

// The 89 cue texts in their fixed order.
std::span<const char* const> getSoundCueTexts();

// The level music cue of a club setting: "GameMusicSetting" followed by the setting index.
vyk::NameId getLevelMusicCue(int32_t settingIndex);

// Node and state names several screens share, interned on first use.
vyk::NameId getHolderName();
vyk::NameId getLeftName();
vyk::NameId getRightName();
vyk::NameId getSelfDestructName();
vyk::NameId getNoneName();

}  // namespace velmora
