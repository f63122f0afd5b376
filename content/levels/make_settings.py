#!/usr/bin/env python3
"""Builds the club of one later setting from the first club.

The first club (levels/setting1) holds the structure every club shares: the level scene with
its places, the templates, the effects and the walk grid. A later club keeps all of it, every
node, template and place name unchanged, so that a level written for the first club plays in
any club. What changes is the look: the furniture is recoloured from the club's palette
(levels/setting<N>/palette.txt, whose names replace the game palette's colours), and the room
and its own upgrades (plants, mirrors, disco ball, lights) are drawn here for each club.

Usage: make_settings.py <N> <setting1 folder> <game palette> <club palette>
                        <levels output folder> <art output folder> <shop icon output folder>
                        <rsvg-convert>
Writes Level.vscn, TemplateCollection.vscn and effects/*.vscn into the levels output folder,
one PNG per art piece (s<N>_*.png) into the art output folder, for the atlas
atlases/Setting<N>, and the shop's icons S<N><Type>.png and DancePad1_s<N>.png.
"""
import math
import os
import random
import re
import shutil
import sys

import artkit
import make_shop_icons
from artkit import read_palette, svg

# Furniture whose colours follow the club's palette. Game signs (pad colours, badges, the glow and
# ring of the places a dragged client may take, the super pad's arrows and results, effects) keep
# the game's colours in every club, so that a sign reads the same on every floor. So do the
# drinks machine's bottles and the shelf's towels (a piece's <g class="game-colours">): they must
# look like the drink buttons and the clients' wishes, which every club shares.
RECOLOURED = {
    "dance_pad", "dance_pad2", "checkout_desk", "drinks_machine", "energy_machine", "fitness",
    "massage_table", "recycle_bin", "recycle_lid", "sandwich_machine", "sandwich_bg",
    "super_pad", "super_lamp", "towel_shelf",
}

# The room and the club's own upgrades, drawn for each club at the first club's sizes and
# anchors (the level scene places them by the same pivots).
ROOM = {"background", "env_plant", "env_mirror", "env_discoball", "env_disco_spots",
        "env_light_pool", "env_spotlight"}

STROKE = 'stroke="%s" stroke-width="2.5" stroke-linejoin="round" stroke-linecap="round"'


GAME_COLOURS = re.compile(r'(<g class="game-colours">.*?</g>)', re.S)


def recolour(text, mapping):
    parts = GAME_COLOURS.split(text)
    for i in range(0, len(parts), 2):
        parts[i] = re.sub(r"#[0-9a-fA-F]{6}\b",
                          lambda m: mapping.get(m.group(0).lower(), m.group(0)), parts[i])
    return "".join(parts)


# ---- rooms ------------------------------------------------------------------------------------
# Every room keeps the first club's frame: the wall down to y 300 with its skirting, a door at
# each end (x 10-90 and 930-1010), the floor below. Clients come in at the left door only: the
# newcomer at Door1 (50, 330) in front of it, the one who waited there stepping back to Door2
# (50, 505) just below.


def doors(p, frame, leaf, knob):
    out = []
    for x in (10, 930):
        knob_x = 30 if x == 10 else 990
        out.append('<rect x="%d" y="150" width="80" height="152" rx="6" fill="%s" %s/>' %
                   (x, frame, STROKE % p["ink"]))
        out.append('<rect x="%d" y="162" width="60" height="130" rx="4" fill="%s"/>' %
                   (x + 10, leaf))
        out.append('<rect x="%d" y="172" width="40" height="50" rx="3" fill="%s" opacity="0.5"/>'
                   % (x + 20, p["white"]))
        out.append('<circle cx="%d" cy="240" r="5" fill="%s" %s/>' % (knob_x, knob,
                                                                     STROKE % p["ink"]))
    return "\n".join(out)


def gradient(name, top, bottom):
    return ('<linearGradient id="%s" x1="0" y1="0" x2="0" y2="1"><stop offset="0" '
            'stop-color="%s"/><stop offset="1" stop-color="%s"/></linearGradient>' %
            (name, top, bottom))


def seaside_room(p):
    """Sea-green walls, a wide window on the sea, portholes, sand-coloured boards."""
    out = ['<defs>%s%s%s</defs>' % (gradient("wall", p["wall"], p["wall_shade"]),
                                    gradient("floor", p["floor_wood"], p["floor_wood_dark"]),
                                    gradient("sky", p["sky"], p["white"]))]
    out.append('<rect width="1024" height="300" fill="url(#wall)"/>')
    # Wainscot: white boards on the lower wall.
    out.append('<rect y="200" width="1024" height="100" fill="%s" opacity="0.55"/>' % p["trim"])
    for x in range(0, 1024, 24):
        out.append('<line x1="%d" y1="200" x2="%d" y2="300" stroke="%s" stroke-width="1.5" '
                   'opacity="0.35"/>' % (x, x, p["wall_shade"]))
    out.append('<rect y="196" width="1024" height="8" fill="%s" %s/>' % (p["trim"],
                                                                        STROKE % p["ink"]))
    out.append('<rect y="300" width="1024" height="468" fill="url(#floor)"/>')
    # Boards running into the room, drawn in perspective from a vanishing point above.
    for i in range(-12, 13):
        x_top = 512 + i * 86
        x_bottom = 512 + i * 150
        out.append('<line x1="%d" y1="300" x2="%d" y2="768" stroke="%s" stroke-width="2" '
                   'opacity="0.45"/>' % (x_top, x_bottom, p["floor_wood_dark"]))
    for y in (360, 450, 570, 720):
        out.append('<line x1="0" y1="%d" x2="1024" y2="%d" stroke="%s" stroke-width="1.5" '
                   'opacity="0.25"/>' % (y, y, p["floor_wood_dark"]))
    out.append('<rect y="292" width="1024" height="10" fill="%s" %s/>' % (p["trim"],
                                                                         STROKE % p["ink"]))
    # The sea window: sky, sun, sea bands, a sail, the frame and its mullions.
    out.append('<rect x="330" y="36" width="360" height="150" rx="14" fill="url(#sky)"/>')
    out.append('<circle cx="600" cy="96" r="26" fill="%s"/>' % p["sun"])
    out.append('<rect x="330" y="118" width="360" height="68" fill="%s"/>' % p["sea"])
    for y, w in ((132, 0.45), (150, 0.35), (168, 0.3)):
        out.append('<path d="M340 %d q20 -8 40 0 t40 0 t40 0 t40 0 t40 0 t40 0 t40 0 t40 0 '
                   't40 0" stroke="%s" stroke-width="3" fill="none" opacity="%g"/>' %
                   (y, p["white"], w))
    out.append('<path d="M420 112 L420 70 L448 110 Z" fill="%s" %s/>' %
               (p["white"], STROKE % p["ink"]))
    out.append('<path d="M404 114 L456 114 L448 122 L410 122 Z" fill="%s"/>' % p["magenta"])
    out.append('<rect x="330" y="36" width="360" height="150" rx="14" fill="none" '
               'stroke="%s" stroke-width="12"/>' % p["trim"])
    out.append('<rect x="324" y="30" width="372" height="162" rx="18" fill="none" %s/>' %
               (STROKE % p["ink"]))
    out.append('<path d="M450 36 L450 186 M570 36 L570 186" stroke="%s" stroke-width="6"/>' %
               p["trim"])
    # Portholes left and right, and a life ring.
    for cx in (160, 864):
        out.append('<circle cx="%d" cy="110" r="46" fill="%s" %s/>' % (cx, p["trim"],
                                                                      STROKE % p["ink"]))
        out.append('<circle cx="%d" cy="110" r="34" fill="%s"/>' % (cx, p["sea"]))
        out.append('<path d="M%d 90 a34 34 0 0 1 30 10" stroke="%s" stroke-width="6" '
                   'fill="none" opacity="0.6" stroke-linecap="round"/>' % (cx - 14, p["white"]))
        for a in range(0, 360, 45):
            bx = cx + 40 * math.cos(math.radians(a))
            by = 110 + 40 * math.sin(math.radians(a))
            out.append('<circle cx="%.1f" cy="%.1f" r="2.5" fill="%s"/>' % (bx, by,
                                                                           p["grey_dark"]))
    # The life ring, left of the spotlight hung beside the window.
    ring = 238
    out.append('<circle cx="%d" cy="150" r="22" fill="none" stroke="%s" stroke-width="12"/>' %
               (ring, p["magenta"]))
    for a in (45, 135, 225, 315):
        out.append('<path d="M%.1f %.1f L%.1f %.1f" stroke="%s" stroke-width="12"/>' % (
            ring + 16 * math.cos(math.radians(a - 12)), 150 + 16 * math.sin(math.radians(a - 12)),
            ring + 28 * math.cos(math.radians(a + 12)), 150 + 28 * math.sin(math.radians(a + 12)),
            p["white"]))
    out.append('<circle cx="%d" cy="150" r="28" fill="none" %s/>' % (ring, STROKE % p["ink"]))
    out.append('<circle cx="%d" cy="150" r="16" fill="none" %s/>' % (ring, STROKE % p["ink"]))
    # The club's sign under the window, where the mirror stands once bought.
    out.append('<rect x="510" y="200" width="140" height="26" rx="13" fill="%s" %s/>' %
               (p["magenta"], STROKE % p["ink"]))
    out.append('<path d="M532 213 q8 -8 16 0 t16 0 t16 0 t16 0 t16 0 t16 0" stroke="%s" '
               'stroke-width="3" fill="none" stroke-linecap="round"/>' % p["white"])
    out.append(doors(p, p["accent_2"], p["mint"], p["gold"]))
    return svg(1024, 768, "\n".join(out))


def loft_room(p):
    """Brick walls, steel windows onto the city, a concrete floor in slabs."""
    rnd = random.Random(3)
    out = ['<defs>%s</defs>' % gradient("floor", p["floor_wood"], p["floor_wood_dark"])]
    out.append('<rect width="1024" height="300" fill="%s"/>' % p["brick_joint"])
    # Bricks in running bond, each a little lighter or darker.
    for row, y in enumerate(range(0, 300, 20)):
        offset = 0 if row % 2 == 0 else -30
        for x in range(offset, 1024, 60):
            shade = rnd.choice((p["wall"], p["wall"], p["wall_shade"], "#cf7a5c"))
            out.append('<rect x="%d" y="%d" width="57" height="17" rx="2" fill="%s"/>' %
                       (x + 1.5, y + 1.5, shade))
    # A darker band where the wall meets the floor.
    out.append('<rect y="0" width="1024" height="300" fill="%s" opacity="0.12"/>' % p["ink"])
    out.append('<rect y="300" width="1024" height="468" fill="url(#floor)"/>')
    # Concrete slabs, with a few darker patches.
    for y in (300, 390, 500, 630):
        out.append('<line x1="0" y1="%d" x2="1024" y2="%d" stroke="%s" stroke-width="2" '
                   'opacity="0.45"/>' % (y, y, p["floor_wood_dark"]))
    for i in range(-6, 7):
        out.append('<line x1="%d" y1="300" x2="%d" y2="768" stroke="%s" stroke-width="2" '
                   'opacity="0.4"/>' % (512 + i * 150, 512 + i * 260, p["floor_wood_dark"]))
    for cx, cy, rx in ((180, 420, 60), (760, 560, 80), (420, 690, 70), (900, 380, 40)):
        out.append('<ellipse cx="%d" cy="%d" rx="%d" ry="%d" fill="%s" opacity="0.06"/>' %
                   (cx, cy, rx, rx // 3, p["ink"]))
    out.append('<rect y="290" width="1024" height="12" fill="%s" %s/>' % (p["slate_dark"],
                                                                         STROKE % p["ink"]))
    # Steel windows: the city at dusk behind a grid of panes.
    for x, y, w, h, cols in ((330, 30, 360, 160, 6), (110, 60, 150, 110, 3),
                             (764, 60, 150, 110, 3)):
        out.append('<rect x="%d" y="%d" width="%d" height="%d" fill="%s"/>' % (x, y, w, h,
                                                                              p["glass"]))
        base = y + h
        bx = x
        while bx < x + w:
            bw = rnd.randint(18, 40)
            bh = rnd.randint(h // 4, int(h * 0.7))
            out.append('<rect x="%d" y="%d" width="%d" height="%d" fill="%s"/>' % (
                bx, base - bh, min(bw, x + w - bx), bh, p["city"]))
            for wy in range(base - bh + 8, base - 6, 14):
                for wx in range(bx + 5, min(bx + bw, x + w) - 5, 10):
                    if rnd.random() < 0.35:
                        out.append('<rect x="%d" y="%d" width="4" height="6" fill="%s"/>' % (
                            wx, wy, p["city_light"]))
            bx += bw + 2
        for c in range(1, cols):
            cx = x + w * c // cols
            out.append('<line x1="%d" y1="%d" x2="%d" y2="%d" stroke="%s" stroke-width="5"/>' %
                       (cx, y, cx, y + h, p["trim"]))
        out.append('<line x1="%d" y1="%d" x2="%d" y2="%d" stroke="%s" stroke-width="5"/>' %
                   (x, y + h // 2, x + w, y + h // 2, p["trim"]))
        out.append('<rect x="%d" y="%d" width="%d" height="%d" fill="none" stroke="%s" '
                   'stroke-width="8"/>' % (x, y, w, h, p["trim"]))
        out.append('<rect x="%d" y="%d" width="%d" height="%d" fill="none" %s/>' % (
            x - 4, y - 4, w + 8, h + 8, STROKE % p["ink"]))
    # Pipes along the ceiling, and the club's neon sign.
    out.append('<rect x="0" y="6" width="1024" height="10" fill="%s" %s/>' % (p["grey"],
                                                                            STROKE % p["ink"]))
    for x in (300, 720):
        out.append('<rect x="%d" y="2" width="14" height="18" rx="2" fill="%s" %s/>' %
                   (x, p["grey_dark"], STROKE % p["ink"]))
    out.append('<rect x="510" y="202" width="140" height="26" rx="13" fill="%s" %s/>' %
               (p["ink"], STROKE % p["ink"]))
    out.append('<rect x="518" y="208" width="124" height="14" rx="7" fill="none" stroke="%s" '
               'stroke-width="3"/>' % p["magenta_light"])
    out.append('<path d="M540 215 L560 215 M570 215 L590 215 M600 215 L620 215" stroke="%s" '
               'stroke-width="3" stroke-linecap="round"/>' % p["accent_2"])
    out.append(doors(p, p["slate_dark"], p["grey_light"], p["accent_2"]))
    return svg(1024, 768, "\n".join(out))


def ballroom_room(p):
    """Deep blue walls with gold pilasters, arched windows on the night, a marble floor."""
    rnd = random.Random(4)
    out = ['<defs>%s%s</defs>' % (gradient("wall", p["wall"], p["wall_shade"]),
                                  gradient("floor", p["floor_wood"], p["floor_wood_dark"]))]
    out.append('<rect width="1024" height="300" fill="url(#wall)"/>')
    # Pilasters between the windows.
    for x in (290, 712, 96, 906):
        out.append('<rect x="%d" y="20" width="22" height="270" fill="%s" opacity="0.9"/>' %
                   (x, p["wall_shade"]))
        out.append('<rect x="%d" y="20" width="22" height="270" fill="none" stroke="%s" '
                   'stroke-width="2"/>' % (x, p["trim"]))
    out.append('<rect y="12" width="1024" height="10" fill="%s"/>' % p["trim"])
    out.append('<rect y="300" width="1024" height="468" fill="url(#floor)"/>')
    # Marble in diamonds, light and a touch darker, with a few veins.
    for row, y in enumerate(range(300, 768, 60)):
        for col, x in enumerate(range(-60, 1084, 120)):
            fill = p["floor_wood"] if (row + col) % 2 == 0 else p["marble_vein"]
            cx = x + (60 if row % 2 else 0)
            out.append('<path d="M%d %d L%d %d L%d %d L%d %d Z" fill="%s" opacity="0.7"/>' % (
                cx, y, cx + 60, y + 30, cx, y + 60, cx - 60, y + 30, fill))
    for _ in range(10):
        x = rnd.randint(0, 1024)
        y = rnd.randint(330, 740)
        out.append('<path d="M%d %d q30 10 50 -6 t40 12" stroke="%s" stroke-width="1.5" '
                   'fill="none" opacity="0.6"/>' % (x, y, p["floor_wood_dark"]))
    out.append('<rect y="292" width="1024" height="10" fill="%s" %s/>' % (p["trim"],
                                                                         STROKE % p["ink"]))
    # Arched windows on a starry night.
    for x, w in ((340, 340), (130, 130), (764, 130)):
        top = 40
        h = 150
        r = w // 2
        path = ('M%d %d L%d %d A%d %d 0 0 1 %d %d L%d %d Z' %
                (x, top + h, x, top + r, r, r, x + w, top + r, x + w, top + h))
        out.append('<path d="%s" fill="%s"/>' % (path, p["night"]))
        for _ in range(w // 12):
            sx = rnd.randint(x + 8, x + w - 8)
            sy = rnd.randint(top + r // 2 + 6, top + h - 8)
            out.append('<circle cx="%d" cy="%d" r="%.1f" fill="%s"/>' %
                       (sx, sy, rnd.choice((1.2, 1.8, 2.4)), p["star"]))
        if w > 200:
            out.append('<circle cx="%d" cy="%d" r="22" fill="%s"/>' % (x + w - 80, top + 90,
                                                                      p["star"]))
            out.append('<circle cx="%d" cy="%d" r="22" fill="%s"/>' % (x + w - 70, top + 84,
                                                                      p["night"]))
        out.append('<path d="%s" fill="none" stroke="%s" stroke-width="8"/>' % (path,
                                                                              p["trim"]))
        out.append('<path d="M%d %d L%d %d" stroke="%s" stroke-width="4"/>' %
                   (x + r, top, x + r, top + h, p["trim"]))
    # The club's sign: a gold plaque, where the mirror stands once bought.
    out.append('<rect x="510" y="204" width="140" height="26" rx="13" fill="%s" %s/>' %
               (p["magenta"], STROKE % p["ink"]))
    for cx in (540, 580, 620):
        out.append('<path d="M%d 209 l3 6 l6 1 l-5 4 l1 6 l-5 -3 l-5 3 l1 -6 l-5 -4 l6 -1 Z" '
                   'fill="%s"/>' % (cx, p["gold_light"]))
    out.append(doors(p, p["trim"], p["magenta_dark"], p["gold_light"]))
    return svg(1024, 768, "\n".join(out))


# ---- the club's own upgrades ------------------------------------------------------------------


def plant(p, setting):
    """Foot at (32, 112) of a 64 x 118 picture."""
    ink = p["ink"]
    s = STROKE % ink
    shadow = '<ellipse cx="32" cy="112" rx="26" ry="5" fill="%s" opacity="0.25"/>' % ink
    if setting == 2:
        # A palm in a rope-bound pot.
        body = [shadow]
        for d in ("M32 40 C20 30 8 34 2 44 C14 38 24 40 32 44 Z",
                  "M32 40 C44 30 56 34 62 44 C50 38 40 40 32 44 Z",
                  "M32 40 C24 22 12 18 6 20 C18 24 26 30 32 42 Z",
                  "M32 40 C40 22 52 18 58 20 C46 24 38 30 32 42 Z",
                  "M32 40 C30 24 34 10 40 4 C38 18 36 28 33 42 Z"):
            body.append('<path d="%s" fill="%s" %s/>' % (d, p["green"], s))
        body.append('<path d="M30 44 C34 56 28 66 32 80 L36 80 C32 66 38 56 34 44 Z" fill="%s" '
                    '%s/>' % (p["floor_wood_dark"], s))
        body.append('<path d="M14 76 L50 76 L46 110 L18 110 Z" fill="%s" %s/>' %
                    (p["magenta"], s))
        body.append('<path d="M15 84 L49 84 M16 94 L48 94" stroke="%s" stroke-width="3"/>' %
                    p["floor_wood"])
        body.append('<path d="M12 72 L52 72 L52 80 L12 80 Z" fill="%s" %s/>' %
                    (p["magenta_light"], s))
    elif setting == 3:
        # A cactus in a concrete pot.
        body = [shadow]
        body.append('<path d="M26 78 L26 24 C26 12 38 12 38 24 L38 78 Z" fill="%s" %s/>' %
                    (p["green"], s))
        body.append('<path d="M26 52 L16 52 C10 52 10 46 10 40 L10 32 C10 26 18 26 18 32 '
                    'L18 44 L26 44" fill="%s" %s/>' % (p["green"], s))
        body.append('<path d="M38 44 L46 44 L46 28 C46 22 54 22 54 28 L54 44 C54 52 50 56 44 '
                    '56 L38 56" fill="%s" %s/>' % (p["green"], s))
        body.append('<path d="M32 22 L32 74" stroke="%s" stroke-width="2" opacity="0.5"/>' %
                    p["teal_dark"])
        body.append('<circle cx="32" cy="14" r="5" fill="%s" %s/>' % (p["accent_2"], s))
        body.append('<path d="M12 76 L52 76 L48 110 L16 110 Z" fill="%s" %s/>' %
                    (p["grey_light"], s))
        body.append('<path d="M20 86 L20 102" stroke="%s" stroke-opacity="0.4" stroke-width="3" '
                    'stroke-linecap="round"/>' % p["white"])
    else:
        # A gold urn with violet flowers.
        body = [shadow]
        for cx, cy in ((20, 30), (44, 28), (32, 14), (14, 50), (50, 48), (32, 38)):
            body.append('<path d="M32 74 L%d %d" stroke="%s" stroke-width="2"/>' %
                        (cx, cy, p["green"]))
        for cx, cy in ((20, 30), (44, 28), (32, 14), (14, 50), (50, 48), (32, 38)):
            for a in range(0, 360, 72):
                body.append('<circle cx="%.1f" cy="%.1f" r="5" fill="%s" stroke="%s" '
                            'stroke-width="1.2"/>' % (cx + 5 * math.cos(math.radians(a)),
                                                      cy + 5 * math.sin(math.radians(a)),
                                                      p["magenta_light"], ink))
            body.append('<circle cx="%d" cy="%d" r="3" fill="%s"/>' % (cx, cy, p["gold_light"]))
        body.append('<path d="M18 74 L46 74 C52 86 46 96 40 100 L44 110 L20 110 L24 100 '
                    'C18 96 12 86 18 74 Z" fill="%s" %s/>' % (p["gold"], s))
        body.append('<path d="M16 70 L48 70 L48 76 L16 76 Z" fill="%s" %s/>' %
                    (p["gold_light"], s))
        body.append('<path d="M24 82 C22 88 24 94 28 96" stroke="%s" stroke-opacity="0.5" '
                    'stroke-width="3" fill="none" stroke-linecap="round"/>' % p["white"])
    return svg(64, 118, "\n".join(body))


def mirror(p, setting):
    """176 x 104, the barre at y 62, the foot of the wall at the bottom edge."""
    ink = p["ink"]
    frame = pick(p, setting, "trim", "grey_dark", "gold")
    frame_dark = pick(p, setting, "accent_2", "slate_dark", "gold_dark")
    body = ['<defs><linearGradient id="glass" x1="0" y1="0" x2="1" y2="1"><stop offset="0" '
            'stop-color="%s"/><stop offset="1" stop-color="%s"/></linearGradient></defs>' %
            (p["mist"], p["slate_light"])]
    rx = {2: 30, 3: 2, 4: 10}[setting]
    body.append('<rect x="6" y="4" width="164" height="94" rx="%d" fill="%s" %s/>' %
                (rx, frame, STROKE % ink))
    body.append('<rect x="14" y="12" width="148" height="78" rx="%d" fill="url(#glass)" '
                'stroke="%s" stroke-width="2"/>' % (max(rx - 8, 0), frame_dark))
    if setting == 3:
        for x in (14, 162):
            for y in (12, 90):
                body.append('<circle cx="%d" cy="%d" r="3" fill="%s"/>' % (x, y, p["grey_light"]))
    if setting == 4:
        body.append('<path d="M70 4 Q88 -4 106 4" stroke="%s" stroke-width="6" fill="none"/>' %
                    p["gold_light"])
        body.append('<circle cx="88" cy="4" r="5" fill="%s" %s/>' % (p["gold_light"],
                                                                    STROKE % ink))
    body.append('<path d="M34 78 L62 24 M56 82 L84 28 M122 78 L144 36" stroke="%s" '
                'stroke-opacity="0.45" stroke-width="6" stroke-linecap="round"/>' % p["white"])
    body.append('<path d="M2 62 L174 62" stroke="%s" stroke-width="7" stroke-linecap="round"/>'
                % frame_dark)
    body.append('<path d="M2 62 L174 62" stroke="%s" stroke-width="3" stroke-linecap="round"/>'
                % p["magenta_light"])
    body.append('<path d="M24 62 L24 100 M152 62 L152 100" stroke="%s" stroke-width="3" '
                'stroke-linecap="round"/>' % ink)
    return svg(176, 104, "\n".join(body))


def pick(p, setting, seaside, loft, ballroom):
    """The colour each club uses for one part."""
    return p[{2: seaside, 3: loft, 4: ballroom}[setting]]


def sparkle_colours(p):
    return (p["pink"], p["magenta_light"], p["gold_light"], p["white"], p["accent_2"])


def discoball(p, setting):
    """56 x 96 hung from the top edge."""
    ink = p["ink"]
    body = ['<defs><clipPath id="ball"><circle cx="28" cy="66" r="24"/></clipPath></defs>',
            '<path d="M28 0 L28 42" stroke="%s" stroke-width="2.5" stroke-linecap="round"/>' %
            ink]
    base = pick(p, setting, "mint", "grey_light", "gold_light")
    lines = pick(p, setting, "accent_2", "grey_dark", "gold_dark")
    body.append('<circle cx="28" cy="66" r="24" fill="%s"/>' % base)
    body.append('<g clip-path="url(#ball)" stroke="%s" stroke-width="1.5">' % lines)
    if setting == 3:
        # Diagonal facets on the loft's steel ball.
        body.append('<path d="M0 50 L56 92 M0 62 L44 96 M12 42 L56 76 M24 42 L56 64 '
                    'M0 74 L30 96 M56 50 L0 92 M56 62 L12 96 M44 42 L0 76 M32 42 L0 64"/>')
    else:
        body.append('<path d="M4 54 L52 54 M4 62 L52 62 M4 70 L52 70 M4 78 L52 78 M4 86 L52 86"/>')
        body.append('<path d="M12 42 L12 90 M20 42 L20 90 M28 42 L28 90 M36 42 L36 90 M44 42 '
                    'L44 90"/>')
    colours = sparkle_colours(p)
    for i, (x, y) in enumerate(((13, 55), (29, 63), (21, 71), (37, 55), (37, 79))):
        body.append('<rect x="%d" y="%d" width="6" height="6" fill="%s"/>' %
                    (x, y, colours[i % len(colours)]))
    body.append('</g>')
    body.append('<circle cx="28" cy="66" r="24" fill="none" stroke="%s" stroke-width="2.5"/>' %
                ink)
    if setting == 4:
        # The ballroom's ball wears a crown of drops.
        for x in (10, 19, 28, 37, 46):
            body.append('<path d="M%d 44 L%d 52" stroke="%s" stroke-width="1.5"/>' %
                        (x, x, p["gold"]))
            body.append('<circle cx="%d" cy="54" r="2.5" fill="%s"/>' % (x, p["white"]))
    body.append('<path d="M10 50 L6 44 M46 50 L50 44 M4 70 L0 72 M52 70 L56 72" stroke="%s" '
                'stroke-width="2" stroke-linecap="round"/>' % p["gold_light"])
    return svg(56, 96, "\n".join(body))


def disco_spots(p, setting):
    """520 x 260 of sparkles over the dance floor."""
    rnd = random.Random(10 + setting)
    colours = sparkle_colours(p)
    body = ['<g opacity="0.55">']
    for i in range(18):
        x = 20 + (i % 6) * 90 + rnd.randint(-10, 20)
        y = 20 + (i // 6) * 95 + rnd.randint(-10, 20)
        colour = colours[i % len(colours)]
        if setting == 4:
            body.append('<path d="M%d %d l4 -8 l4 8 l8 3 l-8 3 l-4 8 l-4 -8 l-8 -3 Z" '
                        'fill="%s"/>' % (x - 4, y - 3, colour))
        else:
            body.append('<ellipse cx="%d" cy="%d" rx="%d" ry="%d" fill="%s"/>' %
                        (x, y, rnd.randint(11, 16), rnd.randint(5, 7), colour))
    body.append('</g>')
    return svg(520, 260, "\n".join(body))


def light_pool(p, setting):
    body = ['<defs>']
    first = pick(p, setting, "sun", "accent_2", "gold_light")
    second = p["magenta_light"]
    for name, colour, opacity in (("a", first, 0.55), ("b", second, 0.45)):
        body.append('<radialGradient id="%s"><stop offset="0" stop-color="%s" '
                    'stop-opacity="%g"/><stop offset="1" stop-color="%s" stop-opacity="0"/>'
                    '</radialGradient>' % (name, colour, opacity, colour))
    body.append('</defs>')
    body.append('<ellipse cx="130" cy="100" rx="130" ry="90" fill="url(#a)"/>')
    body.append('<ellipse cx="290" cy="100" rx="130" ry="90" fill="url(#b)"/>')
    return svg(420, 200, "\n".join(body))


def spotlight(p, setting):
    ink = p["ink"]
    housing = pick(p, setting, "accent_2", "slate_dark", "gold")
    lens = pick(p, setting, "sun", "accent_2", "gold_light")
    body = ['<path d="M8 6 L28 6 L28 18" stroke="%s" stroke-width="3" fill="none" '
            'stroke-linecap="round" stroke-linejoin="round"/>' % ink,
            '<path d="M16 18 L40 18 L48 44 L8 44 Z" fill="%s" %s/>' % (housing, STROKE % ink),
            '<path d="M20 24 L22 38" stroke="%s" stroke-opacity="0.35" stroke-width="3" '
            'stroke-linecap="round"/>' % p["white"],
            '<ellipse cx="28" cy="46" rx="20" ry="7" fill="%s" %s/>' % (lens, STROKE % ink),
            '<ellipse cx="28" cy="46" rx="12" ry="3.5" fill="%s" opacity="0.8"/>' % p["white"]]
    return svg(56, 60, "\n".join(body))


ROOMS = {2: seaside_room, 3: loft_room, 4: ballroom_room}
PIECES = {"env_plant": plant, "env_mirror": mirror, "env_discoball": discoball,
          "env_disco_spots": disco_spots, "env_light_pool": light_pool,
          "env_spotlight": spotlight}


# ---- scenes -----------------------------------------------------------------------------------


def adapt_scene(text, setting, source_name):
    """The first club's scene with this club's atlas and art names; nothing else changes."""
    text = re.sub(r"atlases/Level1\.xml", "atlases/Setting%d.xml" % setting, text)
    text = re.sub(r'(["/])s1_', lambda m: "%ss%d_" % (m.group(1), setting), text)
    text = text.replace('Value="Level1Templates"', 'Value="Level%dTemplates"' % setting)
    # The first club's notes describe the first club: the header says where this one came from.
    text = re.sub(r"<!--.*?-->\s*", "", text, flags=re.S)
    note = ("<!-- Written by levels/make_settings.py from levels/setting1/%s for club %d: "
            "the same nodes\n     and names, this club's art. -->\n" % (source_name, setting))
    head = re.match(r"<\?xml[^>]*\?>\s*", text)
    if head:
        return text[:head.end()] + note + text[head.end():]
    return note + text


def write_text(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as target:
        target.write(text)


def render(rsvg, source, target, size=None):
    artkit.RSVG = rsvg
    artkit.render(source, target, size, size, keep_aspect=size is not None)


def main():
    if len(sys.argv) != 9:
        sys.exit(__doc__)
    setting = int(sys.argv[1])
    first, game_palette_path, club_palette_path = sys.argv[2:5]
    levels_out, art_out, icons_out, rsvg = sys.argv[5:9]
    if setting not in ROOMS:
        sys.exit("make_settings.py: no room is drawn for club %d" % setting)
    game = read_palette(game_palette_path)
    club = read_palette(club_palette_path)
    palette = dict(game)
    palette.update(club)
    mapping = {game[name]: colour for name, colour in club.items() if name in game}

    svg_dir = art_out + "-svg"
    for folder in (art_out, svg_dir, art_out + "-icons"):
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
    art_in = os.path.join(first, "art")
    for file in sorted(os.listdir(art_in)):
        match = re.fullmatch(r"s1_(.+)\.svg", file)
        if not match:
            continue
        piece = match.group(1)
        if piece == "background":
            text = ROOMS[setting](palette)
        elif piece in PIECES:
            text = PIECES[piece](palette, setting)
        else:
            with open(os.path.join(art_in, file), encoding="utf-8") as source:
                text = source.read()
            if piece in RECOLOURED:
                text = recolour(text, mapping)
        name = "s%d_%s" % (setting, piece)
        write_text(os.path.join(svg_dir, name + ".svg"), text)
        render(rsvg, os.path.join(svg_dir, name + ".svg"), os.path.join(art_out, name + ".png"))

    for relative in ["Level.vscn", "TemplateCollection.vscn"] + [
            "effects/" + f for f in sorted(os.listdir(os.path.join(first, "effects")))
            if f.endswith(".vscn")]:
        with open(os.path.join(first, relative), encoding="utf-8") as source:
            text = source.read()
        write_text(os.path.join(levels_out, relative),
                   adapt_scene(text, setting, relative))

    # The shop's icons of what this club sells in its own look: its first dance pad and its
    # own upgrades.
    icon_svgs = art_out + "-icons"
    os.makedirs(icon_svgs, exist_ok=True)
    os.makedirs(icons_out, exist_ok=True)
    icons = {
        "DancePad1_s%d" % setting: make_shop_icons.fitted(svg_dir, "s%d_dance_pad" % setting,
                                                          2, 2, 60, 60, "a_"),
    }
    for name, pieces in make_shop_icons.CLUB.items():
        markup = ""
        if name == "S1Lights":
            markup += ('<path d="M10 30 L24 30 L34 62 L0 62 Z M40 30 L54 30 L64 62 L30 62 Z" '
                       'fill="%s" opacity="0.45"/>' % palette["gold_light"])
        markup += "".join(
            make_shop_icons.fitted(svg_dir, file.replace("s1_", "s%d_" % setting), x, y, w, h,
                                   "p%d_" % i) for i, (file, x, y, w, h) in enumerate(pieces))
        icons["S%d%s" % (setting, name[2:])] = markup
    for name, markup in icons.items():
        make_shop_icons.write(icon_svgs, name, markup)
        render(rsvg, os.path.join(icon_svgs, name + ".svg"),
               os.path.join(icons_out, name + ".png"), 64)


if __name__ == "__main__":
    main()
