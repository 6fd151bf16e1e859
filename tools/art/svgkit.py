# svgkit: the small drawing kit the icon generator composes our SVG pictures with: shaded shapes with dark
# outlines, groups that move and scale a part, and a writer that gives each picture its own gradients.
import contextlib

OUT = "#3b2412"  # the outline every shape gets
SW = 2.2  # outline width in a 64-unit picture


def _rgb(c):
    c = c.lstrip("#")
    return [int(c[i:i + 2], 16) for i in (0, 2, 4)]


def mix(a, b, t):
    x, y = _rgb(a), _rgb(b)
    return "#" + "".join("%02x" % round(x[i] + (y[i] - x[i]) * t) for i in range(3))


def light(c, t=0.45):
    return mix(c, "#ffffff", t)


def dark(c, t=0.3):
    return mix(c, "#000000", t)


def _num(v):
    if isinstance(v, float):
        s = ("%.2f" % v).rstrip("0").rstrip(".")
        return "0" if s == "-0" else s
    return str(v)


class Pic:
    """One picture: width x height texels over a view box (64 x 64 units unless told)."""

    def __init__(self, width, height=None, view=(64, 64), note=""):
        self.width, self.height = width, height or width
        self.view = view
        self.note = note
        self.body = []
        self.grads = {}
        self.filters = set()
        self.sw = [SW]
        self.depth = 1

    # Raw elements. fill "#rrggbb" is shaded (a soft light from the top left) unless flat; stroke None leaves the
    # outline out.
    def add(self, tag, fill="none", flat=False, stroke=OUT, sw=None, **attrs):
        a = []
        if fill != "none" and fill.startswith("#") and not flat:
            gid = "s" + fill[1:]
            self.grads[gid] = fill
            fill = "url(#%s)" % gid
        a.append('fill="%s"' % fill)
        if stroke:
            a.append('stroke="%s" stroke-width="%s" stroke-linejoin="round" stroke-linecap="round"'
                     % (stroke, _num(float(sw if sw is not None else self.sw[-1]))))
        for k, v in attrs.items():
            a.append('%s="%s"' % (k.rstrip("_").replace("_", "-"), _num(v)))
        self.body.append("  " * self.depth + "<%s %s/>" % (tag, " ".join(a)))

    def path(self, d, fill="none", **kw):
        self.add("path", fill, d=d, **kw)

    def circle(self, cx, cy, r, fill="none", **kw):
        self.add("circle", fill, cx=cx, cy=cy, r=r, **kw)

    def ellipse(self, cx, cy, rx, ry, fill="none", **kw):
        self.add("ellipse", fill, cx=cx, cy=cy, rx=rx, ry=ry, **kw)

    def rect(self, x, y, w, h, fill="none", rx=0, **kw):
        if rx:
            kw["rx"] = rx
        self.add("rect", fill, x=x, y=y, width=w, height=h, **kw)

    def line(self, d, colour=OUT, sw=None, **kw):
        self.add("path", "none", stroke=colour, sw=sw, d=d, **kw)

    def shine(self, cx, cy, rx, ry, opacity=0.55):
        """A soft white highlight."""
        self.add("ellipse", "#ffffff", flat=True, stroke=None, cx=cx, cy=cy, rx=rx, ry=ry, opacity=opacity)

    def eye(self, x, y, r=2.6):
        self.add("circle", "#2a1a0e", flat=True, stroke=None, cx=x, cy=y, r=r)
        self.add("circle", "#ffffff", flat=True, stroke=None, cx=x - r * 0.35, cy=y - r * 0.4, r=r * 0.38)

    def comment(self, text):
        self.body.append("  " * self.depth + "<!-- %s -->" % text)

    @contextlib.contextmanager
    def at(self, x=0, y=0, s=1.0, rotate=0, grey=False, opacity=None, flip=False):
        """Draws a part moved to (x, y) and scaled by s, mirrored left to right about x when flip is set; its
        outlines thin less than its shapes."""
        t = []
        if x or y:
            t.append("translate(%s %s)" % (_num(float(x)), _num(float(y))))
        if rotate:
            t.append("rotate(%s)" % _num(float(rotate)))
        if flip:
            t.append("scale(%s %s)" % (_num(float(-s)), _num(float(s))))
        elif s != 1.0:
            t.append("scale(%s)" % _num(float(s)))
        attrs = ' transform="%s"' % " ".join(t) if t else ""
        if grey:
            self.filters.add("grey")
            attrs += ' filter="url(#grey)"'
        if opacity is not None:
            attrs += ' opacity="%s"' % _num(float(opacity))
        self.body.append("  " * self.depth + "<g%s>" % attrs)
        self.depth += 1
        self.sw.append(self.sw[-1] / (s ** 0.5))
        try:
            yield
        finally:
            self.sw.pop()
            self.depth -= 1
            self.body.append("  " * self.depth + "</g>")

    def draw(self, part, x=0, y=0, s=1.0, **kw):
        """Draws a 64-unit part with its top left at (x, y), scaled by s."""
        with self.at(x, y, s, **kw):
            part(self)

    def text(self):
        out = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">'
               % (self.width, self.height, self.view[0], self.view[1])]
        if self.note:
            out.append("  <!-- %s -->" % self.note)
        if self.grads or self.filters:
            out.append("  <defs>")
            for gid, c in sorted(self.grads.items()):
                out.append('    <radialGradient id="%s" cx="0.35" cy="0.3" r="0.85">'
                           '<stop offset="0" stop-color="%s"/><stop offset="0.55" stop-color="%s"/>'
                           '<stop offset="1" stop-color="%s"/></radialGradient>' % (gid, light(c, 0.35), c, dark(c, 0.18)))
            if "grey" in self.filters:
                out.append('    <filter id="grey"><feColorMatrix type="saturate" values="0"/>'
                           '<feComponentTransfer><feFuncR type="linear" slope="0.6" intercept="0.25"/>'
                           '<feFuncG type="linear" slope="0.6" intercept="0.25"/>'
                           '<feFuncB type="linear" slope="0.6" intercept="0.25"/></feComponentTransfer></filter>')
            out.append("  </defs>")
        out.extend(self.body)
        out.append("</svg>")
        return "\n".join(out) + "\n"
