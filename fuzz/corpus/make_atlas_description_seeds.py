#!/usr/bin/env python3
"""Writes the seed inputs of atlas_description_fuzzer into fuzz/corpus/atlas_description/.

Image names give the stub textures their sizes (see AtlasDescriptionFuzzer.cpp): the first two
numbers in a name are width and height, "fail" does not load, "notex" loads without a texture.
"""
import pathlib

GOOD = ('<?xml version="1.0"?>\r\n'
        '<AtlasTextureCollection>\r\n'
        '<a Index="0" f="sheet_64x32.png"/>\r\n'
        '<a Index="1" f="../shared/icons_100x60.png"/>\r\n'
        '<t n="hero0001.png" i="0" r="0,0,30,20" b="2,3" a="4,5"/>\r\n'
        '<t n="hero0002.png" r="30,0,64,32"/>\r\n'
        '<t n="whole.png" i="1" r="10,10,5,5"/>\r\n'
        '<t n="icon.png" i="1" r="99.9,0,100,60.5"/>\r\n'
        '</AtlasTextureCollection>\r\n')

BAD = ('<AtlasTextureCollection>'
       '<a f="fail_8x8.png"/><a f="notex.png"/><a f="zero_0x16.png"/><a/><a f="big_5000000x3.png"/>'
       '<t n="x" i="0"/><t n="y" i="1"/><t n="z" i="2"/><t n="w" i="3"/><t i="4"/>'
       '<t n="out" i="4" r="-1,0,2,2"/><t n="far" i="4" r="0,0,3000000000,3"/>'
       '<t n="idx" i="5"/><t n="neg" i="-1"/><t n="nan" i="4" b="1e39,0" a="-,-"/>'
       '<t n="ok" i="4" r="4999999,0,5000000,3"/>'
       '</AtlasTextureCollection><t n="after" i="4"/>')

SEEDS = {
    'good.xml': GOOD.encode('ascii'),
    'bad.xml': BAD.encode('ascii'),
    'no_root.xml': b'<a f="s_4x4.png"/><t n="lone" r="0,0,4,4"/>',
    'wide.xml': ('\ufeff<AtlasTextureCollection><a f="\u00e9_16x16.png"/>'
                 '<t n="\u4e2d0007.png" r="0,0,8,8"/></AtlasTextureCollection>'
                 ).encode('utf-16-le'),
}


def main():
    out = pathlib.Path(__file__).resolve().parent / 'atlas_description'
    out.mkdir(exist_ok=True)
    for name, data in SEEDS.items():
        (out / name).write_bytes(data)


if __name__ == '__main__':
    main()
