#!/usr/bin/env python3
"""Writes the seventeen award badges (award_1.svg .. award_17.svg) into a folder.

    make_award_badges.py <palette.txt> <out folder>

Each badge is a round medal on two ribbon tails: the disc colour says the kind of award (gold for
money and levels, magenta for chains and dances, teal for colours, heart red for hearts, slate
for the rest) and a symbol in the middle says what it is for. Counts (chain sizes, colour
streaks) are shown as dots around the rim, never as text. Colours come from the palette. The
build runs it; the Demo atlas packs the badges.
"""
import math
import os
import sys

from artkit import read_palette

# The palette, read before the badges are drawn.
P = {}
SIZE = 112
C = SIZE / 2


def star(cx, cy, r_out, r_in, points=5, rotation=-90):
    pts = []
    for i in range(points * 2):
        r = r_out if i % 2 == 0 else r_in
        a = math.radians(rotation + i * 180 / points)
        pts.append("%.1f,%.1f" % (cx + r * math.cos(a), cy + r * math.sin(a)))
    return '<polygon points="%s" fill="%s" stroke="%s" stroke-width="2" stroke-linejoin="round"/>' % (
        " ".join(pts), P["gold_light"], P["ink"])


def rim_dots(count, colour):
    out = []
    for i in range(count):
        a = math.radians(-90 + i * 360 / count)
        out.append('<circle cx="%.1f" cy="%.1f" r="3.6" fill="%s" stroke="%s" stroke-width="1.2"/>'
                   % (C + 33 * math.cos(a), 50 + 33 * math.sin(a), colour, P["ink"]))
    return "".join(out)


def chain():
    link = ('<rect x="%d" y="%d" width="26" height="16" rx="8" fill="none" stroke="%s" '
            'stroke-width="5"/>')
    return (link % (33, 36, P["paper"]) + link % (53, 48, P["paper"]) +
            (link % (33, 36, P["ink"])).replace('stroke-width="5"', 'stroke-width="1.5"'))


def drops():
    out = []
    for i, colour in enumerate(["magenta", "teal_dark", "gold", "green"]):
        x = 38 + i * 12
        out.append('<path d="M%d 34 C%d 40 %d 44 %d 50 A6 6 0 0 1 %d 50 C%d 44 %d 40 %d 34 Z" '
                   'fill="%s" stroke="%s" stroke-width="1.5" stroke-linejoin="round"/>'
                   % (x, x + 2, x + 6, x + 6, x - 6, x - 6, x - 2, x, P[colour], P["ink"]))
    return "".join(out)


def coins(stacks):
    out = []
    start = C - (stacks - 1) * 11
    for s in range(stacks):
        x = start + s * 22
        for k in range(3 + s):
            y = 62 - k * 7
            out.append('<ellipse cx="%.1f" cy="%d" rx="10" ry="5" fill="%s" stroke="%s" '
                       'stroke-width="1.6"/>' % (x, y, P["gold_light"], P["gold_dark"]))
    return "".join(out)


def heart(cx, cy, s, colour):
    return ('<path d="M%.1f %.1f C%.1f %.1f %.1f %.1f %.1f %.1f C%.1f %.1f %.1f %.1f %.1f %.1f Z" '
            'fill="%s" stroke="%s" stroke-width="2" stroke-linejoin="round"/>'
            % (cx, cy + 12 * s, cx - 22 * s, cy - 2 * s, cx - 10 * s, cy - 18 * s, cx, cy - 6 * s,
               cx + 10 * s, cy - 18 * s, cx + 22 * s, cy - 2 * s, cx, cy + 12 * s, colour, P["ink"]))


def trophy():
    return ('<path d="M42 32 H70 V44 C70 54 62 60 56 60 C50 60 42 54 42 44 Z" fill="%s" stroke="%s" '
            'stroke-width="2"/><path d="M42 36 H34 C34 46 40 50 44 50 M70 36 H78 C78 46 72 50 68 50" '
            'fill="none" stroke="%s" stroke-width="3"/><rect x="52" y="60" width="8" height="6" fill="%s"/>'
            '<rect x="44" y="66" width="24" height="6" rx="2" fill="%s" stroke="%s" stroke-width="1.5"/>'
            % (P["gold_light"], P["ink"], P["paper"], P["gold_dark"], P["gold_light"], P["ink"]))


def note():
    return ('<path d="M50 62 V34 L70 30 V56" fill="none" stroke="%s" stroke-width="4" '
            'stroke-linejoin="round"/><ellipse cx="45" cy="62" rx="7" ry="5" fill="%s"/>'
            '<ellipse cx="65" cy="56" rx="7" ry="5" fill="%s"/>' % (P["paper"], P["paper"], P["paper"]))


def smile():
    return ('<circle cx="56" cy="48" r="17" fill="%s" stroke="%s" stroke-width="2"/>'
            '<circle cx="50" cy="44" r="2.5" fill="%s"/><circle cx="62" cy="44" r="2.5" fill="%s"/>'
            '<path d="M48 52 Q56 60 64 52" fill="none" stroke="%s" stroke-width="2.5" '
            'stroke-linecap="round"/>' % (P["gold_light"], P["ink"], P["ink"], P["ink"], P["ink"]))


def swap():
    return ('<path d="M38 42 H70 L64 36 M74 56 H42 L48 62" fill="none" stroke="%s" stroke-width="5" '
            'stroke-linecap="round" stroke-linejoin="round"/>' % P["paper"])


def shield():
    return ('<path d="M56 30 L73 36 V48 C73 58 64 64 56 68 C48 64 39 58 39 48 V36 Z" fill="%s" '
            'stroke="%s" stroke-width="2"/><path d="M48 48 L54 55 L65 41" fill="none" stroke="%s" '
            'stroke-width="4" stroke-linecap="round" stroke-linejoin="round"/>'
            % (P["mint"], P["ink"], P["teal_dark"]))


# (disc colour, rim colour, symbol) per award number.
def awards():
    return {
        1: ("gold", "gold_dark", trophy()),
        2: ("gold", "gold_dark", star(C, 48, 20, 9)),
        3: ("grey_light", "grey_dark", star(C, 48, 20, 9).replace(P["gold_light"], P["white"])),
        4: ("magenta", "magenta_dark", chain() + rim_dots(8, P["gold_light"])),
        5: ("magenta", "magenta_dark", chain() + rim_dots(6, P["gold_light"])),
        6: ("magenta", "magenta_dark", chain() + rim_dots(5, P["gold_light"])),
        7: ("teal", "teal_dark", drops() + rim_dots(9, P["white"])),
        8: ("teal", "teal_dark", drops() + rim_dots(7, P["white"])),
        9: ("teal", "teal_dark", drops() + rim_dots(5, P["white"])),
        10: ("gold", "gold_dark", coins(1)),
        11: ("gold", "gold_dark", coins(2)),
        12: ("gold", "gold_dark", coins(3)),
        13: ("magenta_light", "magenta_dark", note()),
        14: ("heart_red", "heart_dark", heart(C, 50, 1.0, P["pink"]) + rim_dots(5, P["pink"])),
        15: ("slate", "slate_dark", smile()),
        16: ("slate", "slate_dark", swap()),
        17: ("slate", "slate_dark", shield()),
    }


def badge(n, disc, rim, symbol):
    return """<?xml version="1.0" encoding="UTF-8"?>
<!-- Award %d badge, written by make_award_badges.py. -->
<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">
  <path d="M38 76 L30 106 L42 100 L48 110 L54 80 Z" fill="%s" stroke="%s" stroke-width="2" stroke-linejoin="round"/>
  <path d="M74 76 L82 106 L70 100 L64 110 L58 80 Z" fill="%s" stroke="%s" stroke-width="2" stroke-linejoin="round"/>
  <circle cx="%g" cy="50" r="44" fill="%s" stroke="%s" stroke-width="2.5"/>
  <circle cx="%g" cy="50" r="39" fill="%s" stroke="%s" stroke-width="3"/>
  <ellipse cx="%g" cy="26" rx="24" ry="8" fill="%s" opacity="0.25"/>
  %s
</svg>
""" % (n, SIZE, SIZE, SIZE, SIZE, P["magenta"], P["ink"], P["teal"], P["ink"], C, P["ink"],
       P["ink"], C, P[disc], P[rim], C, P["white"], symbol)


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    P.update(read_palette(argv[1]))
    os.makedirs(argv[2], exist_ok=True)
    for n, (disc, rim, symbol) in awards().items():
        with open(os.path.join(argv[2], "award_%d.svg" % n), "w", encoding="utf-8") as out:
            out.write(badge(n, disc, rim, symbol))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
