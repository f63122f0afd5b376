#!/usr/bin/env python3
"""Writes the seed inputs of xml_reader_fuzzer into fuzz/corpus/xml_reader/.

Small documents covering every node type and every byte-order mark the reader knows.
"""
import pathlib

DOC = ('<?xml version="1.0"?>\r\n'
       '<!-- a <nested> comment -->\r\n'
       '<Root Name="Caf\u00e9 &amp; \u20ac" Count=\'42\'>\r\n'
       '\t<Item Value="&lt;1&gt;" />\r\n'
       '\t<Text>x &quot;y&quot; &#xA;z</Text>\r\n'
       '\t<![CDATA[raw <data> ]] here]]>\r\n'
       '</Root>\r\n')
BOM = '\ufeff'

SEEDS = {
    'plain.xml': DOC.encode('latin-1', 'replace'),
    'utf8_bom.xml': DOC.encode('utf-8-sig'),
    'utf16_le.xml': (BOM + DOC).encode('utf-16-le'),
    'utf16_be.xml': (BOM + DOC).encode('utf-16-be'),
    'utf32_le.xml': (BOM + DOC).encode('utf-32-le'),
    'utf32_be.xml': (BOM + '<a b="c">\U0001F600</a>').encode('utf-32-be'),
    'unterminated.xml': b'<r a="1"><!-- open <![CDATA[ x <?pi',
    'entities.xml': b'<e v="&amp;&lt;&gt;&quot;&apos;&#xD;&#xA;&#65;&">&&amp&amp;x</e>',
}


def main():
    out = pathlib.Path(__file__).resolve().parent / 'xml_reader'
    out.mkdir(exist_ok=True)
    for name, data in SEEDS.items():
        (out / name).write_bytes(data)


if __name__ == '__main__':
    main()
