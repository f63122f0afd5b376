#!/usr/bin/env python3
"""Draws the comics and writes their scene files.

    make_comics.py <palette.txt> <characters folder> <svg folder> <png folder> <scene folder>

Each comic is one page of panels (its parts). A panel is an SVG drawn here from the palette, with
the club's figures posed by characters/make_figure.py, rendered by rsvg-convert into
<png folder> (scenes/images/Comics). The scene files ComicsScene1..5.vscn go to <scene folder>:
the page, a darkening layer, a page-wide button that turns to the next text, the panels with
their text frames (speech bubbles and captions whose words come from the dictionary keys
Comics<n>_<panel>_<frame>), the next and the replay buttons.

Comic 1 opens the game; 2, 3 and 4 open acts 2, 3 and 4 after the last level of the act before;
5 closes the story after the last level.
"""
import math
import os
import sys

import artkit
import make_figure

PAGE_W, PAGE_H = 1024, 768
# The bar along the page's foot (under the next and replay buttons) and how far the darkening
# layer dims the page above it once the first panel has been read: a shade, never grey.
BAR_H = 78
DARK = "3826324a"
FIG_W, FIG_H = 64, 96

# Panel places: (x, y, width, height) on the page.
QUAD = [(24, 24, 480, 316), (520, 24, 480, 316), (24, 356, 480, 316), (520, 356, 480, 316)]
WIDE = [(24, 24, 976, 316), (24, 356, 480, 316), (520, 356, 480, 316)]

COLOURS = {}
FIGURES = {}
FIGURE_MODULE = make_figure


def col(name):
    return COLOURS[name]


# ---- figures ---------------------------------------------------------------------------------

def figure(who, x, y, scale, facing=(0.0, 1.0), gesture="", face="", phase=0.8, hands=""):
    """A club figure, feet at (x, y), scaled; its frame's SVG nested in the panel."""
    svg = FIGURE_MODULE.pose(FIGURES[who], COLOURS, facing, phase, False, hands, 0, gesture, face)
    w, h = FIG_W * scale, FIG_H * scale
    left = x - w / 2
    top = y - FIGURE_MODULE.FOOT_Y * scale
    return svg.replace(f'width="{FIG_W}" height="{FIG_H}"',
                       f'x="{left:.1f}" y="{top:.1f}" width="{w:.1f}" height="{h:.1f}"', 1)


# ---- scenery ---------------------------------------------------------------------------------

def gradient(gid, top, bottom):
    return (f'<linearGradient id="{gid}" x1="0" y1="0" x2="0" y2="1"><stop offset="0" '
            f'stop-color="{top}"/><stop offset="1" stop-color="{bottom}"/></linearGradient>')


def sky(w, h, top, bottom, gid="sky"):
    return (f'<defs>{gradient(gid, top, bottom)}</defs>'
            f'<rect width="{w}" height="{h}" fill="url(#{gid})"/>')


def building(x, ground, w, h, fill, lit, seed):
    out = [f'<rect x="{x}" y="{ground - h}" width="{w}" height="{h}" fill="{fill}" '
           f'stroke="{col("ink")}" stroke-width="2.5" stroke-linejoin="round"/>']
    rows = max(1, int((h - 20) / 34))
    cols = max(1, int((w - 12) / 26))
    for r in range(rows):
        for c in range(cols):
            on = (seed * 7 + r * 3 + c * 5) % 4 != 0
            out.append(f'<rect x="{x + 10 + c * 26}" y="{ground - h + 14 + r * 34}" width="14" '
                       f'height="18" rx="2" fill="{lit if on else col("slate_dark")}" '
                       f'stroke="{col("ink")}" stroke-width="1.5"/>')
    return "".join(out)


def skyline(w, ground, tones, lit):
    out = []
    x, i = -10, 0
    while x < w:
        bw = 60 + (i * 37) % 50
        bh = 90 + (i * 53) % 110
        out.append(building(x, ground, bw, bh, tones[i % len(tones)], lit, i))
        x += bw + 6
        i += 1
    return "".join(out)


def pavement(w, h, ground):
    return (f'<rect y="{ground}" width="{w}" height="{h - ground}" fill="{col("grey_light")}"/>'
            f'<line x1="0" y1="{ground}" x2="{w}" y2="{ground}" stroke="{col("ink")}" '
            f'stroke-width="2.5"/>'
            + "".join(f'<line x1="{x}" y1="{ground}" x2="{x - 30}" y2="{h}" '
                      f'stroke="{col("grey")}" stroke-width="2"/>' for x in range(40, w + 60, 90)))


def hall(x, ground, w, h, facade, open_doors=False, sign=True, lights=False):
    """The club's house: a facade, a big double door and a sign board over it."""
    ink = col("ink")
    out = [f'<rect x="{x}" y="{ground - h}" width="{w}" height="{h}" fill="{facade}" '
           f'stroke="{ink}" stroke-width="3" stroke-linejoin="round"/>',
           f'<path d="M {x - 10} {ground - h} L {x + w / 2} {ground - h - 40} L {x + w + 10} '
           f'{ground - h} Z" fill="{col("slate")}" stroke="{ink}" stroke-width="3" '
           f'stroke-linejoin="round"/>']
    dw, dh = w * 0.36, h * 0.45
    dx = x + (w - dw) / 2
    if open_doors:
        out.append(f'<rect x="{dx}" y="{ground - dh}" width="{dw}" height="{dh}" '
                   f'fill="{col("gold_light")}" stroke="{ink}" stroke-width="2.5"/>')
        for s, ox in ((-1, dx), (1, dx + dw)):
            out.append(f'<path d="M {ox} {ground - dh} L {ox + s * dw * 0.3} {ground - dh + 8} '
                       f'L {ox + s * dw * 0.3} {ground - 4} L {ox} {ground} Z" '
                       f'fill="{col("magenta_dark")}" stroke="{ink}" stroke-width="2.5" '
                       f'stroke-linejoin="round"/>')
    else:
        out.append(f'<rect x="{dx}" y="{ground - dh}" width="{dw}" height="{dh}" '
                   f'fill="{col("floor_wood_dark")}" stroke="{ink}" stroke-width="2.5"/>'
                   f'<line x1="{dx + dw / 2}" y1="{ground - dh}" x2="{dx + dw / 2}" y2="{ground}" '
                   f'stroke="{ink}" stroke-width="2"/>')
    for wx in (x + w * 0.08, x + w * 0.74):
        out.append(f'<rect x="{wx}" y="{ground - h + 24}" width="{w * 0.18}" height="{h * 0.3}" '
                   f'rx="4" fill="{col("gold_light") if lights else col("slate_light")}" '
                   f'stroke="{ink}" stroke-width="2.5"/>')
    if sign:
        out.append(f'<rect x="{x + w * 0.28}" y="{ground - dh - 44}" width="{w * 0.44}" '
                   f'height="32" rx="5" fill="{col("paper")}" stroke="{ink}" stroke-width="2.5"/>')
    if lights:
        for i in range(9):
            lx = x + 8 + i * (w - 16) / 8
            sag = 10 * math.sin(math.pi * i / 8)
            out.append(f'<circle cx="{lx:.1f}" cy="{ground - h + 10 + sag:.1f}" r="5" '
                       f'fill="{(col("pink"), col("gold_light"), col("mint"))[i % 3]}" '
                       f'stroke="{ink}" stroke-width="1.5"/>')
    return "".join(out)


def interior(w, h, wall, floor, floor_dark, half_painted=None):
    ink = col("ink")
    ground = h * 0.66
    out = [f'<rect width="{w}" height="{ground}" fill="{wall}"/>']
    if half_painted:
        out.append(f'<rect width="{w * 0.55}" height="{ground}" fill="{half_painted}"/>'
                   f'<path d="M {w * 0.55} 0 L {w * 0.55} {ground}" stroke="{half_painted}" '
                   f'stroke-width="14" stroke-dasharray="18 10"/>')
    out.append(f'<rect y="{ground}" width="{w}" height="{h - ground}" fill="{floor}"/>')
    for i in range(-6, 14):
        out.append(f'<line x1="{w / 2 + i * 70}" y1="{h}" x2="{w / 2 + i * 22}" y2="{ground}" '
                   f'stroke="{floor_dark}" stroke-width="2"/>')
    out.append(f'<line x1="0" y1="{ground}" x2="{w}" y2="{ground}" stroke="{ink}" '
               f'stroke-width="2.5"/>')
    out.append(f'<rect x="{w * 0.66}" y="{h * 0.1}" width="{w * 0.2}" height="{h * 0.32}" rx="6" '
               f'fill="{col("slate_light")}" stroke="{ink}" stroke-width="2.5"/>'
               f'<line x1="{w * 0.76}" y1="{h * 0.1}" x2="{w * 0.76}" y2="{h * 0.42}" '
               f'stroke="{ink}" stroke-width="2"/>')
    return "".join(out)


def paint_things(x, ground):
    ink = col("ink")
    return (f'<path d="M {x} {ground - 30} L {x + 36} {ground - 30} L {x + 32} {ground} '
            f'L {x + 4} {ground} Z" fill="{col("slate_light")}" stroke="{ink}" stroke-width="2.5" '
            f'stroke-linejoin="round"/><ellipse cx="{x + 18}" cy="{ground - 30}" rx="18" ry="5" '
            f'fill="{col("magenta")}" stroke="{ink}" stroke-width="2"/>'
            f'<path d="M {x + 10} {ground - 34} q 4 -10 0 -16" stroke="{col("magenta")}" '
            f'stroke-width="4" fill="none" stroke-linecap="round"/>')


def burst(w, h, inner, outer, cx=None, cy=None, rays=18):
    cx = w / 2 if cx is None else cx
    cy = h / 2 if cy is None else cy
    out = [f'<rect width="{w}" height="{h}" fill="{outer}"/>']
    r = max(w, h)
    for i in range(rays):
        a0 = 2 * math.pi * i / rays
        a1 = a0 + math.pi / rays
        out.append(f'<path d="M {cx} {cy} L {cx + r * math.cos(a0):.1f} {cy + r * math.sin(a0):.1f} '
                   f'L {cx + r * math.cos(a1):.1f} {cy + r * math.sin(a1):.1f} Z" fill="{inner}"/>')
    return "".join(out)


def star(cx, cy, r, fill):
    pts = []
    for i in range(10):
        a = -math.pi / 2 + math.pi * i / 5
        rad = r if i % 2 == 0 else r * 0.45
        pts.append(f"{cx + rad * math.cos(a):.1f},{cy + rad * math.sin(a):.1f}")
    return (f'<polygon points="{" ".join(pts)}" fill="{fill}" stroke="{col("ink")}" '
            f'stroke-width="2.5" stroke-linejoin="round"/>')


def newspaper(w, h):
    ink = col("ink")
    out = [f'<rect width="{w}" height="{h}" fill="{col("floor_wood")}"/>']
    for y in range(20, h, 46):
        out.append(f'<line x1="0" y1="{y}" x2="{w}" y2="{y + 6}" stroke="{col("floor_wood_dark")}" '
                   f'stroke-width="2"/>')
    px, py, pw, ph = w * 0.2, 30, w * 0.6, h - 50
    out.append(f'<g transform="rotate(-3 {w / 2} {h / 2})"><rect x="{px}" y="{py}" width="{pw}" '
               f'height="{ph}" fill="{col("paper")}" stroke="{ink}" stroke-width="3"/>'
               f'<rect x="{px + 20}" y="{py + 16}" width="{pw - 40}" height="26" '
               f'fill="{col("ink")}"/>')
    for c in range(3):
        cx = px + 20 + c * (pw - 40) / 3
        for r in range(7):
            out.append(f'<line x1="{cx + 6}" y1="{py + 120 + r * 18}" x2="{cx + (pw - 40) / 3 - 10}" '
                       f'y2="{py + 120 + r * 18}" stroke="{col("grey_light")}" stroke-width="5" '
                       f'stroke-linecap="round"/>')
    for i in range(5):
        out.append(star(px + pw / 2 - 120 + i * 60, py + 80, 22, col("gold")))
    out.append('</g>')
    out.append(f'<path d="M {w * 0.84} {h * 0.5} a 34 34 0 1 0 0.1 0 Z" fill="{col("white")}" '
               f'stroke="{ink}" stroke-width="3"/><path d="M {w * 0.84 + 30} {h * 0.5 + 20} '
               f'q 18 0 18 -14 q 0 -14 -18 -12" stroke="{ink}" stroke-width="3" fill="none"/>'
               f'<ellipse cx="{w * 0.84}" cy="{h * 0.5 + 30}" rx="26" ry="8" '
               f'fill="{col("floor_wood_dark")}"/>')
    return "".join(out)


def sea(w, h, horizon):
    out = [f'<rect y="{horizon}" width="{w}" height="{h - horizon}" fill="{col("teal")}"/>']
    for r in range(6):
        y = horizon + 12 + r * 22
        for x in range((r * 37) % 60, w, 120):
            out.append(f'<path d="M {x} {y} q 12 -8 24 0 q 12 8 24 0" stroke="{col("mint")}" '
                       f'stroke-width="2.5" fill="none" stroke-linecap="round"/>')
    return "".join(out)


def boat(x, y, s, hull):
    ink = col("ink")
    return (f'<path d="M {x - 40 * s} {y} L {x + 40 * s} {y} L {x + 28 * s} {y + 18 * s} '
            f'L {x - 28 * s} {y + 18 * s} Z" fill="{hull}" stroke="{ink}" stroke-width="2.5" '
            f'stroke-linejoin="round"/><line x1="{x}" y1="{y}" x2="{x}" y2="{y - 60 * s}" '
            f'stroke="{ink}" stroke-width="2.5"/><path d="M {x + 3} {y - 56 * s} L {x + 34 * s} '
            f'{y - 8 * s} L {x + 3} {y - 8 * s} Z" fill="{col("white")}" stroke="{ink}" '
            f'stroke-width="2" stroke-linejoin="round"/>')


def seaside_studio(x, ground, w, h):
    """The second club: a sea-green studio with a pink roof, as its briefing tells."""
    ink = col("ink")
    out = [f'<path d="M {x} {ground} L {x} {ground - h} L {x + w / 2} {ground - h - 50} '
           f'L {x + w} {ground - h} L {x + w} {ground} Z" fill="{col("mint")}" stroke="{ink}" '
           f'stroke-width="3" stroke-linejoin="round"/>',
           f'<path d="M {x - 8} {ground - h + 4} L {x + w / 2} {ground - h - 50} '
           f'L {x + w + 8} {ground - h + 4}" fill="none" stroke="{col("magenta")}" '
           f'stroke-width="9" stroke-linejoin="round" stroke-linecap="round"/>']
    for i in range(4):
        out.append(f'<rect x="{x + 16 + i * (w - 32) / 4}" y="{ground - h + 20}" '
                   f'width="{(w - 32) / 4 - 12}" height="40" rx="4" fill="{col("gold_light")}" '
                   f'stroke="{ink}" stroke-width="2"/>')
    out.append(f'<rect x="{x + w * 0.35}" y="{ground - 70}" width="{w * 0.3}" height="70" '
               f'fill="{col("slate_dark")}" stroke="{ink}" stroke-width="2.5"/>')
    return "".join(out)


def rooftop(w, h):
    ink = col("ink")
    out = [sky(w, h, col("orange"), col("pink"), "roofsky"),
           f'<circle cx="{w * 0.2}" cy="{h * 0.35}" r="36" fill="{col("gold_light")}"/>',
           skyline(w, h * 0.62, [col("slate"), col("slate_dark"), col("slate_light")],
                   col("gold_light")),
           f'<rect y="{h * 0.62}" width="{w}" height="{h * 0.38}" fill="{col("grey")}" '
           f'stroke="{ink}" stroke-width="2.5"/>']
    # The third club: a brick loft on the roof, its tall windows looking over the city.
    gx, gw, top, bottom = w * 0.45, w * 0.5, h * 0.2, h * 0.7
    out.append(f'<rect x="{gx}" y="{top}" width="{gw}" height="{bottom - top}" '
               f'fill="{col("heart_red")}" stroke="{ink}" stroke-width="3"/>')
    row = 0
    y = top + 4
    while y < bottom - 8:
        off = 0 if row % 2 == 0 else 14
        out.append(f'<line x1="{gx}" y1="{y + 10}" x2="{gx + gw}" y2="{y + 10}" '
                   f'stroke="{col("grey_light")}" stroke-width="1.5"/>')
        x = gx + off
        while x < gx + gw:
            out.append(f'<line x1="{x}" y1="{y}" x2="{x}" y2="{y + 10}" '
                       f'stroke="{col("grey_light")}" stroke-width="1.5"/>')
            x += 28
        y += 10
        row += 1
    for i in range(3):
        wx = gx + 18 + i * (gw - 36) / 3
        ww = (gw - 36) / 3 - 14
        out.append(f'<rect x="{wx}" y="{top + 18}" width="{ww}" height="{bottom - top - 36}" '
                   f'fill="{col("gold_light")}" stroke="{ink}" stroke-width="2.5"/>')
        out.append(f'<line x1="{wx + ww / 2}" y1="{top + 18}" x2="{wx + ww / 2}" '
                   f'y2="{bottom - 18}" stroke="{ink}" stroke-width="2"/>')
    out.append(f'<rect x="{gx - 10}" y="{top - 12}" width="{gw + 20}" height="14" '
               f'fill="{col("slate_dark")}" stroke="{ink}" stroke-width="3"/>')
    return "".join(out)


def poster_wall(w, h):
    ink = col("ink")
    out = [f'<rect width="{w}" height="{h}" fill="{col("wall_shade")}"/>']
    for r in range(0, h, 28):
        off = 0 if (r // 28) % 2 == 0 else 30
        for x in range(-off, w, 60):
            out.append(f'<rect x="{x}" y="{r}" width="58" height="26" fill="{col("wall")}" '
                       f'stroke="{col("wall_shade")}" stroke-width="2"/>')
    for i, (px, rot) in enumerate(((w * 0.08, -4), (w * 0.4, 2), (w * 0.72, -2))):
        out.append(f'<g transform="rotate({rot} {px + 100} {h / 2})"><rect x="{px}" y="{h * 0.12}" '
                   f'width="200" height="{h * 0.76}" fill="{(col("magenta"), col("teal"), col("orange"))[i]}" '
                   f'stroke="{ink}" stroke-width="3"/>'
                   f'{trophy(px + 100, h * 0.62, 0.8)}'
                   f'{star(px + 40, h * 0.24, 14, col("gold_light"))}'
                   f'{star(px + 160, h * 0.24, 14, col("gold_light"))}</g>')
    return "".join(out)


def trophy(cx, base, s):
    ink = col("ink")
    return (f'<path d="M {cx - 40 * s} {base - 130 * s} L {cx + 40 * s} {base - 130 * s} '
            f'Q {cx + 40 * s} {base - 70 * s} {cx} {base - 60 * s} Q {cx - 40 * s} {base - 70 * s} '
            f'{cx - 40 * s} {base - 130 * s} Z" fill="{col("gold")}" stroke="{ink}" '
            f'stroke-width="3" stroke-linejoin="round"/>'
            f'<path d="M {cx - 40 * s} {base - 120 * s} q -26 0 -22 22 q 4 18 26 16" '
            f'stroke="{ink}" stroke-width="3" fill="none"/>'
            f'<path d="M {cx + 40 * s} {base - 120 * s} q 26 0 22 22 q -4 18 -26 16" '
            f'stroke="{ink}" stroke-width="3" fill="none"/>'
            f'<rect x="{cx - 8 * s}" y="{base - 62 * s}" width="{16 * s}" height="{30 * s}" '
            f'fill="{col("gold_dark")}" stroke="{ink}" stroke-width="2.5"/>'
            f'<rect x="{cx - 34 * s}" y="{base - 34 * s}" width="{68 * s}" height="{34 * s}" rx="4" '
            f'fill="{col("slate_dark")}" stroke="{ink}" stroke-width="3"/>'
            f'<ellipse cx="{cx - 14 * s}" cy="{base - 110 * s}" rx="{6 * s}" ry="{12 * s}" '
            f'fill="#ffffff" fill-opacity="0.4"/>')


def grand_hall(w, h):
    ink = col("ink")
    ground = h * 0.7
    out = [f'<rect width="{w}" height="{ground}" fill="{col("magenta_deep")}"/>',
           f'<rect y="{ground}" width="{w}" height="{h - ground}" fill="{col("gold_dark")}"/>']
    for i in range(12):
        out.append(f'<rect x="{i * w / 11 - 20}" y="{ground}" width="{w / 22}" height="{h - ground}" '
                   f'fill="{col("floor_wood_dark")}"/>')
    out.append(f'<line x1="0" y1="{ground}" x2="{w}" y2="{ground}" stroke="{ink}" stroke-width="3"/>')
    for x in (w * 0.1, w * 0.3, w * 0.7, w * 0.9):
        out.append(f'<rect x="{x - 16}" y="30" width="32" height="{ground - 30}" fill="{col("paper")}" '
                   f'stroke="{ink}" stroke-width="3"/><rect x="{x - 24}" y="22" width="48" '
                   f'height="14" fill="{col("paper")}" stroke="{ink}" stroke-width="2.5"/>')
    out.append(f'<line x1="{w / 2}" y1="0" x2="{w / 2}" y2="40" stroke="{ink}" stroke-width="3"/>'
               f'<path d="M {w / 2 - 60} 50 Q {w / 2} 110 {w / 2 + 60} 50 Z" fill="{col("gold")}" '
               f'stroke="{ink}" stroke-width="3"/>')
    for i in range(7):
        out.append(f'<circle cx="{w / 2 - 54 + i * 18}" cy="{58 + 10 * math.sin(math.pi * i / 6)}" '
                   f'r="5" fill="{col("gold_light")}" stroke="{ink}" stroke-width="1.5"/>')
    return "".join(out)


def stage(w, h):
    ink = col("ink")
    floor = h * 0.62
    out = [f'<rect width="{w}" height="{h}" fill="{col("ink")}"/>']
    for i, (x, c) in enumerate(((w * 0.15, "pink"), (w * 0.5, "gold_light"), (w * 0.85, "mint"))):
        out.append(f'<path d="M {x - 10} 0 L {x + 10} 0 L {x + 90} {floor} L {x - 90} {floor} Z" '
                   f'fill="{col(c)}" fill-opacity="0.35"/>')
    out.append(f'<rect y="{floor}" width="{w}" height="{h - floor}" fill="{col("magenta_dark")}" '
               f'stroke="{ink}" stroke-width="3"/>')
    for x in range(-10, w + 40, 44):
        out.append(f'<circle cx="{x}" cy="{h + 8}" r="30" fill="{col("slate_dark")}" '
                   f'stroke="{ink}" stroke-width="2.5"/>')
    return "".join(out)


def confetti(w, h, seed=3):
    out = []
    names = ("magenta", "gold", "teal", "pink", "mint", "orange")
    for i in range(70):
        x = (i * 131 + seed * 17) % w
        y = (i * 71 + seed * 29) % int(h * 0.8)
        out.append(f'<rect x="{x}" y="{y}" width="8" height="4" fill="{col(names[i % 6])}" '
                   f'transform="rotate({(i * 47) % 180} {x + 4} {y + 2})"/>')
    return "".join(out)


def letter(cx, cy):
    ink = col("ink")
    return (f'<g transform="rotate(-8 {cx} {cy})"><rect x="{cx - 50}" y="{cy - 32}" width="100" '
            f'height="64" fill="{col("paper")}" stroke="{ink}" stroke-width="3"/><path d="M '
            f'{cx - 50} {cy - 32} L {cx} {cy + 6} L {cx + 50} {cy - 32}" fill="none" stroke="{ink}" '
            f'stroke-width="2.5"/>{star(cx + 30, cy + 14, 9, col("magenta"))}</g>')


# ---- the panels ------------------------------------------------------------------------------

def panel_svg(w, h, body):
    ink = col("ink")
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" '
            f'viewBox="0 0 {w} {h}"><defs><clipPath id="panel"><rect x="3" y="3" width="{w - 6}" '
            f'height="{h - 6}" rx="8"/></clipPath></defs><g clip-path="url(#panel)">{body}</g>'
            f'<rect x="3" y="3" width="{w - 6}" height="{h - 6}" rx="8" fill="none" stroke="{ink}" '
            f'stroke-width="5"/></svg>\n')


def c1_street(w, h):
    g = h * 0.78
    return (sky(w, h, col("slate_light"), col("pink")) +
            skyline(w, g, [col("slate"), col("slate_light"), col("mist")], col("gold_light")) +
            hall(w * 0.55, g, 190, 150, col("wall_shade"), sign=False) + pavement(w, h, g) +
            figure("hero", w * 0.22, h * 0.95, 1.9, (1.0, 0.0), phase=0.9))


def c1_paint(w, h):
    g = h * 0.66
    return (interior(w, h, col("wall"), col("floor_wood"), col("floor_wood_dark"), col("pink")) +
            paint_things(w * 0.42, h * 0.9) +
            figure("hero", w * 0.24, h * 0.96, 2.0, (0.7071, 0.7071), gesture="stretch") +
            figure("hiphop", w * 0.78, h * 0.96, 2.0, (-0.7071, 0.7071), gesture="hips"))


def c1_opening(w, h):
    g = h * 0.8
    body = [sky(w, h, col("slate_dark"), col("magenta_dark")),
            skyline(w, g, [col("slate_dark"), col("slate")], col("gold_light")),
            hall(w * 0.3, g, 200, 160, col("pink"), open_doors=True, sign=True, lights=True),
            pavement(w, h, g)]
    body.append(figure("hero", w * 0.5, h * 0.96, 1.7, gesture="hello"))
    for i, who in enumerate(("waver", "cwalk", "streetdancer", "hiphop")):
        body.append(figure(who, w * 0.72 + i * 40, h * 0.97 - (i % 2) * 4, 1.4, (-1.0, 0.0),
                           gesture="up" if i == 0 else "", phase=0.5 + i))
    return "".join(body)


def c1_closeup(w, h):
    return (burst(w, h, col("pink"), col("magenta_light"), w * 0.35, h * 0.5) +
            figure("hero", w * 0.32, h * 1.3, 4.2, gesture="hips", face="grin"))


def c2_paper(w, h):
    return newspaper(w, h)


def c2_harbour(w, h):
    horizon = h * 0.55
    return (sky(w, h, col("mist"), col("white")) + sea(w, h, horizon) +
            boat(w * 0.2, horizon + 40, 1.0, col("magenta")) +
            boat(w * 0.42, horizon + 90, 0.8, col("gold")) +
            f'<rect x="{w * 0.55}" y="{horizon - 4}" width="{w * 0.45}" height="{h - horizon}" '
            f'fill="{col("floor_wood")}" stroke="{col("ink")}" stroke-width="2.5"/>' +
            seaside_studio(w * 0.6, horizon, w * 0.36, 110) +
            letter(w * 0.2, h * 0.2))


def c2_team(w, h):
    g = h * 0.8
    return (sky(w, h, col("mist"), col("paper")) + seaside_studio(w * 0.15, g, w * 0.7, 150) +
            pavement(w, h, g) +
            figure("hero", w * 0.33, h * 0.97, 1.9, (0.7071, 0.7071), gesture="hello") +
            figure("trainer", w * 0.68, h * 0.97, 1.9, (-0.7071, 0.7071), gesture="jack",
                   phase=1.2))


def c3_crowd(w, h):
    body = [interior(w, h, col("heart_red"), col("grey_light"), col("grey"))]
    whos = ("waver", "cwalk", "streetdancer", "hiphop")
    for i in range(11):
        who = whos[i % 4]
        body.append(figure(who, 40 + i * (w - 80) / 10, h * (0.9 + 0.06 * (i % 2)), 1.5,
                           gesture=("dance", "up", "slump", "")[i % 4], phase=0.4 + i * 0.9))
    body.append(figure("hero", w * 0.5, h * 1.02, 1.8, face="yawn"))
    return "".join(body)


def c3_roof(w, h):
    return rooftop(w, h) + figure("hero", w * 0.28, h * 0.95, 1.9, (0.7071, 0.7071),
                                  gesture="stretch")


def c3_masseur(w, h):
    return (interior(w, h, col("mint"), col("floor_wood"), col("floor_wood_dark")) +
            f'<rect x="{w * 0.34}" y="{h * 0.66}" width="{w * 0.22}" height="22" rx="8" '
            f'fill="{col("white")}" stroke="{col("ink")}" stroke-width="2.5"/>' +
            figure("masseur", w * 0.72, h * 0.96, 2.0, (-0.7071, 0.7071), gesture="knead",
                   phase=0.7) +
            figure("hero", w * 0.2, h * 0.96, 2.0, (0.7071, 0.7071), gesture="hips"))


def c4_posters(w, h):
    return poster_wall(w, h) + figure("hero", w * 0.93, h * 0.98, 1.9, (-0.7071, 0.7071),
                                      gesture="up", face="grin")


def c4_hall(w, h):
    return grand_hall(w, h) + figure("hero", w * 0.5, h * 0.94, 1.6, (0.0, -1.0))


def c4_team(w, h):
    body = [burst(w, h, col("gold_light"), col("gold"), w / 2, h)]
    for i, who in enumerate(("trainer", "hero", "masseur")):
        body.append(figure(who, w * (0.25 + 0.25 * i), h * 0.98, 2.0, gesture="up",
                           face="grin" if who == "hero" else "", phase=0.8 + i))
    return "".join(body)


def c5_stage(w, h):
    body = [stage(w, h)]
    body.append(figure("hero", w * 0.5, h * 0.66, 1.8, gesture="hello"))
    body.append(figure("trainer", w * 0.3, h * 0.64, 1.5, gesture="dance", phase=0.6))
    body.append(figure("masseur", w * 0.7, h * 0.64, 1.5, gesture="dance", phase=2.2))
    return "".join(body)


def c5_trophy(w, h):
    return (burst(w, h, col("gold_light"), col("orange"), w / 2, h * 0.55) +
            trophy(w / 2, h * 0.9, 1.6) + star(w * 0.2, h * 0.3, 20, col("gold")) +
            star(w * 0.8, h * 0.3, 20, col("gold")))


def c5_party(w, h):
    body = [interior(w, h, col("wall"), col("floor_wood"), col("floor_wood_dark"), col("pink"))]
    for i, who in enumerate(("waver", "trainer", "hero", "masseur", "hiphop")):
        body.append(figure(who, w * (0.12 + 0.19 * i), h * 0.97, 1.7, gesture="up",
                           face="grin", phase=0.7 + i))
    body.append(confetti(w, h))
    return "".join(body)


# ---- the comics: panels and their text frames -------------------------------------------------

# A frame: (kind, key suffix, x, y, width, height, tail) in panel coordinates. Kinds: "TextBg",
# "TextBgShowAtStart", "TextBgNoWait", "TextBgNoDisappear", which the comic brings in turn, or
# "Sign", words drawn with the panel that the comic leaves alone. Each click must show something
# new: a click that only takes words away reads as a lost one. tail: where the bubble's tail points
# ("bl" down on the left, "br" down on the right, "tl" up on the left, "tr" up on the right),
# "caption" for a caption box, "sign" for words on a sign board.
COMICS = {
    1: (QUAD, [
        ("street", c1_street, [
            ("TextBgNoDisappear", "1", 12, 12, 260, 54, "caption"),
            ("TextBg", "2", 140, 66, 280, 82, "bl"),
            # The sign hangs on the hall from the start to the end: a text frame, it would come
            # at a click (bringing nothing new) and go at the next.
            ("Sign", "3", 315, 152, 120, 30, "sign"),
            ("TextBg", "4", 140, 66, 280, 82, "bl"),
        ]),
        ("paint", c1_paint, [
            ("TextBgNoWait", "1", 12, 12, 300, 54, "caption"),
            ("TextBg", "2", 250, 80, 190, 56, "br"),
            ("TextBg", "3", 40, 80, 220, 56, "bl"),
        ]),
        ("opening", c1_opening, [
            ("TextBg", "1", 150, 30, 240, 70, "bl"),
            ("TextBgNoWait", "2", 300, 120, 150, 44, "br"),
            ("TextBg", "3", 240, 180, 200, 44, "br"),
        ]),
        ("closeup", c1_closeup, [
            ("TextBg", "1", 220, 30, 240, 96, "bl"),
            ("TextBg", "2", 220, 150, 240, 96, "bl"),
        ]),
    ]),
    2: (WIDE, [
        ("paper", c2_paper, [
            ("TextBgNoDisappear", "1", 12, 12, 300, 54, "caption"),
            ("TextBg", "2", 700, 40, 230, 60, "bl"),
        ]),
        ("harbour", c2_harbour, [
            ("TextBgNoDisappear", "1", 160, 12, 300, 74, "caption"),
            ("TextBg", "2", 250, 110, 210, 56, "br"),
        ]),
        ("team", c2_team, [
            ("TextBg", "1", 250, 20, 210, 70, "br"),
            ("TextBg", "2", 20, 20, 220, 70, "bl"),
        ]),
    ]),
    3: (WIDE, [
        ("crowd", c3_crowd, [
            ("TextBgNoDisappear", "1", 12, 12, 320, 54, "caption"),
            ("TextBgNoWait", "2", 50, 90, 190, 44, "bl"),
            ("TextBgNoWait", "3", 690, 80, 200, 44, "br"),
            ("TextBg", "4", 380, 110, 230, 60, "bl"),
        ]),
        ("roof", c3_roof, [
            ("TextBgNoDisappear", "1", 12, 12, 300, 54, "caption"),
            ("TextBg", "2", 30, 150, 180, 44, "bl"),
        ]),
        ("masseur", c3_masseur, [
            ("TextBg", "1", 240, 20, 220, 70, "br"),
            ("TextBg", "2", 20, 40, 150, 44, "bl"),
        ]),
    ]),
    4: (WIDE, [
        ("posters", c4_posters, [
            ("TextBgNoDisappear", "1", 12, 12, 380, 54, "caption"),
            ("TextBg", "2", 640, 60, 200, 56, "br"),
        ]),
        ("hall", c4_hall, [
            ("TextBgNoDisappear", "1", 168, 246, 300, 60, "caption"),
            ("TextBg", "2", 160, 120, 170, 44, "bl"),
        ]),
        ("team", c4_team, [
            ("TextBg", "1", 130, 16, 220, 50, "bl"),
            ("TextBgNoDisappear", "2", 150, 262, 180, 40, "caption"),
        ]),
    ]),
    5: (WIDE, [
        ("stage", c5_stage, [
            ("TextBgNoDisappear", "1", 12, 12, 260, 40, "caption"),
            ("TextBg", "2", 520, 20, 260, 60, "bl"),
        ]),
        ("trophy", c5_trophy, [
            ("TextBgNoWait", "1", 12, 12, 310, 40, "caption"),
            ("TextBg", "2", 120, 60, 240, 60, "bl"),
        ]),
        ("party", c5_party, [
            ("TextBg", "1", 140, 20, 240, 60, "bl"),
            ("TextBgNoDisappear", "2", 338, 12, 130, 40, "caption"),
        ]),
    ]),
}


# ---- scene files -----------------------------------------------------------------------------

def keyframes(prop_type, prop_name, frames, indent):
    pad = "\t" * indent
    first = frames[0][1]
    lines = [f"{pad}<Animator Type=\"KeyFrame\">", f"{pad}\t<Properties>",
             f"{pad}\t\t<{prop_type} Name=\"{prop_name}\" Value=\"{first}\"/>",
             f"{pad}\t</Properties>"]
    for t, value, curve in frames:
        curve_attr = "" if curve is None else f' i="{curve}"'
        lines.append(f"{pad}\t<KeyFrame t=\"{t}\"{curve_attr} Value0=\"{value}\"/>")
    lines.append(f"{pad}</Animator>")
    return "\n".join(lines)


def tint_state(name, frames, indent):
    pad = "\t" * indent
    return (f"{pad}<State Name=\"{name}\">\n" + keyframes("color", "TintColor", frames, indent + 1)
            + f"\n{pad}</State>")


def props(pairs, indent):
    pad = "\t" * indent
    return "\n".join(f'{pad}<{t} Name="{n}" Value="{v}"/>' for t, n, v in pairs)


# Earlier panels stay a little greyed while the later ones are read (the page turns back to
# full colour at the end).
DIM = "ffc8ceda"


def frame_node(comic, part, frame, indent):
    kind, suffix, x, y, w, h, tail = frame
    pad = "\t" * indent
    key = f"Comics{comic}_{part}_{suffix}"
    caption = tail in ("caption", "sign")
    picture = "images/Comics/Caption.png" if tail == "caption" else (
        "images/Comics/Sign.png" if tail == "sign" else "images/Comics/Bubble.png")
    out = [f'{pad}<SceneNode Type="BaseNode">', f"{pad}\t<Properties>",
           props([("string", "Name", kind),
                  ("vector3d", "Position", f"{x + w / 2:g};{y + h / 2:g};1"),
                  ("vector3d", "Bounds", f"{w};{h};0"),
                  ("vector2d", "PivotPoint", f"{w / 2:g};{h / 2:g}")], indent + 2),
           f"{pad}\t</Properties>"]
    # Only text frames have the entrance and leaving the comic plays.
    if kind.startswith("TextBg"):
        out += [f"{pad}\t<States>",
                f'{pad}\t\t<State Name="OnAppear">',
                f'{pad}\t\t\t<Animator Type="KeyFrame">', f"{pad}\t\t\t\t<Properties>",
                f'{pad}\t\t\t\t\t<vector3d Name="Scale" Value="0.6;0.6;1"/>',
                f'{pad}\t\t\t\t\t<color Name="TintColor" Value="00ffffff"/>',
                f"{pad}\t\t\t\t</Properties>",
                f'{pad}\t\t\t\t<KeyFrame t="0" Value0="0.6;0.6;1" Value1="00ffffff"/>',
                f'{pad}\t\t\t\t<KeyFrame t="180" i="6" Value0="1.06;1.06;1" Value1="ffffffff"/>',
                f'{pad}\t\t\t\t<KeyFrame t="90" i="0" Value0="1;1;1" Value1="ffffffff"/>',
                f"{pad}\t\t\t</Animator>", f"{pad}\t\t</State>",
                tint_state("OnDisappear", [(0, "ffffffff", None), (160, "00ffffff", 0)],
                           indent + 2),
                f"{pad}\t</States>"]
    if not caption:
        tx = {"bl": 30, "br": w - 58, "tl": 30, "tr": w - 58}[tail]
        ty = h - 6 if tail in ("bl", "br") else -22
        out += [f'{pad}\t<SceneNode Type="SpriteNode">', f"{pad}\t\t<Properties>",
                props([("string", "Name", "Tail"), ("vector3d", "Position", f"{tx};{ty};0"),
                       ("atlasTexture", "AtlasTexture", "images/Comics/Tail.png"),
                       ("bool", "FlipX", "true" if tail in ("br", "tr") else "false"),
                       ("bool", "FlipY", "true" if tail in ("tl", "tr") else "false")],
                      indent + 3),
                f"{pad}\t\t</Properties>", f"{pad}\t</SceneNode>"]
    out += [f'{pad}\t<SceneNode Type="NineGridSpriteNode">', f"{pad}\t\t<Properties>",
            props([("string", "Name", "Box"), ("vector3d", "Position", "0;0;0.1"),
                   ("vector3d", "Bounds", f"{w};{h};0"), ("atlasTexture", "AtlasTexture", picture),
                   ("vector2d", "TopLeftDelta", "14;14"),
                   ("vector2d", "BottomRightDelta", "14;14")], indent + 3),
            f"{pad}\t\t</Properties>", f"{pad}\t</SceneNode>",
            f'{pad}\t<SceneNode Type="TextNode">', f"{pad}\t\t<Properties>",
            props([("string", "Name", "Text"), ("vector3d", "Position", "10;4;0.2"),
                   ("vector3d", "Bounds", f"{w - 20};{h - 8};0"),
                   ("int", "TextHAlign", "1" if tail == "caption" else "2"),
                   ("int", "TextVAlign", "2"), ("bool", "WordWrap", "true"),
                   ("color", "TintColor", "ff26324a"),
                   ("font", "Font", "../fonts/DejaVuSans18.vfnt"),
                   ("stringw", "Text", f"%{key}%")], indent + 3),
            f"{pad}\t\t</Properties>", f"{pad}\t</SceneNode>", f"{pad}</SceneNode>"]
    return "\n".join(out)


def part_node(comic, index, place, name, frames, last):
    x, y, w, h = place
    disappear = ([(0, "ffffffff", None), (300, "ffffffff", 0)] if last
                 else [(0, "ffffffff", None), (350, DIM, 0)])
    out = ['\t\t\t<SceneNode Type="BaseNode">', "\t\t\t\t<Properties>",
           props([("string", "Name", f"Part{index}"), ("vector3d", "Position", f"{x};{y};2"),
                  ("vector3d", "Bounds", f"{w};{h};0")], 5),
           "\t\t\t\t</Properties>",
           '\t\t\t\t<SceneNode Type="SpriteNode">', "\t\t\t\t\t<Properties>",
           props([("string", "Name", "Bg"), ("vector3d", "Position", f"{w / 2:g};{h / 2:g};0"),
                  ("vector2d", "PivotPoint", f"{w / 2:g};{h / 2:g}"),
                  ("atlasTexture", "AtlasTexture", f"images/Comics/Comic{comic}_{name}.png")], 6),
           "\t\t\t\t\t</Properties>", "\t\t\t\t\t<States>",
           '\t\t\t\t\t\t<State Name="OnAppear">',
           '\t\t\t\t\t\t\t<Animator Type="KeyFrame">', "\t\t\t\t\t\t\t\t<Properties>",
           '\t\t\t\t\t\t\t\t\t<vector3d Name="Scale" Value="0.92;0.92;1"/>',
           '\t\t\t\t\t\t\t\t\t<color Name="TintColor" Value="00ffffff"/>',
           "\t\t\t\t\t\t\t\t</Properties>",
           '\t\t\t\t\t\t\t\t<KeyFrame t="0" Value0="0.92;0.92;1" Value1="00ffffff"/>',
           '\t\t\t\t\t\t\t\t<KeyFrame t="450" i="6" Value0="1;1;1" Value1="ffffffff"/>',
           "\t\t\t\t\t\t\t</Animator>", "\t\t\t\t\t\t</State>",
           tint_state("OnDisappear", disappear, 6),
           tint_state("Unhide", [(0, DIM, None), (400, "ffffffff", 0)], 6),
           "\t\t\t\t\t</States>"]
    for frame in frames:
        out.append(frame_node(comic, index, frame, 5))
    out += ["\t\t\t\t</SceneNode>", "\t\t\t</SceneNode>"]
    return "\n".join(out)


def button(name, template, text, x, y, indent, hidden=False):
    pad = "\t" * indent
    out = [f'{pad}<SceneNode Type="ButtonNode">', f"{pad}\t<Properties>",
           props([("string", "Name", name), ("vector3d", "Position", f"{x};{y};10"),
                  ("vector3d", "Bounds", "130;48;0"), ("string", "TemplateName", template),
                  ("stringw", "Text", text)] + ([("bool", "Visible", "false")] if hidden else []),
                 indent + 2),
           f"{pad}\t</Properties>"]
    if hidden:
        out += [f"{pad}\t<States>",
                tint_state("OnAppear", [(0, "00ffffff", None), (300, "ffffffff", 0)], indent + 2),
                f"{pad}\t</States>"]
    out.append(f"{pad}</SceneNode>")
    return "\n".join(out)


def scene_file(comic):
    places, panels = COMICS[comic]
    root_states = "\n".join([
        tint_state("NavTo", [(0, "00ffffff", None), (300, "ffffffff", 0)], 2),
        tint_state("NavFrom", [(0, "ffffffff", None), (250, "00ffffff", 0)], 2),
        tint_state("NavBackTo", [(0, "00ffffff", None), (300, "ffffffff", 0)], 2),
        tint_state("NavBackFrom", [(0, "ffffffff", None), (250, "00ffffff", 0)], 2)])
    parts = "\n".join(part_node(comic, i + 1, places[i], name, frames, i + 1 == len(panels))
                      for i, (name, _, frames) in enumerate(panels))
    return f"""<?xml version="1.0" encoding="UTF-8"?>
<!-- Comic {comic}, written by content/comics/make_comics.py: the page, the darkening layer, the
     page-wide button that turns to the next text, the panels (parts) with their text frames,
     and the next and replay buttons. -->
<SceneNode Type="GComicsScene">
	<Properties>
{props([("string", "Name", f"ComicsScene{comic}"), ("vector3d", "Position", "0;0;0"),
        ("vector3d", "Bounds", f"{PAGE_W};{PAGE_H};0"),
        ("string", "DefaultFocusObjectName", "Scene")], 2)}
	</Properties>
	<States>
{root_states}
	</States>
	<SceneNode Type="ControlNode">
		<Properties>
{props([("string", "Name", "Scene"), ("vector3d", "Bounds", f"{PAGE_W};{PAGE_H};0"),
        ("string", "DefaultFocusObjectName", "PageButton")], 3)}
		</Properties>
		<SceneNode Type="SpriteNode">
			<Properties>
{props([("string", "Name", "Page"), ("vector3d", "Position", "0;0;0"),
        ("atlasTexture", "AtlasTexture", "images/Comics/Page.png")], 4)}
			</Properties>
		</SceneNode>
		<SceneNode Type="SpriteNode">
			<Properties>
{props([("string", "Name", "DarkBg"), ("vector3d", "Position", "0;0;1"),
        ("vector3d", "Scale", f"4;{(PAGE_H - BAR_H) / 192:g};1"), ("color", "TintColor", "0026324a"),
        ("atlasTexture", "AtlasTexture", "images/White.png")], 4)}
			</Properties>
			<States>
{tint_state("OnAppear", [(0, "0026324a", None), (500, DARK, 0)], 4)}
{tint_state("OnDisappear", [(0, DARK, None), (500, "0026324a", 0)], 4)}
			</States>
		</SceneNode>
		<SceneNode Type="ButtonNode">
			<Properties>
{props([("string", "Name", "PageButton"), ("vector3d", "Position", "0;0;1.5"),
        ("vector3d", "Bounds", f"{PAGE_W};{PAGE_H};0"),
        ("string", "TemplateName", "ComicPageButton")], 4)}
			</Properties>
		</SceneNode>
		<SceneNode Type="BaseNode">
			<Properties>
{props([("string", "Name", "Parts"), ("vector3d", "Position", "0;0;0")], 4)}
			</Properties>
{parts}
		</SceneNode>
{button("ReplayButton", "CaptionButton", "%Comics_Replay%", 730, 704, 2, hidden=True)}
{button("NextButton", "AccentButton", "%Comics_Next%", 870, 704, 2)}
	</SceneNode>
</SceneNode>
"""


# ---- shared pictures -------------------------------------------------------------------------

def page_svg():
    dots = []
    for y in range(8, PAGE_H, 16):
        for x in range(8 + (y // 16 % 2) * 8, PAGE_W, 16):
            dots.append(f'<circle cx="{x}" cy="{y}" r="2.2"/>')
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{PAGE_W}" height="{PAGE_H}">'
            f'<rect width="{PAGE_W}" height="{PAGE_H}" fill="{col("paper")}"/>'
            f'<g fill="{col("mist")}">{"".join(dots)}</g>'
            f'<rect y="{PAGE_H - BAR_H}" width="{PAGE_W}" height="{BAR_H}" fill="{col("magenta")}"/>'
            f'<rect y="{PAGE_H - BAR_H}" width="{PAGE_W}" height="6" fill="{col("magenta_dark")}"/>'
            + "".join(star(40 + i * 46, PAGE_H - 38, 12, col("gold_light")) for i in range(5))
            + "</svg>\n")


def box_svg(w, h, fill, radius, stroke_width=2.5):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}">'
            f'<rect x="2" y="2" width="{w - 4}" height="{h - 4}" rx="{radius}" fill="{fill}" '
            f'stroke="{col("ink")}" stroke-width="{stroke_width}"/></svg>\n')


def tail_svg():
    # Drawn under the bubble: its top edge hides below the bubble's outline.
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="28" height="30">'
            f'<path d="M 2 0 L 4 27 L 26 0" fill="{col("white")}" stroke="{col("ink")}" '
            f'stroke-width="2.5" stroke-linejoin="round"/></svg>\n')


def render(svg_text, svg_path, png_path):
    with open(svg_path, "w", encoding="utf-8") as f:
        f.write(svg_text)
    artkit.render(svg_path, png_path)


def load_figures(folder):
    for key, stem in (("hero", "hero"), ("hiphop", "hiphop"), ("trainer", "fitness"),
                      ("masseur", "masseur"), ("waver", "waver"), ("cwalk", "cwalk"),
                      ("streetdancer", "streetdancer")):
        FIGURES[key] = FIGURE_MODULE.read_figure(os.path.join(folder, stem + ".txt"))


def main(argv):
    if len(argv) != 6:
        sys.stderr.write(__doc__)
        return 2
    palette, characters, svg_dir, png_dir, scene_dir = argv[1:]
    COLOURS.update(artkit.read_palette(palette))
    load_figures(characters)
    for folder in (svg_dir, png_dir, scene_dir):
        os.makedirs(folder, exist_ok=True)
    shared = {"Page": page_svg(), "Bubble": box_svg(64, 48, col("white"), 16),
              "Caption": box_svg(64, 48, col("gold_light"), 6),
              "Sign": box_svg(64, 32, col("paper"), 5, 2), "Tail": tail_svg()}
    for name, text in shared.items():
        render(text, os.path.join(svg_dir, name + ".svg"), os.path.join(png_dir, name + ".png"))
    for comic, (places, panels) in COMICS.items():
        for (name, draw, _), (_, _, w, h) in zip(panels, places):
            stem = f"Comic{comic}_{name}"
            render(panel_svg(w, h, draw(w, h)), os.path.join(svg_dir, stem + ".svg"),
                   os.path.join(png_dir, stem + ".png"))
        with open(os.path.join(scene_dir, f"ComicsScene{comic}.vscn"), "w",
                  encoding="utf-8") as f:
            f.write(scene_file(comic))
    return 0



if __name__ == "__main__":
    sys.exit(main(sys.argv))
