#pragma once

#include "engine/core/NameRegistry.h"

namespace velmora {

// The ability nodes a client binds among its direct children, in the order of the fields below.
inline constexpr const char* kClientAbilityNodes[] = {"Ability", "WaverAbility", "AbilityBlocker",
                                                      "CWalkAbility"};
// The states the game plays on the ability nodes: their look on, their look off.
inline constexpr const char* kClientAbilityStates[] = {"AbilityActive", "AbilityInactive"};
// The effect under a node that gives hearts away (a client's "Ability", a staff member): the
// hearts that fly to their receiver come from it.
inline constexpr const char* kGivenHeartsNode = "Hearts";

// Child, template, state and cue names the client uses, interned once.
struct ClientNames {
    vyk::NameId ability;
    vyk::NameId waverAbility;
    vyk::NameId abilityBlocker;
    vyk::NameId cwalkAbility;
    vyk::NameId clientName;
    vyk::NameId clientHearts;
    vyk::NameId icons;
    vyk::NameId progress;
    vyk::NameId actionProgress2;
    vyk::NameId color;
    vyk::NameId empty;
    vyk::NameId full;
    vyk::NameId medium;
    vyk::NameId heartEffect;
    vyk::NameId selfDestruct;
    vyk::NameId body;
    vyk::NameId item;
    vyk::NameId icon;
    vyk::NameId hlOn;
    vyk::NameId hlOff;
    vyk::NameId hlChange;
    vyk::NameId wantBusy;
    vyk::NameId busy;
    vyk::NameId wantClick;
    vyk::NameId appear;
    vyk::NameId less2Hearts;
    vyk::NameId less2Hearts1;
    vyk::NameId less2HeartsTo;
    vyk::NameId stand;
    vyk::NameId stand1;
    vyk::NameId wantItem;
    vyk::NameId happy;
    vyk::NameId upset;
    vyk::NameId happyMusic;
    vyk::NameId mouseOver;
    vyk::NameId mouseOverKill;
    vyk::NameId killFocus;
    vyk::NameId dance;
    vyk::NameId abstractDance;
    vyk::NameId abstractFitness;
    vyk::NameId fitness;
    vyk::NameId goodBye;
    vyk::NameId goodByeSad;
    vyk::NameId checkOut;
    vyk::NameId superDance;
    vyk::NameId firstAid;
    vyk::NameId inGame;
    vyk::NameId actionPanel;
    vyk::NameId actionPanel2;
    vyk::NameId actionPanel3;
    vyk::NameId glow;
    vyk::NameId button1;
    vyk::NameId button2;
    vyk::NameId button3;
    vyk::NameId abilityActive;
    vyk::NameId abilityInactive;
    vyk::NameId dancePad1;
    vyk::NameId waver;
    vyk::NameId cwalk;
    vyk::NameId streetDancer;
    vyk::NameId hipHop;
    vyk::NameId tecktonik;
    vyk::NameId cloudEffect;
    vyk::NameId moveTo;
    vyk::NameId hearts;
    vyk::NameId delivering;
    vyk::NameId danceN[3];
};

const ClientNames& clientNames();

}  // namespace velmora
