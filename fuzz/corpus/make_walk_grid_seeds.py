#!/usr/bin/env python3
"""Writes the seed inputs of walk_grid_fuzzer into fuzz/corpus/walk_grid/.

A small grid with areas and extra cells, the default-sized grid without areas, the setting-1
grid as wgridmake builds it from content/levels/setting1/wgrid.txt (when a build folder holds
wgridmake), and files cut short in the header, the extra cells and an area.
"""
import pathlib
import struct
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]
OUT = pathlib.Path(__file__).resolve().parent / 'walk_grid'


def entry(dx, dy, cost):
    return ((dx & 0xFF) << 16) | ((dy & 0xFF) << 8) | (cost & 0xFF)


def grid(cell, width, height, extra, areas):
    data = struct.pack('<iiii', cell, width, height, len(extra))
    data += b''.join(struct.pack('<i', v) for v in extra)
    data += struct.pack('<i', len(areas))
    for name, entries in areas:
        data += bytes([len(name)]) + name + struct.pack('<i', len(entries))
        data += b''.join(struct.pack('<I', e) for e in entries)
    return data


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    small = grid(16, 12, 9, [1, -2], [(b'Pad', [entry(0, 0, 30), entry(-1, 1, 255), entry(2, -3, 11)]),
                                      (b'Bar', [entry(1, 0, 255)])])
    seeds = {
        'small.bin': small,
        'default.bin': grid(20, 52, 39, [], []),
        'short_header.bin': small[:10],
        'short_extra.bin': small[:18],
        'short_area.bin': small[:-3],
    }
    for name, data in seeds.items():
        (OUT / name).write_bytes(data)
    tools = sorted(ROOT.glob('build/*/tools/wgridmake/wgridmake'))
    if tools:
        subprocess.run([str(tools[0]), str(ROOT / 'content/levels/setting1/wgrid.txt'),
                        str(OUT / 'setting1.bin')], check=True)
    return 0


if __name__ == '__main__':
    sys.exit(main())
