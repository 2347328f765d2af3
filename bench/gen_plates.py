#!/usr/bin/env python3
"""gen_plates.py -- writes a drawing of many plates with holes (ASCII DXF,
ENTITIES only) for timing --surfaces through the command line.

Plate k sits in cell (k mod side, k div side) of a square grid of 10 x 10
cells: an outline of four LINEs, 8 x 6, written in random order and
direction, with a circular hole (CIRCLE, radius 1.5) off its centre; every
fifth plate also has a square island (four LINEs) inside its hole, and
every tenth a second hole of its own. The same seed and count give the same
bytes. Only the Python standard library is used. Usage:
  gen_plates.py [--plates N] [--seed S] OUT.dxf
"""

import argparse
import math
import random


def line(out, layer, a, b):
    out.append("  0\nLINE\n  8\n%s\n 10\n%r\n 20\n%r\n 30\n0.0\n 11\n%r\n 21\n%r\n 31\n0.0\n"
               % (layer, a[0], a[1], b[0], b[1]))


def square(out, rng, layer, corners):
    edges = list(zip(corners, corners[1:] + corners[:1]))
    rng.shuffle(edges)
    for a, b in edges:
        if rng.random() < 0.5:
            a, b = b, a
        line(out, layer, a, b)


def circle(out, layer, x, y, r):
    out.append("  0\nCIRCLE\n  8\n%s\n 10\n%r\n 20\n%r\n 30\n0.0\n 40\n%r\n" % (layer, x, y, r))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--plates", type=int, default=200_000)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("out")
    args = ap.parse_args()
    rng = random.Random(args.seed)
    side = max(1, math.isqrt(args.plates - 1) + 1)
    with open(args.out, "w", newline="\n") as f:
        f.write("  0\nSECTION\n  2\nENTITIES\n")
        for k in range(args.plates):
            x0, y0 = 10.0 * (k % side), 10.0 * (k // side)
            out = []
            square(out, rng, "OUTLINE",
                   [(x0, y0), (x0 + 8, y0), (x0 + 8, y0 + 6), (x0, y0 + 6)])
            cx, cy = x0 + 2.5, y0 + 3.0
            circle(out, "HOLES", cx, cy, 1.5)
            if k % 5 == 0:
                square(out, rng, "ISLAND", [(cx - 0.5, cy - 0.5), (cx + 0.5, cy - 0.5),
                                            (cx + 0.5, cy + 0.5), (cx - 0.5, cy + 0.5)])
            if k % 10 == 0:
                circle(out, "HOLES", x0 + 6.0, y0 + 3.0, 1.0)
            f.write("".join(out))
        f.write("  0\nENDSEC\n  0\nEOF\n")


if __name__ == "__main__":
    main()
