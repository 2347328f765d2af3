"""script_regions.py -- a ".geo" script read back as the mesh generator
reads it, for the tests that check surfaces: its points, curves (lines,
circular arcs, elliptic arcs, Bezier pieces), curve loops, plane surfaces,
embedded curves and points, physical groups, and whatever line is none of
these.

Areas come from the curves themselves, independently of the translator:
the integral of (x dy - y dx) / 2 along each curve, in closed form for a
line, a circular arc (the shorter way about its centre, as the mesh
generator takes it) and an elliptic arc (on the ellipse through both ends
whose major axis points at the major point, the shorter way), and by
Gauss-Legendre quadrature of as many nodes as the piece has control points
for a Bezier piece (exact: the integrand is a polynomial of degree 2n - 3).
Curves are also flattened into polylines for the checks that need polygons;
structure_faults lists what breaks the mesh generator's rules for loops.

Python 3 standard library only.
"""

import math
import re

POINT = re.compile(r"^Point \((\d+)\) = \{(\S+) \*u, (\S+) \*u, (\S+) \*u, \S+\} ;$")
CURVE = re.compile(r"^(Line|Circle|Ellipse|Bezier) \((\d+)\) = \{([\d, ]+)\} ;$")
LOOP = re.compile(r"^Curve Loop \((\d+)\) = \{([-\d, ]+)\} ;$")
SURFACE = re.compile(r"^Plane Surface \((\d+)\) = \{([\d, ]+)\} ;$")
EMBEDDED = re.compile(r"^(Curve|Point) \{([\d, ]+)\} In Surface \{(\d+)\} ;$")
PHYSICAL = re.compile(r'^Physical (Curve|Surface) \("([^"\\\x00-\x1f]*)"\) = \{([\d, ]+)\} ;$')
UNIT = re.compile(r"^u = ([^;]+); ?$")
# The sizes of the points and the size fields.
SETTINGS = re.compile(r"^(lc(_\d+)? = .* ;|Mesh\.\w+ = .* ;|Field\[\d+\].*;|Background Field = \d+ ;)$")


def numbers(text):
    return [int(v) for v in text.split(",")]


class Script:
    """points: number -> (x, y), times the header's unit u; curves:
    number -> (kind, point numbers); loops: number -> signed curve numbers; surfaces: number -> loop
    numbers (outline first); embedded_curves and embedded_points: surface
    number -> numbers; groups: [(kind, name, members)] of the physical
    groups; other: the lines that are none of these, nor a comment, a blank
    line, the unit or a size."""

    def __init__(self, text):
        self.points, self.curves, self.loops, self.surfaces = {}, {}, {}, {}
        self.embedded_curves, self.embedded_points = {}, {}
        self.groups, self.other = [], []
        unit = 1.0
        for line in text.splitlines():
            if m := POINT.match(line):
                self.points[int(m[1])] = (float(m[2]) * unit, float(m[3]) * unit)
            elif m := UNIT.match(line):
                unit = float(m[1])
            elif m := CURVE.match(line):
                self.curves[int(m[2])] = (m[1], numbers(m[3]))
            elif m := LOOP.match(line):
                self.loops[int(m[1])] = numbers(m[2])
            elif m := SURFACE.match(line):
                self.surfaces[int(m[1])] = numbers(m[2])
            elif m := EMBEDDED.match(line):
                into = self.embedded_curves if m[1] == "Curve" else self.embedded_points
                into.setdefault(int(m[3]), []).extend(numbers(m[2]))
            elif m := PHYSICAL.match(line):
                self.groups.append((m[1], m[2], numbers(m[3])))
            elif not (line.startswith("/*") or line.strip() == "" or SETTINGS.match(line)):
                self.other.append(line)

    def ends(self, signed):
        """(first, last) point number of a curve run as the sign says."""
        refs = self.curves[abs(signed)][1]
        return (refs[0], refs[-1]) if signed > 0 else (refs[-1], refs[0])

    def curve_area(self, number):
        """The integral of (x dy - y dx) / 2 along the curve, forwards: the
        chord's term plus the segment between chord and curve."""
        kind, refs = self.curves[number]
        pts = [self.points[r] for r in refs]
        (x0, y0), (x1, y1) = pts[0], pts[-1]
        chord = 0.5 * (x0 * y1 - x1 * y0)
        if kind == "Line":
            return chord
        if kind == "Circle":
            (cx, cy) = pts[1]
            t = circle_sweep(*pts)
            r = math.hypot(x0 - cx, y0 - cy)
            return chord + 0.5 * r * r * (t - math.sin(t))
        if kind == "Ellipse":
            a, b, _, _, _, t = ellipse_frame(*pts)
            return chord + 0.5 * a * b * (t - math.sin(t))
        # relative to the first point, for accuracy far from the origin
        local = [(x - x0, y - y0) for x, y in pts]
        return bezier_area(local) + 0.5 * (x0 * (y1 - y0) - y0 * (x1 - x0))

    def loop_area(self, loop_number):
        return sum(self.curve_area(c) if c > 0 else -self.curve_area(-c) for c in self.loops[loop_number])

    def surface_area(self, surface_number):
        return sum(self.loop_area(k) for k in self.surfaces[surface_number])

    def polyline(self, signed, pieces=64):
        """The curve run as the sign says, as pieces + 1 points (a line: 2).
        The points of a curve are the same whichever way it runs."""
        kind, refs = self.curves[abs(signed)]
        pts = [self.points[r] for r in refs]
        if kind == "Line":
            out = [pts[0], pts[1]]
        elif kind == "Circle":
            (cx, cy), r = pts[1], math.hypot(pts[0][0] - pts[1][0], pts[0][1] - pts[1][1])
            t0 = math.atan2(pts[0][1] - cy, pts[0][0] - cx)
            sweep = circle_sweep(*pts)
            out = [(cx + r * math.cos(t0 + sweep * i / pieces), cy + r * math.sin(t0 + sweep * i / pieces))
                   for i in range(pieces + 1)]
            out[0], out[-1] = pts[0], pts[2]
        elif kind == "Ellipse":
            (cx, cy) = pts[1]
            a, b, ux, uy, t0, sweep = ellipse_frame(*pts)
            out = []
            for i in range(pieces + 1):
                t = t0 + sweep * i / pieces
                p, q = a * math.cos(t), b * math.sin(t)
                out.append((cx + p * ux - q * uy, cy + p * uy + q * ux))
            out[0], out[-1] = pts[0], pts[3]
        else:
            out = [bezier_point(pts, i / pieces) for i in range(pieces + 1)]
            out[0], out[-1] = pts[0], pts[-1]
        return out if signed > 0 else out[::-1]

    def ring(self, loop_number, pieces=64):
        """The loop as one closed polyline (first point not repeated)."""
        out = []
        for c in self.loops[loop_number]:
            out.extend(self.polyline(c, pieces)[:-1])
        return out


def circle_sweep(start, centre, end):
    """The signed angle from start to end about centre, the shorter way."""
    ax, ay = start[0] - centre[0], start[1] - centre[1]
    bx, by = end[0] - centre[0], end[1] - centre[1]
    return math.atan2(ax * by - ay * bx, ax * bx + ay * by)


def ellipse_frame(start, centre, major, end):
    """(a, b, ux, uy, t0, sweep) of the ellipse about centre through start
    and end whose major axis points at major, as the mesh generator builds
    it: semi-axes, the unit major axis, the start's parameter and the
    signed sweep to the end the shorter way. Where both ends do not fix the
    axes, the semi-major is the distance to major and the end farther off
    the axis lies on the ellipse."""
    length = math.hypot(major[0] - centre[0], major[1] - centre[1])
    ux, uy = (major[0] - centre[0]) / length, (major[1] - centre[1]) / length

    def local(p):
        dx, dy = p[0] - centre[0], p[1] - centre[1]
        return dx * ux + dy * uy, -dx * uy + dy * ux

    (su, sv), (eu, ev) = local(start), local(end)
    a = b = None
    det = su * su * ev * ev - eu * eu * sv * sv
    scale = max(su * su + sv * sv, eu * eu + ev * ev)
    if abs(det) > 1e-9 * scale * scale:
        ia, ib = (ev * ev - sv * sv) / det, (su * su - eu * eu) / det
        if ia > 0 and ib > 0:
            a, b = 1 / math.sqrt(ia), 1 / math.sqrt(ib)
    if a is None:
        pu, pv = (su, sv) if abs(sv) >= abs(ev) else (eu, ev)
        a = length
        b = abs(pv) / math.sqrt(max(1e-300, 1 - min(1.0, (pu / a) ** 2)))
    t0 = math.atan2(sv / b, su / a)
    t1 = math.atan2(ev / b, eu / a)
    sweep = (t1 - t0 + math.pi) % (2 * math.pi) - math.pi
    return a, b, ux, uy, t0, sweep


def bezier_point(control, t):
    """De Casteljau: the point at t of the piece with these control points."""
    pts = list(control)
    while len(pts) > 1:
        pts = [(p[0] + t * (q[0] - p[0]), p[1] + t * (q[1] - p[1])) for p, q in zip(pts, pts[1:])]
    return pts[0]


def bezier_derivative(control, t):
    n = len(control) - 1
    diffs = [(n * (q[0] - p[0]), n * (q[1] - p[1])) for p, q in zip(control, control[1:])]
    return bezier_point(diffs, t) if diffs else (0.0, 0.0)


def gauss_legendre(n):
    """Nodes and weights of the n-point Gauss-Legendre rule on [0, 1]."""
    nodes, weights = [], []
    for i in range(n):
        x = math.cos(math.pi * (i + 0.75) / (n + 0.5))
        for _ in range(100):
            p0, p1 = 1.0, x
            for k in range(2, n + 1):
                p0, p1 = p1, ((2 * k - 1) * x * p1 - (k - 1) * p0) / k
            dp = n * (x * p1 - p0) / (x * x - 1) if n > 1 else 1.0
            step = p1 / dp
            x -= step
            if abs(step) < 1e-16:
                break
        nodes.append(0.5 * (1 - x))
        weights.append(1.0 / ((1 - x * x) * dp * dp))
    return nodes, weights


def bezier_area(control):
    """The integral of (x dy - y dx) / 2 along the piece (exact: the
    integrand is a polynomial of degree 2n - 3 for n control points)."""
    nodes, weights = gauss_legendre(max(1, len(control)))
    total = 0.0
    for t, w in zip(nodes, weights):
        (x, y), (dx, dy) = bezier_point(control, t), bezier_derivative(control, t)
        total += w * 0.5 * (x * dy - y * dx)
    return total


def structure_faults(s):
    """What breaks the mesh generator's rules in the script's surfaces: a
    loop that does not close by point number or passes a point twice, an
    outline running clockwise or a hole counter-clockwise, a curve twice
    among one surface's loops (a hole sharing a curve with its outline)."""
    faults = []
    for number, loops in sorted(s.surfaces.items()):
        used = {}
        for i, k in enumerate(loops):
            loop = s.loops[k]
            seen = set()
            for a, b in zip(loop, loop[1:] + loop[:1]):
                if s.ends(a)[1] != s.ends(b)[0]:
                    faults.append(f"loop {k}: curve {a} does not end where {b} starts")
                start = s.ends(a)[0]
                if start in seen:
                    faults.append(f"loop {k} passes point {start} twice")
                seen.add(start)
                if abs(a) in used:
                    faults.append(f"surface {number}: curve {abs(a)} in loops {used[abs(a)]} and {k}")
                used[abs(a)] = k
            area = s.loop_area(k)
            if i == 0 and not area > 0:
                faults.append(f"outline {k} of surface {number} runs clockwise")
            if i > 0 and not area < 0:
                faults.append(f"hole {k} of surface {number} runs counter-clockwise")
    return faults
