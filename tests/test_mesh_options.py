#!/usr/bin/env python3
"""test_mesh_options.py -- the built binary's mesh sizes, units and layer
selection, read back from the scripts it writes (no mesh generator; the
meshing is gmsh_mesh_sizes.py's).

- The extent that sets lc is the geometry's as drawn: one circle of radius
  1.5 gives 3 / 50, an inserted and scaled block circle its placed radius.
- Sizes, against hand-worked values: a point on a circular arc at most
  r pi / 12 (and more than half of it), an ellipse by its radius of
  curvature at the point (b^2 / a at the end of the major axis), the ends
  of a curve shorter than lc at most its length, centres lc; --lc-min a
  floor, --lc-layer a cap on its layers, --lc-uniform lc everywhere.
- Layers: a part, a frame and a title block on their own layers (and, with
  --all, a title block inserted whose entities on layer 0 follow the
  insert's layer); --skip-layer and --layer leave the part's surface alone,
  the note counts what was passed over and names a glob matching nothing.
- Units: $INSUNITS, the $MEASUREMENT fallback, --from-units over both, the
  factor's text, lc written in the drawing's units, and the drawing that
  gives no unit.
- Bad option values: status 1, one line naming the option, the usage line,
  no script. Globs and layer names with quotes, "*/" and control bytes stay
  out of the script and print harmless.

Skipped only when no binary is named (CADSCRIBE_BIN).
"""

import math
import os
import re
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import mesh_check  # noqa: E402

BINARY = os.environ.get("CADSCRIBE_BIN", "")
READINGS = (["--all"], [])
USAGE = "Usage: {} infile[.dxf] tol [rot] [xtrans] [ytrans]\n"

POINT = re.compile(r"^Point \((\d+)\) = \{(\S+) \*u, (\S+) \*u, (\S+) \*u, (lc(?:_\d+)?)\} ;$", re.M)
LEVEL = re.compile(r"^(lc_\d+) = lc / (\d+) ;$", re.M)
LC = re.compile(r"^lc = (\S+)( \*u)? ;$", re.M)


def pairs(kind, layer, values):
    return [("0", kind), ("8", layer)] + [(str(c), repr(v) if isinstance(v, float) else str(v))
                                          for c, v in values]


def line(x0, y0, x1, y1, layer="0"):
    return pairs("LINE", layer, [(10, x0), (20, y0), (30, 0.0), (11, x1), (21, y1), (31, 0.0)])


def circle(x, y, r, layer="0"):
    return pairs("CIRCLE", layer, [(10, x), (20, y), (30, 0.0), (40, r)])


def ellipse(x, y, a, ratio, layer="0"):
    return pairs("ELLIPSE", layer, [(10, x), (20, y), (30, 0.0), (11, a), (21, 0.0), (31, 0.0),
                                    (40, ratio), (41, 0.0), (42, 2 * math.pi)])


def rectangle(x0, y0, x1, y1, layer="0"):
    return (line(x0, y0, x1, y0, layer) + line(x1, y0, x1, y1, layer) + line(x1, y1, x0, y1, layer)
            + line(x0, y1, x0, y0, layer))


def insert(block, x, y, scale, layer):
    return pairs("INSERT", layer, [(2, block), (10, x), (20, y), (30, 0.0), (41, scale), (42, scale),
                                   (43, scale)])


def drawing(entities, header=(), blocks=()):
    """header: (variable, code, value); blocks: (name, entity pairs)."""
    out = []
    if header:
        out += [("0", "SECTION"), ("2", "HEADER")]
        for name, code, value in header:
            out += [("9", name), (str(code), str(value))]
        out += [("0", "ENDSEC")]
    if blocks:
        out += [("0", "SECTION"), ("2", "BLOCKS")]
        for name, body in blocks:
            out += [("0", "BLOCK"), ("8", "0"), ("2", name), ("70", "0"), ("10", "0.0"), ("20", "0.0"),
                    ("30", "0.0")] + body + [("0", "ENDBLK")]
        out += [("0", "ENDSEC")]
    out += [("0", "SECTION"), ("2", "ENTITIES")] + entities + [("0", "ENDSEC"), ("0", "EOF")]
    return "".join(f"{c}\n{v}\n" for c, v in out)


class Run:
    """One run in a fresh directory: status, output, error and the script."""

    def __init__(self, text, options, tol="0.001"):
        with tempfile.TemporaryDirectory() as work:
            path = os.path.join(work, "d.dxf")
            with open(path, "w") as f:
                f.write(text)
            done = subprocess.run([BINARY, *options, path, tol], capture_output=True, text=True)
            self.status, self.out, self.err = done.returncode, done.stdout, done.stderr
            self.script = None
            if os.path.exists(os.path.join(work, "d.geo")):
                with open(os.path.join(work, "d.geo")) as f:
                    self.script = f.read()
                self.areas = mesh_check.surface_areas(os.path.join(work, "d.geo"))

    def lc(self):
        return float(LC.search(self.script).group(1))

    def sizes(self):
        """Each point's (x, y) and size, by number."""
        lc = self.lc()
        levels = {name: lc / int(d) for name, d in LEVEL.findall(self.script)}
        levels["lc"] = lc
        return {int(m[1]): ((float(m[2]), float(m[3])), levels[m[5]]) for m in POINT.finditer(self.script)}

    def size_at(self, x, y):
        (found,) = [s for (px, py), s in self.sizes().values() if abs(px - x) < 1e-9 and abs(py - y) < 1e-9]
        return found


@unittest.skipUnless(BINARY, "no binary (CADSCRIBE_BIN)")
class Extent(unittest.TestCase):
    def test_circle_extent_includes_its_radius(self):
        for reading in READINGS:
            with self.subTest(reading=reading):
                run = Run(drawing(circle(0.0, 0.0, 1.5)), reading + ["--surfaces"])
                self.assertEqual(run.status, 0, run.err)
                self.assertIn("\nlc = 0.06 ;\n", run.script)

    def test_inserted_block_extent_as_placed(self):
        # a block circle of radius 1 placed at (10, 0), scaled 3, and a line
        # from the origin: x from 0 to 13, y from -3 to 3
        text = drawing(line(0.0, 0.0, 1.0, 0.0) + insert("C", 10.0, 0.0, 3.0, "0"),
                       blocks=[("C", circle(0.0, 0.0, 1.0))])
        run = Run(text, ["--all", "--surfaces"])
        self.assertEqual(run.status, 0, run.err)
        self.assertIn("\nlc = 0.26 ;\n", run.script)


@unittest.skipUnless(BINARY, "no binary (CADSCRIBE_BIN)")
class Sizes(unittest.TestCase):
    def test_arcs_short_curves_and_centres(self):
        # plate 200 x 120 (lc 4), a hole of radius 4.5 and a short edge: a
        # chamfer of 0.5 at the top right corner
        text = drawing(line(0.0, 0.0, 200.0, 0.0) + line(200.0, 0.0, 200.0, 119.5)
                       + line(200.0, 119.5, 199.5, 120.0) + line(199.5, 120.0, 0.0, 120.0)
                       + line(0.0, 120.0, 0.0, 0.0) + circle(40.0, 60.0, 4.5))
        for reading in READINGS:
            with self.subTest(reading=reading):
                run = Run(text, reading + ["--surfaces"])
                self.assertEqual(run.status, 0, run.err)
                self.assertEqual(run.lc(), 4)
                need = 4.5 * math.pi / 12
                for x, y in ((44.5, 60.0), (40.0, 64.5), (35.5, 60.0), (40.0, 55.5)):
                    self.assertLessEqual(run.size_at(x, y), need)
                    self.assertGreater(run.size_at(x, y), need / 2)
                self.assertEqual(run.size_at(40.0, 60.0), 4)  # the centre
                chamfer = math.hypot(0.5, 0.5)
                for x, y in ((200.0, 119.5), (199.5, 120.0)):
                    self.assertLessEqual(run.size_at(x, y), chamfer)
                    self.assertGreater(run.size_at(x, y), chamfer / 2)
                self.assertEqual(run.size_at(0.0, 0.0), 4)
                self.assertIn("\nBackground Field = ", run.script)
                self.assertNotIn("MeshSizeFromCurvature", run.script)

    def test_ellipse_by_its_radius_of_curvature(self):
        # a = 10, b = 2: radius of curvature b^2/a = 0.4 at (+-10, 0),
        # a^2/b = 50 at (0, +-2), beyond lc (extent 20, lc 0.4)
        run = Run(drawing(ellipse(0.0, 0.0, 10.0, 0.2)), ["--all", "--surfaces"])
        self.assertEqual(run.status, 0, run.err)
        self.assertEqual(run.lc(), 0.4)
        need = 0.4 * math.pi / 12
        for x in (10.0, -10.0):
            self.assertLessEqual(run.size_at(x, 0.0), need)
            self.assertGreater(run.size_at(x, 0.0), need / 2)
        for y in (2.0, -2.0):
            self.assertEqual(run.size_at(0.0, y), 0.4)

    def test_lc_min_is_a_floor(self):
        # a chamfer of 1e-4 in a square of 100 (lc 2)
        text = drawing(line(0.0, 0.0, 100.0, 0.0) + line(100.0, 0.0, 100.0, 99.9999)
                       + line(100.0, 99.9999, 99.9999, 100.0) + line(99.9999, 100.0, 0.0, 100.0)
                       + line(0.0, 100.0, 0.0, 0.0))
        for options, floor in ((["--lc-min=0.05"], 0.05), ([], 2 / 1000)):
            with self.subTest(options=options):
                run = Run(text, ["--all", "--surfaces"] + options, tol="1e-6")
                self.assertEqual(run.status, 0, run.err)
                size = run.size_at(100.0, 99.9999)
                self.assertGreaterEqual(size, floor)
                self.assertLess(size, 2 * floor)

    def test_lc_layer_caps_its_layers(self):
        text = drawing(rectangle(0.0, 0.0, 50.0, 50.0, "Holes A") + rectangle(60.0, 0.0, 100.0, 50.0, "B"))
        for reading in READINGS:
            for surfaces in (["--surfaces"], []):
                with self.subTest(reading=reading, surfaces=surfaces):
                    run = Run(text, reading + surfaces + ["--lc=2", "--lc-layer=holes*=0.5",
                                                          "--lc-layer=B=3", "--lc-layer=nothing=1"])
                    self.assertEqual(run.status, 0, run.err)
                    self.assertEqual(run.err, "cadscribe: no layer matches --lc-layer=nothing\n")
                    for (x, y), size in run.sizes().values():
                        self.assertEqual(size, 0.5 if x <= 50 else 2, (x, y))

    def test_lc_uniform(self):
        text = drawing(rectangle(0.0, 0.0, 200.0, 120.0) + circle(40.0, 60.0, 1.0))
        for reading in READINGS:
            with self.subTest(reading=reading):
                uniform = Run(text, reading + ["--surfaces", "--lc-uniform"])
                graded = Run(text, reading + ["--surfaces"])
                self.assertEqual(uniform.lc(), graded.lc())
                self.assertEqual({s for _, s in uniform.sizes().values()}, {uniform.lc()})
                self.assertNotIn("Field", uniform.script)
                strip = lambda s: re.sub(r"lc_\d+\}", "lc}", s.split("\nlc = ")[1].split("Mesh.")[0])
                self.assertEqual(strip(uniform.script), re.sub(r"\nlc_\d+ = .*", "", strip(graded.script)))


TITLE_AND_FRAME = (rectangle(10.0, 10.0, 110.0, 70.0, "PART") + circle(40.0, 40.0, 5.0, "PART")
                   + rectangle(0.0, 0.0, 297.0, 210.0, "FRAME")
                   + rectangle(200.0, 0.0, 297.0, 40.0, "TITLE_BLOCK") + line(200.0, 20.0, 297.0, 20.0, "TITLE_BLOCK")
                   + rectangle(150.0, 0.0, 200.0, 20.0, "title-2")
                   + pairs("TEXT", "TITLE_BLOCK", [(10, 210.0), (20, 5.0), (30, 0.0), (40, 3.0), (1, "A")]))
PART_AREA = 100 * 60 - math.pi * 25


@unittest.skipUnless(BINARY, "no binary (CADSCRIBE_BIN)")
class Layers(unittest.TestCase):
    def test_title_block_and_frame_left_out(self):
        for reading in READINGS:
            for options in (["--skip-layer=TITLE*", "--skip-layer=FRAME"], ["--layer=part"],
                            ["--layer=P?RT", "--layer=[pq]art"], ["--layer=*", "--skip-layer=[!p]*"]):
                with self.subTest(reading=reading, options=options):
                    run = Run(drawing(TITLE_AND_FRAME), reading + ["--surfaces"] + options)
                    self.assertEqual(run.status, 0, run.err)
                    self.assertIn("surfaces 1 (1 holes), 0 curves left open\n", run.out)
                    self.assertEqual(len(run.areas), 1)
                    self.assertAlmostEqual(sum(run.areas.values()), PART_AREA, delta=1e-9 * PART_AREA)
                    self.assertIn("cadscribe: passed over 13 entities on skipped layers\n", run.err)

    def test_glob_matching_nothing_is_named(self):
        for reading in READINGS:
            with self.subTest(reading=reading):
                run = Run(drawing(TITLE_AND_FRAME),
                          reading + ["--skip-layer=TITEL*", "--layer=part", "--layer=Nope"])
                self.assertEqual(run.status, 0, run.err)
                self.assertTrue(run.err.endswith("cadscribe: no layer matches --layer=Nope\n"
                                                 "cadscribe: no layer matches --skip-layer=TITEL*\n"), run.err)

    def test_block_entities_on_layer_0_follow_the_insert(self):
        # the title block's frame is on layer 0 and follows the insert's
        # layer TITLE; its logo circle is on layer PART, its own
        block = rectangle(0.0, 0.0, 20.0, 10.0) + circle(5.0, 5.0, 2.0, "PART")
        text = drawing(rectangle(100.0, 0.0, 150.0, 50.0, "PART") + insert("TB", 0.0, 0.0, 1.0, "TITLE")
                       + insert("TB", 0.0, 20.0, 1.0, "TITLE"), blocks=[("TB", block)])
        run = Run(text, ["--all", "--surfaces", "--skip-layer=title"])
        self.assertEqual(run.status, 0, run.err)
        self.assertEqual(sorted(round(a, 9) for a in run.areas.values()),
                         sorted([2500.0] + [round(math.pi * 4, 9)] * 2))
        self.assertIn("cadscribe: passed over 8 entities on skipped layers\n", run.err)

    def test_hostile_names_stay_harmless(self):
        names = ['Say "hi" */ // \\', "x*/y", "\u00c4bc"]
        entities = sum((rectangle(20.0 * i, 0.0, 20.0 * i + 10, 10.0, n) for i, n in enumerate(names)), [])
        globs = ['*"hi"*', "x[*]/y", "a\nb", "*/*", "\u00e4BC"]
        run = Run(drawing(entities), ["--all", "--surfaces", "--layers"]
                  + [f"--skip-layer={g}" for g in globs])
        self.assertEqual(run.status, 0, run.err)
        self.assertEqual(run.err, "cadscribe: passed over 8 entities on skipped layers\n"
                                  "cadscribe: no layer matches --skip-layer=a?b\n"
                                  "cadscribe: no layer matches --skip-layer=\u00e4BC\n")
        self.assertEqual(len(run.areas), 1)  # only "\u00c4bc": letters fold in ASCII alone
        for g in globs:
            self.assertNotIn(g, run.script)


@unittest.skipUnless(BINARY, "no binary (CADSCRIBE_BIN)")
class Units(unittest.TestCase):
    SQUARE = rectangle(0.0, 0.0, 10.0, 10.0)

    def test_factors_and_sources(self):
        cases = [  # header, options, line, u
            ([("$INSUNITS", 70, 4)], ["--units=m"], "millimetres to metres", "0.001"),
            ([("$INSUNITS", 70, 1)], ["--units=mm"], "inches to millimetres", "25.4"),
            ([("$INSUNITS", 70, 2)], ["--units=in"], "feet to inches", "12"),
            ([("$INSUNITS", 70, 21)], ["--units=metres"], "US survey feet to metres", "0.3048006096012192"),
            ([("$MEASUREMENT", 70, 0)], ["--units=cm"], "inches to centimetres", "2.54"),
            ([("$MEASUREMENT", 70, 1)], ["--units=M"], "millimetres to metres", "0.001"),
            ([("$INSUNITS", 70, 0), ("$MEASUREMENT", 70, 1)], ["--units=cm"], "millimetres to centimetres", "0.1"),
            ([("$INSUNITS", 70, 6)], ["--units=mm", "--from-units=ft"], "feet to millimetres", "304.8"),
            ([], ["--units=m", "--from-units=km"], "kilometres to metres", "1000"),
        ]
        for header, options, says, u in cases:
            for reading in READINGS:
                with self.subTest(header=header, options=options, reading=reading):
                    run = Run(drawing(self.SQUARE, header=header), reading + ["--surfaces"] + options)
                    self.assertEqual(run.status, 0, run.err)
                    self.assertTrue(run.out.endswith(f"units: {says} (u = {u})\n"), run.out)
                    self.assertIn(f"\nu = {u}; \nlc = 0.2 *u ;\n", run.script)
                    self.assertIn("Point (1) = {0 *u, 0 *u, 0 *u, lc} ;", run.script)

    def test_drawing_without_units(self):
        for header in ([], [("$INSUNITS", 70, 0)], [("$ACADVER", 1, "AC1015")]):
            for reading in READINGS:
                with self.subTest(header=header, reading=reading):
                    run = Run(drawing(self.SQUARE, header=header), reading + ["--units=m"])
                    self.assertEqual(run.status, 1)
                    self.assertTrue(run.out.endswith(
                        "Drawing gives no units ($INSUNITS); say which with --from-units\n"), run.out)
                    self.assertIsNone(run.script)

    def test_without_units_the_header_stays(self):
        run = Run(drawing(self.SQUARE, header=[("$INSUNITS", 70, 4)]), ["--all", "--surfaces"])
        self.assertIn("\nu = 1; \nlc = 0.2 ;\n", run.script)
        self.assertNotIn("units:", run.out)


@unittest.skipUnless(BINARY, "no binary (CADSCRIBE_BIN)")
class BadValues(unittest.TestCase):
    def test_refused(self):
        cases = [
            ("--lc-layer=FOO", "--lc-layer needs GLOB=VALUE"),
            ("--lc-layer==1", "--lc-layer needs GLOB=VALUE"),
            ("--lc-layer=A=0", "--lc-layer needs GLOB=VALUE"),
            ("--lc-layer=A=-1", "--lc-layer needs GLOB=VALUE"),
            ("--lc-layer=A=nan", "--lc-layer needs GLOB=VALUE"),
            ("--lc-layer=A=inf", "--lc-layer needs GLOB=VALUE"),
            ("--lc-layer=A=1x", "--lc-layer needs GLOB=VALUE"),
            ("--lc-min=0", "--lc-min needs a finite positive number"),
            ("--lc-min=abc", "--lc-min needs a finite positive number"),
            ("--units=furlong", "--units needs a unit (in, ft,"),
            ("--units=", "--units needs a unit"),
            ("--from-units=x\n", "--from-units needs a unit"),
            ("--layer=", "--layer needs a layer glob, not ''"),
            ("--skip-layer=", "--skip-layer needs a layer glob, not ''"),
            ("--lc-uniform=1", "--lc-uniform takes no value"),
        ]
        for option, says in cases:
            with self.subTest(option=option):
                run = Run(drawing(rectangle(0.0, 0.0, 1.0, 1.0)), ["--all", "--surfaces", option])
                self.assertEqual(run.status, 1)
                self.assertEqual(len(run.err.splitlines()), 1, run.err)
                self.assertTrue(run.err.startswith("cadscribe: option " + says), run.err)
                self.assertNotIn("\n", run.err[:-1])
                self.assertTrue(run.out.endswith(USAGE.format(BINARY)), run.out)
                self.assertIsNone(run.script)


if __name__ == "__main__":
    unittest.main(verbosity=2)
