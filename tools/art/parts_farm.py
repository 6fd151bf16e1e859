# parts_farm: the farm's things as 64-unit parts: every product, the animals' faces, the buildings and the
# transports. Each part draws itself into a Pic (svgkit) around the middle of a 64 x 64 square.
from svgkit import OUT, dark, light


# ---- products -------------------------------------------------------------------------------------------------

def egg(p, colour="#fbf3e0"):
    p.path("M32 8C20 8 12 28 12 40c0 11 9 18 20 18s20-7 20-18C52 28 44 8 32 8z", colour)
    p.shine(25, 24, 5, 8)


def brown_egg(p):
    egg(p, "#c98a4f")
    p.circle(38, 40, 1.6, "#8a5428", flat=True, stroke=None)
    p.circle(30, 48, 1.2, "#8a5428", flat=True, stroke=None)


def egg_mix(p):
    # A bowl of yellow batter with a whisk.
    p.line("M40 6L30 34", "#8a8f99", sw=3.4)
    p.path("M39 4c5 2 8 10 4 20c-3 7-9 10-12 9c-2-4 0-12 3-19c2-6 3-9 5-10z", "none", stroke="#8a8f99", sw=2)
    p.path("M8 32h48c0 14-10 24-24 24S8 46 8 32z", "#5fa8d8")
    p.ellipse(32, 32, 24, 6, "#f7d14a")
    p.shine(22, 31, 7, 2)
    p.path("M14 40c4 8 10 12 18 12", "none", stroke="#ffffff", sw=2, opacity=0.6)


def milk_can(p):
    p.path("M22 10h20v6l6 8v30c0 3-2 4-4 4H20c-2 0-4-1-4-4V24l6-8z", "#c9d3de")
    p.rect(20, 6, 24, 6, "#9aa7b5", rx=2)
    p.path("M16 30h32v12H16z", "#4d8fd6")
    p.path("M26 36c2-3 4-3 6 0s4 3 6 0", "none", stroke="#ffffff", sw=2)
    p.shine(23, 48, 2.5, 5, 0.5)
    p.path("M12 26c-4 0-5 8 0 9M52 26c4 0 5 8 0 9", "none", stroke=OUT, sw=2.4)


def cream(p):
    # A jar of whipped cream.
    p.path("M16 28h32v24c0 4-3 6-6 6H22c-3 0-6-2-6-6z", "#b9dcf2")
    p.path("M14 30c0-6 6-8 8-8c1-6 8-10 12-8c4-6 14-2 12 6c5 1 6 6 4 10z", "#fffaf0")
    p.path("M30 10c0 4 4 4 4 8", "none", stroke=OUT, sw=2)
    p.rect(22, 38, 20, 10, "#f4d9a0", rx=2)
    p.shine(20, 44, 2, 6, 0.5)


def wool(p):
    for cx, cy, r in ((22, 26, 11), (38, 22, 12), (46, 36, 10), (30, 40, 13), (16, 40, 9)):
        p.circle(cx, cy, r, "#f6f1e4")
    p.circle(30, 32, 13, "#f6f1e4", stroke=None)
    p.path("M22 30c3-3 6-3 8 0M34 26c3-2 6-2 8 1M28 42c3-2 6-2 8 0", "none", stroke="#c9bfa8", sw=1.8)


def cake(p):
    p.ellipse(32, 52, 26, 6, "#e8e8f0")
    p.path("M12 32h40v18c0 3-9 5-20 5s-20-2-20-5z", "#c98b4f")
    p.path("M12 40h40v3H12z", "#f2a3b8", stroke=None)
    p.ellipse(32, 32, 20, 6, "#f7b6c8")
    p.path("M12 32c0 4 3 6 5 3c2 5 5 5 7 2c2 4 5 4 8 1c3 3 6 3 8-1c2 3 5 3 7-2c2 3 5 1 5-3", "#f7b6c8")
    p.circle(32, 24, 5, "#d82c35")
    p.line("M32 19c1-4 4-6 7-6", OUT, sw=1.8)
    p.shine(30, 22, 1.6, 1.2, 0.8)


def sugar(p):
    # A sack of sugar with two cubes in front.
    p.path("M16 20c-4 10-4 26 0 34c10 4 22 4 32 0c4-8 4-24 0-34z", "#f2e3c2")
    p.path("M18 20c4-6 24-6 28 0c-6 4-22 4-28 0z", "#e0c99a")
    p.line("M24 14c4 4 12 4 16 0", OUT, sw=2.4)
    p.rect(14, 40, 14, 14, "#ffffff", rx=2)
    p.rect(30, 44, 12, 12, "#ffffff", rx=2)
    p.path("M14 44l4-4M28 44", "none", stroke="#d6d6e0", sw=1.5)
    p.shine(22, 30, 3, 6, 0.6)


def pork(p):
    # A pink ham with its bone.
    p.path("M44 14c6-2 10 2 8 7c4 1 4 7-1 7l-5-2z", "#f6f0e0")
    p.path("M46 24C38 14 20 14 12 26C4 38 10 54 24 56c14 2 26-8 26-20c0-5-1-9-4-12z", "#ef9aa6")
    p.path("M18 30c-4 6-3 14 3 18c6 3 14 2 18-4", "none", stroke="#fbe1e4", sw=4)
    p.shine(22, 28, 5, 3, 0.5)


def meat(p):
    # A red steak with its fat rim and bone.
    p.path("M10 30C10 16 26 10 40 12c14 2 18 14 14 26c-4 12-18 20-30 18C14 54 10 42 10 30z", "#f5e8d6")
    p.path("M15 31c0-11 12-15 24-14c10 1 13 9 10 19c-3 9-14 15-24 13c-7-1-10-9-10-18z", "#c9373e")
    p.circle(27, 32, 5, "#f5e8d6")
    p.path("M36 24c4 2 6 6 4 10", "none", stroke="#e66d73", sw=2)
    p.shine(24, 24, 4, 2, 0.4)


def yarn(p):
    p.line("M50 46c6 4 8 10 4 12", OUT, sw=2)
    p.circle(32, 32, 22, "#d8464f")
    for d in ("M14 24c10 4 26 4 36-6", "M12 34c12 4 30 2 40-10", "M16 46c12 2 28-4 36-16",
              "M24 12c-4 14 0 30 10 40", "M36 10c-6 12-4 30 6 40"):
        p.line(d, "#f08a8f", sw=1.8)
    p.shine(24, 20, 6, 3, 0.45)


def sweets(p):
    # A wrapped candy.
    p.path("M18 32L6 20v24z", "#f3c23a")
    p.path("M46 32l12-12v24z", "#f3c23a")
    p.ellipse(32, 32, 16, 12, "#e2466f")
    p.path("M22 24c4 6 4 10 0 16M32 20c4 6 4 18 0 24M42 24c-4 6-4 10 0 16", "none", stroke="#ffffff", sw=2.4)
    p.shine(27, 26, 5, 2.5, 0.5)


def rennet(p):
    # A small brown bottle with a cork and a drop.
    p.rect(26, 6, 12, 8, "#c99a5a", rx=2)
    p.path("M26 14h12v6c8 4 10 8 10 14v18c0 4-3 6-6 6H22c-3 0-6-2-6-6V34c0-6 2-10 10-14z", "#8a5a2b")
    p.rect(18, 34, 28, 14, "#f4e7c8", rx=2)
    p.path("M32 37c-3 4-4 6-4 7a4 4 0 0 0 8 0c0-1-1-3-4-7z", "#f7e9b0")
    p.shine(22, 26, 2.5, 6, 0.4)


def egg_powder(p):
    # A tin of yellow powder with an egg on its label.
    p.path("M14 22h36v30c0 3-8 6-18 6s-18-3-18-6z", "#f0b541")
    p.ellipse(32, 22, 18, 6, "#fbe68a")
    p.path("M20 22c4-6 20-6 24 0c-6 3-18 3-24 0z", "#f9e07a", stroke=None)
    p.path("M32 32c-5 0-7 6-7 10c0 5 3 7 7 7s7-2 7-7c0-4-2-10-7-10z", "#fbf3e0")
    p.shine(20, 38, 2, 8, 0.4)


def butter(p):
    p.ellipse(32, 46, 26, 9, "#7fb7e6")
    p.path("M12 30l18-8l22 6v14l-18 8l-22-8z", "#f7d35a")
    p.path("M12 30l18-8l22 6l-18 8z", "#fde98c")
    p.path("M34 36v14", "none", stroke=OUT, sw=2)
    p.shine(28, 28, 6, 2, 0.5)


def sausage_link(p, colour="#c86a4a"):
    p.path("M10 34c-2-8 6-14 12-10c4 3 4 8 0 12c-4 4-10 4-12-2z", colour)
    p.path("M22 24c6-8 18-8 22 0c3 6-2 14-10 14s-14-6-12-14z", colour)
    p.path("M44 24c6-6 14-2 12 6c-2 6-8 8-12 4c-2-3-2-7 0-10z", colour)
    for x, y in ((22, 25), (44, 25)):
        p.circle(x, y, 2.2, dark(colour, 0.35), stroke=None, flat=True)
    p.shine(31, 26, 5, 2, 0.45)


def sausage(p):
    with p.at(0, 6):
        sausage_link(p)


def smoked_sausage(p):
    # A dark ring of smoked sausage hanging on its string.
    p.line("M32 4v10", "#d9c9a0", sw=2.4)
    p.path("M32 14c-14 0-22 10-22 22s10 20 22 20s22-8 22-20s-8-22-22-22zm0 10c7 0 12 5 12 12s-5 11-12 11"
           "s-12-4-12-11s5-12 12-12z", "#8a3b22")
    p.path("M16 32c2-6 6-10 12-12", "none", stroke="#c87a56", sw=2.4)
    p.rect(28, 12, 8, 5, "#d9c9a0", rx=1.5)


def charcoal(p):
    p.path("M8 48l6-14l12-4l8 8l-2 12l-16 4z", "#3a3a40")
    p.path("M28 40l6-16l14-4l10 10l-2 16l-14 6z", "#2c2c32")
    p.path("M20 56l4-10l12-2l8 6l-4 8z", "#45454c")
    for d in ("M14 36l8 2", "M36 26l10 0", "M26 48l8-1"):
        p.line(d, "#8a8a98", sw=1.6)


def cloth(p, colour="#e9dcc0", pattern=None):
    # A bolt of cloth: a roll with its loose end.
    p.path("M12 46h38l6 10H18z", colour)
    p.rect(12, 18, 40, 28, colour, rx=2)
    p.ellipse(12, 32, 6, 14, light(colour, 0.2))
    p.ellipse(12, 32, 2.5, 5, dark(colour, 0.3), stroke=None)
    if pattern:
        for x in (22, 32, 42):
            p.line("M%d 20v24" % x, pattern, sw=3)
    p.shine(32, 23, 14, 2.5, 0.45)


def plain_cloth(p):
    cloth(p)


def dyed_cloth(p):
    cloth(p, "#c63f8f", "#f4c34a")


def dye(p):
    # A pot of dye with three colours running down.
    p.path("M14 22h36l-3 30c0 3-6 5-15 5s-15-2-15-5z", "#a8aab8")
    p.ellipse(32, 22, 18, 5, "#6c3fb3")
    p.path("M16 22c0 6 4 8 5 2c1 8 4 10 6 2c1 5 4 6 5 0", "#6c3fb3", stroke=None)
    p.circle(40, 10, 4, "#e23a3a")
    p.circle(48, 16, 3, "#f2c230")
    p.circle(24, 12, 3.5, "#3aa0e2")
    p.shine(22, 38, 2, 8, 0.4)


def lace(p):
    p.path("M32 6" + "".join("a6 6 0 0 1 %.2f %.2f" % d for d in _scallops()) + "z", "#ffffff")
    p.circle(32, 32, 15, "none", stroke="#c9c9d8", sw=1.6)
    for i in range(8):
        import math
        a = i * math.pi / 4
        p.circle(32 + 20 * math.cos(a), 32 + 20 * math.sin(a), 2.4, "#d8d8e6", stroke=None, flat=True)
    p.circle(32, 32, 6, "none", stroke="#c9c9d8", sw=1.6)
    p.circle(32, 32, 2, "#d8d8e6", stroke=None, flat=True)


def _scallops():
    import math
    pts = [(32 + 26 * math.sin(i * math.pi / 8), 32 - 26 * math.cos(i * math.pi / 8)) for i in range(17)]
    return [(pts[i + 1][0] - pts[i][0], pts[i + 1][1] - pts[i][1]) for i in range(16)]


def dress(p):
    p.path("M24 8h16l-2 10l4 6l12 32H10l12-32l4-6z", "#4fa3d9")
    p.path("M22 24h20l2 5H20z", "#f4c34a")
    p.path("M18 42c4 3 8 3 14 0s10-3 14 0", "none", stroke="#ffffff", sw=2)
    p.path("M14 52c6 3 12 3 18 0s12-3 18 0", "none", stroke="#ffffff", sw=2)
    p.line("M24 8c2 4 14 4 16 0", OUT, sw=2)


def cheese(p):
    p.path("M8 40l36-24l14 8v22L8 54z", "#f5c84a")
    p.path("M8 40l36-24l14 8L8 40z", "#fde48a")
    for cx, cy, r in ((20, 46, 3.5), (34, 42, 2.5), (46, 38, 3), (42, 48, 2)):
        p.ellipse(cx, cy, r, r * 0.8, "#d9a22a", stroke=None, flat=True)
    p.ellipse(34, 28, 3, 1.4, "#e8b83a", stroke=None, flat=True)


def grilled_sausage(p):
    p.line("M10 54L50 14", "#a8aab8", sw=3.2)
    p.path("M48 10l8-2l-2 8", "none", stroke="#a8aab8", sw=2.6)
    p.path("M12 38c-4-4-2-10 4-10h22c6 0 10 4 10 8s-4 8-10 8H18c-2 0-4-2-6-6z", "#b6492e",
           transform="rotate(-45 30 36)")
    for d in ("M22 38l6-6", "M28 44l6-6", "M34 50l6-6"):
        p.line(d, "#5a1e10", sw=2.4, transform="translate(-4 -10)")


def money(p):
    # A stack of coins and a banknote behind it.
    p.rect(14, 10, 38, 22, "#7dc36b", rx=3, transform="rotate(-12 32 20)")
    p.circle(33, 21, 6, "#5aa64a", transform="rotate(-12 32 20)")
    for y in (46, 40, 34):
        p.ellipse(28, y + 4, 16, 6, "#d79a1c")
        p.ellipse(28, y, 16, 6, "#f5c63a")
    p.path("M24 34l4-2l4 2l-1 3h-6z", "#fbe58a", stroke="#b87a0c", sw=1.2)
    p.circle(46, 50, 9, "#f5c63a")
    p.shine(22, 32, 5, 1.5, 0.5)


def nut_paste(p):
    # A jar of brown nut paste with a hazelnut on its lid.
    p.rect(16, 18, 32, 38, "#e9c9a0", rx=6)
    p.rect(18, 24, 28, 30, "#7a4322", rx=4, stroke=None)
    p.rect(14, 12, 36, 9, "#d44b3b", rx=3)
    p.ellipse(32, 40, 9, 8, "#b8743a")
    p.path("M25 36c4-5 10-5 14 0", "#7a4a22")
    p.shine(21, 36, 2, 10, 0.4)


def sweater(p):
    p.path("M20 10l-14 10l6 14l6-4v26h28V30l6 4l6-14l-14-10c-2 5-6 7-12 7s-10-2-12-7z", "#3f8fd6")
    p.path("M24 10c2 4 5 6 8 6s6-2 8-6", "none", stroke=OUT, sw=2)
    p.path("M18 38h28M18 44h28", "none", stroke="#f3f3f3", sw=2.4)
    for x in (22, 28, 34, 40):
        p.path("M%d 41l2-2l2 2l-2 2z" % x, "#e23a3a", stroke=None, flat=True)


def grass(p):
    for x, h, c in ((16, 30, "#5cb04a"), (26, 40, "#6cc456"), (36, 34, "#58a846"), (46, 28, "#6cc456")):
        p.path("M%d 56c-2-%d 2-%d 4-%dc-1 10 0 20 2 %d" % (x - 4, h // 2, h, h, h), c, sw=1.6)


PRODUCTS = {
    "chicken": (egg, "an egg"),
    "mixer": (egg_mix, "egg mix: a bowl of batter with a whisk"),
    "cow": (milk_can, "milk: a milk can"),
    "separator": (cream, "cream: a jar of whipped cream"),
    "sheep": (wool, "wool: a fluffy fleece"),
    "bakery": (cake, "a cake with a cherry"),
    "sugar": (sugar, "sugar: a sack and two cubes"),
    "pig": (pork, "pork: a ham"),
    "butcher": (meat, "meat: a steak"),
    "spinner": (yarn, "yarn: a ball of red yarn"),
    "confect": (sweets, "sweets: a wrapped candy"),
    "ferment": (rennet, "rennet: a small bottle"),
    "dryer": (egg_powder, "egg powder: a tin of powder"),
    "butter": (butter, "butter on a dish"),
    "sausage": (sausage, "a link of sausages"),
    "smoker": (smoked_sausage, "smoked sausage: a dark ring on its string"),
    "coal": (charcoal, "charcoal lumps"),
    "weaver": (plain_cloth, "cloth: a bolt of plain cloth"),
    "color": (dye, "dye: a pot of purple dye and drops"),
    "paint": (dyed_cloth, "dyed cloth: a bolt of striped cloth"),
    "chalk": (lace, "lace: a white doily"),
    "studio": (dress, "a dress"),
    "cheese": (cheese, "a cheese wedge"),
    "grill": (grilled_sausage, "a grilled sausage on a fork"),
    "money": (money, "money: coins and a banknote"),
}

BONUSES = {
    "bonus_egg": (brown_egg, "the brown egg"),
    "bonus_nut_paste": (nut_paste, "a jar of nut paste"),
    "bonus_sweater": (sweater, "a sweater"),
}


# ---- animals: faces -------------------------------------------------------------------------------------------

def chicken(p):
    p.path("M22 16c0-6 4-8 6-4c1-6 6-7 8-2c2-4 7-3 6 3c3 0 4 4 1 6z", "#e2342f")
    p.ellipse(32, 34, 20, 20, "#fbfbf6")
    p.path("M26 48c0 6 3 10 6 10s6-4 6-10z", "#e2342f")
    p.path("M24 36l8-6l8 6l-8 7z", "#f5a623")
    p.line("M24 36h16", dark("#f5a623", 0.3), sw=1.4)
    p.eye(24, 28)
    p.eye(40, 28)
    p.shine(22, 22, 5, 3, 0.6)


def chick(p):
    p.circle(32, 36, 18, "#fbe14a")
    p.path("M26 36l6-5l6 5l-6 5z", "#f5a623")
    p.eye(25, 30, 2.2)
    p.eye(39, 30, 2.2)
    p.path("M28 18c0-6 4-6 4-2c1-4 5-3 3 2", "#fbe14a")


def cow(p):
    p.path("M14 20c-4-6-2-12 2-12c0 5 2 7 4 8zM50 20c4-6 2-12-2-12c0 5-2 7-4 8z", "#f1e4c4")
    p.ellipse(9, 28, 8, 5, "#f4f0ea", transform="rotate(-20 9 28)")
    p.ellipse(55, 28, 8, 5, "#f4f0ea", transform="rotate(20 55 28)")
    p.path("M16 26c0-10 7-14 16-14s16 4 16 14v10H16z", "#f4f0ea")
    p.path("M36 13c6 0 12 4 12 12c-4 0-10-2-12-6z", "#3a302a", stroke=None)
    p.path("M16 30c2-4 8-6 10-2s-2 8-10 6z", "#3a302a", stroke=None)
    p.ellipse(32, 44, 18, 12, "#f5b2b8")
    p.ellipse(25, 44, 3, 4, "#b5606a", stroke=None, flat=True)
    p.ellipse(39, 44, 3, 4, "#b5606a", stroke=None, flat=True)
    p.eye(24, 28)
    p.eye(40, 28)


def pig(p):
    p.path("M12 22l2-14l12 8zM52 22l-2-14l-12 8z", "#f08ea0")
    p.circle(32, 34, 22, "#f7b1bf")
    p.ellipse(32, 42, 11, 8, "#f08ea0")
    p.ellipse(28, 42, 2, 3, "#a84d60", stroke=None, flat=True)
    p.ellipse(36, 42, 2, 3, "#a84d60", stroke=None, flat=True)
    p.eye(23, 28)
    p.eye(41, 28)
    p.shine(22, 20, 6, 3, 0.5)


def sheep(p):
    p.ellipse(10, 32, 7, 4, "#3a3a42", transform="rotate(-15 10 32)")
    p.ellipse(54, 32, 7, 4, "#3a3a42", transform="rotate(15 54 32)")
    p.path("M20 26c0-8 6-10 12-10s12 2 12 10v14c0 8-6 14-12 14s-12-6-12-14z", "#4a4a54")
    for cx, cy, r in ((20, 18, 8), (30, 12, 9), (42, 14, 8), (48, 22, 6), (16, 26, 6)):
        p.circle(cx, cy, r, "#f6f1e4")
    p.eye(26, 34, 2.4)
    p.eye(38, 34, 2.4)
    p.path("M29 46l3 2l3-2", "none", stroke="#d0d0d8", sw=1.6)


def dog(p):
    p.circle(32, 34, 19, "#c98a4f")
    p.path("M14 20c-8 4-10 18-4 26c4-2 8-10 8-18z", "#7a4a22")
    p.path("M50 20c8 4 10 18 4 26c-4-2-8-10-8-18z", "#7a4a22")
    p.ellipse(32, 44, 11, 8, "#f2d3a8")
    p.path("M28 50c0 6 8 6 8 0z", "#e86070")
    p.ellipse(32, 40, 4, 3, "#2a1a0e", flat=True)
    p.eye(25, 30)
    p.eye(39, 30)
    p.shine(26, 20, 6, 2.5, 0.4)


def cat(p):
    p.path("M12 28l2-20l14 10zM52 28l-2-20l-14 10z", "#f0a04a")
    p.path("M16 24l2-10l6 6zM48 24l-2-10l-6 6z", "#f7c0c8", stroke=None, flat=True)
    p.ellipse(32, 36, 21, 18, "#f0a04a")
    p.path("M26 20l2 6M32 18v7M38 20l-2 6", "none", stroke="#c06a1e", sw=2.4)
    p.ellipse(32, 44, 9, 6, "#fbe1c0", stroke=None)
    p.path("M29 40h6l-3 3z", "#e86f86", sw=1.2)
    p.line("M32 43v3M28 47c2 1 3 0 4-1c1 1 2 2 4 1", OUT, sw=1.4)
    p.line("M20 42l-12-2M20 46l-12 2M44 42l12-2M44 46l12 2", OUT, sw=1.2)
    p.ellipse(24, 33, 2.6, 3.4, "#6fb84a", stroke=None, flat=True)
    p.ellipse(40, 33, 2.6, 3.4, "#6fb84a", stroke=None, flat=True)
    p.ellipse(24, 33, 1, 2.6, "#1a1a1a", stroke=None, flat=True)
    p.ellipse(40, 33, 1, 2.6, "#1a1a1a", stroke=None, flat=True)


def bear(p):
    p.circle(14, 16, 8, "#8a5428")
    p.circle(50, 16, 8, "#8a5428")
    p.circle(14, 16, 4, "#c98a4f", stroke=None)
    p.circle(50, 16, 4, "#c98a4f", stroke=None)
    p.circle(32, 34, 22, "#8a5428")
    p.ellipse(32, 44, 12, 9, "#d8aa74")
    p.ellipse(32, 39, 5, 3.5, "#2a1a0e", flat=True)
    p.line("M32 42v4M27 48c3 2 7 2 10 0", OUT, sw=1.6)
    p.eye(23, 30)
    p.eye(41, 30)


def mole_body(p):
    p.ellipse(32, 56, 28, 7, "#8a5a32")
    p.path("M12 58c0-26 8-40 20-40s20 14 20 40z", "#5a4a50")
    p.ellipse(32, 36, 6, 4.5, "#f08ea0")
    p.circle(32, 34, 1.4, "#ffffff", stroke=None, flat=True)
    p.eye(25, 30, 1.8)
    p.eye(39, 30, 1.8)
    p.path("M24 42c4 3 12 3 16 0", "none", stroke=OUT, sw=1.4)
    p.path("M30 42v3h4v-3", "#ffffff", sw=1)
    for x in (14, 42):
        p.path("M%d 52c0-4 4-6 8-6s0 6-2 8z" % x, "#f2b8a0", sw=1.6)
    for x, y in ((10, 58), (20, 60), (46, 60), (54, 57)):
        p.circle(x, y, 2.2, "#6a4424", stroke=None)


def mole(p):
    mole_body(p)


def mole_bucket(p):
    mole_body(p)
    p.path("M16 26l4-20h24l4 20z", "#a8b4c0")
    p.ellipse(32, 6, 12, 3, "#8894a0")
    p.path("M16 26c4 2 28 2 32 0", "none", stroke=OUT, sw=2)
    p.line("M14 22c-4-8 0-16 6-16", OUT, sw=1.6)
    p.shine(22, 16, 2, 6, 0.5)


def mole_helmet(p):
    mole_body(p)
    p.path("M12 26c0-14 8-20 20-20s20 6 20 20z", "#f2c230")
    p.rect(8, 24, 48, 5, "#d9a41a", rx=2.5)
    p.rect(27, 10, 10, 8, "#fff6c0", rx=2)
    p.shine(20, 14, 4, 3, 0.5)


ANIMALS = {
    "chicken": (chicken, "a chicken's head: white with a red comb and a yellow beak"),
    "cow": (cow, "a cow's head: white with black patches, horns and a pink muzzle"),
    "dog": (dog, "a dog's head: brown with floppy ears"),
    "pig": (pig, "a pig's head: pink with its snout"),
    "bear": (bear, "a bear's head: brown with round ears"),
    "cat": (cat, "a cat's head: orange and striped with green eyes"),
    "sheep": (sheep, "a sheep's head: dark face under white wool"),
    "mole": (mole, "a mole out of its hole"),
    "mole_bucket": (mole_bucket, "a mole out of its hole with a bucket on its head"),
    "mole_helmet": (mole_helmet, "a mole out of its hole with a miner's helmet"),
}


# ---- buildings ------------------------------------------------------------------------------------------------

def level_stars(p, level):
    """The building's level as small gold stars along the bottom."""
    x0 = 32 - (level - 1) * 6.5
    for i in range(level):
        x = x0 + i * 13
        p.path("M%s 52l2 4.2l4.6.6l-3.4 3.2l.9 4.6l-4.1-2.3l-4.1 2.3l.9-4.6l-3.4-3.2l4.6-.6z" % x, "#f7d13a",
               sw=1.3)


def house(p, wall, roof, level):
    """A farm building whose size and trim grow with its level."""
    w = 44 + level * 2
    x = 32 - w / 2
    p.rect(x, 24, w, 27, wall)
    if level >= 2:
        p.path("M%s 30h%s" % (x + 1, w - 2), "none", stroke=dark(wall, 0.2), sw=1.4)
    p.path("M%s 26L32 %s L%s 26z" % (x - 4, 8 - level, x + w + 4), roof)
    if level >= 3:
        p.path("M%s 26L32 %sL%s 26" % (x - 4, 8 - level, x + w + 4), "none", stroke="#f7d13a", sw=1.8)
    if level >= 4:
        p.path("M32 %sv-5" % (8 - level), "none", stroke=OUT, sw=1.6)
        p.path("M32 %sl6 2l-6 2z" % (3 - level), "#e23a3a", sw=1)


def emblem(p, part):
    """The product the building makes, on a round sign in the middle of its wall."""
    p.circle(32, 37, 12.5, "#fff4d8")
    with p.at(32 - 12, 37 - 12, 24 / 64):
        part(p)


def well(p, level):
    p.path("M14 %s h36" % (18 - level), "none", stroke=OUT)
    p.path("M10 %sL32 %sL54 %sz" % (20 - level, 6 - level * 2, 20 - level), "#c0473a" if level < 3 else "#3f7fc0")
    p.line("M18 20v20M46 20v20", "#7a4a22", sw=3.6)
    p.line("M18 26h28", "#7a4a22", sw=2)
    p.line("M32 26v8", OUT, sw=1.2)
    p.path("M28 34h8l-1 6h-6z", "#a8b4c0", sw=1.4)
    p.path("M12 40h40v10c0 3-9 4-20 4s-20-1-20-4z", "#9aa0a8" if level < 2 else "#c8b49a")
    p.ellipse(32, 40, 20, 4, "#5aaee0")
    for x in (18, 28, 38, 46):
        p.line("M%d 44v8" % x, dark("#9aa0a8", 0.3), sw=1.2)
    level_stars(p, level)


def storage(p, level):
    w = 42 + level * 2
    x = 32 - w / 2
    p.path("M%s 24L32 %sL%s 24v28H%sz" % (x, 8 - level, x + w, x), "#c9463a")
    p.path("M%s 26L32 %sL%s 26" % (x - 3, 6 - level, x + w + 3), "none", stroke="#f4f0ea", sw=3)
    p.rect(22, 30, 20, 22, "#f4f0ea")
    p.line("M22 30l20 22M42 30L22 52", "#c9463a", sw=2)
    p.rect(28, 16, 8, 7, "#f4f0ea", sw=1.4)
    level_stars(p, level)


BUILDING_LOOK = {
    # code: (product part, wall, roof, what it is)
    "mixer": (egg_mix, "#e8d6a8", "#8a5a32", "the feed mill"),
    "dryer": (egg_powder, "#f2e6c8", "#d07a2a", "the egg dryer"),
    "bakery": (cake, "#f4d6b0", "#c0473a", "the bakery"),
    "confect": (sweets, "#f7d0dc", "#c0397a", "the confectionery"),
    "butcher": (meat, "#f0e6e0", "#a8343a", "the butchery"),
    "separator": (cream, "#dceaf4", "#4a7fb0", "the milk separator"),
    "butter": (butter, "#f6ecc0", "#b08a2a", "the butter churn"),
    "spinner": (yarn, "#e6dcf0", "#7a5aa8", "the spinning mill"),
    "cheese": (cheese, "#f4e8c0", "#d09a2a", "the cheese dairy"),
    "sausage": (sausage, "#f0dcc8", "#9a4a2a", "the sausage maker"),
    "paint": (dye, "#e8e0f4", "#6c3fb3", "the dye works"),
    "weaver": (plain_cloth, "#ece4d4", "#6a7a4a", "the weaving mill"),
    "studio": (dress, "#dcecf4", "#3f8fd6", "the tailor's studio"),
    "smoke": (smoked_sausage, "#d8c8b8", "#5a4a40", "the smokehouse"),
    "grill": (grilled_sausage, "#f0d8c0", "#4a4a50", "the grill"),
}


def building(code, level):
    if code == "well":
        return lambda p: well(p, level)
    if code == "storage":
        return lambda p: storage(p, level)
    part, wall, roof, _ = BUILDING_LOOK[code]

    def draw(p):
        if code in ("smoke", "bakery", "grill"):
            p.rect(42, 6, 6, 14, "#9a5a3a")
            p.circle(46, 3, 3, "#d8d8e0", stroke=None, opacity=0.8)
        house(p, wall, roof, level)
        emblem(p, part)
        level_stars(p, level)
    return draw


BUILDING_NAMES = {"well": "the well", "storage": "the storage barn"}
BUILDING_NAMES.update({k: v[3] for k, v in BUILDING_LOOK.items()})


# ---- transports -----------------------------------------------------------------------------------------------

def truck(p, body="#d8463a", crates=0, level=1):
    p.rect(6, 22, 34, 24, "#e9d6a8" if not crates else "none", rx=2, stroke=OUT if not crates else None)
    if crates:
        for i, (x, y) in enumerate(((8, 34), (20, 34), (14, 22), (28, 34), (26, 22))[:crates]):
            p.rect(x, y, 12, 12, "#d8a45a", rx=1)
            p.line("M%d %dl12 12" % (x, y), dark("#d8a45a", 0.3), sw=1.2)
    p.rect(6, 44, 52, 6, dark(body, 0.2), rx=2)
    p.path("M40 46V26h10l8 10v10z", body)
    p.path("M43 29h6l5 7h-11z", "#b9e2f6", sw=1.6)
    if not crates:
        for i in range(level - 1):
            p.line("M8 %dh30" % (26 + i * 5), light(body, 0.5), sw=1.8)
    for x in (16, 48):
        p.circle(x, 50, 6, "#3a3a40")
        p.circle(x, 50, 2.4, "#c8c8d0", stroke=None)
    p.shine(46, 28, 2, 1, 0.6)


def plane(p, body="#3f8fd6", level=1):
    p.path("M8 30c0-4 4-6 10-6h26c8 0 14 4 14 8s-6 6-14 6H18c-6 0-10-3-10-8z", body)
    p.path("M10 26L6 12h6l10 12z", dark(body, 0.15))
    span = 14 + level * 3
    p.path("M26 32l6-%d h6l4 %d z" % (span, span), light(body, 0.15))
    p.path("M26 34l8 %d h6l2-%d z" % (span - 4, span - 4), dark(body, 0.1))
    p.path("M48 26c4 0 8 2 9 5h-9z", "#b9e2f6", sw=1.4)
    for i in range(3):
        p.circle(22 + i * 7, 29, 1.8, "#b9e2f6", sw=1)
    p.shine(30, 27, 10, 1.5, 0.5)


def truck_icon(level):
    colours = ("#d8463a", "#e08a2a", "#3f9a4a", "#3a6fc0")

    def draw(p):
        with p.at(0, 4):
            truck(p, colours[level - 1], 0, level)
        level_stars(p, level)
    return draw


def plane_icon(level):
    colours = ("#3f8fd6", "#5ab0a0", "#d0a030", "#c04a6a")

    def draw(p):
        with p.at(0, 4):
            plane(p, colours[level - 1], level)
        level_stars(p, level)
    return draw
