# parts_hud: the hint window's pictures (the medal cups, the clock, the alert marker, the time plaque) and the
# level's medal stopwatches, 64 units unless told.
import math

from svgkit import OUT, dark, light

# The three medal metals of the level's clock: gold and silver times, and the plain (no medal) one.
METALS = {"gold": "#f2c230", "silver": "#c4cad6", "plain": "#b07a48"}


def cup(metal):
    """A trophy cup: bowl with two handles on a stem and a stepped foot; the gold one carries a star."""
    def part(p):
        p.path("M18 14C6 14 4 30 20 34", "none", stroke=OUT, sw=7)
        p.path("M46 14C58 14 60 30 44 34", "none", stroke=OUT, sw=7)
        p.path("M18 14C6 14 4 30 20 34", "none", stroke=metal, sw=3.6)
        p.path("M46 14C58 14 60 30 44 34", "none", stroke=metal, sw=3.6)
        p.path("M14 8h36c0 18-6 28-18 30C20 36 14 26 14 8z", metal)
        p.ellipse(32, 8, 18, 3.5, dark(metal, 0.2))
        p.rect(28, 37, 8, 9, dark(metal, 0.1))
        p.path("M22 46h20l3 6H19z", metal)
        p.rect(15, 52, 34, 8, dark(metal, 0.25), rx=2)
        p.shine(22, 18, 3, 8, 0.6)
        if metal == METALS["gold"]:
            star(p, 34, 21, 7, light(metal, 0.45))
    return part


def star(p, cx, cy, r, fill):
    pts = []
    for i in range(10):
        a = -math.pi / 2 + i * math.pi / 5
        rr = r if i % 2 == 0 else r * 0.45
        pts.append("%.1f %.1f" % (cx + rr * math.cos(a), cy + rr * math.sin(a)))
    p.path("M" + "L".join(pts) + "z", fill, sw=1.2)


def ticks(p, cx, cy, r, count, long_every, sw):
    for i in range(count):
        a = i * 2 * math.pi / count
        inner = r * (0.72 if i % long_every == 0 else 0.84)
        p.line("M%.1f %.1fL%.1f %.1f" % (cx + inner * math.sin(a), cy - inner * math.cos(a),
                                         cx + r * math.sin(a), cy - r * math.cos(a)), OUT,
               sw=sw * (1.6 if i % long_every == 0 else 1))


def alarm_clock(p):
    """The hint window's clock: a round alarm clock, bells on top and feet below, hands at ten past ten."""
    p.path("M16 54l-5 7M48 54l5 7", "none", stroke=OUT, sw=4)
    p.path("M8 18a10 10 0 0 1 14-12z", "#d8463a")
    p.path("M56 18a10 10 0 0 0-14-12z", "#d8463a")
    p.rect(29, 4, 6, 6, "#8a96a4", rx=1)
    p.circle(32, 35, 25, "#d8463a")
    p.circle(32, 35, 20, "#fdfaf0")
    ticks(p, 32, 35, 18, 12, 3, 1.3)
    p.line("M32 35L23.5 29", OUT, sw=3.4)
    p.line("M32 35L42.5 24", OUT, sw=2.4)
    p.circle(32, 35, 2.6, OUT, flat=True, stroke=None)
    p.shine(22, 24, 6, 3.5, 0.5)


def stopwatch(metal, small=False):
    """A stopwatch in the medal's metal: the crown and a side button, a white face and one hand; the small
    form keeps only what reads at 16 texels."""
    def part(p):
        if small:
            p.sw.append(3.4)
        p.rect(27, 2, 10, 8, dark(metal, 0.15), rx=2)
        p.rect(30, 8, 4, 6, dark(metal, 0.3), stroke=None)
        if not small:
            p.path("M47 14l5-5 4 4-5 5z", dark(metal, 0.15))
        p.circle(32, 37, 25, metal)
        p.circle(32, 37, 18 if not small else 16, "#fdfaf0")
        if not small:
            ticks(p, 32, 37, 16, 12, 3, 1.4)
            p.line("M32 37L41 27", OUT, sw=3.2)
        else:
            p.line("M32 37L32 26M32 37L40 41", OUT, sw=6)
        p.circle(32, 37, 2.8 if not small else 4, OUT, flat=True, stroke=None)
        p.shine(20, 24, 5, 3, 0.55)
        if small:
            p.sw.pop()
    return part


def alert(p):
    """The blinking alert marker: a red badge with an exclamation mark."""
    p.circle(32, 32, 28, "#e8402e", sw=4)
    p.path("M27 12h10l-2 28h-6z", "#ffffff", flat=True, stroke=None)
    p.circle(32, 50, 5.5, "#ffffff", flat=True, stroke=None)
    p.shine(22, 18, 7, 4, 0.35)


def blank_marker(p):
    """The marker's place before any alert: a plain white badge."""
    p.circle(32, 32, 28, "#f4f4f0", sw=4)
    p.shine(22, 18, 7, 4, 0.5)


def time_plaque(p):
    """The time's plaque, 128 x 32 units: a rounded dark-wood band with a small stopwatch at its left end; the
    time is written over the rest."""
    p.rect(1, 1, 126, 30, "#5a3c1e", rx=12, sw=2, opacity=0.88)
    p.line("M14 6h100", "#ffffff", sw=1.5, opacity=0.18)
    p.draw(stopwatch("#d8dce4", small=True), 6, 1, 30 / 64)
