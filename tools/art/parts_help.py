# parts_help: the help screen's pictures, 128 x 96 scenes over a sky and a meadow, each showing what its page's
# text explains, composed of the farm's parts with a pointer where the text asks for a click.
import parts_badges as badges
import parts_farm as farm
import parts_pieces as pieces
from svgkit import OUT, dark


def ground(p, sky="#a8d8f0", field="#7cc45a"):
    p.rect(0, 0, 128, 96, sky, stroke=None, flat=True)
    p.path("M0 58c30-8 70-8 128-2v40H0z", field, stroke=None)
    p.path("M0 70c40-6 80-4 128 2", "none", stroke=dark(field, 0.12), sw=1.2)
    for x, y in ((12, 66), (50, 80), (96, 70), (116, 86), (30, 88)):
        p.path("M%d %dl2-4l2 4l2-5l2 5" % (x, y), "none", stroke=dark(field, 0.2), sw=1.2)


def indoor(p, colour="#f4e2b8"):
    p.rect(0, 0, 128, 96, colour, stroke=None, flat=True)
    p.rect(4, 4, 120, 88, "none", rx=6, stroke=dark(colour, 0.15), sw=2)


def pointer(p, x, y, s=1.0):
    """The mouse pointer, its tip at (x, y), with click rays."""
    with p.at(x, y, s):
        p.path("M0 0l0 22l6-5l4 9l4-2l-4-9l8-1z", "#ffffff", sw=1.8)
        p.line("M-4-4l-4-4M4-6l2-5M-6 4l-5 1", "#f7d13a", sw=2)


def arrow(p, x0, y0, x1, y1, colour="#f0a030"):
    import math
    a = math.atan2(y1 - y0, x1 - x0)
    hx, hy = x1 - 8 * math.cos(a), y1 - 8 * math.sin(a)
    p.line("M%.1f %.1fL%.1f %.1f" % (x0, y0, hx, hy), OUT, sw=6)
    p.line("M%.1f %.1fL%.1f %.1f" % (x0, y0, hx, hy), colour, sw=3.4)
    l, r = a + 2.4, a - 2.4
    p.path("M%.1f %.1fL%.1f %.1fL%.1f %.1fz" % (x1, y1, x1 + 9 * math.cos(l), y1 + 9 * math.sin(l),
                                              x1 + 9 * math.cos(r), y1 + 9 * math.sin(r)), colour, sw=1.6)


def put(p, part, x, y, size, **kw):
    """A 64-unit part drawn size units wide with its top left at (x, y)."""
    p.draw(part, x, y, size / 64, **kw)


def goals_panel(p, x, y, s=1.0):
    with p.at(x, y, s):
        p.rect(0, 0, 44, 30, "#f0b040", rx=4)
        p.rect(3, 3, 38, 24, "#f4e2b8", rx=3, sw=1.2)
        put(p, farm.egg, 5, 6, 16)
        put(p, farm.milk_can, 23, 6, 16)
        p.line("M7 25h12M25 25h12", "#4caf3a", sw=2)


def buy_button(p, x, y, animal, grey=False):
    with p.at(x, y, grey=grey):
        p.rect(0, 0, 26, 24, "#f0b040", rx=4)
        put(p, animal, 2, 0, 22)
        put(p, farm.money, 8, 16, 10)


def coin(p, x, y, r=7):
    p.circle(x, y, r, "#f5c63a")
    p.circle(x, y, r * 0.65, "none", stroke="#c68d16", sw=1.2)


def shop_panel(p, x, y, parts, tick_colour="#4caf3a"):
    with p.at(x, y):
        p.rect(0, 0, 64, 50, "#f4e2b8", rx=4)
        p.rect(0, 0, 64, 10, "#f0b040", rx=4)
        for i, part in enumerate(parts[:6]):
            cx, cy = 4 + (i % 3) * 20, 13 + (i // 3) * 17
            p.rect(cx, cy, 17, 15, "#fff4d8", rx=2, sw=1.2)
            put(p, part, cx + 1, cy, 15)
        p.circle(56, 44, 7, tick_colour, sw=1.6)
        p.line("M52 44l3 3l5-6", "#ffffff", sw=2)


def meter(p, x, y, fill, marks=True):
    with p.at(x, y):
        p.rect(0, 0, 70, 12, "#404040", rx=6)
        p.rect(2, 2, 66 * fill, 8, "#70d030", rx=4, stroke=None)
        if marks:
            for m in (22, 44, 66):
                p.line("M%d -2v16" % m, "#ffffff", sw=2)


def cutaway_storage(p, x, y, size, crates):
    put(p, lambda q: farm.storage(q, 2 if crates > 4 else 1), x, y, size)
    for i in range(crates):
        cx = x + size * 0.15 + (i % 4) * size * 0.18
        cy = y + size * 0.78 - (i // 4) * size * 0.16
        p.rect(cx, cy, size * 0.15, size * 0.14, "#d8a45a", rx=1, sw=1.2)


def town(p, x, y):
    for i, (w, h, c) in enumerate(((16, 30, "#c8ccd6"), (14, 40, "#e0c8a0"), (18, 24, "#f0a0a0"))):
        bx = x + i * 16
        p.rect(bx, y - h, w, h, c, sw=1.6)
        for wy in range(int(y - h + 5), int(y - 5), 8):
            p.rect(bx + 3, wy, 4, 4, "#f7e07a", stroke=None)
            p.rect(bx + w - 7, wy, 4, 4, "#f7e07a", stroke=None)


def trail(p, y):
    p.line("M10 %dH118" % y, "#ffffff", sw=3, stroke_dasharray="6 5")


def board(p, x, y):
    with p.at(x, y):
        p.line("M20 20v30", "#8a5428", sw=4)
        p.rect(0, 0, 40, 26, "#c8904a", rx=3)
        coin(p, 12, 13, 6)
        put(p, badges.arrow_up, 20, 2, 22)


def scene(*steps):
    def draw(p):
        for step in steps:
            step(p)
    return draw


E = farm.egg
PAGES = {
    (1, 1): ("the goals panel at the bottom right of the field", scene(
        ground, lambda p: put(p, farm.chicken, 14, 40, 30), lambda p: put(p, farm.egg, 46, 62, 14),
        lambda p: goals_panel(p, 80, 62))),
    (1, 2): ("a click on the goals panel", scene(
        ground, lambda p: goals_panel(p, 24, 24, 1.6), lambda p: pointer(p, 72, 52))),
    (2, 1): ("the money at the top, the buy buttons below", scene(
        ground, lambda p: p.rect(38, 4, 52, 16, "#f0b040", rx=5), lambda p: coin(p, 50, 12),
        lambda p: p.line("M62 12h20", "#ffffff", sw=3),
        lambda p: buy_button(p, 10, 66, farm.chicken), lambda p: buy_button(p, 38, 66, farm.cow),
        lambda p: buy_button(p, 66, 66, farm.pig), lambda p: buy_button(p, 94, 66, farm.sheep))),
    (2, 2): ("a buy button greyed while the money is short", scene(
        ground, lambda p: buy_button(p, 20, 40, farm.chicken), lambda p: buy_button(p, 64, 40, farm.cow, grey=True),
        lambda p: put(p, badges.wallet, 92, 14, 28))),
    (3, 1): ("grass planted by a click next to a cow", scene(
        ground, lambda p: put(p, farm.cow, 10, 36, 40), lambda p: put(p, farm.grass, 62, 52, 30),
        lambda p: put(p, farm.grass, 86, 58, 24), lambda p: pointer(p, 84, 70))),
    (4, 1): ("a fed chicken by its grass laying an egg", scene(
        ground, lambda p: put(p, farm.grass, 10, 54, 30), lambda p: put(p, farm.chicken, 40, 32, 40),
        lambda p: put(p, farm.egg, 84, 58, 24))),
    (4, 2): ("a click on an egg, carried to the storage", scene(
        ground, lambda p: put(p, farm.egg, 14, 56, 24), lambda p: pointer(p, 30, 70),
        lambda p: arrow(p, 44, 62, 76, 50), lambda p: put(p, lambda q: farm.storage(q, 1), 76, 18, 48))),
    (4, 3): ("an egg left on the ground spoiling, with a clock", scene(
        ground, lambda p: put(p, badges.broken_egg, 20, 40, 44), lambda p: put(p, lambda q: badges.clock(q, 4), 74, 16, 40))),
    (5, 1): ("an egg going into a building and coming out as a cake", scene(
        ground, lambda p: put(p, farm.egg, 4, 48, 26), lambda p: arrow(p, 30, 60, 42, 60),
        lambda p: put(p, farm.building("bakery", 1), 40, 26, 48), lambda p: arrow(p, 88, 60, 100, 60),
        lambda p: put(p, farm.cake, 98, 46, 28))),
    (5, 2): ("a click on a building starting its work", scene(
        ground, lambda p: put(p, farm.building("butter", 1), 30, 14, 64), lambda p: pointer(p, 74, 56),
        lambda p: put(p, badges.gear, 96, 10, 26))),
    (6, 1): ("the well giving water to the grass", scene(
        ground, lambda p: put(p, lambda q: farm.well(q, 1), 8, 20, 60),
        lambda p: [p.path("M%d %dc-3 4-4 6-4 7a4 4 0 0 0 8 0c0-1-1-3-4-7z" % (x, y), "#5aaee0", sw=1.4)
                   for x, y in ((74, 40), (84, 50), (94, 42))],
        lambda p: put(p, farm.grass, 80, 56, 34))),
    (6, 2): ("a click on the empty well filling it again", scene(
        ground, lambda p: put(p, lambda q: farm.well(q, 1), 20, 18, 62), lambda p: pointer(p, 62, 60),
        lambda p: put(p, badges.replay, 88, 12, 30))),
    (6, 3): ("a building with an arrow up, working faster", scene(
        ground, lambda p: put(p, farm.building("cheese", 1), 10, 22, 56),
        lambda p: put(p, badges.arrow_up, 62, 22, 30), lambda p: put(p, lambda q: badges.clock(q, 2), 92, 30, 30))),
    (6, 4): ("a small storage and a bigger one holding more crates", scene(
        ground, lambda p: cutaway_storage(p, 4, 38, 40, 2), lambda p: arrow(p, 46, 62, 62, 62),
        lambda p: cutaway_storage(p, 64, 14, 60, 8))),
    (6, 5): ("a building's board with a coin and an arrow up", scene(
        ground, lambda p: put(p, farm.building("grill", 1), 8, 26, 52), lambda p: board(p, 70, 22))),
    (7, 1): ("a dog chasing a bear away", scene(
        ground, lambda p: put(p, farm.dog, 14, 40, 40), lambda p: arrow(p, 58, 58, 78, 58, "#d8463a"),
        lambda p: put(p, farm.bear, 80, 34, 40))),
    (7, 2): ("many clicks on a bear", scene(
        ground, lambda p: put(p, farm.bear, 30, 20, 56), lambda p: pointer(p, 78, 50),
        lambda p: pointer(p, 40, 64, 0.7), lambda p: pointer(p, 96, 26, 0.7))),
    (7, 3): ("a caught bear in its cage sold for coins", scene(
        ground, lambda p: put(p, badges.caged, 14, 22, 50), lambda p: arrow(p, 68, 48, 84, 48),
        lambda p: put(p, badges.coins, 84, 22, 40))),
    (7, 4): ("a cat chasing a mole", scene(
        ground, lambda p: put(p, farm.cat, 10, 34, 44), lambda p: arrow(p, 58, 58, 76, 58, "#d8463a"),
        lambda p: put(p, farm.mole, 78, 36, 44))),
    (7, 5): ("a click on a mole driving it back underground", scene(
        ground, lambda p: put(p, farm.mole, 34, 24, 56), lambda p: pointer(p, 70, 46))),
    (8, 1): ("the truck with its crates driving to the town", scene(
        ground, lambda p: town(p, 76, 62), lambda p: put(p, lambda q: farm.truck(q, "#d8463a", 4), 4, 36, 56),
        lambda p: arrow(p, 62, 76, 80, 76))),
    (8, 2): ("the shop with products chosen and the send button", scene(
        lambda p: indoor(p), lambda p: shop_panel(p, 8, 20, [farm.egg, farm.milk_can, farm.wool, farm.cake]),
        lambda p: pointer(p, 66, 66), lambda p: put(p, lambda q: farm.truck(q, "#d8463a", 3), 78, 34, 46))),
    (8, 3): ("the truck's trip on the path at the bottom", scene(
        ground, lambda p: p.rect(0, 74, 128, 22, "#5a4a3a", stroke=None, opacity=0.6), lambda p: trail(p, 85),
        lambda p: put(p, lambda q: farm.truck(q, "#d8463a", 3), 40, 66, 26), lambda p: town(p, 84, 56))),
    (9, 1): ("the plane bringing a chick and a crate", scene(
        lambda p: ground(p), lambda p: put(p, lambda q: farm.plane(q, "#3f8fd6", 2), 30, 4, 64),
        lambda p: put(p, farm.chick, 20, 60, 28), lambda p: p.rect(82, 66, 20, 18, "#d8a45a", rx=2))),
    (9, 2): ("an order in the shop for the plane", scene(
        lambda p: indoor(p), lambda p: shop_panel(p, 8, 20, [farm.chick, farm.sugar, farm.charcoal, farm.dye], "#3f8fd6"),
        lambda p: put(p, lambda q: farm.plane(q, "#3f8fd6", 2), 74, 30, 50))),
    (9, 3): ("a small plane and a bigger one", scene(
        ground, lambda p: put(p, lambda q: farm.plane(q, "#3f8fd6", 1), 4, 30, 40),
        lambda p: put(p, lambda q: farm.plane(q, "#3f8fd6", 4), 48, 6, 76))),
    (9, 4): ("the truck and the plane, each with an arrow up", scene(
        ground, lambda p: put(p, lambda q: farm.truck(q, "#d8463a", 0, 2), 4, 40, 50),
        lambda p: put(p, badges.arrow_up, 20, 8, 24), lambda p: put(p, lambda q: farm.plane(q, "#3f8fd6", 2), 66, 36, 56),
        lambda p: put(p, badges.arrow_up, 84, 8, 24))),
    (10, 1): ("one price tag over three farms of a region", scene(
        ground, lambda p: [put(p, lambda q: farm.storage(q, 1), x, 46, 32) for x in (8, 48, 88)],
        lambda p: put(p, badges.price_tag, 48, 4, 34))),
    (10, 2): ("an egg for one coin, a cake for a stack of coins", scene(
        lambda p: indoor(p), lambda p: put(p, farm.egg, 10, 20, 30), lambda p: coin(p, 25, 70, 8),
        lambda p: put(p, farm.cake, 66, 14, 36), lambda p: put(p, badges.coins, 64, 48, 40))),
    (11, 1): ("a gold medal won by a quick finish", scene(
        lambda p: indoor(p, "#d6eefa"), lambda p: put(p, lambda q: badges.medal(q, badges.GOLD), 16, 14, 64),
        lambda p: put(p, lambda q: badges.clock(q, 1), 78, 30, 40))),
    (11, 2): ("the timer at the top with the gold and silver medals", scene(
        ground, lambda p: p.rect(24, 6, 80, 20, "#5a3c1e", rx=6), lambda p: coin(p, 36, 16, 7),
        lambda p: p.line("M48 16h48", "#f5c63a", sw=4),
        lambda p: put(p, lambda q: badges.medal(q, badges.GOLD), 20, 36, 44),
        lambda p: put(p, lambda q: badges.medal(q, badges.SILVER), 66, 36, 44))),
    (12, 1): ("eggs collected one after another filling the combo meter", scene(
        ground, lambda p: meter(p, 29, 10, 0.6, False),
        lambda p: [put(p, farm.egg, x, 56, 20) for x in (14, 44, 74)], lambda p: pointer(p, 90, 66))),
    (12, 2): ("a full combo meter with its marks paying coins", scene(
        ground, lambda p: meter(p, 29, 16, 1.0), lambda p: put(p, badges.coins, 44, 40, 40),
        lambda p: badges.star(p, 100, 22, 8))),
    (13, 1): ("a collection piece found on the field", scene(
        ground, lambda p: put(p, pieces.set_card("#f5d878", [pieces.leaf, pieces.mushroom, pieces.umbrella]), 36, 30, 44),
        lambda p: pointer(p, 72, 62), lambda p: badges.star(p, 28, 28, 6, "#fff3a8"),
        lambda p: badges.star(p, 90, 24, 5, "#fff3a8"))),
    (13, 2): ("a full collection's five pieces and its lasting bonus star", scene(
        lambda p: indoor(p, "#dccbf0"),
        lambda p: [put(p, part, 4 + i * 24, 50, 24) for i, part in
                   enumerate((pieces.snowdrop, pieces.boots, pieces.bunny, pieces.painted_egg, pieces.maypole))],
        lambda p: badges.star(p, 64, 26, 18))),
    (14, 1): ("an achievement badge", scene(
        lambda p: indoor(p, "#d6eefa"),
        lambda p: put(p, badges.badge(badges.GOLD, badges.GREEN, badges.trophy), 32, 12, 64))),
    (14, 2): ("the pause button and the achievements it leads to", scene(
        lambda p: indoor(p), lambda p: p.rect(10, 28, 30, 36, "#f0b040", rx=5),
        lambda p: p.line("M21 38v16M29 38v16", "#ffffff", sw=4), lambda p: arrow(p, 46, 46, 62, 46),
        lambda p: put(p, badges.badge(badges.SILVER, badges.SKY, badges.target), 66, 16, 56))),
    (14, 3): ("the encyclopedia open at the cow", scene(
        lambda p: indoor(p, "#e6c8a0"),
        lambda p: p.path("M64 20c-12-6-34-6-50 0v56c16-6 38-6 50 0c12-6 34-6 50 0V20c-16-6-38-6-50 0z", "#fffaf0"),
        lambda p: p.line("M64 20v56", OUT, sw=1.6), lambda p: put(p, farm.cow, 20, 26, 38),
        lambda p: p.line("M72 32h32M72 42h32M72 52h24M72 62h28", "#a8b0bc", sw=2.4))),
    (14, 4): ("the Escape key bringing up the pause", scene(
        lambda p: indoor(p), lambda p: p.rect(24, 20, 50, 46, "#f4f0ea", rx=7),
        lambda p: p.rect(28, 22, 42, 36, "#ffffff", rx=5, sw=1.2),
        lambda p: p.path("M36 42l10-8v16zM60 34v16", "none", stroke="#7a808a", sw=3),
        lambda p: arrow(p, 80, 44, 94, 44), lambda p: p.rect(96, 30, 22, 28, "#f0b040", rx=4),
        lambda p: p.line("M104 38v12M110 38v12", "#ffffff", sw=3.4))),
}
