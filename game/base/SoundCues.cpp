#include "game/base/SoundCues.h"

#include "engine/core/String.h"

namespace velmora {

namespace {

constexpr const char* kCueTexts[] = {
    "MenuMusic",
    "MapMusic",
    "MapAmbient",
    "MapCarLR",
    "MapCarRL",
    "MapPlain",
    "MapSkuter",
    "ComicsMusic",
    "ComicsText",
    "ComicsCall",
    "ButtonMissed",
    "ButtonClick",
    "ButtonOver",
    "SoundVolumeChange",
    "NewClientWindow",
    "ObjectivesWindow",
    "LevelWon",
    "LevelLost",
    "TutorialWindow",
    "ShopCantBought",
    "ShopBought",
    "DayStarted",
    "DayOver",
    "NewClient",
    "ClientSadM",
    "ClientSadW",
    "ClientAngryM",
    "ClientAngryW",
    "ClientGoneAngryM",
    "ClientGoneAngryW",
    "ClientHappyM",
    "ClientHappyW",
    "ClientHeartPlus",
    "ClientHeartMinus",
    "ClientMassage",
    "ClientFitness",
    "ClientDance",
    "ClientClick",
    "ClientOverM",
    "ClientOverW",
    "ClientDrop",
    "LocationClick",
    "ItemTaken",
    "FitnessIdle",
    "MassageIdle",
    "DrinkMachineRecharging",
    "DrinkMachineRecharged",
    "EnergyDrinkMachineRecharging",
    "EnergyDrinkMachineRecharged",
    "SandwichMachineMachineRecharging",
    "SandwichMachineMachineRecharged",
    "TowelMachineRecharging",
    "TowelMachineRecharged",
    "QueueBoxRecharged",
    "QueueBoxAction",
    "ServeSpeedUpRecharged",
    "ServeSpeedUpAction",
    "BoomboxClicked",
    "BoomboxAction",
    "BoomboxEmpty",
    "SuperPadButtonClicked",
    "SuperPadDance",
    "SuperPadFail",
    "Trash",
    "Checkout",
    "Money",
    "Money2",
    "BonusChain",
    "BonusColor1",
    "BonusColor2",
    "BonusColor3",
    "BonusColor4",
    "BonusSwap",
    "CwalkAction",
    "StreetDancerAction",
    "HipHopAction",
    "WaverAction",
    "TecktonikAction",
    "ClubBefore",
    "ClubAction",
    "UrbanDancerAction",
    "Goal1",
    "Goal2",
    "Goal3",
    "Goal4",
    "AchievementUnlocked",
    "HeroLocationsQueueBroken",
    "HeroServingStarted",
    "HeroSteps",
};

}  // namespace

// Definition order is initialisation order within this file, so the ids come out in the table's
// order.
const vyk::NameId kCueMenuMusic(kCueTexts[0]);
const vyk::NameId kCueMapMusic(kCueTexts[1]);
const vyk::NameId kCueMapAmbient(kCueTexts[2]);
const vyk::NameId kCueMapCarLR(kCueTexts[3]);
const vyk::NameId kCueMapCarRL(kCueTexts[4]);
const vyk::NameId kCueMapPlain(kCueTexts[5]);
const vyk::NameId kCueMapSkuter(kCueTexts[6]);
const vyk::NameId kCueComicsMusic(kCueTexts[7]);
const vyk::NameId kCueComicsText(kCueTexts[8]);
const vyk::NameId kCueComicsCall(kCueTexts[9]);
const vyk::NameId kCueButtonMissed(kCueTexts[10]);
const vyk::NameId kCueButtonClick(kCueTexts[11]);
const vyk::NameId kCueButtonOver(kCueTexts[12]);
const vyk::NameId kCueSoundVolumeChange(kCueTexts[13]);
const vyk::NameId kCueNewClientWindow(kCueTexts[14]);
const vyk::NameId kCueObjectivesWindow(kCueTexts[15]);
const vyk::NameId kCueLevelWon(kCueTexts[16]);
const vyk::NameId kCueLevelLost(kCueTexts[17]);
const vyk::NameId kCueTutorialWindow(kCueTexts[18]);
const vyk::NameId kCueShopCantBought(kCueTexts[19]);
const vyk::NameId kCueShopBought(kCueTexts[20]);
const vyk::NameId kCueDayStarted(kCueTexts[21]);
const vyk::NameId kCueDayOver(kCueTexts[22]);
const vyk::NameId kCueNewClient(kCueTexts[23]);
const vyk::NameId kCueClientSadM(kCueTexts[24]);
const vyk::NameId kCueClientSadW(kCueTexts[25]);
const vyk::NameId kCueClientAngryM(kCueTexts[26]);
const vyk::NameId kCueClientAngryW(kCueTexts[27]);
const vyk::NameId kCueClientGoneAngryM(kCueTexts[28]);
const vyk::NameId kCueClientGoneAngryW(kCueTexts[29]);
const vyk::NameId kCueClientHappyM(kCueTexts[30]);
const vyk::NameId kCueClientHappyW(kCueTexts[31]);
const vyk::NameId kCueClientHeartPlus(kCueTexts[32]);
const vyk::NameId kCueClientHeartMinus(kCueTexts[33]);
const vyk::NameId kCueClientMassage(kCueTexts[34]);
const vyk::NameId kCueClientFitness(kCueTexts[35]);
const vyk::NameId kCueClientDance(kCueTexts[36]);
const vyk::NameId kCueClientClick(kCueTexts[37]);
const vyk::NameId kCueClientOverM(kCueTexts[38]);
const vyk::NameId kCueClientOverW(kCueTexts[39]);
const vyk::NameId kCueClientDrop(kCueTexts[40]);
const vyk::NameId kCueLocationClick(kCueTexts[41]);
const vyk::NameId kCueItemTaken(kCueTexts[42]);
const vyk::NameId kCueFitnessIdle(kCueTexts[43]);
const vyk::NameId kCueMassageIdle(kCueTexts[44]);
const vyk::NameId kCueDrinkMachineRecharging(kCueTexts[45]);
const vyk::NameId kCueDrinkMachineRecharged(kCueTexts[46]);
const vyk::NameId kCueEnergyDrinkMachineRecharging(kCueTexts[47]);
const vyk::NameId kCueEnergyDrinkMachineRecharged(kCueTexts[48]);
const vyk::NameId kCueSandwichMachineMachineRecharging(kCueTexts[49]);
const vyk::NameId kCueSandwichMachineMachineRecharged(kCueTexts[50]);
const vyk::NameId kCueTowelMachineRecharging(kCueTexts[51]);
const vyk::NameId kCueTowelMachineRecharged(kCueTexts[52]);
const vyk::NameId kCueQueueBoxRecharged(kCueTexts[53]);
const vyk::NameId kCueQueueBoxAction(kCueTexts[54]);
const vyk::NameId kCueServeSpeedUpRecharged(kCueTexts[55]);
const vyk::NameId kCueServeSpeedUpAction(kCueTexts[56]);
const vyk::NameId kCueBoomboxClicked(kCueTexts[57]);
const vyk::NameId kCueBoomboxAction(kCueTexts[58]);
const vyk::NameId kCueBoomboxEmpty(kCueTexts[59]);
const vyk::NameId kCueSuperPadButtonClicked(kCueTexts[60]);
const vyk::NameId kCueSuperPadDance(kCueTexts[61]);
const vyk::NameId kCueSuperPadFail(kCueTexts[62]);
const vyk::NameId kCueTrash(kCueTexts[63]);
const vyk::NameId kCueCheckout(kCueTexts[64]);
const vyk::NameId kCueMoney(kCueTexts[65]);
const vyk::NameId kCueMoney2(kCueTexts[66]);
const vyk::NameId kCueBonusChain(kCueTexts[67]);
const vyk::NameId kCueBonusColor1(kCueTexts[68]);
const vyk::NameId kCueBonusColor2(kCueTexts[69]);
const vyk::NameId kCueBonusColor3(kCueTexts[70]);
const vyk::NameId kCueBonusColor4(kCueTexts[71]);
const vyk::NameId kCueBonusSwap(kCueTexts[72]);
const vyk::NameId kCueCwalkAction(kCueTexts[73]);
const vyk::NameId kCueStreetDancerAction(kCueTexts[74]);
const vyk::NameId kCueHipHopAction(kCueTexts[75]);
const vyk::NameId kCueWaverAction(kCueTexts[76]);
const vyk::NameId kCueTecktonikAction(kCueTexts[77]);
const vyk::NameId kCueClubBefore(kCueTexts[78]);
const vyk::NameId kCueClubAction(kCueTexts[79]);
const vyk::NameId kCueUrbanDancerAction(kCueTexts[80]);
const vyk::NameId kCueGoal1(kCueTexts[81]);
const vyk::NameId kCueGoal2(kCueTexts[82]);
const vyk::NameId kCueGoal3(kCueTexts[83]);
const vyk::NameId kCueGoal4(kCueTexts[84]);
const vyk::NameId kCueAchievementUnlocked(kCueTexts[85]);
const vyk::NameId kCueHeroLocationsQueueBroken(kCueTexts[86]);
const vyk::NameId kCueHeroServingStarted(kCueTexts[87]);
const vyk::NameId kCueHeroSteps(kCueTexts[88]);

std::span<const char* const> getSoundCueTexts() {
    return kCueTexts;
}

vyk::NameId getLevelMusicCue(int32_t settingIndex) {
    vyk::string text("GameMusicSetting");
    text.appendInt(settingIndex);
    return vyk::NameId(text);
}

vyk::NameId getHolderName() {
    static const vyk::NameId name("Holder");
    return name;
}

vyk::NameId getLeftName() {
    static const vyk::NameId name("Left");
    return name;
}

vyk::NameId getRightName() {
    static const vyk::NameId name("Right");
    return name;
}

vyk::NameId getSelfDestructName() {
    static const vyk::NameId name("SelfDestruct");
    return name;
}

vyk::NameId getNoneName() {
    static const vyk::NameId name("None");
    return name;
}

}  // namespace velmora
