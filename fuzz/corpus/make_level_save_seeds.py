#!/usr/bin/env python3
"""Writes the seed inputs of level_save_fuzzer into fuzz/corpus/level_save/.

Real saves made by the level save tests of the asan build (the first level part-way, the last
level of act 1 at a busy moment, both as written in UTF-16), the first one also as 8-bit text,
and damaged forms of it: cut short, wrong root, a client leading itself, bad states and orders,
long lists, unknown names.
    python3 fuzz/corpus/make_level_save_seeds.py [build/asan]
"""
import os
import pathlib
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]
OUT = pathlib.Path(__file__).resolve().parent / 'level_save'
BUILD = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else ROOT / 'build' / 'asan'


def main():
    OUT.mkdir(exist_ok=True)
    tests = BUILD / 'tests' / 'game' / 'level' / 'velmora_play_tests'
    env = dict(os.environ, VELMORA_LEVEL_SAVE_SEEDS=str(OUT))
    subprocess.run([str(tests), '--gtest_filter=LevelSaveTest.*:FreshLevel.Money*'], env=env,
                   check=True, stdout=subprocess.DEVNULL, cwd=str(tests.parent))
    real = (OUT / 'level1_start.dat').read_bytes()
    text = real[2:].decode('utf-16-le').encode('latin-1')
    (OUT / 'level1_start.xml').write_bytes(text)
    edits = {
        'cut.xml': (b'</Locations>', b''),
        'root.xml': (b'<SaveData>', b'<Profiles>'),
        'self_leader.xml': (b'</Clients>', b'<Client Name="A" Type="Waver"><ClientState Value="1"/>'
                                           b'<ParentLinker Value="A"/></Client></Clients>'),
        'group.xml': (b'</Clients>', b'<Client Name="A" Type="Waver"><ClientState Value="2"/></Client>'
                                     b'<Client Name="B" Type="Cwalk"><ClientState Value="1"/>'
                                     b'<ParentLinker Value="A"/></Client></Clients>'),
        'state12.xml': (b'<ClientState Value="5" />', b'<ClientState Value="12" />'),
        'order4.xml': (b'<LocationsQueue>', b'<LocationsQueue><I Location="DancePad1" Order="4"/>'),
        'queue.xml': (b'<LocationsQueue>', b'<LocationsQueue><I Location="DancePad2" Order="1" Resource="1"/>'
                                           b'<I Location="Nowhere" Order="2" Resource="Drink"/>'),
        'names.xml': (b'<Location Name="DancePad2">', b'<Location Name="DancePad2"><Clients Value="1;X"/>'
                                                      b'<Staff Value="Hero"/><Recharger Value="Hero"/>'),
        'records.xml': (b'<TrackedClients>', b'<TrackedClients>' + b'<C WasInGame="1" Clients="None;1"/>' * 40),
        'carried.xml': (b'<CarriedResources Value=";" />', b'<CarriedResources Value="Towel;Water" />'),
    }
    for name, (old, new) in edits.items():
        (OUT / name).write_bytes(text.replace(old, new, 1))


if __name__ == '__main__':
    main()
