#!/usr/bin/env python3
"""gen_arrangements.py -- writes the adversarial arrangements of the regions
stage (ASCII DXF, ENTITIES only) into a directory.

  line_copies.dxf      a square, one of its sides drawn 100,000 times more
  spline_copies.dxf    a square crossed by one cubic spline drawn 1,000 times
  ellipse_copies.dxf   one ellipse drawn 1,000 times, a line across it
  circles_point.dxf    10,000 circles through the origin
  fan.dxf              20,000 lines from the origin
  spline_grid.dxf      a spline of 10,000 control points across a grid of
                       50 + 50 lines

Each is translated with `cadscribe --all --surfaces FILE 0.001` (see README.md,
"Adversarial arrangements"); it must end in seconds or with the --max-curves
message.
Only the Python standard library is used. Usage:
  gen_arrangements.py [--out DIR] [--only NAME,NAME]
"""

import argparse
import math
import os


def pairs(kind, values):
    out = ["0", kind, "8", "0"]
    for code, value in values:
        out += [str(code), repr(value) if isinstance(value, float) else str(value)]
    return out


def line(x0, y0, x1, y1):
    return pairs("LINE", [(10, x0), (20, y0), (30, 0.0), (11, x1), (21, y1), (31, 0.0)])


def circle(x, y, r):
    return pairs("CIRCLE", [(10, x), (20, y), (30, 0.0), (40, r)])


def ellipse(x, y, mx, my, ratio):
    return pairs("ELLIPSE", [(10, x), (20, y), (30, 0.0), (11, mx), (21, my), (31, 0.0),
                             (40, ratio), (41, 0.0), (42, 2 * math.pi)])


def spline(points, degree=3):
    """A clamped spline of uniform knots through the control points."""
    n = len(points)
    inner = n - degree - 1
    knots = [0.0] * (degree + 1) + [float(k + 1) for k in range(inner)] + [float(inner + 1)] * (degree + 1)
    values = [(70, 8), (71, degree), (72, len(knots)), (73, n)]
    values += [(40, k) for k in knots]
    for x, y in points:
        values += [(10, x), (20, y), (30, 0.0)]
    return pairs("SPLINE", values)


def square(x0, y0, side):
    x1, y1 = x0 + side, y0 + side
    return line(x0, y0, x1, y0) + line(x1, y0, x1, y1) + line(x1, y1, x0, y1) + line(x0, y1, x0, y0)


def line_copies():
    out = square(0.0, 0.0, 10.0)
    for _ in range(100000):
        out += line(0.0, 0.0, 10.0, 0.0)
    return out


def spline_copies():
    out = square(0.0, 0.0, 10.0)
    wave = [(-1.0, 5.0), (2.0, 9.0), (4.0, 1.0), (6.0, 9.0), (8.0, 1.0), (11.0, 5.0)]
    for _ in range(1000):
        out += spline(wave)
    return out


def ellipse_copies():
    out = line(-12.0, 1.0, 12.0, 1.0)
    for _ in range(1000):
        out += ellipse(0.0, 0.0, 10.0, 0.0, 0.5)
    return out


def circles_point():
    out = []
    n = 10000
    for k in range(n):
        a = 2 * math.pi * k / n
        r = 5.0 + (k % 7)
        out += circle(r * math.cos(a), r * math.sin(a), r)
    return out


def fan():
    out = []
    n = 20000
    for k in range(n):
        a = 2 * math.pi * k / n
        out += line(0.0, 0.0, 100.0 * math.cos(a), 100.0 * math.sin(a))
    return out


def spline_grid():
    out = []
    for k in range(50):
        c = 2.0 * k + 1.0
        out += line(0.0, c, 100.0, c) + line(c, 0.0, c, 100.0)
    points = []
    for k in range(10000):
        x = 100.0 * k / 9999
        y = 50.0 + 45.0 * math.sin(x * 0.7) * math.cos(x * 0.13)
        points.append((x, y))
    return out + spline(points)


CASES = {
    "line_copies": line_copies,
    "spline_copies": spline_copies,
    "ellipse_copies": ellipse_copies,
    "circles_point": circles_point,
    "fan": fan,
    "spline_grid": spline_grid,
}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "data", "arrangements"))
    parser.add_argument("--only", default=",".join(CASES))
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    for name in args.only.split(","):
        body = ["0", "SECTION", "2", "ENTITIES"] + CASES[name]() + ["0", "ENDSEC", "0", "EOF"]
        with open(os.path.join(args.out, name + ".dxf"), "w", newline="\n") as f:
            f.write("\n".join(body) + "\n")


if __name__ == "__main__":
    main()
