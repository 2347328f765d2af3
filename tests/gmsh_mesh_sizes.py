#!/usr/bin/env python3
"""gmsh_mesh_sizes.py -- the sizes --surfaces gives the points, judged by
the mesh the real mesh generator makes (Debian's gmsh -2 -format msh2).

- A plate 200 x 120 (lc 4) with holes of radius 4.5, 1.2 and 0.3 and a
  slot 0.8 wide, in both readings: it meshes without an error, each
  hole's boundary gets at least 24 segments, the mesh's area is within 1%
  of the script's own surface area (from its exact curves, mesh_check.py),
  and the mesh has at most 3 times the elements of the same plate with
  only the large hole (the sizes grade out instead of making the whole
  plate fine); tools/msh2svg.py draws each of its triangles and segments.
- Every drawing of ../shared/dxf and ../shared/regions (beside the
  repository) that has surfaces with --all --surfaces: no mesh error and
  the mesh's area within 2% of the script's surface area; gmsh's time for
  each is printed. The drawings gmsh_mesh_drawings.py lists as heavy or
  known to fail in its mode A are left out (and named).
- Thin rings: concentric circles 0.01 apart in a large plate mesh in every
  surfaces mode with no segment sagging by more than half the gap (no two
  rings' segments cross).
- Units: a drawing in inches ($INSUNITS 1) converted with --units=m
  meshes to its area in square inches times 0.00064516.

Skipped (exit 77) without the binary (CADSCRIBE_BIN) or the mesh
generator, and in sanitized builds.
"""

import concurrent.futures
import math
import os
import re
import sys
import tempfile
import subprocess
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import gmsh_mesh_drawings  # noqa: E402
import mesh_check  # noqa: E402

BINARY = os.environ.get("CADSCRIBE_BIN", "")
MSH2SVG = os.path.join(mesh_check.SOURCE_DIR, "tools", "msh2svg.py")
SHARED = gmsh_mesh_drawings.SHARED
SKIP = 77


def dxf(entities, header=()):
    """A drawing of a HEADER (name, code, value) and ENTITIES (kind, layer, pairs)."""
    out = []
    if header:
        out += ["0", "SECTION", "2", "HEADER"]
        for name, code, value in header:
            out += ["9", name, str(code), str(value)]
        out += ["0", "ENDSEC"]
    out += ["0", "SECTION", "2", "ENTITIES"]
    for kind, layer, pairs in entities:
        out += ["0", kind, "8", layer]
        for code, value in pairs:
            out += [str(code), repr(value) if isinstance(value, float) else str(value)]
    out += ["0", "ENDSEC", "0", "EOF"]
    return "\n".join(out) + "\n"


def line(x0, y0, x1, y1):
    return ("LINE", "0", [(10, x0), (20, y0), (30, 0.0), (11, x1), (21, y1), (31, 0.0)])


def circle(x, y, r):
    return ("CIRCLE", "0", [(10, x), (20, y), (30, 0.0), (40, r)])


def arc(x, y, r, a0, a1):
    return ("ARC", "0", [(10, x), (20, y), (30, 0.0), (40, r), (50, a0), (51, a1)])


def rectangle(x0, y0, x1, y1):
    return [line(x0, y0, x1, y0), line(x1, y0, x1, y1), line(x1, y1, x0, y1), line(x0, y1, x0, y0)]


def slot(x, y, length, width):
    """A slot along x: two lines and two half circles."""
    r, h = width / 2, length / 2
    return [line(x - h, y - r, x + h, y - r), arc(x + h, y, r, -90.0, 90.0),
            line(x + h, y + r, x - h, y + r), arc(x - h, y, r, 90.0, 270.0)]


def plate(small):
    entities = rectangle(0.0, 0.0, 200.0, 120.0) + [circle(40.0, 60.0, 4.5)]
    if small:
        entities += [circle(80.0, 60.0, 1.2), circle(120.0, 60.0, 0.3)]
        entities += slot(160.0, 60.0, 10.0, 0.8)
    return dxf(entities)


def translate(work, name, text, options):
    path = os.path.join(work, name + ".dxf")
    with open(path, "w") as f:
        f.write(text)
    script = os.path.join(work, name + ".geo")
    run = subprocess.run([BINARY, *options, "-o", script, path, "0.001"], capture_output=True, text=True)
    return run, script


class Plate(unittest.TestCase):
    def test_small_features_resolved_and_graded(self):
        for reading in (["--all"], []):
            with self.subTest(reading=reading), tempfile.TemporaryDirectory() as work:
                meshes = {}
                for small in (True, False):
                    name = "holes" if small else "one_hole"
                    run, script = translate(work, name, plate(small), reading + ["--surfaces"])
                    self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
                    mesh = mesh_check.Mesh(script, os.path.join(work, name + ".msh"))
                    print(f"{' '.join(reading) or 'classic'} {name}: {mesh.total_triangles()} "
                          f"triangles in {mesh.seconds:.2f} s")
                    self.assertEqual(mesh.status, 0, mesh.output[-2000:])
                    self.assertEqual(mesh.errors, [])
                    exact = sum(mesh_check.surface_areas(script).values())
                    self.assertLess(abs(mesh.total_area() - exact), 0.01 * exact)
                    meshes[small] = (mesh, script)
                mesh, script = meshes[True]
                _, curves, loops, surfaces = mesh_check.read_script(script)
                (holes,) = [ls[1:] for ls in surfaces.values()]
                self.assertEqual(len(holes), 4)
                for hole in holes:
                    segments = sum(mesh.segments.get(abs(c), 0) for c in loops[hole])
                    self.assertGreaterEqual(segments, 24, f"loop {hole}: {loops[hole]}")
                self.assertLessEqual(mesh.total_triangles(), 3 * meshes[False][0].total_triangles())
                # tools/msh2svg.py draws every triangle and every segment
                drawn = subprocess.run([sys.executable, MSH2SVG, os.path.join(work, "holes.msh")],
                                       capture_output=True, text=True, check=True).stdout
                faces, curves = re.findall(r'<path d="([^"]*)"', drawn)
                self.assertEqual(faces.count("Z"), mesh.total_triangles())
                self.assertEqual(curves.count("M"), sum(mesh.segments.values()))


def segment_sags(mesh, centre):
    """For every line element of the mesh: the distance of its first end
    from centre, and how far its midpoint lies inside the circle about
    centre through that end."""
    sags = []
    for (ax, ay), (bx, by) in mesh.lines:
        r = math.hypot(ax - centre[0], ay - centre[1])
        mid = math.hypot((ax + bx) / 2 - centre[0], (ay + by) / 2 - centre[1])
        sags.append((r, r - mid))
    return sags


class ThinRings(unittest.TestCase):
    def test_rings_a_hundredth_apart_mesh_without_crossing_segments(self):
        """Twenty circles of radius 10 to 10.19, 0.01 apart, in a plate of
        200 (lc 4): every segment sags by at most half the gap, so that no
        two rings' segments cross (the mesh generator reports none to mend),
        in every surfaces mode; the mesh's area is the script's."""
        text = dxf(rectangle(-100.0, -100.0, 100.0, 100.0) +
                   [circle(0.0, 0.0, 10.0 + 0.01 * k) for k in range(20)])
        for options in (["--all", "--surfaces"], ["--all", "--surfaces=all"], ["--surfaces"]):
            with self.subTest(options=options), tempfile.TemporaryDirectory() as work:
                run, script = translate(work, "rings", text, options)
                self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
                msh = os.path.join(work, "rings.msh")
                mesh = mesh_check.Mesh(script, msh)
                self.assertEqual(mesh.status, 0, mesh.output[-2000:])
                self.assertEqual(mesh.errors, [])
                self.assertNotIn("intersections in the 1D mesh", mesh.output)
                exact = sum(mesh_check.surface_areas(script).values())
                self.assertLess(abs(mesh.total_area() - exact), 0.01 * exact)
                ring_sags = [s for r, s in segment_sags(mesh, (0.0, 0.0)) if 9.99 < r < 10.2]
                self.assertGreater(len(ring_sags), 20 * 24)
                self.assertLessEqual(max(ring_sags), 0.005 + 1e-9)


def shared_drawings():
    names = []
    for folder in ("dxf", "regions"):
        root = os.path.join(SHARED, folder)
        if os.path.isdir(root):
            names += sorted(os.path.join(folder, n) for n in os.listdir(root) if n.lower().endswith(".dxf"))
    return names


def mesh_shared(name, work):
    """(name, outcome, text) for one shared drawing."""
    base = os.path.join(work, os.path.basename(name)[:-4])
    run = subprocess.run([BINARY, "--all", "--surfaces", "-o", base + ".geo", os.path.join(SHARED, name),
                          "0.001"], capture_output=True, text=True, timeout=300)
    if run.returncode != 0:
        return name, "refused", run.stdout.splitlines()[-1:]
    exact = mesh_check.surface_areas(base + ".geo")
    if not exact:
        return name, "none", ""
    mesh = mesh_check.Mesh(base + ".geo", base + ".msh", timeout=300)
    total = sum(exact.values())
    off = (mesh.total_area() - total) / total
    text = f"{mesh.seconds:6.2f} s, {mesh.total_triangles()} triangles, area {off:+.3%}"
    if mesh.status != 0 or mesh.errors:
        return name, "error", f"{text}: {(mesh.errors or [mesh.output[-300:]])[0]}"
    return name, ("ok" if abs(off) <= 0.02 else "area"), text


class SharedDrawings(unittest.TestCase):
    def test_mesh_area_within_two_percent(self):
        names = shared_drawings()
        if not names:
            self.skipTest(f"{SHARED} is missing")
        left_out = {n: why for (n, mode), why in {**gmsh_mesh_drawings.KNOWN_FAILURES,
                                                 **gmsh_mesh_drawings.HEAVY}.items() if mode == "A"}
        for n in names:
            if n in left_out:
                print(f"left out: {n}: {left_out[n]}")
        jobs = min(4, os.cpu_count() or 1)
        with tempfile.TemporaryDirectory() as work, \
                concurrent.futures.ThreadPoolExecutor(jobs) as pool:
            results = list(pool.map(lambda n: mesh_shared(n, work), [n for n in names if n not in left_out]))
        bad = []
        for name, outcome, text in results:
            if outcome in ("ok", "area", "error"):
                print(f"{name}: {text}")
            if outcome in ("area", "error"):
                bad.append(f"{name}: {outcome}: {text}")
        self.assertEqual(bad, [])


class Units(unittest.TestCase):
    def test_inches_to_metres(self):
        text = dxf(rectangle(0.0, 0.0, 10.0, 5.0) + [circle(3.0, 2.5, 1.0)], header=[("$INSUNITS", 70, 1)])
        square_inches = 50 - math.pi
        with tempfile.TemporaryDirectory() as work:
            run, script = translate(work, "inches", text, ["--all", "--surfaces", "--units=m"])
            self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
            self.assertIn("units: inches to metres (u = 0.0254)\n", run.stdout)
            mesh = mesh_check.Mesh(script, os.path.join(work, "inches.msh"))
            self.assertEqual(mesh.errors, [])
            self.assertAlmostEqual(mesh.total_area() / (square_inches * 0.00064516), 1, delta=0.01)


if __name__ == "__main__":
    if not BINARY or not os.path.exists(BINARY):
        print("gmsh_mesh_sizes: no binary (CADSCRIBE_BIN); skipped")
        sys.exit(SKIP)
    if not mesh_check.gmsh_available():
        print(f"gmsh_mesh_sizes: no mesh generator at {mesh_check.GMSH}; skipped")
        sys.exit(SKIP)
    if os.environ.get("CADSCRIBE_SANITIZED") == "1":
        print("gmsh_mesh_sizes: sanitized build; skipped")
        sys.exit(SKIP)
    unittest.main(verbosity=2)
