#!/usr/bin/env python3
"""Poses a stylised vector figure frame by frame and writes its animation.

    make_figure.py <figure.txt> <palette.txt> <png folder> <scene file> [--svg-only] [--menu]
                   [--cutter <framecut>]

The SVG sources go to the folder <png folder>-svg. The frames are rendered together in one sheet
and cut apart by framecut (tools/framecut; found on PATH without --cutter).

The figure file names the look (colours by palette name, hair style, sizes) and the node class
and name of the scene file's root. For each of the eight walking directions and each way of
carrying things ("", "R", "L", "LR": right hand, left hand, both) the script writes the walk
frames, and for the front view the stand frames of each idle variant; every frame is one SVG
rendered into <png folder> as <prefix>_<state>_<nnnn>.png (four digits: the
engine's flip-book builds the names between two key frames that way). The scene file holds the
figure's node with a "Body" sprite whose states ("MoveRightLR", "StandR2", "Stand" ...) loop
those frames, and the nodes that carry held items ("CarriedIcons") and the shadow. Clients use
the same script with their own figure files; staff ("role staff") walk with empty hands and
have, besides their stand frames, one state for each service they give ("work" lines).

With --menu the script draws the heroine large for the main menu instead: the "Veyla" node
whose "Body" sprite has her rest pose ("Stand") and the looks the menu plays (Blink, Blink1,
Boring1, Boring2, Smile, FirstHello1), frames named <menu_prefix>_<state>_<nnnn>.png for the
menu's "images/heroine" folder.
"""
import math
import os
import sys

from artkit import read_palette, render_frames

WIDTH = 64
HEIGHT = 96
FOOT_Y = 90
WALK_FRAMES = 4
WALK_FRAME_MS = 120
STAND_FRAMES = 2
STAND_FRAME_MS = 420

# (state direction name, facing vector in screen coordinates, y down)
DIRECTIONS = [
    ("Right", (1.0, 0.0)),
    ("RightUp", (0.7071, -0.7071)),
    ("Up", (0.0, -1.0)),
    ("LeftUp", (-0.7071, -0.7071)),
    ("Left", (-1.0, 0.0)),
    ("LeftDown", (-0.7071, 0.7071)),
    ("Down", (0.0, 1.0)),
    ("RightDown", (0.7071, 0.7071)),
]
HANDS = ["", "R", "L", "LR"]


def read_figure(path):
    figure = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            stripped = line.strip()
            if not stripped or stripped.startswith("#"):
                continue
            key, value = stripped.split(None, 1)
            if key == "work":
                # "work <state> <gesture>", one line per state.
                state, _, gesture = value.strip().partition(" ")
                figure.setdefault("work", []).append((state, gesture.strip()))
            else:
                figure[key] = value.strip()
    return figure


class Painter:
    """Collects SVG shapes with a depth; lower depths are drawn first."""

    def __init__(self):
        self.items = []

    def add(self, depth, svg):
        self.items.append((depth, len(self.items), svg))

    def svg(self):
        body = "\n".join(s for _, _, s in sorted(self.items))
        return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{WIDTH}" height="{HEIGHT}" '
                f'viewBox="0 0 {WIDTH} {HEIGHT}">\n{body}\n</svg>\n')


def limb(x0, y0, x1, y1, width, colour, ink):
    return (f'<line x1="{x0:.2f}" y1="{y0:.2f}" x2="{x1:.2f}" y2="{y1:.2f}" stroke="{ink}" '
            f'stroke-width="{width + 2.5:.2f}" stroke-linecap="round"/>'
            f'<line x1="{x0:.2f}" y1="{y0:.2f}" x2="{x1:.2f}" y2="{y1:.2f}" stroke="{colour}" '
            f'stroke-width="{width:.2f}" stroke-linecap="round"/>')


# Body builds: (torso width factor, height above the hips in px, limb width factor). A taller
# figure stands on longer legs; a broad one has a wider torso and thicker limbs.
BUILDS = {
    "normal": (1.0, 0.0, 1.0),
    "slim": (0.8, 1.0, 0.85),
    "broad": (1.3, -1.0, 1.3),
    "tall": (0.9, 6.0, 0.95),
    "short": (1.1, -5.0, 1.05),
}


HAIR_STYLES = ("ponytail", "short", "pigtails", "bun", "afro", "bob", "spiky")


def pose(figure, colours, facing, phase, walking, hands, idle, gesture="", face=""):
    """One frame: facing (fx, fy), walk phase in radians, which hands hold something,
    idle variant (0 none, 1 breathing, 2 waving) for stand frames, and a client's gesture:
    "up" (both arms raised), "dance" (arms up in turn, hips swaying), "slump" (head and arms
    low, a frown), "reach" (one arm stretched out, asking), the staff's work: "knead"
    (both hands pressing down in front, in turn) or "jack" (a jumping jack: arms and feet out
    and in), and the menu's poses: "hello" (the right hand waving over the head), "watch"
    (the left wrist raised to the eyes), "stretch" (both hands joined over the head), "hips"
    (hands on the hips). The face: "" (smiling), "half" and "closed" (a blink), "grin" (eyes
    shut with joy, mouth open), "yawn" (eyes shut, mouth round), "down" (looking down)."""
    c = lambda name: colours[figure[name]]
    ink = colours["ink"]
    fx, fy = facing
    # The figure's own right side in screen terms: facing rotated a quarter turn clockwise.
    rx, ry = -fy, fx
    wide, lift, thick = BUILDS[figure.get("build", "normal")]
    p = Painter()
    cx = WIDTH / 2
    bob = -1.5 * abs(math.sin(phase)) if walking else (-0.8 * math.sin(phase) if idle == 1 else 0)
    if gesture in ("dance", "up"):
        bob = -2.5 * abs(math.sin(phase))
    jack_out = gesture == "jack" and math.sin(phase) > 0
    if gesture == "jack":
        bob = -3.0 if jack_out else 0.0
    if gesture == "stretch":
        bob = -1.5
    sag = 2.5 if gesture == "slump" else (1.5 if gesture == "knead" else 0.0)
    hip_y = 62 + bob - lift * 0.6
    shoulder_y = 42 + bob + sag * 0.6 - lift
    leg_w = 6.5 * thick
    arm_w = 5.5 * thick

    p.add(-100, f'<ellipse cx="{cx}" cy="{FOOT_Y}" rx="{15 * max(wide, 1.0):.2f}" ry="4.5" '
                f'fill="{ink}" fill-opacity="0.25"/>')

    stride = 7.0 if walking else 0.0
    for side, sign in (("right", 1.0), ("left", -1.0)):
        swing = math.sin(phase) * sign * stride
        step = 3.5 * max(0.0, math.sin(phase) * sign) if walking else 0.0
        hx = cx + rx * 5.0 * sign * wide
        foot_x = hx + fx * swing + (rx * sign * 6.0 if jack_out else 0.0)
        foot_y = FOOT_Y - 3 - step + fy * swing * 0.35
        depth = ry * sign * 10 - 5
        p.add(depth, limb(hx, hip_y, foot_x, foot_y, leg_w, c("legs"), ink))
        if "stripe" in figure:
            # Tracksuit trousers: a stripe down the leg.
            p.add(depth + 0.05, f'<line x1="{hx:.2f}" y1="{hip_y + 1:.2f}" x2="{foot_x:.2f}" '
                                f'y2="{foot_y - 3:.2f}" stroke="{c("stripe")}" '
                                f'stroke-width="1.6" stroke-linecap="round"/>')
        p.add(depth + 0.1, f'<ellipse cx="{foot_x + fx * 2:.2f}" cy="{foot_y + 1.5:.2f}" '
                           f'rx="{3.5 + abs(fx) * 1.5:.2f}" ry="2.5" fill="{c("shoes")}" '
                           f'stroke="{ink}" stroke-width="1.5"/>')

    # Torso: a rounded trapezoid, narrower seen from the side.
    half_top = (8.0 + 3.0 * abs(fy)) * wide
    half_bottom = (10.0 + 3.0 * abs(fy)) * wide
    top = shoulder_y - 4
    bottom = hip_y + 4
    outfit = figure.get("outfit", "")
    p.add(0, f'<path d="M {cx - half_top:.2f} {top:.2f} Q {cx} {top - 3:.2f} {cx + half_top:.2f} '
             f'{top:.2f} L {cx + half_bottom:.2f} {bottom - 3:.2f} Q {cx + half_bottom:.2f} '
             f'{bottom:.2f} {cx + half_bottom - 3:.2f} {bottom:.2f} L {cx - half_bottom + 3:.2f} '
             f'{bottom:.2f} Q {cx - half_bottom:.2f} {bottom:.2f} {cx - half_bottom:.2f} '
             f'{bottom - 3:.2f} Z" fill="{c("top")}" stroke="{ink}" stroke-width="2.5" '
             f'stroke-linejoin="round"/>')
    p.add(0.1, f'<rect x="{cx - half_bottom + 2:.2f}" y="{hip_y - 3:.2f}" '
               f'width="{2 * half_bottom - 4:.2f}" height="3" fill="{c("accent")}"/>')
    p.add(0.2, f'<ellipse cx="{cx - 3 * wide + fx * 2:.2f}" cy="{top + 6:.2f}" rx="3" ry="5" '
               f'fill="#ffffff" fill-opacity="0.3"/>')
    if outfit == "tunic" and fy > -0.3:
        # A therapist's tunic: a collar and a row of buttons down one side of the chest.
        p.add(0.3, f'<path d="M {cx - 5:.2f} {top + 0.5:.2f} L {cx + fx * 2:.2f} {top + 5:.2f} '
                   f'L {cx + 5:.2f} {top + 0.5:.2f}" stroke="{c("accent")}" stroke-width="2.5" '
                   f'fill="none" stroke-linejoin="round" stroke-linecap="round"/>')
        bx = cx + 4 + fx * 3
        for i in range(3):
            p.add(0.3, f'<circle cx="{bx:.2f}" cy="{top + 8 + i * 5:.2f}" r="1.2" '
                       f'fill="{c("accent")}"/>')
    elif outfit == "tracksuit" and fy > -0.3:
        # A zipped jacket with a whistle on its cord.
        p.add(0.3, f'<line x1="{cx + fx * 4:.2f}" y1="{top + 1:.2f}" x2="{cx + fx * 4:.2f}" '
                   f'y2="{hip_y - 3:.2f}" stroke="{c("stripe")}" stroke-width="1.5"/>')
        p.add(0.4, f'<path d="M {cx - 4 + fx * 3:.2f} {top:.2f} L {cx + fx * 4:.2f} '
                   f'{top + 9:.2f} L {cx + 4 + fx * 3:.2f} {top:.2f}" stroke="{ink}" '
                   f'stroke-width="1" fill="none"/>')
        p.add(0.4, f'<rect x="{cx + fx * 4 - 2:.2f}" y="{top + 8:.2f}" width="4" height="3" '
                   f'rx="1" fill="{c("band")}" stroke="{ink}" stroke-width="1"/>')
    elif outfit == "hoodie":
        # A hoodie: the hood lying round the neck (on the back seen from behind), drawstrings
        # and a pouch pocket in front.
        if fy > -0.3:
            p.add(0.3, f'<path d="M {cx - half_top + 1:.2f} {top + 1:.2f} Q {cx + fx * 3:.2f} '
                       f'{top + 7:.2f} {cx + half_top - 1:.2f} {top + 1:.2f}" stroke="{ink}" '
                       f'stroke-width="1.5" fill="none"/>')
            for s in (-1, 1):
                x = cx + fx * 3 + s * 2.5
                p.add(0.4, f'<line x1="{x:.2f}" y1="{top + 5:.2f}" x2="{x:.2f}" y2="{top + 11:.2f}" '
                           f'stroke="{c("accent")}" stroke-width="1.4" stroke-linecap="round"/>')
            pw = half_bottom * 0.6
            p.add(0.35, f'<path d="M {cx + fx * 3 - pw:.2f} {hip_y - 4:.2f} L {cx + fx * 3 - pw + 3:.2f} '
                        f'{hip_y - 11:.2f} L {cx + fx * 3 + pw - 3:.2f} {hip_y - 11:.2f} L '
                        f'{cx + fx * 3 + pw:.2f} {hip_y - 4:.2f} Z" fill="{c("accent")}" '
                        f'fill-opacity="0.55" stroke="{ink}" stroke-width="1.2" '
                        f'stroke-linejoin="round"/>')
        else:
            p.add(0.3, f'<path d="M {cx - 7:.2f} {top:.2f} Q {cx:.2f} {top + 14:.2f} {cx + 7:.2f} '
                       f'{top:.2f} Z" fill="{c("top")}" stroke="{ink}" stroke-width="1.8" '
                       f'stroke-linejoin="round"/>')
    elif outfit == "vest" and fy > -0.3:
        # A sleeveless vest with a sash across the chest.
        p.add(0.3, f'<line x1="{cx - half_top + 1:.2f}" y1="{top + 2:.2f}" '
                   f'x2="{cx + half_bottom - 2:.2f}" y2="{hip_y - 4:.2f}" stroke="{c("accent")}" '
                   f'stroke-width="3.5" stroke-linecap="round"/>')
    if outfit == "skirt":
        # A flared skirt from the waist to above the knees, over the top's hem.
        flare = half_bottom + 5
        waist = hip_y - 2
        hem = hip_y + 11
        p.add(0.5, f'<path d="M {cx - half_bottom + 1:.2f} {waist:.2f} L {cx + half_bottom - 1:.2f} '
                   f'{waist:.2f} L {cx + flare:.2f} {hem - 1:.2f} Q {cx:.2f} {hem + 3:.2f} '
                   f'{cx - flare:.2f} {hem - 1:.2f} Z" fill="{c("skirt")}" stroke="{ink}" '
                   f'stroke-width="2" stroke-linejoin="round"/>')
        for s in (-1, 1):
            p.add(0.55, f'<line x1="{cx + s * half_bottom * 0.4:.2f}" y1="{waist + 2:.2f}" '
                        f'x2="{cx + s * flare * 0.6:.2f}" y2="{hem - 1:.2f}" stroke="{ink}" '
                        f'stroke-width="1" stroke-opacity="0.45"/>')

    # Long sleeves cover the whole arm; short ones only its top; a vest leaves the arm bare.
    long_sleeves = figure.get("sleeves") == "long" or outfit == "hoodie"
    sleeve = c("top") if long_sleeves else c("skin")

    def arm(depth, x0, y0, x1, y1):
        """A free arm from the shoulder to the hand, its sleeve and hand as the clothes say."""
        p.add(depth, limb(x0, y0, x1, y1, arm_w, sleeve, ink))
        if long_sleeves:
            p.add(depth + 0.05, f'<circle cx="{x1:.2f}" cy="{y1:.2f}" r="{2.8 * thick:.2f}" '
                                f'fill="{c("skin")}" stroke="{ink}" stroke-width="1.2"/>')
        elif outfit != "vest":
            p.add(depth + 0.05, limb(x0, y0, x0 + (x1 - x0) * 0.35, y0 + (y1 - y0) * 0.35,
                                     arm_w + 0.5, c("top"), ink))

    def bent(depth, x0, y0, ex, ey, x1, y1):
        """An arm bent at the elbow."""
        upper = c("skin") if outfit == "vest" else c("top")
        p.add(depth, limb(x0, y0, ex, ey, arm_w, upper, ink))
        p.add(depth + 0.1, limb(ex, ey, x1, y1, arm_w - 0.5, sleeve, ink))
        if long_sleeves:
            p.add(depth + 0.15, f'<circle cx="{x1:.2f}" cy="{y1:.2f}" r="{2.8 * thick:.2f}" '
                                f'fill="{c("skin")}" stroke="{ink}" stroke-width="1.2"/>')

    for side, sign, slot in (("right", 1.0, "R"), ("left", -1.0, "L")):
        sx = cx + rx * 10.0 * sign * wide
        depth = ry * sign * 10 + (2 if abs(ry) < 0.3 else 0)
        if slot in hands:
            # Held forward, bent up toward the carried item.
            hand_x = sx + fx * 11 + rx * sign * 2
            hand_y = shoulder_y + 10 + fy * 3
            elbow_x = sx + fx * 4
            elbow_y = shoulder_y + 12
            p.add(depth, limb(sx, shoulder_y, elbow_x, elbow_y, arm_w, c("top"), ink))
            p.add(depth + 0.1, limb(elbow_x, elbow_y, hand_x, hand_y, arm_w - 0.5,
                                    sleeve if long_sleeves else c("skin"), ink))
        elif gesture == "knead":
            # Both hands press down in front of the body, one after the other.
            press = 3.0 * math.sin(phase) * sign
            hand_x = cx + fx * 12 + rx * sign * 4
            hand_y = shoulder_y + 15 + press + fy * 3
            elbow_x = sx + fx * 6 + rx * sign * 3
            elbow_y = shoulder_y + 9
            p.add(depth + 20, limb(sx, shoulder_y, elbow_x, elbow_y, arm_w, sleeve, ink))
            p.add(depth + 20.1, limb(elbow_x, elbow_y, hand_x, hand_y, arm_w - 0.5, c("skin"), ink))
        elif gesture == "jack":
            # Out and up over the head, then down by the sides.
            hand_x = sx + rx * sign * (9 if jack_out else 2)
            hand_y = shoulder_y - 17 if jack_out else shoulder_y + 19
            p.add(depth + (20 if jack_out else 0), limb(sx, shoulder_y, hand_x, hand_y, arm_w,
                                                       sleeve, ink))
            p.add(depth + (20.1 if jack_out else 0.1),
                  f'<circle cx="{hand_x:.2f}" cy="{hand_y:.2f}" r="2.8" fill="{c("skin")}" '
                  f'stroke="{ink}" stroke-width="1.2"/>')
        elif gesture == "stretch":
            # Both arms up round the head, the hands meeting over it.
            bent(depth + 20, sx, shoulder_y, sx + rx * sign * 7, shoulder_y - 13,
                 cx + rx * sign * 3, shoulder_y - 36)
        elif gesture == "hips":
            # Hands on the hips, elbows out.
            bent(depth, sx, shoulder_y, sx + rx * sign * 6, shoulder_y + 9,
                 cx + rx * sign * (half_bottom - 1), hip_y - 4)
        elif gesture == "watch" and slot == "L":
            # The left wrist lifted in front of the chest, a watch on it.
            wx = cx + rx * sign * 1
            wy = shoulder_y + 4
            bent(depth + 22, sx, shoulder_y, sx + rx * sign * 2, shoulder_y + 14, wx, wy)
            p.add(depth + 22.3, f'<rect x="{wx - 2.5 - rx * sign * 2:.2f}" y="{wy + 1:.2f}" '
                                f'width="5" height="3.4" rx="1" fill="{colours["gold"]}" '
                                f'stroke="{ink}" stroke-width="1"/>')
        elif gesture == "hello" and slot == "R":
            # The wave over the head, from side to side.
            hand_x = sx + rx * sign * (8 + 5 * math.sin(phase))
            arm(depth + 20, sx, shoulder_y, hand_x, shoulder_y - 17)
        elif gesture == "up" or (gesture == "dance" and (math.sin(phase) > 0) == (sign > 0)) or \
                (gesture == "reach" and slot == "R"):
            # Raised: cheering, dancing in turn, or stretched out toward what is wanted.
            raise_by = 8 if gesture == "reach" else 17
            hand_x = sx + rx * sign * (9 if gesture == "reach" else 5)
            arm(depth + 20, sx, shoulder_y, hand_x, shoulder_y - raise_by)
        elif idle == 2 and slot == "R" and math.sin(phase) > 0:
            # The wave: the right arm up.
            arm(depth + 20, sx, shoulder_y, sx + rx * sign * 6, shoulder_y - 16)
        else:
            swing = -math.sin(phase) * sign * (6.0 if walking else 0.0)
            hand_x = sx + fx * swing + rx * sign * 1.5
            hand_y = shoulder_y + 19 + fy * swing * 0.3
            arm(depth, sx, shoulder_y, hand_x, hand_y)

    # Head, hair and face.
    head_y = shoulder_y - 15 + sag
    r = 11.0
    back = fy < -0.3
    hair = c("hair")
    style = figure.get("hair_style", "ponytail")
    tail_x = cx - fx * 11
    if style == "ponytail":
        p.add(30 if back else 5, f'<ellipse cx="{tail_x:.2f}" cy="{head_y + 2:.2f}" rx="4.5" '
                                 f'ry="8" fill="{hair}" stroke="{ink}" stroke-width="2"/>')
    elif style == "pigtails":
        # Two tails tied at the sides with bands of the accent colour.
        for s in (-1, 1):
            tx = cx + s * (r + 2) * (1 - 0.6 * abs(fx)) - fx * 4
            p.add(19 if not back else 31, f'<ellipse cx="{tx:.2f}" cy="{head_y + 4:.2f}" rx="4" '
                                          f'ry="7" fill="{hair}" stroke="{ink}" stroke-width="2" '
                                          f'transform="rotate({s * -20} {tx:.2f} {head_y:.2f})"/>')
            p.add(19.1 if not back else 31.1,
                  f'<circle cx="{tx - s * 1.5:.2f}" cy="{head_y - 2:.2f}" r="2" '
                  f'fill="{c("accent")}" stroke="{ink}" stroke-width="1"/>')
    elif style == "bun":
        p.add(19, f'<circle cx="{cx - fx * 3:.2f}" cy="{head_y - r - 2:.2f}" r="5.5" fill="{hair}" '
                  f'stroke="{ink}" stroke-width="2"/>')
    elif style == "afro":
        p.add(19, f'<circle cx="{cx - fx * 2:.2f}" cy="{head_y - 3:.2f}" r="{r + 5}" fill="{hair}" '
                  f'stroke="{ink}" stroke-width="2.5"/>')
    elif style == "bob":
        p.add(19, f'<path d="M {cx - r - 2:.2f} {head_y + 7:.2f} L {cx - r - 2:.2f} {head_y - 2:.2f} '
                  f'A {r + 2} {r + 2} 0 0 1 {cx + r + 2:.2f} {head_y - 2:.2f} L {cx + r + 2:.2f} '
                  f'{head_y + 7:.2f} Z" fill="{hair}" stroke="{ink}" stroke-width="2" '
                  f'stroke-linejoin="round"/>')
    p.add(20, f'<circle cx="{cx}" cy="{head_y:.2f}" r="{r}" fill="{c("skin")}" stroke="{ink}" '
              f'stroke-width="2.5"/>')
    if back:
        p.add(21, f'<circle cx="{cx}" cy="{head_y:.2f}" r="{r - 1.2}" fill="{hair}"/>')
    else:
        # A cap of hair over the top, shifted away from the face.
        p.add(21, f'<path d="M {cx - r + 0.5:.2f} {head_y:.2f} A {r - 0.5} {r - 0.5} 0 0 1 '
                  f'{cx + r - 0.5:.2f} {head_y:.2f} Q {cx - fx * 4:.2f} {head_y - 5:.2f} '
                  f'{cx - r + 0.5:.2f} {head_y:.2f} Z" fill="{hair}"/>')
    if style == "spiky":
        # Short spikes standing up over the crown.
        points = []
        for i in range(7):
            a = math.pi * (1.05 + 0.9 * i / 6)
            rad = r + (4.5 if i % 2 else 0.5)
            points.append(f"{cx + math.cos(a) * rad - fx * 1.5:.2f} {head_y - 1 + math.sin(a) * rad:.2f}")
        p.add(21.2, f'<path d="M {" L ".join(points)} Z" fill="{hair}" stroke="{ink}" '
                    f'stroke-width="1.8" stroke-linejoin="round"/>')
    if not back:
        eye_y = head_y + 1.5
        spread = 4.0 * (1 - 0.55 * abs(fx))
        face_x = cx + fx * 4.5
        look = 1.0 if face == "down" else 0.0
        for e in (-1, 1):
            ex = face_x + e * spread
            if abs(fx) > 0.9 and e * fx < 0:
                continue
            if face in ("closed", "yawn"):
                p.add(22, f'<path d="M {ex - 1.8:.2f} {eye_y:.2f} Q {ex:.2f} {eye_y + 1.4:.2f} '
                          f'{ex + 1.8:.2f} {eye_y:.2f}" stroke="{ink}" stroke-width="1.2" '
                          f'fill="none" stroke-linecap="round"/>')
            elif face == "grin":
                p.add(22, f'<path d="M {ex - 1.8:.2f} {eye_y + 0.5:.2f} Q {ex:.2f} {eye_y - 1.6:.2f} '
                          f'{ex + 1.8:.2f} {eye_y + 0.5:.2f}" stroke="{ink}" stroke-width="1.2" '
                          f'fill="none" stroke-linecap="round"/>')
            elif face == "half":
                p.add(22, f'<path d="M {ex - 1.5:.2f} {eye_y:.2f} A 1.5 1.1 0 0 0 {ex + 1.5:.2f} '
                          f'{eye_y:.2f} Z" fill="{ink}"/>')
            else:
                p.add(22, f'<circle cx="{ex:.2f}" cy="{eye_y + look:.2f}" r="1.4" fill="{ink}"/>')
        if face == "grin":
            p.add(22, f'<path d="M {face_x - 3:.2f} {eye_y + 3.5:.2f} Q {face_x:.2f} {eye_y + 8:.2f} '
                      f'{face_x + 3:.2f} {eye_y + 3.5:.2f} Z" fill="{colours["heart_dark"]}" '
                      f'stroke="{ink}" stroke-width="1.1" stroke-linejoin="round"/>')
        elif face == "yawn":
            p.add(22, f'<ellipse cx="{face_x:.2f}" cy="{eye_y + 5.5:.2f}" rx="1.8" ry="2.4" '
                      f'fill="{colours["heart_dark"]}" stroke="{ink}" stroke-width="1"/>')
        else:
            mouth = eye_y + 3 if gesture == "slump" else eye_y + 6
            p.add(22, f'<path d="M {face_x - 2.5:.2f} {eye_y + 4:.2f} Q {face_x:.2f} {mouth:.2f} '
                      f'{face_x + 2.5:.2f} {eye_y + 4:.2f}" stroke="{ink}" stroke-width="1.3" '
                      f'fill="none" stroke-linecap="round"/>')
    if "band" in figure:
        # A sweatband round the forehead, seen from every side.
        p.add(22.5, f'<path d="M {cx - r + 0.8:.2f} {head_y - 4:.2f} Q {cx:.2f} {head_y - 2:.2f} '
                    f'{cx + r - 0.8:.2f} {head_y - 4:.2f}" stroke="{c("band")}" '
                    f'stroke-width="3" fill="none" stroke-linecap="round"/>')
    if "hat" in figure:
        # A baseball cap: the crown over the hair, the peak toward where the figure looks.
        p.add(22.6, f'<path d="M {cx - r - 0.5:.2f} {head_y - 3.5:.2f} A {r + 0.5} {r + 1} 0 0 1 '
                    f'{cx + r + 0.5:.2f} {head_y - 3.5:.2f} Z" fill="{c("hat")}" stroke="{ink}" '
                    f'stroke-width="2" stroke-linejoin="round"/>')
        if not back:
            peak = 7.0 + 4.0 * abs(fx)
            px = cx + fx * 7
            p.add(22.7, f'<ellipse cx="{px:.2f}" cy="{head_y - 3.5:.2f}" rx="{peak:.2f}" ry="2" '
                        f'fill="{c("hat")}" stroke="{ink}" stroke-width="1.6"/>')
    if "headphones" in figure:
        # Headphones over the crown, a cup on each ear.
        p.add(22.8, f'<path d="M {cx - r:.2f} {head_y:.2f} A {r + 1} {r + 1.5} 0 0 1 {cx + r:.2f} '
                    f'{head_y:.2f}" stroke="{ink}" stroke-width="3.2" fill="none"/>'
                    f'<path d="M {cx - r:.2f} {head_y:.2f} A {r + 1} {r + 1.5} 0 0 1 {cx + r:.2f} '
                    f'{head_y:.2f}" stroke="{c("headphones")}" stroke-width="1.8" fill="none"/>')
        sides = (0,) if abs(fx) > 0.9 else (-1, 1)
        for s in sides:
            ear = cx + s * (r - 0.5) * (1 - 0.6 * abs(fx)) - fx * 2
            p.add(22.9, f'<ellipse cx="{ear:.2f}" cy="{head_y + 1:.2f}" rx="2.6" ry="3.6" '
                        f'fill="{c("headphones")}" stroke="{ink}" stroke-width="1.4"/>')
    p.add(23, f'<ellipse cx="{cx - 3:.2f}" cy="{head_y - 5:.2f}" rx="3" ry="2" fill="#ffffff" '
              f'fill-opacity="0.35"/>')
    return p.svg()


# A client's looks: (state, gesture, idle, frames, frame ms, loops). A state that does not loop
# ends, and the client decides what follows.
CLIENT_LOOKS = [
    ("Stand", "", 1, 2, STAND_FRAME_MS, True),
    ("Stand1", "", 2, 4, 300, False),
    ("Less2Hearts", "slump", 1, 2, STAND_FRAME_MS, True),
    ("Less2Hearts1", "slump", 0, 3, 300, False),
    ("Less2HeartsTo", "slump", 0, 2, 250, False),
    ("WantItem", "reach", 1, 2, 300, True),
    ("Happy", "up", 0, 4, 180, False),
    ("HappyMusic", "dance", 0, 4, 180, False),
    ("Upset", "slump", 0, 3, 250, False),
    ("MouseOver", "reach", 1, 2, 250, True),
    ("MouseOverKill", "", 0, 1, 150, False),
    ("KillFocus", "", 0, 1, 150, False),
    ("Dance1", "dance", 0, 4, 200, True),
    ("Dance2", "up", 0, 4, 160, True),
    ("Dance3", "dance", 0, 4, 120, True),
    # The dance game's winning dance: it ends, and the game closes after it.
    ("Dance4", "up", 0, 4, 140, False),
    ("Fitness", "up", 0, 4, 260, True),
    ("Massage", "slump", 1, 2, 500, True),
    ("Drink", "reach", 1, 2, 400, True),
    ("Eat", "reach", 1, 2, 400, True),
]


def client_frames(figure, colours):
    """A client walks without carrying and has the looks of its moods and services, plus the
    two goodbyes: a walk down that ends."""
    states = []
    for direction, facing in DIRECTIONS:
        svgs = [pose(figure, colours, facing, 2 * math.pi * i / WALK_FRAMES, True, "", 0)
                for i in range(WALK_FRAMES)]
        states.append(("Move" + direction, svgs, WALK_FRAME_MS, True))
    for state, gesture, idle, count, ms, loops in CLIENT_LOOKS:
        svgs = [pose(figure, colours, (0.0, 1.0), math.pi / 2 + 2 * math.pi * i / max(count, 2),
                     False, "", idle, gesture) for i in range(count)]
        states.append((state, svgs, ms, loops))
    for state, gesture in (("GoodBye", "up"), ("GoodByeSad", "slump")):
        svgs = [pose(figure, colours, (0.0, 1.0), 2 * math.pi * i / WALK_FRAMES, True, "", 0,
                     gesture if i == 0 else "") for i in range(WALK_FRAMES)]
        states.append((state, svgs, WALK_FRAME_MS * 2, False))
    return states


# The work gestures of "work <state> <gesture>" lines: frames and frame ms of each.
WORK_GESTURES = {"knead": (4, 260), "jack": (4, 300)}


def staff_frames(figure, colours):
    """A staff member walks with empty hands, stands (and breathes), and works: one looping
    state per "work" line, named as the service's action animation."""
    states = []
    for direction, facing in DIRECTIONS:
        svgs = [pose(figure, colours, facing, 2 * math.pi * i / WALK_FRAMES, True, "", 0)
                for i in range(WALK_FRAMES)]
        states.append(("Move" + direction, svgs, WALK_FRAME_MS, True))
    for n in range(1, int(figure.get("stand_variants", "1")) + 1):
        svgs = [pose(figure, colours, (0.0, 1.0), math.pi / 2 + math.pi * i, False, "",
                     1 if n == 1 else 2) for i in range(STAND_FRAMES)]
        states.append(("Stand" + str(n), svgs, STAND_FRAME_MS, True))
    states.append(("Stand", [pose(figure, colours, (0.0, 1.0), 0.0, False, "", 0)], STAND_FRAME_MS,
                   True))
    for state, gesture in figure.get("work", []):
        count, ms = WORK_GESTURES[gesture]
        svgs = [pose(figure, colours, (0.0, 1.0), math.pi / 2 + 2 * math.pi * i / count, False,
                     "", 0, gesture) for i in range(count)]
        states.append((state, svgs, ms, True))
    return states


def frames(figure, colours):
    """(state name, [svg per frame], frame ms, loops) for every state."""
    if figure.get("role") == "client":
        return client_frames(figure, colours)
    if figure.get("role") == "staff":
        return staff_frames(figure, colours)
    states = []
    for direction, facing in DIRECTIONS:
        for hands in HANDS:
            svgs = [pose(figure, colours, facing, 2 * math.pi * i / WALK_FRAMES, True, hands, 0)
                    for i in range(WALK_FRAMES)]
            states.append(("Move" + direction + hands, svgs, WALK_FRAME_MS, True))
    count = int(figure.get("stand_variants", "2"))
    for hands in HANDS:
        for n in range(1, count + 1):
            idle = 1 if n == 1 else 2
            svgs = [pose(figure, colours, (0.0, 1.0), math.pi / 2 + math.pi * i, False, hands,
                         idle) for i in range(STAND_FRAMES)]
            states.append(("Stand" + hands + str(n), svgs, STAND_FRAME_MS, True))
    # The plain stand after a walk and the first frame of a walk's start.
    states.append(("Stand", [pose(figure, colours, (0.0, 1.0), 0.0, False, "", 0)], STAND_FRAME_MS,
                   True))
    return states

# The main menu's heroine, drawn large: (state, [(gesture, face, phase) per frame], frame ms).
# Every look starts and ends in the rest pose, so the menu can play one after another.
MENU_SCALE = 4.5
REST = ("hips", "", 0.0)
MENU_LOOKS = [
    ("Stand", [REST], 400),
    ("Blink", [REST, ("hips", "half", 0.0), ("hips", "closed", 0.0), ("hips", "half", 0.0), REST],
     60),
    ("Blink1", [REST, ("hips", "closed", 0.0), REST, ("hips", "closed", 0.0), REST], 110),
    ("Boring1", [REST, ("watch", "down", 0.0), ("watch", "down", 0.0), ("watch", "", 0.0),
                 ("hips", "closed", 0.0), REST], 380),
    ("Boring2", [REST, ("stretch", "closed", 0.0), ("stretch", "yawn", 0.0),
                 ("stretch", "yawn", 0.0), ("stretch", "closed", 0.0), REST], 360),
    ("Smile", [REST, ("hips", "grin", 0.0), ("hips", "grin", 0.0), ("hips", "grin", 0.0), REST],
     300),
    ("FirstHello1", [REST] + [("hello", "grin", math.pi / 2 + math.pi * i) for i in range(4)]
     + [("hello", "", math.pi / 2), REST], 200),
]


def menu_frames(figure, colours):
    """The menu heroine's looks, each frame an SVG scaled up from the figure's own size."""
    size = f'width="{WIDTH}" height="{HEIGHT}"'
    big = f'width="{WIDTH * MENU_SCALE:g}" height="{HEIGHT * MENU_SCALE:g}"'
    states = []
    for state, looks, ms in MENU_LOOKS:
        svgs = [pose(figure, colours, (0.0, 1.0), phase, False, "", 0, gesture, face)
                .replace(size, big, 1) for gesture, face, phase in looks]
        states.append((state, svgs, ms, False))
    return states


def menu_scene_file(figure, states, prefix):
    """The menu's "Veyla" node, standing on the hall's floor right of the menu panel. The menu
    plays her idle looks as tree states (on her children: the "Body" sprite) and her greeting
    as her own state, which passes it on to the body."""
    width, height = round(WIDTH * MENU_SCALE), round(HEIGHT * MENU_SCALE)
    foot = round(FOOT_Y * MENU_SCALE)
    image = lambda state, i: f"images/heroine/{frame_name(prefix, state, i)}.png"
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             f'<!-- Generated by content/characters/make_figure.py --menu from {figure["name"]}.txt: '
             f'do not edit. -->',
             '<SceneNode Type="BaseNode">',
             '\t<Properties>',
             '\t\t<string Name="Name" Value="Veyla"/>',
             '\t\t<vector3d Name="Position" Value="780;730;1"/>',
             '\t</Properties>',
             '\t<Uses>',
             '\t\t<AtlasTextureCollection Value="../atlases/MenuHeroine.xml"/>',
             '\t</Uses>',
             '\t<States>',
             '\t\t<State Name="FirstHello1">',
             '\t\t\t<StartAnimator Type="SetStates">',
             '\t\t\t\t<State Name="FirstHello1"/>',
             '\t\t\t</StartAnimator>',
             '\t\t</State>',
             '\t</States>',
             '\t<SceneNode Type="SpriteNode">',
             '\t\t<Properties>',
             '\t\t\t<string Name="Name" Value="Body"/>',
             f'\t\t\t<vector2d Name="PivotPoint" Value="{width // 2};{foot}"/>',
             f'\t\t\t<vector3d Name="Bounds" Value="{width};{height};0"/>',
             f'\t\t\t<atlasTexture Name="AtlasTexture" Value="{image("Stand", 0)}"/>',
             '\t\t</Properties>',
             '\t\t<States>',
             '\t\t\t<Properties>',
             '\t\t\t\t<string Name="DefaultState" Value="Stand"/>',
             '\t\t\t</Properties>']
    for state, svgs, ms, loops in states:
        lines += state_lines(state, [image(state, i) for i in range(len(svgs))], ms, loops,
                             "\t\t\t")
    lines += ['\t\t</States>', '\t</SceneNode>', '</SceneNode>', '']
    return "\n".join(lines)


def frame_name(prefix, state, index):
    return f"{prefix}_{state}_{index:04d}"


def state_lines(state, images, ms, loops, indent):
    """A sprite state showing the images in turn, ms apart: looping back to the first, or
    staying on the last."""
    first = images[0]
    lines = [f'{indent}<State Name="{state}">',
             f'{indent}\t<StartAnimator Type="SetProps">',
             f'{indent}\t\t<atlasTexture Name="AtlasTexture" Value="{first}"/>',
             f'{indent}\t</StartAnimator>']
    if len(images) > 1:
        lines += [f'{indent}\t<Animator Type="KeyFrame">',
                  f'{indent}\t\t<Properties>',
                  f'{indent}\t\t\t<atlasTexture Name="AtlasTexture" Value="{first}"/>',
                  f'{indent}\t\t</Properties>',
                  f'{indent}\t\t<KeyFrame t="0" Value0="{first}"/>']
        for image in images[1:]:
            lines.append(f'{indent}\t\t<KeyFrame t="{ms}" Value0="{image}"/>')
        if loops:
            lines.append(f'{indent}\t\t<KeyFrame t="{ms}" g="0" Value0="{first}"/>')
        else:
            lines.append(f'{indent}\t\t<KeyFrame t="{ms}" Value0="{images[-1]}"/>')
        lines.append(f'{indent}\t</Animator>')
    lines.append(f'{indent}</State>')
    return lines


# The talk cloud's flight from a chatting client to its neighbour, in ms, and where the cloud
# hangs by the neighbour's head once there (relative to the neighbour's feet).
CLOUD_FLIGHT_MS = 600
CLOUD_AT = (-40, -84, 45)


def talk_cloud_lines():
    """A client's "WaverAbility" holds the talk cloud it sends to a neighbour when it chats:
    the game clones "CloudEffect" onto the neighbour and gives the two key frames of "MoveTo"
    the flight's ends (the talker's place, then the neighbour's), so their values here are only
    placeholders. "SelfDestruct" fades the cloud out, after which the node removes itself.
    The talker's own small cloud shows while it chats ("AbilityActive", "AbilityInactive")."""
    x, y, z = CLOUD_AT
    return ['\t<SceneNode Type="BaseNode">',
            '\t\t<Properties>',
            '\t\t\t<string Name="Name" Value="WaverAbility"/>',
            '\t\t\t<bool Name="CanBeHit" Value="0"/>',
            '\t\t</Properties>',
            # While the client chats, a small cloud by its head (the ability states are tree
            # states of "WaverAbility": they reach it).
            '\t\t<SceneNode Type="SpriteNode">',
            '\t\t\t<Properties>',
            '\t\t\t\t<string Name="Name" Value="Chat"/>',
            '\t\t\t\t<vector3d Name="Position" Value="24;-84;45"/>',
            '\t\t\t\t<vector3d Name="Scale" Value="0.7;0.7;1"/>',
            '\t\t\t\t<vector2d Name="PivotPoint" Value="23;19"/>',
            '\t\t\t\t<atlasTexture Name="AtlasTexture" Value="../talk_cloud.png"/>',
            '\t\t\t\t<color Name="TintColor" Value="00ffffff"/>',
            '\t\t\t\t<bool Name="CanBeHit" Value="0"/>',
            '\t\t\t</Properties>',
            '\t\t\t<States>'] + fade_states('\t\t\t\t') + ['\t\t\t</States>',
            '\t\t</SceneNode>',
            '\t\t<SceneNode Type="GSelfDestructNode">',
            '\t\t\t<Properties>',
            '\t\t\t\t<string Name="Name" Value="CloudEffect"/>',
            '\t\t\t\t<bool Name="Visible" Value="0"/>',
            '\t\t\t\t<bool Name="CanBeHit" Value="0"/>',
            '\t\t\t</Properties>',
            '\t\t\t<States>',
            '\t\t\t\t<State Name="MoveTo">',
            '\t\t\t\t\t<StartAnimator Type="SetProps">',
            '\t\t\t\t\t\t<bool Name="Visible" Value="true"/>',
            '\t\t\t\t\t</StartAnimator>',
            '\t\t\t\t\t<Animator Type="KeyFrame">',
            '\t\t\t\t\t\t<Properties>',
            '\t\t\t\t\t\t\t<vector3d Name="Position" Value="0;0;0"/>',
            '\t\t\t\t\t\t</Properties>',
            '\t\t\t\t\t\t<KeyFrame t="0" Value0="0;0;10"/>',
            # Quadratic ease-out: quick off the talker, settling by the neighbour.
            f'\t\t\t\t\t\t<KeyFrame t="{CLOUD_FLIGHT_MS}" i="2" Value0="0;0;0"/>',
            '\t\t\t\t\t</Animator>',
            '\t\t\t\t</State>',
            '\t\t\t</States>',
            '\t\t\t<SceneNode Type="SpriteNode">',
            '\t\t\t\t<Properties>',
            '\t\t\t\t\t<string Name="Name" Value="Cloud"/>',
            f'\t\t\t\t\t<vector3d Name="Position" Value="{x};{y};{z}"/>',
            '\t\t\t\t\t<vector2d Name="PivotPoint" Value="23;19"/>',
            '\t\t\t\t\t<atlasTexture Name="AtlasTexture" Value="../talk_cloud.png"/>',
            '\t\t\t\t\t<bool Name="CanBeHit" Value="0"/>',
            '\t\t\t\t</Properties>',
            '\t\t\t\t<States>',
            '\t\t\t\t\t<State Name="SelfDestruct">',
            '\t\t\t\t\t\t<Animator Type="KeyFrame">',
            '\t\t\t\t\t\t\t<Properties>',
            '\t\t\t\t\t\t\t\t<color Name="TintColor" Value="ffffffff"/>',
            '\t\t\t\t\t\t\t</Properties>',
            '\t\t\t\t\t\t\t<KeyFrame t="0" Value0="ffffffff"/>',
            '\t\t\t\t\t\t\t<KeyFrame t="300" i="0" Value0="00ffffff"/>',
            '\t\t\t\t\t\t</Animator>',
            '\t\t\t\t\t</State>',
            '\t\t\t\t</States>',
            '\t\t\t</SceneNode>',
            '\t\t</SceneNode>',
            '\t</SceneNode>']


# What a client's ability shows ("ability" line of the figure file, any of these words):
# "hearts" circle the giver and one flies to a neighbour it gives hearts to; "streaks" shoot off
# a street dancer speeding up his neighbours; "notes" rise from a hip-hop client's headphones.
ABILITY_LOOKS = ("hearts", "streaks", "notes")
# How long an ability's look takes to come, in ms.
ABILITY_FADE_MS = 250
# A cancelled ability's sign: how long it stays before it fades.
BLOCKED_SHOWN_MS = 1800


def fade_states(indent):
    """"AbilityActive" fades the node in, "AbilityInactive" hides it at once (it also comes
    when the look was never on, which a fade would flash): the node stays drawn, so what it
    holds lives on (the hearts a giver sends exist before its look comes)."""
    return [f'{indent}<State Name="AbilityActive">',
            f'{indent}\t<Animator Type="KeyFrame">',
            f'{indent}\t\t<Properties>',
            f'{indent}\t\t\t<color Name="TintColor" Value="ffffffff"/>',
            f'{indent}\t\t</Properties>',
            f'{indent}\t\t<KeyFrame t="0" Value0="00ffffff"/>',
            f'{indent}\t\t<KeyFrame t="{ABILITY_FADE_MS}" i="0" Value0="ffffffff"/>',
            f'{indent}\t</Animator>',
            f'{indent}</State>',
            f'{indent}<State Name="AbilityInactive">',
            f'{indent}\t<StartAnimator Type="SetProps">',
            f'{indent}\t\t<color Name="TintColor" Value="00ffffff"/>',
            f'{indent}\t</StartAnimator>',
            f'{indent}</State>']


def sign_lines(name, image, x, y, comment, states):
    """A sign by a client's head: the game plays the ability states as tree states on the
    named holder, so they reach the "Sign" it holds (hidden until they show it)."""
    return ([f'\t<!-- {comment} -->',
             '\t<SceneNode Type="BaseNode">',
             '\t\t<Properties>',
             f'\t\t\t<string Name="Name" Value="{name}"/>',
             f'\t\t\t<vector3d Name="Position" Value="{x};{y};46"/>',
             '\t\t\t<bool Name="CanBeHit" Value="0"/>',
             '\t\t</Properties>',
             '\t\t<SceneNode Type="SpriteNode">',
             '\t\t\t<Properties>',
             '\t\t\t\t<string Name="Name" Value="Sign"/>',
             '\t\t\t\t<vector2d Name="PivotPoint" Value="14;14"/>',
             f'\t\t\t\t<atlasTexture Name="AtlasTexture" Value="../{image}.png"/>',
             '\t\t\t\t<bool Name="Visible" Value="0"/>',
             '\t\t\t\t<bool Name="CanBeHit" Value="0"/>',
             '\t\t\t</Properties>',
             '\t\t\t<States>'] + states + ['\t\t\t</States>', '\t\t</SceneNode>',
                                            '\t</SceneNode>'])


def ability_lines(figure):
    """The client's ability nodes: "Ability" (its own ability at work), "AbilityBlocker" (its
    ability, or a neighbour's, cancelled) and "CWalkAbility" (deaf to a chatting neighbour).
    The game plays their states as tree states, so each look they hold carries them."""
    looks = figure.get("ability", "").split()
    lines = ['\t<SceneNode Type="BaseNode">',
             '\t\t<Properties>',
             '\t\t\t<string Name="Name" Value="Ability"/>',
             '\t\t\t<vector3d Name="Position" Value="0;-44;2"/>',
             '\t\t\t<bool Name="CanBeHit" Value="0"/>',
             '\t\t</Properties>']
    faded = ['\t\t\t\t<color Name="TintColor" Value="00ffffff"/>',
             '\t\t\t\t<bool Name="CanBeHit" Value="0"/>',
             '\t\t\t</Properties>',
             '\t\t\t<States>'] + fade_states('\t\t\t\t') + ['\t\t\t</States>',
                                                               '\t\t</SceneNode>']
    if "hearts" in looks:
        lines += ['\t\t<SceneNode Type="GHipHopHeartsNode">',
                  '\t\t\t<Properties>',
                  '\t\t\t\t<string Name="Name" Value="Hearts"/>',
                  '\t\t\t\t<string Name="ObjTemplateID" Value="AbilityHeart"/>',
                  '\t\t\t\t<vector2d Name="Ellipse1Size" Value="24;9"/>',
                  '\t\t\t\t<vector2d Name="Ellipse2Size" Value="3;2"/>',
                  '\t\t\t\t<vector2d Name="AngularVelocity1Range" Value="80;110"/>',
                  '\t\t\t\t<vector2d Name="AngularVelocity2Range" Value="200;260"/>',
                  '\t\t\t\t<vector2d Name="ObjectsCountRange" Value="3;3"/>'] + faded
    for look, template, at, rate, spread in (("streaks", "AbilityStreak", "0;20;0", "6;8",
                                              ("ObjectsYDeltaRange", "-24;12")),
                                             ("notes", "AbilityNote", "12;-30;0", "1.2;1.8",
                                              ("ObjectsXDeltaRange", "-6;6"))):
        if look not in looks:
            continue
        lines += ['\t\t<SceneNode Type="SpawnerNode">',
                  '\t\t\t<Properties>',
                  f'\t\t\t\t<string Name="Name" Value="{template}s"/>',
                  f'\t\t\t\t<vector3d Name="Position" Value="{at}"/>',
                  f'\t\t\t\t<string Name="ObjTemplate" Value="{template}"/>',
                  f'\t\t\t\t<vector2d Name="ObjectsPerSecRange" Value="{rate}"/>',
                  f'\t\t\t\t<vector2d Name="{spread[0]}" Value="{spread[1]}"/>'] + faded
    lines += ['\t</SceneNode>']
    pop = ['\t\t\t\t\t<Animator Type="KeyFrame">',
           '\t\t\t\t\t\t<Properties>',
           '\t\t\t\t\t\t\t<vector3d Name="Scale" Value="1;1;1"/>',
           '\t\t\t\t\t\t</Properties>',
           '\t\t\t\t\t\t<KeyFrame t="0" Value0="0.4;0.4;1"/>',
           '\t\t\t\t\t\t<KeyFrame t="140" i="0" Value0="1.2;1.2;1"/>',
           '\t\t\t\t\t\t<KeyFrame t="100" i="0" Value0="1;1;1"/>',
           '\t\t\t\t\t</Animator>']
    shown = ['\t\t\t\t\t<StartAnimator Type="SetProps">',
             '\t\t\t\t\t\t<bool Name="Visible" Value="true"/>',
             '\t\t\t\t\t\t<color Name="TintColor" Value="ffffffff"/>',
             '\t\t\t\t\t</StartAnimator>']
    hidden = ['\t\t\t\t\t<StartAnimator Type="SetProps">',
              '\t\t\t\t\t\t<bool Name="Visible" Value="false"/>',
              '\t\t\t\t\t</StartAnimator>']
    # Nothing ends a cancel's sign but the client leaving: it pops up, stays a while and fades.
    blocked = (['\t\t\t\t<State Name="AbilityActive" NextState="AbilityInactive">'] + shown
               + pop
               + ['\t\t\t\t\t<Animator Type="KeyFrame">',
                  '\t\t\t\t\t\t<Properties>',
                  '\t\t\t\t\t\t\t<color Name="TintColor" Value="ffffffff"/>',
                  '\t\t\t\t\t\t</Properties>',
                  '\t\t\t\t\t\t<KeyFrame t="0" Value0="ffffffff"/>',
                  f'\t\t\t\t\t\t<KeyFrame t="{BLOCKED_SHOWN_MS}" Value0="ffffffff"/>',
                  '\t\t\t\t\t\t<KeyFrame t="400" i="0" Value0="00ffffff"/>',
                  '\t\t\t\t\t</Animator>',
                  '\t\t\t\t</State>',
                  '\t\t\t\t<State Name="AbilityInactive">'] + hidden + ['\t\t\t\t</State>'])
    calm = (['\t\t\t\t<State Name="AbilityActive">'] + shown + pop + ['\t\t\t\t</State>',
             '\t\t\t\t<State Name="AbilityInactive">'] + hidden + ['\t\t\t\t</State>'])
    lines += sign_lines("AbilityBlocker", "ability_blocked", -28, -76,
                        "A client's ability cancelled by a neighbour, or this client cancelling "
                        "theirs.", blocked)
    lines += sign_lines("CWalkAbility", "ability_calm", 30, -56,
                        "Chatter next to this client goes unheard.", calm)
    return lines


def shop_state_lines():
    """The states the upgrade shop plays on a staff member it previews: "Show" or "Hide", then
    "ShopAppear" (a small hop); "ShopDisappear" settles it back."""
    lines = ['\t<States>']
    for state in ("Show", "Hide"):
        lines += [f'\t\t<State Name="{state}">',
                  '\t\t\t<StartAnimator Type="SetProps">',
                  '\t\t\t\t<vector3d Name="Scale" Value="1;1;1"/>',
                  '\t\t\t</StartAnimator>',
                  '\t\t</State>']
    for state, frames in (("ShopAppear", (("0", "0.9;0.9;1"), ("160", "1.08;1.08;1"),
                                          ("120", "1;1;1"))),
                          ("ShopDisappear", (("0", "1;1;1"), ("120", "0.94;0.94;1"),
                                             ("100", "1;1;1")))):
        lines += [f'\t\t<State Name="{state}">',
                  '\t\t\t<Animator Type="KeyFrame">',
                  '\t\t\t\t<Properties>',
                  '\t\t\t\t\t<vector3d Name="Scale" Value="1;1;1"/>',
                  '\t\t\t\t</Properties>']
        lines += [f'\t\t\t\t<KeyFrame t="{t}" i="0" Value0="{v}"/>' for t, v in frames]
        lines += ['\t\t\t</Animator>', '\t\t</State>']
    lines.append('\t</States>')
    return lines


def staff_lines():
    """What a staff member (the heroine too) holds besides its figure: the glow the shop shows
    under it while its upgrade is previewed, and the hearts it gives the neediest client (held
    unseen around it; one shows as it flies to the client). A staff member is its own figure,
    with no template: a price in it would be taken off with what the shop attaches when the
    level starts, and one figure serves every level of it, so it shows no level icons."""
    # The shop plays the glow's states as tree states: they reach the "Light" it holds.
    return ['\t<SceneNode Type="BaseNode">',
            '\t\t<Properties>',
            '\t\t\t<string Name="Name" Value="Glow"/>',
            '\t\t\t<vector3d Name="Position" Value="0;0;-2"/>',
            '\t\t\t<bool Name="Visible" Value="0"/>',
            '\t\t\t<bool Name="CanBeHit" Value="0"/>',
            '\t\t</Properties>',
            '\t\t<SceneNode Type="SpriteNode">',
            '\t\t\t<Properties>',
            '\t\t\t\t<string Name="Name" Value="Light"/>',
            '\t\t\t\t<vector2d Name="PivotPoint" Value="48;20"/>',
            '\t\t\t\t<atlasTexture Name="AtlasTexture" Value="../upgrade_glow.png"/>',
            '\t\t\t\t<bool Name="CanBeHit" Value="0"/>',
            '\t\t\t</Properties>',
            '\t\t\t<States>',
            '\t\t\t\t<State Name="ShopAppear">',
            '\t\t\t\t\t<Animator Type="KeyFrame">',
            '\t\t\t\t\t\t<Properties>',
            '\t\t\t\t\t\t\t<color Name="TintColor" Value="ffffffff"/>',
            '\t\t\t\t\t\t</Properties>',
            '\t\t\t\t\t\t<KeyFrame t="0" Value0="00ffffff"/>',
            '\t\t\t\t\t\t<KeyFrame t="250" i="0" Value0="ffffffff"/>',
            '\t\t\t\t\t\t<KeyFrame t="700" i="0" Value0="a0ffffff"/>',
            '\t\t\t\t\t\t<KeyFrame t="700" i="0" g="1" Value0="ffffffff"/>',
            '\t\t\t\t\t</Animator>',
            '\t\t\t\t</State>',
            '\t\t\t\t<State Name="ShopDisappear">',
            '\t\t\t\t\t<Animator Type="KeyFrame">',
            '\t\t\t\t\t\t<Properties>',
            '\t\t\t\t\t\t\t<color Name="TintColor" Value="00ffffff"/>',
            '\t\t\t\t\t\t</Properties>',
            '\t\t\t\t\t\t<KeyFrame t="0" Value0="ffffffff"/>',
            '\t\t\t\t\t\t<KeyFrame t="200" i="0" Value0="00ffffff"/>',
            '\t\t\t\t\t</Animator>',
            '\t\t\t\t</State>',
            '\t\t\t</States>',
            '\t\t</SceneNode>',
            '\t</SceneNode>',
            '\t<SceneNode Type="GBoomboxHeartsEffectNode">',
            '\t\t<Properties>',
            '\t\t\t<string Name="Name" Value="Hearts"/>',
            '\t\t\t<vector3d Name="Position" Value="0;-50;2"/>',
            '\t\t\t<color Name="TintColor" Value="00ffffff"/>',
            '\t\t\t<string Name="ObjTemplateID" Value="AbilityHeart"/>',
            '\t\t\t<vector2d Name="EllipseSize" Value="26;10"/>',
            '\t\t\t<vector2d Name="AngularVelocityRange" Value="60;90"/>',
            '\t\t\t<vector2d Name="ObjectsCountRange" Value="3;3"/>',
            '\t\t\t<bool Name="CanBeHit" Value="0"/>',
            '\t\t</Properties>',
            '\t</SceneNode>']


def scene_file(figure, states, prefix):
    atlas = figure.get("atlas", "../atlases/Characters.xml")
    name = figure["name"]
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             f'<!-- Generated by content/characters/make_figure.py from {name}.txt: do not edit. -->',
             f'<SceneNode Type="{figure["class"]}">',
             '\t<Properties>',
             f'\t\t<string Name="Name" Value="{name}"/>',
             f'\t\t<vector3d Name="Bounds" Value="{WIDTH};{HEIGHT};0"/>',
             '\t</Properties>',
             '\t<Uses>',
             f'\t\t<AtlasTextureCollection Value="{atlas}"/>',
             '\t</Uses>',
             ] + (shop_state_lines() if figure.get("role") != "client" else []) + [
             '\t<SceneNode Type="SpriteNode">',
             '\t\t<Properties>',
             '\t\t\t<string Name="Name" Value="Body"/>',
             f'\t\t\t<vector2d Name="PivotPoint" Value="{WIDTH // 2};{FOOT_Y}"/>',
             f'\t\t\t<atlasTexture Name="AtlasTexture" Value="../{frame_name(prefix, "Stand", 0)}.png"/>',
             '\t\t</Properties>',
             '\t\t<States>',
             '\t\t\t<Properties>',
             '\t\t\t\t<string Name="DefaultState" Value="Stand"/>',
             '\t\t\t</Properties>']
    for state, svgs, ms, loops in states:
        images = [f"../{frame_name(prefix, state, i)}.png" for i in range(len(svgs))]
        lines += state_lines(state, images, ms, loops, "\t\t\t")
    lines += ['\t\t</States>',
              '\t</SceneNode>']
    if figure.get("role") == "client":
        # The colour ring on the floor (tinted by the client's colour) drawn under the body.
        lines += ['\t<SceneNode Type="SpriteNode">',
                  '\t\t<Properties>',
                  '\t\t\t<string Name="Name" Value="Color"/>',
                  '\t\t\t<vector3d Name="Position" Value="0;0;-1"/>',
                  '\t\t\t<vector2d Name="PivotPoint" Value="24;10"/>',
                  '\t\t\t<atlasTexture Name="AtlasTexture" Value="../client_ring.png"/>',
                  '\t\t\t<bool Name="CanBeHit" Value="0"/>',
                  '\t\t</Properties>',
                  '\t</SceneNode>']
        lines += talk_cloud_lines()
        lines += ability_lines(figure)
        lines += ['</SceneNode>', '']
        return "\n".join(lines)
    lines += staff_lines()
    if figure.get("role") == "staff":
        # Staff carry nothing in hand: no carried icons.
        lines += ['</SceneNode>', '']
        return "\n".join(lines)
    lines += ['\t<SceneNode Type="BaseNode">',
              '\t\t<Properties>',
              '\t\t\t<string Name="Name" Value="CarriedIcons"/>',
              '\t\t\t<vector3d Name="Position" Value="0;-46;0.5"/>',
              '\t\t</Properties>']
    # One hand each (right first); a state per carried item: "<IconName>N" held in front,
    # "<IconName>R" seen from behind, where the body hides part of it.
    carried = figure.get("carries", "").split()
    for i, x in enumerate((-12, 12)):
        lines += ['\t\t<SceneNode Type="SpriteNode">',
                  '\t\t\t<Properties>',
                  f'\t\t\t\t<string Name="Name" Value="Item{i + 1}"/>',
                  f'\t\t\t\t<vector3d Name="Position" Value="{x};0;0"/>',
                  '\t\t\t\t<vector2d Name="PivotPoint" Value="14;14"/>',
                  '\t\t\t\t<bool Name="Visible" Value="0"/>',
                  '\t\t\t</Properties>']
        if carried:
            lines.append('\t\t\t<States>')
            for item in carried:
                for view, z, tint in (("N", 0, "ffffffff"), ("R", -1, "ffa8a8b8")):
                    lines += [f'\t\t\t\t<State Name="{item}{view}">',
                              '\t\t\t\t\t<StartAnimator Type="SetProps">',
                              f'\t\t\t\t\t\t<atlasTexture Name="AtlasTexture" '
                              f'Value="../item_{item}.png"/>',
                              f'\t\t\t\t\t\t<vector3d Name="Position" Value="{x};0;{z}"/>',
                              f'\t\t\t\t\t\t<color Name="TintColor" Value="{tint}"/>',
                              '\t\t\t\t\t\t<bool Name="Visible" Value="true"/>',
                              '\t\t\t\t\t</StartAnimator>',
                              '\t\t\t\t</State>']
            lines.append('\t\t\t</States>')
        lines.append('\t\t</SceneNode>')
    lines += ['\t</SceneNode>', '</SceneNode>', '']
    return "\n".join(lines)


def main(argv):
    if len(argv) < 5:
        sys.stderr.write(__doc__)
        return 2
    figure = read_figure(argv[1])
    colours = read_palette(argv[2])
    out_dir = argv[3]
    scene_path = argv[4]
    svg_only = "--svg-only" in argv
    prefix = figure.get("prefix", figure["name"].lower())
    for key in ("skin", "hair", "top", "legs", "shoes", "accent"):
        if figure.get(key) not in colours:
            sys.stderr.write(f"make_figure: colour {key} = {figure.get(key)} is not in the palette\n")
            return 1
    for key in ("stripe", "band", "skirt", "hat", "headphones"):
        if key in figure and figure[key] not in colours:
            sys.stderr.write(f"make_figure: colour {key} = {figure[key]} is not in the palette\n")
            return 1
    if figure.get("build", "normal") not in BUILDS:
        sys.stderr.write(f"make_figure: unknown build {figure['build']}\n")
        return 1
    if figure.get("hair_style", "ponytail") not in HAIR_STYLES:
        sys.stderr.write(f"make_figure: unknown hair style {figure['hair_style']}\n")
        return 1
    if figure.get("outfit") == "skirt" and "skirt" not in figure:
        sys.stderr.write("make_figure: a skirt needs its colour (\"skirt\" line)\n")
        return 1
    for look in figure.get("ability", "").split():
        if look not in ABILITY_LOOKS:
            sys.stderr.write(f"make_figure: unknown ability look {look}\n")
            return 1
    for state, gesture in figure.get("work", []):
        if not state or gesture not in WORK_GESTURES:
            sys.stderr.write(f"make_figure: work {state} {gesture}: unknown gesture\n")
            return 1
    os.makedirs(out_dir, exist_ok=True)
    # The SVGs stay beside the PNG folder: the folder itself goes to the atlas packer whole.
    svg_dir = out_dir.rstrip("/") + "-svg"
    os.makedirs(svg_dir, exist_ok=True)
    menu = "--menu" in argv
    if menu:
        prefix = figure.get("menu_prefix", prefix)
    states = menu_frames(figure, colours) if menu else frames(figure, colours)
    pngs = []
    for state, svgs, _, _ in states:
        for i, svg in enumerate(svgs):
            stem = frame_name(prefix, state, i)
            with open(os.path.join(svg_dir, stem + ".svg"), "w", encoding="utf-8") as f:
                f.write(svg)
            pngs.append((stem + ".png", svg))
    if not svg_only:
        cutter = argv[argv.index("--cutter") + 1] if "--cutter" in argv else "framecut"
        scale = MENU_SCALE if menu else 1
        render_frames(pngs, round(WIDTH * scale), round(HEIGHT * scale), out_dir, svg_dir, cutter)
    os.makedirs(os.path.dirname(os.path.abspath(scene_path)), exist_ok=True)
    with open(scene_path, "w", encoding="utf-8") as f:
        f.write(menu_scene_file(figure, states, prefix) if menu else
                scene_file(figure, states, prefix))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
