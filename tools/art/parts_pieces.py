# parts_pieces: the 17 collections' 85 pieces, each a thing of its collection's theme, and the collections' own
# pictures (a card in the theme's colour showing its pieces).
import math

import parts_badges as badges
import parts_farm as farm
from svgkit import OUT, dark, light


def rock(p, colour, shine=None):
    p.path("M8 46l6-20l16-10l18 6l8 16l-6 14l-20 4z", colour)
    p.path("M14 26l14 8l20-12M28 34l-2 26M28 34l22 6", "none", stroke=dark(colour, 0.25), sw=1.6)
    if shine:
        for x, y in ((22, 24), (40, 40), (18, 44)):
            badges.star(p, x, y, 4, shine, sw=0.8)


# ---- natural resources
def coal(p): farm.charcoal(p)
def peat(p):
    for x, y in ((6, 34), (30, 34), (18, 18)):
        p.rect(x, y, 28, 16, "#6a4424", rx=2)
        p.line("M%d %dh20M%d %dh14" % (x + 4, y + 6, x + 6, y + 11), "#8a6040", sw=1.4)
def sand(p):
    p.path("M4 54c6-20 18-32 28-32s22 12 28 32z", "#f0d58a")
    for x, y in ((20, 44), (32, 36), (42, 46), (28, 50), (36, 28)):
        p.circle(x, y, 1.2, "#c8a050", stroke=None, flat=True)
    p.line("M46 20l8-12", "#8a5428", sw=3)
    p.path("M40 22l10 4l-4 8l-10-4z", "#a8b4c0", sw=1.6)
def silver(p):
    p.path("M6 44l10-18h32l10 18z", "#d8dde6")
    p.path("M16 26h32l-4 6H20z", "#f4f6fa", stroke=None)
    p.path("M6 44h52v8H6z", "#a8b0bc")
    badges.star(p, 44, 20, 5, "#ffffff", sw=0.8)
def stone(p): rock(p, "#9aa0a8")


# ---- supermarket
def cola(p):
    p.rect(18, 10, 28, 46, "#d8282f", rx=5)
    p.ellipse(32, 11, 14, 3.5, "#c8ccd6")
    p.path("M18 30c8-6 20 6 28 0v8c-8 6-20-6-28 0z", "#ffffff", stroke=None)
    p.shine(24, 40, 2, 8, 0.45)
def hotdog(p):
    p.path("M6 36c0 10 10 16 26 16s26-6 26-16z", "#e0a050")
    p.path("M4 32c0-4 4-6 8-6h40c4 0 8 2 8 6s-4 6-8 6H12c-4 0-8-2-8-6z", "#c8503a")
    p.path("M12 30c4 3 6-3 10 0s6-3 10 0s6-3 10 0s6-3 10 0", "none", stroke="#f7d13a", sw=2.4)
    p.path("M6 30c0-8 10-12 26-12s26 4 26 12", "#f0b86a")
def noodles(p):
    p.line("M36 4l-4 30M46 6l-8 28", "#c89a50", sw=2.6)
    p.path("M10 24h44l-6 32H16z", "#f4f0ea")
    p.path("M12 32h40l-1 6H13z", "#d8463a", stroke=None)
    p.path("M14 24c4-6 8 2 12-4s8 2 12-4s8 2 12 4", "#f7d87a", sw=1.6)
def supermarket_pork(p): farm.pork(p)


# ---- delivery
def dogtag(p):
    p.path("M32 4c-14 0-20 8-20 14", "none", stroke="#a8b0bc", sw=2, stroke_dasharray="2 2")
    p.path("M20 18h24c4 0 6 2 6 6v22c0 8-8 12-18 12s-18-4-18-12V24c0-4 2-6 6-6z", "#c8ccd6")
    p.circle(32, 24, 3, "#ffffff")
    p.line("M22 36h20M24 42h16", "#7a808a", sw=1.8)
def parachute(p):
    p.path("M4 28C4 12 18 4 32 4s28 8 28 24c-4-4-8-4-10 0c-4-4-10-4-12 0c-4-4-8-4-12 0c-4-4-10-4-12 0c-2-4-6-4-10 0z",
           "#d8463a")
    p.path("M22 28C22 14 26 6 32 4c6 2 10 10 10 24", "#ffffff", sw=1.4)
    p.line("M6 28l20 20M58 28L38 48M26 28l4 20M38 28l-4 20", OUT, sw=1.2)
    p.rect(24, 46, 16, 14, "#d8a45a", rx=1.5)
def ticket(p):
    p.path("M6 18h52v10a4 4 0 0 0 0 8v10H6V36a4 4 0 0 0 0-8z", "#f7d13a", transform="rotate(-10 32 32)")
    p.line("M40 20v24", OUT, sw=1.4, stroke_dasharray="3 3", transform="rotate(-10 32 32)")
    badges.star(p, 22, 34, 7, "#d8463a", sw=1.2)
def radiophone(p):
    p.line("M40 14V2", OUT, sw=3)
    p.rect(18, 14, 28, 46, "#3a3a42", rx=5)
    p.rect(22, 18, 20, 12, "#9fd8a0", rx=2, sw=1.4)
    for y in (36, 42, 48):
        for x in (26, 32, 38):
            p.circle(x, y, 2, "#c8ccd6", sw=0.8)
def tire(p):
    p.circle(32, 32, 26, "#2e2e34")
    p.circle(32, 32, 12, "#c8ccd6")
    p.circle(32, 32, 4, "#7a808a")
    for i in range(12):
        a = i * math.pi / 6
        p.line("M%.1f %.1fL%.1f %.1f" % (32 + 20 * math.cos(a), 32 + 20 * math.sin(a), 32 + 25 * math.cos(a),
                                         32 + 25 * math.sin(a)), "#5a5a64", sw=2.4)


# ---- trade
def flyer(p):
    p.path("M12 6h32l8 8v44H12z", "#ffffff", transform="rotate(-6 32 32)")
    p.rect(18, 12, 22, 16, "#7fc3e8", transform="rotate(-6 32 32)")
    p.circle(28, 20, 4, "#f7d13a", transform="rotate(-6 32 32)")
    p.line("M18 36h26M18 42h26M18 48h18", "#a8b0bc", sw=2, transform="rotate(-6 32 32)")
def banknotes(p):
    for i, c in enumerate(("#5aa64a", "#6cb85a", "#7dc36b")):
        p.rect(6 + i * 3, 14 + i * 8, 48, 26, c, rx=2)
    p.circle(33, 43, 7, "#a8d898")
    p.path("M33 37v12M36 40c-2-2-6-2-6 1s6 2 6 5s-4 3-6 1", "none", stroke="#3a7a2a", sw=1.6)
def creditcard(p):
    p.rect(4, 14, 56, 36, "#3f6fc0", rx=5)
    p.rect(4, 20, 56, 7, "#2a2a30", stroke=None)
    p.rect(10, 32, 10, 8, "#f5c63a", rx=1.5, sw=1.2)
    p.line("M10 45h24", "#b9dcf2", sw=2)
    p.circle(46, 40, 5, "#d8463a", stroke=None)
    p.circle(52, 40, 5, "#f5a623", stroke=None, opacity=0.85)
def documents(p):
    p.rect(14, 6, 36, 46, "#ffffff", transform="rotate(8 32 32)")
    p.rect(10, 10, 36, 46, "#ffffff")
    p.line("M16 20h24M16 26h24M16 32h24M16 38h14", "#a8b0bc", sw=2)
    p.circle(38, 48, 5, "#d8463a", sw=1.2)
def vault(p):
    p.rect(6, 8, 52, 48, "#7a808a", rx=4)
    p.rect(12, 14, 40, 36, "#9aa0a8", rx=3)
    p.circle(32, 32, 10, "#c8ccd6")
    for i in range(4):
        a = i * math.pi / 2 + 0.4
        p.line("M32 32l%.1f %.1f" % (10 * math.cos(a), 10 * math.sin(a)), OUT, sw=2)
    p.rect(14, 56, 8, 4, "#3a3a42", stroke=None)
    p.rect(42, 56, 8, 4, "#3a3a42", stroke=None)


# ---- studio
def pillow(p):
    p.path("M8 14c8 4 40 4 48 0c-4 12-4 24 0 36c-8-4-40-4-48 0c4-12 4-24 0-36z", "#c9a0e0")
    p.path("M16 24c10 4 22 4 32 0M16 40c10-4 22-4 32 0", "none", stroke="#e6d0f2", sw=2)
def rug(p):
    p.rect(8, 14, 48, 36, "#c0473a", rx=2)
    p.rect(14, 20, 36, 24, "#f0c24a", rx=1, sw=1.6)
    p.path("M32 22l10 10l-10 10l-10-10z", "#3f6fc0", sw=1.6)
    for x in range(10, 56, 5):
        p.line("M%d 50v6M%d 8v6" % (x, x), "#f0c24a", sw=1.6)
def lady_hat(p):
    p.ellipse(32, 44, 28, 10, "#f0a0b8")
    p.path("M16 42c0-18 6-26 16-26s16 8 16 26c-8 4-24 4-32 0z", "#f0a0b8")
    p.path("M17 36c8 4 22 4 30 0v6c-8 4-22 4-30 0z", "#c0397a", stroke=None)
    p.circle(46, 34, 5, "#ffffff")
def threads(p):
    p.rect(16, 8, 32, 6, "#c89a50", rx=2)
    p.rect(16, 50, 32, 6, "#c89a50", rx=2)
    p.rect(20, 14, 24, 36, "#3f8fd6")
    for y in range(18, 48, 5):
        p.line("M20 %dh24" % y, "#7fb7e6", sw=1.4)
    p.line("M44 40c8 2 10 10 4 16", OUT, sw=1.4)
def tie(p):
    p.path("M26 6h12l-2 8h-8z", "#d8463a")
    p.path("M28 14h8l8 36l-12 10l-12-10z", "#d8463a")
    for y in (22, 32, 42):
        p.line("M24 %dl16 -6" % (y + 4), "#f7d13a", sw=2)


# ---- pest control
def respirator(p):
    p.path("M10 24c0-10 10-16 22-16s22 6 22 16v8c0 12-10 20-22 20s-22-8-22-20z", "#5a7a4a")
    p.ellipse(22, 26, 7, 6, "#b9dcf2")
    p.ellipse(42, 26, 7, 6, "#b9dcf2")
    p.circle(32, 46, 9, "#3a3a42")
    p.circle(32, 46, 4, "#7a808a", stroke=None)
def spray(p):
    p.rect(18, 20, 24, 38, "#4caf3a", rx=4)
    p.rect(24, 10, 12, 10, "#c8ccd6", rx=1.5)
    p.rect(34, 12, 8, 4, "#3a3a42", rx=1)
    for x, y in ((50, 10), (54, 16), (48, 18), (56, 8)):
        p.circle(x, y, 1.6, "#9fd8a0", stroke=None)
    p.rect(18, 32, 24, 12, "#ffffff", stroke=None)
    p.path("M30 34c-3 0-4 2-4 4s2 4 4 4s4-2 4-4s-1-4-4-4z", "#d8463a", sw=1)
def net(p):
    p.line("M10 58L30 30", "#a86a34", sw=3.6)
    p.ellipse(40, 20, 16, 14, "none", sw=3)
    p.path("M26 22c2 14 8 24 18 28c6-6 10-14 10-28", "#ffffff", opacity=0.7, sw=1.6)
    p.line("M30 26c4 8 8 14 14 18M38 24c2 8 6 14 12 18M46 24c0 8 2 12 6 14", "#c8ccd6", sw=1)
def mousetrap(p):
    p.path("M4 44l20-10h36l-20 10z", "#e0b070")
    p.path("M4 44v6h36l20-10v-6l-20 10z", "#c08a4a")
    p.path("M14 40l16-8", "none", stroke="#a8b0bc", sw=2.4)
    p.path("M14 40c2-10 10-16 16-8", "none", stroke="#a8b0bc", sw=2)
    with p.at(30, 16, 0.35):
        farm.cheese(p)
def cage(p):
    p.path("M10 20c0-10 10-14 22-14s22 4 22 14", "none", sw=2.6)
    p.circle(32, 4, 3, "none", sw=1.8)
    for x in (10, 18, 26, 38, 46, 54):
        p.line("M%d 20v34" % x, "#a8b0bc", sw=2.2)
    p.rect(6, 50, 52, 8, "#7a808a", rx=2)
    p.line("M10 20h44", OUT, sw=2.4)


# ---- driver
def steering_wheel(p):
    p.circle(32, 32, 26, "none", sw=7, stroke="#3a3a42")
    p.circle(32, 32, 26, "none", sw=1.6)
    p.line("M8 28c8 4 40 4 48 0M32 36v22", "#3a3a42", sw=5)
    p.circle(32, 33, 7, "#7a808a")
def rudder(p):
    for i in range(8):
        a = i * math.pi / 4
        p.line("M32 32L%.1f %.1f" % (32 + 28 * math.cos(a), 32 + 28 * math.sin(a)), "#a86a34", sw=4)
    p.circle(32, 32, 18, "none", stroke="#a86a34", sw=5)
    p.circle(32, 32, 6, "#c87a34")
def keys(p):
    p.circle(20, 20, 12, "#f5c63a")
    p.circle(20, 20, 4, "#fff8e0")
    p.path("M28 28l24 24l-4 4l-3-3l-3 3l-3-3l-3 3l-12-12z", "#f5c63a")
    p.circle(14, 36, 7, "#c8ccd6")
def crossing(p):
    p.line("M32 30v30", "#7a808a", sw=4)
    p.path("M32 4l24 40H8z", "#ffffff", sw=3, stroke="#d8463a")
    p.path("M32 4l24 40H8z", "none")
    p.rect(24, 24, 4, 12, OUT, stroke=None)
    p.rect(36, 24, 4, 12, OUT, stroke=None)
    p.circle(32, 20, 3.4, OUT, stroke=None)
def baton(p):
    with p.at(32, 32, rotate=-40):
        p.rect(-6, -26, 12, 40, "#ffffff", rx=5)
        for y in (-22, -10, 2):
            p.rect(-6, y, 12, 6, "#d8463a", stroke=None)
        p.rect(-6, -26, 12, 40, "none", rx=5)
        p.rect(-5, 14, 10, 14, "#3a3a42", rx=2)


# ---- cook
def pot(p):
    p.path("M6 26h10M48 26h10", "none", sw=4)
    p.path("M12 22h40v26c0 6-6 10-20 10s-20-4-20-10z", "#c8ccd6")
    p.ellipse(32, 22, 20, 5, "#9aa0a8")
    p.rect(28, 12, 8, 5, "#3a3a42", rx=2)
    p.line("M22 8c0-3 3-3 3-6M40 8c0-3 3-3 3-6", "#a8b0bc", sw=1.6)
def book(p, cover="#3f8fd6", picture=None):
    p.path("M10 10h38c4 0 6 2 6 6v40H16c-4 0-6-2-6-6z", cover)
    p.path("M16 48h38v8H16c-3 0-6-1-6-4s3-4 6-4z", "#f4f0ea")
    p.line("M18 10v38", dark(cover, 0.3), sw=2)
    p.rect(24, 16, 24, 20, "#fff4d8", rx=2, sw=1.4)
    if picture:
        with p.at(26, 16, 20 / 64):
            picture(p)
def cookbook(p): book(p, "#d8463a", farm.cake)
def chef_hat(p):
    p.rect(16, 38, 32, 16, "#ffffff", rx=2)
    for cx, cy, r in ((20, 28, 10), (32, 20, 13), (44, 28, 10)):
        p.circle(cx, cy, r, "#ffffff")
    p.rect(17, 28, 30, 12, "#ffffff", stroke=None)
    p.line("M24 40v12M32 40v12M40 40v12", "#d8d8e0", sw=1.4)
def knife(p):
    with p.at(32, 32, rotate=-45):
        p.path("M-6 -28c6 0 10 8 10 24v8H-6z", "#dfe4ea")
        p.rect(-7, 4, 12, 24, "#8a5428", rx=3)
        p.circle(-1, 12, 1.4, "#f5c63a", stroke=None)
        p.circle(-1, 20, 1.4, "#f5c63a", stroke=None)
def mug(p):
    p.path("M46 26c10 0 10 18 0 18", "none", sw=5, stroke=OUT)
    p.path("M46 26c10 0 10 18 0 18", "none", sw=2.4, stroke="#f4f0ea")
    p.rect(12, 18, 34, 38, "#f4f0ea", rx=4)
    p.ellipse(29, 20, 15, 3, "#7a4322")
    p.path("M26 32c-4 0-6 4-6 6s4 6 9 10c5-4 9-8 9-10s-2-6-6-6c-2 0-3 1-3 2c0-1-1-2-3-2z", "#d8463a", sw=1.2)
    p.line("M22 12c0-3 3-3 3-6M32 12c0-3 3-3 3-6", "#a8b0bc", sw=1.6)


# ---- maintenance
def axe(p):
    p.line("M14 58L44 16", "#a86a34", sw=5)
    p.path("M36 10c8-6 20-2 22 8c-6-2-12 2-14 8z", "#c8ccd6")
def saw(p):
    p.path("M4 24h44l8 8l-8 8H4z", "#dfe4ea")
    p.path("M4 40" + "".join("l3 5l3-5" for _ in range(7)) + "z", "#dfe4ea", sw=1.4)
    p.rect(44, 18, 14, 28, "#d8463a", rx=3)
    p.rect(48, 24, 6, 16, "#f4f0ea", rx=2, sw=1.2)
def shovel(p):
    p.line("M46 8L26 38", "#a86a34", sw=4)
    p.path("M40 8h12", "none", sw=4)
    p.path("M18 34l12 8c2 8-4 16-16 18c0-10 0-20 4-26z", "#9aa0a8")
def nail(p):
    p.path("M26 10h16l-2 6h-12z", "#9aa0a8", transform="rotate(30 32 32)")
    p.path("M31 16h6v30l-3 10l-3-10z", "#c8ccd6", transform="rotate(30 32 32)")
    p.path("M10 56c0-10 4-14 10-14", "none", stroke=OUT, sw=1.6)
    with p.at(6, 4, 0.4):
        hammer(p)
def hammer(p):
    p.line("M20 58L40 24", "#a86a34", sw=5)
    p.path("M26 12l22 12l-4 8l-22-12z", "#7a808a")
def paint_can(p):
    p.path("M12 22h36v30c0 3-8 6-18 6s-18-3-18-6z", "#c8ccd6")
    p.ellipse(30, 22, 18, 5, "#3f8fd6")
    p.path("M14 22c0 10 4 12 6 4c2 8 6 8 8 0", "#3f8fd6", stroke=None)
    p.line("M40 4l10 20", "#a86a34", sw=4)
    p.rect(46, 22, 10, 12, "#f4f0ea", transform="rotate(-25 51 28)")


# ---- housekeeper
def duster(p):
    p.line("M32 60V34", "#a86a34", sw=4)
    for a in (-50, -25, 0, 25, 50):
        with p.at(32, 34, rotate=a):
            p.ellipse(0, -14, 6, 15, "#c0397a" if a % 50 else "#f0a0b8", sw=1.4)
def apron(p):
    p.path("M22 6c0 6 4 8 10 8s10-2 10-8", "none", sw=2)
    p.path("M22 14h20l2 12l10 2l-4 28H14l-4-28l10-2z", "#f0a0b8")
    p.path("M10 28c-6 2-6 6-2 8M54 28c6 2 6 6 2 8", "none", sw=1.6)
    p.rect(22, 36, 20, 12, "#ffffff", rx=2, sw=1.4)
    for x in (20, 32, 44):
        p.circle(x, 22, 2, "#ffffff", stroke=None)
def hoover(p):
    p.path("M38 6c10 0 10 10 4 18L26 50", "none", sw=3)
    p.rect(8, 30, 30, 22, "#d8463a", rx=8)
    p.circle(14, 52, 5, "#3a3a42")
    p.circle(32, 52, 5, "#3a3a42")
    p.path("M26 50l16 6h14v-4l-12-2z", "#7a808a")
    p.shine(16, 36, 5, 2, 0.5)
def gloves(p):
    for x, c in ((6, "#f7d13a"), (24, "#f0c030")):
        with p.at(x, 6, 0.8):
            p.path("M12 60V34c0-6-8-10-6-14c2-2 6 0 8 4V10c0-3 5-3 5 0v12V6c0-3 5-3 5 0v16V8c0-3 5-3 5 0v16V14c0-3 5"
                   "-3 5 0v26c0 8-2 12-4 20z", c)
            p.rect(10, 50, 24, 10, light(c, 0.3), rx=2)
def cleaner(p):
    p.path("M20 20h20l4 10v26c0 2-2 4-4 4H20c-2 0-4-2-4-4V30z", "#7fc3e8")
    p.path("M22 8h16v12H22zM38 10h10l2 4H38z", "#f4f0ea")
    p.line("M26 20l-2 12", OUT, sw=1.4)
    p.rect(20, 34, 20, 14, "#ffffff", rx=2, sw=1.2)
    for x, y in ((54, 6), (58, 12), (52, 16)):
        p.circle(x, y, 2, "#b9dcf2")


# ---- ideal farm
def certificate(p):
    p.rect(8, 10, 48, 40, "#fff4d8")
    p.rect(12, 14, 40, 32, "none", stroke="#d8a45a", sw=1.6)
    p.line("M18 22h28M18 28h28M18 34h16", "#a8b0bc", sw=2)
    p.path("M40 44l-4 14l6-4l6 4l-4-14z", "#d8463a", sw=1.2)
    p.circle(42, 42, 7, "#d8463a")
def farm_medal(p): badges.medal(p, badges.GOLD)
def statue(p):
    p.rect(14, 48, 36, 10, "#8a5428", rx=2)
    p.rect(20, 40, 24, 8, "#c8b49a")
    with p.at(10, -2, 0.7):
        farm.cow(p)
    p.path("M20 40c0-6 6-8 12-8s12 2 12 8z", "#f5c63a")
def photo(p, scene=None):
    p.rect(8, 10, 48, 42, "#ffffff", transform="rotate(-6 32 32)")
    p.rect(12, 14, 40, 28, "#b9e2f6", transform="rotate(-6 32 32)")
    if scene:
        with p.at(12, 14, rotate=-6):
            scene(p)
def farm_scene(p):
    p.path("M0 28c8-6 16-6 24-2s12 2 16 0v4H0z", "#6cc456", stroke=None)
    p.path("M22 26V16l6-6l6 6v10z", "#c9463a", sw=1.2)
    p.circle(8, 8, 4, "#f7d13a", stroke=None)
def farm_photo(p): photo(p, farm_scene)
def magazine(p):
    p.rect(12, 6, 40, 52, "#f0c24a")
    p.rect(12, 6, 40, 10, "#d8463a")
    p.line("M18 11h28", "#ffffff", sw=3)
    with p.at(16, 20, 0.5):
        farm.chicken(p)
    p.line("M18 52h28", "#8a5428", sw=2)


# ---- autumn
def autumn_book(p): book(p, "#c87a34", leaf)
def leaf(p):
    p.path("M32 58V40M32 40L14 44l6-8l-12-6l10-2l-6-12l12 6l2-12l6 10l6-10l2 12l12-6l-6 12l10 2l-12 6l6 8z",
           "#e0702a")
    p.line("M32 40V16M32 34l-12-8M32 34l12-8", dark("#e0702a", 0.3), sw=1.6)
def mushroom(p):
    p.path("M24 34h16l2 20c0 3-4 4-10 4s-10-1-10-4z", "#f4f0e0")
    p.path("M6 36c0-16 12-26 26-26s26 10 26 26c-8 4-44 4-52 0z", "#d8463a")
    for x, y, r in ((20, 24, 4), (34, 18, 3.4), (44, 28, 4), (30, 30, 2.4)):
        p.circle(x, y, r, "#ffffff", stroke=None)
def umbrella(p):
    p.path("M32 30v22c0 6-8 6-8 0", "none", sw=3)
    p.path("M4 30C4 14 16 6 32 6s28 8 28 24c-4-4-10-4-14 0c-4-4-10-4-14 0c-4-4-10-4-14 0c-4-4-10-4-14 0z", "#3f6fc0")
    p.path("M18 30C18 16 24 8 32 6c8 2 14 10 14 24", "none", stroke=OUT, sw=1.6)
def basket(p):
    p.path("M14 30c0-16 36-16 36 0", "none", stroke="#a86a34", sw=4)
    with p.at(10, 8, 0.45):
        mushroom(p)
    with p.at(28, 10, 0.4):
        leaf(p)
    p.path("M6 30h52l-6 26H12z", "#c8904a")
    for y in (38, 46):
        p.line("M10 %dh44" % y, "#a86a34", sw=1.6)
    for x in (18, 28, 38, 48):
        p.line("M%d 30v26" % x, "#a86a34", sw=1.4)


# ---- winter
def cone(p):
    p.path("M32 6c10 0 18 14 18 28s-8 24-18 24s-18-10-18-24s8-28 18-28z", "#a86a34")
    for y in (16, 26, 36, 46):
        p.path("M18 %dc6 4 22 4 28 0" % y, "none", stroke="#6a4424", sw=1.8)
    p.line("M26 10l12 44M38 10L26 54", "#6a4424", sw=1.4)
def santa_hat(p):
    p.path("M10 44c4-24 16-36 32-34c8 2 12 12 10 26l-4 8z", "#d8282f")
    p.circle(52, 40, 7, "#ffffff")
    p.rect(6, 42, 44, 12, "#ffffff", rx=6)
def xmas_tree(p):
    p.rect(28, 50, 8, 10, "#8a5428")
    for y, w in ((10, 12), (22, 18), (34, 24)):
        p.path("M32 %dl%d 18h-%dz" % (y - 4, w, 2 * w), "#3a9a4a")
    badges.star(p, 32, 6, 6, "#f7d13a", sw=1.2)
    for x, y, c in ((28, 26, "#d8463a"), (38, 36, "#3f8fd6"), (24, 44, "#f7d13a"), (40, 48, "#d8463a")):
        p.circle(x, y, 2.4, c, sw=1)
def snowflake(p):
    for i in range(6):
        a = i * math.pi / 3
        c, s = math.cos(a), math.sin(a)
        p.line("M32 32l%.1f %.1f" % (26 * c, 26 * s), "#7fc3e8", sw=4.4)
        p.line("M%.1f %.1fl%.1f %.1fM%.1f %.1fl%.1f %.1f" % (
            32 + 16 * c, 32 + 16 * s, 8 * math.cos(a + 0.8), 8 * math.sin(a + 0.8),
            32 + 16 * c, 32 + 16 * s, 8 * math.cos(a - 0.8), 8 * math.sin(a - 0.8)), "#7fc3e8", sw=3.4)
    for i in range(6):
        a = i * math.pi / 3
        p.line("M32 32l%.1f %.1f" % (26 * math.cos(a), 26 * math.sin(a)), "#ffffff", sw=1.4)
def mitten(p):
    p.path("M16 52V24c0-10 6-16 14-16s14 6 14 16v6c2-6 10-6 10 2c0 6-6 12-10 14v6z", "#d8463a")
    p.rect(14, 46, 32, 12, "#ffffff", rx=3)
    p.path("M22 26l4 4l4-4l4 4l4-4", "none", stroke="#ffffff", sw=2)


# ---- spring
def snowdrop(p):
    p.path("M32 60V22c0-6 4-10 8-10", "none", stroke="#3a9a4a", sw=3)
    p.path("M32 56c-10-6-14-18-12-26c6 6 10 14 12 26z", "#5cb04a", sw=1.6)
    p.path("M40 12c-8 2-12 12-8 22c2-4 4-6 8-6c4 0 6 2 8 6c4-10 0-20-8-22z", "#ffffff")
    p.path("M36 30c2 4 6 4 8 0", "none", stroke="#5cb04a", sw=1.6)
def boots(p):
    for x, c in ((6, "#f7d13a"), (28, "#f0c030")):
        p.path("M%d 8h16v32h12c4 0 6 4 6 8v6H%dz" % (x + 4, x + 4), c)
        p.line("M%d 52h32" % (x + 4), OUT, sw=2.4)
def bunny(p):
    p.ellipse(24, 16, 5, 14, "#f4f0ea")
    p.ellipse(40, 16, 5, 14, "#f4f0ea")
    p.ellipse(24, 16, 2, 10, "#f7b6c8", stroke=None)
    p.ellipse(40, 16, 2, 10, "#f7b6c8", stroke=None)
    p.ellipse(32, 40, 18, 16, "#f4f0ea")
    p.eye(25, 36, 2.2)
    p.eye(39, 36, 2.2)
    p.path("M30 42h4l-2 2z", "#f08ea0", sw=1)
    p.line("M32 44v3M28 48c2 1 3 0 4-1c1 1 2 2 4 1", OUT, sw=1.2)
def painted_egg(p):
    farm.egg(p, "#7fc3e8")
    p.path("M14 34c6-4 12 4 18 0s12 4 18 0", "none", stroke="#f7d13a", sw=4)
    p.path("M13 44c6-4 13 4 19 0s13 4 19 0", "none", stroke="#d8463a", sw=4)
    for x in (24, 32, 40):
        p.circle(x, 22, 2, "#ffffff", stroke=None)
def maypole(p):
    p.line("M32 58V10", "#f4f0ea", sw=5)
    p.line("M32 58V10", OUT, sw=1.2)
    p.circle(32, 8, 4, "#f7d13a")
    for d, c in (("M32 12C24 24 16 34 8 52", "#d8463a"), ("M32 12c8 12 16 22 24 40", "#3f8fd6"),
                 ("M32 12c-4 14-6 26-12 42", "#f7d13a"), ("M32 12c4 14 6 26 12 42", "#5cb04a")):
        p.line(d, c, sw=2.6)
    p.path("M20 14c4-4 20-4 24 0", "none", stroke="#5cb04a", sw=4)


# ---- summer
def straw_hat(p):
    p.ellipse(32, 42, 30, 12, "#f0d070")
    p.path("M14 40c0-16 8-24 18-24s18 8 18 24c-8 4-28 4-36 0z", "#f0d070")
    p.path("M15 34c8 4 26 4 34 0v5c-8 4-26 4-34 0z", "#d8463a", stroke=None)
    p.path("M8 42c8 6 40 6 48 0", "none", stroke="#c8a040", sw=1.4)
def icecream(p):
    p.path("M20 30h24L32 60z", "#e0a050")
    p.line("M24 36l12 12M30 32l10 10M40 36L28 48M34 32L24 42", "#b8782a", sw=1.2)
    p.circle(26, 26, 9, "#f7b6c8")
    p.circle(38, 26, 9, "#fbf3d0")
    p.circle(32, 16, 9, "#8a5428")
    p.circle(32, 8, 3, "#d82c35")
def camomile(p):
    p.line("M32 60V36", "#3a9a4a", sw=3)
    for i in range(12):
        a = i * math.pi / 6
        with p.at(32 + 13 * math.cos(a), 28 + 13 * math.sin(a), rotate=math.degrees(a) + 90):
            p.ellipse(0, 0, 4.5, 10, "#ffffff", sw=1.4)
    p.circle(32, 28, 8, "#f7d13a")
def butterfly(p):
    p.path("M32 30C22 8 6 10 8 22s14 12 24 8z", "#f0a030")
    p.path("M32 30C42 8 58 10 56 22s-14 12-24 8z", "#f0a030")
    p.path("M32 32c-8 4-20 10-18 18s12 4 18-14zM32 32c8 4 20 10 18 18s-12 4-18-14z", "#d8463a")
    for x in (16, 48):
        p.circle(x, 20, 3, "#ffffff", sw=1)
    p.ellipse(32, 34, 3, 14, "#3a3a42")
    p.line("M30 20c-2-6-6-10-8-10M34 20c2-6 6-10 8-10", OUT, sw=1.4)
def sunglasses(p):
    p.line("M10 28h44", OUT, sw=2.4)
    for x in (20, 44):
        p.path("M%d 26h18c0 12-4 16-9 16s-9-4-9-16z" % (x - 9), "#3a3a42")
        p.shine(x - 3, 31, 3, 2, 0.5)
    p.line("M6 26l6 2M58 26l-6 2", OUT, sw=2.4)


# ---- space
def satellite(p):
    p.rect(4, 24, 18, 14, "#3f6fc0", transform="rotate(-20 32 32)")
    p.rect(42, 24, 18, 14, "#3f6fc0", transform="rotate(-20 32 32)")
    p.line("M22 31h20", OUT, sw=2, transform="rotate(-20 32 32)")
    p.rect(24, 22, 16, 20, "#c8ccd6", rx=2, transform="rotate(-20 32 32)")
    p.path("M32 22c-2-6 2-12 8-12", "none", sw=1.8)
    p.circle(40, 10, 2.4, "#d8463a")
def space_helmet(p):
    p.circle(32, 30, 24, "#f4f0ea")
    p.path("M14 30c0-12 8-18 18-18s18 6 18 18c0 8-8 12-18 12s-18-4-18-12z", "#3a4a6a")
    p.shine(24, 22, 6, 3, 0.6)
    p.rect(16, 50, 32, 8, "#c8ccd6", rx=2)
def food_tube(p):
    p.path("M20 14h24l-4 38H24z", "#c8ccd6")
    p.path("M22 52h20v4H22z", "#9aa0a8")
    p.rect(26, 4, 12, 10, "#d8463a", rx=2)
    with p.at(22, 22, 0.32):
        farm.cake(p)
def earth(p):
    p.rect(0, 0, 40, 28, "#1a2340", stroke=None)
    p.circle(20, 16, 10, "#3f8fd6", sw=1)
    p.path("M14 12c4-2 6 2 4 4s-6 2-4-4zM22 18c4 0 6 2 4 4s-6 0-4-4z", "#5cb04a", stroke=None)
def earth_photo(p): photo(p, earth)
def moonstone(p): rock(p, "#b8b0c8", "#ffffff")


# ---- fisher
def fishing_rod(p):
    p.line("M6 58C24 40 40 20 52 6", "#a86a34", sw=3.4)
    p.line("M52 6L56 40", OUT, sw=1)
    p.circle(14, 50, 4, "#7a808a")
    p.path("M54 40v6c0 3 4 3 4 0", "none", sw=1.4)
def cork(p):
    p.line("M32 2v10", OUT, sw=1.4)
    p.ellipse(32, 32, 14, 20, "#ffffff")
    p.path("M18 32c0-12 6-20 14-20s14 8 14 20z", "#d8463a")
    p.line("M32 52v10", OUT, sw=1.6)
def raincoat(p):
    p.path("M22 8h20l4 6l10 8l-4 30l-6-2v8H18v-8l-6 2l-4-30l10-8z", "#f7d13a")
    p.line("M32 14v44", OUT, sw=1.6)
    p.path("M22 8c0-4 4-6 10-6s10 2 10 6c-2 4-18 4-20 0z", "#f0c030")
    for y in (24, 34, 44):
        p.circle(35, y, 1.6, OUT, stroke=None)
def fish(p):
    p.path("M6 32c10-14 30-18 42-4l10-8v24l-10-8C36 50 16 46 6 32z", "#7fc3e8")
    p.path("M24 22c4 6 4 14 0 20", "none", stroke="#3f8fd6", sw=1.6)
    p.eye(16, 30, 2.4)
    p.path("M30 22l6-8l6 10", "#3f8fd6", sw=1.4)
def bait(p):
    p.path("M40 4v30c0 8-6 12-12 12s-10-4-10-10", "none", stroke="#7a808a", sw=2.6)
    p.path("M18 36l-4-4M18 36l4-4", "none", stroke="#7a808a", sw=2)
    p.path("M18 30c8 4 6 12-2 14s-10 10-2 14", "none", stroke="#f08ea0", sw=5)
    p.path("M18 30c8 4 6 12-2 14s-10 10-2 14", "none", stroke=OUT, sw=0.8)


SETS = [
    # (code, theme colour, [(piece code, part, what it is) x 5])
    ("resources", "#c8b49a", [("coal", coal, "coal"), ("peat", peat, "peat bricks"), ("sand", sand, "a heap of sand"),
                              ("silver", silver, "a silver bar"), ("stone", stone, "a stone")]),
    ("supermarket", "#f6c0b8", [("cheese", farm.cheese, "cheese"), ("cola", cola, "a can of cola"),
                                ("hotdog", hotdog, "a hot dog"), ("noodles", noodles, "a cup of noodles"),
                                ("pork", supermarket_pork, "pork")]),
    ("delivery", "#d6eefa", [("dogtag", dogtag, "a dog tag"), ("parachute", parachute, "a parachute with a parcel"),
                             ("ticket", ticket, "a ticket"), ("radiophone", radiophone, "a radio phone"),
                             ("tire", tire, "a tire")]),
    ("trade", "#bfe3a0", [("flyer", flyer, "a flyer"), ("banknotes", banknotes, "banknotes"),
                          ("creditcard", creditcard, "a credit card"), ("documents", documents, "documents"),
                          ("vault", vault, "a vault")]),
    ("studio", "#dccbf0", [("pillow", pillow, "a pillow"), ("rug", rug, "a rug"), ("hat", lady_hat, "a lady's hat"),
                           ("threads", threads, "a spool of thread"), ("tie", tie, "a tie")]),
    ("control", "#cfe0b0", [("respirator", respirator, "a respirator"), ("spray", spray, "a spray can"),
                            ("net", net, "a net"), ("mousetrap", mousetrap, "a mousetrap"), ("cage", cage, "a cage")]),
    ("driver", "#c8ccd6", [("wheel", steering_wheel, "a steering wheel"), ("ruder", rudder, "a ship's rudder wheel"),
                           ("keys", keys, "keys"), ("crossing", crossing, "a crossing sign"),
                           ("baton", baton, "a traffic baton")]),
    ("cook", "#f4e2b8", [("pot", pot, "a pot"), ("book", cookbook, "a cookbook"), ("hat", chef_hat, "a chef's hat"),
                         ("knife", knife, "a knife"), ("mug", mug, "a mug")]),
    ("maintenance", "#e6c8a0", [("axe", axe, "an axe"), ("saw", saw, "a saw"), ("shovel", shovel, "a shovel"),
                                ("nail", nail, "a nail and a hammer"), ("paint", paint_can, "a paint can and brush")]),
    ("housekeeper", "#f7d0dc", [("duster", duster, "a feather duster"), ("apron", apron, "an apron"),
                                ("hoover", hoover, "a hoover"), ("gloves", gloves, "rubber gloves"),
                                ("cleaner", cleaner, "a cleaner spray bottle")]),
    ("farm", "#f5d878", [("certificate", certificate, "a certificate with its seal"), ("medal", farm_medal, "a medal"),
                         ("statue", statue, "a cow statue"), ("photo", farm_photo, "a photo of the farm"),
                         ("cover", magazine, "a magazine cover")]),
    ("autumn", "#f0b070", [("book", autumn_book, "a book"), ("leaf", leaf, "a maple leaf"),
                           ("mushroom", mushroom, "a mushroom"), ("umbrella", umbrella, "an umbrella"),
                           ("basket", basket, "a basket")]),
    ("winter", "#d6eefa", [("cone", cone, "a pine cone"), ("santahat", santa_hat, "a Santa hat"),
                           ("tree", xmas_tree, "a Christmas tree"), ("snowflake", snowflake, "a snowflake"),
                           ("mitten", mitten, "a mitten")]),
    ("spring", "#c8eab0", [("snowdrop", snowdrop, "a snowdrop"), ("boots", boots, "rubber boots"),
                           ("bunny", bunny, "a bunny"), ("egg", painted_egg, "a painted egg"),
                           ("maypole", maypole, "a maypole")]),
    ("summer", "#fbe68a", [("stuff", straw_hat, "a straw hat"), ("icecream", icecream, "an ice cream"),
                           ("camomille", camomile, "a camomile"), ("butterfly", butterfly, "a butterfly"),
                           ("sunglasses", sunglasses, "sunglasses")]),
    ("space", "#5a6a9a", [("satelite", satellite, "a satellite"), ("headgear", space_helmet, "a space helmet"),
                          ("tube", food_tube, "a food tube"), ("photo", earth_photo, "a photo of the earth"),
                          ("moonstone", moonstone, "a moonstone")]),
    ("fisher", "#9fd0e0", [("rod", fishing_rod, "a fishing rod"), ("cork", cork, "a float"),
                           ("raincoat", raincoat, "a raincoat"), ("fish", fish, "a fish"), ("bait", bait, "a worm on a hook")]),
]


def set_card(colour, pieces):
    """A collection's picture: a card in its theme's colour with three of its pieces fanned on it."""
    def draw(p):
        p.rect(4, 4, 56, 56, colour, rx=10)
        p.rect(8, 8, 48, 48, "none", rx=7, stroke=light(colour, 0.5), sw=1.6)
        p.draw(pieces[1], 0, 4, 0.5)
        p.draw(pieces[2], 32, 4, 0.5)
        p.draw(pieces[0], 12, 22, 0.62)
    return draw


def empty_card(p):
    p.rect(6, 6, 52, 52, "#8a8a8a", rx=10, stroke="#5a5a5a", opacity=0.5, stroke_dasharray="5 4")
