#!/usr/bin/env python3
"""people.py: writes the SVG pictures of the game's people under content/art (run by hand, not by the build).

One table below describes every person once (skin, hair, hat, face, clothes); this script draws each of them in
the three forms the game shows:
  - the speaker portrait of the cutscenes and the presenter, ui/icons/cutscene/<name>.svg (288 x 512, the person
    from the waist up standing at the bottom, a clear margin round them, faded out at the bottom edge);
  - the giver portrait atlas ui/icons/npcs.svg (512 x 512, 4 x 4 cells of 128, head and shoulders in a medallion,
    cells placed where the game reads each giver);
  - the start menus' costume pictures, ui/icons/characters/<gender>_<costume>.svg (128 x 128, a medallion);
  - the characters' entity icons of the goals and hints, ui/hint/<name>.svg and ui/icons/helper.svg (64 x 64, the
    head in a medallion as in the giver atlas);
  - the planet menu's quest buttons, gui/quests.svg (4 x 4 cells of 160 x 176, the next level's giver in a
    medallion under a quest badge), the picture atlas of the skin's "button-npc-*" skins (content/gui/vdr.txt).
The written files are plain SVG, one group per part, so a small change can be made there too; a change meant to
last belongs in the table here, since running the script again rewrites them.

Usage: tools/art/people.py [content/art folder]   (default: the repository's content/art)
"""
import math
import os
import sys

OUTLINE = "#3b2414"

# Skin tones, hair colours and clothes colours: flat colours; shading comes from the shared gradients.
SKIN = {"light": "#f6cfa8", "rosy": "#f2c09a", "tan": "#d9a070", "brown": "#a8704a", "green": "#9fd67a",
        "metal": "#c9d3dc"}
HAIR = {"white": "#eeeae2", "grey": "#c8c4bc", "brown": "#7a4a24", "dark": "#3a2618", "ginger": "#d7702a",
        "blonde": "#f0c850", "black": "#262222", "auburn": "#a8442a"}

# name: the person. Keys: age (child, adult, old), skin, hair (style, colour), hat, face extras, clothes, back
# (the medallion's colour).
PEOPLE = {
    "npc_grandpa": dict(age="old", skin="rosy", hair=("sides", "white"), hat=("flatcap", "#6d6a62"),
                        face=["glasses", "moustache:white", "wrinkles", "bigbrows:white"],
                        clothes=dict(kind="jacket", colour="#7a5636", under="#d8cfa0", pattern="check"),
                        back="#b8d88a"),
    "npc_grandma": dict(age="old", skin="light", hair=("bun", "grey"), hat=None,
                        face=["glasses", "wrinkles", "lashes", "lips"],
                        clothes=dict(kind="dress", colour="#c4407e", collar="#f6e6ee", extra="pearls"),
                        back="#f4c6d8"),
    "npc_elder": dict(age="old", skin="tan", hair=("bald", "white"), hat=None,
                      face=["beard:white", "moustache:white", "bigbrows:white", "wrinkles"],
                      clothes=dict(kind="robe", colour="#5a7a3a", trim="#d8b450"), back="#d8c890"),
    "npc_confect": dict(age="adult", skin="light", hair=("curly", "ginger"), hat=("baker", "#f6a8c8"),
                        face=["curlmoustache:ginger", "freckles"],
                        clothes=dict(kind="apron", colour="#fdf6f0", apron="#f07aa8", stripes="#ffffff"),
                        back="#fbd6e4"),
    "npc_major": dict(age="adult", skin="rosy", hair=("short", "grey"), hat=("tophat", "#2c2a30"),
                      face=["moustache:grey", "sideburns:grey"],
                      clothes=dict(kind="suit", colour="#2f3448", under="#ffffff", extra="sash"),
                      back="#c8d4f0"),
    "npc_cook": dict(age="adult", skin="rosy", hair=("short", "dark"), hat=("toque", "#ffffff"),
                     face=["moustache:dark", "cheeks"],
                     clothes=dict(kind="chef", colour="#fbfbf6", extra="neckerchief:#d8342c"),
                     back="#f6d8a0"),
    "npc_trader": dict(age="adult", skin="tan", hair=("short", "black"), hat=("bowler", "#5a3a22"),
                       face=["goatee:black", "wink"],
                       clothes=dict(kind="vest", colour="#2f7a6a", under="#f4ead0", extra="bowtie:#c83030"),
                       back="#a8dcc8"),
    "npc_alien": dict(age="alien", skin="green", hair=None, hat=None, face=[],
                      clothes=dict(kind="space", colour="#b8c4d8", trim="#6a58c8"), back="#2c2a5a"),
    "npc_helper_2": dict(age="robot", skin="metal", hair=None, hat=None, face=[],
                         clothes=dict(kind="robot", colour="#4a86d0"), back="#f6dca0"),
    "npc_helper_1": dict(age="robot", skin="metal", hair=None, hat=None, face=["older"],
                         clothes=dict(kind="robot", colour="#e8a030"), back="#d0e8a8"),
    "npc_boy": dict(age="child", skin="light", hair=("messy", "brown"), hat=None, face=["freckles"],
                    clothes=dict(kind="overalls", colour="#3f6fc0", under="#e04a3a"), back="#a8d4f4"),
    "npc_girl": dict(age="child", skin="light", hair=("pigtails", "ginger"), hat=None, face=["freckles", "lashes"],
                     clothes=dict(kind="tshirt", colour="#f4d43a", extra="daisy"), back="#f8e0a0"),
    "npc_male_farmer": dict(age="adult", skin="light", hair=("short", "brown"), hat=("straw", "#e8c460"),
                            face=["stubble"],
                            clothes=dict(kind="overalls", colour="#3a62a8", under="#c83a32", pattern="check"),
                            back="#c8e49a"),
    "npc_male_hawai": dict(age="adult", skin="tan", hair=("short", "dark"), hat=None, face=["sunglasses"],
                           clothes=dict(kind="hawaii", colour="#2aa8b8", flower="#ffe85a", extra="lei"),
                           back="#9ee0ec"),
    "npc_male_cowboy": dict(age="adult", skin="rosy", hair=("short", "brown"), hat=("cowboy", "#8a5a30"),
                            face=["moustache:brown"],
                            clothes=dict(kind="vest", colour="#6a4226", under="#d8c49a", extra="bandana:#c8302c"),
                            back="#f0c890"),
    "npc_female_farmer": dict(age="adult", skin="light", hair=("braid", "blonde"), hat=("straw", "#e8c460"),
                              face=["lashes", "freckles", "lips"],
                              clothes=dict(kind="overalls", colour="#4a7ac0", under="#f2f0e8", pattern="check"),
                              back="#c8e49a"),
    "npc_female_hawai": dict(age="adult", skin="brown", hair=("long", "black"), hat=("hibiscus", "#f0506a"),
                             face=["lashes", "lips"],
                             clothes=dict(kind="hawaii", colour="#f08a3a", flower="#fff4e0", extra="lei"),
                             back="#ffd0a0"),
    "npc_female_cowboy": dict(age="adult", skin="light", hair=("ponytail", "auburn"), hat=("cowboy", "#c8904a"),
                              face=["lashes", "lips"],
                              clothes=dict(kind="vest", colour="#8a4a2a", under="#f0e6c8",
                                           extra="bandana:#2a70c0", fringe=True),
                              back="#f0c890"),
}

# The cutscene portraits: every speaker the presenter names.
SPEAKERS = ["npc_grandpa", "npc_grandma", "npc_elder", "npc_confect", "npc_major", "npc_cook", "npc_trader",
            "npc_alien", "npc_helper_2", "npc_boy", "npc_girl", "npc_male_hawai", "npc_male_cowboy",
            "npc_male_farmer", "npc_female_hawai", "npc_female_cowboy", "npc_female_farmer"]

# The giver atlas: (column, row), 1-based, of each character code the game reads (501 to 516); the one cell no code
# reads holds grandma.
ATLAS = {(1, 3): "npc_grandpa", (1, 4): "npc_helper_1", (2, 3): "npc_elder", (3, 2): "npc_confect",
         (2, 2): "npc_major", (1, 1): "npc_cook", (1, 2): "npc_trader", (2, 1): "npc_alien",
         (4, 3): "npc_male_farmer", (4, 4): "npc_male_hawai", (4, 1): "npc_male_cowboy",
         (4, 2): "npc_female_farmer", (3, 4): "npc_female_hawai", (3, 1): "npc_female_cowboy",
         (2, 4): "npc_helper_2", (3, 3): "npc_grandma"}

# The start menus' costume pictures.
COSTUMES = {"male_farmer": "npc_male_farmer", "male_hawaii": "npc_male_hawai", "male_cowboy": "npc_male_cowboy",
            "female_farmer": "npc_female_farmer", "female_hawaii": "npc_female_hawai",
            "female_cowboy": "npc_female_cowboy"}

# The characters' entity icons (codes 501 to 509 and 516), file under ui/ to person: the atlas's robot forms, the
# mayor drawn as the "major" of the other tables.
ENTITY_ICONS = {"hint/npc_grandpa": "npc_grandpa", "hint/npc_helper_2": "npc_helper_2",
                "hint/npc_helper_1": "npc_helper_1", "hint/npc_elder": "npc_elder", "hint/npc_confect": "npc_confect",
                "hint/npc_mayor": "npc_major", "hint/npc_cook": "npc_cook", "hint/npc_trader": "npc_trader",
                "hint/npc_alien": "npc_alien", "icons/helper": "npc_helper_2"}

# The planet menu's quest buttons: (column, row), 1-based, of each skin's giver; grandpama shows both grandparents.
QUESTS = {(1, 1): "npc_helper_2", (2, 1): ("npc_grandpa", "npc_grandma"), (3, 1): "npc_trader",
          (4, 1): "npc_cook", (1, 2): "npc_major", (2, 2): "npc_confect", (3, 2): "npc_elder",
          (4, 2): "npc_alien", (1, 3): "npc_male_farmer", (2, 3): "npc_male_hawai", (3, 3): "npc_male_cowboy",
          (4, 3): "npc_female_farmer", (1, 4): "npc_female_hawai", (2, 4): "npc_female_cowboy"}

STROKE = f'stroke="{OUTLINE}" stroke-width="3" stroke-linejoin="round" stroke-linecap="round"'

DEFS = f"""  <defs>
    <!-- Soft light from the upper left over any flat colour, and the shadow side. -->
    <radialGradient id="shine" cx="0.35" cy="0.3" r="0.75">
      <stop offset="0" stop-color="#ffffff" stop-opacity="0.45"/>
      <stop offset="0.5" stop-color="#ffffff" stop-opacity="0"/>
      <stop offset="1" stop-color="#000000" stop-opacity="0.18"/>
    </radialGradient>
    <linearGradient id="cloth" x1="0" y1="0" x2="1" y2="0">
      <stop offset="0" stop-color="#ffffff" stop-opacity="0.18"/>
      <stop offset="0.55" stop-color="#ffffff" stop-opacity="0"/>
      <stop offset="1" stop-color="#000000" stop-opacity="0.22"/>
    </linearGradient>
    <pattern id="check" width="16" height="16" patternUnits="userSpaceOnUse">
      <rect width="16" height="16" fill="#000000" fill-opacity="0"/>
      <rect width="8" height="16" fill="#000000" fill-opacity="0.16"/>
      <rect width="16" height="8" fill="#000000" fill-opacity="0.16"/>
    </pattern>
  </defs>
"""


def darker(colour, f=0.75):
    c = colour.lstrip("#")
    r, g, b = (int(c[i:i + 2], 16) for i in (0, 2, 4))
    return "#%02x%02x%02x" % (int(r * f), int(g * f), int(b * f))


def extra(face, key):
    """The value of a face extra written key:value, True for a bare key, None when absent."""
    for item in face:
        name, _, value = item.partition(":")
        if name == key:
            return value or True
    return None


class Person:
    """Draws one person in local units: 200 wide, head centre near (100, hy); the torso reaches y = 340."""

    def __init__(self, name):
        self.name = name
        self.p = PEOPLE[name]
        age = self.p["age"]
        self.child = age == "child"
        self.hy = 96 if self.child else 90
        self.rx, self.ry = (50, 52) if self.child else (42, 48)
        self.skin = SKIN[self.p["skin"]]
        self.grow = 1.15 if self.child else (1.0 if age == "robot" else 1.2)
        self.shoulder = 160 if self.child else (146 if age == "robot" else 154)

    # -- the body ---------------------------------------------------------------------------------------------
    def torso_path(self):
        s = self.shoulder
        w = 62 if self.child else 80
        return (f"M100 {s - 8} C{100 - w * 0.6:.0f} {s - 8} {100 - w + 4} {s} {100 - w} {s + 38} "
                f"L{100 - w - 6} 340 L{100 + w + 6} 340 L{100 + w} {s + 38} "
                f"C{100 + w - 4} {s} {100 + w * 0.6:.0f} {s - 8} 100 {s - 8} Z")

    def body(self):
        c = self.p["clothes"]
        kind = c["kind"]
        s = self.shoulder
        out = ["  <g id=\"body\">"]
        if kind == "robot":
            return self.robot_body(c)
        if kind == "space":
            out.append(f'    <path d="{self.torso_path()}" fill="{c["colour"]}" {STROKE}/>')
            out.append(f'    <path d="{self.torso_path()}" fill="url(#cloth)"/>')
            out.append(f'    <path d="M58 {s + 6} Q100 {s + 40} 142 {s + 6}" fill="none" stroke="{c["trim"]}" '
                       f'stroke-width="10"/>')
            out.append(f'    <circle cx="100" cy="{s + 78}" r="16" fill="{c["trim"]}" {STROKE}/>')
            out.append(f'    <path d="M92 {s + 78} l6 6 10 -12" fill="none" stroke="#ffffff" stroke-width="4"/>')
            out.append("  </g>")
            return "\n".join(out)
        main = c["colour"]
        under = c.get("under", main)
        # The neck, then the garment that shows at the neck, then the outer garment.
        out.append(f'    <path d="M86 {self.hy + 30} L86 {s + 4} Q100 {s + 14} 114 {s + 4} L114 {self.hy + 30} Z" '
                   f'fill="{darker(self.skin, 0.9)}" {STROKE}/>')
        base = under if kind in ("jacket", "suit", "vest", "overalls") else main
        out.append(f'    <path d="{self.torso_path()}" fill="{base}" {STROKE}/>')
        if c.get("pattern") == "check" and kind in ("overalls", "jacket"):
            out.append(f'    <path d="{self.torso_path()}" fill="url(#check)"/>')
        if kind in ("jacket", "suit", "vest"):
            # The open front: two panels from the shoulders meeting low, lapels at the top.
            lw = 28 if kind != "vest" else 20
            out.append(f'    <path d="M100 {s - 8} C60 {s - 8} 28 {s} 20 {s + 38} L14 340 L{100 - lw + 6} 340 '
                       f'L{100 - lw + 18} {s + 70} L86 {s + 2} Z" fill="{main}" {STROKE}/>')
            out.append(f'    <path d="M100 {s - 8} C140 {s - 8} 172 {s} 180 {s + 38} L186 340 L{100 + lw - 6} 340 '
                       f'L{100 + lw - 18} {s + 70} L114 {s + 2} Z" fill="{main}" {STROKE}/>')
            if kind != "vest":
                out.append(f'    <path d="M86 {s + 2} L{100 - lw + 18} {s + 70} L66 {s + 30} Z" '
                           f'fill="{darker(main, 0.85)}" {STROKE}/>')
                out.append(f'    <path d="M114 {s + 2} L{100 + lw - 18} {s + 70} L134 {s + 30} Z" '
                           f'fill="{darker(main, 0.85)}" {STROKE}/>')
            for k in range(3):
                out.append(f'    <circle cx="{100 + lw - 12}" cy="{s + 96 + 34 * k}" r="4" fill="{darker(main, 0.6)}"/>')
            if c.get("fringe"):
                for k in range(7):
                    x = 24 + 8 * k
                    out.append(f'    <path d="M{x} {s + 60 + 3 * k} l-2 22" stroke="{darker(main, 0.7)}" '
                               f'stroke-width="3" stroke-linecap="round"/>')
                    out.append(f'    <path d="M{176 - 8 * k} {s + 60 + 3 * k} l2 22" stroke="{darker(main, 0.7)}" '
                               f'stroke-width="3" stroke-linecap="round"/>')
        if kind == "overalls":
            bib = f"M62 {s + 64} L138 {s + 64} L142 340 L58 340 Z"
            out.append(f'    <path d="{bib}" fill="{main}" {STROKE}/>')
            out.append(f'    <path d="M70 {s + 72} L130 {s + 72} L130 {s + 118} L70 {s + 118} Z" fill="none" '
                       f'stroke="{darker(main, 0.7)}" stroke-width="2.5" stroke-dasharray="5 4"/>')
            for x0, x1 in ((48, 70), (152, 130)):
                out.append(f'    <path d="M{x0} {s - 2} L{x1} {s + 66}" stroke="{OUTLINE}" stroke-width="15" '
                           f'stroke-linecap="round"/>')
                out.append(f'    <path d="M{x0} {s - 2} L{x1} {s + 66}" stroke="{main}" stroke-width="10" '
                           f'stroke-linecap="round"/>')
                out.append(f'    <circle cx="{x1}" cy="{s + 68}" r="6" fill="#f0c848" {STROKE}/>')
        if kind == "apron":
            out.append(f'    <path d="M64 {s + 18} L136 {s + 18} L146 340 L54 340 Z" fill="{c["apron"]}" {STROKE}/>')
            for k in range(4):
                x = 72 + 18 * k
                out.append(f'    <path d="M{x} {s + 20} L{x - 4 + 3 * k} 338" stroke="{c["stripes"]}" '
                           f'stroke-width="5" stroke-opacity="0.8"/>')
            out.append(f'    <path d="M64 {s + 18} L50 {s - 2} M136 {s + 18} L150 {s - 2}" stroke="{c["apron"]}" '
                       f'stroke-width="6"/>')
        if kind == "chef":
            for k in range(3):
                for x in (82, 118):
                    out.append(f'    <circle cx="{x}" cy="{s + 60 + 40 * k}" r="5" fill="#d8d8d0" {STROKE}/>')
            out.append(f'    <path d="M100 {s + 2} L100 340" stroke="#d8d8d0" stroke-width="3"/>')
        if kind == "robe":
            out.append(f'    <path d="M100 {s - 6} L100 340" stroke="{c["trim"]}" stroke-width="12"/>')
            out.append(f'    <path d="M100 {s - 6} L100 340" stroke="{OUTLINE}" stroke-width="2" stroke-opacity="0.5"/>')
            out.append(f'    <path d="M30 {s + 150} Q100 {s + 170} 170 {s + 150}" stroke="{darker(main, 0.7)}" '
                       f'stroke-width="10" fill="none"/>')
        if kind == "dress":
            out.append(f'    <path d="M68 {s - 2} Q100 {s + 40} 132 {s - 2} L122 {s - 8} Q100 {s + 14} 78 {s - 8} Z" '
                       f'fill="{c["collar"]}" {STROKE}/>')
            for k in range(4):
                out.append(f'    <circle cx="100" cy="{s + 60 + 34 * k}" r="5" fill="{c["collar"]}" {STROKE}/>')
        if kind == "hawaii":
            # Big flowers printed on the shirt, then the open collar.
            spots = [(46, 0.32), (130, 0.22), (84, 0.62), (156, 0.7), (40, 0.85), (118, 0.98)]
            for x, t in spots:
                y = s + 30 + t * 150
                out.append(self.flower(x, y, 11, c["flower"], darker(c["colour"], 0.6)))
            out.append(f'    <path d="M86 {s + 2} L100 {s + 46} L114 {s + 2}" fill="{self.skin}" {STROKE}/>')
            out.append(f'    <path d="M86 {s + 2} L70 {s + 30} L98 {s + 40} Z M114 {s + 2} L130 {s + 30} L102 {s + 40} Z" '
                       f'fill="{darker(c["colour"], 0.85)}" {STROKE}/>')
        if kind == "tshirt":
            out.append(f'    <path d="M80 {s - 6} Q100 {s + 18} 120 {s - 6}" fill="none" '
                       f'stroke="{darker(main, 0.75)}" stroke-width="6"/>')
            out.append(self.flower(128, s + 70, 14, "#ffffff", "#f0a020"))
        if kind == "suit":
            out.append(f'    <path d="M96 {s + 8} L104 {s + 8} L106 {s + 90} L100 {s + 100} L94 {s + 90} Z" '
                       f'fill="#a83040" {STROKE}/>')
        # Shading over the whole garment.
        out.append(f'    <path d="{self.torso_path()}" fill="url(#cloth)"/>')
        # Arms: the sleeves' inner seams.
        out.append(f'    <path d="M{40 if not self.child else 52} {s + 60} L{34 if not self.child else 46} 340 '
                   f'M{160 if not self.child else 148} {s + 60} L{166 if not self.child else 154} 340" '
                   f'stroke="{OUTLINE}" stroke-width="2.5" stroke-opacity="0.6" fill="none"/>')
        ex = c.get("extra") or ""
        name, _, value = ex.partition(":")
        if name == "pearls":
            for k in range(9):
                t = (k - 4) / 4
                out.append(f'    <circle cx="{100 + 28 * t:.1f}" cy="{s + 10 + 14 * (1 - t * t):.1f}" r="4.5" '
                           f'fill="#fbf6ee" stroke="#8a7a6a" stroke-width="1.2"/>')
        if name == "sash":
            out.append(f'    <path d="M44 {s + 14} L62 {s + 4} L160 {s + 150} L142 {s + 162} Z" fill="#d83a3a" {STROKE}/>')
            out.append(f'    <circle cx="104" cy="{s + 88}" r="15" fill="#f6cc40" {STROKE}/>')
            out.append(f'    <path d="M104 {s + 78} l3 7 7 1 -5 5 1 7 -6 -3 -6 3 1 -7 -5 -5 7 -1z" fill="#fff0a0"/>')
        if name == "neckerchief":
            out.append(f'    <path d="M76 {s - 4} Q100 {s + 14} 124 {s - 4} L112 {s + 36} L100 {s + 22} L88 {s + 36} Z" '
                       f'fill="{value}" {STROKE}/>')
        if name == "bowtie":
            out.append(f'    <path d="M100 {s + 8} L80 {s - 2} L80 {s + 20} Z M100 {s + 8} L120 {s - 2} L120 {s + 20} Z" '
                       f'fill="{value}" {STROKE}/>')
            out.append(f'    <circle cx="100" cy="{s + 8}" r="5" fill="{darker(value)}" {STROKE}/>')
            out.append(f'    <path d="M124 {s + 110} Q146 {s + 126} 160 {s + 104}" fill="none" stroke="#f0c848" '
                       f'stroke-width="3"/>')
        if name == "bandana":
            out.append(f'    <path d="M70 {s - 6} Q100 {s + 12} 130 {s - 6} L100 {s + 44} Z" fill="{value}" {STROKE}/>')
            out.append(f'    <circle cx="92" cy="{s + 10}" r="2.5" fill="#ffffff"/><circle cx="106" cy="{s + 18}" '
                       f'r="2.5" fill="#ffffff"/><circle cx="100" cy="{s + 28}" r="2.5" fill="#ffffff"/>')
        if name == "lei":
            for k in range(11):
                t = (k - 5) / 5
                out.append(self.flower(100 + 46 * t, s + 2 + 26 * (1 - t * t), 8,
                                       ["#f0507a", "#ffd84a", "#ffffff"][k % 3], "#c83060"))
        out.append("  </g>")
        return "\n".join(out)

    def robot_body(self, c):
        s = self.shoulder
        col = c["colour"]
        return "\n".join([
            '  <g id="body">',
            f'    <rect x="88" y="{self.hy + 40}" width="24" height="{s - self.hy - 30}" fill="#8a96a4" {STROKE}/>',
            f'    <path d="M34 {s + 4} Q34 {s - 8} 52 {s - 8} L148 {s - 8} Q166 {s - 8} 166 {s + 4} L172 340 L28 340 Z" '
            f'fill="{col}" {STROKE}/>',
            f'    <path d="M34 {s + 4} Q34 {s - 8} 52 {s - 8} L148 {s - 8} Q166 {s - 8} 166 {s + 4} L172 340 L28 340 Z" '
            'fill="url(#cloth)"/>',
            f'    <rect x="62" y="{s + 24}" width="76" height="56" rx="8" fill="#3a4656" {STROKE}/>',
            f'    <rect x="72" y="{s + 36}" width="16" height="10" rx="2" fill="#6ae07a"/>',
            f'    <rect x="94" y="{s + 36}" width="16" height="10" rx="2" fill="#f0d040"/>',
            f'    <rect x="116" y="{s + 36}" width="12" height="10" rx="2" fill="#f06060"/>',
            f'    <path d="M72 {s + 62} h56" stroke="#6ad0f0" stroke-width="4"/>',
            f'    <circle cx="48" cy="{s + 14}" r="5" fill="#8a96a4" {STROKE}/>',
            f'    <circle cx="152" cy="{s + 14}" r="5" fill="#8a96a4" {STROKE}/>',
            f'    <path d="M40 {s + 110} h120" stroke="{darker(col, 0.7)}" stroke-width="6"/>',
            "  </g>"])

    @staticmethod
    def flower(x, y, r, petal, heart):
        petals = " ".join(f'<circle cx="{x + r * 0.62 * dx:.1f}" cy="{y + r * 0.62 * dy:.1f}" r="{r * 0.5:.1f}"/>'
                          for dx, dy in ((0, -1), (0.95, -0.31), (0.59, 0.81), (-0.59, 0.81), (-0.95, -0.31)))
        return (f'    <g fill="{petal}" stroke="{OUTLINE}" stroke-width="1.5">{petals}</g>'
                f'<circle cx="{x:.1f}" cy="{y:.1f}" r="{r * 0.3:.1f}" fill="{heart}"/>')

    # -- the head ---------------------------------------------------------------------------------------------
    def head_shape(self):
        return f'cx="100" cy="{self.hy}" rx="{self.rx}" ry="{self.ry}"'

    def hair_back(self):
        if not self.p["hair"]:
            return ""
        style, colour = self.p["hair"]
        c = HAIR[colour]
        hy, rx, ry = self.hy, self.rx, self.ry
        out = ['  <g id="hair-back">']
        if style == "long":
            out.append(f'    <path d="M{100 - rx - 8} {hy - 10} Q{100 - rx - 16} {hy + 80} {100 - rx - 20} {hy + 110} '
                       f'L{100 + rx + 20} {hy + 110} Q{100 + rx + 16} {hy + 80} {100 + rx + 8} {hy - 10} '
                       f'Q100 {hy - ry - 30} {100 - rx - 8} {hy - 10} Z" fill="{c}" {STROKE}/>')
        if style == "pigtails":
            for side in (-1, 1):
                x = 100 + side * (rx + 14)
                out.append(f'    <ellipse cx="{x}" cy="{hy + 26}" rx="16" ry="28" fill="{c}" {STROKE} '
                           f'transform="rotate({-side * 18} {x} {hy + 26})"/>')
                out.append(f'    <circle cx="{100 + side * (rx + 2)}" cy="{hy}" r="8" fill="#e84a6a" {STROKE}/>')
        if style == "ponytail":
            out.append(f'    <path d="M{100 + rx - 6} {hy - 20} Q{100 + rx + 34} {hy + 10} {100 + rx + 18} {hy + 80} '
                       f'Q{100 + rx + 6} {hy + 40} {100 + rx - 10} {hy + 10} Z" fill="{c}" {STROKE}/>')
        if style == "braid":
            for k in range(4):
                out.append(f'    <ellipse cx="{100 + rx + 4 - k * 2}" cy="{hy + 20 + 18 * k}" rx="10" ry="11" '
                           f'fill="{c}" {STROKE}/>')
            out.append(f'    <circle cx="{100 + rx - 4}" cy="{hy + 92}" r="5" fill="#e84a6a" {STROKE}/>')
        if style == "bun":
            out.append(f'    <circle cx="100" cy="{hy - ry - 6}" r="20" fill="{c}" {STROKE}/>')
            out.append(f'    <path d="M86 {hy - ry - 12} Q100 {hy - ry - 20} 114 {hy - ry - 10}" fill="none" '
                       f'stroke="{darker(c, 0.8)}" stroke-width="2.5"/>')
        if style == "curly":
            for k in range(7):
                a = -160 + k * 23.0
                x = 100 + (rx + 4) * math.cos(math.radians(a))
                y = hy - 4 + (ry + 2) * math.sin(math.radians(a))
                out.append(f'    <circle cx="{x:.1f}" cy="{y:.1f}" r="13" fill="{c}" {STROKE}/>')
        out.append("  </g>")
        return "\n".join(out) if len(out) > 2 else ""

    def hair_front(self):
        if not self.p["hair"]:
            return ""
        style, colour = self.p["hair"]
        c = HAIR[colour]
        hy, rx, ry = self.hy, self.rx, self.ry
        top = hy - ry
        out = ['  <g id="hair">']
        if style in ("short", "messy", "long", "ponytail", "braid", "pigtails", "curly"):
            if style == "messy":
                d = (f"M{100 - rx - 4} {hy + 4} Q{100 - rx - 8} {top - 6} 100 {top - 8} Q{100 + rx + 8} {top - 6} "
                     f"{100 + rx + 4} {hy + 4} L{100 + rx - 6} {hy - 18} L{100 + 22} {top + 14} L{100 + 8} {top + 24} "
                     f"L100 {top + 12} L{100 - 14} {top + 26} L{100 - 26} {top + 14} L{100 - rx + 6} {hy - 16} Z")
                out.append(f'    <path d="{d}" fill="{c}" {STROKE}/>')
                out.append(f'    <path d="M96 {top - 6} Q90 {top - 24} 108 {top - 26} Q100 {top - 16} 104 {top - 6}" '
                           f'fill="{c}" {STROKE}/>')
            elif style == "curly":
                out.append(f'    <path d="M{100 - rx} {hy - 6} Q{100 - rx} {top - 4} 100 {top - 4} '
                           f'Q{100 + rx} {top - 4} {100 + rx} {hy - 6} Q100 {top + 8} {100 - rx} {hy - 6} Z" '
                           f'fill="{c}" {STROKE}/>')
            else:
                fringe = top + (18 if style == "short" else 22)
                d = (f"M{100 - rx - 3} {hy + (0 if style == 'short' else 18)} Q{100 - rx - 6} {top - 8} 100 {top - 6} "
                     f"Q{100 + rx + 6} {top - 8} {100 + rx + 3} {hy + (0 if style == 'short' else 18)} "
                     f"L{100 + rx - 4} {hy - 12} Q{100 + 20} {fringe} 100 {fringe - 6} "
                     f"Q{100 - 10} {fringe + 4} {100 - 30} {fringe} Q{100 - rx + 4} {fringe + 6} {100 - rx + 4} {hy - 12} Z")
                out.append(f'    <path d="{d}" fill="{c}" {STROKE}/>')
                out.append(f'    <path d="M{100 - 20} {top + 2} Q100 {top - 4} {100 + 22} {top + 4}" fill="none" '
                           f'stroke="#ffffff" stroke-opacity="0.35" stroke-width="4"/>')
        if style == "sides":
            for side in (-1, 1):
                x = 100 + side * rx
                out.append(f'    <path d="M{x - side * 6} {hy - 20} Q{x + side * 12} {hy - 16} {x + side * 8} {hy + 4} '
                           f'Q{x + side * 2} {hy + 12} {x - side * 4} {hy + 6} Z" fill="{c}" {STROKE}/>')
        if style == "bald":
            for side in (-1, 1):
                x = 100 + side * rx
                out.append(f'    <path d="M{x - side * 4} {hy - 14} Q{x + side * 14} {hy - 10} {x + side * 10} {hy + 14} '
                           f'Q{x + side * 2} {hy + 20} {x - side * 4} {hy + 12} Z" fill="{c}" {STROKE}/>')
            out.append(f'    <ellipse cx="86" cy="{top + 16}" rx="12" ry="6" fill="#ffffff" fill-opacity="0.4"/>')
        if style == "bun":
            out.append(f'    <path d="M{100 - rx - 3} {hy + 8} Q{100 - rx - 6} {top - 6} 100 {top - 4} '
                       f'Q{100 + rx + 6} {top - 6} {100 + rx + 3} {hy + 8} L{100 + rx - 6} {hy - 14} '
                       f'Q{100 + 30} {top + 12} 100 {top + 14} Q{100 - 30} {top + 12} {100 - rx + 6} {hy - 14} Z" '
                       f'fill="{c}" {STROKE}/>')
            out.append(f'    <path d="M100 {top - 2} L100 {top + 12}" stroke="{darker(c, 0.8)}" stroke-width="2.5"/>')
        out.append("  </g>")
        return "\n".join(out) if len(out) > 2 else ""

    def hat(self):
        if not self.p["hat"]:
            return ""
        kind, c = self.p["hat"]
        hy, rx, ry = self.hy, self.rx, self.ry
        top = hy - ry
        d = darker(c)
        out = ['  <g id="hat">']
        if kind == "flatcap":
            out.append(f'    <path d="M{100 - rx - 4} {hy - 16} Q{100 - rx} {top - 10} 100 {top - 10} '
                       f'Q{100 + rx + 4} {top - 10} {100 + rx + 6} {hy - 22} Z" fill="{c}" {STROKE}/>')
            out.append(f'    <path d="M{100 - rx - 4} {hy - 16} Q100 {hy - 34} {100 + rx + 16} {hy - 20} '
                       f'Q100 {hy - 18} {100 - rx - 4} {hy - 16} Z" fill="{d}" {STROKE}/>')
        if kind == "tophat":
            out.append(f'    <ellipse cx="100" cy="{top + 10}" rx="{rx + 14}" ry="9" fill="{c}" {STROKE}/>')
            out.append(f'    <path d="M70 {top + 8} L74 {top - 50} L126 {top - 50} L130 {top + 8} Z" fill="{c}" {STROKE}/>')
            out.append(f'    <path d="M72 {top - 6} L128 {top - 6} L129 {top + 4} L71 {top + 4} Z" fill="#c83a3a"/>')
            out.append(f'    <path d="M82 {top - 44} L84 {top - 12}" stroke="#ffffff" stroke-opacity="0.3" stroke-width="5"/>')
        if kind == "bowler":
            out.append(f'    <ellipse cx="100" cy="{top + 12}" rx="{rx + 12}" ry="8" fill="{d}" {STROKE}/>')
            out.append(f'    <path d="M66 {top + 10} Q64 {top - 34} 100 {top - 34} Q136 {top - 34} 134 {top + 10} Z" '
                       f'fill="{c}" {STROKE}/>')
            out.append(f'    <path d="M67 {top + 2} L133 {top + 2}" stroke="#2a2018" stroke-width="6"/>')
        if kind == "toque":
            out.append(f'    <path d="M68 {top + 14} L70 {top - 10} Q50 {top - 30} 70 {top - 50} Q80 {top - 72} 100 {top - 60} '
                       f'Q120 {top - 72} 130 {top - 50} Q150 {top - 30} 130 {top - 10} L132 {top + 14} Z" '
                       f'fill="{c}" {STROKE}/>')
            out.append(f'    <path d="M68 {top + 14} L132 {top + 14}" stroke="#d8d8d0" stroke-width="8"/>')
            out.append(f'    <path d="M86 {top - 10} L88 {top - 40} M112 {top - 10} L112 {top - 40}" stroke="#d8d8d0" '
                       f'stroke-width="3"/>')
        if kind == "baker":
            out.append(f'    <path d="M{100 - rx} {hy - 24} Q{100 - rx - 6} {top - 24} 100 {top - 22} '
                       f'Q{100 + rx + 6} {top - 24} {100 + rx} {hy - 24} Z" fill="{c}" {STROKE}/>')
            out.append(f'    <circle cx="88" cy="{top - 6}" r="4" fill="#ffffff"/><circle cx="110" cy="{top - 10}" r="4" '
                       f'fill="#ffffff"/><circle cx="104" cy="{top + 6}" r="4" fill="#ffffff"/>')
        if kind in ("straw", "cowboy"):
            brim = rx + (30 if kind == "straw" else 34)
            crown_top = top - (26 if kind == "straw" else 36)
            if kind == "straw":
                out.append(f'    <ellipse cx="100" cy="{top + 14}" rx="{brim}" ry="13" fill="{c}" {STROKE}/>')
                out.append(f'    <path d="M68 {top + 12} Q66 {crown_top} 100 {crown_top} Q134 {crown_top} 132 {top + 12} Z" '
                           f'fill="{c}" {STROKE}/>')
                out.append(f'    <path d="M68 {top + 4} Q100 {top + 12} 132 {top + 4} L132 {top - 6} Q100 {top + 2} 68 {top - 6} Z" '
                           f'fill="#d84a3a"/>')
                for k in range(5):
                    out.append(f'    <path d="M{100 - brim + 14 + 26 * k} {top + 18} l10 -4" stroke="{d}" stroke-width="2"/>')
            else:
                out.append(f'    <path d="M{100 - brim} {top + 2} Q{100 - brim + 6} {top + 26} 100 {top + 22} '
                           f'Q{100 + brim - 6} {top + 26} {100 + brim} {top + 2} Q{100 + brim - 16} {top + 18} 100 {top + 12} '
                           f'Q{100 - brim + 16} {top + 18} {100 - brim} {top + 2} Z" fill="{d}" {STROKE}/>')
                out.append(f'    <path d="M66 {top + 12} Q62 {crown_top} 84 {crown_top} Q100 {crown_top + 12} 116 {crown_top} '
                           f'Q138 {crown_top} 134 {top + 12} Q100 {top + 20} 66 {top + 12} Z" fill="{c}" {STROKE}/>')
                out.append(f'    <path d="M67 {top + 2} Q100 {top + 10} 133 {top + 2}" stroke="#3a2418" stroke-width="6" '
                           f'fill="none"/>')
        if kind == "hibiscus":
            out.append(self.flower(100 - rx + 6, top + 24, 22, c, "#ffd84a"))
        out.append("  </g>")
        return "\n".join(out)

    def face(self):
        f = self.p["face"]
        hy = self.hy
        ex = 17 if self.child else 16
        ey = hy + 2
        er = 9 if self.child else 7.5
        hair = HAIR[self.p["hair"][1]] if self.p["hair"] else OUTLINE
        out = ['  <g id="face">']
        # Ears, then the head itself with its light.
        out.append(f'    <ellipse cx="{100 - self.rx}" cy="{hy + 6}" rx="8" ry="11" fill="{self.skin}" {STROKE}/>')
        out.append(f'    <ellipse cx="{100 + self.rx}" cy="{hy + 6}" rx="8" ry="11" fill="{self.skin}" {STROKE}/>')
        out.append(f'    <ellipse {self.head_shape()} fill="{self.skin}" {STROKE}/>')
        out.append(f'    <ellipse {self.head_shape()} fill="url(#shine)"/>')
        if extra(f, "stubble"):
            out.append(f'    <path d="M{100 - self.rx + 8} {hy + 18} Q100 {hy + self.ry + 12} {100 + self.rx - 8} {hy + 18} '
                       f'Q100 {hy + self.ry - 4} {100 - self.rx + 8} {hy + 18} Z" fill="#5a4030" fill-opacity="0.18"/>')
        # Cheeks.
        blush = 0.55 if extra(f, "cheeks") else 0.35
        out.append(f'    <ellipse cx="{100 - ex - 12}" cy="{ey + 20}" rx="9" ry="6" fill="#f07070" fill-opacity="{blush}"/>')
        out.append(f'    <ellipse cx="{100 + ex + 12}" cy="{ey + 20}" rx="9" ry="6" fill="#f07070" fill-opacity="{blush}"/>')
        if extra(f, "freckles"):
            for dx, dy in ((-6, 0), (0, 4), (6, -1)):
                for side in (-1, 1):
                    out.append(f'    <circle cx="{100 + side * (ex + 10) + dx}" cy="{ey + 16 + dy}" r="1.6" '
                               f'fill="#b86a3a"/>')
        # Eyes.
        for side in (-1, 1):
            x = 100 + side * ex
            if extra(f, "sunglasses"):
                continue
            if extra(f, "wink") and side == 1:
                out.append(f'    <path d="M{x - 7} {ey + 1} Q{x} {ey - 6} {x + 7} {ey + 1}" fill="none" '
                           f'stroke="{OUTLINE}" stroke-width="3"/>')
                continue
            out.append(f'    <ellipse cx="{x}" cy="{ey}" rx="{er * 0.85:.1f}" ry="{er}" fill="#ffffff" {STROKE}/>')
            out.append(f'    <circle cx="{x + 1}" cy="{ey + 1}" r="{er * 0.55:.1f}" fill="#3a2a20"/>')
            out.append(f'    <circle cx="{x + 2.5}" cy="{ey - 1.5}" r="{er * 0.2:.1f}" fill="#ffffff"/>')
            if extra(f, "lashes"):
                out.append(f'    <path d="M{x + side * 6} {ey - 5} l{side * 5} -4 M{x + side * 2} {ey - 8} l{side * 3} -5" '
                           f'stroke="{OUTLINE}" stroke-width="2.2"/>')
        if extra(f, "wrinkles"):
            for side in (-1, 1):
                x = 100 + side * (ex + 11)
                out.append(f'    <path d="M{x} {ey - 2} l{side * 5} -2 M{x} {ey + 3} l{side * 5} 1" stroke="{OUTLINE}" '
                           f'stroke-width="1.6" stroke-opacity="0.6"/>')
        # Brows.
        brow = HAIR[extra(f, "bigbrows")] if extra(f, "bigbrows") else hair
        bw = 6 if extra(f, "bigbrows") else 3.5
        out.append(f'    <path d="M{100 - ex - 8} {ey - 13} Q{100 - ex} {ey - 18} {100 - ex + 8} {ey - 14} '
                   f'M{100 + ex - 8} {ey - 14} Q{100 + ex} {ey - 18} {100 + ex + 8} {ey - 13}" fill="none" '
                   f'stroke="{brow if brow != HAIR["white"] else "#d8d2c6"}" stroke-width="{bw}" stroke-linecap="round"/>')
        if extra(f, "bigbrows"):
            out.append(f'    <path d="M{100 - ex - 8} {ey - 13} Q{100 - ex} {ey - 18} {100 - ex + 8} {ey - 14} '
                       f'M{100 + ex - 8} {ey - 14} Q{100 + ex} {ey - 18} {100 + ex + 8} {ey - 13}" fill="none" '
                       f'stroke="{OUTLINE}" stroke-width="1.2" stroke-opacity="0.5"/>')
        # Nose and mouth.
        out.append(f'    <path d="M97 {ey + 8} Q92 {ey + 18} 100 {ey + 19} Q104 {ey + 19} 105 {ey + 16}" fill="none" '
                   f'stroke="{darker(self.skin, 0.7)}" stroke-width="2.5"/>')
        my = ey + 29
        lips = "#c8485a" if extra(f, "lips") else "#9a3a30"
        out.append(f'    <path d="M88 {my} Q100 {my + 12} 112 {my} Q100 {my + 5} 88 {my} Z" fill="{lips}" {STROKE}/>')
        if extra(f, "sunglasses"):
            out.append(f'    <path d="M{100 - ex - 13} {ey - 8} L{100 - 3} {ey - 8} L{100 - 5} {ey + 5} Q{100 - ex} {ey + 12} '
                       f'{100 - ex - 11} {ey + 4} Z M{100 + ex + 13} {ey - 8} L{100 + 3} {ey - 8} L{100 + 5} {ey + 5} '
                       f'Q{100 + ex} {ey + 12} {100 + ex + 11} {ey + 4} Z" fill="#2a2a3a" {STROKE}/>')
            out.append(f'    <path d="M{100 - ex - 6} {ey - 4} l6 0 M{100 + ex - 2} {ey - 4} l6 0" stroke="#8ad0f0" '
                       f'stroke-width="3"/>')
            out.append(f'    <path d="M{100 - 3} {ey - 6} L{100 + 3} {ey - 6}" stroke="{OUTLINE}" stroke-width="3"/>')
        if extra(f, "glasses"):
            out.append(f'    <circle cx="{100 - ex}" cy="{ey}" r="12" fill="#ffffff" fill-opacity="0.25" '
                       f'stroke="#5a4a3a" stroke-width="3"/>')
            out.append(f'    <circle cx="{100 + ex}" cy="{ey}" r="12" fill="#ffffff" fill-opacity="0.25" '
                       f'stroke="#5a4a3a" stroke-width="3"/>')
            out.append(f'    <path d="M{100 - ex + 12} {ey - 2} Q100 {ey - 6} {100 + ex - 12} {ey - 2}" fill="none" '
                       f'stroke="#5a4a3a" stroke-width="3"/>')
        beard = extra(f, "beard")
        if beard:
            c = HAIR[beard]
            out.append(f'    <path d="M{100 - self.rx + 6} {hy + 12} Q{100 - self.rx + 4} {hy + 70} 100 {hy + 92} '
                       f'Q{100 + self.rx - 4} {hy + 70} {100 + self.rx - 6} {hy + 12} Q{100 + 20} {hy + 44} 100 {my + 8} '
                       f'Q{100 - 20} {hy + 44} {100 - self.rx + 6} {hy + 12} Z" fill="{c}" {STROKE}/>')
            out.append(f'    <path d="M90 {hy + 60} Q96 {hy + 74} 94 {hy + 84} M110 {hy + 60} Q104 {hy + 74} 106 {hy + 84}" '
                       f'fill="none" stroke="{darker(c, 0.8)}" stroke-width="2.5"/>')
        goatee = extra(f, "goatee")
        if goatee:
            out.append(f'    <path d="M92 {my + 10} Q100 {my + 26} 108 {my + 10} Q100 {my + 14} 92 {my + 10} Z" '
                       f'fill="{HAIR[goatee]}" {STROKE}/>')
        for key in ("moustache", "curlmoustache"):
            m = extra(f, key)
            if not m:
                continue
            c = HAIR[m]
            if key == "moustache":
                out.append(f'    <path d="M100 {my - 8} Q86 {my - 12} 78 {my + 2} Q90 {my - 2} 100 {my - 3} '
                           f'Q110 {my - 2} 122 {my + 2} Q114 {my - 12} 100 {my - 8} Z" fill="{c}" {STROKE}/>')
            else:
                out.append(f'    <path d="M100 {my - 7} Q86 {my - 12} 80 {my - 4} Q74 {my - 10} 78 {my - 14} '
                           f'Q70 {my - 8} 80 {my} Q92 {my - 2} 100 {my - 3} Q108 {my - 2} 120 {my} Q130 {my - 8} 122 {my - 14} '
                           f'Q126 {my - 10} 120 {my - 4} Q114 {my - 12} 100 {my - 7} Z" fill="{c}" {STROKE}/>')
        side = extra(f, "sideburns")
        if side:
            for s in (-1, 1):
                x = 100 + s * (self.rx - 4)
                out.append(f'    <path d="M{x} {hy - 14} L{x} {hy + 18} L{x - s * 8} {hy + 12} L{x - s * 6} {hy - 14} Z" '
                           f'fill="{HAIR[side]}" {STROKE}/>')
        out.append("  </g>")
        return "\n".join(out)

    def alien_head(self):
        hy = self.hy
        c = self.skin
        return "\n".join([
            '  <g id="face">',
            f'    <path d="M80 {hy - 40} Q70 {hy - 70} 60 {hy - 78} M120 {hy - 40} Q130 {hy - 70} 140 {hy - 78}" '
            f'fill="none" {STROKE}/>',
            f'    <circle cx="60" cy="{hy - 80}" r="8" fill="#f0e040" {STROKE}/>',
            f'    <circle cx="140" cy="{hy - 80}" r="8" fill="#f0e040" {STROKE}/>',
            f'    <path d="M100 {hy - 52} Q150 {hy - 52} 150 {hy - 2} Q150 {hy + 40} 100 {hy + 58} '
            f'Q50 {hy + 40} 50 {hy - 2} Q50 {hy - 52} 100 {hy - 52} Z" fill="{c}" {STROKE}/>',
            f'    <path d="M100 {hy - 52} Q150 {hy - 52} 150 {hy - 2} Q150 {hy + 40} 100 {hy + 58} '
            f'Q50 {hy + 40} 50 {hy - 2} Q50 {hy - 52} 100 {hy - 52} Z" fill="url(#shine)"/>',
            f'    <ellipse cx="79" cy="{hy + 2}" rx="15" ry="20" fill="#1c1c2c" {STROKE} transform="rotate(25 79 {hy + 2})"/>',
            f'    <ellipse cx="121" cy="{hy + 2}" rx="15" ry="20" fill="#1c1c2c" {STROKE} '
            f'transform="rotate(-25 121 {hy + 2})"/>',
            f'    <circle cx="84" cy="{hy - 6}" r="5" fill="#ffffff"/><circle cx="126" cy="{hy - 6}" r="5" fill="#ffffff"/>',
            f'    <circle cx="76" cy="{hy + 8}" r="2" fill="#a0e0ff"/><circle cx="118" cy="{hy + 8}" r="2" fill="#a0e0ff"/>',
            f'    <path d="M90 {hy + 36} Q100 {hy + 44} 110 {hy + 36}" fill="none" {STROKE}/>',
            f'    <ellipse cx="80" cy="{hy - 34}" rx="12" ry="6" fill="#ffffff" fill-opacity="0.35"/>',
            "  </g>"])

    def robot_head(self):
        hy = self.hy
        older = "older" in self.p["face"]
        lamp = "#f05050" if older else "#50e070"
        eye = "#ffd040" if older else "#60e0ff"
        out = [
            '  <g id="face">',
            f'    <path d="M100 {hy - 46} L100 {hy - 70}" {STROKE}/>',
            f'    <circle cx="100" cy="{hy - 74}" r="9" fill="{lamp}" {STROKE}/>',
            f'    <circle cx="97" cy="{hy - 77}" r="3" fill="#ffffff" fill-opacity="0.7"/>',
            f'    <rect x="44" y="{hy - 6}" width="14" height="30" rx="5" fill="#8a96a4" {STROKE}/>',
            f'    <rect x="142" y="{hy - 6}" width="14" height="30" rx="5" fill="#8a96a4" {STROKE}/>',
            f'    <rect x="52" y="{hy - 48}" width="96" height="92" rx="{16 if not older else 8}" fill="{self.skin}" {STROKE}/>',
            f'    <rect x="52" y="{hy - 48}" width="96" height="92" rx="{16 if not older else 8}" fill="url(#shine)"/>',
            f'    <rect x="62" y="{hy - 34}" width="76" height="56" rx="10" fill="#24303e" {STROKE}/>',
            f'    <ellipse cx="82" cy="{hy - 8}" rx="9" ry="{11 if not older else 6}" fill="{eye}"/>',
            f'    <ellipse cx="118" cy="{hy - 8}" rx="9" ry="{11 if not older else 6}" fill="{eye}"/>',
            f'    <path d="M84 {hy + 10} Q100 {hy + 20} 116 {hy + 10}" fill="none" stroke="{eye}" stroke-width="4" '
            'stroke-linecap="round"/>',
            f'    <circle cx="60" cy="{hy + 34}" r="3" fill="#6a7684"/><circle cx="140" cy="{hy + 34}" r="3" fill="#6a7684"/>',
            f'    <circle cx="60" cy="{hy - 40}" r="3" fill="#6a7684"/><circle cx="140" cy="{hy - 40}" r="3" fill="#6a7684"/>',
        ]
        if older:
            out.append(f'    <path d="M52 {hy + 28} h96" stroke="#8a96a4" stroke-width="4"/>')
        out.append("  </g>")
        return "\n".join(out)

    def draw(self):
        """The person's groups, back to front."""
        age = self.p["age"]
        # The head is drawn at the size its features are written for, then enlarged about its centre: the
        # friendly big-headed look, with outlines that stay in proportion.
        grow = f'transform="translate(100 {self.hy}) scale({self.grow}) translate(-100 -{self.hy})"'
        back = self.hair_back()
        parts = [f"  <!-- {self.name} -->"]
        if back:
            parts.append(f'  <g {grow}>\n{indent(back, "  ")}\n  </g>')
        parts.append(self.body())
        if age == "alien":
            head = [self.alien_head()]
        elif age == "robot":
            head = [self.robot_head()]
        else:
            head = [self.face(), self.hair_front(), self.hat()]
        parts.append(f'  <g {grow}>\n{indent(chr(10).join(h for h in head if h), "  ")}\n  </g>')
        # Group names carry the person's, so that a file with several people keeps its ids unique.
        return "\n".join(part for part in parts if part).replace('<g id="', f'<g id="{self.name}-')


def indent(text, pad):
    return "\n".join(pad + line if line else line for line in text.splitlines())


def svg(width, height, comment, body):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
            f'viewBox="0 0 {width} {height}">\n  <!-- {comment} Written by tools/art/people.py. -->\n'
            f"{DEFS}{body}\n</svg>\n")


def portrait(name):
    """The speaker portrait: the person from the waist up, faded out towards the bottom edge."""
    person = Person(name)
    # The presenter's slide-in comes to rest with the picture about 21 columns past the screen's left edge, and the
    # dialogue's frame starts right at its right edge: so 200 local units over 240 columns from column 40, clear
    # of both, and the head's top (with any hat) well inside the picture.
    body = (f'  <defs>\n    <linearGradient id="fade" x1="0" y1="0" x2="0" y2="1">\n'
            f'      <stop offset="0.86" stop-color="#ffffff"/>\n      <stop offset="1" stop-color="#ffffff" '
            f'stop-opacity="0"/>\n    </linearGradient>\n'
            f'    <mask id="bottom" maskUnits="userSpaceOnUse" x="0" y="0" width="288" height="512">\n'
            f'      <rect width="288" height="512" fill="url(#fade)"/>\n    </mask>\n  </defs>\n'
            f'  <g mask="url(#bottom)">\n  <g transform="translate(40 96) scale(1.2)">\n'
            f"{indent(person.draw(), '  ')}\n  </g>\n  </g>")
    return svg(288, 512, f"Speaker portrait: {name}, from the waist up, on a clear ground.", body)


def medallion(name, x, y, size, key, high=False):
    """Head and shoulders in a round medallion of the person's colour, in the square (x, y, size); high puts the
    chin above the middle, where a button's caption runs, with more of the clothes below."""
    person = Person(name)
    r = size / 2 - 4
    cx, cy = x + size / 2, y + size / 2
    scale = size / 200 * (0.52 if high else 0.86)
    # The head a little above the middle, the shoulders and their clothes below it.
    top = person.hy - 96 if person.p["age"] not in ("alien", "robot") else person.hy - 104
    if high:
        top -= 10
    tx = cx - 100 * scale
    ty = y + 4 - top * scale
    clip = f"clip-{key}"
    return "\n".join([
        f'  <clipPath id="{clip}"><circle cx="{cx}" cy="{cy}" r="{r}"/></clipPath>',
        f'  <circle cx="{cx}" cy="{cy}" r="{r}" fill="{person.p["back"]}"/>',
        f'  <circle cx="{cx}" cy="{cy - r * 0.25:.1f}" r="{r * 0.7:.1f}" fill="#ffffff" fill-opacity="0.25"/>',
        f'  <g clip-path="url(#{clip})">',
        f'  <g transform="translate({tx:.2f} {ty:.2f}) scale({scale:.4f})">',
        indent(person.draw(), "  "),
        "  </g>",
        "  </g>",
        f'  <circle cx="{cx}" cy="{cy}" r="{r}" fill="none" stroke="{OUTLINE}" stroke-width="{max(3, size / 32):.1f}"/>',
        f'  <circle cx="{cx}" cy="{cy}" r="{r - max(3, size / 32) / 2 - 1.5:.1f}" fill="none" stroke="#ffffff" '
        f'stroke-opacity="0.5" stroke-width="2"/>',
    ])


def quest_button(giver, x, y, key):
    """A quest button of 160 x 176 at (x, y): the giver's medallion over a wooden stand, a quest badge on top. The
    button is stretched to its control, 0.75 to 1.07 as wide as high by the screen, so the cell sits in between."""
    w, h = 160, 176
    size = 136
    mx, my = x + (w - size) / 2, y + 24
    if isinstance(giver, tuple):
        # Two people share the medallion: each drawn smaller, side by side.
        left, right = (Person(name) for name in giver)
        r = size / 2 - 4
        cx, cy = mx + size / 2, my + size / 2
        scale = size / 200 * 0.62
        parts = [f'  <clipPath id="clip-{key}"><circle cx="{cx}" cy="{cy}" r="{r}"/></clipPath>',
                 f'  <circle cx="{cx}" cy="{cy}" r="{r}" fill="{left.p["back"]}"/>',
                 f'  <circle cx="{cx}" cy="{cy - r * 0.25:.1f}" r="{r * 0.7:.1f}" fill="#ffffff" fill-opacity="0.25"/>',
                 f'  <g clip-path="url(#clip-{key})">']
        for person, dx in ((right, 30), (left, -30)):
            tx = cx + dx - 100 * scale
            ty = cy - 20 - person.hy * scale
            parts += [f'  <g transform="translate({tx:.2f} {ty:.2f}) scale({scale:.4f})">', indent(person.draw(), "  "),
                      "  </g>"]
        parts += ["  </g>",
                  f'  <circle cx="{cx}" cy="{cy}" r="{r}" fill="none" stroke="{OUTLINE}" stroke-width="5"/>',
                  f'  <circle cx="{cx}" cy="{cy}" r="{r - 4:.1f}" fill="none" stroke="#ffffff" stroke-opacity="0.5" '
                  f'stroke-width="2"/>']
        face = "\n".join(parts)
    else:
        face = medallion(giver, mx, my, size, key)
    bx, by = x + w / 2, y + 24
    return "\n".join([
        # The stand under the medallion: a short wooden plaque.
        f'  <rect x="{x + 22}" y="{y + h - 30}" width="{w - 44}" height="24" rx="8" fill="#c98a4a" stroke="{OUTLINE}" '
        f'stroke-width="4"/>',
        f'  <path d="M{x + 32} {y + h - 19} h{w - 64}" stroke="#8a5226" stroke-width="3" stroke-linecap="round"/>',
        face,
        # The quest badge: a gold disc with an exclamation mark, over the medallion's top.
        f'  <circle cx="{bx}" cy="{by}" r="21" fill="#f6cc40" stroke="{OUTLINE}" stroke-width="4"/>',
        f'  <circle cx="{bx - 6}" cy="{by - 7}" r="8" fill="#fff6c0" fill-opacity="0.7"/>',
        f'  <path d="M{bx} {by - 13} L{bx} {by + 4}" stroke="{OUTLINE}" stroke-width="8" stroke-linecap="round"/>',
        f'  <circle cx="{bx}" cy="{by + 13}" r="4.5" fill="{OUTLINE}"/>',
    ])


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "content", "art")
    icons = os.path.join(root, "ui", "icons")
    written = []

    def write(path, text):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        written.append(path)

    for name in SPEAKERS:
        write(os.path.join(icons, "cutscene", name + ".svg"), portrait(name))
    cells = []
    for (col, row), name in sorted(ATLAS.items(), key=lambda item: (item[0][1], item[0][0])):
        cells.append(f"  <!-- column {col}, row {row} -->")
        cells.append(medallion(name, (col - 1) * 128, (row - 1) * 128, 128, f"{col}{row}"))
    write(os.path.join(icons, "npcs.svg"),
          svg(512, 512, "The quest givers' portraits: 4 x 4 cells of 128, each where the game reads its giver.",
              "\n".join(cells)))
    for file, name in COSTUMES.items():
        write(os.path.join(icons, "characters", file + ".svg"),
              svg(128, 128, f"The start menus' costume picture: {name}, the face above the button's caption.",
                  medallion(name, 0, 0, 128, "c", high=True)))
    for file, name in ENTITY_ICONS.items():
        write(os.path.join(root, "ui", file + ".svg"),
              svg(64, 64, f"A character's entity icon: {name}, head and shoulders in a medallion.",
                  medallion(name, 0, 0, 64, "e")))
    buttons = []
    for (col, row), giver in sorted(QUESTS.items(), key=lambda item: (item[0][1], item[0][0])):
        buttons.append(f"  <!-- column {col}, row {row} -->")
        buttons.append(quest_button(giver, (col - 1) * 160, (row - 1) * 176, f"q{col}{row}"))
    write(os.path.join(root, "gui", "quests.svg"),
          svg(640, 704, "The planet menu's quest buttons: 4 x 4 cells of 160 x 176, one per giver's skin.",
              "\n".join(buttons)))
    print(f"people.py: wrote {len(written)} pictures")


if __name__ == "__main__":
    main()
