"""mesh_check.py -- a script's surfaces measured two ways, for the tests
that mesh: the exact area of each plane surface from its loops' own
curves, and the mesh the real mesh generator makes of the script.

The exact area is the integral of (x dy - y dx) / 2 along each loop: a
line's chord term, a circular arc's chord term plus its segment, an
elliptic arc's term in closed form (the centre's cross term plus a b / 2
per radian of parameter), a Bezier piece's by Gauss-Legendre quadrature
of enough points to be exact for its polynomial. The script is read by
tools/geo2svg.py's reader, the mesh (gmsh -2 -format msh2) by the reader
below: each triangle's area, the line elements of each curve.

Python 3 standard library only, besides the mesh generator's binary.
"""

import math
import os
import re
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.environ.get("CADSCRIBE_SOURCE_DIR") or os.path.dirname(HERE)
sys.path.insert(0, os.path.join(SOURCE_DIR, "tools"))
sys.path.insert(0, HERE)
import geo2svg  # noqa: E402
from geo_regions import bezier, gauss_legendre  # noqa: E402

GMSH = "/usr/bin/gmsh"


def curve_area(kind, refs, points):
    """The integral of (x dy - y dx) / 2 along the curve, forwards."""
    pts = [points[r][:2] for r in refs]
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
        a, b, _, sweep = geo2svg.ellipse_arc(pts[0], pts[1], pts[2], pts[3])
        cx, cy = pts[1]
        return 0.5 * (cx * (y1 - y0) - cy * (x1 - x0)) + 0.5 * a * b * sweep
    if kind == "Bezier":
        nodes, weights = gauss_legendre(max(8, len(pts)))
        total = 0.0
        for t, w in zip(nodes, weights):
            (x, y), (dx, dy) = bezier(pts, t)
            total += w * 0.5 * (x * dy - y * dx)
        return total
    raise ValueError(f"no area for {kind}")


def read_script(path):
    """(points, curves by number, loops, surfaces) of a script."""
    with open(path, encoding="utf-8", errors="replace") as f:
        lines = f.read().splitlines()
    regions = {}
    points, curves = geo2svg.read_geo(lines, lambda message: None, regions)
    by_number = {number: (kind, refs) for kind, number, refs in curves}
    return points, by_number, regions["loops"], dict(regions["surfaces"])


def loop_area(loop, curves, points):
    total = 0.0
    for signed in loop:
        kind, refs = curves[abs(signed)]
        a = curve_area(kind, refs, points)
        total += a if signed > 0 else -a
    return total


def surface_areas(path):
    """Each plane surface's exact area: its outline's less its holes'."""
    points, curves, loops, surfaces = read_script(path)
    return {s: abs(loop_area(loops[ls[0]], curves, points))
            - sum(abs(loop_area(loops[h], curves, points)) for h in ls[1:])
            for s, ls in surfaces.items()}


class Mesh:
    """What gmsh -2 made of a script: its output, the seconds it took, each
    surface's triangles' total area, each curve's line elements."""

    def __init__(self, script, msh, timeout=600):
        started = time.monotonic()
        run = subprocess.run([GMSH, "-2", "-format", "msh2", "-o", msh, script],
                             capture_output=True, text=True, timeout=timeout)
        self.seconds = time.monotonic() - started
        self.output = run.stdout + run.stderr
        self.status = run.returncode
        self.errors = [l for l in self.output.splitlines() if "Error" in l]
        self.area, self.triangles, self.segments = {}, {}, {}
        if run.returncode == 0 and os.path.exists(msh):
            self._read(msh)

    def _read(self, msh):
        nodes = {}
        with open(msh) as f:
            lines = iter(f.read().splitlines())
        for line in lines:
            if line == "$Nodes":
                for _ in range(int(next(lines))):
                    n, x, y, _z = next(lines).split()
                    nodes[int(n)] = (float(x), float(y))
            elif line == "$Elements":
                for _ in range(int(next(lines))):
                    fields = [int(v) for v in next(lines).split()]
                    kind, ntags = fields[1], fields[2]
                    entity, vertices = fields[4], fields[3 + ntags:]
                    if kind == 1:
                        self.segments[entity] = self.segments.get(entity, 0) + 1
                    elif kind == 2:
                        (ax, ay), (bx, by), (cx, cy) = (nodes[v] for v in vertices)
                        area = abs((bx - ax) * (cy - ay) - (cx - ax) * (by - ay)) / 2
                        self.area[entity] = self.area.get(entity, 0.0) + area
                        self.triangles[entity] = self.triangles.get(entity, 0) + 1

    def total_area(self):
        return sum(self.area.values())

    def total_triangles(self):
        return sum(self.triangles.values())


def gmsh_available():
    return os.access(GMSH, os.X_OK)
