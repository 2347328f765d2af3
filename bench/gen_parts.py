#!/usr/bin/env python3
"""gen_parts.py -- writes a sheet of machined parts (ASCII DXF, ENTITIES
only) for timing the regions stage: workload W6 of bench/run.sh.

Part k sits in cell (k mod side, k div side) of a square grid of 100 x 80
cells, moved by up to 5 units in x and y. Each part is:
  - an outline: a rectangle of 60-90 by 40-70 with corners rounded by
    fillet ARCs of radius 2-6 (four LINEs, four ARCs), on layer OUTLINE;
  - two bolt holes (CIRCLE, radius 2-3) near opposite corners, on HOLES;
  - a slot of width 4 along the bottom edge (two LINEs, two half ARCs),
    on SLOTS;
  - every third part (k mod 3 = 0): a window, a rounded rectangle (corner
    radius 2) in the middle, on WINDOWS, with an island in it, a CIRCLE or
    a square of four LINEs by turns, on ISLANDS.
No two features touch or cross. Within a part the entities come in random
order and each LINE in a random direction; every coordinate lies on a grid
of 0.25 and every arc end on a line's end, so all end points merge at any
tolerance from 1e-9 to 0.1. The same seed and count give the same bytes.

Read even-odd, the sheet has one surface per part and one per island, and
three holes per part (the bolt holes and the slot) and one per window:
--expect prints the summary line the translator's --surfaces runs must
print for the count, "surfaces S (H holes), 0 curves left open".

Only the Python standard library is used. Usage:
  gen_parts.py [--parts N] [--seed S] OUT.dxf
  gen_parts.py [--parts N] --expect
"""

import argparse
import math
import random

CELL_X, CELL_Y = 100.0, 80.0


def num(v):
    """A coordinate on the grid of 0.25 as its shortest decimal."""
    return repr(float(v))


def line(out, rng, layer, a, b):
    if rng.random() < 0.5:
        a, b = b, a
    out.append("  0\nLINE\n  8\n%s\n 10\n%s\n 20\n%s\n 11\n%s\n 21\n%s\n"
               % (layer, num(a[0]), num(a[1]), num(b[0]), num(b[1])))


def arc(out, layer, c, r, start, end):
    out.append("  0\nARC\n  8\n%s\n 10\n%s\n 20\n%s\n 40\n%s\n 50\n%s\n 51\n%s\n"
               % (layer, num(c[0]), num(c[1]), num(r), num(start), num(end)))


def circle(out, layer, c, r):
    out.append("  0\nCIRCLE\n  8\n%s\n 10\n%s\n 20\n%s\n 40\n%s\n"
               % (layer, num(c[0]), num(c[1]), num(r)))


def rounded_rectangle(out, rng, layer, x0, y0, x1, y1, r):
    """Four LINEs and four quarter ARCs, counter-clockwise from the bottom."""
    line(out, rng, layer, (x0 + r, y0), (x1 - r, y0))
    line(out, rng, layer, (x1, y0 + r), (x1, y1 - r))
    line(out, rng, layer, (x1 - r, y1), (x0 + r, y1))
    line(out, rng, layer, (x0, y1 - r), (x0, y0 + r))
    arc(out, layer, (x1 - r, y0 + r), r, 270, 360)
    arc(out, layer, (x1 - r, y1 - r), r, 0, 90)
    arc(out, layer, (x0 + r, y1 - r), r, 90, 180)
    arc(out, layer, (x0 + r, y0 + r), r, 180, 270)


def slot(out, rng, layer, xa, xb, y, half):
    """A slot of half-width `half` between the centres (xa, y) and (xb, y)."""
    line(out, rng, layer, (xa, y - half), (xb, y - half))
    line(out, rng, layer, (xb, y + half), (xa, y + half))
    arc(out, layer, (xa, y), half, 90, 270)
    arc(out, layer, (xb, y), half, 270, 90)


def part(rng, k, side):
    """The entities of part k, shuffled."""
    out = []
    x0 = CELL_X * (k % side) + 0.5 * rng.randint(0, 10)
    y0 = CELL_Y * (k // side) + 0.5 * rng.randint(0, 10)
    w = 60 + 0.5 * rng.randint(0, 60)
    h = 40 + 0.5 * rng.randint(0, 60)
    x1, y1 = x0 + w, y0 + h
    rounded_rectangle(out, rng, "OUTLINE", x0, y0, x1, y1, 2 + 0.5 * rng.randint(0, 8))
    circle(out, "HOLES", (x0 + 8, y0 + 8), 2 + 0.5 * rng.randint(0, 2))
    circle(out, "HOLES", (x1 - 8, y1 - 8), 2 + 0.5 * rng.randint(0, 2))
    slot(out, rng, "SLOTS", x0 + 16, x1 - 16, y0 + 8, 2)
    if k % 3 == 0:
        wx0, wy0, wx1, wy1 = x0 + 14, y0 + 16, x1 - 14, y1 - 14
        rounded_rectangle(out, rng, "WINDOWS", wx0, wy0, wx1, wy1, 2)
        cx, cy = (wx0 + wx1) / 2, (wy0 + wy1) / 2
        # a quarter of the window's smaller side, on the grid of 0.25
        q = math.floor(min(wx1 - wx0, wy1 - wy0)) / 4
        if (k // 3) % 2 == 0:
            circle(out, "ISLANDS", (cx, cy), q)
        else:
            corners = [(cx - q, cy - q), (cx + q, cy - q), (cx + q, cy + q), (cx - q, cy + q)]
            for a, b in zip(corners, corners[1:] + corners[:1]):
                line(out, rng, "ISLANDS", a, b)
    rng.shuffle(out)
    return out


def expected_summary(parts):
    windows = (parts + 2) // 3
    return "surfaces %d (%d holes), 0 curves left open" % (parts + windows, 3 * parts + windows)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--parts", type=int, default=150_000)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--expect", action="store_true",
                    help="print the --surfaces summary line for the count and stop")
    ap.add_argument("out", nargs="?")
    args = ap.parse_args()
    if args.parts < 1:
        ap.error("--parts needs at least 1")
    if args.expect:
        print(expected_summary(args.parts))
        return
    if args.out is None:
        ap.error("the drawing to write is missing")
    rng = random.Random(args.seed)
    side = math.isqrt(args.parts - 1) + 1
    with open(args.out, "w", newline="\n") as f:
        f.write("  0\nSECTION\n  2\nENTITIES\n")
        chunk = []
        for k in range(args.parts):
            chunk.extend(part(rng, k, side))
            if len(chunk) >= 32768:
                f.write("".join(chunk))
                chunk = []
        f.write("".join(chunk))
        f.write("  0\nENDSEC\n  0\nEOF\n")


if __name__ == "__main__":
    main()
