#!/usr/bin/python3
"""shapely_regions.py -- the regions of a drawing as a user's own pipeline
finds them with Shapely, the reference row of workload W6 in bench/run.sh.

Reads the LINE, ARC and CIRCLE entities of ENTITIES with a plain reader of
the group pairs (no blocks, no extrusion), or with --reader ezdxf through
Debian's python3-ezdxf (its readfile and its flattening); flattens every
arc and circle into chords no farther than SAGITTA from the curve, rounds
every coordinate to DIGITS decimals, nodes all of it with unary_union,
finds the faces with polygonize and reads them even-odd: a face inside an
even number of other faces is a surface, the faces directly inside it its
holes. Prints "surfaces S (H holes)" and, with --expect LINE, fails unless
that is the start of LINE (the translator's summary line).

Needs Debian's python3-shapely (run with /usr/bin/python3); for the
benchmark only, never the translator or its tests. Usage:
  shapely_regions.py DRAWING.dxf [--sagitta S] [--reader plain|ezdxf]
                     [--expect "surfaces ..."]
"""

import argparse
import math
import sys
import warnings

from shapely.geometry import LineString, Polygon
from shapely.ops import polygonize, unary_union
from shapely.strtree import STRtree

# Coordinates are rounded to this many decimals, so that an arc's computed
# end meets the line drawn to it (the drawing's own tolerance, done the
# simple way).
DIGITS = 6


def entities(path):
    """(kind, {code: value}) for each entity of the ENTITIES section."""
    with open(path) as f:
        lines = f.read().split("\n")
    in_entities = False
    kind, groups = None, {}
    for i in range(0, len(lines) - 1, 2):
        code, value = int(lines[i]), lines[i + 1].strip()
        if code == 0:
            if kind is not None:
                yield kind, groups
            kind, groups = None, {}
            if value == "ENDSEC":
                in_entities = False
            elif in_entities:
                kind = value
        elif code == 2 and kind is None and value == "ENTITIES":
            in_entities = True
        elif kind is not None:
            groups[code] = value


def arc_points(cx, cy, r, start, end, sagitta):
    """Chords of the arc counter-clockwise from start to end (degrees)."""
    a0 = math.radians(start)
    sweep = math.radians(end) - a0
    if sweep <= 0:
        sweep += 2 * math.pi
    step = 2 * math.acos(max(-1.0, 1 - sagitta / r)) if r > sagitta else math.pi / 2
    n = max(2, math.ceil(sweep / step))
    return [(round(cx + r * math.cos(a0 + sweep * k / n), DIGITS),
             round(cy + r * math.sin(a0 + sweep * k / n), DIGITS)) for k in range(n + 1)]


def curves(path, sagitta):
    """The LINE, ARC and CIRCLE entities as line strings, read plainly."""
    out = []
    for kind, g in entities(path):
        if kind == "LINE":
            out.append(LineString([(round(float(g[10]), DIGITS), round(float(g[20]), DIGITS)),
                                   (round(float(g[11]), DIGITS), round(float(g[21]), DIGITS))]))
        elif kind in ("ARC", "CIRCLE"):
            cx, cy, r = float(g[10]), float(g[20]), float(g[40])
            start, end = (float(g[50]), float(g[51])) if kind == "ARC" else (0.0, 360.0)
            out.append(LineString(arc_points(cx, cy, r, start, end, sagitta)))
    return out


def ezdxf_curves(path, sagitta):
    """The same curves as read and flattened by ezdxf."""
    import ezdxf
    out = []
    for e in ezdxf.readfile(path).modelspace():
        kind = e.dxftype()
        if kind == "LINE":
            ends = [e.dxf.start, e.dxf.end]
        elif kind in ("ARC", "CIRCLE"):
            ends = list(e.flattening(sagitta))
        else:
            continue
        out.append(LineString([(round(p.x, DIGITS), round(p.y, DIGITS)) for p in ends]))
    return out


def even_odd(faces):
    """(surfaces, holes): faces by the parity of the faces around them."""
    outlines = [Polygon(f.exterior) for f in faces]
    with warnings.catch_warnings():  # Shapely 2's STRtree answers indices
        warnings.simplefilter("ignore")
        tree = STRtree(outlines)
    index = {id(o): k for k, o in enumerate(outlines)}
    surfaces = holes = 0
    for k, face in enumerate(faces):
        inside = face.representative_point()
        depth = sum(1 for o in tree.query(inside)
                    if index[id(o)] != k and o.contains(inside))
        if depth % 2 == 0:
            surfaces += 1
            holes += len(face.interiors)
    return surfaces, holes


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("drawing")
    ap.add_argument("--sagitta", type=float, default=0.01)
    ap.add_argument("--reader", choices=("plain", "ezdxf"), default="plain")
    ap.add_argument("--expect")
    args = ap.parse_args()
    read = ezdxf_curves if args.reader == "ezdxf" else curves
    faces = list(polygonize(unary_union(read(args.drawing, args.sagitta))))
    surfaces, holes = even_odd(faces)
    found = "surfaces %d (%d holes)" % (surfaces, holes)
    print(found)
    if args.expect is not None and not args.expect.startswith(found):
        print("shapely_regions.py: expected %s" % args.expect, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
