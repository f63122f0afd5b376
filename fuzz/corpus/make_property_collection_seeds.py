#!/usr/bin/env python3
"""Writes the seed inputs of property_collection_fuzzer into fuzz/corpus/property_collection/.

Small documents holding every value type, nested collections (one past the depth limit among
them), items the reader drops or keeps without a value, and a UTF-16 file with names outside
ASCII.
"""
import pathlib

ALL_TYPES = ('<?xml version="1.0"?>\r\n'
             '<Properties>\r\n'
             '<int Name="Level" Value="-42"/>\r\n'
             '<bool Name="Tutorial" Value="true"/>\r\n'
             '<float Name="Volume" Value="0.25"/>\r\n'
             '<color Name="Tint" Value="80ff2010"/>\r\n'
             '<colorf Name="Fog" Value="0.1;0.2;0.3;1"/>\r\n'
             '<vector2d Name="Spawn" Value="3.5;-2"/>\r\n'
             '<vector3d Name="Camera" Value="1;2;3"/>\r\n'
             '<rect Name="Area" Value="0;0;640;480"/>\r\n'
             '<string Name="Language" Value="en"/>\r\n'
             '<stringw Name="Title" Value="Caf&amp; &lt;x&gt;"/>\r\n'
             '<properties Name="Nested">\r\n'
             '<int Name="Inner" Value="7"/>\r\n'
             '<properties Name="Deeper"><string Name="Leaf" Value="x"/></properties>\r\n'
             '</properties>\r\n'
             '<stringwArray Name="Unknown" Value="a"/>\r\n'
             '<int Value="5"/>\r\n'
             '<int Name="Level" Value="2"/>\r\n'
             '</Properties>\r\n')


def deep(levels):
    return ('<Properties>' + '<properties Name="d">' * levels + '<int Name="x" Value="1"/>' +
            '</properties>' * levels + '<int Name="after" Value="2"/></Properties>')


SEEDS = {
    'all_types.xml': ALL_TYPES.encode('ascii'),
    'deep.xml': deep(40).encode('ascii'),
    'unclosed.xml': b'<Properties><properties Name="n"><int Name="a" Value="1">'
                    b'<float Name="b" Value="1e40"/></Properties>',
    'other_root.xml': b'<Settings><rect Name="r" Value="1,2"/></Settings><int Name="i"/>',
    'wide_names.xml': ('\ufeff<Properties><int Name="\u0141\u0100x" Value="1"/>'
                       '<stringw Name="\u00e9" Value="\u4e2d"/></Properties>'
                       ).encode('utf-16-le'),
    'empty.xml': b'<Properties/>',
}


def main():
    out = pathlib.Path(__file__).resolve().parent / 'property_collection'
    out.mkdir(exist_ok=True)
    for name, data in SEEDS.items():
        (out / name).write_bytes(data)


if __name__ == '__main__':
    main()
