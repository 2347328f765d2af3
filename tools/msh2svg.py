#!/usr/bin/env python3
"""msh2svg.py -- draws a 2D mesh that the mesh generator wrote in its
version 2 ASCII format (gmsh -2 -format msh2) as an SVG picture.

Every triangle is drawn with its edges, filled in a light tone; every line
element (the mesh of a curve) is drawn darker on top, so that the holes
and their segments show. The picture is the x-y view, y upwards, fitted to
the mesh with a margin.

    msh2svg.py [--size PX] [-o OUT.svg] IN.msh

Python 3 standard library only.
"""

import argparse
import sys


def read_msh(lines):
    """(nodes, triangles, segments): nodes maps a number to (x, y); the
    others list node-number tuples."""
    nodes, triangles, segments = {}, [], []
    it = iter(lines)
    for line in it:
        line = line.strip()
        if line == "$MeshFormat":
            version = next(it).split()[0]
            if not version.startswith("2"):
                raise ValueError(f"mesh format {version}, not 2 (write it with -format msh2)")
        elif line == "$Nodes":
            for _ in range(int(next(it))):
                n, x, y, _z = next(it).split()
                nodes[int(n)] = (float(x), float(y))
        elif line == "$Elements":
            for _ in range(int(next(it))):
                fields = [int(v) for v in next(it).split()]
                kind, vertices = fields[1], tuple(fields[3 + fields[2]:])
                if kind == 2:
                    triangles.append(vertices)
                elif kind == 1:
                    segments.append(vertices)
    return nodes, triangles, segments


def fmt(value):
    return f"{value:.3f}".rstrip("0").rstrip(".")


def to_svg(nodes, triangles, segments, size=800):
    if not nodes:
        return f'<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}"/>\n'
    xs = [p[0] for p in nodes.values()]
    ys = [p[1] for p in nodes.values()]
    span = max(max(xs) - min(xs), max(ys) - min(ys)) or 1.0
    scale = (size - 20) / span
    width = (max(xs) - min(xs)) * scale + 20
    height = (max(ys) - min(ys)) * scale + 20

    def at(n):
        x, y = nodes[n]
        return f"{fmt((x - min(xs)) * scale + 10)} {fmt((max(ys) - y) * scale + 10)}"

    faces = "".join(f"M{at(a)}L{at(b)}L{at(c)}Z" for a, b, c in triangles)
    curves = "".join(f"M{at(a)}L{at(b)}" for a, b in segments)
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{fmt(width)}" height="{fmt(height)}" '
            f'viewBox="0 0 {fmt(width)} {fmt(height)}">\n'
            f'<rect width="100%" height="100%" fill="white"/>\n'
            f'<path d="{faces}" fill="#dde8f4" stroke="#4a6f96" stroke-width="0.3" '
            f'stroke-linejoin="round"/>\n'
            f'<path d="{curves}" fill="none" stroke="#102a43" stroke-width="1"/>\n'
            f"</svg>\n")


def main(argv=None):
    parser = argparse.ArgumentParser(description="Draw a msh2 mesh as SVG.")
    parser.add_argument("mesh")
    parser.add_argument("-o", "--output", default="-")
    parser.add_argument("--size", type=int, default=800)
    args = parser.parse_args(argv)
    with open(args.mesh) as f:
        nodes, triangles, segments = read_msh(f.read().splitlines())
    svg = to_svg(nodes, triangles, segments, args.size)
    if args.output == "-":
        sys.stdout.write(svg)
    else:
        with open(args.output, "w") as f:
            f.write(svg)
    return 0


if __name__ == "__main__":
    sys.exit(main())
