#!/usr/bin/env python3
"""Writes the seed inputs of scene_file_fuzzer into fuzz/corpus/scene_file/.

The fuzzer reads each input as "scenes/fuzz.vscn"; besides it, "sub.vscn", "templates.vscn",
"self.vscn" (which includes itself) and "again.vscn" (the input once more) can be named in File
attributes (see SceneFileFuzzer.cpp).
"""
import pathlib

MENU = ('<?xml version="1.0"?>\r\n'
        '<SceneNode Type="BaseNode">\r\n'
        '\t<Properties>\r\n'
        '\t\t<string Name="Name" Value="MainMenu"/>\r\n'
        '\t\t<vector3d Name="Bounds" Value="1024, 768, 0"/>\r\n'
        '\t\t<color Name="TintColor" Value="80FF0000"/>\r\n'
        '\t</Properties>\r\n'
        '\t<Uses><AtlasTextureCollection Value="../atlases/Menu.xml"/></Uses>\r\n'
        '\t<States>\r\n'
        '\t\t<Properties><string Name="DefaultState" Value="Idle"/></Properties>\r\n'
        '\t\t<State Name="NavTo" NextState="Idle">\r\n'
        '\t\t\t<Animator Type="KeyFrame" Period="20" TimeShift="-1">\r\n'
        '\t\t\t\t<Properties><vector3d Name="Position" Value="0,0,0"/></Properties>\r\n'
        '\t\t\t\t<KeyFrame t="0" Value0="0,0,0"/>\r\n'
        '\t\t\t\t<KeyFrame t="200" i="3" g="0" Value0="10,20,0"/>\r\n'
        '\t\t\t</Animator>\r\n'
        '\t\t\t<StartAnimator Type="SetProps"><bool Name="Visible" Value="true"/>'
        '</StartAnimator>\r\n'
        '\t\t\t<EndAnimator Type="SetStates"><State Name="Idle" Children="A; B"/>'
        '</EndAnimator>\r\n'
        '\t\t</State>\r\n'
        '\t\t<State Name="Idle"></State>\r\n'
        '\t</States>\r\n'
        '\t<SceneNode ClassOverride="NoSuchNode" Type="ControlNode">\r\n'
        '\t\t<Properties><string Name="Name" Value="Play"/></Properties>\r\n'
        '\t\t<SceneNode Type="BaseNode"></SceneNode>\r\n'
        '\t</SceneNode>\r\n'
        '\t<SceneNode File="sub.vscn"/>\r\n'
        '\t<SceneNode File="templates.vscn"/>\r\n'
        '\t<SceneNode Type="TemplateCollectionNode">'
        '<SceneNode Type="BaseNode"/><SceneNode Type="SceneNode"/></SceneNode>\r\n'
        '</SceneNode>\r\n')

FAULTS = ('<SceneNode Type="BaseNode">'
          '<SceneNode Type="Unknown"><SceneNode Type="BaseNode"/></SceneNode>'
          '<SceneNode File="self.vscn"/><SceneNode File="fuzz.vscn"/>'
          '<SceneNode File="again.vscn">content</SceneNode>'
          '<SceneNode File="missing.vscn"/><States/><Uses/><Properties/>'
          '<States><State/><State Name="x"><Animator Type="Nope"><State Name="y"/></Animator>'
          '</State></States>'
          '<SceneNode Type="BaseNode"/></SceneNode>'
          '<SceneNode Type="SceneNode"></SceneNode></SceneNode>')

DEEP = '<SceneNode Type="BaseNode">' * 200 + '</SceneNode>' * 200

SEEDS = {
    'menu.vscn': MENU.encode('ascii'),
    'faults.vscn': FAULTS.encode('ascii'),
    'deep.vscn': DEEP.encode('ascii'),
    'wide.vscn': ('\ufeff<SceneNode Type="BaseNode"><Properties>'
                  '<string Name="Name" Value="\u00e9\u4e2d"/></Properties>'
                  '<SceneNode File="sub.vscn"/></SceneNode>').encode('utf-16-le'),
}


def main():
    out = pathlib.Path(__file__).resolve().parent / 'scene_file'
    out.mkdir(exist_ok=True)
    for name, data in SEEDS.items():
        (out / name).write_bytes(data)


if __name__ == '__main__':
    main()
