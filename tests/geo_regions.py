"""geo_regions.py -- a script's regions read back as the mesh generator
reads them, for the tests: points, the four kinds of curves, curve loops and
plane surfaces, and every surface's area from its loops' own curves.

Each loop must close (every curve ends where the next starts, by point
number) and no curve may appear twice among the loops of one surface; an
outer loop runs counter-clockwise, a hole clockwise. Areas are exact for
every kind: the shoelace term of each chord plus the segment between chord
and curve (a circle's r^2 (t - sin t) / 2, an ellipse's a b (t - sin t) / 2
with the semi-axes through the statement's two ends, as the mesh generator
takes them, the shorter way), and a Bezier piece's integral of
(x dy - y dx) / 2 by a Gauss-Legendre rule of as many nodes as control
points (the integrand is a polynomial of degree 2n - 3).

Python 3 standard library only.
"""

import math
import re

POINT = re.compile(r"^Point \((\d+)\) = \{(\S+) \*u, (\S+) \*u, (\S+) \*u, lc(?:_\d+)?\} ;$")
CURVE = re.compile(r"^(Line|Circle|Ellipse|Bezier) \((\d+)\) = \{([\d, ]+)\} ;$")
LOOP = re.compile(r"^Curve Loop \((\d+)\) = \{([-\d, ]+)\} ;$")
SURFACE = re.compile(r"^Plane Surface \((\d+)\) = \{([\d, ]+)\} ;$")
EMBEDDED = re.compile(r"^(Curve|Point) \{([\d, ]+)\} In Surface \{(\d+)\} ;$")


def numbers(text):
    return [int(v) for v in text.split(",")]


def read_script(text):
    """points {n: (x, y)}, curves {n: (kind, refs)}, loops {n: [signed]},
    surfaces {n: [loop numbers]}, embedded [(kind, numbers, surface)]."""
    s = {"points": {}, "curves": {}, "loops": {}, "surfaces": {}, "embedded": []}
    for line in text.splitlines():
        if m := POINT.match(line):
            s["points"][int(m[1])] = (float(m[2]), float(m[3]))
        elif m := CURVE.match(line):
            s["curves"][int(m[2])] = (m[1], numbers(m[3]))
        elif m := LOOP.match(line):
            s["loops"][int(m[1])] = numbers(m[2])
        elif m := SURFACE.match(line):
            s["surfaces"][int(m[1])] = numbers(m[2])
        elif m := EMBEDDED.match(line):
            s["embedded"].append((m[1], numbers(m[2]), int(m[3])))
    return s


def gauss_legendre(n):
    """Nodes and weights of the n-point rule on [0, 1]."""
    nodes, weights = [], []
    for i in range(n):
        x = math.cos(math.pi * (i + 0.75) / (n + 0.5))
        for _ in range(100):
            p0, p1 = 1.0, x
            for k in range(2, n + 1):
                p0, p1 = p1, ((2 * k - 1) * x * p1 - (k - 1) * p0) / k
            dp = n * (x * p1 - p0) / (x * x - 1)
            dx = p1 / dp
            x -= dx
            if abs(dx) < 1e-16:
                break
        nodes.append((1 - x) / 2)
        weights.append(1 / ((1 - x * x) * dp * dp))
    return nodes, weights


def bezier(control, t):
    """The point and the derivative of a Bezier piece at t (de Casteljau)."""
    n = len(control) - 1
    diff = [((control[i + 1][0] - control[i][0]) * n, (control[i + 1][1] - control[i][1]) * n)
            for i in range(n)]

    def at(pts):
        pts = list(pts)
        while len(pts) > 1:
            pts = [(a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1])) for a, b in zip(pts, pts[1:])]
        return pts[0]

    return at(control), at(diff) if diff else (0.0, 0.0)


def ellipse_axes(start, centre, major, end):
    """(a, b, unit major axis) of the ellipse through start and end about
    centre whose major axis points at major."""
    mx, my = major[0] - centre[0], major[1] - centre[1]
    length = math.hypot(mx, my)
    ux, uy = mx / length, my / length

    def local(p):
        dx, dy = p[0] - centre[0], p[1] - centre[1]
        return dx * ux + dy * uy, -dx * uy + dy * ux

    (x1, y1), (x2, y2) = local(start), local(end)
    det = x1 * x1 * y2 * y2 - x2 * x2 * y1 * y1
    scale = max(x1 * x1 + y1 * y1, x2 * x2 + y2 * y2)
    if abs(det) > 1e-9 * scale * scale:
        ia, ib = (y2 * y2 - y1 * y1) / det, (x1 * x1 - x2 * x2) / det
        if ia > 0 and ib > 0:
            return 1 / math.sqrt(ia), 1 / math.sqrt(ib), (ux, uy)
    x, y = (x1, y1) if abs(y1) >= abs(y2) else (x2, y2)
    return length, abs(y) / math.sqrt(1 - (x / length) ** 2), (ux, uy)


def curve_area(s, number):
    """The integral of (x dy - y dx) / 2 along curve number, forwards."""
    kind, refs = s["curves"][number]
    pts = [s["points"][r] for r in refs]
    (x0, y0), (x1, y1) = pts[0], pts[-1]
    chord = 0.5 * (x0 * y1 - x1 * y0)
    if kind == "Line":
        return chord
    if kind == "Circle":
        cx, cy = pts[1]
        r = math.hypot(x0 - cx, y0 - cy)
        t = (math.atan2(y1 - cy, x1 - cx) - math.atan2(y0 - cy, x0 - cx)) % (2 * math.pi)
        return chord + 0.5 * r * r * (t - math.sin(t))
    if kind == "Ellipse":
        a, b, (ux, uy) = ellipse_axes(pts[0], pts[1], pts[2], pts[3])

        def angle(p):
            dx, dy = p[0] - pts[1][0], p[1] - pts[1][1]
            return math.atan2((-dx * uy + dy * ux) / b, (dx * ux + dy * uy) / a)

        t = (angle(pts[3]) - angle(pts[0])) % (2 * math.pi)
        if t > math.pi:
            t -= 2 * math.pi
        return chord + 0.5 * a * b * (t - math.sin(t))
    # Bezier, relative to its first point for accuracy far from the origin
    ox, oy = pts[0]
    local = [(x - ox, y - oy) for x, y in pts]
    nodes, weights = gauss_legendre(len(pts))
    total = 0.0
    for t, w in zip(nodes, weights):
        (x, y), (dx, dy) = bezier(local, t)
        total += w * (x * dy - y * dx)
    return 0.5 * total + 0.5 * (ox * (y1 - oy) - oy * (x1 - ox))


def run_ends(s, signed):
    refs = s["curves"][abs(signed)][1]
    return (refs[0], refs[-1]) if signed > 0 else (refs[-1], refs[0])


def loop_area(s, loop, problems):
    """Signed area of loop number `loop`; closure faults into problems."""
    curves = s["loops"][loop]
    for k, signed in enumerate(curves):
        if run_ends(s, signed)[1] != run_ends(s, curves[(k + 1) % len(curves)])[0]:
            problems.append(f"loop {loop} does not close after curve {signed}")
    return sum(curve_area(s, c) if c > 0 else -curve_area(s, -c) for c in curves)


def surface_areas(s, problems):
    """Every surface's area (outer less holes), in surface order; faults
    (open loops, wrong turns, a curve twice in one surface) into problems."""
    areas = []
    for number, loops in sorted(s["surfaces"].items()):
        used = [abs(c) for loop in loops for c in s["loops"][loop]]
        if len(used) != len(set(used)):
            problems.append(f"surface {number} holds a curve twice")
        outer = loop_area(s, loops[0], problems)
        if outer <= 0:
            problems.append(f"surface {number}: outer loop runs clockwise")
        holes = 0.0
        for hole in loops[1:]:
            area = loop_area(s, hole, problems)
            if area >= 0:
                problems.append(f"surface {number}: hole {hole} runs counter-clockwise")
            holes += area
        areas.append(outer + holes)
    return areas
