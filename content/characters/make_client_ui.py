#!/usr/bin/env python3
"""Draws what a client shows above its head and writes the templates that use it.

    make_client_ui.py <palette.txt> <png folder> <scene folder> [<icons folder>] [--svg-only]

Images (SVG, rendered by rsvg-convert into <png folder>, SVGs beside it in <png folder>-svg):
the floor ring tinted by the client's colour, the heart in its three looks, the wish bubble,
the "click me" hand and the busy dots, the talk cloud, and the carried items (item_<IconName>). Templates
written into <scene folder>:
ClientHearts.vscn (six hearts with the states Full, Medium and Empty), the looks of the
clients' abilities (AbilityHeart.vscn, a heart given away; AbilityStreak.vscn, a street
dancer's speed streak; AbilityNote.vscn, a hip-hop client's note) and Icons.vscn (the wish
bubble with WantClick, Busy, WantBusy, three order icons and the item icon, each with an
"Appear" state and the item's "HLOn"/"HLOff"/"HLChange"; each slot holds its "Back"
bubble and the "Icon" sprite the client sets). Images come from the characters
atlas. The wish icons, one PNG per resource IconName (Dance, Fitness, Massage, Drink,
Drink1, Drink2, Drink3, EnergyDrink, Sandwich, Towel, CheckOut, SuperDance), go to
<icons folder> (levels/common/Icons of the assets), where the client and staff load them by
name.
"""
import os
import sys

from artkit import read_palette, render, svg

ATLAS = "../atlases/Characters.xml"


HEART = "M 10 17 C 2 11 1 7 3 4.5 C 5 2 8.5 2.5 10 5.5 C 11.5 2.5 15 2 17 4.5 C 19 7 18 11 10 17 Z"


def images(c):
    ink = c["ink"]
    out = {}
    out["client_ring"] = svg(48, 20, f'<ellipse cx="24" cy="10" rx="21" ry="7.5" fill="none" '
                                     f'stroke="#ffffff" stroke-width="4"/>')
    out["heart_full"] = svg(20, 20, f'<path d="{HEART}" fill="{c["heart_red"]}" stroke="{ink}" '
                                    f'stroke-width="1.6" stroke-linejoin="round"/>'
                                    f'<ellipse cx="6.5" cy="6.5" rx="1.8" ry="1.2" fill="#ffffff" '
                                    f'fill-opacity="0.6"/>')
    out["heart_medium"] = svg(20, 20, f'<clipPath id="l"><rect x="0" y="0" width="10" height="20"/>'
                                      f'</clipPath><path d="{HEART}" fill="{c["mist"]}"/>'
                                      f'<path d="{HEART}" fill="{c["heart_red"]}" clip-path="url(#l)"/>'
                                      f'<path d="{HEART}" fill="none" stroke="{ink}" '
                                      f'stroke-width="1.6" stroke-linejoin="round"/>')
    out["heart_empty"] = svg(20, 20, f'<path d="{HEART}" fill="{c["mist"]}" stroke="{ink}" '
                                     f'stroke-width="1.6" stroke-linejoin="round" '
                                     f'fill-opacity="0.8"/>')
    out["wish_bubble"] = svg(40, 40, f'<circle cx="20" cy="18" r="15" fill="{c["paper"]}" '
                                     f'stroke="{ink}" stroke-width="2"/>'
                                     f'<path d="M 16 32 L 20 39 L 24 32 Z" fill="{c["paper"]}" '
                                     f'stroke="{ink}" stroke-width="2" stroke-linejoin="round"/>'
                                     f'<circle cx="20" cy="18" r="13.5" fill="{c["paper"]}"/>')
    out["want_click"] = svg(32, 32, f'<circle cx="16" cy="16" r="14" fill="{c["gold_light"]}" '
                                    f'stroke="{ink}" stroke-width="2"/>'
                                    f'<path d="M 13 8 L 13 20 L 10 17 L 8 19 L 14 26 L 22 26 '
                                    f'L 23 15 L 17 14 L 17 8 Z" fill="{c["white"]}" '
                                    f'stroke="{ink}" stroke-width="1.6" stroke-linejoin="round"/>')
    dots = "".join(f'<circle cx="{x}" cy="16" r="3" fill="{ink}"/>' for x in (9, 16, 23))
    out["busy"] = svg(32, 32, f'<circle cx="16" cy="16" r="14" fill="{c["mist"]}" stroke="{ink}" '
                              f'stroke-width="2"/>{dots}')
    out["want_busy"] = svg(32, 32, f'<path d="M 4 8 Q 4 3 9 3 L 23 3 Q 28 3 28 8 L 28 18 Q 28 23 '
                                   f'23 23 L 14 23 L 8 29 L 9 23 Q 4 23 4 18 Z" '
                                   f'fill="{c["pink"]}" stroke="{ink}" stroke-width="2" '
                                   f'stroke-linejoin="round"/>'
                                   + "".join(f'<circle cx="{x}" cy="13" r="2.2" fill="{ink}"/>'
                                             for x in (10, 16, 22)))
    # The talk cloud that flies from a chatting neighbour: puffs outlined by drawing them
    # stroked first and filled over, with the chatter as three coloured dots and a small tail.
    puffs = ((13, 19, 9), (23, 12, 10), (33, 18, 9), (23, 22, 10))
    chatter = "".join(f'<circle cx="{x}" cy="18" r="2.6" fill="{c[colour]}"/>'
                      for x, colour in ((16, "magenta"), (23, "teal"), (30, "gold")))
    out["talk_cloud"] = svg(46, 38, "".join(f'<circle cx="{x}" cy="{y}" r="{r}" fill="{ink}" '
                                            f'stroke="{ink}" stroke-width="4"/>'
                                            for x, y, r in puffs)
                            + "".join(f'<circle cx="{x}" cy="{y}" r="{r}" fill="{c["paper"]}"/>'
                                      for x, y, r in puffs)
                            + chatter
                            + f'<circle cx="8" cy="31" r="3" fill="{c["paper"]}" stroke="{ink}" '
                              f'stroke-width="1.6"/>'
                            + f'<circle cx="3.5" cy="35" r="1.8" fill="{c["paper"]}" '
                              f'stroke="{ink}" stroke-width="1.4"/>')
    # The ability looks. A street dancer's speed streak (white, a gold head) and a hip-hop
    # client's note rising from her headphones.
    out["ability_streak"] = svg(48, 12, f'<defs><linearGradient id="t" x1="0" y1="0" x2="1" '
                                        f'y2="0"><stop offset="0" stop-color="{c["white"]}" '
                                        f'stop-opacity="0"/><stop offset="1" '
                                        f'stop-color="{c["white"]}"/></linearGradient></defs>'
                                        f'<path d="M 1 6 L 39 2.5 Q 45.5 3 45.5 6 Q 45.5 9 39 9.5 Z" '
                                        f'fill="url(#t)"/><circle cx="40" cy="6" r="3.6" '
                                        f'fill="{c["gold_light"]}" stroke="{c["gold"]}" '
                                        f'stroke-width="1.4"/>')
    out["ability_note"] = svg(20, 24, f'<path d="M 8 18 L 8 4 L 17 2 L 17 15" fill="none" '
                                      f'stroke="{ink}" stroke-width="4.2" stroke-linejoin="round"/>'
                                      f'<path d="M 8 18 L 8 4 L 17 2 L 17 15" fill="none" '
                                      f'stroke="{c["magenta"]}" stroke-width="2" '
                                      f'stroke-linejoin="round"/>'
                                      f'<ellipse cx="5.5" cy="18.5" rx="3.8" ry="3" '
                                      f'fill="{c["magenta"]}" stroke="{ink}" stroke-width="1.6"/>'
                                      f'<ellipse cx="14.5" cy="15.5" rx="3.8" ry="3" '
                                      f'fill="{c["magenta"]}" stroke="{ink}" stroke-width="1.6"/>')
    # A neighbour's ability cancelled: a spark struck through, in a red ring.
    spark = "M 14 6 L 16 12 L 22 14 L 16 16 L 14 22 L 12 16 L 6 14 L 12 12 Z"
    out["ability_blocked"] = svg(28, 28, f'<circle cx="14" cy="14" r="12" fill="{c["paper"]}" '
                                         f'stroke="{ink}" stroke-width="2"/>'
                                         f'<path d="{spark}" fill="{c["gold"]}" stroke="{ink}" '
                                         f'stroke-width="1.2" stroke-linejoin="round"/>'
                                         f'<circle cx="14" cy="14" r="10.2" fill="none" '
                                         f'stroke="{c["heart_red"]}" stroke-width="2.6"/>'
                                         f'<line x1="6.8" y1="21.2" x2="21.2" y2="6.8" '
                                         f'stroke="{c["heart_red"]}" stroke-width="2.6" '
                                         f'stroke-linecap="round"/>')
    # A cool walker deaf to chatter: a raised hand, "not listening", in a mint disc.
    out["ability_calm"] = svg(28, 28, f'<circle cx="14" cy="14" r="12" fill="{c["mint"]}" '
                                      f'stroke="{ink}" stroke-width="2"/>'
                                      f'<path d="M 9 20 L 9 11 Q 9 9.5 10.4 9.5 Q 11.8 9.5 11.8 11 '
                                      f'L 11.8 7.5 Q 11.8 6 13.2 6 Q 14.6 6 14.6 7.5 L 14.6 7 '
                                      f'Q 14.6 5.5 16 5.5 Q 17.4 5.5 17.4 7 L 17.4 9 Q 17.4 7.6 '
                                      f'18.7 7.6 Q 20 7.6 20 9 L 20 17 Q 20 22 15 22 L 12 22 '
                                      f'Q 10 22 9 20 Z" fill="{c["white"]}" stroke="{ink}" '
                                      f'stroke-width="1.5" stroke-linejoin="round"/>')
    # Under a staff member whose upgrade the shop previews: a warm glow on the floor.
    out["upgrade_glow"] = svg(96, 40, f'<defs><radialGradient id="g" cx="0.5" cy="0.5" r="0.5">'
                                      f'<stop offset="0" stop-color="{c["paper"]}" '
                                      f'stop-opacity="0.8"/><stop offset="0.55" '
                                      f'stop-color="{c["gold_light"]}" stop-opacity="0.5"/>'
                                      f'<stop offset="1" stop-color="{c["gold"]}" '
                                      f'stop-opacity="0"/></radialGradient></defs>'
                                      f'<ellipse cx="48" cy="20" rx="47" ry="19" fill="url(#g)"/>'
                                      f'<ellipse cx="48" cy="20" rx="38" ry="14" fill="none" '
                                      f'stroke="{c["gold"]}" stroke-width="2.5"/>')
    return out


# The drinks machine's flavours: lemon, berry, mint (Drink1..3); the plain "Drink" is lemon too.
# Each is the colour of its bottle in the machine and of its button.
DRINK_FLAVOURS = {"Drink": "gold_light", "Drink1": "gold_light", "Drink2": "pink",
                  "Drink3": "mint"}


def drink(c, juice, size):
    """A tall glass with a straw, filled to three quarters with the flavour's colour."""
    ink = c["ink"]
    k = size / 28.0
    pt = lambda x, y: f"{x * k:.2f} {y * k:.2f}"
    return (f'<path d="M {pt(8, 5)} L {pt(20, 5)} L {pt(18.5, 25)} L {pt(9.5, 25)} Z" '
            f'fill="{c["mist"]}" fill-opacity="0.7"/>'
            f'<path d="M {pt(8.6, 11)} L {pt(19.4, 11)} L {pt(18.5, 25)} L {pt(9.5, 25)} Z" '
            f'fill="{c[juice]}"/>'
            f'<line x1="{15 * k:.2f}" y1="{1.5 * k:.2f}" x2="{13 * k:.2f}" y2="{20 * k:.2f}" '
            f'stroke="{c["teal"]}" stroke-width="{2 * k:.2f}" stroke-linecap="round"/>'
            f'<path d="M {pt(8, 5)} L {pt(20, 5)} L {pt(18.5, 25)} L {pt(9.5, 25)} Z" fill="none" '
            f'stroke="{ink}" stroke-width="{1.8 * k:.2f}" stroke-linejoin="round"/>'
            f'<line x1="{10.5 * k:.2f}" y1="{13 * k:.2f}" x2="{11 * k:.2f}" y2="{22 * k:.2f}" '
            f'stroke="#ffffff" stroke-opacity="0.6" stroke-width="{1.5 * k:.2f}" '
            f'stroke-linecap="round"/>')


def items(c):
    """What the heroine and the staff carry, 28 px, named item_<IconName>: the drinks, the
    energy drink's can, a folded towel and a bag of rubbish. The sandwiches come from the
    sandwich icons (rendered small by the build)."""
    ink = c["ink"]
    stroke = f'stroke="{ink}" stroke-width="1.8" stroke-linejoin="round" stroke-linecap="round"'
    out = {f"item_{name}": svg(28, 28, drink(c, juice, 28)) for name, juice in DRINK_FLAVOURS.items()}
    out["item_EnergyDrink"] = svg(28, 28,
        f'<rect x="8" y="4" width="12" height="21" rx="2.5" fill="{c["gold"]}" {stroke}/>'
        f'<rect x="9" y="4" width="10" height="3" rx="1" fill="{c["mist"]}" {stroke}/>'
        f'<path d="M 15.5 9 L 11.5 16 L 15 16 L 12.5 22" fill="none" stroke="{c["white"]}" '
        f'stroke-width="1.8" stroke-linejoin="round" stroke-linecap="round"/>')
    out["item_Towel"] = svg(28, 28,
        f'<path d="M 4 10 L 24 10 L 24 22 Q 24 24 22 24 L 6 24 Q 4 24 4 22 Z" fill="{c["pink"]}" {stroke}/>'
        f'<path d="M 4 10 Q 4 6 8 6 L 20 6 Q 24 6 24 10 Q 24 14 20 14 L 8 14 Q 4 14 4 10 Z" '
        f'fill="{c["white"]}" {stroke}/>'
        f'<line x1="6" y1="19" x2="22" y2="19" stroke="{c["magenta"]}" stroke-width="1.6"/>')
    out["item_Garbage"] = svg(28, 28,
        f'<path d="M 7 11 Q 4 24 9 25 L 19 25 Q 24 24 21 11 Z" fill="{c["slate"]}" {stroke}/>'
        f'<path d="M 10 11 L 12 6 L 14 9 L 16 6 L 18 11" fill="{c["slate"]}" {stroke}/>'
        f'<line x1="10" y1="11" x2="18" y2="11" stroke="{c["gold"]}" stroke-width="2"/>'
        f'<path d="M 10 16 Q 11 21 13 22" fill="none" stroke="{c["slate_light"]}" stroke-width="1.5" '
        f'stroke-linecap="round"/>')
    return out


def icons(c):
    ink = c["ink"]
    stroke = f'stroke="{ink}" stroke-width="2" stroke-linejoin="round" stroke-linecap="round"'
    shapes = {
        "Dance": f'<path d="M 12 22 L 12 7 L 23 5 L 23 19" fill="none" {stroke}/>'
                 f'<circle cx="9.5" cy="22.5" r="3.5" fill="{c["magenta"]}" {stroke}/>'
                 f'<circle cx="20.5" cy="19.5" r="3.5" fill="{c["magenta"]}" {stroke}/>',
        "Fitness": f'<rect x="5" y="11" width="5" height="10" rx="1.5" fill="{c["slate"]}" {stroke}/>'
                   f'<rect x="22" y="11" width="5" height="10" rx="1.5" fill="{c["slate"]}" {stroke}/>'
                   f'<line x1="10" y1="16" x2="22" y2="16" {stroke}/>',
        "Massage": f'<path d="M 16 5 C 20 12 23 15 23 19 A 7 7 0 0 1 9 19 C 9 15 12 12 16 5 Z" '
                   f'fill="{c["teal"]}" {stroke}/>',
        "EnergyDrink": f'<rect x="10" y="5" width="12" height="22" rx="2" fill="{c["gold"]}" {stroke}/>'
                       f'<path d="M 17 9 L 13 17 L 17 17 L 15 24" fill="none" {stroke}/>',
        "Sandwich": f'<path d="M 5 14 L 16 7 L 27 14 Z" fill="{c["gold_light"]}" {stroke}/>'
                    f'<rect x="5" y="14" width="22" height="4" fill="{c["green"]}" {stroke}/>'
                    f'<rect x="5" y="18" width="22" height="5" rx="1" fill="{c["gold_light"]}" {stroke}/>',
        "Towel": f'<rect x="7" y="7" width="18" height="19" rx="2" fill="{c["pink"]}" {stroke}/>'
                 f'<line x1="7" y1="12" x2="25" y2="12" {stroke}/>',
        "CheckOut": f'<circle cx="16" cy="16" r="10" fill="{c["gold"]}" {stroke}/>'
                    f'<circle cx="16" cy="16" r="6" fill="none" stroke="{c["gold_dark"]}" stroke-width="2"/>',
        # The super pad's four coloured tiles.
        "SuperDance": f'<rect x="5" y="5" width="10" height="10" rx="2" fill="{c["magenta"]}" {stroke}/>'
                      f'<rect x="17" y="5" width="10" height="10" rx="2" fill="{c["teal"]}" {stroke}/>'
                      f'<rect x="5" y="17" width="10" height="10" rx="2" fill="{c["gold"]}" {stroke}/>'
                      f'<rect x="17" y="17" width="10" height="10" rx="2" fill="{c["green"]}" {stroke}/>',
    }
    # The drinks, plain and in their flavours, as the glass the heroine carries.
    for name, juice in DRINK_FLAVOURS.items():
        shapes[name] = f'<g transform="translate(2 2)">{drink(c, juice, 28)}</g>'
    return {name: svg(32, 32, body) for name, body in shapes.items()}


def sprite(name, image, x, y, z, pivot, visible=True, states="", can_be_hit=False):
    lines = ['<SceneNode Type="SpriteNode">', '\t<Properties>',
             f'\t\t<string Name="Name" Value="{name}"/>',
             f'\t\t<vector3d Name="Position" Value="{x};{y};{z}"/>',
             f'\t\t<vector2d Name="PivotPoint" Value="{pivot[0]};{pivot[1]}"/>',
             f'\t\t<atlasTexture Name="AtlasTexture" Value="../{image}.png"/>']
    if not visible:
        lines.append('\t\t<bool Name="Visible" Value="0"/>')
    if not can_be_hit:
        lines.append('\t\t<bool Name="CanBeHit" Value="0"/>')
    lines.append('\t</Properties>')
    if states:
        lines += ['\t<States>', states, '\t</States>']
    lines.append('</SceneNode>')
    return "\n".join(lines)


def set_state(name, image=None, scale=None, tint=None):
    props = []
    if image:
        props.append(f'<atlasTexture Name="AtlasTexture" Value="../{image}.png"/>')
    if scale:
        props.append(f'<vector3d Name="Scale" Value="{scale};{scale};1"/>')
    if tint:
        props.append(f'<color Name="TintColor" Value="{tint}"/>')
    return (f'\t\t<State Name="{name}">\n\t\t\t<StartAnimator Type="SetProps">\n\t\t\t\t'
            + "\n\t\t\t\t".join(props) + '\n\t\t\t</StartAnimator>\n\t\t</State>')


def pop_state(name, ms=240):
    """A short grow-and-settle of the node's scale."""
    return (f'\t\t<State Name="{name}">\n\t\t\t<Animator Type="KeyFrame">\n\t\t\t\t<Properties>\n'
            f'\t\t\t\t\t<vector3d Name="Scale" Value="1;1;1"/>\n\t\t\t\t</Properties>\n'
            f'\t\t\t\t<KeyFrame t="0" i="0" Value0="0.4;0.4;1"/>\n'
            f'\t\t\t\t<KeyFrame t="{ms // 2}" i="0" Value0="1.25;1.25;1"/>\n'
            f'\t\t\t\t<KeyFrame t="{ms // 2}" Value0="1;1;1"/>\n'
            f'\t\t\t</Animator>\n\t\t</State>')


def document(name, body, comment):
    return "\n".join(['<?xml version="1.0" encoding="UTF-8"?>',
                      f'<!-- Generated by content/characters/make_client_ui.py: {comment} -->',
                      '<SceneNode Type="BaseNode">', '\t<Properties>',
                      f'\t\t<string Name="Name" Value="{name}"/>', '\t</Properties>',
                      '\t<Uses>', f'\t\t<AtlasTextureCollection Value="{ATLAS}"/>', '\t</Uses>',
                      body, '</SceneNode>', ''])


def hearts_template():
    looks = "\n".join([set_state("Full", "heart_full"), set_state("Medium", "heart_medium"),
                       set_state("Empty", "heart_empty")])
    icons = [sprite(f"Heart{i + 1}", "heart_full", -50 + 20 * i, -112, 0, (10, 10),
                    visible=i < 5, states=looks) for i in range(6)]
    return document("ClientHearts", "\n".join(icons), "the hearts above a client")


def icons_template():
    parts = [sprite("WantClick", "want_click", 24, -160, 0.5, (16, 16), visible=False,
                    states=pop_state("Appear")),
             sprite("Busy", "busy", 24, -160, 0.5, (16, 16), visible=False,
                    states=pop_state("Appear")),
             sprite("WantBusy", "want_busy", 24, -160, 0.5, (16, 16), visible=False,
                    states=pop_state("Appear"))]
    # The order slots: the current one in the bubble, two more beside it, smaller.
    for name, x, y, scale in (("Icon", 0, -152, 1.0), ("Icon", -30, -150, 0.7),
                              ("Icon", 30, -150, 0.7), ("Item", 0, -152, 1.0)):
        # The bubble behind, the wished resource's icon in front (its image is replaced).
        inner = "\n".join([sprite("Back", "wish_bubble", 0, 0, 0.05, (20, 20)),
                            sprite("Icon", "busy", 0, -2, 0.1, (16, 16))])
        states = pop_state("Appear")
        if name == "Item":
            states += "\n" + "\n".join([set_state("HLOn", tint="ffffd27a"),
                                        set_state("HLOff", tint="ffffffff"),
                                        set_state("HLChange", tint="ffff8a3d")])
        parts.append("\n".join(['<SceneNode Type="BaseNode">', '\t<Properties>',
                                f'\t\t<string Name="Name" Value="{name}"/>',
                                f'\t\t<vector3d Name="Position" Value="{x};{y};0.2"/>',
                                f'\t\t<vector3d Name="Scale" Value="{scale};{scale};1"/>',
                                '\t\t<bool Name="Visible" Value="0"/>', '\t</Properties>',
                                '\t<States>', states, '\t</States>', inner, '</SceneNode>']))
    return document("Icons", "\n".join(parts), "the wish bubble and its icons")


def ability_heart_template():
    """A heart a client gives away: it circles the giver, then one flies to a neighbour
    ("Delivering": it swells as it leaves)."""
    grow = "\n".join(['\t\t<State Name="Delivering">', '\t\t\t<Animator Type="KeyFrame">',
                      '\t\t\t\t<Properties>', '\t\t\t\t\t<vector3d Name="Scale" Value="1;1;1"/>',
                      '\t\t\t\t</Properties>', '\t\t\t\t<KeyFrame t="0" Value0="0.8;0.8;1"/>',
                      '\t\t\t\t<KeyFrame t="200" i="0" Value0="1.3;1.3;1"/>',
                      '\t\t\t\t<KeyFrame t="300" i="0" Value0="1.1;1.1;1"/>',
                      '\t\t\t</Animator>', '\t\t</State>'])
    return "\n".join(['<?xml version="1.0" encoding="UTF-8"?>',
                      '<!-- Generated by content/characters/make_client_ui.py: a heart a client '
                      'gives away -->',
                      '<SceneNode Type="SpriteNode">', '\t<Properties>',
                      '\t\t<string Name="Name" Value="AbilityHeart"/>',
                      '\t\t<vector3d Name="Scale" Value="0.8;0.8;1"/>',
                      '\t\t<vector3d Name="Bounds" Value="20;20;0"/>',
                      '\t\t<vector2d Name="PivotPoint" Value="10;10"/>',
                      '\t\t<atlasTexture Name="AtlasTexture" Value="../heart_full.png"/>',
                      '\t\t<bool Name="CanBeHit" Value="0"/>', '\t</Properties>',
                      '\t<Uses>', f'\t\t<AtlasTextureCollection Value="{ATLAS}"/>', '\t</Uses>',
                      '\t<States>', grow, '\t</States>', '</SceneNode>', ''])


def effect_template(name, node_class, properties, image, pivot, comment, look="Look"):
    """A short-lived look a client's ability spawns: the class's own motion, one sprite (named
    as the class looks for it)."""
    return "\n".join(['<?xml version="1.0" encoding="UTF-8"?>',
                      f'<!-- Generated by content/characters/make_client_ui.py: {comment} -->',
                      f'<SceneNode Type="{node_class}">', '\t<Properties>',
                      f'\t\t<string Name="Name" Value="{name}"/>']
                     + [f'\t\t{line}' for line in properties]
                     + ['\t\t<bool Name="CanBeHit" Value="0"/>', '\t</Properties>',
                        '\t<Uses>', f'\t\t<AtlasTextureCollection Value="{ATLAS}"/>',
                        '\t</Uses>', sprite(look, image, 0, 0, 0, pivot), '</SceneNode>', ''])


def ability_streak_template():
    return effect_template("AbilityStreak", "GSpeedUpNode", [
        '<vector2d Name="VelocityRange" Value="110;160"/>',
        '<vector2d Name="StartAngleRange" Value="-20;20"/>',
        '<vector2d Name="TargetAngleRange" Value="-10;10"/>',
        '<int Name="AppearTime" Value="200"/>',
        '<int Name="MovingTime" Value="450"/>',
        '<int Name="DisappearTime" Value="250"/>'],
        "ability_streak", (40, 6), "a street dancer's speed streak, shot off and fading")


def ability_note_template():
    return effect_template("AbilityNote", "GQueueBoxEffectNode", [
        '<vector2d Name="VelocityXRange" Value="-10;10"/>',
        '<vector2d Name="VelocityYRange" Value="-50;-36"/>',
        '<vector2d Name="AccelYRange" Value="-12;-6"/>',
        '<vector2d Name="EllipseSizeXRange" Value="6;10"/>',
        '<vector2d Name="EllipseSizeYRange" Value="1;3"/>',
        '<vector2d Name="EllipseXVelRange" Value="2;5"/>',
        '<vector2d Name="AngularVelocityRange" Value="120;180"/>',
        '<int Name="DisappearTime" Value="600"/>',
        '<int Name="LifeTime" Value="1600"/>'],
        "ability_note", (10, 12), "a hip-hop client's note, rising and fading", "Note")


def main(argv):
    if len(argv) < 4:
        sys.stderr.write(__doc__)
        return 2
    colours = read_palette(argv[1])
    out_dir, scene_dir = argv[2], argv[3]
    svg_dir = out_dir.rstrip("/") + "-svg"
    for folder in (out_dir, svg_dir, scene_dir):
        os.makedirs(folder, exist_ok=True)
    folders = [(images(colours), out_dir), (items(colours), out_dir)]
    extra = [a for a in argv[4:] if not a.startswith("--")]
    if extra:
        os.makedirs(extra[0], exist_ok=True)
        folders.append((icons(colours), extra[0]))
    for drawn, target in folders:
        for name, text in drawn.items():
            path = os.path.join(svg_dir, name + ".svg")
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
            if "--svg-only" not in argv:
                render(path, os.path.join(target, name + ".png"))
    for name, text in (("ClientHearts", hearts_template()), ("Icons", icons_template()),
                       ("AbilityHeart", ability_heart_template()),
                       ("AbilityStreak", ability_streak_template()),
                       ("AbilityNote", ability_note_template())):
        with open(os.path.join(scene_dir, name + ".vscn"), "w", encoding="utf-8") as f:
            f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
