#!/usr/bin/env python3
"""test_shared_regions.py -- the drawings of ../shared/regions against the
regions an independent reading found in them (its expected.json: how many
surfaces and each one's area).

Every drawing is translated with --all --surfaces --layers at tol 0.001,
and the classic_ ones also with --surfaces --layers (the classic reading).
The script is read back as the mesh generator reads it (script_regions.py)
and must keep its rules: every loop closes and passes no point twice,
outlines run counter-clockwise and holes clockwise, no curve appears twice
among one surface's loops (a hole never shares a curve with its outline).
The surfaces' count must be the expected one and their areas, from the
script's exact curves and sorted, each within 0.5% of the expected; where
the reading is wrong by the README's rule, CORRECTIONS says how and why.

The surfaces, as polygons of their flattened loops, must be sound too
(Debian's python3-shapely, when installed): each valid, no two overlapping,
every hole inside its outline, every embedded curve and point inside its
surface, and no curve inside a surface that neither bounds it nor is
embedded in it (the mesh generator would leave it out) unless it lies
within tol of other curves (what is left of a near-duplicate). With --all
--surfaces=all (every bounded face a surface) only soundness is asked.

Skipped when ../shared/regions or the binary (CADSCRIBE_BIN) is absent.
"""

import json
import math
import os
import subprocess
import sys
import tempfile
import unittest
import warnings

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import script_regions  # noqa: E402

SOURCE_DIR = os.environ.get("CADSCRIBE_SOURCE_DIR") or os.path.dirname(HERE)
BINARY = os.environ.get("CADSCRIBE_BIN", "")
REGIONS = os.path.join(os.path.dirname(os.path.abspath(SOURCE_DIR)), "shared", "regions")
TOL = "0.001"
RELATIVE = 0.005
# Ends merged within tol moved by up to tol, and an arc bends off its
# circle near such an end: two curves that meet at an end may cross that
# close to it.
END_ZONE = 4 * float(TOL)

# Where the reading is wrong by the README's rule (a component is what its
# curves connect, and faces that share a curve are at the same depth): its
# polygonize drops bridges and dangling lines, so a loop joined to the faces
# around it only through a line, or at one point, became a component of its
# own, one level deeper. Each entry takes out the faces the reading counts
# that lie at odd depth and puts in those it misses, by area.
LENS = 2 * 1.25**2 * math.acos(0.5) - 0.625 * math.sqrt(4 * 1.25**2 - 1.25**2)
CORRECTIONS = {
    # The bottom-left threaded-hole symbol (circles of radius 1.7 and 3.25
    # quartered by centre lines) and the second section-line arrow (a
    # triangle of base 2 and height 5, halved): the symbol's centre line and
    # the arrow's line run on to cross the plate's centre line, which
    # crosses the plate's outline, so their faces are faces of the plate,
    # a hole of the sheet.
    "autodesk_mcad_2018_voron_build_plate.dxf": {
        "out": [math.pi * 1.7**2 / 4] * 4 + [math.pi * (3.25**2 - 1.7**2) / 4] * 4 + [2.5] * 2,
        "in": [],
    },
    # Each electron gun's lens (two circles of radius 1.25, centres 1.25
    # apart) meets the gun's outline where the circles cross, and each grid
    # (a trapezoid of inner side 5 and a 45-degree diagonal: 5 w + w^2 for
    # its width w) hangs on a lead line that crosses the tube's outline:
    # faces of the tube's component, at depth 0.
    "librecad_dxfrw0511_tube_crt.dxf": {
        "out": [],
        "in": [LENS] * 3 + [5 * w + w * w for w in (math.sqrt(0.5), math.sqrt(0.5), 0.7012896)],
    },
}

warnings.filterwarnings("ignore", message="STRtree will be changed")
try:
    from shapely.geometry import LineString, Point, Polygon
    from shapely.ops import unary_union
    from shapely.strtree import STRtree
except ImportError:  # the soundness checks need it
    Polygon = None


def expected_drawings():
    path = os.path.join(REGIONS, "expected.json")
    if not os.path.isfile(path):
        return {}
    with open(path) as f:
        return json.load(f)


def translate(path, options, workdir):
    """The script's text of a run that must succeed."""
    out = os.path.join(workdir, "out.geo")
    result = subprocess.run([BINARY, *options, "-o", out, path, TOL], capture_output=True,
                            text=True, timeout=600)
    if result.returncode != 0:
        raise AssertionError(f"{' '.join(options)} {path}: status {result.returncode}\n{result.stderr}")
    with open(out) as f:
        return f.read()


def right_areas(name, want):
    """The expected regions' areas, corrected where the reading is wrong."""
    areas = list(want["region_areas"])
    fix = CORRECTIONS.get(name, {"out": [], "in": []})
    for area in fix["out"]:
        nearest = min(areas, key=lambda a: abs(a - area))
        assert abs(nearest - area) <= RELATIVE * area, f"{name}: no region of area {area}"
        areas.remove(nearest)
    return sorted(areas + fix["in"])


def region_faults(s, wanted):
    """How the script's surfaces differ from the expected regions."""
    faults = script_regions.structure_faults(s)
    areas = sorted(s.surface_area(n) for n in s.surfaces)
    if len(areas) != len(wanted):
        faults.append(f"{len(areas)} surfaces, {len(wanted)} expected")
    else:
        for got, exp in zip(areas, wanted):
            if abs(got - exp) > RELATIVE * abs(exp):
                faults.append(f"area {got:.9g} where {exp:.9g} is expected")
    return faults


def soundness_faults(s, extent):
    """Where the surfaces, as polygons, overlap or hold what lies outside."""
    faults = []
    near = 1e-6 * extent
    polygons = {}
    for number, loops in sorted(s.surfaces.items()):
        shell = s.ring(loops[0])
        holes = [s.ring(k) for k in loops[1:]]
        poly = Polygon(shell, holes)
        if not poly.is_valid:
            # Curves that touch within tol (a line tangent to an arc) may
            # cross by less than tol: only a crossing that changes the
            # area is one.
            fixed = poly.buffer(0)
            if abs(fixed.area - poly.area) > near * extent:
                faults.append(f"surface {number} is no valid polygon")
            poly = fixed
        outline = Polygon(shell).buffer(0)
        for k, hole in zip(loops[1:], holes):
            outside = Polygon(hole).buffer(0).difference(outline).area
            if outside > near * extent:
                faults.append(f"hole {k} of surface {number} lies {outside:.3g} outside its outline")
        for c in s.embedded_curves.get(number, []):
            if not poly.buffer(near).contains(LineString(s.polyline(c))):
                faults.append(f"curve {c} embedded in surface {number} lies outside it")
        for q in s.embedded_points.get(number, []):
            if poly.distance(Point(s.points[q])) > near:
                faults.append(f"point {q} embedded in surface {number} lies outside it")
        polygons[number] = poly
    in_loops = {abs(c) for loop in s.loops.values() for c in loop}
    embedded = {c for curves in s.embedded_curves.values() for c in curves}
    left_out = sorted(set(s.curves) - in_loops - embedded)
    every = {c: LineString(s.polyline(c)) for c in s.curves}
    tree = STRtree(list(every.values()))
    curve_of = {id(line): c for c, line in every.items()}
    for c in left_out:
        line = every[c]
        middle = line.interpolate(0.5, normalized=True)
        for n, poly in polygons.items():
            if not (poly.contains(middle) and poly.exterior.distance(middle) > near
                    and all(hole.distance(middle) > near for hole in poly.interiors)):
                continue
            # pieces within tol of other curves (what is left of a
            # near-duplicate) may be left out
            others = [o for o in tree.query(line.buffer(float(TOL))) if curve_of[id(o)] != c]
            if not (others and unary_union(others).buffer(float(TOL)).contains(line)):
                faults.append(f"curve {c} lies inside surface {n}, neither bounding it nor embedded")
    faults += embedded_crossings(s, near)
    numbers = list(polygons)
    tree = STRtree([polygons[n] for n in numbers])
    index = {id(polygons[n]): n for n in numbers}
    for n in numbers:
        for other in tree.query(polygons[n]):
            m = index[id(other)]
            if m <= n:
                continue
            shared = polygons[n].intersection(other).area
            if shared > near * extent:
                faults.append(f"surfaces {n} and {m} overlap by {shared:.3g}")
    return faults


def embedded_crossings(s, near):
    """Embedded curves that cross each other or their surface's loops other
    than at their end points (the mesh generator cannot recover them)."""
    faults = []
    for number, curves in sorted(s.embedded_curves.items()):
        bounding = [abs(c) for k in s.surfaces[number] for c in s.loops[k]]
        lines = {c: LineString(s.polyline(c)) for c in set(curves) | set(bounding)}

        def cross(c, d, lines):
            meet = lines[c].intersection(lines[d])
            ends = [Point(s.points[q]) for q in s.ends(c) + s.ends(d)]
            points = [meet] if meet.geom_type == "Point" else list(getattr(meet, "geoms", [meet]))
            return any(min(p.distance(e) for e in ends) > END_ZONE for p in points if not p.is_empty)

        for i, c in enumerate(curves):
            for d in curves[i + 1:] + bounding:
                # two arcs close to each other near a shared end: their
                # chords may cross where the arcs do not, so a crossing is
                # looked at again with the curves flattened finer
                if cross(c, d, lines) and cross(c, d, {k: LineString(s.polyline(k, 4096)) for k in (c, d)}):
                    faults.append(f"curve {c} embedded in surface {number} crosses curve {d}")
    return faults


def extent_of(s):
    xs = [p[0] for p in s.points.values()] or [0]
    ys = [p[1] for p in s.points.values()] or [0]
    return max(max(xs) - min(xs), max(ys) - min(ys), 1e-300)


class SharedRegions(unittest.TestCase):
    def setUp(self):
        if not BINARY:
            self.skipTest("no built binary (CADSCRIBE_BIN)")
        self.drawings = expected_drawings()
        if not self.drawings:
            self.skipTest(f"{REGIONS} is absent")
        self.dir = tempfile.TemporaryDirectory(prefix="shared-regions-")
        self.addCleanup(self.dir.cleanup)

    def test_regions_as_expected(self):
        unexpected = []
        for name, want in sorted(self.drawings.items()):
            runs = [["--all", "--surfaces", "--layers"]]
            if name.startswith("classic_"):
                runs.append(["--surfaces", "--layers"])
            for options in runs:
                text = translate(os.path.join(REGIONS, name), options, self.dir.name)
                s = script_regions.Script(text)
                faults = region_faults(s, right_areas(name, want))
                if Polygon is not None:
                    faults += soundness_faults(s, extent_of(s))
                if faults:
                    unexpected.append(f"{' '.join(options)} {name}: " + "; ".join(faults[:5]))
        if unexpected:
            self.fail("\n".join(unexpected))

    def test_every_face_a_sound_surface(self):
        if Polygon is None:
            self.skipTest("python3-shapely is not installed")
        unexpected = []
        for name in sorted(self.drawings):
            text = translate(os.path.join(REGIONS, name), ["--all", "--surfaces=all"], self.dir.name)
            s = script_regions.Script(text)
            faults = script_regions.structure_faults(s) + soundness_faults(s, extent_of(s))
            if faults:
                unexpected.append(f"{name}: " + "; ".join(faults[:5]))
        if unexpected:
            self.fail("\n".join(unexpected))


if __name__ == "__main__":
    unittest.main(verbosity=2)
