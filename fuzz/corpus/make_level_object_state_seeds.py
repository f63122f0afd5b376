#!/usr/bin/env python3
"""Writes the seed inputs of level_object_state_fuzzer into fuzz/corpus/level_object_state/.

Saved "Location", "Staff" and "Client" elements as the level save holds them, and their edge
cases: missing values, fractional amounts, unknown names, empty carry slots, long queues and
indices outside what was read.
"""
import pathlib

OUT = pathlib.Path(__file__).resolve().parent / 'level_object_state'

SEEDS = {
    'location.xml': b'<Location Name="Fridge1"><Color Value="2"/><LocationState Value="4"/>'
                    b'<LocationStateTime Value="120"/><Clients Value="A;B"/><Staff Value="Masseur"/>'
                    b'<ActionAnimationRes Value="Drink"/><ActionAnimationTime Value="300"/>'
                    b'<StaffRechargeTime Value="75"/><SelfRechargeTime Value="150"/>'
                    b'<LocationType Value="Fridge"/><ProvidedResources>'
                    b'<R Name="Drink" InitialAmount="4" MaxAmount="4" Amount="2.5"/>'
                    b'</ProvidedResources><ColorMatchCounts Value="3"/></Location>',
    'action.xml': b'<Location Name="P"><LocationState Value="6"/><ActionAnimationRes Value="Drink"/>'
                  b'<ActionAnimationTime Value="-5"/><ProvidedResources><R Name="Drink" MaxAmount="0"/>'
                  b'<R/></ProvidedResources><ColorMatchCounts Value="-2147483648"/></Location>',
    'staff.xml': b'<Staff Name="Masseur" Type="Masseur1"><StaffState Value="2"/>'
                 b'<StaffStateTime Value="5000"/><Location Value="Fridge1"/><LocationsQueue>'
                 b'<I Location="Fridge1" Order="2" Resource=""/><I Location="Pad" Order="1" Resource="A"/>'
                 b'</LocationsQueue><CarriedResources Value="Water;"/></Staff>',
    'staff_slots.xml': b'<Staff Name="Hero"><StaffState Value="3"/><CarriedResources Value=" ; ;Towel; "/>'
                       b'<LocationsQueue/></Staff>',
    'client.xml': b'<Client Name="Waver1" Type="Waver"><Color Value="2"/><ClientState Value="5"/>'
                  b'<ClientStateTime Value="800"/><Location Value="DancePad1"/><Staff Value="Hero"/>'
                  b'<VisitedLocationCount Value="1"/><SingleClient Value="0;1"/>'
                  b'<ClientWishList><Resource><Resource Name="Drink"><AdditionalItems>'
                  b'<I Name="Drink" TimeRange="50;60" Probability="1"/></AdditionalItems></Resource>'
                  b'</Resource><Resource><Resource Name="CheckOut"/></Resource></ClientWishList>'
                  b'<CurrentOrderIndex Value="0"/><CurrentOrderTime Value="1200.5"/>'
                  b'<AdditionalItemRequests CurrentAdditionalItemIndex="0"><I Name="Drink2" Time="3000"/>'
                  b'</AdditionalItemRequests><Money Value="25"/><Hearts Value="3.5"/>'
                  b'<TotalStaffServeTime Value="2000"/><TotalSelfServeTime Value="6000"/>'
                  b'<AdditionalStaffTime Value="0"/><ServingSpeedMul Value="1"/></Client>',
    'client_bad.xml': b'<Client Name="X"><ClientState Value="99"/><CurrentOrderIndex Value="-7"/>'
                      b'<SingleClient Value="-1;2147483647"/><ParentLinker Value="X"/>'
                      b'<AdditionalItemRequests CurrentAdditionalItemIndex="5"><I/><I Time="-1"/>'
                      b'</AdditionalItemRequests><ClientWishList><Resource><Resource>',
    'unclosed.xml': b'<Location Name="X"><ProvidedResources><R Name="Drink" Amount="1"',
}

OUT.mkdir(parents=True, exist_ok=True)
for name, data in SEEDS.items():
    (OUT / name).write_bytes(data)
