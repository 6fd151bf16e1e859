#!/usr/bin/env python3
"""loadings.py: writes the loading window's pictures as SVG under content/art/ui/loadings (run by hand, not by the
build; its output is committed and rendered by the build like every other picture of content/art).

Each picture is a 640 x 360 scene of what is about to load: the grandparents' farm in its season, the town, the
village, the visitors' ship, the farewell. The window stretches the picture over the whole screen, so a 4:3 or 5:4
screen shows it taller than drawn: the scenes keep their subjects in the middle and avoid large round shapes that
would show the stretch most. Everything stands on the ground line at GROUND; the band below it stays calm (a plain
meadow or floor shaded darker towards the bottom), since the window writes its description, progress bar and
press-key hint there. No picture holds words.

The people are the portrait figures of tools/art/people.py, drawn from the waist up, so each stands behind a fence,
a hedge, a counter or a crowd that hides where the figure ends.

Usage: tools/art/loadings.py [content/art folder]   (default: the repository's content/art)
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import people  # noqa: E402
from svgkit import OUT, Pic, _num, dark, light  # noqa: E402

W, H = 640, 360
GROUND = 238  # the line the scenes stand on, in drawing units
LIFT = 1.04  # the whole drawing is enlarged about the top middle, which brings GROUND to 248 in the picture: the
# window's description label starts at 0.7 of the height (252)


class Scene(Pic):
    """A 640 x 360 picture rendered at twice that size, with linear gradients and raw SVG besides the kit's shapes."""

    def __init__(self, note):
        super().__init__(1280, 720, view=(W, H), note=note)
        self.sw = [1.8]
        self.defs = []
        self.ids = set()

    def raw(self, text):
        self.body.append("  " * self.depth + text)

    def linear(self, gid, stops, x2=0, y2=1, y1=0, user=None):
        """A linear gradient: stops are (offset, colour[, opacity]); top to bottom unless told; user gives
        (x1, y1, x2, y2) in picture units."""
        if gid in self.ids:
            return "url(#%s)" % gid
        self.ids.add(gid)
        s = "".join('<stop offset="%s" stop-color="%s"%s/>' % (_num(float(o)), c, (' stop-opacity="%s"' % _num(
            float(rest[0]))) if rest else "") for o, c, *rest in stops)
        if user:
            pos = 'gradientUnits="userSpaceOnUse" x1="%s" y1="%s" x2="%s" y2="%s"' % tuple(_num(float(v)) for v in user)
        else:
            pos = 'x1="0" y1="%s" x2="%s" y2="%s"' % (_num(float(y1)), _num(float(x2)), _num(float(y2)))
        self.defs.append('    <linearGradient id="%s" %s>%s</linearGradient>' % (gid, pos, s))
        return "url(#%s)" % gid

    def text(self):
        self.body.insert(0, '  <g transform="translate(320 0) scale(%s) translate(-320 0)">' % _num(float(LIFT)))
        self.body.append("  </g>")
        out = super().text()
        head, _, rest = out.partition("\n")
        extra = people.DEFS
        if self.defs:
            extra += "  <defs>\n" + "\n".join(self.defs) + "\n  </defs>\n"
        return head + "\n" + extra + rest


# ---- the sky, the land and the calm band ------------------------------------------------------------------------

def sky(p, top, bottom, name="sky"):
    p.rect(0, 0, W, H, p.linear(name, [(0, top), (1, bottom)]), stroke=None, flat=True)


def hills(p, d, colour, edge=True):
    p.path(d, colour, flat=True, stroke=dark(colour, 0.2) if edge else None, sw=1.4)


def ground(p, colour, y=GROUND, name="ground"):
    """The foreground the scene stands on, reaching the bottom edge, shaded darker towards it where the window
    writes over it."""
    p.path("M0 %s C160 %s 480 %s 640 %s V360 H0 Z" % (y + 4, y - 4, y + 6, y - 2), colour, flat=True, stroke=None)
    for x, dy in ((24, 10), (150, 14), (612, 12), (560, 20), (70, 24), (590, 34)):
        p.path("M%s %sl-3 -6M%s %sl0 -8M%s %sl3 -6" % (x, y + dy, x, y + dy, x, y + dy), "none",
               stroke=dark(colour, 0.18), sw=1.4)
    p.rect(0, y - 6, W, H - y + 6, p.linear("calm", [(0, "#000000", 0), (0.3, "#000000", 0.06),
                                                      (1, "#000000", 0.38)]), stroke=None, flat=True)


def floor(p, colour, y=GROUND):
    """An indoor or paved foreground: one plain colour with a soft line, darker towards the bottom."""
    p.rect(0, y, W, H - y, colour, stroke=None, flat=True)
    p.line("M0 %sH640" % y, dark(colour, 0.25), sw=1.6)
    p.rect(0, y, W, H - y, p.linear("calm", [(0, "#000000", 0), (0.3, "#000000", 0.06), (1, "#000000", 0.38)]),
           stroke=None, flat=True)


def cloud(p, x, y, s=1.0, colour="#ffffff", opacity=0.95):
    with p.at(x, y, s):
        p.raw('<g opacity="%s">' % _num(float(opacity)))
        p.path("M-40 8c-10 0-12-14 0-16c0-14 20-18 28-8c6-12 30-12 34 2c14-2 20 14 8 22z", colour, flat=True,
               stroke=None)
        p.path("M-40 8h70", "none", stroke=dark(colour, 0.08), sw=2)
        p.raw("</g>")


def sun(p, x, y, r=16):
    for k in range(12):
        a = k * math.pi / 6
        p.line("M%.1f %.1fL%.1f %.1f" % (x + math.cos(a) * (r + 5), y + math.sin(a) * (r + 5),
                                         x + math.cos(a) * (r + 12), y + math.sin(a) * (r + 12)), "#ffd84a", sw=3)
    p.circle(x, y, r, "#ffe066", stroke="#f0a830", sw=2)


def stars(p, spots):
    for x, y, r in spots:
        p.path("M%s %sl%s %sl%s -%sl-%s -%sz" % (x, y - r, r * 0.3, r * 0.7, r * 0.7, r * 0.3, r * 0.7, r * 0.3),
               "#fff6c8", flat=True, stroke=None)
        p.path("M%s %sl-%s %sl-%s -%sl%s -%sz" % (x, y + r, r * 0.3, -r * 0.7, r * 0.7, -r * 0.3, r * 0.7,
                                                 -r * 0.3), "#fff6c8", flat=True, stroke=None)


def moon(p, x, y, r=18):
    p.path("M%s %s a%s %s 0 1 0 %s %s a%s %s 0 1 1 -%s -%s z" % (x, y - r, r, r, r * 0.9, r * 1.6, r * 0.9, r * 0.9,
                                                               r * 0.9, r * 1.6), "#fff2b0", stroke="#d8c070", sw=1.6)


# ---- plants, fences and hedges ------------------------------------------------------------------------------------

def tree(p, x, y, r=26, crown="#5aa84a", trunk="#8a5a32"):
    p.path("M%s %sl3 -%s h%s l3 %sz" % (x - 7, y, r * 1.2, 8, r * 1.2), trunk)
    for dx, dy, k in ((-0.55, -1.5, 0.62), (0.55, -1.55, 0.62), (0, -2.05, 0.72), (0, -1.45, 0.7)):
        p.circle(x + dx * r, y + dy * r, k * r, crown)
    p.shine(x - r * 0.35, y - r * 2.3, r * 0.28, r * 0.16, 0.35)


def pine(p, x, y, h=60, colour="#3f8a4a", snow=False):
    p.rect(x - 4, y - 10, 8, 10, "#7a4a22")
    for k in range(3):
        top = y - h + k * h * 0.25
        w = h * (0.22 + 0.1 * k)
        p.path("M%s %sL%s %sH%sZ" % (x, top, x + w, top + h * 0.42, x - w), colour)
        if snow:
            p.path("M%s %sl%s %sl-%s 3l-%s -3z" % (x, top, w * 0.4, h * 0.17, w * 0.4, w * 0.4), "#ffffff",
                   stroke=None)


def bush(p, x, y, w=40, colour="#4f9a44"):
    p.path("M%s %sc-4-14 10-20 16-12c4-10 18-8 20 2c10-4 16 8 8 10z" % (x - w / 2, y), colour)
    p.path("M%s %sh%s" % (x - w / 2, y, w + 4), "none", stroke=dark(colour, 0.2), sw=1.2)


def fence(p, x0, x1, y, h=22, colour="#f2ead8"):
    p.rect(x0, y - h * 0.8, x1 - x0, 4, colour)
    p.rect(x0, y - h * 0.4, x1 - x0, 4, colour)
    x = x0
    while x <= x1:
        p.path("M%s %sv-%sl4 -4l4 4v%sz" % (x, y, h, h), colour)
        x += 20


def hedge(p, x0, x1, top, bottom=GROUND + 2, colour="#4f9a44"):
    """A solid hedge from top down to bottom: what hides a standing figure's waist."""
    d = "M%s %s" % (x0, bottom)
    n = max(2, int((x1 - x0) / 22))
    step = (x1 - x0) / n
    d += "V%s" % (top + 6)
    for k in range(n):
        d += "q%s -12 %s 0" % (_num(step / 2), _num(step))
    d += "V%sz" % bottom
    p.path(d, colour)
    for k in range(n):
        p.shine(x0 + step * (k + 0.4), top + 3, step * 0.22, 2.4, 0.3)


def stone_wall(p, x0, x1, top, bottom=GROUND + 2, colour="#b8b0a0"):
    p.rect(x0, top, x1 - x0, bottom - top, colour, rx=4)
    y = top + 6
    row = 0
    while y < bottom - 4:
        x = x0 + (10 if row % 2 else 0)
        while x < x1 - 8:
            p.line("M%s %sv8" % (x + 18, y), dark(colour, 0.25), sw=1.2)
            x += 22
        p.line("M%s %sH%s" % (x0 + 2, y + 9, x1 - 2), dark(colour, 0.25), sw=1.2)
        y += 10
        row += 1


def flowers(p, spots, colours=("#ffffff", "#ffd84a", "#f06a8a")):
    for k, (x, y) in enumerate(spots):
        c = colours[k % len(colours)]
        for dx, dy in ((0, -2.6), (2.5, -0.8), (1.5, 2.1), (-1.5, 2.1), (-2.5, -0.8)):
            p.circle(x + dx, y + dy, 1.8, c, flat=True, stroke=None)
        p.circle(x, y, 1.3, "#f0a030", flat=True, stroke=None)


def sunflower(p, x, y, h=44):
    p.line("M%s %sv-%s" % (x, y, h), "#4f8a34", sw=3)
    p.path("M%s %sc-8-2-10 4-10 4c6 2 10-4 10-4z" % (x, y - h * 0.5), "#5aa84a", sw=1)
    for k in range(10):
        a = k * math.pi / 5
        p.ellipse(x + math.cos(a) * 8, y - h + math.sin(a) * 8, 5, 2.6, "#ffd02a", sw=1,
                  transform="rotate(%d %.1f %.1f)" % (k * 36, x + math.cos(a) * 8, y - h + math.sin(a) * 8))
    p.circle(x, y - h, 6, "#7a4a22", sw=1.2)


def crop_rows(p, x0, y0, x1, y1, colour, rows=5, tuft=None):
    """A field on the hill: a band between two horizontal lines with sloped rows."""
    p.path("M%s %sL%s %sL%s %sL%s %sz" % (x0 + 20, y0, x1 - 20, y0, x1, y1, x0, y1), colour, flat=True,
           sw=1.4)
    for k in range(1, rows):
        t = k / rows
        p.line("M%s %sL%s %s" % (x0 + 20 - 20 * t, y0 + (y1 - y0) * t, x1 - 20 + 20 * t, y0 + (y1 - y0) * t),
               dark(colour, 0.18), sw=1.6)
    if tuft:
        for k in range(rows):
            yy = y0 + (y1 - y0) * (k + 0.6) / rows
            for j in range(8):
                xx = x0 + 24 + j * (x1 - x0 - 48) / 7
                p.path("M%s %sl-2 -5M%s %sl0 -6M%s %sl2 -5" % (xx, yy, xx, yy, xx, yy), "none", stroke=tuft, sw=1.4)


def wheat(p, x0, x1, top, bottom=GROUND + 2, colour="#e8c050"):
    """A golden field of ripe wheat, its ears along the top: it hides what stands in it."""
    p.path("M%s %sV%s" % (x0, bottom, top + 4) + "".join("q3 -8 6 0" for _ in range(int((x1 - x0) / 6))) +
           "V%sz" % bottom, colour)
    for k in range(int((x1 - x0) / 9)):
        x = x0 + 5 + k * 9
        p.ellipse(x, top + 1, 2.2, 5, light(colour, 0.25), sw=0.8)
        p.line("M%s %sv%s" % (x, top + 6, 12), dark(colour, 0.2), sw=1)


# ---- buildings -----------------------------------------------------------------------------------------------

def window(p, x, y, w=16, h=18, frame="#ffffff", glass="#a8d8f0", lit=False):
    p.rect(x, y, w, h, "#fff0a0" if lit else glass, stroke=OUT)
    p.line("M%s %sv%sM%s %sh%s" % (x + w / 2, y, h, x, y + h / 2, w), frame, sw=2)
    if not lit:
        p.line("M%s %sl5 -5" % (x + 3, y + h - 4), "#ffffff", sw=1.4, opacity=0.7)


def farmhouse(p, x, y, w=110, h=62, wall="#f4e2b8", roof="#c0473a", lit=False):
    """The grandparents' farmhouse: a gabled roof, a porch, two windows and a chimney; x is its left edge."""
    p.rect(x + w * 0.68, y - h - 40, 12, 30, "#9a5a3a")
    p.rect(x, y - h, w, h, wall)
    p.path("M%s %sL%s %sL%s %sz" % (x - 10, y - h + 4, x + w / 2, y - h - 46, x + w + 10, y - h + 4), roof)
    p.line("M%s %sL%s %sL%s %s" % (x - 4, y - h + 2, x + w / 2, y - h - 38, x + w + 4, y - h + 2), light(roof, 0.3),
           sw=2)
    p.circle(x + w / 2, y - h - 18, 7, "#fff4d8")
    p.line("M%s %sh14M%s %sv14" % (x + w / 2 - 7, y - h - 18, x + w / 2, y - h - 25), OUT, sw=1.2)
    p.rect(x + w / 2 - 10, y - 34, 20, 34, "#8a5432")
    p.circle(x + w / 2 + 6, y - 17, 1.6, "#f0c848", stroke=None)
    window(p, x + 12, y - h + 14, 20, 20, lit=lit)
    window(p, x + w - 32, y - h + 14, 20, 20, lit=lit)
    p.rect(x + 10, y - h + 36, 24, 4, "#7ab0d0", stroke=None)
    p.rect(x + w / 2 - 18, y - 38, 36, 5, dark(roof, 0.1))
    flowers(p, [(x + 14, y - h + 33), (x + 22, y - h + 34), (x + 30, y - h + 33)])


def barn(p, x, y, w=96, h=70, colour="#c9463a", trim="#f4f0ea"):
    """The red barn: a gambrel roof, a hay loft and the big cross-braced doors; x is its left edge."""
    d = "M%s %sV%sL%s %sL%s %sL%s %sL%s %sV%sz" % (x, y, y - h, x + w * 0.14, y - h - 30, x + w / 2, y - h - 46,
                                               x + w * 0.86, y - h - 30, x + w, y - h, y)
    p.path(d, colour)
    p.line("M%s %sL%s %sL%s %sL%s %sL%s %s" % (x - 3, y - h + 2, x + w * 0.14, y - h - 30, x + w / 2, y - h - 46,
                                            x + w * 0.86, y - h - 30, x + w + 3, y - h + 2), trim, sw=4)
    for k in range(1, 8):
        p.line("M%s %sv%s" % (x + k * w / 8, y - h + 4, h - 6), dark(colour, 0.15), sw=1.2)
    dw = w * 0.46
    p.rect(x + (w - dw) / 2, y - h * 0.62, dw, h * 0.62, trim)
    p.line("M%s %sl%s %sM%s %sl-%s %s" % (x + (w - dw) / 2, y - h * 0.62, dw, h * 0.62, x + (w + dw) / 2,
                                        y - h * 0.62, dw, h * 0.62), colour, sw=3)
    p.line("M%s %sv%s" % (x + w / 2, y - h * 0.62, h * 0.62), colour, sw=2)
    p.rect(x + w / 2 - 11, y - h - 24, 22, 18, "#f4d070")
    p.line("M%s %sh22M%s %sh22" % (x + w / 2 - 11, y - h - 18, x + w / 2 - 11, y - h - 12), "#c89a3a", sw=1.4)


def shed(p, x, y, w=44, h=34, colour="#a8784a"):
    p.rect(x, y - h, w, h, colour)
    p.path("M%s %sL%s %sL%s %sz" % (x - 5, y - h + 2, x + w * 0.3, y - h - 14, x + w + 5, y - h + 2), "#6a6a70")
    for k in range(1, 4):
        p.line("M%s %sv%s" % (x + k * w / 4, y - h + 3, h - 4), dark(colour, 0.2), sw=1.2)
    p.rect(x + w / 2 - 8, y - 24, 16, 24, dark(colour, 0.25))


def windmill(p, x, y, h=110, angle=20, body="#e8dcc0"):
    """The old mill: a tapered tower, its cap and four sails; x is its middle."""
    p.path("M%s %sL%s %sH%sL%s %sz" % (x - 26, y, x - 16, y - h, x + 16, x + 26, y), body)
    p.path("M%s %sQ%s %s %s %sz" % (x - 20, y - h + 2, x, y - h - 34, x + 20, y - h + 2), "#8a5a32")
    p.rect(x - 7, y - 26, 14, 26, "#8a5432")
    window(p, x - 6, y - h * 0.6, 12, 14)
    cx, cy = x, y - h - 6
    for k in range(4):
        a = math.radians(angle + k * 90)
        ex, ey = cx + math.cos(a) * 64, cy + math.sin(a) * 64
        nx, ny = -math.sin(a) * 10, math.cos(a) * 10
        p.line("M%.1f %.1fL%.1f %.1f" % (cx, cy, ex, ey), "#7a4a22", sw=3.5)
        mx, my = cx + math.cos(a) * 16, cy + math.sin(a) * 16
        p.path("M%.1f %.1fL%.1f %.1fL%.1f %.1fL%.1f %.1fz" % (mx, my, ex, ey, ex + nx * 1.6, ey + ny * 1.6,
                                                             mx + nx, my + ny), "#f6f0e0", sw=1.4)
    p.circle(cx, cy, 6, "#7a4a22")


def townhouse(p, x, y, w=46, h=84, wall="#f0c8a0", roof="#b0503a", lit=False):
    p.rect(x, y - h, w, h, wall)
    p.path("M%s %sL%s %sL%s %sz" % (x - 4, y - h + 2, x + w / 2, y - h - 28, x + w + 4, y - h + 2), roof)
    rows = int((h - 30) / 22)
    for r in range(rows):
        for c in range(2):
            window(p, x + 8 + c * (w - 28), y - h + 10 + r * 22, 12, 14, lit=lit)
    p.rect(x + w / 2 - 7, y - 22, 14, 22, dark(wall, 0.45))


def townhall(p, x, y, w=150, h=70, wall="#f2e6cc", roof="#4a6a9a"):
    """The town hall: a wide front, columns by the door and a clock tower with a flag; x is its middle."""
    left = x - w / 2
    p.rect(x - 18, y - h - 64, 36, 70, wall)
    p.path("M%s %sL%s %sL%s %sz" % (x - 24, y - h - 62, x, y - h - 96, x + 24, y - h - 62), roof)
    p.line("M%s %sv-18" % (x, y - h - 96), OUT, sw=1.6)
    p.path("M%s %sl18 5l-18 5z" % (x, y - h - 114), "#e23a3a", sw=1.2)
    p.circle(x, y - h - 40, 11, "#fff8e0")
    p.line("M%s %sv-8M%s %sh6" % (x, y - h - 40, x, y - h - 40), OUT, sw=1.6)
    p.rect(left, y - h, w, h, wall)
    p.path("M%s %sL%s %sL%s %sz" % (left - 8, y - h + 2, x, y - h - 26, left + w + 8, y - h + 2), roof)
    for k in range(4):
        cx = x - 33 + k * 22
        p.rect(cx - 4, y - h + 8, 8, h - 12, "#ffffff")
    p.rect(x - 10, y - 30, 20, 30, "#8a5432")
    for cx in (left + 14, left + w - 30):
        window(p, cx, y - h + 14, 16, 20)
        window(p, cx, y - h + 42, 16, 20)
    p.rect(left - 6, y - 6, w + 12, 6, dark(wall, 0.15))


def cottage(p, x, y, w=70, h=42, wall="#f4ead6", roof="#d8b060", lit=False):
    """A village cottage: a round thatched roof over low walls; x is its left edge."""
    p.rect(x, y - h, w, h, wall)
    for k in range(int(w / 16)):
        p.line("M%s %sv%s" % (x + 8 + k * 16, y - h + 4, h - 8), dark(wall, 0.08), sw=1)
    p.path("M%s %sC%s %s %s %s %s %sC%s %s %s %s %s %sz" % (x - 10, y - h + 6, x - 6, y - h - 30, x + w * 0.3,
                                                          y - h - 40, x + w / 2, y - h - 40, x + w * 0.7, y - h - 40,
                                                          x + w + 6, y - h - 30, x + w + 10, y - h + 6), roof)
    for k in range(5):
        p.line("M%s %sq4 -10 0 -20" % (x + 4 + k * (w / 5), y - h + 2), dark(roof, 0.2), sw=1.2)
    p.rect(x + w * 0.6, y - 28, 16, 28, "#6a8a4a")
    window(p, x + 10, y - h + 12, 16, 16, lit=lit)


def stall(p, x, y, w=90, stripes=("#e23a3a", "#ffffff"), top=None):
    """A market stall's striped awning on two posts; x is its left edge, y the ground. Its counter (drawn after the
    seller, whose waist it hides) is counter()."""
    top = top or y - 104
    p.line("M%s %sV%sM%s %sV%s" % (x + 4, y, top, x + w - 4, y, top), "#8a5a32", sw=4)
    n = 6
    for k in range(n):
        p.path("M%s %sh%sv16q-%s 8 -%s 0z" % (x - 6 + k * (w + 12) / n, top, (w + 12) / n, (w + 12) / (2 * n),
                                             (w + 12) / (2 * n)), stripes[k % 2], sw=1.4)
    return top


def counter(p, x, y, w=90, colour="#c98a4a", goods=()):
    p.rect(x, y - 34, w, 34, colour)
    p.rect(x - 4, y - 38, w + 8, 6, dark(colour, 0.2))
    for k in range(1, 4):
        p.line("M%s %sv28" % (x + k * w / 4, y - 30), dark(colour, 0.15), sw=1.2)
    for k, (part, size) in enumerate(goods):
        p.draw(part, x + 6 + k * (w - 12) / max(1, len(goods)), y - 38 - size * 0.86, size / 64)


def bunting(p, x0, y0, x1, y1, sag=16, colours=("#e23a3a", "#ffd84a", "#3f8fd6", "#5ab04a")):
    p.path("M%s %sQ%s %s %s %s" % (x0, y0, (x0 + x1) / 2, max(y0, y1) + sag * 2, x1, y1), "none", stroke=OUT,
           sw=1.4)
    n = int(abs(x1 - x0) / 18)
    for k in range(n):
        t = (k + 0.5) / n
        x = (1 - t) ** 2 * x0 + 2 * t * (1 - t) * (x0 + x1) / 2 + t * t * x1
        y = (1 - t) ** 2 * y0 + 2 * t * (1 - t) * (max(y0, y1) + sag * 2) + t * t * y1
        p.path("M%.1f %.1fh12l-6 14z" % (x - 6, y - 1), colours[k % len(colours)], sw=1.1)


def car(p, x, y, colour="#3f8fd6"):
    """The family car, nose to the left; x is its left end, y the ground."""
    p.path("M%s %sv-14c0-6 4-8 10-8h10l12-14h34l14 14h8c6 0 8 4 8 8v14z" % (x, y - 6), colour)
    p.path("M%s %sl9 -11h13v11zM%s %sv-11h14l9 11z" % (x + 24, y - 20, x + 50, y - 20), "#b9e2f6", sw=1.4)
    for cx in (x + 20, x + 72):
        p.circle(cx, y - 7, 9, "#3a3a40")
        p.circle(cx, y - 7, 3.6, "#c8c8d0", stroke=None)
    p.shine(x + 40, y - 28, 12, 2, 0.5)


# ---- the visitors' ship ------------------------------------------------------------------------------------------

def ufo(p, x, y, s=1.0, tilt=0, lights=True):
    """The flying saucer: a glass dome over a metal disc with a ring of lights; (x, y) is its middle."""
    with p.at(x, y, s):
        if tilt:
            p.raw('<g transform="rotate(%s)">' % tilt)
        p.path("M-26 -6c0-22 10-30 26-30s26 8 26 30z", "#bfe8f0", sw=1.6)
        p.shine(-10, -24, 7, 4, 0.7)
        p.ellipse(0, 0, 64, 14, "#b8c4d0")
        p.path("M-64 0c10 10 40 14 64 14s54-4 64-14", "none", stroke=dark("#b8c4d0", 0.3), sw=1.6)
        p.ellipse(0, -4, 44, 6, "#d8e0ea", stroke=None)
        if lights:
            for k, c in enumerate(("#ffd84a", "#6ae07a", "#f06060", "#ffd84a", "#6ae07a", "#f06060", "#ffd84a")):
                t = (k - 3) / 3.4
                p.circle(t * 54, 4 + 5 * (1 - t * t), 3.4, c, sw=1)
        p.ellipse(0, 14, 22, 4, "#7a8694", sw=1.2)
        if tilt:
            p.raw("</g>")


def beam(p, x, top, bottom, w0=36, w1=90, gid="beam"):
    fill = p.linear(gid, [(0, "#fff8b0", 0.85), (1, "#fff8b0", 0.15)])
    p.path("M%s %sL%s %sL%s %sL%s %sz" % (x - w0 / 2, top, x + w0 / 2, top, x + w1 / 2, bottom, x - w1 / 2, bottom),
           fill, flat=True, stroke=None)
    for k in range(3):
        t = 0.25 + k * 0.25
        yy = top + (bottom - top) * t
        ww = w0 + (w1 - w0) * t
        p.ellipse(x, yy, ww / 2, 3, "none", stroke="#fffbe0", sw=1.4, opacity=0.6)


# ---- animals, whole: drawn in a 64-unit box standing on its bottom, facing left -----------------------------------

def hen(p, colour="#fbfbf6"):
    p.path("M44 30c2-12 12-16 16-10c2 6-2 14-10 16z", colour)
    p.ellipse(36, 40, 19, 14, colour)
    p.path("M30 38c4 8 14 10 20 4c-4-2-6-6-6-9c-4 4-10 6-14 5z", dark(colour, 0.06))
    p.circle(21, 26, 9.5, colour)
    p.path("M14 18c0-5 3-6 5-3c1-5 5-5 6-1c2-3 6-1 4 3z", "#e2342f", sw=1.4)
    p.path("M12 25l-8 3l8 3z", "#f5a623", sw=1.4)
    p.path("M14 31c-1 5 3 6 4 2z", "#e2342f", sw=1.2)
    p.eye(18, 24, 1.8)
    p.line("M32 53v9M40 53v9M28 62h7M36 62h7", "#f5a623", sw=2.2)


def chick_body(p):
    p.ellipse(32, 48, 12, 11, "#fbe14a")
    p.circle(26, 38, 8, "#fbe14a")
    p.path("M18 38l-6 2l6 2z", "#f5a623", sw=1.2)
    p.eye(24, 36, 1.4)
    p.line("M30 58v4M36 58v4", "#f5a623", sw=1.8)


def cow_body(p, spots="#3a302a"):
    """A whole cow, 64 wide: legs, body with patches, the icon's head in front."""
    body = "#f4f0ea"
    for x in (22, 28, 50, 56):
        p.rect(x - 3, 40, 7, 22, body, rx=2)
        p.rect(x - 3, 58, 7, 4, "#5a4a40", stroke=None)
    p.path("M60 30c6 2 6 12 2 16", "none", stroke=OUT, sw=2)
    p.rect(16, 22, 46, 24, body, rx=11)
    p.path("M34 23c8 0 12 6 10 12c-6 2-12-2-14-8z", spots, stroke=None)
    p.path("M50 30c6-2 10 2 10 8c-6 2-10 0-10-8z", spots, stroke=None)
    p.ellipse(40, 46, 6, 3, "#f5b2b8", sw=1.2)
    with p.at(-6, 6, 0.5):
        from parts_farm import cow
        cow(p)


def sheep_body(p):
    for x in (24, 30, 46, 52):
        p.rect(x - 2.5, 44, 5, 18, "#3a3a42", rx=2)
    for cx, cy, r in ((26, 34, 11), (36, 30, 12), (48, 32, 11), (52, 42, 9), (38, 44, 11), (24, 44, 9)):
        p.circle(cx, cy, r, "#f6f1e4")
    p.circle(38, 38, 12, "#f6f1e4", stroke=None)
    with p.at(0, 14, 0.42):
        from parts_farm import sheep
        sheep(p)


def bear_body(p):
    c = "#8a5428"
    p.ellipse(38, 42, 22, 16, c)
    for x in (24, 48):
        p.rect(x - 5, 48, 10, 14, c, rx=4)
    p.path("M50 30c6-8 12-6 12 0", "none", stroke=OUT, sw=2)
    with p.at(-4, 0, 0.56):
        from parts_farm import bear
        bear(p)


def animal(p, part, x, y, size, flip=False):
    """A whole animal `size` units wide standing on (x, y) with its middle at x."""
    with p.at(x + (size / 2 if flip else -size / 2), y - size, size / 64, flip=flip):
        part(p)


def mole_peek(p, x, y, s=0.5):
    from parts_farm import mole
    with p.at(x - 32 * s, y - 60 * s, s):
        mole(p)


# ---- people ----------------------------------------------------------------------------------------------------

def person(p, name, x, waist, height=110, flip=False):
    """A portrait figure from the waist up, its middle at x and its waist (where the drawing stops) on `waist`;
    height is from the waist to the top of the head."""
    s = height / 300.0
    fig = people.Person(name).draw()
    sx = -s if flip else s
    p.raw('<g transform="translate(%s %s) scale(%s %s) translate(-100 -340)">' % (
        _num(float(x)), _num(float(waist)), _num(float(sx)), _num(float(s))))
    p.body.append(people.indent(fig, "  " * (p.depth + 1)))
    p.raw("</g>")


# ---- the scenes --------------------------------------------------------------------------------------------------

def summer_sky(p):
    sky(p, "#6cb8ec", "#d4eefa")
    sun(p, 574, 52)
    cloud(p, 130, 54, 1.0)
    cloud(p, 390, 34, 0.8)


def farm_backdrop(p, field="#8ccc5a", far="#a8d878"):
    hills(p, "M0 170C80 140 180 150 260 162S420 130 520 146S610 150 640 140V250H0z", far)
    hills(p, "M0 196C120 176 260 184 380 190S560 172 640 184V360H0z", field)


def grand_farm_summer(p):
    summer_sky(p)
    farm_backdrop(p)
    crop_rows(p, 420, 176, 560, 196, "#c8d86a", rows=3, tuft="#6a9a3a")
    tree(p, 36, 208, 28)
    tree(p, 604, 204, 24, "#62b04e")
    barn(p, 376, 214, 96, 64)
    shed(p, 484, 214)
    farmhouse(p, 196, 216, 120, 64)
    fence(p, 100, 560, 232)
    for x in (214, 266):
        sunflower(p, x, 232, 50)
    person(p, "npc_grandpa", 150, 246, 104)
    person(p, "npc_grandma", 348, 246, 96, flip=True)
    hedge(p, 108, 390, 210, colour="#5aa84a")
    flowers(p, [(128, 222), (170, 226), (232, 220), (300, 224), (356, 222)])
    ground(p, "#7cc050")
    car(p, 506, 244, "#e8a030")
    for x, y, s, f in ((250, 245, 30, False), (304, 247, 26, True), (440, 246, 28, False), (92, 246, 24, True)):
        animal(p, hen, x, y, s, flip=f)
    animal(p, chick_body, 274, 247, 14)


def player_farm(p, avatar):
    """The player's own farm, the adult avatar at its gate."""
    sky(p, "#78c0ee", "#e0f2fa")
    sun(p, 82, 54, 14)
    cloud(p, 470, 48, 0.9)
    cloud(p, 250, 30, 0.6)
    farm_backdrop(p, "#88c858", "#b0dc84")
    crop_rows(p, 40, 180, 190, 202, "#d8c070", rows=3, tuft="#8a7a3a")
    tree(p, 600, 208, 26)
    barn(p, 440, 218, 100, 70, "#3f8fd6")
    farmhouse(p, 84, 220, 116, 66, "#fbeed0", "#5a8a3a")
    windmill(p, 566, 214, 70, 35, "#f2ead8")
    fence(p, 0, 640, 236, 24, "#c98a4a")
    person(p, avatar, 320, 250, 150)
    stone_wall(p, 236, 404, 214, GROUND + 4, "#c8bca8")
    bush(p, 220, 238, 40)
    bush(p, 420, 238, 40)
    ground(p, "#7cc050")
    for x, y, s, f in ((140, 246, 26, False), (548, 246, 24, True)):
        animal(p, hen, x, y, s, flip=f)
    animal(p, cow_body, 500, 240, 46, flip=True)


def saucer_takes_cow(p):
    sky(p, "#8cc4e6", "#e8f0e0")
    cloud(p, 110, 60, 0.9)
    cloud(p, 560, 40, 0.7)
    farm_backdrop(p, "#84c458", "#a8d878")
    barn(p, 60, 212, 86, 58)
    farmhouse(p, 490, 214, 100, 56)
    tree(p, 170, 206, 22)
    crop_rows(p, 200, 196, 440, 226, "#7cb848", rows=4, tuft="#4f8a34")
    beam(p, 330, 96, 226, 40, 110)
    ufo(p, 330, 86, 1.0, tilt=-4)
    animal(p, cow_body, 330, 186, 64)
    p.path("M322 192c-4 6 4 10 10 8", "none", stroke="#fffbe0", sw=1.6)
    fence(p, 150, 250, 236)
    fence(p, 420, 540, 236)
    person(p, "npc_grandpa", 196, 250, 70)
    person(p, "npc_grandma", 474, 250, 66, flip=True)
    hedge(p, 150, 250, 220)
    hedge(p, 420, 540, 220)
    ground(p, "#7cc050")


def saucer_drops_bear(p):
    sky(p, "#7ab0dc", "#e4e8d8")
    cloud(p, 520, 56, 1.0)
    farm_backdrop(p, "#8ac65c", "#aed882")
    farmhouse(p, 60, 214, 110, 60)
    barn(p, 470, 214, 92, 62)
    tree(p, 600, 206, 22)
    ufo(p, 318, 70, 0.85, tilt=6)
    beam(p, 318, 82, 232, 34, 100, "beam2")
    animal(p, bear_body, 318, 236, 70)
    fence(p, 180, 260, 234)
    ground(p, "#7cc050")
    for x, y, s, f in ((222, 246, 26, True), (420, 244, 24, False), (456, 247, 24, False), (188, 243, 22, True)):
        animal(p, hen, x, y, s, flip=f)
    for x, y in ((206, 240), (440, 236)):
        p.line("M%s %sl-8 -4M%s %sl-9 2" % (x, y, x, y + 6), OUT, sw=1.4)


def harvest(p):
    sky(p, "#8cc0e4", "#f6e8c8")
    sun(p, 88, 60, 15)
    cloud(p, 300, 40, 0.8)
    hills(p, "M0 172C100 150 220 156 320 166S520 140 640 154V250H0z", "#c8c870")
    hills(p, "M0 198C140 182 300 188 420 194S580 180 640 188V260H0z", "#d8b850")
    crop_rows(p, 30, 180, 230, 200, "#e8c860", rows=4, tuft="#b08a30")
    windmill(p, 470, 200, 96, 12)
    barn(p, 520, 214, 92, 60)
    farmhouse(p, 60, 216, 108, 60)
    p.path("M240 240C260 220 300 210 330 206", "none", stroke="#e8d8a8", sw=14)
    person(p, "npc_trader", 272, 246, 96)
    wheat(p, 0, 400, 214, colour="#e6bc46")
    wheat(p, 250, 300, 222, colour="#e6bc46")
    ground(p, "#c8a848")
    for x in (430, 474, 518):
        p.path("M%s 240c0-20 8-32 16-32s16 12 16 32z" % x, "#f0cf60")
        p.line("M%s 226c8 3 16 3 24 0" % (x + 4), "#b08a30", sw=2)


def town_street(p, lit=False):
    townhouse(p, 0, 224, 52, 110, "#f0c8a0", "#b0503a", lit)
    townhouse(p, 54, 224, 46, 92, "#cfe0ea", "#5a6a8a", lit)
    townhouse(p, 536, 224, 50, 100, "#f4e0a8", "#a8503a", lit)
    townhouse(p, 588, 224, 52, 118, "#e8c8d8", "#7a4a6a", lit)


def town_kitchen(p):
    """The chef at his counter in the town kitchen: butter, cheese and milk."""
    from parts_farm import butter, cheese, milk_can, cake
    p.rect(0, 0, W, H, "#f6e6c4", stroke=None, flat=True)
    for k in range(0, 640, 32):
        for j in range(0, 240, 32):
            if (k // 32 + j // 32) % 2 == 0:
                p.rect(k, j, 32, 32, "#f0dcb4", stroke=None, flat=True)
    p.rect(200, 30, 240, 110, "#a8d8f0")
    p.line("M320 30v110M200 85h240", "#ffffff", sw=4)
    townhouse(p, 210, 150, 40, 70, "#f0c8a0")
    townhouse(p, 390, 150, 40, 60, "#cfe0ea")
    p.rect(200, 30, 240, 110, "none", stroke="#8a5a32", sw=6)
    for x, colour in ((30, "#c0473a"), (90, "#3f8fd6"), (520, "#5ab04a"), (580, "#f0a030")):
        p.path("M%s 60h36v10c0 14-8 22-18 22s-18-8-18-22z" % x, colour)
        p.line("M%s 60v-12" % (x + 18), OUT, sw=2)
    p.rect(20, 150, 140, 8, "#8a5a32")
    p.rect(480, 150, 140, 8, "#8a5a32")
    for x in (30, 70, 110):
        p.draw(milk_can, x, 112, 0.6)
    for x in (490, 540):
        p.draw(cake, x, 110, 0.66)
    person(p, "npc_cook", 320, 236, 150)
    floor(p, "#b87a48", GROUND)
    counter(p, 150, GROUND + 2, 340, "#d09a5a", goods=((butter, 44), (cheese, 48), (butter, 44), (cheese, 48),
                                                      (milk_can, 40)))


def town_square(p):
    """The mayor before the town hall, the empty bakery beside it."""
    sky(p, "#7cc0ec", "#e4f2f8")
    cloud(p, 130, 46, 0.8)
    cloud(p, 520, 36, 0.9)
    hills(p, "M0 170C120 150 260 160 380 164S560 146 640 156V250H0z", "#a8d080")
    town_street(p)
    townhall(p, 320, 220, 170, 76)
    p.rect(108, 150, 96, 74, "#f6d6b0")
    p.path("M102 152h108l-8 -22h-92z", "#c0473a")
    for k in range(6):
        p.path("M%s 152h18v10q-9 6 -18 0z" % (104 + k * 18), ("#ffffff", "#c0473a")[k % 2], sw=1.2)
    p.rect(118, 170, 76, 34, "#fff4d8")
    p.line("M120 186h72", "#c89a6a", sw=2)
    p.rect(440, 150, 90, 74, "#e0ecd0")
    p.path("M434 152h102l-8 -22h-86z", "#5a8a3a")
    window(p, 452, 168, 26, 30)
    window(p, 492, 168, 26, 30)
    person(p, "npc_major", 320, 248, 104)
    person(p, "npc_trader", 200, 250, 80)
    person(p, "npc_grandpa", 450, 250, 80, flip=True)
    hedge(p, 140, 500, 218, GROUND + 4, "#5aa04a")
    floor(p, "#c8b898", GROUND + 4)
    for x in (150, 220, 290, 360, 430):
        flowers(p, [(x, 222), (x + 16, 224), (x + 32, 221)])


def fair(p):
    """Market stalls under bunting: the fair, and the market getting ready."""
    from parts_farm import cake, milk_can, sweets, wool, egg, cheese
    sky(p, "#78bcea", "#f0f4e8")
    cloud(p, 320, 34, 0.8)
    hills(p, "M0 168C120 148 260 156 380 162S560 144 640 152V250H0z", "#a8d080")
    town_street(p)
    townhall(p, 320, 200, 140, 60)
    bunting(p, 0, 40, 320, 60, 10)
    bunting(p, 320, 60, 640, 36, 10)
    for x, st, goods, who in ((112, ("#e23a3a", "#ffffff"), ((cake, 34), (sweets, 30)), "npc_confect"),
                              (256, ("#3f8fd6", "#ffffff"), ((cheese, 32), (milk_can, 30)), "npc_cook"),
                              (400, ("#5ab04a", "#fff4c0"), ((egg, 26), (wool, 32), (egg, 26)), "npc_grandma")):
        stall(p, x, GROUND + 2, 120, st)
        person(p, who, x + 60, GROUND - 20, 70)
        counter(p, x, GROUND + 2, 120, "#c98a4a", goods)
    for x in (70, 560):
        p.rect(x, GROUND - 22, 28, 22, "#d8a45a")
        p.line("M%s %sl28 22" % (x, GROUND - 22), dark("#d8a45a", 0.3), sw=1.4)
    floor(p, "#c8b898", GROUND + 2)


def village_sweets(p):
    """The confectioner at her empty sweet shop in the village; beets to make sugar."""
    from parts_farm import sweets, sugar
    sky(p, "#80c4e8", "#f2eedc")
    cloud(p, 120, 40, 0.8)
    hills(p, "M0 166C120 146 240 156 360 160S560 140 640 150V250H0z", "#98c870")
    hills(p, "M0 194C140 180 300 186 420 190S580 176 640 184V260H0z", "#86be5c")
    cottage(p, 20, 214, 90, 50)
    cottage(p, 520, 214, 96, 50, "#f0e4d0")
    p.rect(190, 118, 260, 110, "#f7d0dc")
    p.path("M180 122C200 80 440 80 460 122z", "#d8b060")
    for k in range(10):
        p.path("M%s 122h26v12q-13 8 -26 0z" % (190 + k * 26), ("#f06a9a", "#ffffff")[k % 2], sw=1.2)
    window(p, 206, 146, 40, 36)
    window(p, 394, 146, 40, 36)
    person(p, "npc_confect", 320, 236, 110)
    counter(p, 220, GROUND + 2, 200, "#f0a8c0", goods=((sweets, 30), (sugar, 36), (sweets, 30)))
    for x in (130, 160):
        p.path("M%s 240c-8-14 0-24 10-24s16 10 8 24z" % x, "#f2e3c2")
        p.line("M%s 222c6 -4 10 -4 14 0" % (x - 2), OUT, sw=1.6)
    for x, y in ((470, 236), (490, 240), (512, 234)):
        p.path("M%s %sc-10 0-12-12-6-18c3-3 9-3 12 0c6 6 4 18-6 18z" % (x, y), "#a8304a")
        p.path("M%s %sc-4-8-2-12 0-14M%s %sc4-8 8-10 10-10" % (x, y - 16, x, y - 16), "none", stroke="#4f9a44",
               sw=2.4)
    floor(p, "#c8b898", GROUND + 2)


def village_sheep(p):
    """The village in its valley before winter: the elder, the weavers' cottages and the sheep."""
    sky(p, "#9cc8e4", "#f4e8d8")
    cloud(p, 480, 44, 0.9)
    hills(p, "M0 150C100 120 200 130 300 140S500 110 640 130V250H0z", "#b0c890")
    hills(p, "M0 186C120 166 280 174 400 180S580 164 640 172V260H0z", "#c8b068")
    for x, c in ((60, "#d8843a"), (110, "#e8b040"), (560, "#c8603a"), (606, "#e0a040")):
        tree(p, x, 196, 20, c)
    pine(p, 150, 190, 50)
    cottage(p, 190, 208, 78, 44)
    cottage(p, 380, 206, 84, 46, "#f0e4d0")
    p.path("M300 206c0-20 20-28 30-18c0-10 14-12 18 0", "none", stroke="#e8e0d8", sw=3)
    for x, y, s, f in ((120, 230, 40, False), (440, 228, 44, True), (520, 236, 40, False), (560, 226, 36, True),
                       (90, 246, 34, True)):
        animal(p, sheep_body, x, y, s, flip=f)
    person(p, "npc_elder", 300, 248, 100)
    fence(p, 200, 400, 248, 26, "#c98a4a")
    stone_wall(p, 230, 372, 228, GROUND + 10, "#b8b0a0")
    ground(p, "#b0a058")


def night_crash(p):
    """Night on the grand farm: the ship down in the field at the end of its furrow."""
    sky(p, "#0e1838", "#2c3c6a", "night")
    stars(p, [(60, 30, 4), (140, 70, 3), (210, 24, 5), (300, 50, 3), (380, 20, 4), (470, 60, 3), (560, 30, 5),
              (610, 90, 3), (250, 100, 2.5), (520, 110, 2.5)])
    moon(p, 96, 60)
    hills(p, "M0 172C80 150 200 158 280 166S460 140 640 156V250H0z", "#2a4a3a")
    hills(p, "M0 200C120 184 280 190 400 196S560 182 640 190V260H0z", "#355a3e")
    farmhouse(p, 40, 214, 104, 56, "#c8b890", "#7a3a32", lit=True)
    barn(p, 520, 212, 90, 60, "#7a3a32", "#c8c0b0")
    p.path("M150 232C240 222 320 214 420 214L430 226C330 230 240 236 150 240z", "#4a3424", stroke=None)
    ufo(p, 440, 200, 0.9, tilt=-14)
    for k, (x, y, r) in enumerate(((470, 172, 10), (486, 154, 13), (506, 132, 16))):
        p.circle(x, y, r, "#8a8a9a", stroke=None, opacity=0.55 - k * 0.12)
    for x, y in ((382, 206), (396, 196), (364, 212)):
        p.path("M%s %sl4 -10l4 10l-4 -3z" % (x, y), "#ffb040", stroke=None)
    p.circle(250, 208, 36, "#fff0a0", flat=True, stroke=None, opacity=0.18)
    person(p, "npc_grandpa", 250, 248, 90)
    p.line("M282 222v-10", OUT, sw=2)
    p.rect(276, 212, 14, 18, "#ffd860", rx=3)
    fence(p, 150, 330, 246, 26, "#8a7a68")
    hedge(p, 160, 340, 224, GROUND + 8, "#2e5a38")
    ground(p, "#2e4c34")


def alien_greets(p):
    """Morning after: the ship landed in the field, its hatch open and the visitor waving; the helper beside."""
    sky(p, "#f4b888", "#fbe8c8", "dawn")
    cloud(p, 520, 50, 0.9, "#ffe4cc")
    hills(p, "M0 176C120 156 260 164 380 170S560 150 640 162V250H0z", "#9cc070")
    barn(p, 30, 210, 84, 56)
    tree(p, 600, 206, 22)
    p.path("M260 226C300 214 360 212 420 216L424 230C360 232 300 236 260 240z", "#8a6a44", stroke=None)
    ufo(p, 400, 176, 1.5, tilt=-6)
    p.ellipse(416, 150, 12, 8, "#3a4656", sw=1.4)
    person(p, "npc_alien", 310, 236, 96)
    person(p, "npc_helper_2", 170, 244, 80, flip=True)
    ground(p, "#7cb450")
    for x in (120, 236, 470, 540):
        bush(p, x, GROUND + 2, 36, "#5a9a44")


def trader_beamed(p):
    """Dusk over the player's farm: the ship's light lifting the trader away."""
    sky(p, "#3a3a7a", "#f0a070", "dusk")
    stars(p, [(60, 30, 3), (180, 20, 4), (560, 26, 3), (620, 60, 2.5)])
    hills(p, "M0 170C120 150 260 158 380 164S560 146 640 156V250H0z", "#5a6a6a")
    hills(p, "M0 198C140 182 300 188 420 194S580 180 640 188V260H0z", "#5a7a4a")
    farmhouse(p, 40, 214, 110, 60, "#e0d0b0", "#5a8a3a", lit=True)
    barn(p, 500, 212, 96, 64, "#3f6fa6")
    ufo(p, 330, 56, 0.9)
    beam(p, 330, 70, 236, 34, 120, "beam3")
    p.raw('<g opacity="0.92">')
    person(p, "npc_trader", 330, 196, 90)
    p.raw("</g>")
    p.path("M287 168H373L383 208H277z", p.linear("lift", [(0, "#fff8b0", 0), (1, "#fff8b0", 0.95)]), flat=True,
           stroke=None)
    p.path("M300 214c10 8 50 8 60 0", "none", stroke="#fffbe0", sw=2, opacity=0.8)
    person(p, "npc_helper_2", 170, 248, 80)
    fence(p, 100, 240, 248, 24, "#c98a4a")
    hedge(p, 110, 230, 226, GROUND + 8, "#4a7a44")
    ground(p, "#557a44")


def farewell(p):
    """The town's farewell at sunset: the ship rising, everyone waving under the bunting, fireworks."""
    sky(p, "#4a5aa0", "#f8b880", "sunset")
    for x, y, c in ((130, 60, "#ffd84a"), (520, 74, "#f06a9a"), (420, 34, "#6ae0f0")):
        for k in range(10):
            a = k * math.pi / 5
            p.line("M%.1f %.1fL%.1f %.1f" % (x + math.cos(a) * 6, y + math.sin(a) * 6, x + math.cos(a) * 20,
                                             y + math.sin(a) * 20), c, sw=2.4)
    town_street(p, lit=True)
    townhall(p, 320, 214, 150, 64, "#f0dcc0", "#5a5a8a")
    ufo(p, 250, 70, 0.7, tilt=-8)
    for k in range(3):
        p.path("M%s %sl-4 14" % (230 + k * 16, 86), "none", stroke="#fff0b0", sw=2, opacity=0.7)
    bunting(p, 0, 96, 320, 110, 8)
    bunting(p, 320, 110, 640, 92, 8)
    crowd = (("npc_trader", 96, 78, False), ("npc_confect", 170, 80, False), ("npc_major", 250, 92, False),
             ("npc_grandpa", 330, 82, True), ("npc_grandma", 400, 78, True), ("npc_cook", 474, 84, True),
             ("npc_elder", 548, 80, True))
    for name, x, h, f in crowd:
        person(p, name, x, GROUND + 14, h, flip=f)
    hedge(p, 30, 610, 230, GROUND + 12, "#5a9a4a")
    for x in range(60, 600, 60):
        flowers(p, [(x, 236), (x + 14, 238)], ("#ffd84a", "#f06a9a"))
    floor(p, "#a89878", GROUND + 10)


def countryside(p):
    """The land of farms: the player's farm in front, the road winding to the town and the village."""
    sky(p, "#70bcec", "#dcf0f8")
    cloud(p, 110, 50, 0.9)
    cloud(p, 500, 36, 1.0)
    hills(p, "M0 150C80 120 180 128 260 140S440 110 520 124S610 130 640 120V250H0z", "#a8d4a0")
    for k, (w, h, c) in enumerate(((14, 34, "#f0c8a0"), (16, 44, "#cfe0ea"), (20, 56, "#f2e6cc"), (14, 30, "#e8c8d8"))):
        p.rect(70 + k * 18, 136 - h, w, h, c, sw=1.2)
        p.path("M%s %sl%s -10l%s 10z" % (68 + k * 18, 136 - h, w / 2 + 2, w / 2 + 2), "#b0503a", sw=1.2)
    for x in (500, 540, 580):
        p.path("M%s 130c0-12 10-18 16-18s16 6 16 18z" % x, "#d8b060", sw=1.2)
        p.rect(x + 4, 130, 24, 10, "#f4ead6", sw=1.2)
    hills(p, "M0 184C120 164 260 172 380 178S560 160 640 170V260H0z", "#8ccc5a")
    p.path("M320 236C300 210 200 196 120 150M340 236C380 200 460 170 540 138", "none", stroke="#e8d8a8", sw=10)
    crop_rows(p, 40, 180, 200, 204, "#d8c070", rows=3, tuft="#8a7a3a")
    crop_rows(p, 420, 176, 600, 200, "#a8d060", rows=3, tuft="#5a8a3a")
    farmhouse(p, 220, 222, 100, 58)
    barn(p, 340, 222, 84, 58)
    tree(p, 200, 214, 20)
    tree(p, 460, 214, 22)
    fence(p, 120, 520, 238)
    ground(p, "#7cc050")
    animal(p, cow_body, 150, 248, 48)
    animal(p, sheep_body, 520, 248, 40, flip=True)
    animal(p, hen, 262, 246, 24)
    animal(p, hen, 392, 247, 22, flip=True)


PICTURES = {
    "loading_picture": ("The land of farms: the player's farm, the road to the town and the village.", countryside),
    "loading_level_1": ("Summer on the grandparents' farm: the family at the fence, the hens in the yard.",
                        grand_farm_summer),
    "loading_level_2": ("The flying saucer lifts the cow from the grandparents' field.", saucer_takes_cow),
    "loading_level_2_5": ("The saucer's light drops a bear into the yard; the hens scatter.", saucer_drops_bear),
    "loading_level_3": ("Harvest on the grand farm: the trader comes up the path past the old mill.", harvest),
    "loading_level_5": ("The town square: the mayor before the town hall, the bakery beside it.", town_square),
    "loading_level_6": ("The town kitchen: the chef behind his counter of butter and cheese.", town_kitchen),
    "loading_level_7": ("The fair: market stalls under bunting in the town.", fair),
    "loading_level_8": ("The village before winter: the elder and the sheep.", village_sheep),
    "loading_level_9": ("The village sweet shop: the confectioner, her sugar gone, and beets to make more.",
                        village_sweets),
    "loading_level_12": ("Night on the grand farm: the ship down in the field at the end of its furrow.",
                         night_crash),
    "loading_level_13": ("The visitor climbs out of the landed ship and waves.", alien_greets),
    "loading_level_14": ("Dusk on the player's farm: the ship's light lifts the trader away.", trader_beamed),
    "loading_level_15": ("The farewell in the town at sunset: the ship rises, everyone waves.", farewell),
}

AVATARS = {"male_farmer": "npc_male_farmer", "male_hawaii": "npc_male_hawai", "male_cowboy": "npc_male_cowboy",
           "female_farmer": "npc_female_farmer", "female_hawaii": "npc_female_hawai",
           "female_cowboy": "npc_female_cowboy"}


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "content", "art")
    folder = os.path.join(root, "ui", "loadings")
    os.makedirs(folder, exist_ok=True)
    jobs = [(name, note, draw) for name, (note, draw) in PICTURES.items()]
    for file, figure in AVATARS.items():
        jobs.append(("loading_level_0_" + file, "The player's own farm, the avatar (%s) at its gate." % figure,
                     lambda p, figure=figure: player_farm(p, figure)))
    for name, note, draw in jobs:
        p = Scene("Loading picture: " + note + " Written by tools/art/loadings.py.")
        draw(p)
        with open(os.path.join(folder, name + ".svg"), "w", encoding="utf-8") as f:
            f.write(p.text())
    print("loadings.py: wrote %d pictures" % len(jobs))


if __name__ == "__main__":
    main()
