#!/usr/bin/env python3
"""Writes the mini-games' art as SVG, in the club's palette and style.

    make_minigame_art.py <palette.txt> <out-dir>

<out-dir>/atlas/ gets the parts packed into the MiniGames atlas (panels, cups, faces, dial,
needle, buttons); <out-dir>/balls/ the ball pictures the balls game loads by name (one plain
ball per client colour, Ball<Colour>.svg, and the patterned decoys Decoy<n>.svg);
<out-dir>/dance/ the dance strip's block. Every picture is drawn from the palette, except the
client colours, which are the values the level tints its clients with.
"""
import math
import os
import sys

from artkit import read_palette, svg

# The tints of the client colours by their names (the names form the picture names).
CLIENT_COLOURS = [
    ("Neutral", "#e9eef6"),
    ("Blue", "#0068f5"),
    ("Red", "#f50000"),
    ("Green", "#22cd00"),
    ("Magenta", "#c200eb"),
    ("Yellow", "#00c4d0"),
]


def shade(hex_colour, factor):
    """The colour darkened (factor < 1) or lightened towards white (factor > 1)."""
    r, g, b = (int(hex_colour[i:i + 2], 16) for i in (1, 3, 5))
    if factor < 1:
        r, g, b = (int(c * factor) for c in (r, g, b))
    else:
        t = factor - 1
        r, g, b = (int(c + (255 - c) * t) for c in (r, g, b))
    return f"#{r:02x}{g:02x}{b:02x}"


def write(folder, name, text):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "w", encoding="utf-8") as out:
        out.write(text)


# ---- balls ----------------------------------------------------------------------------------

def ball(fill, ink, pattern=""):
    return (
        '  <defs>\n'
        '    <radialGradient id="shade" cx="0.38" cy="0.32" r="0.75">\n'
        f'      <stop offset="0" stop-color="{shade(fill, 1.35)}"/>\n'
        f'      <stop offset="0.55" stop-color="{fill}"/>\n'
        f'      <stop offset="1" stop-color="{shade(fill, 0.62)}"/>\n'
        '    </radialGradient>\n'
        '    <clipPath id="round"><circle cx="36" cy="36" r="31"/></clipPath>\n'
        '  </defs>\n'
        '  <circle cx="36" cy="36" r="31" fill="url(#shade)"/>\n'
        f'  <g clip-path="url(#round)">{pattern}</g>\n'
        f'  <circle cx="36" cy="36" r="31" fill="none" stroke="{ink}" stroke-width="2.5"/>\n'
        '  <ellipse cx="26" cy="21" rx="11" ry="6" fill="#ffffff" fill-opacity="0.45" '
        'transform="rotate(-30 26 21)"/>\n'
    )


def stripes(colour):
    return "".join(
        f'<rect x="{x}" y="-10" width="9" height="100" fill="{colour}" fill-opacity="0.85" '
        'transform="rotate(35 36 36)"/>'
        for x in (4, 26, 48, 70))


def dots(colour):
    points = [(22, 24), (46, 22), (34, 40), (18, 50), (52, 48), (36, 60)]
    return "".join(f'<circle cx="{x}" cy="{y}" r="6" fill="{colour}"/>' for x, y in points)


def band(colour):
    return (f'<rect x="0" y="27" width="72" height="18" fill="{colour}"/>'
            f'<rect x="0" y="27" width="72" height="18" fill="none" stroke="{shade(colour, 0.6)}" '
            'stroke-width="1.5"/>')


def star(colour):
    points = []
    for i in range(10):
        radius = 17 if i % 2 == 0 else 7.5
        angle = math.pi * i / 5 - math.pi / 2
        points.append(f"{36 + radius * math.cos(angle):.1f},{38 + radius * math.sin(angle):.1f}")
    return f'<polygon points="{" ".join(points)}" fill="{colour}" fill-opacity="0.9"/>'


def write_balls(p, folder):
    for name, colour in CLIENT_COLOURS:
        write(folder, f"Ball{name}.svg",
              svg(72, 72, ball(colour, p["ink"]), f"The plain ball of the client colour {name}."))
    decoys = [
        (p["gold"], stripes(p["teal"]), "gold with teal stripes"),
        (p["mint"], dots(p["orange"]), "mint with orange dots"),
        (p["slate_light"], band(p["pink"]), "slate with a pink band"),
        (p["orange"], star(p["paper"]), "orange with a paper star"),
    ]
    for number, (fill, pattern, words) in enumerate(decoys, start=1):
        write(folder, f"Decoy{number}.svg",
              svg(72, 72, ball(fill, p["ink"], pattern), f"A patterned ball: {words}."))


# ---- dance ----------------------------------------------------------------------------------

def write_dance(p, folder):
    # Stretched across each block's length: no ends of its own, only horizontal bands.
    body = (
        '  <defs>\n'
        '    <linearGradient id="fill" x1="0" y1="0" x2="0" y2="1">\n'
        f'      <stop offset="0" stop-color="{p["magenta_light"]}"/>\n'
        f'      <stop offset="1" stop-color="{p["magenta_dark"]}"/>\n'
        '    </linearGradient>\n'
        '  </defs>\n'
        f'  <rect x="0" y="0" width="16" height="44" fill="{p["ink"]}"/>\n'
        '  <rect x="0" y="3" width="16" height="38" fill="url(#fill)"/>\n'
        '  <rect x="0" y="7" width="16" height="8" fill="#ffffff" fill-opacity="0.3"/>\n'
    )
    write(folder, "block_c.svg", svg(16, 44, body, "One block of the dance strip."))


def write_dance_parts(p, folder):
    # The strip's track: a dark rounded groove, drawn as a nine-grid.
    track = (
        f'  <rect x="1" y="1" width="62" height="62" rx="16" fill="{p["ink"]}"/>\n'
        f'  <rect x="4" y="4" width="56" height="56" rx="13" fill="{p["slate_dark"]}" '
        f'stroke="{p["mist"]}" stroke-width="2.5"/>\n'
        f'  <rect x="10" y="22" width="44" height="20" rx="4" fill="{p["ink"]}" fill-opacity="0.6"/>\n'
    )
    write(folder, "mg_strip_track.svg", svg(64, 64, track, "The dance strip's groove (nine-grid)."))
    # The line: a gold bar with a pointer above and below, centred on x = 14.
    line = (
        f'  <polygon points="2,2 26,2 14,18" fill="{p["gold"]}" stroke="{p["ink"]}" '
        'stroke-width="2.5" stroke-linejoin="round"/>\n'
        f'  <rect x="11" y="16" width="6" height="76" fill="{p["gold_light"]}" '
        f'stroke="{p["ink"]}" stroke-width="2"/>\n'
        f'  <polygon points="2,106 26,106 14,90" fill="{p["gold"]}" stroke="{p["ink"]}" '
        'stroke-width="2.5" stroke-linejoin="round"/>\n'
    )
    write(folder, "mg_line.svg", svg(28, 108, line, "The dance line that a press tests."))
    stage = (
        '  <defs>\n'
        '    <radialGradient id="spot" cx="0.5" cy="0.5" r="0.5">\n'
        f'      <stop offset="0" stop-color="{p["gold_light"]}" stop-opacity="0.9"/>\n'
        f'      <stop offset="1" stop-color="{p["gold"]}" stop-opacity="0"/>\n'
        '    </radialGradient>\n'
        '  </defs>\n'
        f'  <ellipse cx="90" cy="26" rx="84" ry="22" fill="{p["floor_wood_dark"]}" '
        f'stroke="{p["ink"]}" stroke-width="2.5"/>\n'
        f'  <ellipse cx="90" cy="22" rx="78" ry="17" fill="{p["floor_wood"]}"/>\n'
        '  <ellipse cx="90" cy="22" rx="70" ry="14" fill="url(#spot)"/>\n'
    )
    write(folder, "mg_stage.svg", svg(180, 52, stage, "The little stage the client dances on."))
    # A speaker cabinet on each side of the strip; the right one hides the pieces waiting to
    # scroll in.
    speaker = (
        f'  <rect x="2" y="2" width="60" height="84" rx="8" fill="{p["ink"]}"/>\n'
        f'  <rect x="5" y="5" width="54" height="78" rx="6" fill="{p["slate_dark"]}" '
        f'stroke="{p["slate_light"]}" stroke-width="2"/>\n'
        f'  <circle cx="32" cy="25" r="10" fill="{p["ink"]}" stroke="{p["slate_light"]}" '
        'stroke-width="2"/>\n'
        f'  <circle cx="32" cy="25" r="4" fill="{p["magenta"]}"/>\n'
        f'  <circle cx="32" cy="58" r="17" fill="{p["ink"]}" stroke="{p["slate_light"]}" '
        'stroke-width="2.5"/>\n'
        f'  <circle cx="32" cy="58" r="7" fill="{p["magenta"]}"/>\n'
        '  <circle cx="29" cy="55" r="2.5" fill="#ffffff" fill-opacity="0.5"/>\n'
    )
    write(folder, "mg_speaker.svg", svg(64, 88, speaker, "A speaker beside the dance strip."))


# ---- drink ----------------------------------------------------------------------------------

def cup(p, drink, fruit):
    ink = p["ink"]
    return (
        '  <defs>\n'
        '    <linearGradient id="drink" x1="0" y1="0" x2="0" y2="1">\n'
        f'      <stop offset="0" stop-color="{shade(drink, 1.25)}"/>\n'
        f'      <stop offset="1" stop-color="{shade(drink, 0.75)}"/>\n'
        '    </linearGradient>\n'
        '  </defs>\n'
        # shadow, straw, glass with the drink, rim, fruit slice, highlight
        f'  <ellipse cx="60" cy="158" rx="40" ry="8" fill="{ink}" fill-opacity="0.25"/>\n'
        f'  <path d="M70 44 L86 6 L98 8" fill="none" stroke="{ink}" stroke-width="9" '
        'stroke-linecap="round" stroke-linejoin="round"/>\n'
        f'  <path d="M70 44 L86 6 L98 8" fill="none" stroke="{p["pink"]}" stroke-width="5" '
        'stroke-linecap="round" stroke-linejoin="round"/>\n'
        f'  <path d="M18 38 L102 38 L90 150 Q60 158 30 150 Z" fill="{p["mist"]}" '
        'fill-opacity="0.55"/>\n'
        '  <path d="M22 62 L98 62 L90 148 Q60 156 30 148 Z" fill="url(#drink)"/>\n'
        f'  <path d="M18 38 L102 38 L90 150 Q60 158 30 150 Z" fill="none" stroke="{ink}" '
        'stroke-width="2.5" stroke-linejoin="round"/>\n'
        f'  <ellipse cx="60" cy="38" rx="42" ry="6" fill="{p["white"]}" fill-opacity="0.5" '
        f'stroke="{ink}" stroke-width="2.5"/>\n'
        f'  <circle cx="28" cy="38" r="15" fill="{fruit}" stroke="{ink}" stroke-width="2.5"/>\n'
        f'  <circle cx="28" cy="38" r="10" fill="{shade(fruit, 1.45)}"/>\n'
        f'  <path d="M28 28 L28 48 M18 38 L38 38 M21 31 L35 45 M35 31 L21 45" stroke="{fruit}" '
        'stroke-width="1.5"/>\n'
        '  <rect x="34" y="70" width="8" height="66" rx="4" fill="#ffffff" fill-opacity="0.35"/>\n'
    )


def face(p, kind):
    ink = p["ink"]
    body = (
        f'  <circle cx="48" cy="48" r="42" fill="{p["gold_light"]}" stroke="{ink}" '
        'stroke-width="2.5"/>\n'
        '  <ellipse cx="36" cy="26" rx="14" ry="7" fill="#ffffff" fill-opacity="0.35" '
        'transform="rotate(-25 36 26)"/>\n'
    )
    if kind == 1:  # a small amount: not impressed
        body += (
            f'  <circle cx="34" cy="42" r="4.5" fill="{ink}"/>\n'
            f'  <circle cx="62" cy="42" r="4.5" fill="{ink}"/>\n'
            f'  <path d="M26 32 L40 35 M56 35 L70 32" stroke="{ink}" stroke-width="3" '
            'stroke-linecap="round"/>\n'
            f'  <path d="M34 66 L62 64" stroke="{ink}" stroke-width="3.5" stroke-linecap="round"/>\n'
        )
    elif kind == 2:  # a fair amount: a smile
        body += (
            f'  <circle cx="34" cy="42" r="5" fill="{ink}"/>\n'
            f'  <circle cx="62" cy="42" r="5" fill="{ink}"/>\n'
            f'  <path d="M30 60 Q48 76 66 60" fill="none" stroke="{ink}" stroke-width="3.5" '
            'stroke-linecap="round"/>\n'
            f'  <circle cx="24" cy="58" r="6" fill="{p["pink"]}" fill-opacity="0.7"/>\n'
            f'  <circle cx="72" cy="58" r="6" fill="{p["pink"]}" fill-opacity="0.7"/>\n'
        )
    else:  # the top amount: delighted, eyes shut with joy, mouth wide open
        body += (
            f'  <path d="M26 44 Q34 34 42 44 M54 44 Q62 34 70 44" fill="none" stroke="{ink}" '
            'stroke-width="3.5" stroke-linecap="round"/>\n'
            f'  <path d="M26 56 Q48 90 70 56 Z" fill="{p["magenta_dark"]}" stroke="{ink}" '
            'stroke-width="3" stroke-linejoin="round"/>\n'
            f'  <path d="M36 72 Q48 82 60 72" fill="{p["pink"]}"/>\n'
            f'  <circle cx="22" cy="56" r="6" fill="{p["pink"]}" fill-opacity="0.8"/>\n'
            f'  <circle cx="74" cy="56" r="6" fill="{p["pink"]}" fill-opacity="0.8"/>\n'
        )
    return body


def write_drink_parts(p, folder):
    drinks = [
        (p["pink"], p["heart_red"], "a strawberry shake"),
        (p["mint"], p["green"], "a mint cooler"),
        (p["gold_light"], p["orange"], "an orange juice"),
        (p["magenta_light"], p["magenta_deep"], "a berry smoothie"),
        (p["teal"], p["gold"], "a lagoon punch"),
    ]
    for number, (drink, fruit, words) in enumerate(drinks, start=1):
        write(folder, f"mg_cup_{number}.svg",
              svg(120, 168, cup(p, drink, fruit), f"Cup {number}: {words}."))
    for kind in (1, 2, 3):
        write(folder, f"mg_face_{kind}.svg",
              svg(96, 96, face(p, kind), f"The client's face for an amount, look {kind}."))
    token = (
        f'  <circle cx="22" cy="22" r="19" fill="{p["gold"]}" stroke="{p["gold_dark"]}" '
        'stroke-width="2.5"/>\n'
        f'  <circle cx="22" cy="22" r="13" fill="none" stroke="{p["gold_light"]}" stroke-width="2"/>\n'
        f'  <path d="M26.5 16.5 C24 14 17.5 14.5 17.5 18.5 C17.5 23 26.5 21 26.5 25.5 '
        f'C26.5 29.5 19.5 30 17 27.5 M22 12 L22 32" fill="none" stroke="{p["gold_dark"]}" '
        'stroke-width="2.4" stroke-linecap="round"/>\n'
        '  <ellipse cx="14" cy="13" rx="6" ry="3.5" fill="#ffffff" fill-opacity="0.4" '
        'transform="rotate(-35 14 13)"/>\n'
    )
    write(folder, "mg_token.svg", svg(44, 44, token, "One money token of a cup's amount."))
    for direction, points in (("left", "38,18 22,32 38,46"), ("right", "26,18 42,32 26,46")):
        arrow = (
            '  <defs>\n'
            '    <linearGradient id="fill" x1="0" y1="0" x2="0" y2="1">\n'
            f'      <stop offset="0" stop-color="{p["teal"]}"/>\n'
            f'      <stop offset="1" stop-color="{p["teal_dark"]}"/>\n'
            '    </linearGradient>\n'
            '  </defs>\n'
            f'  <circle cx="32" cy="32" r="29" fill="url(#fill)" stroke="{p["mint"]}" '
            'stroke-width="2.5"/>\n'
            '  <ellipse cx="32" cy="16" rx="18" ry="7" fill="#ffffff" fill-opacity="0.2"/>\n'
            f'  <polyline points="{points}" fill="none" stroke="{p["white"]}" stroke-width="6" '
            'stroke-linecap="round" stroke-linejoin="round"/>\n'
        )
        write(folder, f"mg_arrow_{direction}.svg",
              svg(64, 64, arrow, f"The round button that steps to the cup on the {direction}."))


# ---- roulette -------------------------------------------------------------------------------

def write_roulette_parts(p, folder):
    ink = p["ink"]
    # The rim over the sectors: 320 x 320, the sectors' ellipse 300 x 300 centred in it.
    ticks = []
    for i in range(36):
        angle = math.radians(i * 10)
        inner = 140 if i % 3 else 132
        x1, y1 = 160 + inner * math.sin(angle), 160 - inner * math.cos(angle)
        x2, y2 = 160 + 150 * math.sin(angle), 160 - 150 * math.cos(angle)
        width = 3 if i % 3 == 0 else 1.5
        ticks.append(f'<line x1="{x1:.1f}" y1="{y1:.1f}" x2="{x2:.1f}" y2="{y2:.1f}" '
                     f'stroke="{p["white"]}" stroke-opacity="0.8" stroke-width="{width}"/>')
    rim = (
        '  <defs>\n'
        '    <linearGradient id="gloss" x1="0" y1="0" x2="0" y2="1">\n'
        '      <stop offset="0" stop-color="#ffffff" stop-opacity="0.3"/>\n'
        '      <stop offset="0.5" stop-color="#ffffff" stop-opacity="0.08"/>\n'
        f'      <stop offset="1" stop-color="{ink}" stop-opacity="0.2"/>\n'
        '    </linearGradient>\n'
        '  </defs>\n'
        '  <circle cx="160" cy="160" r="150" fill="url(#gloss)"/>\n'
        f'  <circle cx="160" cy="160" r="153" fill="none" stroke="{ink}" stroke-width="10"/>\n'
        f'  <circle cx="160" cy="160" r="153" fill="none" stroke="{p["slate_light"]}" '
        'stroke-width="5"/>\n'
        f'  <circle cx="160" cy="160" r="150" fill="none" stroke="{ink}" stroke-width="2.5"/>\n'
        f'  {"".join(ticks)}\n'
        '  <path d="M60 60 A140 140 0 0 1 250 48" fill="none" stroke="#ffffff" '
        'stroke-opacity="0.35" stroke-width="6" stroke-linecap="round"/>\n'
    )
    write(folder, "mg_dial_rim.svg", svg(320, 320, rim, "The roulette dial's rim and ticks."))
    # The needle points down and to the right (135 degrees clockwise from 12 o'clock): the game
    # turns it by its angle plus 225, so it shows the angle it judges.
    tip = 132
    d = math.radians(135)
    tx, ty = 160 + tip * math.sin(d), 160 - tip * math.cos(d)
    side = math.radians(135 + 90)
    sx, sy = 9 * math.sin(side), -9 * math.cos(side)
    back = 28
    bx, by = 160 - back * math.sin(d), 160 + back * math.cos(d)
    needle = (
        f'  <polygon points="{tx:.1f},{ty:.1f} {160 + sx:.1f},{160 + sy:.1f} {bx:.1f},{by:.1f} '
        f'{160 - sx:.1f},{160 - sy:.1f}" fill="{p["gold"]}" stroke="{ink}" stroke-width="2.5" '
        'stroke-linejoin="round"/>\n'
        f'  <circle cx="160" cy="160" r="16" fill="{p["slate_dark"]}" stroke="{ink}" '
        'stroke-width="2.5"/>\n'
        f'  <circle cx="160" cy="160" r="6" fill="{p["gold_light"]}"/>\n'
    )
    write(folder, "mg_needle.svg", svg(320, 320, needle, "The roulette needle about its hub."))


def write_ball_parts(p, folder):
    shadow = f'  <ellipse cx="40" cy="10" rx="36" ry="8" fill="{p["ink"]}" fill-opacity="0.3"/>\n'
    write(folder, "mg_ball_shadow.svg", svg(80, 20, shadow, "The shadow under a ball."))
    glow = (
        f'  <circle cx="44" cy="44" r="40" fill="none" stroke="{p["gold_light"]}" '
        'stroke-width="5" stroke-opacity="0.9"/>\n'
        f'  <circle cx="44" cy="44" r="40" fill="{p["gold_light"]}" fill-opacity="0.15"/>\n'
    )
    socket = (
        f'  <circle cx="42" cy="42" r="40" fill="{p["ink"]}" fill-opacity="0.35" '
        f'stroke="{p["mist"]}" stroke-opacity="0.45" stroke-width="2.5"/>\n'
    )
    write(folder, "mg_ball_socket.svg",
          svg(84, 84, socket, "The round socket a ball sits in; the ball's place to click."))
    write(folder, "mg_ball_glow.svg", svg(88, 88, glow, "The ring around the ball under the pointer."))


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: make_minigame_art.py <palette.txt> <out-dir>")
    p = read_palette(sys.argv[1])
    out = sys.argv[2]
    write_balls(p, os.path.join(out, "balls"))
    write_dance(p, os.path.join(out, "dance"))
    atlas = os.path.join(out, "atlas")
    write_ball_parts(p, atlas)
    write_dance_parts(p, atlas)
    write_drink_parts(p, atlas)
    write_roulette_parts(p, atlas)


if __name__ == "__main__":
    main()
