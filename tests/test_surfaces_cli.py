#!/usr/bin/env python3
"""test_surfaces_cli.py -- the built binary with --surfaces and --layers on
drawings whose regions are known.

Each script is read back as the mesh generator would: its points, lines,
circular arcs, loops and plane surfaces. Every loop must close (each curve
ends where the next starts, by point number), outlines run counter-clockwise
and holes clockwise, and every surface's area, from its loops' own curves
(the shoelace term of each chord plus the exact circular segment between
chord and arc), must equal the area worked out by hand to 1e-9 relative.
examples/plate.dxf (a bulge-polyline outline, bolt holes, a slot, an
opening with a boss and its bore, a partition line) is read with --all;
a drawing of lines that all cross each other must stop at --max-curves;
hostile layer names must come out harmless and unique. The picture in
docs/plate.svg must be the example's script as tools/geo2svg.py draws it.
Random overlapping circles and rectangles with --surfaces=all are checked
against Debian's python3-shapely (when installed): its polygonize of the
noded boundaries gives the faces, whose areas must be the surfaces'.

Skipped only when no binary is named (CADSCRIBE_BIN).
"""

import math
import os
import random
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.environ.get("CADSCRIBE_SOURCE_DIR") or os.path.dirname(HERE)
BINARY = os.environ.get("CADSCRIBE_BIN", "")
PLATE = os.path.join(SOURCE_DIR, "examples", "plate.dxf")
PICTURE = os.path.join(SOURCE_DIR, "docs", "plate.svg")
TOOL = os.path.join(SOURCE_DIR, "tools", "geo2svg.py")
GMSH = os.environ.get("CADSCRIBE_GMSH", "/usr/bin/gmsh")
PI = math.pi
# The whole-drawing reading and the classic one: drawings of LINE, ARC,
# CIRCLE and POINT entities must give the same regions either way.
READINGS = (["--all"], [])

sys.path.insert(0, HERE)
from script_regions import Script, structure_faults  # noqa: E402

def single(v):
    """v rounded to the nearest single-precision float."""
    return struct.unpack("f", struct.pack("f", v))[0]


def write_dxf(path, entities):
    """An ENTITIES-only drawing: entities are (kind, layer, [(code, value)])."""
    out = ["0", "SECTION", "2", "ENTITIES"]
    for kind, layer, pairs in entities:
        out += ["0", kind, "8", layer]
        for code, value in pairs:
            out += [str(code), str(value)]
    out += ["0", "ENDSEC", "0", "EOF"]
    with open(path, "w", newline="\n") as f:
        f.write("\n".join(out) + "\n")


def line(layer, x0, y0, x1, y1):
    return ("LINE", layer, [(10, x0), (20, y0), (30, 0), (11, x1), (21, y1), (31, 0)])


def circle(layer, x, y, r):
    return ("CIRCLE", layer, [(10, x), (20, y), (30, 0), (40, r)])


def arc(layer, x, y, r, a0, a1):
    return ("ARC", layer, [(10, x), (20, y), (30, 0), (40, r), (50, a0), (51, a1)])


def point(layer, x, y):
    return ("POINT", layer, [(10, x), (20, y), (30, 0)])


def rectangle(layer, x0, y0, x1, y1, rng):
    """Four LINEs in random order and direction."""
    corners = [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]
    edges = list(zip(corners, corners[1:] + corners[:1]))
    rng.shuffle(edges)
    return [line(layer, *(b + a if rng.random() < 0.5 else a + b)) for a, b in edges]


def known_drawings():
    """(name, entities, options, summary line, surface areas, embedded
    points) of drawings in the kinds both readings convert; coordinates
    are exact in single precision, so the classic reading's areas are
    exact too."""
    rng = random.Random(15)
    plate = rectangle("0", 0, 0, 8, 6, rng) + [circle("0", 2.5, 3, 1.5), circle("0", 2.5, 3, 0.5)]
    cases = [
        ("island", plate, [], "surfaces 2 (1 holes), 0 curves left open",
         [48 - 2.25 * PI, 0.25 * PI], 0),
        ("island_all", plate, ["--surfaces=all"], "surfaces 3 (2 holes), 0 curves left open",
         [48 - 2.25 * PI, 2 * PI, 0.25 * PI], 0),
        ("tee", rectangle("0", 0, 0, 4, 4, rng) + [line("0", 2, 0, 2, 4), point("0", 1, 1)], [],
         "surfaces 2 (0 holes), 0 curves left open", [8, 8], 1),
        ("cross", rectangle("0", 0, 0, 4, 4, rng) + [line("0", 0, 2, 4, 2), line("0", 2, 4, 2, 0)],
         [], "surfaces 4 (0 holes), 0 curves left open", [4, 4, 4, 4], 0),
        ("twice", rectangle("0", 0, 0, 4, 4, rng) + [line("0", 4, 4, 0, 4), line("0", 0, 0, 2, 0)],
         [], "surfaces 1 (0 holes), 0 curves left open", [16], 0),
        ("slot", [arc("0", 2, 0, 1, 90, 270), line("0", 2, -1, 6, -1), arc("0", 6, 0, 1, 270, 90),
                  line("0", 6, 1, 2, 1)], [], "surfaces 1 (0 holes), 0 curves left open",
         [8 + PI], 0),
        ("jitter", [line("0", 0, 0, 4, 0), line("0", 4, 0, 4, 4), line("0", 4, 4, 0, 4),
                    line("0", 0.0001, 4, 0, 0.0001)], [], "surfaces 1 (0 holes), 0 curves left open",
         [16], 0),
        ("gap", [line("0", 0, 0, 4, 0), line("0", 4, 0, 4, 4), line("0", 4, 4, 0, 4),
                 line("0", 0, 4, 0, 0.01)], [], "surfaces 0 (0 holes), 4 curves left open", [], 0),
    ]
    return cases


class SurfacesCli(unittest.TestCase):
    def setUp(self):
        if not BINARY:
            self.skipTest("no built binary (CADSCRIBE_BIN)")
        self.dir = tempfile.mkdtemp(prefix="surfaces-")
        self.addCleanup(shutil.rmtree, self.dir)

    def run_binary(self, args):
        return subprocess.run([BINARY, *args], cwd=self.dir, capture_output=True, text=True,
                              timeout=120)

    def translate(self, name, options, tol="0.001"):
        """(standard output lines, script) of a run that must succeed."""
        result = self.run_binary([*options, name, tol])
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        with open(os.path.join(self.dir, name.split(".")[0] + ".geo")) as f:
            return result.stdout.splitlines(), f.read()

    def check_surfaces(self, s, expected_areas):
        """Every loop closed and oriented, no curve twice in a surface, and the
        surfaces' areas (sorted) against expected_areas."""
        self.assertEqual(s.other, [], "every line of the script is a known statement")
        self.assertEqual(structure_faults(s), [])
        areas = [s.surface_area(number) for number in s.surfaces]
        areas.sort()
        expected_areas = sorted(expected_areas)
        self.assertEqual(len(areas), len(expected_areas), areas)
        for got, want in zip(areas, expected_areas):
            self.assertAlmostEqual(got, want, delta=1e-9 * want)

    def plate(self, options):
        shutil.copy(PLATE, self.dir)
        return self.translate("plate.dxf", ["--all", "--surfaces", *options])

    def test_plate_even_odd(self):
        out, script = self.plate([])
        self.assertEqual(len(out), 4, out)
        self.assertEqual(out[3], "surfaces 3 (7 holes), 0 curves left open")
        self.assertIn("\nlc = 3.2 ;\n", script, "1/50 of the 160 mm extent")
        s = Script(script)
        # left of the partition: two bolt holes and the slot; right: two
        # bolt holes and the opening; the boss with its bore.
        self.check_surfaces(s, [7600 + 50 * PI - 32 * PI - (420 + 49 * PI),
                                8000 + 50 * PI - 32 * PI - 576 * PI,
                                121 * PI - 16 * PI])

    def test_plate_every_face(self):
        out, script = self.plate(["--lc=2.5"])
        self.assertIn("\nlc = 2.5 ;\n", script)
        self.assertEqual(out[3], "surfaces 3 (7 holes), 0 curves left open")
        out, script = self.translate("plate.dxf", ["--all", "--surfaces=all"])
        self.assertEqual(out[3], "surfaces 10 (8 holes), 0 curves left open")
        self.check_surfaces(Script(script), [
            7180 - 31 * PI, 8000 - 558 * PI, 105 * PI,     # the plates and the boss
            16 * PI, 16 * PI, 16 * PI, 16 * PI,            # bolt holes
            420 + 49 * PI, 576 * PI - 121 * PI, 16 * PI])  # slot, opening round the boss, bore

    def test_plate_layers(self):
        out, script = self.plate(["--layers"])
        s = Script(script)
        curves = [c for kind, _, members in s.groups if kind == "Curve" for c in members]
        self.assertEqual(sorted(curves), sorted(s.curves), "every curve in one group")
        names = {name for kind, name, _ in s.groups if kind == "Curve"}
        self.assertEqual(names, {"OUTLINE", "HOLES", "PARTITION"})
        self.assertEqual([(name, members) for kind, name, members in s.groups if kind == "Surface"],
                         [("OUTLINE", sorted(s.surfaces))])

    def test_picture_in_docs_is_the_example(self):
        _, script = self.plate([])
        geo = os.path.join(self.dir, "plate.geo")
        drawn = subprocess.run([sys.executable, TOOL, geo], capture_output=True, text=True, timeout=60)
        self.assertEqual(drawn.returncode, 0, drawn.stderr)
        with open(PICTURE) as f:
            self.assertEqual(f.read(), drawn.stdout,
                             "docs/plate.svg is out of date: cadscribe --all --surfaces "
                             "examples/plate.dxf 0.001 && tools/geo2svg.py examples/plate.geo "
                             "-o docs/plate.svg")

    def test_layer_names_cannot_reach_the_script(self):
        names = ['A"B', "C\\D", "E*/F", 'System "x"', "A_B", "G/*H"]
        entities = []
        for i, name in enumerate(names):
            x = 10 * i
            entities += [line(name, x, 0, x + 5, 0), line(name, x + 5, 0, x + 5, 5),
                         line(name, x + 5, 5, x, 5), line(name, x, 5, x, 0)]
        write_dxf(os.path.join(self.dir, "names.dxf"), entities)
        for reading in READINGS:
            with self.subTest(reading=reading):
                out, script = self.translate("names.dxf", [*reading, "--surfaces", "--layers"])
                self.assertEqual(out[3], "surfaces 6 (0 holes), 0 curves left open")
                s = Script(script)
                self.assertEqual(s.other, [])
                written = [name for kind, name, _ in s.groups if kind == "Curve"]
                self.assertEqual(written, ["A_B", "C_D", "E__F", "System _x_", "A_B_2", "G__H"])
                for name in written:
                    self.assertNotRegex(name, r'["\\\x00-\x1f]|\*/|/\*')
                self.assertEqual(len(set(written)), len(written))

    def test_overlapping_circles_and_rectangles_against_shapely(self):
        try:
            from shapely.geometry import LineString, Point
            from shapely.ops import polygonize, unary_union
        except ImportError:
            self.skipTest("python3-shapely is not installed")
        for seed in range(1, 9):
            with self.subTest(seed=seed):
                rng = random.Random(seed)
                entities, rings = [], []
                for _ in range(7):
                    x, y, r = rng.uniform(0, 10), rng.uniform(0, 10), rng.uniform(0.7, 3)
                    entities.append(("CIRCLE", "0", [(10, repr(x)), (20, repr(y)), (30, 0), (40, repr(r))]))
                    rings.append(Point(x, y).buffer(r, resolution=1024).exterior)
                for _ in range(3):
                    x0, y0 = rng.uniform(-1, 9), rng.uniform(-1, 9)
                    x1, y1 = x0 + rng.uniform(1, 5), y0 + rng.uniform(1, 5)
                    corners = [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]
                    for a, b in zip(corners, corners[1:] + corners[:1]):
                        entities.append(line("0", repr(a[0]), repr(a[1]), repr(b[0]), repr(b[1])))
                    rings.append(LineString(corners + corners[:1]))
                write_dxf(os.path.join(self.dir, "mix.dxf"), entities)
                faces = sorted(face.area for face in polygonize(unary_union(rings)))
                for reading in READINGS:
                    _, script = self.translate("mix.dxf", [*reading, "--surfaces=all"], tol="1e-7")
                    s = Script(script)
                    areas = sorted(s.surface_area(number) for number in s.surfaces)
                    self.assertEqual(len(areas), len(faces), reading)
                    scale = sum(faces)
                    for got, want in zip(areas, faces):
                        # shapely's circles are 4096-gons: area short by ~4e-7
                        # relative; the classic reading's single precision by ~1e-7
                        self.assertAlmostEqual(got, want, delta=1e-5 * scale)

    def test_known_regions_in_both_readings(self):
        for name, entities, options, summary, areas, embedded in known_drawings():
            write_dxf(os.path.join(self.dir, name + ".dxf"), entities)
            for reading in READINGS:
                with self.subTest(drawing=name, reading=reading):
                    surfaces = options or ["--surfaces"]
                    out, script = self.translate(name + ".dxf", [*reading, *surfaces, "--layers"])
                    self.assertEqual(out[3], summary)
                    s = Script(script)
                    self.check_surfaces(s, areas)
                    self.assertEqual(len(re.findall(r"^Point \{\d+\} In Surface", script, re.M)),
                                     embedded)
                    grouped = [c for kind, _, m in s.groups if kind == "Curve" for c in m]
                    self.assertEqual(sorted(grouped), sorted(s.curves), "every curve in a group")
                    grouped = [c for kind, _, m in s.groups if kind == "Surface" for c in m]
                    self.assertEqual(sorted(grouped), sorted(s.surfaces), "every surface in a group")

    def test_classic_reading_keeps_its_numbers(self):
        """Without --all the points are the classic ones: single precision,
        rotated and moved as the default run does, written in their
        shortest round-trip text (which %g rounds to the default run's);
        a new point where lines cross takes the next number."""
        write_dxf(os.path.join(self.dir, "x.dxf"),
                  rectangle("0", 0, 0, 4, 4, random.Random(2)) +
                  [line("0", 0, 1, 4, 3), line("0", 1, 0, 3, 4)])
        result = self.run_binary(["x.dxf", "0.001", "30", "1", "2"])
        self.assertEqual(result.returncode, 0)
        with open(os.path.join(self.dir, "x.geo")) as f:
            plain = Script(f.read())
        result = self.run_binary(["--surfaces", "--lc=0.25", "x.dxf", "0.001", "30", "1", "2"])
        self.assertEqual(result.returncode, 0, result.stdout)
        with open(os.path.join(self.dir, "x.geo")) as f:
            script = f.read()
        s = Script(script)
        self.assertIn("\nlc = 0.25 ;\n", script)
        self.assertEqual(result.stdout.splitlines()[3], "surfaces 4 (0 holes), 0 curves left open")
        for number, xy in plain.points.items():
            self.assertEqual(tuple(float("%g" % single(v)) for v in s.points[number]), xy,
                             "the default run's points keep number and value")
        self.assertEqual(sorted(s.points), list(range(1, len(plain.points) + 2)),
                         "the crossing is the next point")
        x, y = s.points[len(plain.points) + 1]
        c, sn = math.cos(math.radians(30)), math.sin(math.radians(30))
        self.assertAlmostEqual(x, 2 * c - 2 * sn + 1, delta=1e-5)
        self.assertAlmostEqual(y, 2 * sn + 2 * c + 2, delta=1e-5)

    def test_classic_script_reads_back(self):
        """With --surfaces or --layers the classic reading writes a script
        that reads back as meant: no two points print alike, no two points
        of it lie within tol (whatever the point tree merged), no curve's
        points print alike, the surfaces' areas (from the script's curves,
        coordinates read as the floats they stand for) are the drawing's,
        and the mesh generator meshes it."""
        square = [line("0", 0, 0, 10, 0), line("0", 10, 0, 10, 10), line("0", 10, 10, 0, 10),
                  line("0", 0, 10, 0, 0)]
        cases = [
            # a quarter disc of radius 1000 cut 0.004 from its arc's end:
            # with %g the 0.004 arc piece's ends printed alike
            ("collapse", [arc("0", 1000, 1000, 1000, 0, 90), line("0", 1000, 1000, 2000, 1000),
                          line("0", 1000, 1000, 1000, 2000),
                          line("0", 1990, 1000.004, 2010, 1000.004)], "0.001",
             "surfaces 1 (0 holes), 2 curves left open", [PI * 1000 ** 2 / 4]),
            # two lines meeting at (5, 5) drawn 4e-6 apart, a short line
            # first that sends the point tree's search the other way
            ("tree", [line("0", 5.000002, 8, 5.000003, 9), line("0", 5, 5, 3, 2),
                      line("0", 5.000004, 5, 7, 2)] + square, "0.001",
             "surfaces 1 (0 holes), 3 curves left open", [100]),
            # a plate 0.015625 wide at x = 100000: its sides printed alike
            ("narrow", [line("0", 100000, 0, 100000.015625, 0),
                        line("0", 100000.015625, 0, 100000.015625, 10),
                        line("0", 100000.015625, 10, 100000, 10), line("0", 100000, 10, 100000, 0)],
             "0.001", "surfaces 1 (0 holes), 0 curves left open", [0.15625]),
            # tol 0: only equal ends are one point
            ("exact", square, "0", "surfaces 1 (0 holes), 0 curves left open", [100]),
            # 200 points crowded into one cell of the merge's table (16 tol
            # wide, centred on 20), 0.0015 apart and again 0.0004 to the
            # right of each: too many for the table, so they merge through
            # the point hash
            ("crowded", square + [point("0", 19.993 + 0.0015 * i + d, 19.993 + 0.0015 * j)
                                  for i in range(10) for j in range(10) for d in (0, 0.0004)],
             "0.001", "surfaces 1 (0 holes), 0 curves left open", [100]),
        ]
        regions = os.path.join(os.path.dirname(os.path.abspath(SOURCE_DIR)), "shared", "regions")
        for name, exact_area in (("classic_print_collapse", PI * 1000 ** 2 / 4),
                                 ("classic_tree_merge", 100)):
            if os.path.exists(os.path.join(regions, name + ".dxf")):
                shutil.copy(os.path.join(regions, name + ".dxf"), self.dir)
                cases.append((name, None, "0.001", None, [exact_area]))
        for name, entities, tol, summary, areas in cases:
            for options in (["--surfaces"], ["--surfaces", "--layers"], ["--layers"]):
                with self.subTest(drawing=name, options=options):
                    if entities is not None:
                        write_dxf(os.path.join(self.dir, name + ".dxf"), entities)
                    out, script = self.translate(name + ".dxf", options, tol)
                    s = Script(script)
                    self.check_reads_back(script, s, float(tol))
                    if "--surfaces" not in options:
                        continue
                    if summary is not None:
                        self.assertEqual(out[3], summary)
                    s.points = {k: (single(x), single(y)) for k, (x, y) in s.points.items()}
                    self.check_surfaces(s, areas)
                    self.check_meshes(name + ".geo")

    def test_open_end_report(self):
        """With --surfaces every open end (at most ten, nearest gaps first)
        and the tolerance that would close the near misses go to standard
        error, in either reading; a drawing that closes gives no line."""
        gaps = [line("0", 0, 0, 50, 0), line("0", 50.0011, 0, 100, 0),      # 0.0011
                line("0", 100, 0, 100, 50), line("0", 100, 50.002, 100, 100),  # 0.002
                line("0", 100, 100, 50, 100), line("0", 49.5, 100, 0, 100),    # 0.5
                line("0", 0, 100, 0, 0)]
        gap_lines = [
            "cadscribe: open end at (50, 0): 0.0011 from the end at (50.0011, 0)",
            "cadscribe: open end at (50.0011, 0): 0.0011 from the end at (50, 0)",
            "cadscribe: open end at (100, 50): 0.002 from the end at (100, 50.002)",
            "cadscribe: open end at (100, 50.002): 0.002 from the end at (100, 50)",
            "cadscribe: open end at (49.5, 100): 0.5 from the end at (50, 100)",
            "cadscribe: open end at (50, 100): 0.5 from the end at (49.5, 100)"]
        # in single precision 50.0011 is 50.0010986 and 50.002 is 50.0019989
        classic_gap_lines = [l.replace(": 0.0011 ", ": 0.00109863 ").replace(": 0.002 ", ": 0.0019989 ")
                             for l in gap_lines]
        far = ["cadscribe: open end at (200, 200): no other end within 1% of the drawing",
               "cadscribe: open end at (210, 200): no other end within 1% of the drawing"]
        # six lines cut by a gap of 0.0015, 10 apart: 24 open ends, ten shown
        cut = [e for k in range(6) for e in (line("0", 0, 10 * k, 5, 10 * k),
                                              line("0", 5.0015, 10 * k, 10, 10 * k))]
        cut_lines = [f"cadscribe: open end at ({x}, {y}): 0.0015 from the end at ({x2}, {y})"
                     for x, x2, ks in (("5", "5.0015", range(6)), ("5.0015", "5", range(4)))
                     for y in (10 * k for k in ks)]
        cases = [
            ("gaps", gaps, ["--all"], gap_lines +
             ["cadscribe: 6 open ends; a tolerance of 0.0021 would close 4 of them"]),
            ("gaps", gaps, [], classic_gap_lines +
             ["cadscribe: 6 open ends; a tolerance of 0.002 would close 4 of them"]),
            ("far", gaps + [line("0", 200, 200, 210, 200)], ["--all"], gap_lines + far +
             ["cadscribe: 8 open ends; a tolerance of 0.0021 would close 4 of them"]),
            ("lone", [line("0", 0, 0, 10, 0)], ["--all"],
             ["cadscribe: open end at (0, 0): no other end within 1% of the drawing",
              "cadscribe: open end at (10, 0): no other end within 1% of the drawing"]),
            ("cut", cut, ["--all"], cut_lines +
             ["cadscribe: 24 open ends; a tolerance of 0.0016 would close 12 of them"]),
            ("closed", gaps[:1] + [line("0", 50, 0, 100, 0)] + gaps[2:3] +
             [line("0", 100, 50, 100, 100), line("0", 100, 100, 0, 100)] + gaps[6:],
             ["--all"], []),
            ("closed", [circle("0", 0, 0, 1), arc("0", 5, 0, 1, 0, 180), line("0", 4, 0, 6, 0)],
             [], []),
        ]
        for name, entities, reading, lines in cases:
            for surfaces in (["--surfaces"], ["--surfaces=all", "--layers"]):
                with self.subTest(drawing=name, reading=reading, surfaces=surfaces):
                    write_dxf(os.path.join(self.dir, name + ".dxf"), entities)
                    result = self.run_binary([*reading, *surfaces, name + ".dxf", "0.001"])
                    self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                    self.assertEqual(result.stderr.splitlines(), lines)
                    self.assertRegex(result.stdout.splitlines()[3], r"^surfaces \d+ \(\d+ holes\), "
                                     r"\d+ curves left open$", "the summary's fourth line as before")
                    piped = self.run_binary([*reading, *surfaces, "-o", "-", name + ".dxf", "0.001"])
                    self.assertEqual(piped.stderr.splitlines()[4:], lines,
                                     "with -o - after the banner and the summary")
            with self.subTest(drawing=name, reading=reading, surfaces=None):
                for options in ([], ["--layers"]):
                    result = self.run_binary([*reading, *options, name + ".dxf", "0.001"])
                    self.assertEqual(result.stderr, "", "without --surfaces no report")

    def check_reads_back(self, script, s, tol):
        """No two point statements with the same coordinates' text, none
        within tol of another on every axis, and no curve with two of its
        points alike in text."""
        texts = {int(m[1]): m.group(2, 3, 4) for m in re.finditer(
            r"^Point \((\d+)\) = \{(\S+) \*u, (\S+) \*u, (\S+) \*u, lc(?:_\d+)?\} ;$", script, re.M)}
        self.assertEqual(len(set(texts.values())), len(texts), "two points print alike")
        by_x = sorted((float(x), float(y), k) for k, (x, y, _) in texts.items())
        for i, (x, y, k) in enumerate(by_x):
            for x2, y2, k2 in by_x[i + 1:]:
                if x2 - x >= tol:
                    break
                self.assertGreaterEqual(abs(y2 - y), tol, f"points {k} and {k2} within tol")
        for number, (kind, refs) in s.curves.items():
            self.assertEqual(len({texts[r] for r in refs}), len(refs),
                             f"{kind} ({number}): two of its points print alike")

    def check_meshes(self, geo):
        """gmsh -2 meshes the script without an error (when Debian's gmsh
        is installed)."""
        if not os.access(GMSH, os.X_OK):
            return
        done = subprocess.run([GMSH, "-2", "-format", "msh2", "-o", os.devnull, geo], cwd=self.dir,
                              capture_output=True, text=True, timeout=120)
        errors = [l for l in done.stdout.splitlines() + done.stderr.splitlines()
                  if l.startswith("Error")]
        self.assertEqual((done.returncode, errors), (0, []), f"{geo} does not mesh")

    def test_too_many_crossings_stop_the_run(self):
        # 60 lines tangent to a circle of radius 3, 400 long: every two
        # cross (no three at one point, no two closer than the tolerance).
        entities = []
        for i in range(60):
            a = PI * i / 60 + 0.01
            tx, ty = -3 * math.sin(a), 3 * math.cos(a)
            entities.append(line("0", tx - 200 * math.cos(a), ty - 200 * math.sin(a),
                                 tx + 200 * math.cos(a), ty + 200 * math.sin(a)))
        write_dxf(os.path.join(self.dir, "star.dxf"), entities)
        for reading in READINGS:
            with self.subTest(reading=reading):
                result = self.run_binary([*reading, "--surfaces", "--max-curves", "1000", "star.dxf",
                                          "0.001"])
                self.assertEqual(result.returncode, 1)
                self.assertIn("Drawing needs more than 1000 pieces to split its crossings "
                              "(see --max-curves)\n", result.stdout)
                self.assertFalse(os.path.exists(os.path.join(self.dir, "star.geo")), "no script left")
                piped = self.run_binary([*reading, "--surfaces", "--max-curves", "1000", "-o", "-",
                                         "star.dxf", "0.001"])
                self.assertEqual(piped.returncode, 1)
                self.assertEqual(piped.stdout, "", "with -o - the report goes to standard error")
                self.assertIn("Drawing needs more than 1000 pieces to split its crossings "
                              "(see --max-curves)\n", piped.stderr)
                out, script = self.translate("star.dxf", [*reading, "--surfaces"])
                s = Script(script)
                self.assertEqual(len(s.curves), 60 + 2 * 60 * 59 // 2,
                                 "every crossing splits both lines")


if __name__ == "__main__":
    unittest.main(verbosity=2)
