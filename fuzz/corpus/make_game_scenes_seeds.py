#!/usr/bin/env python3
"""Writes the seed inputs of game_scenes_fuzzer into fuzz/corpus/game_scenes/.

The scene files the game reads with its own node classes, as they stand in content/: the first
club's level scene, its location templates and effects, the front-end screens and their
template collection, and the widgets gallery.
"""
import pathlib

ROOT = pathlib.Path(__file__).resolve().parents[2]
CONTENT = ROOT / 'content'
SOURCES = [
    'levels/setting1/Level.vscn',
    'levels/setting1/TemplateCollection.vscn',
    *sorted(str(p.relative_to(CONTENT)) for p in (CONTENT / 'levels/setting1/effects').glob('*.vscn')),
    *sorted(str(p.relative_to(CONTENT)) for p in (CONTENT / 'scenes').glob('*Scene.vscn')),
    'scenes/TemplateCollection.vscn',
    'scenes/widgets.vscn',
]


def main():
    out = pathlib.Path(__file__).resolve().parent / 'game_scenes'
    out.mkdir(exist_ok=True)
    for source in SOURCES:
        name = source.replace('/', '_')
        (out / name).write_bytes((CONTENT / source).read_bytes())


if __name__ == '__main__':
    main()
