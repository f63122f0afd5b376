#!/usr/bin/env python3
"""Writes the seed inputs of game_scenes_fuzzer, tutorial_script_fuzzer and comics_fuzzer.

Every scene file of the built assets (all four clubs' level scenes, templates and effects, the
front-end and gameplay screens, the mini-games, the comics) goes to fuzz/corpus/game_scenes/;
the tutorial scripts to fuzz/corpus/tutorial_script/; the comics to fuzz/corpus/comics/.

    python3 fuzz/corpus/make_game_scenes_seeds.py [build/fuzz/assets]
"""
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]
CORPUS = pathlib.Path(__file__).resolve().parent


def copy(files, assets, folder):
    out = CORPUS / folder
    out.mkdir(exist_ok=True)
    for source in files:
        name = str(source.relative_to(assets)).replace('/', '_')
        (out / name).write_bytes(source.read_bytes())


def main():
    assets = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else ROOT / 'build/fuzz/assets'
    if not (assets / 'scenes').is_dir():
        sys.exit(f'{assets}: no built assets (build the demo_content target)')
    copy(sorted(assets.rglob('*.vscn')), assets, 'game_scenes')
    copy(sorted((assets / 'levels/tutorials').glob('*.xml')), assets, 'tutorial_script')
    copy(sorted((assets / 'scenes').glob('ComicsScene*.vscn')), assets, 'comics')


if __name__ == '__main__':
    main()
