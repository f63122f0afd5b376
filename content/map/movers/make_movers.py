#!/usr/bin/env python3
"""The city map's traffic and decorations: writes their SVG art into a folder and, given the
main template collection, their templates into it between the two "City map movers" marker
comments.

    make_movers.py <palette.txt> <art folder> [<TemplateCollection.vscn>]
    make_movers.py --list <palette.txt>      (the art's names, one a line)

The build writes the art; the templates are written by hand after a change here and committed.

Cars and the plane are drawn from above facing right and turned by their templates; the
scooters from the side in both facings; each pedestrian in four views with two walking frames.
"""
import math
import os
import sys

from artkit import read_palette as palette, svg

IMAGES = "images/MapMovers"
BEGIN = "<!-- ==== City map movers: traffic, pedestrians, birds, balloons, bursts, waves and jumping rows. ==== -->"
END = "<!-- ==== End of the city map movers. ==== -->"
# The headings of the cars' 36 body frames, degrees counter-clockwise from the screen's right.
HALF_TURN = [0, 5, 20, 25, 27, 33, 50, 56, 65, 84.2, 100.7, 116.6, 130.1, 143.3, 153.6, 161.8,
             170.9, 176.6]
DIRECTIONS = {"Right": 0, "RightUp": 45, "Up": 90, "LeftUp": 135, "Left": 180, "LeftDown": 225,
              "Down": 270, "RightDown": 315}


# ---- art ---------------------------------------------------------------------------------------

def car(c, body, roof):
    # 34 x 18, nose to the right, a soft shadow under it.
    return svg(34, 18, f'''<rect x="3" y="3" width="30" height="14" rx="5" fill="{c["ink"]}" opacity="0.25"/>
<rect x="1" y="1" width="30" height="14" rx="5" fill="{body}" stroke="{c["ink"]}" stroke-width="1"/>
<rect x="9" y="3" width="13" height="10" rx="3" fill="{roof}" stroke="{c["ink"]}" stroke-width="0.6"/>
<path d="M22 3.5 L26 5 L26 11 L22 12.5 Z" fill="{c["mist"]}" stroke="{c["ink"]}" stroke-width="0.5"/>
<path d="M9 3.5 L6.5 5 L6.5 11 L9 12.5 Z" fill="{c["mist"]}" stroke="{c["ink"]}" stroke-width="0.5"/>
<rect x="29" y="2.5" width="2" height="3" rx="1" fill="{c["gold_light"]}"/>
<rect x="29" y="10.5" width="2" height="3" rx="1" fill="{c["gold_light"]}"/>
<rect x="1.5" y="3" width="1.5" height="2.5" fill="{c["heart_red"]}"/>
<rect x="1.5" y="10.5" width="1.5" height="2.5" fill="{c["heart_red"]}"/>''')


def scooter(c, hull, facing_left):
    # 40 x 26 seen from the side: hull, seat, rider and a foam wake behind.
    art = f'''<path d="M2 19 Q8 16 14 19 Q8 22 2 19 Z" fill="{c["white"]}" opacity="0.8"/>
<path d="M6 17 L34 17 Q38 17 38 14 L30 13 L8 13 Q5 13 6 17 Z" fill="{hull}" stroke="{c["ink"]}" stroke-width="1"/>
<rect x="14" y="11" width="10" height="3" rx="1.5" fill="{c["ink"]}"/>
<path d="M18 11 L20 4 L24 4 L25 11 Z" fill="{c["orange"]}" stroke="{c["ink"]}" stroke-width="0.8"/>
<circle cx="22.5" cy="2.8" r="2.4" fill="{c["skin_2"]}" stroke="{c["ink"]}" stroke-width="0.6"/>
<path d="M23 6 L30 9" stroke="{c["ink"]}" stroke-width="1.4" stroke-linecap="round"/>
<path d="M6 19 Q20 22 36 19" stroke="{c["mist"]}" stroke-width="1.5" fill="none" opacity="0.9"/>'''
    if facing_left:
        art = '<g transform="translate(40,0) scale(-1,1)">%s</g>' % art
    return svg(40, 26, art)


def plane(c):
    # 64 x 56 from above, nose to the right, its shadow offset below.
    shape = ('M60 28 Q56 24 48 24 L36 24 L24 4 L18 4 L24 24 L10 24 L4 16 L0 16 L4 28 L0 40 L4 40 '
             'L10 32 L24 32 L18 52 L24 52 L36 32 L48 32 Q56 32 60 28 Z')
    return svg(64, 56, f'''<path d="{shape}" fill="{c["white"]}" stroke="{c["slate"]}" stroke-width="1.5"/>
<path d="M52 26 L57 28 L52 30 Z" fill="{c["slate_light"]}"/>
<path d="M22 24 L26 24 L26 32 L22 32 Z" fill="{c["magenta"]}"/>
<path d="M2 17 L4 17 L8 25 L5 25 Z" fill="{c["magenta"]}"/>''')


def plane_shadow(c):
    shape = ('M60 28 Q56 24 48 24 L36 24 L24 4 L18 4 L24 24 L10 24 L4 16 L0 16 L4 28 L0 40 L4 40 '
             'L10 32 L24 32 L18 52 L24 52 L36 32 L48 32 Q56 32 60 28 Z')
    return svg(64, 56, f'<path d="{shape}" fill="{c["ink"]}" opacity="0.22"/>')


def person(c, view, frame, skin, shirt, trousers, hair):
    # 12 x 22 pixels, feet at the bottom centre.
    swing = 2.2 if frame == 1 else -2.2
    if view in ("front", "back"):
        legs = (f'<rect x="3.6" y="14" width="2" height="{7 + (0.8 if frame else -0.4)}" fill="{trousers}"/>'
                f'<rect x="6.4" y="14" width="2" height="{7 + (-0.4 if frame else 0.8)}" fill="{trousers}"/>')
        arms = (f'<rect x="1.2" y="{7.5 + (0.6 if frame else 0)}" width="1.8" height="6" rx="0.9" fill="{skin}"/>'
                f'<rect x="9" y="{7.5 + (0 if frame else 0.6)}" width="1.8" height="6" rx="0.9" fill="{skin}"/>')
        face = "" if view == "back" else (
            f'<circle cx="4.9" cy="4.6" r="0.5" fill="{c["ink"]}"/>'
            f'<circle cx="7.1" cy="4.6" r="0.5" fill="{c["ink"]}"/>')
        head_hair = (f'<path d="M3 4 Q6 -0.5 9 4 L9 3 Q6 0 3 3 Z" fill="{hair}"/>' if view == "front"
                     else f'<circle cx="6" cy="4" r="3.2" fill="{hair}"/>')
        body = f'<rect x="2.8" y="7" width="6.4" height="8" rx="2" fill="{shirt}"/>'
        head = f'<circle cx="6" cy="4.2" r="3.2" fill="{skin}"/>'
        return svg(12, 22, legs + arms + body + head + head_hair + face)
    # Side views: striding legs and a swinging arm.
    legs = (f'<path d="M6 14 L{6 + swing} 21" stroke="{trousers}" stroke-width="2" stroke-linecap="round"/>'
            f'<path d="M6 14 L{6 - swing} 21" stroke="{trousers}" stroke-width="2" stroke-linecap="round"/>')
    arm = f'<path d="M6 8.5 L{6 - swing * 0.8} 13.5" stroke="{skin}" stroke-width="1.8" stroke-linecap="round"/>'
    body = f'<rect x="3.6" y="7" width="4.8" height="8" rx="2" fill="{shirt}"/>'
    head = f'<circle cx="6" cy="4.2" r="3.2" fill="{skin}"/>'
    head_hair = f'<path d="M2.8 4.4 Q3 0.6 6.4 1 Q9 1.2 8.6 3 L5 3.4 Z" fill="{hair}"/>'
    eye = f'<circle cx="7.8" cy="4.4" r="0.5" fill="{c["ink"]}"/>'
    art = legs + body + arm + head + head_hair + eye
    if view == "left":
        art = '<g transform="translate(12,0) scale(-1,1)">%s</g>' % art
    return svg(12, 22, art)


def gull(c, wings):
    # 30 x 22 from above, flying to the right; wings "glide", "up" or "down".
    span = {"glide": 10, "up": 4, "down": 10}[wings]
    sweep = {"glide": 0, "up": -3, "down": 4}[wings]
    return svg(30, 22, f'''<path d="M13 11 Q{10 + sweep} {11 - span} {6 + sweep} {11 - span - 0.5} Q{12 + sweep} {11 - span * 0.3} 16 11 Z" fill="{c["white"]}" stroke="{c["slate"]}" stroke-width="0.8"/>
<path d="M13 11 Q{10 + sweep} {11 + span} {6 + sweep} {11 + span + 0.5} Q{12 + sweep} {11 + span * 0.3} 16 11 Z" fill="{c["white"]}" stroke="{c["slate"]}" stroke-width="0.8"/>
<ellipse cx="15" cy="11" rx="7" ry="2.4" fill="{c["white"]}" stroke="{c["slate"]}" stroke-width="0.8"/>
<path d="M8 11 L5 9.5 L5 12.5 Z" fill="{c["mist"]}"/>
<path d="M22 10.3 L25 11 L22 11.7 Z" fill="{c["gold"]}"/>''')


def balloon(c, colour):
    return svg(24, 40, f'''<path d="M12 27 Q11 32 13 35 Q11 38 12 40" stroke="{c["ink"]}" stroke-width="0.8" fill="none"/>
<ellipse cx="12" cy="13" rx="10" ry="12.5" fill="{colour}" stroke="{c["ink"]}" stroke-width="1"/>
<path d="M10 25.5 L14 25.5 L12 28 Z" fill="{colour}" stroke="{c["ink"]}" stroke-width="0.6"/>
<ellipse cx="8" cy="8" rx="2.5" ry="4" fill="{c["white"]}" opacity="0.5"/>''')


def confetti(c, colour, turn):
    return svg(12, 12, f'<rect x="3" y="4.5" width="6" height="3" rx="1" fill="{colour}" '
                       f'transform="rotate({turn} 6 6)" stroke="{c["ink"]}" stroke-width="0.4"/>')


def wave(c):
    return svg(48, 12, f'''<path d="M2 8 Q8 2 14 7 Q20 11 26 6 Q32 1 38 6 Q42 9 46 7" stroke="{c["white"]}" stroke-width="2.2" fill="none" stroke-linecap="round"/>
<path d="M8 10 Q14 6 20 9" stroke="{c["mint"]}" stroke-width="1.2" fill="none" stroke-linecap="round" opacity="0.8"/>''')


def cheerer(c, skin, shirt, arms_up):
    arms = ('<path d="M3 9 L1 2 M9 9 L11 2" ' if arms_up else '<path d="M3 9 L1.5 14 M9 9 L10.5 14" ')
    return svg(12, 22, f'''<rect x="3.6" y="14" width="2" height="7" fill="{c["slate_dark"]}"/>
<rect x="6.4" y="14" width="2" height="7" fill="{c["slate_dark"]}"/>
{arms}stroke="{skin}" stroke-width="1.8" stroke-linecap="round"/>
<rect x="2.8" y="7" width="6.4" height="8" rx="2" fill="{shirt}"/>
<circle cx="6" cy="4.2" r="3.2" fill="{skin}"/>''')


HUMANS = [  # skin, shirt, trousers, hair
    ("skin_1", "magenta", "slate_dark", "gold_dark"),
    ("skin_2", "teal", "ink", "ink"),
    ("skin_3", "gold", "slate", "ink"),
    ("skin_4", "green", "slate_dark", "ink"),
    ("skin_1", "orange", "teal_dark", "magenta_dark"),
    ("skin_2", "pink", "slate", "gold_dark"),
]


def art_pieces(c):
    art = {}
    for i, (body, roof) in enumerate([("magenta", "pink"), ("teal", "mint"), ("gold", "gold_light")], 1):
        art["car%d" % i] = car(c, c[body], c[roof])
    hulls = ["magenta", "teal", "gold"]
    for facing in (1, 2):
        for k, hull in enumerate(hulls, 1):
            art["scooter%d_color%d" % (facing, k)] = scooter(c, c[hull], facing == 1)
    art["plane"] = plane(c)
    art["plane_shadow"] = plane_shadow(c)
    for h, (skin, shirt, trousers, hair) in enumerate(HUMANS, 1):
        for view in ("front", "back", "right", "left"):
            for frame in (0, 1):
                art["human%d_%s%04d" % (h, view, frame)] = person(
                    c, view, frame, c[skin], c[shirt], c[trousers], c[hair])
    for wings in ("glide", "up", "down"):
        art["gull_" + wings] = gull(c, wings)
    for name in ("magenta", "teal", "gold"):
        art["balloon_" + name] = balloon(c, c[name])
    for k, (name, turn) in enumerate([("magenta", 0), ("gold", 45), ("teal", 90), ("pink", 135)]):
        art["confetti%d" % k] = confetti(c, c[name], turn)
    art["wave"] = wave(c)
    for k, (skin, shirt) in enumerate([("skin_1", "magenta"), ("skin_3", "teal"), ("skin_2", "gold"),
                                        ("skin_4", "orange"), ("skin_1", "green")]):
        for up in (False, True):
            art["cheerer%d_%s" % (k, "up" if up else "down")] = cheerer(c, c[skin], c[shirt], up)
    return art


def write_art(c, folder):
    os.makedirs(folder, exist_ok=True)
    art = art_pieces(c)
    for old in os.listdir(folder):
        if old.endswith(".svg") and old[:-4] not in art:
            os.remove(os.path.join(folder, old))
    for name, text in art.items():
        with open(os.path.join(folder, name + ".svg"), "w", encoding="utf-8") as f:
            f.write(text)


# ---- templates ---------------------------------------------------------------------------------

def img(name):
    return "%s/%s.png" % (IMAGES, name)


def props(indent, rows):
    t = "\t" * indent
    return "\n".join(["%s<Properties>" % t] + ["%s\t%s" % (t, r) for r in rows] + ["%s</Properties>" % t])


def sprite(indent, name, image, w, h, extra=(), states=""):
    t = "\t" * indent
    rows = ['<string Name="Name" Value="%s"/>' % name,
            '<vector2d Name="PivotPoint" Value="%g;%g"/>' % (w / 2, h / 2),
            '<atlasTexture Name="AtlasTexture" Value="%s"/>' % img(image)] + list(extra)
    out = ['%s<SceneNode Type="SpriteNode">' % t, props(indent + 1, rows)]
    if states:
        out += ["%s\t<States>" % t, states, "%s\t</States>" % t]
    out.append("%s</SceneNode>" % t)
    return "\n".join(out)


def set_props_state(indent, name, rows):
    t = "\t" * indent
    return "\n".join(['%s<State Name="%s">' % (t, name), '%s\t<StartAnimator Type="SetProps">' % t]
                     + ["%s\t\t%s" % (t, r) for r in rows]
                     + ["%s\t</StartAnimator>" % t, "%s</State>" % t])


def empty_states(indent, names):
    t = "\t" * indent
    return "\n".join('%s<State Name="%s"/>' % (t, n) for n in names)


def car_template(n):
    t = "\t\t\t\t"
    frames = ['%s<KeyFrame t="%d" i="0" Value0="0;0;%g"/>' % (t, 0 if k == 0 else 10, -h)
              for k, h in enumerate(HALF_TURN + [180 + h for h in HALF_TURN])]
    rotation = "\n".join(['\t\t\t<State Name="Rotation">', '\t\t\t\t<Animator Type="KeyFrame">',
                          '\t\t\t\t\t<Properties>', '\t\t\t\t\t\t<vector3d Name="Rotation" Value="0;0;0"/>',
                          '\t\t\t\t\t</Properties>'] + ["\t" + f for f in frames]
                         + ['\t\t\t\t</Animator>', '\t\t\t</State>'])
    return "\n".join([
        '\t<!-- A car from above; its body turns to the 36 headings of its Rotation frames. -->',
        '\t<SceneNode Type="GCarNode">',
        props(2, ['<string Name="Name" Value="MapCar%d"/>' % n, '<bool Name="Visible" Value="false"/>',
                  '<vector3d Name="Bounds" Value="1;1;0"/>']),
        sprite(2, "Body", "car%d" % n, 34, 18, states=rotation),
        '\t</SceneNode>'])


def scooter_template(n):
    # MapScooter1 faces left (the map sends it the other way), MapScooter2 right; "1" and "2"
    # lift the nose.
    lift = 1 if n == 1 else -1
    states = [set_props_state(3, "Color%d" % k, ['<atlasTexture Name="AtlasTexture" Value="%s"/>'
                                                  % img("scooter%d_color%d" % (n, k))]) for k in (1, 2, 3)]
    for tilt in (-2, -1, 0, 1, 2):
        states.append(set_props_state(3, str(tilt), ['<vector3d Name="Rotation" Value="0;0;%g"/>'
                                                     % (lift * 5 * tilt)]))
    states.append(empty_states(3, ["Start", "Stop"]))
    return "\n".join([
        '\t<!-- A water scooter from the side, in three colours, tilting with its course. -->',
        '\t<SceneNode Type="GScooterNode">',
        props(2, ['<string Name="Name" Value="MapScooter%d"/>' % n, '<bool Name="Visible" Value="false"/>',
                  '<vector3d Name="Bounds" Value="1;1;0"/>']),
        sprite(2, "Body", "scooter%d_color1" % n, 40, 26, ['<vector3d Name="Position" Value="0;-8;0"/>'],
               "\n".join(states)),
        '\t</SceneNode>'])


def plane_template():
    # The plane paths climb gently eastwards: each numbered segment keeps the nose on its course.
    climbs = [6.7, 7.1, 7.6, 6.3, 6.5, 7.0, 7.2, 6.8]
    states = "\n".join(set_props_state(3, str(k), ['<vector3d Name="Rotation" Value="0;0;%g"/>' % -a])
                       for k, a in enumerate(climbs, 1))
    return "\n".join([
        '\t<!-- A light plane from above with its shadow on the town below. -->',
        '\t<SceneNode Type="GPlaneNode">',
        props(2, ['<string Name="Name" Value="MapAirplane"/>', '<bool Name="Visible" Value="false"/>',
                  '<vector3d Name="Bounds" Value="1;1;0"/>']),
        sprite(2, "Shadow", "plane_shadow", 64, 56, ['<vector3d Name="Position" Value="18;34;-1"/>'], states),
        sprite(2, "Body", "plane", 64, 56, [], states),
        '\t</SceneNode>'])


def human_template(h):
    views = {"Right": "right", "RightUp": "right", "RightDown": "right", "Left": "left",
             "LeftUp": "left", "LeftDown": "left", "Up": "back", "Down": "front"}
    states = []
    for direction, view in views.items():
        a, b = img("human%d_%s0000" % (h, view)), img("human%d_%s0001" % (h, view))
        states.append("\n".join([
            '\t\t\t<State Name="%s">' % direction, '\t\t\t\t<Animator Type="KeyFrame">',
            '\t\t\t\t\t<Properties>', '\t\t\t\t\t\t<atlasTexture Name="AtlasTexture" Value="%s"/>' % a,
            '\t\t\t\t\t</Properties>', '\t\t\t\t\t<KeyFrame t="0" Value0="%s"/>' % a,
            '\t\t\t\t\t<KeyFrame t="220" Value0="%s"/>' % b,
            '\t\t\t\t\t<KeyFrame t="220" g="0" Value0="%s"/>' % a,
            '\t\t\t\t</Animator>', '\t\t\t</State>']))
        states.append(set_props_state(3, direction + "Stand", ['<atlasTexture Name="AtlasTexture" Value="%s"/>'
                                                               % img("human%d_%s0000" % (h, view))]))
    states.append(empty_states(3, ["Start", "Stop"]))
    return "\n".join([
        '\t<SceneNode Type="GPedestrianNode">',
        props(2, ['<string Name="Name" Value="Human%d"/>' % h, '<bool Name="Visible" Value="false"/>',
                  '<vector3d Name="Bounds" Value="1;1;0"/>']),
        sprite(2, "Body", "human%d_front0000" % h, 12, 22, ['<vector3d Name="Position" Value="0;-11;0"/>'],
               "\n".join(states)),
        '\t</SceneNode>'])


def bird_template():
    states = []
    for direction, angle in DIRECTIONS.items():
        turn = '<vector3d Name="Rotation" Value="0;0;%g"/>' % -angle
        states.append(set_props_state(3, direction, ['<atlasTexture Name="AtlasTexture" Value="%s"/>'
                                                     % img("gull_glide"), turn]))
        frames = ["gull_up", "gull_down", "gull_up", "gull_down", "gull_glide"]
        states.append("\n".join(
            ['\t\t\t<State Name="%s_Flap">' % direction,
             '\t\t\t\t<StartAnimator Type="SetProps">', '\t\t\t\t\t' + turn, '\t\t\t\t</StartAnimator>',
             '\t\t\t\t<Animator Type="KeyFrame">', '\t\t\t\t\t<Properties>',
             '\t\t\t\t\t\t<atlasTexture Name="AtlasTexture" Value="%s"/>' % img("gull_glide"),
             '\t\t\t\t\t</Properties>']
            + ['\t\t\t\t\t<KeyFrame t="%d" Value0="%s"/>' % (0 if k == 0 else 120, img(f))
               for k, f in enumerate(frames)]
            + ['\t\t\t\t</Animator>', '\t\t\t</State>']))
    return "\n".join([
        '\t<!-- A gull for the circling birds: gliding in eight directions, beating its wings now and then. -->',
        '\t<SceneNode Type="BaseNode">',
        props(2, ['<string Name="Name" Value="MapBird"/>']),
        sprite(2, "Body", "gull_glide", 30, 22, [], "\n".join(states)),
        '\t</SceneNode>'])


def balloon_template(name):
    return "\n".join([
        '\t<SceneNode Type="GBaloonNode">',
        props(2, ['<string Name="Name" Value="MapBalloon%s"/>' % name.capitalize(),
                  '<vector3d Name="Bounds" Value="1;1;0"/>',
                  '<vector2d Name="ScaleRange" Value="0.8;1.1"/>', '<vector2d Name="WidthRange" Value="6;14"/>',
                  '<vector2d Name="XVelocityRange" Value="4;9"/>', '<vector2d Name="YVelocityRange" Value="-14;-22"/>',
                  '<vector2d Name="YAccelRange" Value="-2;-4"/>', '<vector2d Name="YAccelTimeRange" Value="2000;4000"/>',
                  '<int Name="DisappearTime" Value="2500"/>', '<int Name="LifeTime" Value="16000"/>']),
        sprite(2, "Body", "balloon_" + name, 24, 40),
        '\t</SceneNode>'])


def burst_template(k):
    spin = "\n".join([
        '\t\t\t<State Name="Spin">', '\t\t\t\t<Animator Type="KeyFrame">', '\t\t\t\t\t<Properties>',
        '\t\t\t\t\t\t<vector3d Name="Rotation" Value="0;0;0"/>', '\t\t\t\t\t</Properties>',
        '\t\t\t\t\t<KeyFrame t="0" Value0="0;0;0"/>', '\t\t\t\t\t<KeyFrame t="600" i="0" Value0="0;0;180"/>',
        '\t\t\t\t\t<KeyFrame t="600" i="0" g="0" Value0="0;0;360"/>', '\t\t\t\t</Animator>', '\t\t\t</State>'])
    return "\n".join([
        '\t<SceneNode Type="GBurstGravityNode">',
        props(2, ['<string Name="Name" Value="MapConfetti%d"/>' % k, '<vector3d Name="Bounds" Value="1;1;0"/>',
                  '<vector2d Name="VelocityAngleRange" Value="200;340"/>', '<vector2d Name="RadiusRange" Value="2;8"/>',
                  '<vector2d Name="VelocityRange" Value="60;140"/>', '<vector2d Name="Accel1Range" Value="0.93;0.97"/>',
                  '<vector2d Name="Accel1StartTimeRange" Value="0;0"/>', '<vector2d Name="Accel1EndTimeRange" Value="500;800"/>',
                  '<vector2d Name="Accel2StartTimeRange" Value="300;500"/>', '<vector2d Name="Accel2EndTimeRange" Value="3000;3000"/>',
                  '<vector2d Name="Accel2XRange" Value="-4;4"/>', '<vector2d Name="Accel2YRange" Value="40;60"/>',
                  '<int Name="DisappearTime" Value="800"/>', '<int Name="LifeTime" Value="2600"/>']),
        sprite(2, "Piece", "confetti%d" % k, 12, 12, ['<string Name="DefaultState" Value="Spin"/>'], spin),
        '\t</SceneNode>'])


def wave_template():
    return "\n".join([
        '\t<!-- A wave crest drifting along the shore. -->',
        '\t<SceneNode Type="GWaveNode">',
        props(2, ['<string Name="Name" Value="MapWave"/>', '<vector3d Name="Bounds" Value="1;1;0"/>',
                  '<vector3d Name="Velocity" Value="-6;3;0"/>', '<int Name="LifeTime" Value="6000"/>']),
        sprite(2, "Wave", "wave", 48, 12, [], empty_states(3, ["Normal"])),
        '\t</SceneNode>'])


def crowd_template():
    figures = []
    for k in range(5):
        action = set_props_state(4, "Action", ['<atlasTexture Name="AtlasTexture" Value="%s"/>'
                                               % img("cheerer%d_up" % k)])
        figures.append("\n".join([
            '\t\t<SceneNode Type="BaseNode">',
            props(3, ['<string Name="Name" Value="Fan%d"/>' % k, '<vector3d Name="Bounds" Value="12;22;0"/>']),
            sprite(3, "Figure", "cheerer%d_down" % k, 12, 22,
                   ['<vector3d Name="Position" Value="%d;0;0"/>' % (k * 13)], action),
            '\t\t</SceneNode>']))
    return "\n".join([
        '\t<!-- A row of fans on the beach, jumping now and then and throwing their arms up. -->',
        '\t<SceneNode Type="GJumpingRowNode">',
        props(2, ['<string Name="Name" Value="MapCrowd"/>', '<vector3d Name="Bounds" Value="66;22;0"/>',
                  '<vector2d Name="VelocityYRange" Value="-40;-60"/>', '<vector2d Name="AccelYRange" Value="220;260"/>',
                  '<vector2d Name="JumpTimeRange" Value="1500;5000"/>', '<vector2d Name="ActionTimeRange" Value="3000;8000"/>']),
        "\n".join(figures),
        '\t</SceneNode>'])


def templates():
    parts = [car_template(n) for n in (1, 2, 3)]
    parts += [scooter_template(n) for n in (1, 2)]
    parts.append(plane_template())
    parts.append('\t<!-- Pedestrians: walking in eight directions with two steps, a stand pose for each. -->')
    parts += [human_template(h) for h in range(1, 7)]
    parts.append(bird_template())
    parts.append('\t<!-- Balloons rising over the beach and confetti thrown up by a burst. -->')
    parts += [balloon_template(n) for n in ("magenta", "teal", "gold")]
    parts += [burst_template(k) for k in range(4)]
    parts.append(wave_template())
    parts.append(crowd_template())
    return "\n".join(parts)


def write_templates(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    block = "\t%s\n%s\n\t%s\n" % (BEGIN, templates(), END)
    if BEGIN in text:
        start = text.index("\t" + BEGIN)
        stop = text.index(END) + len(END) + 1
        text = text[:start] + block + text[stop:]
    else:
        # New blocks go right after the collection's atlas list, away from the others' blocks.
        anchor = text.index("</Uses>") + len("</Uses>\n")
        text = text[:anchor] + block + text[anchor:]
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--list":
        print("\n".join(sorted(art_pieces(palette(sys.argv[2])))))
        return
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    c = palette(sys.argv[1])
    write_art(c, sys.argv[2])
    if len(sys.argv) == 4:
        write_templates(sys.argv[3])


if __name__ == "__main__":
    main()
