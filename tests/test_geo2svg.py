#!/usr/bin/env python3
"""test_geo2svg.py -- tools/geo2svg.py draws what a .geo script says.

Every check reads the SVG back as a consumer would: the document parses as
XML, each curve is one path, a path starts and ends at the script's points
(y flipped), an arc's centre and turning direction, recovered from its SVG
arc parameters, are the script's centre and counter-clockwise, and the
viewBox holds the whole drawing with a small margin. Run on hand-written
scripts, and on the example drawing's translation when the built binary
(CADSCRIBE_BIN) and examples/bracket.dxf are there.
"""

import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.environ.get("CADSCRIBE_SOURCE_DIR") or os.path.dirname(HERE)
TOOL = os.path.join(SOURCE_DIR, "tools", "geo2svg.py")
EXAMPLE = os.path.join(SOURCE_DIR, "examples", "bracket.dxf")
SVG = "{http://www.w3.org/2000/svg}"
IN_CI = os.environ.get("CI") == "true"

POINT = re.compile(r"^Point \((\d+)\) = \{(\S+) \*u, (\S+) \*u, (\S+) \*u, lc\} ;$")
CURVE = re.compile(r"^(Line|Circle) \((\d+)\) = \{([\d, ]+)\} ;$")


def read_script(text):
    """The script's points {n: (x, y)} and curves [(kind, n, refs)]."""
    points, curves = {}, []
    for line in text.splitlines():
        if m := POINT.match(line):
            points[int(m.group(1))] = (float(m.group(2)), float(m.group(3)))
        elif m := CURVE.match(line):
            curves.append((m.group(1), int(m.group(2)), [int(v) for v in m.group(3).split(",")]))
    return points, curves


def run_tool(args, stdin=None):
    return subprocess.run([sys.executable, TOOL, *args], input=stdin, capture_output=True,
                          text=True, timeout=60)


def parse_path(d):
    """('L', start, end) or ('A', start, end, rx, ry, large, sweep) from a path's
    data, which must be one M followed by one L or A command."""
    tokens = d.replace(",", " ").split()
    if tokens[0] != "M" or tokens[3] not in ("L", "A"):
        raise AssertionError(f"unexpected path data {d!r}")
    start = (float(tokens[1]), float(tokens[2]))
    if tokens[3] == "L":
        if len(tokens) != 6:
            raise AssertionError(f"unexpected path data {d!r}")
        return ("L", start, (float(tokens[4]), float(tokens[5])))
    if len(tokens) != 11:
        raise AssertionError(f"unexpected path data {d!r}")
    rx, ry, rotation = float(tokens[4]), float(tokens[5]), float(tokens[6])
    if rotation != 0:
        raise AssertionError("a circular arc needs no rotation")
    return ("A", start, (float(tokens[9]), float(tokens[10])), rx, ry, int(tokens[7]), int(tokens[8]))


def svg_arc_centre(start, end, rx, ry, large, sweep):
    """Centre and signed sweep angle (radians, in SVG's y-down frame) of an
    SVG elliptical arc without rotation, as an SVG renderer computes them
    from the endpoint form, radii scaled up when too small."""
    (x1, y1), (x2, y2) = start, end
    hx, hy = (x1 - x2) / 2, (y1 - y2) / 2
    lam = (hx / rx) ** 2 + (hy / ry) ** 2
    if lam > 1:
        rx, ry = rx * math.sqrt(lam), ry * math.sqrt(lam)
    num = rx * rx * ry * ry - rx * rx * hy * hy - ry * ry * hx * hx
    den = rx * rx * hy * hy + ry * ry * hx * hx
    coef = math.sqrt(max(0.0, num / den))
    if large == sweep:
        coef = -coef
    cxp, cyp = coef * rx * hy / ry, -coef * ry * hx / rx
    centre = (cxp + (x1 + x2) / 2, cyp + (y1 + y2) / 2)
    u = ((hx - cxp) / rx, (hy - cyp) / ry)
    v = ((-hx - cxp) / rx, (-hy - cyp) / ry)
    delta = math.atan2(u[0] * v[1] - u[1] * v[0], u[0] * v[0] + u[1] * v[1])
    if sweep == 0 and delta > 0:
        delta -= 2 * math.pi
    if sweep == 1 and delta < 0:
        delta += 2 * math.pi
    return centre, delta, rx


def ccw_span(centre, start, end):
    a0 = math.atan2(start[1] - centre[1], start[0] - centre[0])
    a1 = math.atan2(end[1] - centre[1], end[0] - centre[0])
    return (a1 - a0) % (2 * math.pi), a0


class DrawingChecks:
    """Checks that tie one SVG document to the script it was drawn from."""

    def check_svg(self, svg_text, points, curves, numbers=False):
        root = ET.fromstring(svg_text)  # raises on anything that is not XML
        self.assertEqual(root.tag, SVG + "svg")
        paths = [p for p in root.findall(f".//{SVG}path") if p.get("data-curve") is not None]
        drawn = [c for c in curves
                 if all(r in points for r in c[2]) and points[c[2][0]] != points[c[2][-1]]]
        self.assertEqual(len(paths), len(drawn), "one path per curve with length")
        by_number = {int(p.get("data-curve")): p for p in paths}
        self.assertEqual(sorted(by_number), sorted(c[1] for c in drawn))

        flip = lambda p: (p[0], -p[1])
        extent = [points[n] for n in points]
        for kind, number, refs in drawn:
            with self.subTest(curve=f"{kind} ({number})"):
                path = parse_path(by_number[number].get("d"))
                start, end = points[refs[0]], points[refs[-1]]
                self.assertEqual(path[1], flip(start), "path starts at the start point")
                self.assertEqual(path[2], flip(end), "path ends at the end point")
                if kind == "Line":
                    self.assertEqual(path[0], "L")
                    continue
                self.assertEqual(path[0], "A")
                centre = points[refs[1]]
                radius = math.hypot(start[0] - centre[0], start[1] - centre[1])
                _, _, _, rx, ry, large, sweep = path
                self.assertEqual(rx, ry, "a circular arc")
                self.assertAlmostEqual(rx, radius, delta=1e-9 * max(1.0, radius))
                svg_centre, svg_delta, used_radius = svg_arc_centre(
                    path[1], path[2], rx, ry, large, sweep)
                drawing_centre = flip(svg_centre)
                drawing_delta = -svg_delta  # mirroring y turns the sense round
                expected_span, a0 = ccw_span(centre, start, end)
                # The script prints six significant digits, so its three
                # points lie on one circle only to within a step q of the
                # last digit: small arcs far from the origin bend a little,
                # and a half-turn arc may move its centre by ~sqrt(r*q).
                q = 10.0 ** (math.floor(math.log10(max(1e-30, *map(abs, start + end + centre)))) - 5)
                self.assertGreater(drawing_delta, 0, "counter-clockwise in the drawing")
                self.assertAlmostEqual(drawing_delta, expected_span,
                                       delta=math.radians(1.0) + 3 * q / radius)
                self.assertLess(math.dist(drawing_centre, centre),
                                0.02 * used_radius + 3 * q + math.sqrt(6 * used_radius * q))
                for i in range(1, 360):
                    angle = a0 + expected_span * i / 360
                    extent.append((centre[0] + radius * math.cos(angle),
                                   centre[1] + radius * math.sin(angle)))

        dots = root.findall(f".//{SVG}circle")
        self.assertEqual(sorted(int(c.get("data-point")) for c in dots), sorted(points))
        labels = root.findall(f".//{SVG}text")
        if numbers:
            self.assertEqual(sorted(int(t.text) for t in labels), sorted(points))
        else:
            self.assertEqual(labels, [])

        view_x, view_y, view_w, view_h = (float(v) for v in root.get("viewBox").split())
        self.assertGreater(view_w, 0)
        self.assertGreater(view_h, 0)
        width, height = float(root.get("width")), float(root.get("height"))
        self.assertAlmostEqual(width / height, view_w / view_h, delta=0.02 * width / height + 0.01)
        if extent:
            xs = [p[0] for p in extent]
            ys = [-p[1] for p in extent]  # in the flipped frame
            size = max(max(xs) - min(xs), max(ys) - min(ys))
            slack = 1e-9 * max(1.0, *map(abs, xs + ys))
            margins = []
            for low, high, lo_edge, hi_edge in ((min(xs), max(xs), view_x, view_x + view_w),
                                                (min(ys), max(ys), view_y, view_y + view_h)):
                self.assertLess(lo_edge, low + slack, "drawing inside the viewBox")
                self.assertGreater(hi_edge, high - slack, "drawing inside the viewBox")
                margins += [low - lo_edge, hi_edge - high]
            if size > 0:
                # Fitted: the same small margin on all four sides (the arcs
                # are sampled, so their outermost point may fall a hair short).
                self.assertLessEqual(max(margins), 0.1 * size + slack, "viewBox fitted")
                self.assertLessEqual(max(margins) - min(margins), 1e-3 * size + slack,
                                     f"viewBox fitted evenly: margins {margins}")
        return root


HAND_SCRIPT = """/* Converted from AutoCad DXF file: hand.dxf */
/* Tolerance 0.001: 15 points / 13 curves */

u = 1; 
lc = 1 ;

Point (5) = {-1 *u, 0 *u, 0 *u, lc} ;
Point (11) = {-0.6 *u, 0.8 *u, 0 *u, lc} ;
Point (4) = {0 *u, -1 *u, 0 *u, lc} ;
Point (1) = {0 *u, 0 *u, 0 *u, lc} ;
Point (3) = {0 *u, 1 *u, 0 *u, lc} ;
Point (10) = {0.6 *u, 0.8 *u, 2.5 *u, lc} ;
Point (2) = {1 *u, 0 *u, 0 *u, lc} ;
Point (6) = {10 *u, -5 *u, 0 *u, lc} ;
Point (7) = {12 *u, -5 *u, 0 *u, lc} ;
Point (8) = {10 *u, -3 *u, 0 *u, lc} ;
Point (9) = {-1.03634e-13 *u, -7 *u, 0 *u, lc} ;
Point (12) = {8 *u, -5 *u, 0 *u, lc} ;
Point (13) = {14 *u, 0.5 *u, 0 *u, lc} ;
Point (14) = {14.6 *u, -0.3 *u, 0 *u, lc} ;
Point (15) = {14.6 *u, 1.3 *u, 0 *u, lc} ;

Circle (1) = {2, 1, 3} ;
Circle (2) = {3, 1, 2} ;
Circle (3) = {10, 1, 11} ;
Circle (4) = {2, 1, 5} ;
Circle (5) = {5, 1, 2} ;
Circle (6) = {7, 6, 8} ;
Circle (7) = {8, 6, 12} ;
Line (8) = {4, 9} ;
Line (9) = {9, 9} ;
Circle (10) = {3, 1, 3} ;
Circle (11) = {2, 1, 99} ;
Line (12) = {12, 7} ;
Circle (13) = {14, 13, 15} ;

"""


class HandWrittenScripts(DrawingChecks, unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="geo2svg-")
        self.addCleanup(shutil.rmtree, self.dir)

    def write(self, name, text):
        path = os.path.join(self.dir, name)
        with open(path, "w") as f:
            f.write(text)
        return path

    def test_arcs_lines_and_the_curves_it_cannot_draw(self):
        geo = self.write("hand.geo", HAND_SCRIPT)
        out = os.path.join(self.dir, "hand.svg")
        result = run_tool([geo, "-o", out])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, "")
        self.assertIn("undefined point 99", result.stderr)
        with open(out) as f:
            svg = f.read()
        points, curves = read_script(HAND_SCRIPT)
        root = self.check_svg(svg, points, curves)
        arcs = {int(p.get("data-curve")): parse_path(p.get("d")) for p in root.iter(SVG + "path")}
        # Quarter turn, three quarters (large arc), and the two half turns.
        self.assertEqual(arcs[1][5], 0)
        self.assertEqual(arcs[2][5], 1)
        self.assertEqual((arcs[4][1], arcs[4][2]), ((1.0, 0.0), (-1.0, 0.0)))
        self.assertEqual((arcs[5][1], arcs[5][2]), ((-1.0, 0.0), (1.0, 0.0)))
        # An arc that bulges beyond every point widens the viewBox.
        view_x, _, view_w, _ = (float(v) for v in root.get("viewBox").split())
        self.assertGreater(view_x + view_w, 15)
        # Zero-length curves and the one with a missing point draw nothing.
        for number in (9, 10, 11):
            self.assertNotIn(number, arcs)
        self.assertEqual(svg.count("<!--"), 3)

    def test_numbers_and_standard_output(self):
        geo = self.write("hand.geo", HAND_SCRIPT)
        result = run_tool(["--numbers", geo])
        self.assertEqual(result.returncode, 0, result.stderr)
        points, curves = read_script(HAND_SCRIPT)
        self.check_svg(result.stdout, points, curves, numbers=True)
        from_stdin = run_tool(["--numbers", "-"], stdin=HAND_SCRIPT)
        self.assertEqual(from_stdin.stdout, result.stdout)

    def test_small_scripts_still_make_a_picture(self):
        cases = {
            "empty": "/* Converted from AutoCad DXF file: e.dxf */\n"
                     "/* Tolerance 0.01: 0 points / 0 curves */\n\nu = 1; \nlc = 1 ;\n\n\n\n",
            "nothing at all": "",
            "one point": "Point (1) = {5 *u, 5 *u, 0 *u, lc} ;\n",
            "far from the origin": "Point (1) = {1.23457e+06 *u, -4.5e+06 *u, 0 *u, lc} ;\n"
                                   "Point (2) = {1.23458e+06 *u, -4.5e+06 *u, 0 *u, lc} ;\n"
                                   "Line (1) = {1, 2} ;\n",
            "vertical line": "Point (1) = {0 *u, 0 *u, 0 *u, lc} ;\n"
                             "Point (2) = {0 *u, 3 *u, 0 *u, lc} ;\nLine (1) = {1, 2} ;\n",
            "merged line": "Point (1) = {2 *u, 2 *u, 0 *u, lc} ;\nLine (1) = {1, 1} ;\n",
        }
        for name, text in cases.items():
            with self.subTest(name):
                result = run_tool(["-"], stdin=text)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.check_svg(result.stdout, *read_script(text))

    def test_lines_it_does_not_know_are_reported_not_fatal(self):
        text = ("Point (1) = {0 *u, 0 *u, 0 *u, lc} ;\nSpline (1) = {1, 2} ;\n"
                "Point (2) = {1 *u, nonsense *u, 0 *u, lc} ;\nLine (1) = {1} ;\n")
        result = run_tool(["-"], stdin=text)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr.count("geo2svg:"), 3)
        root = ET.fromstring(result.stdout)
        self.assertEqual(len(root.findall(f".//{SVG}path")), 0)
        self.assertEqual(len(root.findall(f".//{SVG}circle")), 1)

    def test_unreadable_input_fails(self):
        result = run_tool([os.path.join(self.dir, "missing.geo")])
        self.assertEqual(result.returncode, 1)
        self.assertIn("cannot read", result.stderr)


PLATE_SCRIPT = """/* a plate 10 x 6 with a round hole, a slot hole and an island in the slot */
u = 1; 
lc = 0.2 ;

Point (1) = {0 *u, 0 *u, 0 *u, lc} ;
Point (2) = {10 *u, 0 *u, 0 *u, lc} ;
Point (3) = {10 *u, 6 *u, 0 *u, lc} ;
Point (4) = {0 *u, 6 *u, 0 *u, lc} ;
Point (5) = {3 *u, 3 *u, 0 *u, lc} ;
Point (6) = {4 *u, 3 *u, 0 *u, lc} ;
Point (7) = {3 *u, 4 *u, 0 *u, lc} ;
Point (8) = {2 *u, 3 *u, 0 *u, lc} ;
Point (9) = {3 *u, 2 *u, 0 *u, lc} ;
Point (10) = {7 *u, 3 *u, 0 *u, lc} ;
Point (11) = {8.5 *u, 3 *u, 0 *u, lc} ;
Point (12) = {7 *u, 3.8 *u, 0 *u, lc} ;
Point (13) = {5.5 *u, 3 *u, 0 *u, lc} ;
Point (14) = {7 *u, 2.2 *u, 0 *u, lc} ;
Point (15) = {7 *u, 3.3 *u, 0 *u, lc} ;

Line (1) = {1, 2} ;
Line (2) = {2, 3} ;
Line (3) = {3, 4} ;
Line (4) = {4, 1} ;
Circle (5) = {6, 5, 7} ;
Circle (6) = {7, 5, 8} ;
Circle (7) = {8, 5, 9} ;
Circle (8) = {9, 5, 6} ;
Ellipse (9) = {11, 10, 11, 12} ;
Ellipse (10) = {12, 10, 11, 13} ;
Ellipse (11) = {13, 10, 11, 14} ;
Ellipse (12) = {14, 10, 11, 11} ;
Bezier (13) = {15, 12, 14} ;

Curve Loop (1) = {1, 2, 3, 4} ;
Curve Loop (2) = {-8, -7, -6, -5} ;
Curve Loop (3) = {-12, -11, -10, -9} ;
Plane Surface (1) = {1, 2, 3} ;
Curve {13} In Surface {1} ;
Point {15} In Surface {1} ;
Physical Curve ("plate _A_") = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13} ;
Physical Surface ("plate _A_") = {1} ;
"""


def subpaths(d):
    """The closed subpaths of a path's data as polygons in the drawing's
    frame (y up), arcs sampled as an SVG renderer draws them."""
    tokens = d.replace(",", " ").split()
    polygons, current, at, i = [], None, None, 0
    while i < len(tokens):
        command = tokens[i]
        if command == "M":
            at = (float(tokens[i + 1]), float(tokens[i + 2]))
            current = [at]
            i += 3
        elif command == "L":
            at = (float(tokens[i + 1]), float(tokens[i + 2]))
            current.append(at)
            i += 3
        elif command == "A":
            rx, ry, rotation, large, sweep = (float(t) for t in tokens[i + 1:i + 6])
            end = (float(tokens[i + 6]), float(tokens[i + 7]))
            c, s = math.cos(math.radians(rotation)), math.sin(math.radians(rotation))
            # Into the ellipse's own axes, where svg_arc_centre applies.
            to_local = lambda p: (p[0] * c + p[1] * s, -p[0] * s + p[1] * c)
            to_svg = lambda p: (p[0] * c - p[1] * s, p[0] * s + p[1] * c)
            centre, delta, _ = svg_arc_centre(to_local(at), to_local(end), rx, ry, int(large), int(sweep))
            l0 = to_local(at)
            t0 = math.atan2((l0[1] - centre[1]) / ry, (l0[0] - centre[0]) / rx)
            for k in range(1, 65):
                t = t0 + delta * k / 64
                current.append(to_svg((centre[0] + rx * math.cos(t), centre[1] + ry * math.sin(t))))
            at = end
            current[-1] = end
            i += 8
        elif command == "Z":
            polygons.append([(x, -y) for x, y in current])
            current = None
            i += 1
        else:
            raise AssertionError(f"unexpected path command {command!r} in {d!r}")
    if current is not None:
        raise AssertionError("a subpath is not closed")
    return polygons


def even_odd_inside(polygons, point):
    """Whether point is filled under the even-odd rule."""
    crossings = 0
    for polygon in polygons:
        for (x0, y0), (x1, y1) in zip(polygon, polygon[1:] + polygon[:1]):
            if (y0 > point[1]) != (y1 > point[1]):
                if x0 + (point[1] - y0) * (x1 - x0) / (y1 - y0) > point[0]:
                    crossings += 1
    return crossings % 2 == 1


class Surfaces(unittest.TestCase):
    def test_a_surface_is_filled_even_odd_with_its_holes_open(self):
        result = run_tool(["-"], stdin=PLATE_SCRIPT)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, "", "loops, surfaces, embeddings and groups are all known")
        root = ET.fromstring(result.stdout)
        fills = [p for p in root.iter(SVG + "path") if p.get("class") == "surface"]
        self.assertEqual(len(fills), 1)
        group = [g for g in root.iter(SVG + "g") if fills[0] in list(g)][0]
        self.assertEqual(group.get("fill-rule"), "evenodd")
        polygons = subpaths(fills[0].get("d"))
        self.assertEqual(len(polygons), 3, "the outline and two holes")
        # The surface is filled, the round hole and the elliptic hole are not.
        for point, filled in (((0.5, 0.5), True), ((9.5, 5.5), True), ((3, 3), False),
                              ((3.9, 3), False), ((7, 3), False), ((8.4, 3), False),
                              ((8.6, 3), True), ((3, 4.05), True), ((11, 3), False)):
            self.assertEqual(even_odd_inside(polygons, point), filled, point)
        # Each subpath runs through its loop's points (y flipped back).
        outline = polygons[0]
        for corner in ((0, 0), (10, 0), (10, 6), (0, 6)):
            self.assertIn(corner, [(round(x, 9), round(y, 9)) for x, y in outline])
        # The curves are drawn as well, ellipse quarters and the Bezier too.
        curves = [p for p in root.iter(SVG + "path") if p.get("data-curve") is not None]
        self.assertEqual(len(curves), 13)

    def test_a_loop_that_does_not_close_is_reported_and_not_filled(self):
        broken = PLATE_SCRIPT.replace("Curve Loop (1) = {1, 2, 3, 4} ;", "Curve Loop (1) = {1, 3, 2, 4} ;")
        result = run_tool(["-"], stdin=broken)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("Plane Surface (1) not filled: curve loop 1 is not closed", result.stderr)
        root = ET.fromstring(result.stdout)
        self.assertEqual([p for p in root.iter(SVG + "path") if p.get("class") == "surface"], [])
        missing = PLATE_SCRIPT.replace("Plane Surface (1) = {1, 2, 3} ;", "Plane Surface (1) = {1, 2, 9} ;")
        result = run_tool(["-"], stdin=missing)
        self.assertIn("curve loop 9 is not defined", result.stderr)


PICTURE = os.path.join(SOURCE_DIR, "docs", "bracket.svg")
REDRAW = ("bin=$PWD/build/cadscribe; cp examples/bracket.dxf /tmp && (cd /tmp && $bin bracket 0.001) "
          "&& tools/geo2svg.py --numbers /tmp/bracket.geo -o docs/bracket.svg   (in the source tree)")


class ExampleDrawing(DrawingChecks, unittest.TestCase):
    def translate_example(self):
        """The example's script, translated by the built binary in a scratch
        directory, and that directory."""
        binary = os.environ.get("CADSCRIBE_BIN", "")
        if not binary or not os.path.exists(EXAMPLE):
            if IN_CI:
                self.fail("the example needs CADSCRIBE_BIN and examples/bracket.dxf")
            self.skipTest("no built binary or no examples/bracket.dxf")
        work = tempfile.mkdtemp(prefix="geo2svg-example-")
        self.addCleanup(shutil.rmtree, work)
        shutil.copy(EXAMPLE, work)
        run = subprocess.run([binary, "bracket", "0.001"], cwd=work, capture_output=True,
                             text=True, timeout=60)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        with open(os.path.join(work, "bracket.geo")) as f:
            return f.read(), work

    def test_picture_in_docs_is_the_example(self):
        script, work = self.translate_example()
        result = run_tool(["--numbers", os.path.join(work, "bracket.geo")])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(os.path.exists(PICTURE), f"no docs/bracket.svg; draw it with: {REDRAW}")
        with open(PICTURE) as f:
            self.assertEqual(f.read(), result.stdout,
                             f"docs/bracket.svg is out of date; redraw it with: {REDRAW}")

    def test_bracket(self):
        script, work = self.translate_example()
        points, curves = read_script(script)
        self.assertTrue(any(kind == "Circle" for kind, _, _ in curves), "the example has arcs")
        self.assertTrue(any(kind == "Line" for kind, _, _ in curves), "the example has lines")
        out = os.path.join(work, "bracket.svg")
        result = run_tool(["--numbers", os.path.join(work, "bracket.geo"), "-o", out])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, "")
        with open(out) as f:
            self.check_svg(f.read(), points, curves, numbers=True)


if __name__ == "__main__":
    unittest.main(verbosity=2)
