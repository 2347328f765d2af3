"""script_text.py -- a geometry script read with regular expressions,
apart from the module's own reader, and the area of its plane surfaces
from their exact curves: the references the module's tests check its
tables and meshes against.

Areas: every curve of a loop is sampled densely in the direction the loop
runs it (lines at their ends; circular arcs about their centre, the short
way; elliptic arcs on the ellipse through both ends whose major axis
points at the major point, as the mesh generator constructs it; Bezier
curves by de Casteljau's construction) and the shoelace sum taken; a
surface is its outer loop's area less its holes'.
"""

import math
import re

POINT = re.compile(r"^Point \((\d+)\) = \{(\S+) \*u, (\S+) \*u, (\S+) \*u, (\S+)\} ;$")
CURVE = re.compile(r"^(Line|Circle|Ellipse|Bezier) \((\d+)\) = \{([\d, ]+)\} ;$")
LOOP = re.compile(r"^Curve Loop \((\d+)\) = \{([-\d, ]+)\} ;$")
SURFACE = re.compile(r"^Plane Surface \((\d+)\) = \{([\d, ]+)\} ;$")
EMBEDDED = re.compile(r"^(Curve|Point) \{([\d, ]+)\} In Surface \{(\d+)\} ;$")
PHYSICAL = re.compile(r'^Physical (Curve|Surface) \("([^"]*)"\) = \{([\d, ]+)\} ;$')
ASSIGN = re.compile(r"^(\w+) = ([^;]+);\s*$")
SAMPLES = 256


def numbers(text):
    return [int(v) for v in text.split(",")]


def read(text):
    """{"points": {n: (x, y, z, size)}, "curves": {n: (kind, [points])},
    "loops": {n: [curves]}, "surfaces": {n: [loops]}, "embedded": {surface:
    ([curves], [points])}, "groups": [(dim, name, [members])]}."""
    s = {"points": {}, "curves": {}, "loops": {}, "surfaces": {}, "embedded": {}, "groups": []}
    variables = {}
    for line in text.splitlines():
        m = ASSIGN.match(line)
        if m:
            # numbers, earlier variables and + - * / ( ), as Python reads them
            variables[m.group(1)] = float(eval(m.group(2), {"__builtins__": {}}, dict(variables)))
            continue
        m = POINT.match(line)
        if m:
            u = variables["u"]
            size = m.group(5)
            s["points"][int(m.group(1))] = tuple(float(m.group(k)) * u for k in (2, 3, 4)) + (
                variables[size] if size in variables else float(size),)
            continue
        m = CURVE.match(line)
        if m:
            s["curves"][int(m.group(2))] = (m.group(1).lower(), numbers(m.group(3)))
            continue
        m = LOOP.match(line)
        if m:
            s["loops"][int(m.group(1))] = numbers(m.group(2))
            continue
        m = SURFACE.match(line)
        if m:
            s["surfaces"][int(m.group(1))] = numbers(m.group(2))
            continue
        m = EMBEDDED.match(line)
        if m:
            entry = s["embedded"].setdefault(int(m.group(3)), ([], []))
            entry[0 if m.group(1) == "Curve" else 1].extend(numbers(m.group(2)))
            continue
        m = PHYSICAL.match(line)
        if m:
            s["groups"].append((1 if m.group(1) == "Curve" else 2, m.group(2),
                                numbers(m.group(3))))
    return s


def short_sweep(a0, a1):
    d = (a1 - a0) % (2 * math.pi)
    return d - 2 * math.pi if d > math.pi else d


def samples(s, kind, p):
    """Points along one curve from its first end to its last, in x, y."""
    xy = [s["points"][n][:2] for n in p]
    if kind == "line":
        return xy
    if kind == "circle":
        (sx, sy), (cx, cy), (ex, ey) = xy
        r = math.hypot(sx - cx, sy - cy)
        a0 = math.atan2(sy - cy, sx - cx)
        sweep = short_sweep(a0, math.atan2(ey - cy, ex - cx))
        return [(cx + r * math.cos(a0 + sweep * k / SAMPLES),
                 cy + r * math.sin(a0 + sweep * k / SAMPLES)) for k in range(SAMPLES + 1)]
    if kind == "ellipse":
        (sx, sy), (cx, cy), (mx, my), (ex, ey) = xy
        ux, uy = mx - cx, my - cy
        n = math.hypot(ux, uy)
        ux, uy = ux / n, uy / n
        local = [((x - cx) * ux + (y - cy) * uy, -(x - cx) * uy + (y - cy) * ux)
                 for x, y in ((sx, sy), (ex, ey))]
        (x1, y1), (x2, y2) = local
        # 1/a^2 and 1/b^2 from both ends on the ellipse
        det = x1 * x1 * y2 * y2 - x2 * x2 * y1 * y1
        if abs(det) > 1e-12 * (x1 * x1 + y1 * y1) * (x2 * x2 + y2 * y2):
            ia = (y2 * y2 - y1 * y1) / det
            ib = (x1 * x1 - x2 * x2) / det
            a, b = 1 / math.sqrt(ia), 1 / math.sqrt(ib)
        else:
            a = n
            b = abs(y1) / math.sqrt(max(1e-300, 1 - (x1 / a) ** 2))
        t0 = math.atan2(y1 / b, x1 / a)
        sweep = short_sweep(t0, math.atan2(y2 / b, x2 / a))
        out = []
        for k in range(SAMPLES + 1):
            t = t0 + sweep * k / SAMPLES
            lx, ly = a * math.cos(t), b * math.sin(t)
            out.append((cx + lx * ux - ly * uy, cy + lx * uy + ly * ux))
        return out
    # Bezier: de Casteljau
    out = []
    for k in range(SAMPLES + 1):
        t = k / SAMPLES
        q = list(xy)
        while len(q) > 1:
            q = [((1 - t) * a[0] + t * b[0], (1 - t) * a[1] + t * b[1]) for a, b in zip(q, q[1:])]
        out.append(q[0])
    return out


def loop_area(s, loop):
    """The signed area the loop bounds (counter-clockwise positive)."""
    total = 0.0
    for c in s["loops"][loop]:
        kind, p = s["curves"][abs(c)]
        run = samples(s, kind, p)
        if c < 0:
            run = run[::-1]
        for (x0, y0), (x1, y1) in zip(run, run[1:]):
            total += x0 * y1 - x1 * y0
    return total / 2


def surfaces_area(s):
    """The area of every plane surface together."""
    area = 0.0
    for loops in s["surfaces"].values():
        area += abs(loop_area(s, loops[0])) - sum(abs(loop_area(s, h)) for h in loops[1:])
    return area
