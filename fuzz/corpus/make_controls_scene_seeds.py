#!/usr/bin/env python3
"""Writes the seed inputs of controls_scene_fuzzer into fuzz/corpus/controls_scene/.

Each seed is a scene with controls; the fuzzer's templates are all named "T" (see
ControlsSceneFuzzer.cpp).
"""
import pathlib


def node(kind, name, props="", children=""):
    return (f'<SceneNode Type="{kind}"><Properties><string Name="Name" Value="{name}"/>'
            f'<string Name="TemplateName" Value="T"/>{props}</Properties>{children}</SceneNode>')


def scene(children):
    return ('<?xml version="1.0"?>\n<SceneNode Type="SceneNode"><Properties>'
            '<vector3d Name="Bounds" Value="1024;768;0"/></Properties>' + children +
            '</SceneNode>\n')


SEEDS = {
    "list.vscn": scene(node("ListNode", "L",
                            '<vector3d Name="Bounds" Value="200;100;0"/>'
                            '<int Name="Orientation" Value="3"/><int Name="ItemsCount" Value="7"/>'
                            '<int Name="SelectedItem" Value="-3"/><int Name="TopItem" Value="9"/>'
                            '<stringwArray Name="Strings"><stringw Value="a"/><stringw Value="b"/>'
                            '</stringwArray>')),
    "edit.vscn": scene(node("EditNode", "E",
                            '<int Name="MaxTextLength" Value="5"/>'
                            '<string Name="InputMask" Value="A0SRT"/>'
                            '<stringw Name="Text" Value="ab&#13;&#10;cd"/>')),
    "slider.vscn": scene(node("SliderNode", "S",
                              '<float Name="MinValue" Value="10"/><float Name="MaxValue" Value="5"/>'
                              '<int Name="KnobType" Value="2"/>') +
                         node("ProgressBarNode", "P", '<int Name="KnobType" Value="1"/>')),
    "tabs.vscn": ('<?xml version="1.0"?>\n<SceneNode Type="TabSceneNode"><Properties>'
                  '<int Name="TabsCount" Value="3"/><int Name="ActiveTabIndex" Value="1"/>'
                  '<bool Name="HideTabButtonOnSelect" Value="true"/></Properties>' +
                  node("BaseNode", "Tab1") + node("BaseNode", "Tab2") +
                  node("ButtonNode", "Tab1Button") + node("CheckBoxNode", "Tab2Button") +
                  node("NineGridSpriteNode", "Frame",
                       '<vector2d Name="TopLeftDelta" Value="1e9;-4"/>') +
                  '</SceneNode>\n'),
}


def main():
    folder = pathlib.Path(__file__).resolve().parent / "controls_scene"
    folder.mkdir(exist_ok=True)
    for name, text in SEEDS.items():
        (folder / name).write_text(text, encoding="utf-8")


if __name__ == "__main__":
    main()
