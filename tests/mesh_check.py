"""mesh_check.py -- a script's surfaces measured two ways, for the tests
that mesh: the exact area of each plane surface from its loops' own
curves, and the mesh the real mesh generator makes of the script.

The exact area is the integral of (x dy - y dx) / 2 along each loop: a
line's chord term, a circular arc's chord term plus its segment, an
elliptic arc's term in closed form (the centre's cross term plus a b / 2
per radian of parameter), a Bezier piece's by Gauss-Legendre quadrature
of enough points to be exact for its polynomial (tests/script_regions.py
reads the script and works them out). The mesh (gmsh -2 -format msh2) is
read by the reader below: each triangle's area, the line elements of each
curve.

Python 3 standard library only, besides the mesh generator's binary.
"""

import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.environ.get("CADSCRIBE_SOURCE_DIR") or os.path.dirname(HERE)
sys.path.insert(0, HERE)
import script_regions  # noqa: E402

GMSH = "/usr/bin/gmsh"


def read_script(path):
    """(points, curves, loops, surfaces) of a script, as script_regions
    reads them."""
    with open(path, encoding="utf-8", errors="replace") as f:
        s = script_regions.Script(f.read())
    return s.points, s.curves, s.loops, s.surfaces


def surface_areas(path):
    """Each plane surface's exact area: its outline's less its holes'."""
    with open(path, encoding="utf-8", errors="replace") as f:
        s = script_regions.Script(f.read())
    return {n: abs(s.loop_area(loops[0])) - sum(abs(s.loop_area(h)) for h in loops[1:])
            for n, loops in s.surfaces.items()}


class Mesh:
    """What gmsh -2 made of a script: its output, the seconds it took, each
    surface's triangles' total area, each curve's count of line elements,
    and every line element's two ends."""

    def __init__(self, script, msh, timeout=600):
        started = time.monotonic()
        run = subprocess.run([GMSH, "-2", "-format", "msh2", "-o", msh, script],
                             capture_output=True, text=True, timeout=timeout)
        self.seconds = time.monotonic() - started
        self.output = run.stdout + run.stderr
        self.status = run.returncode
        self.errors = [l for l in self.output.splitlines() if "Error" in l]
        self.area, self.triangles, self.segments, self.lines = {}, {}, {}, []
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
                        self.lines.append(tuple(nodes[v] for v in vertices))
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
