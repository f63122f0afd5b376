#!/usr/bin/env python3
"""Writes the seed inputs of profile_fuzzer into fuzz/corpus/profile/.

Each input is one mode byte (see ProfileFuzzer.cpp: 0 plain, 1 keyed and taken as it stands,
2 keyed and scrambled by the fuzzer) followed by a profile.dat. The mode 1 seeds are scrambled
here with the fuzzer's test key, so their check value passes.
"""
import pathlib
import zlib

# Must match kKey in ProfileFuzzer.cpp (never the game's key).
KEY = b'fuzz-profile-key'

USER = ('\ufeff<?xml version="1.0"?>\r\n'
        '<Profiles>\r\n'
        '<CommonProfile>\r\n<Parameters>\r\n'
        '<float Name="Volume" Value="0.25"/>\r\n'
        '<string Name="Language" Value="en"/>\r\n'
        '</Parameters>\r\n</CommonProfile>\r\n'
        '<Profile Name="Ada">\r\n<Parameters>\r\n'
        '<int Name="Level" Value="5"/>\r\n'
        '<stringw Name="Title" Value="Ritterin \u00e4\u4e2d"/>\r\n'
        '</Parameters>\r\n</Profile>\r\n'
        '<Profile Name="Zo\u00eb &lt;&amp;&quot;&apos;&gt;" Active="true">\r\n<Parameters>\r\n'
        '<vector2d Name="Spawn" Value="3.5;-2"/>\r\n'
        '<color Name="Tint" Value="80ff2010"/>\r\n'
        '<properties Name="Keys"><int Name="Jump" Value="32"/></properties>\r\n'
        '<sound Name="Level" Value="x"/>\r\n'
        '</Parameters>\r\n</Profile>\r\n'
        '<Profile Name="Ada"><Parameters><int Name="Level" Value="9"/></Parameters></Profile>\r\n'
        '<Profile Name="" Active="true"/>\r\n'
        '<Profile Name="Cy"/>\r\n'
        '</Profiles>\r\n').encode('utf-16-le')

GLOBAL = (b'<?xml version="1.0"?>\r\n<Profiles>\r\n<GlobalProfile>\r\n<Parameters>\r\n'
          b'<int Name="Installs" Value="3"/>\r\n<string Name="Renderer" Value="opengl"/>\r\n'
          b'</Parameters>\r\n</GlobalProfile>\r\n</Profiles>\r\n')


def scramble(plain):
    body = bytes(b ^ KEY[i % len(KEY)] for i, b in enumerate(plain))
    return body + zlib.crc32(plain).to_bytes(4, 'little')


SEEDS = {
    'plain_user': b'\0' + USER,
    'plain_global': b'\0' + GLOBAL,
    'keyed_user': b'\1' + scramble(USER),
    'keyed_global_bad_check': b'\1' + scramble(GLOBAL)[:-1] + b'\0',
    'keyed_short': b'\1' + b'\x12\x34\x56',
    'scrambled_here_user': b'\2' + USER,
    'unclosed': b'\0<Profiles><Profile Name="a" Active="true"><Parameters><properties Name="p">'
                b'<Profile Name="b"/>',
}


def main():
    out = pathlib.Path(__file__).resolve().parent / 'profile'
    out.mkdir(exist_ok=True)
    for name, data in SEEDS.items():
        (out / name).write_bytes(data)


if __name__ == '__main__':
    main()
