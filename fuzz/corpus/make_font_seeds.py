#!/usr/bin/env python3
"""Writes the seed inputs of font_fuzzer into fuzz/corpus/font/.

Texture names containing "fail" do not load in the fuzzer; every other name is a stub texture.
"""
import pathlib

GOOD = ('<?xml version="1.0"?>\r\n'
        '<Font Type="Bitmap">\r\n'
        '<Properties>\r\n'
        '<vector2d Name="GlobalKerning" Value="1;2"/>\r\n'
        '</Properties>\r\n'
        '<Texture Filename="arial18.png"/>\r\n'
        '<c c=" " r="0,0,0,0" b="0,3" a="5,4" i="0"/>\r\n'
        '<c c="A" r="2,2,12,16" b="0,1" a="1,3" i="0"/>\r\n'
        '<c c="V" r="14,2,24,16" b="-1,1" a="0,3"/>\r\n'
        '<c c="&amp;" r="26,2,35,16" b="1,1" a="1,3"/>\r\n'
        '<k c="AV" k="-2"/>\r\n'
        '<k c="VA" k="-1"/>\r\n'
        '</Font>\r\n')

BAD = ('<Font Type="Bitmap">'
       '<c c="a" r="5,5,0,0" i="3"/><c c="b" r="1e39,-1e39,nan,4" b="x" a="-,-" i="-9"/>'
       '<c c="c" r="0,0,2e7,1" i="99999999999"/><c r="0,0,1,1"/><c c="" i=""/>'
       '<Texture Filename="fail.png"/><Texture/><Texture Filename="ok.png"/>'
       '<k c="abc" k="1"/><k c="" k="1"/><k c="ab" k="99999999999"/><k c="ab"/>'
       '<Properties><vector2d Name="GlobalKerning" Value="1e39;-1e39"/></Properties>'
       '<Properties><int Name="GlobalKerning" Value="3"/>'
       '</Font><c c="d" r="0,0,3,3" i="1"/>')

SEEDS = {
    'good.vfnt': GOOD.encode('ascii'),
    'bad.vfnt': BAD.encode('ascii'),
    'no_glyphs.vfnt': b'<Font Type="Bitmap"><Texture Filename="t.png"/></Font>',
    'unclosed.vfnt': b'<Font Type="Bitmap"><Properties><vector2d Name="GlobalKerning" Value="1',
    'wide.vfnt': ('\ufeff<Font Type="Bitmap"><Texture Filename="\u00e9.png"/>'
                  '<c c="\u4e2d" r="0,0,8,8"/><c c="\u00c5" r="8,0,16,10" b="0,-2"/>'
                  '<k c="\u4e2d\u00c5" k="-3"/></Font>').encode('utf-16-le'),
}


def main():
    out = pathlib.Path(__file__).resolve().parent / 'font'
    out.mkdir(exist_ok=True)
    for name, data in SEEDS.items():
        (out / name).write_bytes(data)


if __name__ == '__main__':
    main()
