#!/usr/bin/env python3
"""test_crossings_cli.py -- the built binary on drawings whose curves cross,
touch and end on each other with ellipse and spline pieces among them.

Each drawing is written with Debian's python3-ezdxf and translated with
`--all --surfaces` (and `--all --surfaces=all`) at tol 0.001. The script is
read back as the mesh generator reads it (tests/script_regions.py): every loop
closes, outlines run counter-clockwise, holes clockwise, no curve twice in
a surface, and every surface's area from the script's own exact curves
(ellipse arcs and Bezier pieces included) must equal the area worked out
by hand to 1e-6 relative (a spline and a bow-tie polyline crossing
themselves among them); the slots overlapping a spline cut-out are held
against python3-shapely's noding and polygonizing of the densely sampled
curves. No run may print the note on crossings left unsplit.

With --mesh (the CTest test test_crossings_gmsh, label gmsh) every script
is also meshed by Debian's gmsh -2, which must end without an error.

Skipped (exit 77) when no binary is named (CADSCRIBE_BIN) or ezdxf is
missing; --mesh also when gmsh is missing.
"""

import math
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import script_regions  # noqa: E402

BINARY = os.environ.get("CADSCRIBE_BIN", "")
GMSH = os.environ.get("CADSCRIBE_GMSH", "/usr/bin/gmsh")
SKIP = 77
TOL = "0.001"
RELATIVE = 1e-6
ROOT3 = math.sqrt(3)

try:
    import ezdxf
except ImportError:
    ezdxf = None
try:
    from shapely.geometry import LineString, Polygon
    from shapely.ops import polygonize, unary_union
except ImportError:
    Polygon = None


def spline(msp, control, degree=None):
    """A clamped spline of one Bezier piece per span: control points given,
    knots 0 and 1 repeated (one piece) unless degree is smaller."""
    degree = degree or len(control) - 1
    inner = len(control) - degree - 1
    knots = [0.0] * (degree + 1) + [float(k + 1) for k in range(inner)] + [float(inner + 1)] * (degree + 1)
    s = msp.add_spline(degree=degree)
    s.control_points = [(x, y, 0) for x, y in control]
    s.knots = knots
    return s


def arch(msp, lift=0.0):
    """x = 3t, y = lift + 6t(1 - t): above y = lift + c it holds 3 w^3 / 2,
    w = sqrt(1 - 2c / 3), between t = (1 -+ w) / 2."""
    spline(msp, [(0, lift), (1, 2 + lift), (2, 2 + lift), (3, lift)])


def quartic_area(a, b):
    """162 |F(b) - F(a)|: the area between y = 54 t (1 - t)(t - 1/3)(t - 2/3),
    x = 3t, and y = 0 over [a, b] where y keeps its sign."""
    f = lambda t: -t ** 5 / 5 + t ** 4 / 2 - 11 * t ** 3 / 27 + t * t / 9
    return 162 * abs(f(b) - f(a))


def slot(msp, x0, x1, y, r):
    """A slot from x0 to x1 at height y, half-width r: two lines, two
    half circles."""
    msp.add_line((x0, y - r), (x1, y - r))
    msp.add_arc((x1, y), r, -90, 90)
    msp.add_line((x1, y + r), (x0, y + r))
    msp.add_arc((x0, y), r, 90, 270)


BLOB = [(30, 20), (55, 5), (80, 20), (85, 40), (60, 55), (35, 50), (20, 35), (30, 20)]


# (x0, x1, y, r) of the slots: three across the cut-out's edge, one apart.
SLOTS = [(10, 40, 45, 4), (45, 65, 13, 3), (50, 70, 51, 3), (8, 20, 8, 2)]


def slots_over_a_cutout(msp):
    """A plate, a closed cubic spline cut-out and the slots."""
    for a, b in (((0, 0), (100, 0)), ((100, 0), (100, 60)), ((100, 60), (0, 60)), ((0, 60), (0, 0))):
        msp.add_line(a, b)
    spline(msp, BLOB, degree=3)
    for s in SLOTS:
        slot(msp, *s)


def sampled_spline(control, degree, per_span=4000):
    """Points of the clamped uniform spline (de Boor), densely."""
    n = len(control)
    inner = n - degree - 1
    knots = [0.0] * (degree + 1) + [float(k + 1) for k in range(inner)] + [float(inner + 1)] * (degree + 1)
    top = knots[-1]
    points = []
    steps = per_span * (inner + 1)
    for i in range(steps + 1):
        t = top * i / steps
        k = min(max(j for j in range(degree, n) if knots[j] <= t), n - 1)
        d = [control[j + k - degree] for j in range(degree + 1)]
        for r in range(1, degree + 1):
            for j in range(degree, r - 1, -1):
                lo, hi = knots[j + k - degree], knots[j + 1 + k - r]
                a = 0.0 if hi == lo else (t - lo) / (hi - lo)
                d[j] = ((1 - a) * d[j - 1][0] + a * d[j][0], (1 - a) * d[j - 1][1] + a * d[j][1])
        points.append(d[degree])
    return points


def slot_ring(x0, x1, y, r, n=20000):
    pts = []
    for i in range(n + 1):
        a = -math.pi / 2 + math.pi * i / n
        pts.append((x1 + r * math.cos(a), y + r * math.sin(a)))
    for i in range(n + 1):
        a = math.pi / 2 + math.pi * i / n
        pts.append((x0 + r * math.cos(a), y + r * math.sin(a)))
    return pts


def slots_reference():
    """(holes, even-odd areas, every-face areas) of slots_over_a_cutout by
    shapely: the plate less the union of cut-out and slots, with a hole for
    each part of the union; the faces of the noded boundaries."""
    plate = Polygon([(0, 0), (100, 0), (100, 60), (0, 60)])
    cutout = Polygon(sampled_spline(BLOB, 3))
    slots = [Polygon(slot_ring(*s)) for s in SLOTS]
    union = unary_union([cutout] + slots)
    parts = len(getattr(union, "geoms", [union]))
    boundaries = unary_union([LineString(list(p.exterior.coords)) for p in [plate, cutout] + slots])
    faces = [f.area for f in polygonize(boundaries) if len(f.interiors) == 0]
    return parts, [plate.area - union.area], sorted(faces + [plate.area - union.area])


def cases():
    """(name, build(msp), mode options, surfaces, holes, areas or None)."""
    cap = 8 * (math.pi / 3 - ROOT3 / 4)
    segment = 6.25 * (math.acos(0.8) - 0.48)
    t = math.pi / 4
    px, py = 4 * math.cos(t), 2 * math.sin(t)
    outer, inner = quartic_area(0, 1 / 3), quartic_area(1 / 3, 2 / 3)
    table = [
        ("line_crossing_an_ellipse",
         lambda m: (m.add_ellipse((0, 0), (4, 0), 0.5), m.add_line((-6, 1), (6, 1))),
         "--surfaces", 2, 0, [cap, 8 * math.pi - cap]),
        ("line_crossing_a_bezier",
         lambda m: (arch(m), m.add_line((0, 0), (3, 0)), m.add_line((-1, 1), (4, 1))),
         "--surfaces", 2, 0, [1 / ROOT3, 3 - 1 / ROOT3]),
        ("two_beziers_crossing",
         lambda m: (arch(m), spline(m, [(0, 2), (1, 0), (2, 0), (3, 2)])),
         "--surfaces", 1, 0, [2 / ROOT3]),
        ("ellipse_tangent_to_a_line",
         lambda m: (m.add_ellipse((0, 0), (4, 0), 0.5), m.add_line((px + 4, py - 2), (px - 4, py + 2))),
         "--surfaces", 1, 0, [8 * math.pi]),
        ("bezier_ending_on_an_arc",
         lambda m: (m.add_circle((1.5, -2), 2.5), arch(m)),
         "--surfaces", 2, 0, [3 - segment, 6.25 * math.pi]),
        ("spline_closed_by_a_chord_it_crosses_twice",
         lambda m: (spline(m, [(0, 0), (0.75, 3), (1.5, -5), (2.25, 3), (3, 0)]), m.add_line((3, 0), (0, 0))),
         "--surfaces", 3, 0, [outer, outer, inner]),
        ("spline_crossing_itself",
         lambda m: spline(m, [(2.25, -1.875), (-0.75, 3.875), (-0.75, -3.875), (2.25, 1.875)]),
         "--surfaces", 1, 0, [8 / 15]),
        ("bow_tie_polyline",
         lambda m: m.add_lwpolyline([(0, 0), (4, 2), (4, 0), (0, 2)], close=True),
         "--surfaces", 2, 0, [2, 2]),
    ]
    every = [(name + "_every_face", build, "--surfaces=all", n, h, areas)
             for name, build, _, n, h, areas in table if name != "ellipse_tangent_to_a_line"]
    slots = []
    if Polygon is not None:
        parts, even_odd, faces = slots_reference()
        slots = [("slots_over_a_spline_cutout", slots_over_a_cutout, "--surfaces", 1, parts, even_odd),
                 ("slots_over_a_spline_cutout_every_face", slots_over_a_cutout, "--surfaces=all",
                  len(faces), parts, faces)]
    return table + every + slots


def translate(build, option, work, name):
    doc = ezdxf.new("R2010")
    build(doc.modelspace())
    drawing = os.path.join(work, name + ".dxf")
    script = os.path.join(work, name + ".geo")
    doc.saveas(drawing)
    done = subprocess.run([BINARY, "--all", option, "-o", script, drawing, TOL], capture_output=True,
                          text=True, timeout=60)
    return done, script


def mesh(script):
    """gmsh's first error on the script, or "" when it meshes."""
    done = subprocess.run([GMSH, "-2", "-format", "msh2", "-o", script[:-4] + ".msh", script],
                          capture_output=True, text=True, timeout=120)
    for line in (done.stdout + done.stderr).splitlines():
        if line.startswith("Error"):
            return line
    return "" if done.returncode == 0 else f"exit status {done.returncode}"


def main():
    meshing = "--mesh" in sys.argv[1:]
    if not BINARY or not os.path.exists(BINARY):
        print("test_crossings_cli: no binary (CADSCRIBE_BIN); skipped")
        return SKIP
    if ezdxf is None:
        print("test_crossings_cli: python3-ezdxf is not installed; skipped")
        return SKIP
    if meshing and not os.access(GMSH, os.X_OK):
        print(f"test_crossings_cli: no mesh generator at {GMSH}; skipped")
        return SKIP
    failures = []
    with tempfile.TemporaryDirectory(prefix="crossings_") as work:
        for name, build, option, surfaces, holes, areas in cases():
            done, script = translate(build, option, work, name)
            faults = []
            if done.returncode != 0:
                faults.append(f"exit status {done.returncode}: {done.stderr.strip()}")
            if "unsplit" in done.stderr:
                faults.append("note: " + done.stderr.strip().splitlines()[-1])
            if not faults:
                with open(script) as f:
                    s = script_regions.Script(f.read())
                faults += script_regions.structure_faults(s)
                got = sorted(s.surface_area(n) for n in s.surfaces)
                held = sum(len(loops) - 1 for loops in s.surfaces.values())
                if len(got) != surfaces or held != holes:
                    faults.append(f"{len(got)} surfaces, {held} holes; {surfaces}, {holes} expected")
                elif areas is not None:
                    for a, b in zip(got, sorted(areas)):
                        if abs(a - b) > RELATIVE * abs(b):
                            faults.append(f"area {a!r} where {b!r}")
                if meshing and not faults:
                    error = mesh(script)
                    if error:
                        faults.append("gmsh: " + error)
            print(f"{name} ({option}): {'ok' if not faults else '; '.join(faults)}")
            if faults:
                failures.append(name)
    if failures:
        print(f"{len(failures)} failed: {', '.join(failures)}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
