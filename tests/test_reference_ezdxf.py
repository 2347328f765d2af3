#!/usr/bin/env python3
"""test_reference_ezdxf.py -- the --all script against an independent reading.

The DXF library ezdxf (Debian's python3-ezdxf) reads the same drawing and
expands its inserts itself (Insert.virtual_entities, multi_insert for
arrays; polylines through their virtual LINE and ARC entities). Both sides
are sampled: the library's model-space lines, arcs, circles, ellipses and
splines, and the script's Line, Circle, Ellipse and Bezier curves. Every
sample of one side must lie within max(2 tol, 1e-6 x the drawing's size)
of the other side's curves, both ways, and every POINT must be a point of
the script.

Distances to lines and circular arcs are exact; ellipses, splines and
Bezier pieces are measured against their flattening with a chord error of
an eighth of the bound, whose vertices lie on the curves.

Drawings: those of ../shared/dxf (beside the repository) that hold
polylines, ellipses, splines, inserts or arcs in a mirrored or tilted
coordinate system, and drawings made here with nested, mirrored,
non-uniformly scaled and arrayed inserts. Skipped with one line when the
library, the binary or the shared drawings are missing.
"""

import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.environ.get("CADSCRIBE_SOURCE_DIR") or os.path.dirname(HERE)
SHARED = os.environ.get("CADSCRIBE_SHARED_DXF") or os.path.join(os.path.dirname(os.path.abspath(SOURCE_DIR)), "shared", "dxf")
BINARY = os.environ.get("CADSCRIBE_BIN", "")
SYSTEM_PYTHON = "/usr/bin/python3"

try:
    import ezdxf
    from ezdxf import recover
    from ezdxf.math import Vec3
except ImportError:
    # a Python of its own on the path may not see the system's packages
    if os.path.exists(SYSTEM_PYTHON) and os.path.realpath(sys.executable) != os.path.realpath(SYSTEM_PYTHON) \
            and not os.environ.get("CADSCRIBE_REFERENCE_REEXEC"):
        os.environ["CADSCRIBE_REFERENCE_REEXEC"] = "1"
        os.execv(SYSTEM_PYTHON, [SYSTEM_PYTHON, os.path.abspath(__file__)] + sys.argv[1:])
    print("test_reference_ezdxf: skipped (python3-ezdxf is not installed)")
    sys.exit(0)

KINDS_WITH_CURVES = {"LWPOLYLINE", "POLYLINE", "ELLIPSE", "SPLINE", "INSERT"}


# ---------------------------------------------------------------- geometry

def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def add(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def mul(a, k):
    return (a[0] * k, a[1] * k, a[2] * k)


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def norm(a):
    return math.sqrt(dot(a, a))


def segment_distance(p, a, b):
    d = sub(b, a)
    dd = dot(d, d)
    t = 0.0 if dd == 0 else max(0.0, min(1.0, dot(sub(p, a), d) / dd))
    return norm(sub(p, add(a, mul(d, t))))


class Segment:
    def __init__(self, a, b):
        self.a, self.b = a, b

    def box(self):
        return [min(self.a[i], self.b[i]) for i in range(3)], [max(self.a[i], self.b[i]) for i in range(3)]

    def distance(self, p):
        return segment_distance(p, self.a, self.b)

    def split(self, length):
        n = max(1, int(math.ceil(norm(sub(self.b, self.a)) / length)))
        if n == 1:
            return [self]
        pts = [add(mul(self.a, 1 - k / n), mul(self.b, k / n)) for k in range(n + 1)]
        return polyline_pieces(pts)


class CircularArc:
    """centre, radius, unit axes u, v of its plane; angles 0..span from u towards v."""

    def __init__(self, centre, radius, u, v, span):
        self.c, self.r, self.u, self.v, self.span = centre, radius, u, v, span
        self.n = cross(u, v)

    def at(self, t):
        return add(self.c, add(mul(self.u, self.r * math.cos(t)), mul(self.v, self.r * math.sin(t))))

    def box(self):
        ends = (self.at(0.0), self.at(self.span / 2), self.at(self.span))
        if self.span > math.pi / 2:
            return [self.c[i] - self.r for i in range(3)], [self.c[i] + self.r for i in range(3)]
        bulge = self.r * (1 - math.cos(self.span / 2))
        return ([min(p[i] for p in ends) - bulge for i in range(3)],
                [max(p[i] for p in ends) + bulge for i in range(3)])

    def split(self, length):
        """Pieces of at most the given length (the same curve)."""
        n = max(1, int(math.ceil(self.r * self.span / length)))
        if n == 1:
            return [self]
        step = self.span / n
        out = []
        for k in range(n):
            t = k * step
            c, s = math.cos(t), math.sin(t)
            u = add(mul(self.u, c), mul(self.v, s))
            v = add(mul(self.u, -s), mul(self.v, c))
            out.append(CircularArc(self.c, self.r, u, v, step))
        return out

    def distance(self, p):
        q = sub(p, self.c)
        x, y, h = dot(q, self.u), dot(q, self.v), dot(q, self.n)
        t = math.atan2(y, x)
        if t < 0:
            t += 2 * math.pi
        if t <= self.span:
            return math.hypot(math.hypot(x, y) - self.r, h)
        return min(norm(sub(p, self.at(0.0))), norm(sub(p, self.at(self.span))))

    def samples(self, step):
        n = max(2, int(math.ceil(self.span / step)) + 1)
        return [self.at(self.span * k / (n - 1)) for k in range(n)]


def polyline_pieces(points):
    return [Segment(points[k], points[k + 1]) for k in range(len(points) - 1)]


def bezier_point(ctrl, t):
    pts = list(ctrl)
    while len(pts) > 1:
        pts = [add(mul(pts[k], 1 - t), mul(pts[k + 1], t)) for k in range(len(pts) - 1)]
    return pts[0]


def bezier_flat(ctrl, eps, depth=0):
    """Points on the Bezier curve whose polyline is within eps of it."""
    a, b = ctrl[0], ctrl[-1]
    if depth >= 18 or max(segment_distance(c, a, b) for c in ctrl) <= eps:
        return [a, b]
    left, right, pts = [], [], list(ctrl)
    while pts:
        left.append(pts[0])
        right.append(pts[-1])
        pts = [mul(add(pts[k], pts[k + 1]), 0.5) for k in range(len(pts) - 1)]
    right.reverse()
    return bezier_flat(left, eps, depth + 1)[:-1] + bezier_flat(right, eps, depth + 1)


class Grid:
    """Pieces by the cells their boxes (grown by reach) cover; big ones apart."""

    def __init__(self, pieces, cell, reach):
        self.cell, self.cells, self.big = cell, {}, []
        for piece in [q for whole in pieces for q in whole.split(2 * cell)]:
            lo, hi = piece.box()
            lo = [math.floor((lo[i] - reach) / cell) for i in range(3)]
            hi = [math.floor((hi[i] + reach) / cell) for i in range(3)]
            if (hi[0] - lo[0] + 1) * (hi[1] - lo[1] + 1) * (hi[2] - lo[2] + 1) > 64:
                self.big.append(piece)
                continue
            for i in range(lo[0], hi[0] + 1):
                for j in range(lo[1], hi[1] + 1):
                    for k in range(lo[2], hi[2] + 1):
                        self.cells.setdefault((i, j, k), []).append(piece)

    def distance(self, p):
        key = tuple(math.floor(p[i] / self.cell) for i in range(3))
        best = math.inf
        for piece in self.cells.get(key, []) + self.big:
            d = piece.distance(p)
            if d < best:
                best = d
        return best


# ---------------------------------------------------------------- the library's side

def v3(v):
    return (float(v[0]), float(v[1]), float(v[2]))


def ocs_arc(e, start_deg, end_deg):
    """An ARC or CIRCLE of the library as a CircularArc in world coordinates."""
    ocs = e.ocs()
    c = v3(ocs.to_wcs(e.dxf.center))
    u = v3(ocs.to_wcs(Vec3(1, 0, 0)) - ocs.to_wcs(Vec3(0, 0, 0)))
    v = v3(ocs.to_wcs(Vec3(0, 1, 0)) - ocs.to_wcs(Vec3(0, 0, 0)))
    start = math.radians(start_deg)
    span = math.radians(end_deg) - start
    span = span % (2 * math.pi)
    if span == 0:
        span = 2 * math.pi
    r = float(e.dxf.radius)
    cu, su = math.cos(start), math.sin(start)
    u2 = add(mul(u, cu), mul(v, su))
    v2 = add(mul(u, -su), mul(v, cu))
    return CircularArc(c, r, u2, v2, span)


class Reference:
    def __init__(self):
        self.pieces = []   # distance targets
        self.samples = []  # points on the curves
        self.points = []   # POINT entities


def similarity(m):
    """The scale of m when its linear part is a similarity (mirrored or
    not), else None."""
    axes = [v3(m.transform_direction(Vec3(*d))) for d in ((1, 0, 0), (0, 1, 0), (0, 0, 1))]
    lengths = [norm(a) for a in axes]
    s = lengths[0]
    if s == 0 or any(abs(l - s) > 1e-12 * s for l in lengths):
        return None
    if any(abs(dot(axes[i], axes[j])) > 1e-12 * s * s for i, j in ((0, 1), (0, 2), (1, 2))):
        return None
    return s


def reference_of(doc, eps):
    """The library's model-space curves, inserts placed by the library's
    insert matrices (Insert.matrix44, arrays by Insert.multi_insert) composed
    here: virtual_entities would hand a nested insert over as an INSERT with
    a scale and a rotation, which cannot hold the shear that a non-uniform
    scale gives a rotated child."""
    ref = Reference()

    def place(points, m):
        return [v3(p) for p in (m.transform_vertices([Vec3(*q) for q in points]) if m else points)]

    def polyline(points, m):
        pts = place(points, m)
        ref.pieces.extend(polyline_pieces(pts))
        ref.samples.extend(pts)

    def walk(entities, m, depth):
        stretch = 1.0
        if m is not None:
            stretch = math.sqrt(3) * max(norm(v3(m.transform_direction(Vec3(*d))))
                                         for d in ((1, 0, 0), (0, 1, 0), (0, 0, 1)))
        fine = eps / stretch
        for e in entities:
            kind = e.dxftype()
            if kind == "INSERT":
                if depth > 40:
                    continue
                name = e.dxf.name
                block = doc.blocks.get(name)
                if block is None or name[:2].upper() in ("*D", "*X") or block.block_record.is_xref:
                    continue
                copies = list(e.multi_insert()) if e.mcount > 1 else [e]
                for one in copies:
                    mm = one.matrix44() if m is None else one.matrix44() * m
                    walk(list(block), mm, depth + 1)
            elif kind in ("LWPOLYLINE", "POLYLINE"):
                if kind == "POLYLINE":
                    if e.is_poly_face_mesh or e.is_polygon_mesh:
                        continue
                    if any(v.dxf.flags & 16 for v in e.vertices):
                        # the frame of a spline-fit polyline is not drawn
                        e = e.copy()
                        e.vertices[:] = [v for v in e.vertices if not v.dxf.flags & 16]
                walk(list(e.virtual_entities()), m, depth)
            elif kind == "POINT":
                ref.points.extend(place([v3(e.dxf.location)], m))
            elif kind == "LINE":
                a, b = v3(e.dxf.start), v3(e.dxf.end)
                if a != b:
                    polyline([add(mul(a, 1 - t), mul(b, t)) for t in (0, 0.25, 0.5, 0.75, 1)], m)
            elif kind in ("ARC", "CIRCLE"):
                if not e.dxf.radius > 0:
                    continue
                arc = ocs_arc(e, e.dxf.start_angle, e.dxf.end_angle) if kind == "ARC" else ocs_arc(e, 0, 360)
                s = 1.0 if m is None else similarity(m)
                if s is not None:
                    if m is not None:
                        c = place([arc.c], m)[0]
                        u = mul(v3(m.transform_direction(Vec3(*arc.u))), 1 / s)
                        v = mul(v3(m.transform_direction(Vec3(*arc.v))), 1 / s)
                        arc = CircularArc(c, arc.r * s, u, v, arc.span)
                    ref.pieces.append(arc)
                    ref.samples.extend(arc.samples(math.radians(3)))
                else:
                    step = min(math.radians(3), 2 * math.sqrt(2 * fine / arc.r))
                    polyline(arc.samples(step), m)
            elif kind in ("ELLIPSE", "SPLINE"):
                try:
                    pts = [v3(p) for p in e.flattening(fine)]
                except Exception:
                    continue
                polyline(pts, m)

    walk(list(doc.modelspace()), None, 0)
    return ref


# ---------------------------------------------------------------- the script's side

POINT = re.compile(r"^Point \((\d+)\) = \{(\S+) \*u, (\S+) \*u, (\S+) \*u, lc\} ;$")
CURVE = re.compile(r"^(Line|Circle|Ellipse|Bezier) \((\d+)\) = \{([\d, ]+)\} ;$")


def read_script(text):
    points, curves = {}, []
    for line in text.splitlines():
        m = POINT.match(line)
        if m:
            points[int(m.group(1))] = (float(m.group(2)), float(m.group(3)), float(m.group(4)))
            continue
        m = CURVE.match(line)
        if m:
            curves.append((m.group(1), [int(v) for v in m.group(3).split(",")]))
    return points, curves


def script_pieces(points, curves, eps):
    """Distance targets and samples of the script's curves."""
    pieces, samples = [], []
    for kind, refs in curves:
        p = [points[r] for r in refs]
        if kind == "Line":
            pieces.append(Segment(p[0], p[1]))
            samples += [add(mul(p[0], 1 - t), mul(p[1], t)) for t in (0, 0.25, 0.5, 0.75, 1)]
        elif kind == "Circle":
            s, c, e = p
            r = norm(sub(s, c))
            u = mul(sub(s, c), 1 / r)
            n = cross(sub(s, c), sub(e, c))
            n = mul(n, 1 / norm(n))
            v = cross(n, u)
            span = math.atan2(dot(sub(e, c), v), dot(sub(e, c), u))
            arc = CircularArc(c, r, u, v, span)
            pieces.append(arc)
            samples += arc.samples(math.radians(3))
        elif kind == "Ellipse":
            s, c, m, e = p
            a = norm(sub(m, c))
            u = mul(sub(m, c), 1 / a)
            qs, qe = sub(s, c), sub(e, c)
            ws = sub(qs, mul(u, dot(qs, u)))
            we = sub(qe, mul(u, dot(qe, u)))
            w = ws if norm(ws) >= norm(we) else we
            v = mul(w, 1 / norm(w))
            pick = qs if norm(ws) >= norm(we) else qe
            xu, xv = dot(pick, u) / a, dot(pick, v)
            b = abs(xv) / math.sqrt(max(1e-300, 1 - min(1.0, xu * xu)))
            ts = math.atan2(dot(qs, v) / b, dot(qs, u) / a)
            te = math.atan2(dot(qe, v) / b, dot(qe, u) / a)
            d = te - ts
            if d > math.pi:
                d -= 2 * math.pi
            if d < -math.pi:
                d += 2 * math.pi
            n = max(8, int(abs(d) / math.sqrt(8 * eps / max(a, 1e-300))) + 2)
            pts = [add(c, add(mul(u, a * math.cos(ts + d * k / n)), mul(v, b * math.sin(ts + d * k / n))))
                   for k in range(n + 1)]
            pieces += polyline_pieces(pts)
            samples += pts[:: max(1, n // 16)] + [pts[-1]]
        elif kind == "Bezier":
            pts = bezier_flat(p, eps)
            pieces += polyline_pieces(pts)
            samples += [bezier_point(p, k / 16) for k in range(17)]
    return pieces, samples


# ---------------------------------------------------------------- the comparison

def extent(points):
    lo = [min(p[i] for p in points) for i in range(3)]
    hi = [max(p[i] for p in points) for i in range(3)]
    return max(hi[i] - lo[i] for i in range(3))


def worst(samples, grid):
    far, where = 0.0, None
    for s in samples:
        d = grid.distance(s)
        if d > far:
            far, where = d, s
    return far, where


def run_binary(path, tol, workdir):
    local = os.path.join(workdir, "drawing.dxf")
    shutil.copyfile(path, local)
    result = subprocess.run([BINARY, "--all", local, repr(tol)], capture_output=True, text=True,
                            timeout=300)
    if result.returncode != 0:
        raise AssertionError("cadscribe --all failed on %s: %s %s" % (path, result.stdout, result.stderr))
    with open(os.path.join(workdir, "drawing.geo")) as f:
        return f.read()


def compare(path, workdir):
    """Empty when both agree, else what differs; and the largest deviation."""
    try:
        doc = ezdxf.readfile(path)
    except Exception:
        doc, _ = recover.readfile(path)
    rough = reference_of(doc, 1e300)
    every = rough.samples + rough.points
    if not every:
        return None, 0.0, 0.0
    size = max(extent(every), 1e-300)
    tol = 1e-7 * size
    bound = max(2 * tol, 1e-6 * size)
    eps = bound / 8
    ref = reference_of(doc, eps)
    points, curves = read_script(run_binary(path, tol, workdir))
    pieces, samples = script_pieces(points, curves, eps)
    problems = []
    cell = size / 1024
    if ref.pieces:
        far, where = worst(samples, Grid(ref.pieces, cell, bound))
    else:
        far, where = (math.inf, samples[0]) if samples else (0.0, None)
    if far > bound:
        problems.append("script sample %s lies %.3g from the library's curves" % (where, far))
    back, where_back = (worst(ref.samples, Grid(pieces, cell, bound)) if pieces
                        else ((math.inf, ref.samples[0]) if ref.samples else (0.0, None)))
    if back > bound:
        problems.append("library sample %s lies %.3g from the script's curves" % (where_back, back))
    script_points = list(points.values())
    for p in ref.points:
        if not any(norm(sub(p, q)) <= bound for q in script_points):
            problems.append("POINT %s is no point of the script" % (p,))
            break
    return problems, max(far, back), bound


# ---------------------------------------------------------------- generated drawings

def generated_drawings(folder):
    """Drawings made here with the library: nesting, mirroring, non-uniform
    scale, arrays, every polyline form, ellipses and splines."""
    made = []

    doc = ezdxf.new("R2010")
    a = doc.blocks.new("A", base_point=(1, 2))
    a.add_line((0, 0), (4, 1))
    a.add_arc((2, 2), 1.5, 20, 250)
    a.add_circle((5, 5), 0.75)
    a.add_lwpolyline([(0, 0, 0.4), (3, 0, -0.7), (3, 2, 0), (0, 2, 1.0)], format="xyb", close=True)
    b = doc.blocks.new("B", base_point=(-2, 0.5))
    b.add_blockref("A", (5, 0), dxfattribs={"xscale": 2, "yscale": 1.5, "rotation": 20})
    b.add_arc((0, 0), 3, 300, 60)
    c = doc.blocks.new("C")
    c.add_blockref("B", (0, 0), dxfattribs={"xscale": -1, "yscale": 1, "rotation": 45})
    c.add_ellipse((1, 1), major_axis=(3, 1), ratio=0.4, start_param=0.3, end_param=4.0)
    msp = doc.modelspace()
    msp.add_blockref("C", (100, 50), dxfattribs={"xscale": 1, "yscale": -2, "rotation": 10})
    msp.add_blockref("A", (-20, 10), dxfattribs={"extrusion": (0, 0, -1), "rotation": 30})
    msp.add_blockref("B", (0, -40), dxfattribs={"xscale": 0.5, "yscale": 3, "zscale": 1})
    made.append(("nested_mirrored_scaled", doc))

    doc = ezdxf.new("R2010")
    d = doc.blocks.new("D", base_point=(0.5, 0.5))
    d.add_circle((0, 0), 2)
    d.add_arc((3, 0), 1, 200, 100)
    d.add_line((-1, -1), (4, 2))
    msp = doc.modelspace()
    ins = msp.add_blockref("D", (10, 20), dxfattribs={"rotation": 15, "xscale": 1.5, "yscale": 0.5})
    ins.grid(size=(2, 3), spacing=(7, 10))
    msp.add_blockref("D", (-30, 0), dxfattribs={"xscale": 3, "yscale": 1, "rotation": 30})
    made.append(("arrays_nonuniform", doc))

    doc = ezdxf.new("R2010")
    e = doc.blocks.new("E", base_point=(2, -1))
    e.add_arc((0, 0), 1.5, 30, 300)
    e.add_ellipse((3, 0), major_axis=(1, 2), ratio=0.5, start_param=0.5, end_param=2.5)
    e.add_spline_control_frame([(0, 3), (1, 5), (3, 4), (4, 6)], degree=3)
    e.add_lwpolyline([(0, -3, 0.6), (2, -3, 0), (2, -4, -0.3)], format="xyb")
    f = doc.blocks.new("F", base_point=(1, 1))
    arrayed = f.add_blockref("E", (0, 0), dxfattribs={"xscale": -1.5, "yscale": 1, "rotation": 20})
    arrayed.grid(size=(3, 2), spacing=(12, 9))
    f.add_circle((0, 0), 4)
    msp = doc.modelspace()
    msp.add_blockref("F", (50, 0), dxfattribs={"extrusion": (0, 0, -1), "xscale": 1, "yscale": 2,
                                               "rotation": 15})
    msp.add_blockref("F", (0, 60), dxfattribs={"extrusion": (0.2, 0.3, 0.9), "xscale": 0.5,
                                               "yscale": 0.5, "zscale": 0.5})
    made.append(("arrays_in_sheared_frames", doc))

    doc = ezdxf.new("R2010")
    msp = doc.modelspace()
    msp.add_lwpolyline([(0, 0, 0.5), (10, 0, 0), (10, 5, -1), (0, 5, 0.25)], format="xyb", close=True,
                       dxfattribs={"elevation": 2})
    msp.add_lwpolyline([(0, 0, 0.3), (5, 5, 0)], format="xyb", dxfattribs={"extrusion": (0, 0, -1)})
    msp.add_polyline2d([(0, 0, 0, 0, 0.5), (4, 0, 0, 0, 0), (4, 4, 0, 0, -0.4)], format="xyseb",
                       dxfattribs={"extrusion": (0.3, -0.4, 0.866), "elevation": (0, 0, 1.5)})
    msp.add_polyline3d([(0, 0, 0), (1, 2, 3), (4, 1, -2)])
    msp.add_arc((20, 0), 3, 10, 130, dxfattribs={"extrusion": (0, 0, -1)})
    msp.add_circle((20, 10), 2, dxfattribs={"extrusion": (0.6, 0, 0.8)})
    msp.add_ellipse((-10, 0), major_axis=(4, 2), ratio=0.5)
    msp.add_ellipse((-10, 10), major_axis=(0, 3), ratio=0.3, start_param=1.0, end_param=5.5)
    msp.add_spline_control_frame([(0, 20), (3, 25), (6, 18), (9, 24), (12, 20)], degree=3)
    msp.add_rational_spline([(0, 30), (4, 36), (8, 30), (12, 34)], weights=[1, 3, 0.5, 1], degree=3)
    msp.add_point((7, 7))
    made.append(("kinds", doc))

    paths = []
    for name, doc in made:
        path = os.path.join(folder, name + ".dxf")
        doc.saveas(path)
        paths.append(path)
    return paths


def shared_drawings():
    """The shared drawings whose model space holds a kind --all adds, or
    arcs and circles off the plain coordinate system."""
    if not os.path.isdir(SHARED):
        return []
    chosen = []
    for name in sorted(os.listdir(SHARED)):
        if not name.endswith(".dxf"):
            continue
        path = os.path.join(SHARED, name)
        try:
            doc, _ = recover.readfile(path)
        except Exception:
            continue
        for e in doc.modelspace():
            kind = e.dxftype()
            tilted = kind in ("ARC", "CIRCLE") and tuple(e.dxf.extrusion) != (0, 0, 1)
            if kind in KINDS_WITH_CURVES or tilted:
                chosen.append(path)
                break
    return chosen


def main():
    if not BINARY or not os.path.exists(BINARY):
        print("test_reference_ezdxf: skipped (no built binary in CADSCRIBE_BIN)")
        return 0
    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        made = os.path.join(folder, "made")
        os.mkdir(made)
        drawings = generated_drawings(made)
        shared = shared_drawings()
        if not shared:
            print("test_reference_ezdxf: the shared drawings are not beside the repository; "
                  "only the generated ones are checked")
        for path in drawings + shared:
            work = tempfile.mkdtemp(dir=folder)
            began = time.time()
            problems, deviation, bound = compare(path, work)
            name = os.path.basename(path)
            if problems is None:
                print("%-45s nothing to compare" % name)
                continue
            print("%-45s largest deviation %.3g (bound %.3g, %.1f s)%s" % (
                name, deviation, bound, time.time() - began, "" if not problems else "  FAILED"))
            for p in problems:
                print("    " + p)
            failures += bool(problems)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
