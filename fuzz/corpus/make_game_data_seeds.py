#!/usr/bin/env python3
"""Writes the seed inputs of the game data fuzzers into fuzz/corpus/<fuzzer>/.

The act-1 files of content/levels as they stand, and small documents for the readers' edge
cases: empty and unclosed elements, variants, conversion loops, deep wish lists, pairs with
orders, old purchase texts with empty parts, and achievements texts of every length.
"""
import pathlib

ROOT = pathlib.Path(__file__).resolve().parents[2]
LEVELS = ROOT / 'content' / 'levels'

OBJECTS = {
    'variants.xml': b'<ObjectConfigurations><Resource><Name Value="X"/><ModificationsCount Value="2;3"/>'
                    b'<ConvertsFrom Value="Y"/></Resource><Resource><Name Value="Y"/>'
                    b'<ModificationsCount Value="3"/><ConvertsFrom Value="X"/></Resource>'
                    b'<Location><Name Value="L"/><ProvidedResources><Resource Name="X"/>'
                    b'<Resource Name="Y" MaxAmount="2"/><Resource Name="Z"/></ProvidedResources>'
                    b'</Location></ObjectConfigurations>',
    'loop.xml': b'<ObjectConfigurations><Resource><Name Value="A"/><ConvertsFrom Value="B"/></Resource>'
                b'<Resource><Name Value="B"/><ConvertsFrom Value="A"/></Resource>'
                b'<Resource><Name Value="C"/><ConvertsFrom Value="C"/><ModificationsCount Value="2"/>'
                b'</Resource></ObjectConfigurations>',
    'wishlists.xml': b'<ObjectConfigurations><ClientWishList Name="E"/><ClientWishList Name="W" Filter="Any2">'
                     b'<Resource Name="A"><Resource Filter="Any1"><Resource Name="B"/></Resource></Resource>'
                     b'<AdditionalItems><I Name="T" Modifications="1;-2" TimeRange="1;2" Probability="0.5"/>'
                     b'</AdditionalItems></ClientWishList></ObjectConfigurations>',
    'empty_values.xml': b'<ObjectConfigurations><Location><Name Value="L"/><StaffRechargeTime/>'
                        b'<ClientMountPoint Client="C" Value="5,-10"/><ActionClientMountPoint Value="1,2,3"/>'
                        b'</Location><Client><Name Value="C"/><TalkActions><Client Client="C" Stop="1"/>'
                        b'</TalkActions><ResourceTimings><Resource Name="A" ServedBySelfTime="9"/>'
                        b'</ResourceTimings></Client><Staff><Name Value="S"/><ProvidedResources>'
                        b'<Resource Name="A"/></ProvidedResources></Staff><Resource/></ObjectConfigurations>',
}

LEVEL_DOCS = {
    'queue.xml': b'<ObjectConfigurations><Resource><Name Value="A"/><AdditionalItems><Item Name="T"/>'
                 b'</AdditionalItems></Resource><ClientWishList Name="W"><Resource Name="A"/>'
                 b'</ClientWishList></ObjectConfigurations>'
                 b'<LevelsConfiguration SwapBonus="3"><ChainBonuses><Chain Name="C" Text="t" Money="2"/>'
                 b'</ChainBonuses><NextClientPlaceBoosts><Client Name1="X" Name2="Y;X"/></NextClientPlaceBoosts>'
                 b'<Level><ColorsCount Value="9"/><TargetMoney Value="5"/><ClientsQueue>'
                 b'<Client Name="X" WishLists="W;W;Q" Colors="1" RefClient="1"/>'
                 b'<Pair CI="Y" ARC="1;2"><Client C="2" SD="1"><Order Res="A"><Item R="T" RM="2;-1" T="3000"/>'
                 b'</Order><Order Res="CheckOut"/><Order/></Client><Client/></Pair></ClientsQueue>'
                 b'<LocationTypes><Location Place="P" Color="1"/></LocationTypes></Level><Level/>'
                 b'</LevelsConfiguration>',
    'unclosed.xml': b'<LevelsConfiguration><Level><ClientsQueue><Pair><Client><Order Res="A"><Item',
}

UPGRADES = {
    'chains.xml': b'\x05<Upgrades><Level Index="1"><Locations><U Name="P" Price="0"/></Locations>'
                  b'<Staff><U Name="H" Type="H1"/></Staff></Level><Level Index="5"><Locations>'
                  b'<U Name="P" Type="P1" Price="100"/><U Name="P" Type="P2" Price="0"/></Locations>'
                  b'<Env/><Env><U Name="Up1" Type="F" Price="2147483647"/><U Name="Up1" Price="9"/></Env>'
                  b'</Level></Upgrades>P;;H;H1;Up1;None;P',
    'old_text.xml': b'\x09DancePad1;;DancePad2;DancePad1;Hero;Hero2',
}

ACHIEVEMENTS = {
    'full.txt': b'1;30;29;8;0;5;9;0;0;10000;0;15000;19;29;9;14;4',
    'long.txt': b';'.join(str(n).encode() for n in range(40)),
    'odd.txt': b'5x7 -3 2.9 99999999999 --1',
    'empty.txt': b'',
}


def write(folder, seeds):
    out = pathlib.Path(__file__).resolve().parent / folder
    out.mkdir(exist_ok=True)
    for name, data in seeds.items():
        (out / name).write_bytes(data)


def main():
    common = LEVELS / 'common'
    objects = dict(OBJECTS)
    for name in ('ResourceConfigs.xml', 'LocationConfigs.xml', 'StaffConfigs.xml',
                 'ClientConfigs.xml', 'ClientWishListConfigs.xml'):
        objects['act1_' + name] = (common / name).read_bytes()
    write('object_configurations', objects)

    levels = dict(LEVEL_DOCS)
    every_object = b''.join((common / n).read_bytes() for n in
                            ('ResourceConfigs.xml', 'ClientWishListConfigs.xml'))
    levels['act1_LevelConfigs.xml'] = every_object + (common / 'LevelConfigs.xml').read_bytes()
    write('levels_configuration', levels)

    upgrades = dict(UPGRADES)
    upgrades['act1_Upgrades.xml'] = b'\x04' + (LEVELS / 'setting1' / 'Upgrades.xml').read_bytes()
    write('upgrade_catalogue', upgrades)

    write('achievements_texts', ACHIEVEMENTS)


if __name__ == '__main__':
    main()
