"""The script's geometry as tables: points, curves, curve loops, plane
surfaces and physical groups, read back from the script itself (so that
they hold exactly what the mesh generator reads from the file).

Columns are NumPy arrays when NumPy can be imported, lists otherwise; a
table of rows of different lengths keeps them flat, with each row's start,
and hands out one row as a named tuple.
"""

import array as _array
import collections as _collections

try:
    import numpy as _numpy
except ImportError:  # lists instead
    _numpy = None

# The curves' kinds, by the codes of the extension's tables.
CURVE_KINDS = ("line", "circle", "ellipse", "bezier")

Points = _collections.namedtuple("Points", "numbers xyz sizes")
Points.__doc__ = """The script's points in the order of their numbers:
numbers (N), xyz (N x 3: x, y, z as the script writes them, after rotation
and translation) and sizes (N: the mesh size given with each, 0 for none)."""

Curve = _collections.namedtuple("Curve", "number kind points")
Curve.__doc__ = """One curve: its number, its kind ("line", "circle",
"ellipse" or "bezier") and its point numbers as the script lists them (a
circle's start, centre, end; an ellipse's start, centre, a point on its
major axis, end; a Bezier curve's control points)."""

Loop = _collections.namedtuple("Loop", "number curves")
Loop.__doc__ = """One curve loop: its number and its curves in order, a
negative number for a curve run from its end to its start."""

Surface = _collections.namedtuple("Surface", "number outer holes curves points")
Surface.__doc__ = """One plane surface: its number, its outer loop, its
hole loops, and the curves and points embedded in it."""

Group = _collections.namedtuple("Group", "curves surfaces")
Group.__doc__ = """One physical group (a layer, with layers=True): the
numbers of its curves and of its surfaces."""


def column(data, code):
    """A column from the bytes of the extension's table of type code
    ("q", "d" or "B")."""
    if _numpy is not None:
        return _numpy.frombuffer(data, dtype={"q": _numpy.int64, "d": _numpy.float64,
                                              "B": _numpy.uint8}[code])
    return _array.array(code, data).tolist()


def from_list(values):
    """A column of whole numbers from a list."""
    if _numpy is not None:
        return _numpy.array(values, dtype=_numpy.int64)
    return list(values)


def plain(data, code):
    """The table as a list of Python numbers, NumPy or not."""
    return _array.array(code, data).tolist()


class Rows:
    """Rows of numbered lists kept flat: row k is numbers[k] and
    members[starts[k]:starts[k + 1]]. len(), indexing and iteration hand
    out rows through make(number, members, k)."""

    __slots__ = ("numbers", "starts", "members", "_make")

    def __init__(self, numbers, starts, members, make):
        self.numbers, self.starts, self.members, self._make = numbers, starts, members, make

    def __len__(self):
        return len(self.numbers)

    def __getitem__(self, k):
        if isinstance(k, slice):
            return [self[i] for i in range(*k.indices(len(self)))]
        if k < 0:
            k += len(self)
        if not 0 <= k < len(self):
            raise IndexError("row index out of range")
        return self._make(int(self.numbers[k]),
                          self.members[int(self.starts[k]):int(self.starts[k + 1])], k)

    def __iter__(self):
        for k in range(len(self)):
            yield self[k]

    def __repr__(self):
        return "<%s: %d rows>" % (type(self).__name__, len(self))


class Curves(Rows):
    """The script's curves in their order: numbers, kinds (the kinds'
    names), and the point numbers of row k at points[starts[k]:starts[k + 1]];
    curves[k] is a Curve."""

    __slots__ = ("codes",)

    def __init__(self, numbers, codes, starts, points):
        self.codes = codes
        super().__init__(numbers, starts, points,
                         lambda n, members, k: Curve(n, CURVE_KINDS[int(self.codes[k])], members))

    @property
    def points(self):
        return self.members

    @property
    def kinds(self):
        if _numpy is not None:
            return _numpy.array(CURVE_KINDS)[self.codes]
        return [CURVE_KINDS[c] for c in self.codes]


class Loops(Rows):
    """The script's curve loops: numbers, and the signed curve numbers of
    row k at curves[starts[k]:starts[k + 1]]; loops[k] is a Loop."""

    __slots__ = ()

    def __init__(self, numbers, starts, curves):
        super().__init__(numbers, starts, curves, lambda n, members, k: Loop(n, members))

    @property
    def curves(self):
        return self.members


class Surfaces(Rows):
    """The script's plane surfaces: numbers, and the loops of row k at
    loops[starts[k]:starts[k + 1]], the outer one first; surfaces[k] is a
    Surface, with what is embedded in it."""

    __slots__ = ("embedded",)

    def __init__(self, numbers, starts, loops, embedded):
        self.embedded = embedded  # surface number -> ([curves], [points])
        super().__init__(numbers, starts, loops, self._surface)

    def _surface(self, n, members, k):
        curves, points = self.embedded.get(n, ((), ()))
        return Surface(n, int(members[0]), members[1:], from_list(curves), from_list(points))

    @property
    def loops(self):
        return self.members


class Tables:
    """Every table of one script, from the extension's tables() dict."""

    def __init__(self, t):
        self.raw = t
        self.unread = t["unread"]
        self.unread_line = t["unread_line"]
        self.options = list(t["options"])
        self.fields = list(t["fields"])
        self.background_field = t["background_field"]

        numbers = column(t["point_numbers"], "q")
        xyz = column(t["point_xyz"], "d")
        sizes = column(t["point_sizes"], "d")
        if _numpy is not None:
            order = _numpy.argsort(numbers, kind="stable")
            self.points = Points(numbers[order], xyz.reshape(-1, 3)[order], sizes[order])
        else:
            rows = sorted(zip(numbers, zip(xyz[0::3], xyz[1::3], xyz[2::3]), sizes),
                          key=lambda row: row[0])
            self.points = Points([r[0] for r in rows], [r[1] for r in rows],
                                 [r[2] for r in rows])

        self.curves = Curves(column(t["curve_numbers"], "q"), column(t["curve_kinds"], "B"),
                             column(t["curve_starts"], "q"), column(t["curve_points"], "q"))
        self.loops = Loops(column(t["loop_numbers"], "q"), column(t["loop_starts"], "q"),
                           column(t["loop_curves"], "q"))

        embedded = {}
        dims, surfaces = plain(t["embed_dims"], "B"), plain(t["embed_surfaces"], "q")
        starts, members = plain(t["embed_starts"], "q"), plain(t["embed_members"], "q")
        for k, (dim, s) in enumerate(zip(dims, surfaces)):
            entry = embedded.setdefault(s, ([], []))
            entry[0 if dim == 1 else 1].extend(members[starts[k]:starts[k + 1]])
        self.surfaces = Surfaces(column(t["surface_numbers"], "q"),
                                 column(t["surface_starts"], "q"),
                                 column(t["surface_loops"], "q"), embedded)

        groups = {}
        starts = plain(t["group_starts"], "q")
        members = column(t["group_members"], "q")
        none = from_list([])
        for k, (dim, name) in enumerate(zip(plain(t["group_dims"], "B"), t["group_names"])):
            curves, surfaces = groups.get(name, (none, none))
            taken = members[starts[k]:starts[k + 1]]
            groups[name] = (taken, surfaces) if dim == 1 else (curves, taken)
        self.groups = {name: Group(*entry) for name, entry in groups.items()}
