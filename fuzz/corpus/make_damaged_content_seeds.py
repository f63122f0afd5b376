#!/usr/bin/env python3
"""Writes damaged copies of the game's content that once crashed or hung the game into the seeds
of the fuzz targets that read them:

- game_scenes: the first club's level with its CharactersNode under a map walker, which leaves
  the tree on its first update; the first club's templates with a template holding a control
  that names that same template.
- map_paths: two paths of two points 1e-8 apart (the fuzzer walks the second one as a loop).
- minigame_configuration: the roulette file with angle1 at the largest int.
- comics: the first comic with a first frame that leads on by itself and comes back at once when
  it leaves, its panel leaving at once, and a second panel without frames.
"""
import pathlib

HERE = pathlib.Path(__file__).resolve().parent
CONTENT = HERE.parents[1] / 'content'


def replace_once(text, old, new):
    if text.count(old) != 1:
        raise SystemExit('expected one %r in the content' % old)
    return text.replace(old, new)


def level_with_characters_under_a_walker():
    text = (CONTENT / 'levels/setting1/Level.vscn').read_text()
    block = ('\t<SceneNode Type="ControlNode">\n\t\t<Properties>\n'
             '\t\t\t<string Name="Name" Value="CharactersNode"/>\n')
    start = text.index(block)
    end = text.index('\t</SceneNode>\n', start) + len('\t</SceneNode>\n')
    walker = ('\t<SceneNode Type="GPedestrianNode">\n\t\t<Properties>\n'
              '\t\t\t<string Name="Name" Value="Walker"/>\n\t\t</Properties>\n'
              + text[start:end] + '\t</SceneNode>\n')
    return text[:start] + walker + text[end:]


def templates_holding_themselves():
    text = (CONTENT / 'levels/setting1/TemplateCollection.vscn').read_text()
    bounds = ('\t\t\t<string Name="Name" Value="DancePad1"/>\n'
              '\t\t\t<vector3d Name="Bounds" Value="160;100;0"/>\n\t\t</Properties>\n')
    return replace_once(text, bounds, bounds + '\t\t<SceneNode Type="ControlNode"><Properties>'
                        '<string Name="TemplateName" Value="DancePad1"/></Properties></SceneNode>\n')


def tiny_paths():
    path = '\t<Path><p p="0,0"/><p p="0.00000001,0"/></Path>\n'
    return '<?xml version="1.0" encoding="UTF-8"?>\n<Paths>\n' + path + path + '</Paths>\n'


def roulette_with_the_largest_angle():
    text = (CONTENT / 'levels/minigames/roul/MiniGameConfiguration.xml').read_text()
    return text.replace('<angle1 value="60"/>', '<angle1 value="2147483647"/>', 1)


def comic_with_a_returning_frame():
    text = (HERE / 'comics/scenes_ComicsScene1.vscn').read_text()
    part1 = text.index('<string Name="Name" Value="Part1"/>')
    part2 = text.index('<string Name="Name" Value="Part2"/>')
    part3 = text.index('<string Name="Name" Value="Part3"/>')
    first, second = text[part1:part2], text[part2:part3]
    # The panel's own leaving (its Bg's) ends at once.
    start = first.index('<State Name="OnDisappear">')
    end = first.index('</State>', start) + len('</State>')
    first = first[:start] + first[end:]
    # Its first frame leads on by itself, has no entrance, and its leaving leads back to it.
    frame = first.index('<string Name="Name" Value="TextBgNoDisappear"/>')
    first = first[:frame] + first[frame:].replace('TextBgNoDisappear', 'TextBgNoWait', 1)
    start = first.index('<States>', frame)
    end = first.index('</States>', start) + len('</States>')
    first = (first[:start] + '<States><State Name="OnDisappear" NextState="OnAppear"/></States>'
             + first[end:])
    # The next panel keeps its pictures but none is a text frame.
    second = second.replace('Value="TextBg', 'Value="Caption')
    return text[:part1] + first + second + text[part3:]


def main():
    seeds = {
        'game_scenes/damaged_Level_characters_under_walker.vscn':
            level_with_characters_under_a_walker(),
        'game_scenes/damaged_TemplateCollection_template_holds_itself.vscn':
            templates_holding_themselves(),
        'map_paths/tiny_loops.xml': tiny_paths(),
        'minigame_configuration/roul_largest_angle.xml': roulette_with_the_largest_angle(),
        'comics/damaged_ComicsScene1_returning_frame.vscn': comic_with_a_returning_frame(),
    }
    for name, text in seeds.items():
        (HERE / name).write_text(text)


if __name__ == '__main__':
    main()
