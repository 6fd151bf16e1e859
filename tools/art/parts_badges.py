# parts_badges: the achievements' pictures: a round badge in the colour of what it rewards, with a picture of the
# deed on it (parts of the farm, and a few symbols of their own: clocks, arrows, medals, a target).
import math

import parts_farm as farm
from svgkit import OUT, dark, light


# ---- symbols, 64 units --------------------------------------------------------------------------------------------

def star(p, cx, cy, r, fill="#f7d13a", sw=None):
    pts = []
    for i in range(10):
        a = -math.pi / 2 + i * math.pi / 5
        rr = r if i % 2 == 0 else r * 0.45
        pts.append("%.1f %.1f" % (cx + rr * math.cos(a), cy + rr * math.sin(a)))
    p.path("M" + "L".join(pts) + "z", fill, sw=sw)


def medal(p, colour="#f5c63a"):
    p.path("M20 4h10l6 22h-10zM44 4H34l-6 22h10z", "#d8463a")
    p.path("M30 4h4l-2 8z", "#3f6fc0", stroke=None)
    p.circle(32, 40, 18, colour)
    p.circle(32, 40, 13, "none", stroke=dark(colour, 0.25), sw=1.6)
    star(p, 32, 40, 9, light(colour, 0.4), sw=1.2)


def clock(p, hours=12, face="#fdfaf0"):
    p.circle(32, 34, 24, "#d8463a")
    p.circle(32, 34, 19, face)
    for i in range(12):
        a = i * math.pi / 6
        p.line("M%.1f %.1fL%.1f %.1f" % (32 + 15 * math.sin(a), 34 - 15 * math.cos(a),
                                         32 + 17 * math.sin(a), 34 - 17 * math.cos(a)), OUT, sw=1.4)
    a = hours * math.pi / 6
    p.line("M32 34L%.1f %.1f" % (32 + 9 * math.sin(a), 34 - 9 * math.cos(a)), OUT, sw=3)
    p.line("M32 34V20", OUT, sw=2)
    p.circle(32, 34, 2.2, OUT, flat=True, stroke=None)
    p.path("M18 10l-6 6M46 10l6 6", "none", stroke=OUT, sw=3)


def hourglass(p):
    p.rect(14, 6, 36, 6, "#8a5428", rx=2)
    p.rect(14, 52, 36, 6, "#8a5428", rx=2)
    p.path("M18 12h28c0 12-10 16-10 20s10 8 10 20H18c0-12 10-16 10-20s-10-8-10-20z", "#dff2fb")
    p.path("M22 16h20c-2 6-8 9-10 12c-2-3-8-6-10-12zM20 50c2-6 8-8 12-10c4 2 10 4 12 10z", "#f2c24a", sw=1.2)


def arrow_up(p, colour="#4caf3a"):
    p.path("M32 6l18 20H40v30H24V26H14z", colour)


def replay(p):
    p.path("M32 10a22 22 0 1 1-21 28l8-3a14 14 0 1 0 13-17v7L20 14L32 3z", "#4caf3a")


def swap(p):
    p.path("M8 22h34v-8l14 12l-14 12v-8H8z", "#f0a030")
    p.path("M56 42H22v-8L8 46l14 12v-8h34z", "#3f8fd6")


def gear(p, cx=32, cy=32, r=18, colour="#a8b0bc"):
    teeth = []
    for i in range(16):
        a = i * math.pi / 8
        rr = r if i % 2 == 0 else r * 0.78
        a0, a1 = a - math.pi / 16, a + math.pi / 16
        teeth.append("%.1f %.1fL%.1f %.1f" % (cx + rr * math.cos(a0), cy + rr * math.sin(a0),
                                              cx + rr * math.cos(a1), cy + rr * math.sin(a1)))
    p.path("M" + "L".join(teeth) + "z", colour)
    p.circle(cx, cy, r * 0.35, dark(colour, 0.35))


def target(p):
    for r, c in ((26, "#ffffff"), (20, "#d8463a"), (14, "#ffffff"), (8, "#d8463a")):
        p.circle(32, 32, r, c)
    p.line("M58 6L34 30", "#8a5428", sw=3)
    p.path("M58 6l-2 8l-4-4l-4-4z", "#4caf3a", sw=1.2)


def coins(p, n=3, x=32, y=44):
    for i in range(n):
        p.ellipse(x, y - i * 6 + 4, 16, 6, "#d79a1c")
        p.ellipse(x, y - i * 6, 16, 6, "#f5c63a")


def moneybag(p):
    p.path("M24 14c-2-4 2-8 8-8s10 4 8 8l-3 4h-10z", "#c9a06a")
    p.path("M27 18h10c12 8 18 18 16 28c-2 8-10 12-21 12s-19-4-21-12c-2-10 4-20 16-28z", "#c9a06a")
    p.line("M26 18h12", "#8a5428", sw=3)
    p.circle(32, 40, 9, "#f5c63a")
    p.path("M32 33v14M35 36c-2-2-6-2-6 1s6 2 6 5s-4 3-6 1", "none", stroke="#8a5a06", sw=1.8)


def wallet(p):
    p.path("M10 20h40c3 0 4 2 4 4v26c0 3-1 4-4 4H10c-3 0-4-1-4-4V24c0-2 1-4 4-4z", "#8a5428")
    p.path("M38 30h18v12H38c-3 0-4-2-4-6s1-6 4-6z", "#a86a34")
    p.circle(42, 36, 2.4, "#f5c63a", sw=1.2)
    p.path("M12 20l30-10l4 10", "#f4f0ea", sw=1.6)
    p.line("M16 12c2 4 4 4 6 0M24 8c2 4 4 4 6 0", "#c8c8d0", sw=1.4)


def briefcase(p):
    p.path("M24 16v-4c0-2 1-3 3-3h10c2 0 3 1 3 3v4", "none", stroke=OUT, sw=3.4)
    p.rect(8, 16, 48, 36, "#8a5428", rx=5)
    p.line("M8 30h48", dark("#8a5428", 0.3), sw=2)
    p.rect(28, 26, 8, 8, "#f5c63a", rx=1.5, sw=1.4)


def deckchair(p):
    p.circle(48, 14, 8, "#f7d13a")
    for i in range(8):
        a = i * math.pi / 4
        p.line("M%.1f %.1fl%.1f %.1f" % (48 + 10 * math.cos(a), 14 + 10 * math.sin(a), 3 * math.cos(a), 3 * math.sin(a)),
               "#f0a030", sw=1.6)
    p.path("M6 56c10-6 42-6 52 0z", "#f2d38a")
    p.line("M14 54l12-30M36 54L18 32", "#8a5428", sw=3)
    p.path("M26 24l-8 8l12 18l8-4z", "#3f8fd6", sw=1.6)
    p.path("M22 30l10 16", "none", stroke="#ffffff", sw=2)


def barn_full(p):
    farm.storage(p, 2)
    for x, y in ((4, 40), (46, 40), (10, 28), (46, 28)):
        p.rect(x, y, 12, 12, "#d8a45a", rx=1)


def wheat(p, colour="#f2c230"):
    for dx, rot in ((-10, -18), (0, 0), (10, 18)):
        with p.at(32 + dx, 58, rotate=rot):
            p.line("M0 0V-40", "#c89a20", sw=2)
            for i in range(5):
                y = -20 - i * 6
                p.ellipse(-3.5, y, 3, 5, colour, sw=1.2, transform="rotate(-25 -3.5 %d)" % y)
                p.ellipse(3.5, y, 3, 5, colour, sw=1.2, transform="rotate(25 3.5 %d)" % y)
            p.ellipse(0, -50, 2.8, 5, colour, sw=1.2)


def pot_of_gold(p):
    for x, y in ((22, 18), (32, 14), (42, 18), (27, 22), (37, 22)):
        p.circle(x, y, 6, "#f5c63a", sw=1.4)
    p.path("M10 24h44c2 0 2 4 0 4h-2c4 6 4 18-2 24c-4 4-10 6-18 6s-14-2-18-6c-6-6-6-18-2-24h-2c-2 0-2-4 0-4z",
           "#3a3a42")
    p.shine(22, 38, 3, 8, 0.3)


def trophy(p):
    p.path("M20 10h24v16c0 8-6 12-12 12s-12-4-12-12z", "#f5c63a")
    p.path("M20 14h-8c0 10 4 14 10 14M44 14h8c0 10-4 14-10 14", "none", stroke=OUT, sw=2.6)
    p.rect(28, 38, 8, 8, "#d79a1c")
    p.rect(18, 46, 28, 10, "#8a5428", rx=2)
    star(p, 32, 22, 6, "#fff3a8", sw=1.2)


def chest(p):
    p.path("M8 28c0-12 10-18 24-18s24 6 24 18z", "#b06a2a")
    p.rect(8, 28, 48, 26, "#c87a34")
    for x in (16, 48):
        p.line("M%d 12v42" % x, "#f5c63a", sw=3)
    p.rect(28, 26, 8, 10, "#f5c63a", rx=1.5, sw=1.4)
    for x, y in ((22, 24), (32, 20), (42, 24)):
        star(p, x, y - 8, 5, "#fff3a8", sw=1.1)


def ark(p):
    p.path("M4 38h56l-8 16H12z", "#a86a34")
    p.rect(16, 24, 32, 14, "#d8a45a")
    p.path("M12 26L32 12L52 26z", "#c0473a")
    for x in (22, 32, 42):
        p.rect(x - 3, 28, 6, 6, "#5aaee0", sw=1.2)
    p.path("M2 56c6-4 10 4 16 0s10 4 16 0s10 4 16 0s10 4 12 0", "none", stroke="#3f8fd6", sw=3)


def factory(p):
    p.path("M8 54V28l12 8v-8l12 8v-8l12 8V14h10v40z", "#c9463a")
    for x in (14, 26, 38):
        p.rect(x, 42, 6, 6, "#f7d13a", sw=1.2)
    p.circle(52, 8, 4, "#d8d8e0", stroke=None, opacity=0.8)
    p.circle(58, 4, 3, "#d8d8e0", stroke=None, opacity=0.7)


def feather(p):
    p.path("M50 6C30 10 14 28 14 50l4 4C40 50 54 30 50 6z", "#f4f0ea")
    p.line("M50 8C40 20 26 38 10 58", "#c8b49a", sw=2)
    for t in (0.3, 0.5, 0.7):
        x, y = 50 - 40 * t, 8 + 50 * t
        p.line("M%.0f %.0fl8 -2M%.0f %.0fl-2 -8" % (x, y, x, y), "#d8cab0", sw=1.4)


def check(p, x=0, y=0, s=1.0):
    with p.at(x, y, s):
        p.circle(32, 32, 14, "#4caf3a")
        p.line("M24 32l6 6l10-12", "#ffffff", sw=4)


def fuel_can(p):
    p.path("M14 14h22l14 12v30H14z", "#d8463a")
    p.rect(38, 6, 10, 6, "#3a3a42", rx=1.5)
    p.line("M42 12v6", OUT, sw=2)
    p.path("M20 26h18v22H20z", dark("#d8463a", 0.2))
    p.line("M22 28l14 18M36 28L22 46", light("#d8463a", 0.4), sw=2)


def empty_box(p):
    p.path("M8 26l24-8l24 8v24l-24 8l-24-8z", "#d8a45a")
    p.path("M8 26l24 8l24-8", "none", stroke=OUT, sw=2)
    p.path("M8 26l24-8l24 8l-24 8z", "#6a4424")
    p.path("M8 26l-6-10l24-6l6 8zM56 26l6-10l-24-6l-6 8z", "#e6b870")


def price_tag(p):
    p.path("M30 8h22v22L28 54L6 32z", "#f5c63a")
    p.circle(44, 16, 3.4, "#ffffff")
    p.line("M44 16c6-6 12-4 14 0", OUT, sw=1.6)


def mallet(p):
    with p.at(36, 6, rotate=30):
        p.rect(-14, 0, 28, 14, "#b06a2a", rx=3)
        p.rect(-3, 14, 6, 26, "#d8a45a")


def caged(p):
    farm.bear(p)
    for x in (12, 22, 32, 42, 52):
        p.line("M%d 6v52" % x, "#7a8088", sw=3)
    p.rect(6, 4, 52, 56, "none", rx=4, sw=3)


def broken_egg(p):
    p.path("M12 44c0-14 8-26 20-26s20 12 20 26l-5-4l-5 6l-5-6l-5 6l-5-6l-5 6l-5-6z", "#fbf3e0")
    p.ellipse(32, 52, 20, 6, "#f7d14a")
    p.circle(32, 52, 5, "#f0a030")
    p.line("M18 12l4 4M46 12l-4 4M32 6v6", "#6a9a3a", sw=2.4)


def spill(p):
    p.rect(8, 30, 48, 26, "#d8a45a", rx=2)
    p.line("M8 42h48", dark("#d8a45a", 0.3), sw=2)
    for x, y, r in ((18, 26, 8), (32, 22, 9), (46, 26, 8), (24, 14, 7), (40, 12, 7)):
        with p.at(x - r, y - r - 4, (2 * r) / 64 * 1.4):
            farm.egg(p)


# ---- badges -----------------------------------------------------------------------------------------------------

def badge(rim, inner, symbol, scale=0.62):
    def draw(p):
        p.path("M20 48l-6 14l8-3l4 5l6-14zM44 48l6 14l-8-3l-4 5l-6-14z", "#d8463a", sw=1.8)
        p.circle(32, 30, 28, rim)
        p.circle(32, 30, 23, inner)
        p.shine(24, 16, 10, 4, 0.35)
        off = 32 - 32 * scale
        with p.at(off, off - 2, scale):
            symbol(p)
    return draw


def pair(a, b):
    def draw(p):
        p.draw(a, -4, 8, 0.62)
        p.draw(b, 28, 8, 0.62)
    return draw


def trio(a, b, c):
    def draw(p):
        p.draw(a, -6, -2, 0.6)
        p.draw(b, 32, -2, 0.6)
        p.draw(c, 13, 28, 0.6)
    return draw


def over(base, extra):
    def draw(p):
        base(p)
        extra(p)
    return draw


def hits(p):
    for x, y in ((10, 12), (50, 14), (52, 50)):
        star(p, x, y, 6, "#fff3a8", sw=1.1)


GOLD, SILVER, BRONZE = "#f5c63a", "#c8ccd6", "#d08a4a"
GREEN, BLUE, RED, PURPLE, SAND, SKY = "#bfe3a0", "#b9dcf2", "#f6c0b8", "#dccbf0", "#f4e2b8", "#d6eefa"

ACHIEVEMENTS = {
    "airborne": (SILVER, SKY, lambda p: farm.plane(p, "#3f8fd6", 3), "a plane in the sky"),
    "all_in": (BRONZE, SAND, wallet, "an empty open wallet"),
    "banker": (GOLD, GREEN, moneybag, "a bag of money"),
    "catcher_in_the_sand": (GOLD, SAND, over(lambda p: farm.egg(p), lambda p: check(p, 18, 18, 0.6)),
                            "a whole egg with a tick: nothing went to waste"),
    "catmaniac": (SILVER, GREEN, farm.cat, "a cat's head"),
    "baby_boom": (SILVER, SAND, trio(farm.chick, farm.chick, farm.chick), "three chicks"),
    "entreprneur": (SILVER, BLUE, briefcase, "a briefcase"),
    "farming_vacation": (GOLD, SKY, deckchair, "a deck chair in the sun"),
    "fast_and_full": (SILVER, GREEN, barn_full, "a storage barn with crates piled round it"),
    "fields_of_gold": (GOLD, GREEN, wheat, "golden wheat"),
    "golden_child": (GOLD, SKY, lambda p: medal(p, GOLD), "a gold medal"),
    "golden_pot": (GOLD, GREEN, pot_of_gold, "a pot of gold coins"),
    "hard_choises": (BRONZE, SAND, over(lambda p: p.draw(farm.building("bakery", 1), 6, 10, 0.8),
                                        lambda p: p.draw(swap, 10, 30, 0.45)), "a building with swap arrows"),
    "hectically_busy": (BRONZE, RED, pair(farm.cat, broken_egg), "a cat by a spoiled egg"),
    "here_we_go_again": (SILVER, GREEN, replay, "a round arrow: again"),
    "hitech": (GOLD, BLUE, over(gear, lambda p: p.draw(arrow_up, 30, 2, 0.5)), "a gear and an arrow up"),
    "humans_best_friends": (GOLD, SAND, pair(farm.dog, farm.cat), "a dog and a cat"),
    "industrious": (SILVER, SAND, factory, "a busy factory"),
    "iron_curtain": (SILVER, BLUE, over(farm.dog, hits), "a dog on guard"),
    "just_for_a_minute": (BRONZE, SKY, lambda p: clock(p, 1), "a clock: one hour"),
    "light_finish": (BRONZE, SKY, feather, "a feather"),
    "livestock_life": (GOLD, GREEN, trio(farm.chicken, farm.pig, farm.cow), "a chicken, a pig and a cow"),
    "master_collector": (GOLD, PURPLE, chest, "a treasure chest"),
    "master_farmer": (GOLD, GREEN, trophy, "a trophy"),
    "no_gas_wasted": (SILVER, SAND, over(fuel_can, lambda p: check(p, 20, 22, 0.6)), "a fuel can with a tick"),
    "noahs_ark": (GOLD, SKY, ark, "an ark on the waves"),
    "overproduction": (BRONZE, RED, spill, "a crate spilling eggs"),
    "serious_business": (SILVER, BLUE, lambda p: farm.truck(p, "#d8463a", 5), "a fully loaded truck"),
    "sold_out": (BRONZE, SAND, over(empty_box, lambda p: p.draw(price_tag, 26, 24, 0.55)),
                 "an empty box with a price tag"),
    "stop_hammertime": (SILVER, GREEN, over(farm.mole_helmet, mallet), "a mallet over a mole"),
    "super_shooter": (GOLD, SKY, target, "a target hit in the middle"),
    "unstopable_progress": (GOLD, GREEN, over(lambda p: p.draw(farm.building("grill", 4), 0, 6, 0.85),
                                              lambda p: p.draw(arrow_up, 34, 0, 0.45)),
                            "a top-level building with an arrow up"),
    "well_well_used": (SILVER, SKY, lambda p: farm.well(p, 3), "a full well"),
    "zoos_best_friend": (SILVER, SAND, caged, "a bear in a cage"),
}
