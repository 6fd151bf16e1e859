#!/usr/bin/env python3
# make_icons: composes the game's icon pictures (products, animals, buildings, transports, achievements,
# collections, help pages, the hint window's and the level clock's pictures) as SVG under content/art from the
# shared parts in tools/art/parts_*.py.
# Run by hand after changing a part: `python3 tools/art/make_icons.py`; its output is committed, and the SVG files
# are the sources the build renders (each stays readable and may be edited by hand afterwards).
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import parts_badges as badges  # noqa: E402
import parts_farm as farm  # noqa: E402
import parts_help as help_pages  # noqa: E402
import parts_hud as hud  # noqa: E402
import parts_pieces as pieces  # noqa: E402
from svgkit import Pic  # noqa: E402

ART = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "content", "art")
written = []


def write(name, pic):
    path = os.path.join(ART, name + ".svg")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(pic.text())
    written.append(name)


def icon(name, part, note, size=64):
    pic = Pic(size, note=note)
    part(pic)
    write(name, pic)


def entity_icons():
    for code, (part, note) in farm.PRODUCTS.items():
        icon("ui/icons/drop/item_" + code, part, "Product icon: " + note + ".")
    for code, (part, note) in farm.BONUSES.items():
        icon("ui/icons/drop/" + code, part, "Encyclopedia bonus product: " + note + ".")
    for code, (part, note) in farm.ANIMALS.items():
        icon("ui/icons/creatures/" + code, part, "Animal icon (buy buttons, goals, shop): " + note + ".")
        icon("ui/icons/creatures_big/" + code, part, "Encyclopedia picture: " + note + ".", 128)
    for code in ["well", "storage"] + list(farm.BUILDING_LOOK):
        for level in range(1, 5):
            icon("ui/icons/buildings/%s_%d" % (code, level), farm.building(code, level),
                 "Building icon: %s at level %d (its stars)." % (farm.BUILDING_NAMES[code], level))
    for level in range(1, 5):
        icon("ui/icons/transport/car_%d" % level, farm.truck_icon(level), "The truck at level %d." % level)
        icon("ui/icons/transport/plane_%d" % level, farm.plane_icon(level), "The plane at level %d." % level)


# The storage chart's atlas: 6 x 5 cells of 48 texels; the cell of each product as the hint window picks it.
STORAGE_CELLS = {
    "chicken": (0, 0), "mixer": (0, 1), "cow": (2, 0), "separator": (5, 0), "sheep": (3, 0), "bakery": (4, 0),
    "sugar": (1, 3), "pig": (1, 0), "butcher": (0, 2), "spinner": (4, 1), "confect": (2, 1), "ferment": (4, 3),
    "dryer": (1, 1), "butter": (3, 1), "sausage": (1, 2), "smoker": (2, 2), "coal": (2, 3), "weaver": (4, 2),
    "color": (3, 3), "paint": (5, 2), "chalk": (5, 3), "studio": (0, 3), "cheese": (5, 1), "grill": (3, 2),
}


def caged_bear(p):
    farm.bear(p)
    p.rect(6, 6, 52, 52, "none", rx=4, sw=3)
    for x in (16, 26, 38, 48):
        p.line("M%d 6v52" % x, "#7a8088", sw=3)


def storage_atlas():
    pic = Pic(288, 240, view=(288, 240),
              note="The storage chart's atlas: 6 x 5 cells of 48 texels, a product in each (a caged bear at 0,4).")
    for code, (col, row) in sorted(STORAGE_CELLS.items(), key=lambda kv: (kv[1][1], kv[1][0])):
        pic.comment(farm.PRODUCTS[code][1])
        pic.draw(farm.PRODUCTS[code][0], col * 48 + 3, row * 48 + 3, 42 / 64)
    pic.comment("a caged bear")
    pic.draw(caged_bear, 3, 4 * 48 + 3, 42 / 64)
    write("ui/icons/items_storage", pic)


# The trip view's transports by location: the truck drives left, the plane flies right.
LOCATION_COLOURS = {"city": "#3a6fc0", "player_farm": "#d8463a", "village": "#3f9a4a", "grand_farm": "#e08a2a"}


def trip_transports():
    for loc, colour in LOCATION_COLOURS.items():
        pic = Pic(64, note="The trip view's truck (%s), driving left." % loc.replace("_", " "))
        with pic.at(64, 6, 1.0):
            pic.body.append("  " * pic.depth + '<g transform="scale(-1 1)">')
            farm.truck(pic, colour, 3)
            pic.body.append("  " * pic.depth + "</g>")
        write("ui/transport/left_" + loc, pic)
        pic = Pic(64, note="The trip view's plane (%s), flying right." % loc.replace("_", " "))
        with pic.at(0, 6):
            farm.plane(pic, colour, 2)
        write("ui/transport/right_" + loc, pic)


def achievements():
    for code, (rim, inner, symbol, note) in badges.ACHIEVEMENTS.items():
        icon("ui/icons/achievements/" + code, badges.badge(rim, inner, symbol), "Achievement badge: " + note + ".")


def collections():
    for code, colour, set_pieces in pieces.SETS:
        for piece, part, note in set_pieces:
            icon("ui/icons/collection/%s_%s" % (code, piece), part, "Collection piece (%s): %s." % (code, note))
        icon("ui/icons/collection/set/" + code, pieces.set_card(colour, [part for _, part, _ in set_pieces]),
             "The %s collection: a card with its pieces." % code)
    icon("ui/icons/collection/set/empty", pieces.empty_card, "An empty collection slot.")


def help_screens():
    for (group, page), (note, draw) in help_pages.PAGES.items():
        pic = Pic(128, 96, view=(128, 96), note="Help page %d.%d: %s." % (group, page, note))
        draw(pic)
        write("ui/help/help_page_%d_%d" % (group, page), pic)


TIMER_NOTES = {"gold": "within the gold time", "silver": "within the silver time", "plain": "past the medal times"}


def hud_pictures():
    icon("ui/hints/gold_cup", hud.cup(hud.METALS["gold"]), "The hint window's gold cup: the gold medal's time.")
    icon("ui/hints/silver_cup", hud.cup(hud.METALS["silver"]), "The hint window's silver cup: the silver medal's time.")
    icon("ui/hints/clock", hud.alarm_clock, "The hint window's clock, beside the time left for a medal.")
    icon("ui/hints/pling", hud.alert, "The blinking alert marker over a hint's picture.", 32)
    icon("ui/hints/round", hud.blank_marker, "The hint's marker before it shows an alert.", 32)
    pic = Pic(128, 32, view=(128, 32), note="The hint window's time plaque: a stopwatch, then the time written on it.")
    hud.time_plaque(pic)
    write("ui/hints/timer", pic)
    for medal, metal in hud.METALS.items():
        icon("ui/timer_" + medal, hud.stopwatch(metal), "The level clock's stopwatch: %s." % TIMER_NOTES[medal], 32)
        icon("ui/timer_%s_small" % medal, hud.stopwatch(metal, small=True),
             "The results' small stopwatch: %s." % TIMER_NOTES[medal], 16)


GROUPS = {"icons": (entity_icons, storage_atlas, trip_transports), "achievements": (achievements,),
          "collections": (collections,), "help": (help_screens,), "hud": (hud_pictures,)}


def main():
    for group in sys.argv[1:] or GROUPS:
        for step in GROUPS[group]:
            step()
    print("make_icons: %d pictures" % len(written))


if __name__ == "__main__":
    main()
