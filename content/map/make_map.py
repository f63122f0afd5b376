#!/usr/bin/env python3
"""The city map: one street layout drawn as the map picture and written as the four path
files the map's traffic follows, so that cars keep to the roads, pedestrians to the pavements,
scooters to the sea and planes to the sky.

    make_map.py <palette.txt> <picture.svg> <paths folder>
"""
import os
import random
import sys

from artkit import read_palette as palette

W, H = 1024, 768
ROAD = 36                  # road width
HROADS = [230, 450]        # horizontal roads (centre y), from the left edge to the coast
VROADS = [150, 400, 640]   # vertical roads (centre x), top to bottom
COAST_X = 800              # where the horizontal roads meet the beach
PANEL_TOP = 664            # the level buttons' panel covers the map below this


def coast(y):
    """x of the waterline at height y: a gentle bay."""
    import math
    return 842 + 22 * math.sin(y / 120.0) - 30 * math.exp(-((y - 450) / 90.0) ** 2)


def blocks():
    xs = [0] + [x for v in VROADS for x in (v - ROAD // 2, v + ROAD // 2)] + [COAST_X]
    ys = [0] + [y for h in HROADS for y in (h - ROAD // 2, h + ROAD // 2)] + [H]
    for i in range(0, len(xs), 2):
        for j in range(0, len(ys), 2):
            yield xs[i], ys[j], xs[i + 1], ys[j + 1]


def picture(c):
    rng = random.Random(11)
    out = []
    add = out.append
    add('<?xml version="1.0" encoding="UTF-8"?>')
    add('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">'
        % (W, H, W, H))
    add('<defs>'
        '<linearGradient id="sea" x1="0" y1="0" x2="1" y2="1">'
        '<stop offset="0" stop-color="%s"/><stop offset="1" stop-color="%s"/></linearGradient>'
        '<linearGradient id="roof" x1="0" y1="0" x2="0" y2="1">'
        '<stop offset="0" stop-color="#ffffff" stop-opacity="0.35"/>'
        '<stop offset="1" stop-color="#ffffff" stop-opacity="0"/></linearGradient>'
        '</defs>' % (c["teal"], c["teal_dark"]))
    # Ground: light pavement; the sea and its beach on the right.
    add('<rect width="%d" height="%d" fill="%s"/>' % (W, H, c["mist"]))
    beach = " ".join("L%.1f %d" % (coast(y) - 26, y) for y in range(0, H + 1, 16))
    add('<path d="M%.1f 0 %s L%d %d L%d 0 Z" fill="%s"/>' % (coast(0) - 26, beach, W, H, W,
                                                             c["gold_light"]))
    water = " ".join("L%.1f %d" % (coast(y), y) for y in range(0, H + 1, 16))
    add('<path d="M%.1f 0 %s L%d %d L%d 0 Z" fill="url(#sea)" stroke="%s" stroke-width="2.5"/>'
        % (coast(0), water, W, H, W, c["ink"]))
    # Ripples on the water.
    for _ in range(26):
        y = rng.randint(20, H - 120)
        x = rng.uniform(coast(y) + 20, W - 30)
        add('<path d="M%.0f %d q8 -6 16 0 t16 0" fill="none" stroke="%s" stroke-width="2" '
            'stroke-linecap="round" opacity="0.55"/>' % (x, y, c["mint"]))
    # A pier where the lower road meets the sea.
    add('<rect x="%d" y="%d" width="120" height="22" rx="4" fill="%s" stroke="%s" '
        'stroke-width="2.5"/>' % (COAST_X - 10, HROADS[1] - 11, c["floor_wood"], c["ink"]))
    # Blocks: pavement kerbs, then houses, a park and the four clubs.
    clubs = {(1, 2): "magenta", (2, 0): "teal", (3, 1): "gold", (0, 1): "orange"}
    park = (2, 1)
    cols = sorted({b[0] for b in blocks()})
    rows = sorted({b[1] for b in blocks()})
    roofs = ["wall", "wall_shade", "pink", "gold_light", "floor_wood", "slate_light", "mint"]
    for x0, y0, x1, y1 in blocks():
        key = (cols.index(x0), rows.index(y0))
        add('<rect x="%d" y="%d" width="%d" height="%d" rx="10" fill="%s" stroke="%s" '
            'stroke-width="2"/>' % (x0 + 6, y0 + 6, x1 - x0 - 12, y1 - y0 - 12, c["grey_light"],
                                   c["grey"]))
        ix0, iy0, ix1, iy1 = x0 + 16, y0 + 16, x1 - 16, min(y1, PANEL_TOP + 60) - 16
        if key == park:
            add('<rect x="%d" y="%d" width="%d" height="%d" rx="14" fill="%s" stroke="%s" '
                'stroke-width="2.5"/>' % (ix0, iy0, ix1 - ix0, iy1 - iy0, c["green"], c["ink"]))
            add('<ellipse cx="%d" cy="%d" rx="36" ry="22" fill="%s" stroke="%s" '
                'stroke-width="2"/>' % ((ix0 + ix1) // 2, (iy0 + iy1) // 2, c["teal"], c["ink"]))
            for _ in range(16):
                tx, ty = rng.uniform(ix0 + 14, ix1 - 14), rng.uniform(iy0 + 14, iy1 - 14)
                if abs(tx - (ix0 + ix1) / 2) < 50 and abs(ty - (iy0 + iy1) / 2) < 34:
                    continue
                add('<circle cx="%.0f" cy="%.0f" r="11" fill="%s" stroke="%s" stroke-width="2"/>'
                    '<circle cx="%.0f" cy="%.0f" r="4" fill="#ffffff" opacity="0.3"/>'
                    % (tx, ty, c["teal_dark"], c["ink"], tx - 3, ty - 3))
            continue
        if key in clubs:
            accent = c[clubs[key]]
            cx, cy = (ix0 + ix1) / 2, (iy0 + iy1) / 2
            w, h = min(150, ix1 - ix0 - 10), min(110, iy1 - iy0 - 10)
            add('<ellipse cx="%.0f" cy="%.0f" rx="%.0f" ry="12" fill="%s" opacity="0.25"/>'
                % (cx, cy + h / 2 + 4, w / 2, c["ink"]))
            add('<rect x="%.0f" y="%.0f" width="%.0f" height="%.0f" rx="16" fill="%s" '
                'stroke="%s" stroke-width="2.5"/>' % (cx - w / 2, cy - h / 2, w, h, accent,
                                                     c["ink"]))
            add('<rect x="%.0f" y="%.0f" width="%.0f" height="%.0f" rx="16" fill="url(#roof)"/>'
                % (cx - w / 2, cy - h / 2, w, h / 2))
            # A star on the roof: the club of an act.
            pts = []
            import math
            for k in range(10):
                r = 22 if k % 2 == 0 else 9
                a = -math.pi / 2 + k * math.pi / 5
                pts.append("%.1f,%.1f" % (cx + r * math.cos(a), cy + r * math.sin(a)))
            add('<polygon points="%s" fill="%s" stroke="%s" stroke-width="2" '
                'stroke-linejoin="round"/>' % (" ".join(pts), c["paper"], c["ink"]))
            continue
        # Houses in a loose grid.
        y = iy0
        while y + 40 < iy1:
            x = ix0
            hh = rng.randint(40, 64)
            while x + 40 < ix1:
                ww = min(rng.randint(40, 70), ix1 - x)
                if ww >= 36 and y + hh <= iy1:
                    roof = c[rng.choice(roofs)]
                    add('<rect x="%d" y="%d" width="%d" height="%d" rx="6" fill="%s" opacity="0.25"/>'
                        % (x + 3, y + 4, ww - 6, hh - 6, c["ink"]))
                    add('<rect x="%d" y="%d" width="%d" height="%d" rx="6" fill="%s" stroke="%s" '
                        'stroke-width="2"/>' % (x, y, ww - 6, hh - 6, roof, c["ink"]))
                    add('<line x1="%d" y1="%d" x2="%d" y2="%d" stroke="%s" stroke-width="1.5" '
                        'opacity="0.5"/>' % (x + 4, y + (hh - 6) // 2, x + ww - 10,
                                             y + (hh - 6) // 2, c["ink"]))
                x += ww + 4
            y += hh + 4
    # Roads over the blocks' edges, with dashed centre lines.
    for v in VROADS:
        add('<rect x="%d" y="0" width="%d" height="%d" fill="%s"/>' % (v - ROAD // 2, ROAD, H,
                                                                    c["slate"]))
        add('<line x1="%d" y1="0" x2="%d" y2="%d" stroke="%s" stroke-width="2" '
            'stroke-dasharray="12 10"/>' % (v, v, H, c["paper"]))
    for h in HROADS:
        add('<rect x="0" y="%d" width="%d" height="%d" fill="%s"/>' % (h - ROAD // 2, COAST_X,
                                                                    ROAD, c["slate"]))
        add('<line x1="0" y1="%d" x2="%d" y2="%d" stroke="%s" stroke-width="2" '
            'stroke-dasharray="12 10"/>' % (h, COAST_X, h, c["paper"]))
    # Crossings: plain road where two roads meet, zebra stripes beside them.
    for v in VROADS:
        for h in HROADS:
            add('<rect x="%d" y="%d" width="%d" height="%d" fill="%s"/>'
                % (v - ROAD // 2, h - ROAD // 2, ROAD, ROAD, c["slate"]))
            for k in range(4):
                add('<rect x="%d" y="%d" width="5" height="12" fill="%s"/>'
                    % (v - ROAD // 2 + 4 + k * 8, h - ROAD // 2 - 14, c["paper"]))
    add('</svg>')
    return "\n".join(out) + "\n"


def path_file(comment, paths):
    out = ['<?xml version="1.0" encoding="UTF-8"?>', "<!-- %s -->" % comment, "<Paths>"]
    for pid, attrs, points in paths:
        extra = "".join(' %s="%s"' % kv for kv in attrs)
        out.append('\t<Path ID="%s"%s>' % (pid, extra))
        for p in points:
            x, y = p[0], p[1]
            rest = "".join(' %s="%s"' % kv for kv in p[2:])
            out.append('\t\t<p p="%g,%g"%s/>' % (x, y, rest))
        out.append("\t</Path>")
    out.append("</Paths>")
    return "\n".join(out) + "\n"


def car_paths():
    """Each road both ways, keeping right (lanes 9 px off the centre), plus two with turns."""
    lane = 9
    paths = []
    for i, h in enumerate(HROADS):
        paths.append(("East%d" % i, [], [(-60, h + lane), (300, h + lane), (COAST_X - 40, h + lane),
                                         (COAST_X - 20, h + lane, ("s", "0.6"))]))
        paths.append(("West%d" % i, [], [(COAST_X - 20, h - lane, ("s", "0.6")),
                                         (COAST_X - 40, h - lane), (300, h - lane),
                                         (-60, h - lane)]))
    for i, v in enumerate(VROADS):
        paths.append(("South%d" % i, [], [(v - lane, -50), (v - lane, 300), (v - lane, 820)]))
        paths.append(("North%d" % i, [], [(v + lane, 820), (v + lane, 300), (v + lane, -50)]))
    # Turning at crossings: the spline rounds the corners.
    v0, v1, h0, h1 = VROADS[0], VROADS[2], HROADS[0], HROADS[1]
    paths.append(("Tour", [], [(-60, h1 + lane), (v0 - 30, h1 + lane), (v0 + lane, h1 - 20),
                               (v0 + lane, h0 + 30), (v0 + 40, h0 + lane), (v1 - 30, h0 + lane),
                               (v1 - lane, h0 + 40), (v1 - lane, 820)]))
    paths.append(("Harbour", [], [(VROADS[1] + lane, 820), (VROADS[1] + lane, h1 + 30),
                                  (VROADS[1] + 40, h1 + lane), (COAST_X - 40, h1 + lane),
                                  (COAST_X - 20, h1 + lane, ("s", "0.6"))]))
    return path_file("Car routes on the map's roads (see make_map.py).", paths)


def human_paths():
    """Pavements beside the roads, 24 px off the centre, with a little sideways wander."""
    side = ROAD // 2 + 7
    wander = (("d1", "3"), ("d2", "3"))
    paths = []
    for i, h in enumerate(HROADS):
        for s, name in ((-side, "North"), (side, "South")):
            pts = [(x, h + s) + wander for x in range(-20, COAST_X + 1, 90)]
            paths.append(("%sWalk%d" % (name, i), [("Bi", "1")], pts))
    for i, v in enumerate(VROADS):
        for s, name in ((-side, "West"), (side, "East")):
            pts = [(v + s, y) + wander for y in range(-20, PANEL_TOP + 21, 85)]
            paths.append(("%sWalk%d" % (name, i), [("Bi", "1")], pts))
    # Along the beach.
    pts = [(coast(y) - 14, y) + wander for y in range(-20, PANEL_TOP + 21, 60)]
    paths.append(("Beach", [("Bi", "1")], pts))
    return path_file("Pedestrians' pavements (see make_map.py).", paths)


def scooter_paths():
    pts = [(1060, 60), (960, 130), (900, 260, ("s", "1.1")), (950, 380), (890, 520),
           (960, 610), (1060, 650)]
    return path_file("The water scooters' course across the bay (see make_map.py).",
                     [("Bay", [("Time", "10000,20000")], pts)])


def plane_paths():
    pts = [(-140, 190, ("s", "0.8")), (200, 150), (520, 110, ("s", "1.1")), (820, 70),
           (1180, 30, ("s", "0.8"))]
    return path_file("The plane's line over the town (see make_map.py).",
                     [("Sky", [("Time", "30000,40000")], pts)])


def main():
    colours = palette(sys.argv[1])
    with open(sys.argv[2], "w", encoding="utf-8") as f:
        f.write(picture(colours))
    folder = sys.argv[3]
    os.makedirs(folder, exist_ok=True)
    for name, text in (("MapCarPaths.xml", car_paths()), ("MapHumanPaths.xml", human_paths()),
                       ("MapScooterPaths.xml", scooter_paths()),
                       ("MapPlanePaths.xml", plane_paths())):
        with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
            f.write(text)


if __name__ == "__main__":
    main()
