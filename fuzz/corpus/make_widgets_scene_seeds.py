#!/usr/bin/env python3
"""Writes the seed inputs of widgets_scene_fuzzer into fuzz/corpus/widgets_scene/.

Each seed is a scene with the game's widgets; the fuzzer's templates are "T" (a control look
with an "Ellipse" sector and list parts), "H" (a heart) and "N" (a note effect), see
WidgetsSceneFuzzer.cpp.
"""
import pathlib


def node(kind, name, props="", children=""):
    return (f'<SceneNode Type="{kind}"><Properties><string Name="Name" Value="{name}"/>'
            f'{props}</Properties>{children}</SceneNode>')


def scene(children):
    return ('<?xml version="1.0"?>\n<SceneNode Type="SceneNode"><Properties>'
            '<vector3d Name="Bounds" Value="1024;768;0"/></Properties>' + children +
            '</SceneNode>\n')


SEEDS = {
    "sectors.vscn": scene(
        node("GEllipseSectorNode", "S", '<int Name="Angle1" Value="-720"/>'
             '<int Name="Angle2" Value="900"/><int Name="MaxVerticesCount" Value="-3"/>') +
        node("EllipseProgressBarNode", "B", '<string Name="TemplateName" Value="T"/>'
             '<float Name="MaxValue" Value="10"/><float Name="Value" Value="4"/>'
             '<int Name="FillType" Value="1"/>') +
        node("GSectorSpriteNode", "P", '<float Name="Angle1" Value="-30"/>'
             '<float Name="Angle2" Value="400"/>') +
        node("GTwoSpritesProgressBarNode", "Q", '<float Name="Value" Value="3"/>')),
    "hearts.vscn": scene(
        node("GBoomboxHeartsEffectNode", "B", '<string Name="ObjTemplateID" Value="H"/>'
             '<vector2d Name="ObjectsCountRange" Value="9;2"/>'
             '<float Name="EllipseDeviation" Value="0.5"/>'
             '<vector2d Name="AngularVelocityRange" Value="10;90"/>') +
        node("GHipHopHeartsNode", "P", '<string Name="ObjTemplateID" Value="H"/>'
             '<vector2d Name="ObjectsCountRange" Value="7;7"/>'
             '<vector2d Name="Ellipse2Size" Value="10;4"/>'
             '<bool Name="IsAlignedByTangent" Value="true"/>')),
    "effects.vscn": scene(
        node("SpawnerNode", "Sp", '<string Name="ObjTemplate" Value="N"/>'
             '<vector2d Name="ObjectsPerSecRange" Value="5;9"/>'
             '<bool Name="IsSpawnedObjectGhost" Value="false"/>') +
        node("GSpeedUpNode", "U", '<int Name="AppearTime" Value="0"/>'
             '<int Name="MovingTime" Value="-5"/><int Name="DisappearTime" Value="300"/>') +
        node("GClientMoneyEffectNode", "M") +
        node("GP2PMovableNode", "V", '<float Name="Velocity" Value="800"/>') +
        node("GSelfDestructNode", "D")),
    "texts.vscn": scene(
        node("GCounterTextNode", "C", '<int Name="StartValue" Value="-2147483648"/>'
             '<int Name="EndValue" Value="2147483647"/><int Name="CountingTime" Value="0"/>'
             '<int Name="ValueDisplayMode" Value="2"/>',
             '<States><Properties><string Name="DefaultState" Value="Go"/></Properties>'
             '<State Name="Go"><StartAnimator Type="SetProps">'
             '<bool Name="StartCounting" Value="true"/></StartAnimator></State></States>') +
        node("GHintNode", "Hint", "", node("TextNode", "Title") + node("BaseNode", "Arrow")) +
        node("GRectangleNode", "R", '<color Name="BorderColor" Value="ff000000"/>')),
    "shop.vscn": scene(
        node("GShopListNode", "L", '<string Name="TemplateName" Value="T"/>'
             '<vector3d Name="Bounds" Value="65;40;0"/><int Name="TopItem" Value="-7"/>'
             '<stringwArray Name="Strings"><stringw Value="a"/><stringw Value="b"/>'
             '<stringw Value="c"/></stringwArray>')),
}


def main():
    folder = pathlib.Path(__file__).resolve().parent / "widgets_scene"
    folder.mkdir(exist_ok=True)
    for name, text in SEEDS.items():
        (folder / name).write_text(text)


if __name__ == "__main__":
    main()
