#!/usr/bin/env python3
"""Writes the shop's icons for the first club as 64 x 64 SVG, one per upgrade Type.

Level objects show their own art from levels/setting1/art fitted into the icon; staff are
drawn as busts in the figures' style (round head, hair, torso in the club colours); the club's
own upgrades show their wall art. An upgrade of something the club has gets a gold arrow badge.
Colours come from the palette.

Usage: make_shop_icons.py <palette.txt> <level art folder> <output folder>
Writes <Type>.svg (DancePad1_s1.svg for the first pad) and S1<Type>.svg for the club's upgrades.
"""
import os
import re
import sys

from artkit import read_palette

SIZE = 64

# Type -> (art file, upgraded)
OBJECTS = {
    "DancePad1_s1": ("s1_dance_pad", False),
    "DancePad2": ("s1_dance_pad2", True),
    "CheckOutDesk1": ("s1_checkout_desk", False),
    "DrinksMachine1": ("s1_drinks_machine", False),
    "EnergyDrinkMachine1": ("s1_energy_machine", False),
    "FitnessPlace1": ("s1_fitness", False),
    "MassageTable1": ("s1_massage_table", False),
    "RecycleBin1": ("s1_recycle_bin", False),
    "SandwichMachine1": ("s1_sandwich_machine", False),
    "SuperPad": ("s1_super_pad", False),
    "TowelShelf1": ("s1_towel_shelf", False),
}

# Type -> list of (art file, x, y, width, height) placed on the icon
CLUB = {
    "S1Plants": [("s1_env_plant", 14, 2, 36, 60)],
    "S1Mirrors": [("s1_env_mirror", 2, 12, 60, 40)],
    "S1DiscoBall": [("s1_env_disco_spots", 0, 36, 64, 28), ("s1_env_discoball", 14, 0, 36, 56)],
    "S1Lights": [("s1_env_light_pool", 0, 30, 64, 32), ("s1_env_spotlight", 2, 2, 30, 32),
                 ("s1_env_spotlight", 32, 2, 30, 32)],
}

# Type -> (skin, hair, top, prop, upgraded)
STAFF = {
    "Hero1": ("skin_2", "hair_4", "magenta", None, False),
    "Hero2": ("skin_2", "hair_4", "magenta", "shoes", True),
    "Masseur1": ("skin_3", "hair_1", "teal", "towel", False),
    "Fitness1": ("skin_1", "hair_3", "green", "dumbbell", False),
}


def art_body(folder, name, prefix):
    """The art's width, height and inner markup, its ids made unique by prefix."""
    with open(os.path.join(folder, name + ".svg"), encoding="utf-8") as source:
        text = source.read()
    text = re.sub(r"<!--.*?-->", "", text, flags=re.S)
    head = re.search(r"<svg[^>]*>", text)
    width = float(re.search(r'width="([0-9.]+)"', head.group(0)).group(1))
    height = float(re.search(r'height="([0-9.]+)"', head.group(0)).group(1))
    body = text[head.end():text.rindex("</svg>")]
    body = re.sub(r'id="([^"]+)"', lambda m: 'id="%s%s"' % (prefix, m.group(1)), body)
    body = re.sub(r"url\(#([^)]+)\)", lambda m: "url(#%s%s)" % (prefix, m.group(1)), body)
    return width, height, body


def fitted(folder, name, x, y, width, height, prefix):
    art_width, art_height, body = art_body(folder, name, prefix)
    return ('<svg x="%g" y="%g" width="%g" height="%g" viewBox="0 0 %g %g" '
            'preserveAspectRatio="xMidYMid meet">%s</svg>' %
            (x, y, width, height, art_width, art_height, body))


def badge(p):
    # A gold disc with an up arrow in the top right corner: "better than what you have".
    return ('<circle cx="52" cy="12" r="10" fill="%s" stroke="%s" stroke-width="2"/>'
            '<path d="M52 18 L52 7 M47 11 L52 6 L57 11" stroke="%s" stroke-width="2.6" '
            'fill="none" stroke-linecap="round" stroke-linejoin="round"/>' %
            (p["gold"], p["ink"], p["white"]))


def bust(p, skin, hair, top, prop):
    ink = p["ink"]
    parts = [
        # torso
        '<path d="M14 62 C14 44 22 38 32 38 C42 38 50 44 50 62 Z" fill="%s" stroke="%s" '
        'stroke-width="2.5" stroke-linejoin="round"/>' % (p[top], ink),
        '<path d="M22 48 L22 58" stroke="%s" stroke-opacity="0.35" stroke-width="3" '
        'stroke-linecap="round"/>' % p["white"],
        # hair behind, head, hair in front
        '<circle cx="32" cy="22" r="15" fill="%s"/>' % p[hair],
        '<circle cx="32" cy="24" r="12" fill="%s" stroke="%s" stroke-width="2.5"/>' %
        (p[skin], ink),
        '<path d="M20 22 C20 10 44 10 44 22 C38 16 28 16 20 22 Z" fill="%s" stroke="%s" '
        'stroke-width="2" stroke-linejoin="round"/>' % (p[hair], ink),
        '<circle cx="27.5" cy="25" r="1.6" fill="%s"/><circle cx="36.5" cy="25" r="1.6" '
        'fill="%s"/>' % (ink, ink),
        '<path d="M28 30 Q32 33 36 30" stroke="%s" stroke-width="1.8" fill="none" '
        'stroke-linecap="round"/>' % ink,
    ]
    if prop == "towel":
        parts.append('<path d="M40 40 L50 44 L48 62 L40 62 Z" fill="%s" stroke="%s" '
                     'stroke-width="2" stroke-linejoin="round"/>' % (p["paper"], ink))
    elif prop == "dumbbell":
        parts.append('<path d="M4 50 L20 50" stroke="%s" stroke-width="3" '
                     'stroke-linecap="round"/>' % ink)
        parts.append('<rect x="2" y="44" width="6" height="12" rx="2" fill="%s" stroke="%s" '
                     'stroke-width="2"/><rect x="16" y="44" width="6" height="12" rx="2" '
                     'fill="%s" stroke="%s" stroke-width="2"/>' %
                     (p["slate"], ink, p["slate"], ink))
    elif prop == "shoes":
        parts.append('<path d="M4 52 L14 52 M2 58 L12 58 M6 46 L14 46" stroke="%s" '
                     'stroke-width="2.5" stroke-linecap="round"/>' % p["gold"])
    return "".join(parts)


def write(out_folder, name, markup):
    with open(os.path.join(out_folder, name + ".svg"), "w", encoding="utf-8") as target:
        target.write('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" '
                     'viewBox="0 0 %d %d">%s</svg>\n' % (SIZE, SIZE, SIZE, SIZE, markup))


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: make_shop_icons.py <palette.txt> <level art folder> <output folder>")
    palette = read_palette(sys.argv[1])
    art = sys.argv[2]
    out = sys.argv[3]
    os.makedirs(out, exist_ok=True)
    for name, (file, upgraded) in OBJECTS.items():
        markup = fitted(art, file, 2, 2, 60, 60, "a_")
        if upgraded:
            markup += badge(palette)
        write(out, name, markup)
    for name, pieces in CLUB.items():
        markup = ""
        if name == "S1Lights":
            # The beams, which the wall art leaves to the floor's light pools.
            markup += ('<path d="M10 30 L24 30 L34 62 L0 62 Z M40 30 L54 30 L64 62 L30 62 Z" '
                       'fill="%s" opacity="0.45"/>' % palette["gold_light"])
        markup += "".join(fitted(art, file, x, y, w, h, "p%d_" % i)
                          for i, (file, x, y, w, h) in enumerate(pieces))
        write(out, name, markup)
    for name, (skin, hair, top, prop, upgraded) in STAFF.items():
        markup = bust(palette, skin, hair, top, prop)
        if upgraded:
            markup += badge(palette)
        write(out, name, markup)


if __name__ == "__main__":
    main()
