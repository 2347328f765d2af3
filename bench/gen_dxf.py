#!/usr/bin/env python3
"""gen_dxf.py -- writes the benchmark drawings (ASCII DXF) into a directory.

Workloads, all from one seed; the same seed and arguments give the same bytes:
  w1.dxf      realistic: ~100 MB, about a million entities (LINE, ARC, CIRCLE,
              POINT, TEXT, LWPOLYLINE, POLYLINE/VERTEX/SEQEND, 3DFACE) on a
              snapped grid, most end points shared, some jittered to lie within
              0.0004 of a grid node (inside a 0.001 merge tolerance);
  w2.dxf      tree-bound: 2 million POINT entities at distinct random places,
              at least 0.25 apart, in random order;
  w3.dxf      parse-bound: w1.dxf with every entity name in ENTITIES written in
              lower case (same length, same coordinates), so that no entity
              converts and only the reader and the bounding box work;
  w4/dNNN.dxf 1,000 small drawings of about 10 KB each, w1's mix;
  w5.dxf      dense: ~100 MB with more points and curves per byte than w1
              (chains of lines, corners rounded by fillet arcs, hole circles,
              arcs, points, some polylines, faces, text and inserts), every
              entity written in either the R12 layout (layer, no handle) or
              the R2000 one (handle, owner, subclass markers), some with an
              extrusion direction (210/220/230), values as 12.5, 1.25E+01 or
              1.250000000000E+01.

Only the Python standard library is used. Usage:
  gen_dxf.py [--out DIR] [--seed N] [--scale F] [--only w1,w2,w3,w4,w5]
--scale multiplies the entity counts of w1-w3 and w5 (for a quick trial run).
"""

import argparse
import bisect
import os
import random
import sys
import time

# The snapped grid, in units of 0.0001 drawing units: node (i, j) lies at
# (GRID_X0 + i * STEP, GRID_Y0 + j * STEP) units, written as a short decimal.
UNIT = 10000
STEP = 2000  # 0.2
GRID_X0 = 1523510  # 152.351
GRID_Y0 = 848400  # 84.84
GRID_NX = 4000  # x up to about 952: single-precision spacing 6e-5 there
GRID_NY = 3000
# Jittered points lie 1..4 units (0.0001..0.0004) off their node.

LAYERS = ["0", "A-WALL", "A-DOOR", "A-GLAZ", "S-GRID", "S-COLS", "M-DUCT",
          "E-LITE", "P-PIPE", "C-TOPO", "A-ANNO-TEXT", "DEFPOINTS"]
WORDS = ["DOOR", "WINDOW", "ROOM", "STAIR", "CORRIDOR", "OFFICE", "STORE",
         "WC", "LIFT", "PLANT", "RISER", "SHAFT", "EXIT", "LOBBY", "LEVEL",
         "GRID", "SECTION", "DETAIL", "NORTH", "BEAM", "COLUMN", "SLAB"]

W1_ENTITIES = 720_000
W2_POINTS = 2_000_000
W4_DRAWINGS = 1000
W4_ENTITIES = 48
W5_FEATURES = 335_000
CHUNK_BYTES = 1 << 22


def code(c):
    """A group code line, right-aligned to three columns."""
    return "%3d\n" % c


def dec(u):
    """A value in units as the shortest decimal with at least one decimal."""
    s = "%d.%04d" % divmod(u, UNIT)
    s = s.rstrip("0")
    return s + "0" if s.endswith(".") else s


def expo(u):
    """A value in units in AutoCAD's long E form, 1.523510000000E+02."""
    return "%.12E" % (u / UNIT)


def short_expo(u):
    """A value in units in the short E form, 1.52351E+02 (1.0E+02 at least)."""
    mantissa, exponent = ("%.12E" % (u / UNIT)).split("E")
    mantissa = mantissa.rstrip("0")
    if mantissa.endswith("."):
        mantissa += "0"
    return mantissa + "E" + exponent


def styled(u, style):
    """A value in units in one of the three styles: 0 decimal, 1 long E, 2 short E."""
    return dec(u) if style == 0 else expo(u) if style == 1 else short_expo(u)


class Grid:
    """Formatted coordinates of the grid nodes, cached per axis and style."""

    def __init__(self):
        xs = [GRID_X0 + i * STEP for i in range(GRID_NX + 1)]
        ys = [GRID_Y0 + j * STEP for j in range(GRID_NY + 1)]
        self.xr = [dec(u) for u in xs]
        self.yr = [dec(u) for u in ys]
        self.xe = [expo(u) for u in xs]
        self.ye = [expo(u) for u in ys]

    def x(self, i, jit, exp):
        if jit:
            u = GRID_X0 + i * STEP + jit
            return expo(u) if exp else dec(u)
        return self.xe[i] if exp else self.xr[i]

    def y(self, j, jit, exp):
        if jit:
            u = GRID_Y0 + j * STEP + jit
            return expo(u) if exp else dec(u)
        return self.ye[j] if exp else self.yr[j]


def num(v, exp):
    """A real value off the grid: shortest round-trip form or the E form."""
    return "%.12E" % v if exp else repr(v)


class Drawing:
    """Writes one drawing: HEADER, TABLES, BLOCKS, ENTITIES, OBJECTS, EOF."""

    def __init__(self, out, rng, grid, lower_names):
        self.out = out
        self.rng = rng
        self.grid = grid
        self.lower = lower_names
        self.parts = []
        self.size = 0
        self.handle = 0x100
        self.entities = 0
        self.recent = []  # nodes already used, for shared end points
        self.counts = {}

    # -- output ---------------------------------------------------------
    def put(self, s):
        self.parts.append(s)
        self.size += len(s)
        if self.size >= CHUNK_BYTES:
            self.flush()

    def flush(self):
        if self.parts:
            self.out.write("".join(self.parts))
            self.parts = []
            self.size = 0

    def next_handle(self):
        self.handle += 1
        return "%X" % self.handle

    def start(self, name, subclass, owner="1F"):
        """Group 0 and the common groups of an entity, up to its subclass."""
        self.entities += 1
        self.counts[name] = self.counts.get(name, 0) + 1
        rng = self.rng
        layer = LAYERS[int(rng.random() * len(LAYERS))]
        extra = ""
        r = rng.random()
        if r < 0.08:
            extra = " 62\n%6d\n" % (1 + int(rng.random() * 7))
        elif r < 0.12:
            extra = "  6\nHIDDEN\n"
        name_line = name.lower() if self.lower else name
        s = "  0\n%s\n  5\n%s\n330\n%s\n100\nAcDbEntity\n  8\n%s\n%s" % (
            name_line, self.next_handle(), owner, layer, extra)
        if subclass:
            s += "100\n%s\n" % subclass
        return s

    # -- nodes ----------------------------------------------------------
    def node(self):
        """A start node: often one already used (shared), sometimes jittered."""
        rng = self.rng
        if self.recent and rng.random() < 0.35:
            i, j, _, _ = self.recent[int(rng.random() * len(self.recent))]
            if rng.random() < 0.25:
                return (i, j, jitter(rng), jitter(rng))
            return (i, j, 0, 0)
        return (int(rng.random() * GRID_NX), int(rng.random() * GRID_NY), 0, 0)

    def remember(self, n):
        if len(self.recent) < 4096:
            self.recent.append(n)
        else:
            self.recent[int(self.rng.random() * 4096)] = n

    def xy(self, n, exp):
        g = self.grid
        return g.x(n[0], n[2], exp), g.y(n[1], n[3], exp)

    # -- entities -------------------------------------------------------
    def line(self, a, b, exp):
        ax, ay = self.xy(a, exp)
        bx, by = self.xy(b, exp)
        self.put(self.start("LINE", "AcDbLine") +
                 " 10\n%s\n 20\n%s\n 30\n0.0\n 11\n%s\n 21\n%s\n 31\n0.0\n" % (ax, ay, bx, by))

    def chain(self):
        """A run of lines end to end on the grid, now and then with a
        jittered joint."""
        rng = self.rng
        exp = rng.random() < 0.1
        a = self.node()
        self.remember(a)
        for _ in range(2 + int(rng.random() * 20)):
            b = step(rng, a)
            self.line(a, b, exp)
            if rng.random() < 0.03:  # the next line starts slightly off
                a = (b[0], b[1], jitter(rng), jitter(rng))
            else:
                a = b
        self.remember(a)

    def rectangle(self):
        rng = self.rng
        exp = rng.random() < 0.1
        i, j, _, _ = self.node()
        w = 1 + int(rng.random() * 40)
        h = 1 + int(rng.random() * 40)
        i = min(i, GRID_NX - w)
        j = min(j, GRID_NY - h)
        c = [(i, j, 0, 0), (i + w, j, 0, 0), (i + w, j + h, 0, 0), (i, j + h, 0, 0)]
        for k in range(4):
            self.line(c[k], c[(k + 1) % 4], exp)
        self.remember(c[2])

    def circle(self):
        rng = self.rng
        exp = rng.random() < 0.1
        n = self.node()
        x, y = self.xy(n, exp)
        r = (expo if exp else dec)((1 + int(rng.random() * 25)) * STEP // 2)
        self.put(self.start("CIRCLE", "AcDbCircle") +
                 " 10\n%s\n 20\n%s\n 30\n0.0\n 40\n%s\n" % (x, y, r))

    def arc(self):
        rng = self.rng
        exp = rng.random() < 0.1
        n = self.node()
        x, y = self.xy(n, exp)
        r = (expo if exp else dec)((1 + int(rng.random() * 25)) * STEP)
        if rng.random() < 0.7:  # snapped angles, some sweeps exactly 180
            a0 = 15.0 * int(rng.random() * 24)
            a1 = (a0 + 15.0 * (1 + int(rng.random() * 23))) % 360.0
        else:
            a0 = rng.random() * 360.0
            a1 = (a0 + 1.0 + rng.random() * 358.0) % 360.0
        self.put(self.start("ARC", "AcDbCircle") +
                 " 10\n%s\n 20\n%s\n 30\n0.0\n 40\n%s\n100\nAcDbArc\n 50\n%s\n 51\n%s\n" %
                 (x, y, r, num(a0, exp), num(a1, exp)))
        self.remember(n)

    def point(self):
        rng = self.rng
        exp = rng.random() < 0.1
        n = self.node()
        x, y = self.xy(n, exp)
        self.put(self.start("POINT", "AcDbPoint") + " 10\n%s\n 20\n%s\n 30\n0.0\n" % (x, y))

    def text(self):
        rng = self.rng
        exp = rng.random() < 0.1
        n = self.node()
        x, y = self.xy(n, exp)
        words = " ".join(WORDS[int(rng.random() * len(WORDS))]
                         for _ in range(1 + int(rng.random() * 3)))
        if rng.random() < 0.5:
            words += " %d" % int(rng.random() * 1000)
        height = (0.125, 2.5, 3.5, 0.1875)[int(rng.random() * 4)]
        s = self.start("TEXT", "AcDbText")
        s += " 10\n%s\n 20\n%s\n 30\n0.0\n 40\n%s\n  1\n%s\n" % (x, y, num(height, exp), words)
        if rng.random() < 0.2:
            s += " 50\n%s\n" % num(90.0 * (1 + int(rng.random() * 3)), exp)
        s += "  7\nSTANDARD\n"
        if rng.random() < 0.3:
            a = step(rng, n)
            ax, ay = self.xy(a, exp)
            s += " 72\n     1\n 11\n%s\n 21\n%s\n 31\n0.0\n" % (ax, ay)
        s += "100\nAcDbText\n"
        self.put(s)

    def lwpolyline(self):
        rng = self.rng
        exp = rng.random() < 0.1
        a = self.node()
        count = 2 + int(rng.random() * 10)
        closed = 1 if rng.random() < 0.4 else 0
        s = [self.start("LWPOLYLINE", "AcDbPolyline"),
             " 90\n%9d\n 70\n%6d\n 43\n0.0\n" % (count, closed)]
        for _ in range(count):
            x, y = self.xy(a, exp)
            s.append(" 10\n%s\n 20\n%s\n" % (x, y))
            a = step(rng, a)
        self.put("".join(s))

    def polyline(self):
        rng = self.rng
        exp = rng.random() < 0.1
        head = self.start("POLYLINE", "AcDb2dPolyline")
        owner = "%X" % self.handle
        s = [head, " 66\n     1\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 70\n%6d\n" %
             (1 if rng.random() < 0.3 else 0)]
        a = self.node()
        for _ in range(3 + int(rng.random() * 14)):
            x, y = self.xy(a, exp)
            s.append(self.start("VERTEX", "AcDbVertex", owner) +
                     "100\nAcDb2dVertex\n 10\n%s\n 20\n%s\n 30\n0.0\n" % (x, y))
            a = step(rng, a)
        s.append(self.start("SEQEND", "", owner))
        self.put("".join(s))

    def face(self):
        """A terrain facet: a grid cell with heights; some are triangles
        (fourth corner repeats the third), a few degenerate."""
        rng = self.rng
        exp = rng.random() < 0.1
        i, j, _, _ = self.node()
        i = min(i, GRID_NX - 1)
        j = min(j, GRID_NY - 1)
        c = [(i, j), (i + 1, j), (i + 1, j + 1), (i, j + 1)]
        r = rng.random()
        if r < 0.2:
            c[3] = c[2]
        elif r < 0.23:
            c[1] = c[0]
        g = self.grid
        s = [self.start("3DFACE", "AcDbFace")]
        for k in range(4):
            ci, cj = c[k]
            z = num(height_at(ci, cj), exp)
            s.append(" 1%d\n%s\n 2%d\n%s\n 3%d\n%s\n" %
                     (k, g.x(ci, 0, exp), k, g.y(cj, 0, exp), k, z))
        if rng.random() < 0.3:
            s.append(" 70\n%6d\n" % int(rng.random() * 16))
        self.put("".join(s))

    # -- the dense drawing (w5) ----------------------------------------
    # Coordinates in units on w1's grid; each entity picks its layout (R12
    # or R2000) and its value style; a tenth carries an extrusion direction.
    def dense_head(self, name, subclasses):
        rng = self.rng
        self.entities += 1
        self.counts[name] = self.counts.get(name, 0) + 1
        layer = LAYERS[int(rng.random() * len(LAYERS))]
        if rng.random() < 0.4:  # R12: no handle, no subclass markers
            s = "  0\n%s\n  8\n%s\n" % (name, layer)
            if rng.random() < 0.1:
                s += " 62\n%6d\n" % (1 + int(rng.random() * 7))
            return s, False
        s = "  0\n%s\n  5\n%s\n330\n1F\n100\nAcDbEntity\n  8\n%s\n" % (
            name, self.next_handle(), layer)
        if rng.random() < 0.08:
            s += "  6\nHIDDEN\n"
        return s + "".join("100\n%s\n" % sub for sub in subclasses), True

    def dense_style(self):
        r = self.rng.random()
        return 0 if r < 0.75 else 1 if r < 0.87 else 2

    def dense_tail(self):
        """The extrusion direction of a tenth of the entities (always +z)."""
        if self.rng.random() < 0.1:
            return "210\n0.0\n220\n0.0\n230\n1.0\n"
        return ""

    def dense_line(self, ax, ay, bx, by, st):
        head, _ = self.dense_head("LINE", ("AcDbLine",))
        self.put(head + " 10\n%s\n 20\n%s\n 30\n0.0\n 11\n%s\n 21\n%s\n 31\n0.0\n" %
                 (styled(ax, st), styled(ay, st), styled(bx, st), styled(by, st)) + self.dense_tail())

    def dense_arc(self, cx, cy, r, a0, a1, st):
        head, _ = self.dense_head("ARC", ("AcDbCircle", "AcDbArc"))
        if "AcDbArc" in head:  # R2000: the arc's own subclass comes after the radius
            head = head.replace("100\nAcDbArc\n", "")
            mid = "100\nAcDbArc\n"
        else:
            mid = ""
        self.put(head + " 10\n%s\n 20\n%s\n 30\n0.0\n 40\n%s\n" %
                 (styled(cx, st), styled(cy, st), styled(r, st)) + self.dense_tail() + mid +
                 " 50\n%s\n 51\n%s\n" % (num(a0, st > 0), num(a1, st > 0)))

    def dense_node(self):
        """A grid node in units: often near one already used."""
        rng = self.rng
        if self.recent and rng.random() < 0.3:
            i, j, _, _ = self.recent[int(rng.random() * len(self.recent))]
            i = min(max(i + int(rng.random() * 9) - 4, 0), GRID_NX)
            j = min(max(j + int(rng.random() * 9) - 4, 0), GRID_NY)
        else:
            i, j = int(rng.random() * GRID_NX), int(rng.random() * GRID_NY)
        self.remember((i, j, 0, 0))
        return GRID_X0 + i * STEP, GRID_Y0 + j * STEP

    def dense_chain(self):
        """Lines end to end, a few joints jittered within the tolerance."""
        rng = self.rng
        st = self.dense_style()
        x, y = self.dense_node()
        for _ in range(1 + int(rng.random() * 6)):
            d = int(rng.random() * 4)
            k = (1 + int(rng.random() * 20)) * STEP
            nx, ny = x + ((k, -k, 0, 0)[d]), y + ((0, 0, k, -k)[d])
            self.dense_line(x, y, nx, ny, st)
            if rng.random() < 0.05:
                nx += jitter(rng)
            x, y = nx, ny

    def dense_fillet(self):
        """A corner rounded by a quarter arc tangent to both lines."""
        rng = self.rng
        st = self.dense_style()
        x, y = self.dense_node()
        r = (1 + int(rng.random() * 9)) * STEP // 2
        a = (2 + int(rng.random() * 20)) * STEP
        b = (2 + int(rng.random() * 20)) * STEP
        q = int(rng.random() * 4)  # which corner: the arc turns by 90 degrees
        sx, sy = (1, 1, -1, -1)[q], (1, -1, 1, -1)[q]
        cx, cy = x + sx * r, y + sy * r
        # the line along x ends where the arc starts, the line along y
        # starts where it ends
        hx, hy = cx, y
        vx, vy = x, cy
        self.dense_line(hx + sx * a, hy, hx, hy, st)
        a_h = (270.0, 90.0, 270.0, 90.0)[q]  # angle of (hx, hy) seen from the centre
        a_v = (180.0, 180.0, 0.0, 0.0)[q]
        a0, a1 = (a_h, a_v) if (a_v - a_h) % 360.0 < 180.0 else (a_v, a_h)
        self.dense_arc(cx, cy, r, a0, a1, st)
        self.dense_line(vx, vy, vx, vy + sy * b, st)

    def dense_circles(self):
        """A row of holes of one radius."""
        rng = self.rng
        st = self.dense_style()
        x, y = self.dense_node()
        r = (1 + int(rng.random() * 6)) * STEP // 4
        pitch = (2 + int(rng.random() * 4)) * STEP
        for k in range(1 + int(rng.random() * 4)):
            head, _ = self.dense_head("CIRCLE", ("AcDbCircle",))
            self.put(head + " 10\n%s\n 20\n%s\n 30\n0.0\n 40\n%s\n" %
                     (styled(x + k * pitch, st), styled(y, st), styled(r, st)) + self.dense_tail())

    def dense_lone_arc(self):
        rng = self.rng
        st = self.dense_style()
        x, y = self.dense_node()
        r = (1 + int(rng.random() * 25)) * STEP
        a0 = 15.0 * int(rng.random() * 24) if rng.random() < 0.7 else rng.random() * 360.0
        a1 = (a0 + 5.0 + rng.random() * 350.0) % 360.0
        self.dense_arc(x, y, r, a0, a1, st)

    def dense_point(self):
        st = self.dense_style()
        x, y = self.dense_node()
        head, _ = self.dense_head("POINT", ("AcDbPoint",))
        self.put(head + " 10\n%s\n 20\n%s\n 30\n0.0\n" % (styled(x, st), styled(y, st)) +
                 self.dense_tail())

    def dense_insert(self):
        rng = self.rng
        st = self.dense_style()
        x, y = self.dense_node()
        head, _ = self.dense_head("INSERT", ("AcDbBlockReference",))
        self.put(head + "  2\nBOLT-M%d\n 10\n%s\n 20\n%s\n 30\n0.0\n 50\n%s\n" %
                 (6 + 2 * int(rng.random() * 5), styled(x, st), styled(y, st),
                  num(90.0 * int(rng.random() * 4), st > 0)))

    def dense_entities_section(self, features):
        rng = self.rng
        kinds = [(0.28, self.dense_chain), (0.19, self.dense_fillet), (0.16, self.dense_circles),
                 (0.12, self.dense_lone_arc), (0.07, self.dense_point), (0.03, self.text),
                 (0.03, self.lwpolyline), (0.01, self.polyline), (0.04, self.face),
                 (0.04, self.dense_insert)]
        total = sum(w for w, _ in kinds)
        cumulative, acc = [], 0.0
        for w, _ in kinds:
            acc += w / total
            cumulative.append(acc)
        makers = [m for _, m in kinds]
        self.put("  0\nSECTION\n  2\nENTITIES\n")
        for _ in range(features):
            makers[min(bisect.bisect(cumulative, rng.random()), len(makers) - 1)]()
        self.put("  0\nENDSEC\n")

    def write_dense(self, features):
        self.header()
        self.tables()
        self.blocks()
        self.dense_entities_section(features)
        self.objects()
        self.flush()

    # -- sections -------------------------------------------------------
    def header(self):
        g = self.grid
        self.put("  0\nSECTION\n  2\nHEADER\n"
                 "  9\n$ACADVER\n  1\nAC1015\n"
                 "  9\n$ACADMAINTVER\n 70\n     6\n"
                 "  9\n$DWGCODEPAGE\n  3\nANSI_1252\n"
                 "  9\n$INSBASE\n 10\n0.0\n 20\n0.0\n 30\n0.0\n"
                 "  9\n$EXTMIN\n 10\n%s\n 20\n%s\n 30\n0.0\n"
                 "  9\n$EXTMAX\n 10\n%s\n 20\n%s\n 30\n%s\n"
                 "  9\n$LIMMIN\n 10\n0.0\n 20\n0.0\n"
                 "  9\n$LIMMAX\n 10\n1000.0\n 20\n800.0\n"
                 "  9\n$ORTHOMODE\n 70\n     1\n"
                 "  9\n$LTSCALE\n 40\n1.0\n"
                 "  9\n$TEXTSIZE\n 40\n0.1875\n"
                 "  9\n$TEXTSTYLE\n  7\nSTANDARD\n"
                 "  9\n$CLAYER\n  8\n0\n"
                 "  9\n$DIMSCALE\n 40\n48.0\n"
                 "  9\n$DIMASZ\n 40\n0.125\n"
                 "  9\n$LUNITS\n 70\n     2\n"
                 "  9\n$LUPREC\n 70\n     4\n"
                 "  9\n$HANDSEED\n  5\nFFFFFF\n"
                 "  0\nENDSEC\n" %
                 (g.xr[0], g.yr[0], g.xr[GRID_NX], g.yr[GRID_NY], repr(height_at(0, 0) + 10.0)))

    def tables(self):
        s = ["  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLAYER\n  5\n2\n100\nAcDbSymbolTable\n"
             " 70\n%6d\n" % len(LAYERS)]
        for k, name in enumerate(LAYERS):
            s.append("  0\nLAYER\n  5\n%X\n330\n2\n100\nAcDbSymbolTableRecord\n100\n"
                     "AcDbLayerTableRecord\n  2\n%s\n 70\n     0\n 62\n%6d\n  6\nCONTINUOUS\n"
                     "370\n    -3\n" % (0x10 + k, name, 1 + k % 7))
        s.append("  0\nENDTAB\n  0\nENDSEC\n")
        self.put("".join(s))

    def blocks(self):
        self.put("  0\nSECTION\n  2\nBLOCKS\n"
                 "  0\nBLOCK\n  5\n20\n330\n1F\n100\nAcDbEntity\n  8\n0\n100\nAcDbBlockBegin\n"
                 "  2\n*Model_Space\n 70\n     0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n  3\n*Model_Space\n"
                 "  1\n\n  0\nENDBLK\n  5\n21\n330\n1F\n100\nAcDbEntity\n  8\n0\n100\nAcDbBlockEnd\n"
                 "  0\nENDSEC\n")

    def objects(self):
        self.put("  0\nSECTION\n  2\nOBJECTS\n  0\nDICTIONARY\n  5\nC\n330\n0\n100\n"
                 "AcDbDictionary\n281\n     1\n  3\nACAD_GROUP\n350\nD\n  0\nENDSEC\n  0\nEOF\n")

    def entities_section(self, count):
        rng = self.rng
        kinds = [(0.045, self.chain), (0.020, self.rectangle), (0.085, self.arc),
                 (0.055, self.circle), (0.060, self.point), (0.045, self.text),
                 (0.055, self.lwpolyline), (0.010, self.polyline), (0.045, self.face)]
        total = sum(w for w, _ in kinds)
        cumulative, acc = [], 0.0
        for w, _ in kinds:
            acc += w / total
            cumulative.append(acc)
        makers = [m for _, m in kinds]
        self.put("  0\nSECTION\n  2\nENTITIES\n")
        while self.entities < count:
            makers[min(bisect.bisect(cumulative, rng.random()), len(makers) - 1)]()
        self.put("  0\nENDSEC\n")

    def write(self, count):
        self.header()
        self.tables()
        self.blocks()
        self.entities_section(count)
        self.objects()
        self.flush()


def jitter(rng):
    """A non-zero offset of 1..4 jitter units, either sign."""
    k = 1 + int(rng.random() * 4)
    return k if rng.random() < 0.5 else -k


def step(rng, n):
    """The grid node one straight segment away from n (mostly along an axis)."""
    i, j = n[0], n[1]
    d = int(rng.random() * 10)
    k = 1 + int(rng.random() * 30)
    di, dj = ((1, 0), (-1, 0), (0, 1), (0, -1), (1, 0), (-1, 0), (0, 1), (0, -1),
              (1, 1), (1, -1))[d]
    i += di * k
    j += dj * k
    if not 0 <= i <= GRID_NX:
        i -= 2 * di * k
    if not 0 <= j <= GRID_NY:
        j -= 2 * dj * k
    return (i, j, 0, 0)


def height_at(i, j):
    """Terrain height of a grid node, a smooth function with a few decimals."""
    return round(12.5 + ((i * 37 + j * 91) % 400) * 0.0125, 4)


def write_drawing(path, seed, count, grid, lower_names=False):
    rng = random.Random(seed)
    with open(path, "w", encoding="ascii", newline="\n") as out:
        d = Drawing(out, rng, grid, lower_names)
        d.write(count)
    return d


def write_points(path, seed, count):
    """POINT entities at distinct cells of a 0.5 grid, each offset randomly
    by less than 0.25, so that no two lie within any tolerance below 0.25."""
    rng = random.Random(seed)
    side = 2000
    while side * side < 2 * count:
        side *= 2
    cells = rng.sample(range(side * side), count)
    with open(path, "w", encoding="ascii", newline="\n") as out:
        out.write("  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1009\n"
                  "  9\n$EXTMIN\n 10\n0.0\n 20\n0.0\n 30\n0.0\n"
                  "  9\n$EXTMAX\n 10\n%s\n 20\n%s\n 30\n0.0\n  0\nENDSEC\n"
                  "  0\nSECTION\n  2\nENTITIES\n" % (repr(side * 0.5), repr(side * 0.5)))
        parts = []
        rand = rng.random
        for c in cells:
            x = (c % side) * 0.5 + rand() * 0.25
            y = (c // side) * 0.5 + rand() * 0.25
            parts.append("  0\nPOINT\n  8\n0\n 10\n%.4f\n 20\n%.4f\n 30\n0.0\n" % (x, y))
            if len(parts) >= 32768:
                out.write("".join(parts))
                parts = []
        out.write("".join(parts))
        out.write("  0\nENDSEC\n  0\nEOF\n")


def main():
    ap = argparse.ArgumentParser(description="Write the benchmark drawings.")
    ap.add_argument("--out", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "data"))
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--scale", type=float, default=1.0)
    ap.add_argument("--only", default="w1,w2,w3,w4,w5")
    args = ap.parse_args()
    only = set(args.only.split(","))
    os.makedirs(args.out, exist_ok=True)
    grid = Grid()
    n1 = max(1, int(W1_ENTITIES * args.scale))
    for name in ("w1", "w3"):
        if name in only:
            t = time.time()
            path = os.path.join(args.out, name + ".dxf")
            d = write_drawing(path, args.seed, n1, grid, lower_names=(name == "w3"))
            mix = " ".join("%s %d" % kv for kv in sorted(d.counts.items()))
            print("%s: %d bytes, %d entities (%s), %.1f s" %
                  (path, os.path.getsize(path), d.entities, mix, time.time() - t))
    if "w2" in only:
        t = time.time()
        path = os.path.join(args.out, "w2.dxf")
        write_points(path, args.seed + 2, max(1, int(W2_POINTS * args.scale)))
        print("%s: %d bytes, %.1f s" % (path, os.path.getsize(path), time.time() - t))
    if "w4" in only:
        t = time.time()
        folder = os.path.join(args.out, "w4")
        os.makedirs(folder, exist_ok=True)
        total = 0
        for k in range(W4_DRAWINGS):
            path = os.path.join(folder, "d%03d.dxf" % k)
            write_drawing(path, args.seed * 100003 + 4000 + k, W4_ENTITIES, grid)
            total += os.path.getsize(path)
        print("%s: %d drawings, %d bytes, %.1f s" % (folder, W4_DRAWINGS, total, time.time() - t))
    if "w5" in only:
        t = time.time()
        path = os.path.join(args.out, "w5.dxf")
        rng = random.Random(args.seed * 7 + 5)
        with open(path, "w", encoding="ascii", newline="\n") as out:
            d = Drawing(out, rng, grid, False)
            d.write_dense(max(1, int(W5_FEATURES * args.scale)))
        mix = " ".join("%s %d" % kv for kv in sorted(d.counts.items()))
        print("%s: %d bytes, %d entities (%s), %.1f s" %
              (path, os.path.getsize(path), d.entities, mix, time.time() - t))
    return 0


if __name__ == "__main__":
    sys.exit(main())
