/*
 * Builds one shared table of interned name ids on first call, so client code compares ids by field
 * instead of interning strings each time. The ability node and ability state names are read from
 * the header's arrays, so the children the client binds and the states it plays on them use the
 * same strings as those arrays.
 */
#include "game/level/ClientNames.h"

namespace velmora {

const ClientNames& clientNames() {
    // A function-local static filled by an immediately invoked lambda: the language runs the fill
    // once, even with concurrent first calls, and every later call returns the same table by
    // reference.
    static const ClientNames table = [] {
        ClientNames n;
        // The indices follow kClientAbilityNodes in order: 0 Ability, 1 WaverAbility, 2
        // AbilityBlocker, 3 CWalkAbility.
        n.ability = vyk::NameId(kClientAbilityNodes[0]);
        n.waverAbility = vyk::NameId(kClientAbilityNodes[1]);
        n.abilityBlocker = vyk::NameId(kClientAbilityNodes[2]);
        n.cwalkAbility = vyk::NameId(kClientAbilityNodes[3]);
        n.clientName = vyk::NameId("ClientName");
        n.clientHearts = vyk::NameId("ClientHearts");
        n.icons = vyk::NameId("Icons");
        n.progress = vyk::NameId("Progress");
        n.actionProgress2 = vyk::NameId("ActionProgress2");
        n.color = vyk::NameId("Color");
        n.empty = vyk::NameId("Empty");
        n.full = vyk::NameId("Full");
        n.medium = vyk::NameId("Medium");
        n.heartEffect = vyk::NameId("Heart051Effect");
        n.selfDestruct = vyk::NameId("SelfDestruct");
        n.body = vyk::NameId("Body");
        n.item = vyk::NameId("Item");
        n.icon = vyk::NameId("Icon");
        n.hlOn = vyk::NameId("HLOn");
        n.hlOff = vyk::NameId("HLOff");
        n.hlChange = vyk::NameId("HLChange");
        n.wantBusy = vyk::NameId("WantBusy");
        n.busy = vyk::NameId("Busy");
        n.wantClick = vyk::NameId("WantClick");
        n.appear = vyk::NameId("Appear");
        n.less2Hearts = vyk::NameId("Less2Hearts");
        n.less2Hearts1 = vyk::NameId("Less2Hearts1");
        n.less2HeartsTo = vyk::NameId("Less2HeartsTo");
        n.stand = vyk::NameId("Stand");
        n.stand1 = vyk::NameId("Stand1");
        n.wantItem = vyk::NameId("WantItem");
        n.happy = vyk::NameId("Happy");
        n.upset = vyk::NameId("Upset");
        n.happyMusic = vyk::NameId("HappyMusic");
        n.mouseOver = vyk::NameId("MouseOver");
        n.mouseOverKill = vyk::NameId("MouseOverKill");
        n.killFocus = vyk::NameId("KillFocus");
        n.dance = vyk::NameId("Dance");
        n.abstractDance = vyk::NameId("AbstractDance");
        n.abstractFitness = vyk::NameId("AbstractFitness");
        n.fitness = vyk::NameId("Fitness");
        n.goodBye = vyk::NameId("GoodBye");
        n.goodByeSad = vyk::NameId("GoodByeSad");
        n.checkOut = vyk::NameId("CheckOut");
        n.superDance = vyk::NameId("SuperDance");
        n.firstAid = vyk::NameId("FirstAid");
        n.inGame = vyk::NameId("InGame");
        n.actionPanel = vyk::NameId("ActionPanel");
        n.actionPanel2 = vyk::NameId("ActionPanel2");
        n.actionPanel3 = vyk::NameId("ActionPanel3");
        n.glow = vyk::NameId("Glow");
        n.button1 = vyk::NameId("Button1");
        n.button2 = vyk::NameId("Button2");
        n.button3 = vyk::NameId("Button3");
        // kClientAbilityStates holds the on look at index 0 and the off look at index 1.
        n.abilityActive = vyk::NameId(kClientAbilityStates[0]);
        n.abilityInactive = vyk::NameId(kClientAbilityStates[1]);
        n.dancePad1 = vyk::NameId("DancePad1");
        n.waver = vyk::NameId("Waver");
        n.cwalk = vyk::NameId("Cwalk");
        n.streetDancer = vyk::NameId("StreetDancer");
        n.hipHop = vyk::NameId("HipHop");
        n.tecktonik = vyk::NameId("Tecktonik");
        n.cloudEffect = vyk::NameId("CloudEffect");
        n.moveTo = vyk::NameId("MoveTo");
        // Taken from kGivenHeartsNode rather than a literal, so it always matches the heart-giving
        // effect node named in the header.
        n.hearts = vyk::NameId(kGivenHeartsNode);
        n.delivering = vyk::NameId("Delivering");
        // Exactly three entries; a random draw modulo 3 picks among them when a plain Dance
        // service starts.
        n.danceN[0] = vyk::NameId("Dance1");
        n.danceN[1] = vyk::NameId("Dance2");
        n.danceN[2] = vyk::NameId("Dance3");
        return n;
    }();
    return table;
}

}  // namespace velmora
