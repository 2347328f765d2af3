#!/usr/bin/env python3
"""geo2svg.py -- draws a ".geo" script as cadscribe writes it as an SVG picture.

Reads the script's statements

    Point (n) = {x *u, y *u, z *u, lc} ;
    Line (n) = {a, b} ;
    Circle (n) = {start, centre, end} ;
    Ellipse (n) = {start, centre, major, end} ;
    Bezier (n) = {p0, p1, ...} ;
    Curve Loop (k) = {c1, -c2, ...} ;
    Plane Surface (k) = {outer, hole1, ...} ;

and draws every point as a dot, every line as a straight path, every
circle statement as a circular arc about its centre, counter-clockwise from
start to end, with the radius from the centre to the start, every ellipse
statement as the elliptic arc through its ends whose major axis runs from
the centre through the major point (the shorter way), every Bezier piece
as its curve, and every plane surface filled, even-odd, so that its holes
stay visible (a negative curve number in a loop runs the curve backwards).
Statements that embed curves or points in surfaces and physical groups
draw nothing. The picture is the x-y view (z is dropped), y upwards, fitted
to the drawing with a margin.

    geo2svg.py [--numbers] [--size PX] [-o OUT.svg] IN.geo     (IN "-": stdin)

Python 3 standard library only.
"""

import argparse
import math
import re
import sys
from xml.sax.saxutils import escape

STATEMENT = re.compile(r"^\s*(Point|Line|Circle|Ellipse|Bezier)\s*\(\s*([+-]?\d+)\s*\)\s*=\s*\{(.*)\}\s*;\s*$")
REGION = re.compile(r"^\s*(Curve Loop|Plane Surface)\s*\(\s*(\d+)\s*\)\s*=\s*\{([-+\d,\s]*)\}\s*;\s*$")
# Statements about embedding and groups: known, drawn as nothing.
SILENT = re.compile(r"^\s*((Curve|Point)\s*\{[-+\d,\s]*\}\s*In Surface\s*\{\s*\d+\s*\}"
                    r"|Physical\s+(Point|Curve|Surface)\s*\(\s*\"[^\"]*\"\s*\)\s*=\s*\{[-+\d,\s]*\})\s*;\s*$")
UNIT = re.compile(r"^\s*u\s*=\s*([^;]+);")
# Comments, the sizes (lc, lc_1, ...) and the mesh generator's size fields.
IGNORED = re.compile(r"^\s*(/\*.*\*/|lc(_\d+)?\s*=.*;|Mesh\.\w+\s*=.*;|Field\s*\[.*;"
                     r"|Background Field\s*=.*;)?\s*$")


def parse_value(text, unit):
    """One coordinate: a number, optionally multiplied by the script's u."""
    text = text.strip()
    factor = 1.0
    if text.endswith("*u"):
        text = text[:-2].strip()
        factor = unit
    return float(text) * factor


def read_geo(lines, warn, regions=None):
    """Answers (points, curves): points maps a number to (x, y, z); curves is
    a list of (kind, number, point numbers) in script order. Statements it
    cannot read are reported through warn and left out. When regions is a
    dict, regions["loops"] maps a loop number to its signed curve numbers
    and regions["surfaces"] lists (number, loop numbers) in script order."""
    points, curves, unit = {}, [], 1.0
    loops, surfaces = {}, []
    for lineno, line in enumerate(lines, 1):
        region = REGION.match(line)
        if region:
            kind, number = region.group(1), int(region.group(2))
            try:
                refs = [int(field) for field in region.group(3).split(",")]
            except ValueError:
                warn(f"line {lineno}: {kind} ({number}) ignored: not a list of numbers")
                continue
            if kind == "Curve Loop":
                loops[number] = refs
            else:
                surfaces.append((number, refs))
            continue
        if SILENT.match(line):
            continue
        match = STATEMENT.match(line)
        if not match:
            unit_match = UNIT.match(line)
            if unit_match:
                try:
                    unit = float(unit_match.group(1))
                except ValueError:
                    warn(f"line {lineno}: cannot read the value of u, 1 is used")
            elif not IGNORED.match(line):
                warn(f"line {lineno}: not a statement of a cadscribe script, ignored")
            continue
        kind, number, body = match.group(1), int(match.group(2)), match.group(3)
        fields = [field.strip() for field in body.split(",")]
        try:
            if kind == "Point":
                if len(fields) != 4:
                    raise ValueError("a point has three coordinates and a size")
                xyz = tuple(parse_value(field, unit) for field in fields[:3])
                if not all(math.isfinite(value) for value in xyz):
                    raise ValueError("coordinate is not finite")
                if number in points:
                    warn(f"line {lineno}: point {number} defined again, the last one is used")
                points[number] = xyz
            else:
                wanted = {"Line": 2, "Circle": 3, "Ellipse": 4}.get(kind)
                if wanted is not None and len(fields) != wanted:
                    raise ValueError(f"a {kind} has {wanted} point numbers")
                if kind == "Bezier" and len(fields) < 2:
                    raise ValueError("a Bezier has at least 2 point numbers")
                curves.append((kind, number, tuple(int(field) for field in fields)))
        except ValueError as err:
            warn(f"line {lineno}: {kind} ({number}) ignored: {err}")
    if regions is not None:
        regions["loops"], regions["surfaces"] = loops, surfaces
    return points, curves


def ellipse_arc(start, centre, major, end):
    """(a, b, rotation, sweep) of the elliptic arc from start to end about
    centre whose major axis runs through major: the semi-axes (a the
    distance to the major point, b so that the end farther off the axis lies
    on the ellipse), the axis's angle in degrees, and the signed parameter
    sweep the shorter way; None when no ellipse fits."""
    a = math.hypot(major[0] - centre[0], major[1] - centre[1])
    if a == 0:
        return None
    ux, uy = (major[0] - centre[0]) / a, (major[1] - centre[1]) / a

    def local(p):
        dx, dy = p[0] - centre[0], p[1] - centre[1]
        return dx * ux + dy * uy, -dx * uy + dy * ux

    (su, sv), (eu, ev) = local(start), local(end)
    pu, pv = (su, sv) if abs(sv) >= abs(ev) else (eu, ev)
    q = 1 - (pu / a) ** 2
    if q <= 0 or pv == 0:
        return None
    b = abs(pv) / math.sqrt(q)
    sweep = math.atan2(ev / b, eu / a) - math.atan2(sv / b, su / a)
    sweep = (sweep + math.pi) % (2 * math.pi) - math.pi
    return a, b, math.degrees(math.atan2(uy, ux)), sweep


def bezier_point(control, t):
    """De Casteljau: the point at t of the Bezier piece with these control points."""
    pts = list(control)
    while len(pts) > 1:
        pts = [(p[0] + t * (q[0] - p[0]), p[1] + t * (q[1] - p[1])) for p, q in zip(pts, pts[1:])]
    return pts[0]


def segment(kind, refs, points, backwards=False):
    """The SVG path commands (after the moveto) that run the curve from its
    start to its end, or backwards from its end to its start, y flipped;
    with the points that bound it (in the drawing's frame)."""
    flip = lambda p: (p[0], -p[1])
    pts = [points[r][:2] for r in refs]
    start, end = (pts[-1], pts[0]) if backwards else (pts[0], pts[-1])
    ex, ey = flip(end)
    line = f"L {fmt(ex)} {fmt(ey)}"
    if kind == "Circle":
        centre = pts[1]
        radius = math.hypot(pts[0][0] - centre[0], pts[0][1] - centre[1])
        if radius == 0:
            return line, [start, end]
        span, _ = ccw_span(centre, pts[0], pts[-1])
        large = 1 if span > math.pi else 0
        # Counter-clockwise with y upwards is the negative-angle direction
        # once y points down: sweep flag 0 forwards, 1 backwards.
        return (f"A {fmt(radius)} {fmt(radius)} 0 {large} {1 if backwards else 0} {fmt(ex)} {fmt(ey)}",
                arc_extent(centre, pts[0], pts[-1]))
    if kind == "Ellipse":
        arc = ellipse_arc(pts[0], pts[1], pts[2], pts[3])
        if arc is None:
            return line, [start, end]
        a, b, rotation, sweep = arc
        ccw = (sweep > 0) != backwards
        centre, angle = pts[1], math.radians(rotation)
        t0 = math.atan2(((pts[0][1] - centre[1]) * math.cos(angle) - (pts[0][0] - centre[0]) * math.sin(angle)) / b,
                        ((pts[0][0] - centre[0]) * math.cos(angle) + (pts[0][1] - centre[1]) * math.sin(angle)) / a)
        extent = []
        for i in range(33):
            t = t0 + sweep * i / 32
            u, v = a * math.cos(t), b * math.sin(t)
            extent.append((centre[0] + u * math.cos(angle) - v * math.sin(angle),
                           centre[1] + u * math.sin(angle) + v * math.cos(angle)))
        return (f"A {fmt(a)} {fmt(b)} {fmt(-rotation)} 0 {0 if ccw else 1} {fmt(ex)} {fmt(ey)}",
                extent)
    if kind == "Bezier":
        control = pts[::-1] if backwards else pts
        extent = [bezier_point(control, i / 32) for i in range(33)]
        flipped = [flip(p) for p in control[1:]]
        if len(control) == 3:
            return "Q " + " ".join(f"{fmt(x)} {fmt(y)}" for x, y in flipped), extent
        if len(control) == 4:
            return "C " + " ".join(f"{fmt(x)} {fmt(y)}" for x, y in flipped), extent
        if len(control) > 4:
            return "L " + " ".join(f"{fmt(x)} {fmt(-y)}" for x, y in extent[1:]), extent
    return line, [start, end]


def surface_path(loops, refs, curves_by_number, points):
    """The path data of one plane surface: one closed subpath per loop, or
    None with the reason when a loop or curve is missing or does not close."""
    data = []
    for loop_number in refs:
        if loop_number not in loops:
            return None, f"curve loop {loop_number} is not defined"
        loop = loops[loop_number]
        first = None
        previous_end = None
        for signed in loop:
            curve = curves_by_number.get(abs(signed))
            if curve is None or any(r not in points for r in curve[2]):
                return None, f"curve {abs(signed)} is not defined"
            kind, _, crefs = curve
            start, end = (crefs[-1], crefs[0]) if signed < 0 else (crefs[0], crefs[-1])
            if first is None:
                first = start
                sx, sy = points[start][0], -points[start][1]
                data.append(f"M {fmt(sx)} {fmt(sy)}")
            elif start != previous_end:
                return None, f"curve loop {loop_number} is not closed at curve {signed}"
            data.append(segment(kind, crefs, points, backwards=signed < 0)[0])
            previous_end = end
        if first is None or previous_end != first:
            return None, f"curve loop {loop_number} is not closed"
        data.append("Z")
    return " ".join(data), None


def ccw_span(centre, start, end):
    """The counter-clockwise angle, in [0, 2*pi), from start to end about centre."""
    a0 = math.atan2(start[1] - centre[1], start[0] - centre[0])
    a1 = math.atan2(end[1] - centre[1], end[0] - centre[0])
    return (a1 - a0) % (2 * math.pi), a0


def arc_extent(centre, start, end):
    """Bounding points of the arc: its ends and every axis crossing on the way."""
    radius = math.hypot(start[0] - centre[0], start[1] - centre[1])
    span, a0 = ccw_span(centre, start, end)
    extent = [start, end]
    for quarter in range(4):
        angle = quarter * math.pi / 2
        if (angle - a0) % (2 * math.pi) < span:
            extent.append((centre[0] + radius * math.cos(angle), centre[1] + radius * math.sin(angle)))
    return extent


def fmt(value):
    """A number for the SVG text: short, and -0 written as 0."""
    text = f"{value:.12g}"
    return "0" if text == "-0" else text


def to_svg(points, curves, numbers=False, size=800, warn=lambda message: None, regions=None):
    """The SVG document for the drawing, as a string, its longer side size
    pixels. Curves that refer to a
    point that is not defined are reported through warn and left out; a
    curve whose ends are one point has no length and is drawn as nothing.
    The plane surfaces of regions (read_geo) are filled beneath the curves,
    even-odd; one whose loops are missing or open is reported and left out."""
    flip = lambda p: (p[0], -p[1])  # drawing y upwards, SVG y downwards
    body, extent = [], [p[:2] for p in points.values()]

    for kind, number, refs in curves:
        missing = [ref for ref in refs if ref not in points]
        if missing:
            warn(f"{kind} ({number}) refers to undefined point {missing[0]}, not drawn")
            body.append(f"<!-- {kind} ({number}): undefined point {missing[0]} -->")
            continue
        start = points[refs[0]][:2]
        end = points[refs[-1]][:2]
        if start == end:
            body.append(f"<!-- {kind} ({number}): start and end coincide, nothing drawn -->")
            continue
        sx, sy = flip(start)
        ex, ey = flip(end)
        if kind == "Line":
            data = f"M {fmt(sx)} {fmt(sy)} L {fmt(ex)} {fmt(ey)}"
        elif kind in ("Ellipse", "Bezier"):
            commands, bounds = segment(kind, refs, points)
            data = f"M {fmt(sx)} {fmt(sy)} {commands}"
            extent.extend(bounds)
        else:
            centre = points[refs[1]][:2]
            radius = math.hypot(start[0] - centre[0], start[1] - centre[1])
            if radius == 0:
                data = f"M {fmt(sx)} {fmt(sy)} L {fmt(ex)} {fmt(ey)}"
            else:
                span, _ = ccw_span(centre, start, end)
                large = 1 if span > math.pi else 0
                # Counter-clockwise with y upwards is the negative-angle
                # direction once y points down: sweep flag 0.
                data = (f"M {fmt(sx)} {fmt(sy)} A {fmt(radius)} {fmt(radius)} 0 "
                        f"{large} 0 {fmt(ex)} {fmt(ey)}")
                extent.extend(arc_extent(centre, start, end))
        body.append(f'<path class="{kind.lower()}" data-curve="{number}" d="{data}"/>')

    fills = []
    if regions:
        by_number = {number: (kind, number, refs) for kind, number, refs in curves}
        for number, refs in regions.get("surfaces", []):
            data, problem = surface_path(regions.get("loops", {}), refs, by_number, points)
            if data is None:
                warn(f"Plane Surface ({number}) not filled: {problem}")
                continue
            fills.append(f'<path class="surface" data-surface="{number}" d="{data}"/>')

    if extent:
        min_x = min(p[0] for p in extent)
        max_x = max(p[0] for p in extent)
        min_y = min(p[1] for p in extent)
        max_y = max(p[1] for p in extent)
    else:
        min_x = max_x = min_y = max_y = 0.0
    extent_size = max(max_x - min_x, max_y - min_y)
    margin = 0.05 * extent_size if extent_size > 0 else 0.5
    view_x, view_w = min_x - margin, (max_x - min_x) + 2 * margin
    view_y, view_h = -max_y - margin, (max_y - min_y) + 2 * margin
    unit = max(view_w, view_h) / size  # drawing units per pixel
    width = max(1, round(view_w / unit))
    height = max(1, round(view_h / unit))

    dots, labels = [], []
    for number, (x, y, _z) in sorted(points.items()):
        px, py = flip((x, y))
        dots.append(f'<circle data-point="{number}" cx="{fmt(px)}" cy="{fmt(py)}" r="{fmt(2 * unit)}"/>')
        if numbers:
            # Labels are laid out in pixels (the group scales them back), so
            # that renderers never set type at a tiny drawing-unit size.
            labels.append(f'<text x="{fmt(px / unit + 3)}" y="{fmt(py / unit - 3)}">{number}</text>')

    out = [
        '<?xml version="1.0" encoding="UTF-8"?>',
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
        f'viewBox="{fmt(view_x)} {fmt(view_y)} {fmt(view_w)} {fmt(view_h)}">',
        f"<title>{escape(f'{len(points)} points, {len(curves)} curves')}</title>",
        f'<rect x="{fmt(view_x)}" y="{fmt(view_y)}" width="{fmt(view_w)}" height="{fmt(view_h)}" fill="white"/>',
        *(['<g fill="#cfe0f3" fill-rule="evenodd" stroke="none">', *fills, "</g>"] if fills else []),
        f'<g fill="none" stroke="#1f4e9c" stroke-width="{fmt(1.5 * unit)}" '
        'stroke-linecap="round" stroke-linejoin="round">',
        *body,
        "</g>",
        '<g fill="#c0392b">',
        *dots,
        "</g>",
        *([f'<g fill="#7a1f16" font-family="sans-serif" font-size="11" transform="scale({fmt(unit)})">',
           *labels, "</g>"] if labels else []),
        "</svg>",
    ]
    return "\n".join(out) + "\n"


def main(argv=None):
    parser = argparse.ArgumentParser(description="Draw a cadscribe .geo script as an SVG picture.")
    parser.add_argument("geo", help='the .geo script ("-" reads standard input)')
    parser.add_argument("-o", "--output", help="the SVG file to write (default: standard output)")
    parser.add_argument("--numbers", action="store_true", help="label every point with its number")
    parser.add_argument("--size", type=int, default=800,
                        help="length of the picture's longer side in pixels (default 800)")
    args = parser.parse_args(argv)
    if args.size < 1:
        parser.error("--size must be at least 1")

    warn = lambda message: print(f"geo2svg: {message}", file=sys.stderr)
    try:
        regions = {}
        if args.geo == "-":
            points, curves = read_geo(sys.stdin, warn, regions)
        else:
            with open(args.geo, encoding="utf-8", errors="replace") as geo:
                points, curves = read_geo(geo, warn, regions)
    except OSError as err:
        print(f"geo2svg: cannot read {args.geo}: {err.strerror}", file=sys.stderr)
        return 1
    svg = to_svg(points, curves, numbers=args.numbers, size=args.size, warn=warn, regions=regions)
    if args.output:
        try:
            with open(args.output, "w", encoding="utf-8") as out:
                out.write(svg)
        except OSError as err:
            print(f"geo2svg: cannot write {args.output}: {err.strerror}", file=sys.stderr)
            return 1
    else:
        sys.stdout.write(svg)
    return 0


if __name__ == "__main__":
    sys.exit(main())
