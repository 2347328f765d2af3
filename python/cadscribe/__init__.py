"""cadscribe: ASCII DXF drawings translated into geometry scripts (.geo)
for a mesh generator, in-process.

    import cadscribe
    result = cadscribe.translate("examples/plate.dxf", 0.001, all=True, surfaces=True)
    result.script        # the script, byte for byte the command line's
    result.counts        # points, curves, degenerates, surfaces, holes, open curves
    result.write("plate.geo")
    result.to_gmsh()     # the geometry into the mesh generator's current model

translate() takes the command line's options as keyword arguments: the
option's name with '_' for '-', True for an option without a value, a
number or text for one with a value, a list (or tuple) for an option given
more than once, a dict {NAME: VALUE} for an option written NAME=VALUE.
The translation runs with the interpreter's lock released; translations on
several threads run at once and share nothing.
"""

import collections as _collections
import numbers as _numbers
import os as _os

from . import _core, _gmsh, _tables
from ._gmsh import GmshTags
from ._tables import Curve, Curves, Group, Loop, Loops, Points, Surface, Surfaces

__all__ = ["translate", "Result", "Counts", "LimitError", "Points", "Curve", "Curves", "Loop",
           "Loops", "Surface", "Surfaces", "Group", "GmshTags", "__version__"]

__version__ = _core.version

LimitError = _core.LimitError
LimitError.__module__ = __name__

# The command line's options a keyword may stand for (name -> the kind of
# value it takes), less those that only a command line has; those this
# build does not carry out are among them, for the reader to refuse.
_OPTIONS = {name: kind for name, kind in _core.option_table().items()
            if name not in ("help", "version", "output")}

# What the summary counts.
Counts = _collections.namedtuple(
    "Counts", "points curves degenerates surfaces holes open_curves")
Counts.__doc__ = """The run's counts: points, curves and degenerate entities
(as the command line's summary line), and with surfaces the surfaces, the
hole loops among their loops and the plane curves that bound no face."""

# The key of passed_over that counts what lies beyond the named items.
PASSED_OVER_REST = "..."


def _value_text(keyword, value):
    """The text of one option value: text as it is, a whole number in
    decimal, any other real number as the shortest text that reads back
    to the same double."""
    if isinstance(value, str):
        return value
    if isinstance(value, bool) or not isinstance(value, _numbers.Real):
        raise TypeError("%s: a number or text, not %s" % (keyword, type(value).__name__))
    if isinstance(value, _numbers.Integral):
        return str(int(value))
    return repr(float(value))


def _option_words(keyword, value):
    """The command-line words of one keyword argument."""
    if keyword == "surfaces_all":
        keyword, value = "surfaces", "all" if _flag(keyword, value) else False
    name = keyword.replace("_", "-")
    kind = _OPTIONS.get(name)
    if kind is None or "-" in keyword:
        raise TypeError("translate() got an unexpected keyword argument '%s'" % keyword)
    if value is None or value is False:
        return []
    if value is True:
        if kind == "required":
            raise TypeError("%s: a value, not True" % keyword)
        return ["--" + name]
    if kind == "none":
        raise TypeError("%s: True or False, not %s" % (keyword, type(value).__name__))
    if isinstance(value, dict):
        return ["--%s=%s=%s" % (name, _value_text(keyword, k), _value_text(keyword, v))
                for k, v in value.items()]
    if isinstance(value, (list, tuple)):
        return ["--%s=%s" % (name, _value_text(keyword, v)) for v in value]
    return ["--%s=%s" % (name, _value_text(keyword, value))]


def _flag(keyword, value):
    if not isinstance(value, bool):
        raise TypeError("%s: True or False, not %s" % (keyword, type(value).__name__))
    return value


def _number_text(what, value):
    """A positional number (tol, rot, xtrans, ytrans) as text strtod reads
    back to the same double."""
    if isinstance(value, bool) or not isinstance(value, _numbers.Real):
        raise TypeError("%s must be a real number, not %s" % (what, type(value).__name__))
    return repr(float(value))


def _name_bytes(name):
    if isinstance(name, bytes):
        return name
    return _os.fsencode(_os.fspath(name))


def translate(source, tol, *, rot=0.0, xtrans=0.0, ytrans=0.0, all=False, surfaces=False,
              surfaces_all=False, layers=False, lc=None, lc_uniform=False, lc_min=None,
              lc_layer=None, units=None, from_units=None, layer=None, skip_layer=None,
              max_curves=None, name=None, **options):
    """Translates a drawing; returns a Result.

    source    the drawing: a path (str or os.PathLike), opened as named
              (no ".dxf" is appended), or the drawing's own bytes (bytes,
              bytearray, memoryview)
    tol       merge tolerance (a real number): points closer than tol in
              x, y and z are one point
    rot, xtrans, ytrans
              rotation (degrees, counter-clockwise about the origin) and
              translation on output, as the command line's [rot] [xtrans]
              [ytrans]

    The options of the command line, by their names with '_' for '-'
    (False or None leaves one out):
    all       --all: the whole model space (polylines, ellipses, splines,
              coordinate systems, block inserts), in double precision
    surfaces  --surfaces: closed regions as plane surfaces (even-odd);
              surfaces_all=True (or surfaces="all"): every bounded face
    layers    --layers: a physical group for each layer
    lc        --lc: the global mesh size (a finite positive number)
    lc_uniform, lc_min, lc_layer
              --lc-uniform: lc at every point; --lc-min: no size below it;
              --lc-layer: {GLOB: VALUE}, at most VALUE on matching layers
    units, from_units
              --units, --from-units: the script's unit, the drawing's
    layer, skip_layer
              --layer, --skip-layer: a glob or a list of globs, the layers
              converted or passed over
    max_curves
              --max-curves: at most this many curves (0 to 2147483647)
    options   any other option, likewise (a list repeats an option, a
              dict {NAME: VALUE} gives NAME=VALUE each)
    name      the name in the script's first line: by default the path
              as given, or "<bytes>" for bytes

    Without options the script is byte for byte the command line's.
    Raises FileNotFoundError / OSError when the file cannot be opened or
    read, ValueError for an option the command line refuses (with its
    message, "cadscribe: unknown option --units" for one this build does
    not carry out), TypeError for an argument of the wrong type,
    LimitError at max_curves, MemoryError when memory runs out.
    """
    if not isinstance(surfaces, (bool, str)):
        raise TypeError("surfaces: True, False or 'all', not %s" % type(surfaces).__name__)
    chosen = dict(all=_flag("all", all), surfaces=False if surfaces_all else surfaces,
                  surfaces_all=_flag("surfaces_all", surfaces_all),
                  layers=_flag("layers", layers), lc=lc,
                  lc_uniform=_flag("lc_uniform", lc_uniform), lc_min=lc_min, lc_layer=lc_layer,
                  units=units, from_units=from_units, layer=layer, skip_layer=skip_layer,
                  max_curves=max_curves)
    chosen.update(options)
    words = []
    for keyword, value in chosen.items():
        words.extend(_option_words(keyword, value))
    positional = [_number_text("tol", tol), _number_text("rot", rot),
                  _number_text("xtrans", xtrans), _number_text("ytrans", ytrans)]
    if isinstance(source, (bytes, bytearray, memoryview)):
        inname = b"<bytes>" if name is None else _name_bytes(name)
        return Result(_core.translate_bytes(source, inname, words, positional), None)
    try:
        path = _os.fspath(source)
    except TypeError:
        raise TypeError("source must be a path (str or os.PathLike) or the drawing's bytes, "
                        "not %s" % type(source).__name__) from None
    path = _os.fsencode(path)
    inname = path if name is None else _name_bytes(name)
    return Result(_core.translate_file(path, inname, words, positional), path)


class Result:
    """One translated drawing: the script, what it holds, and the summary.

    script        the geometry script (str)
    report        the lines the command line prints after its banner
    notes         the lines it prints on standard error (a list of str)
    counts        Counts(points, curves, degenerates, surfaces, holes, open_curves)
    bounding_box  ((min_x, max_x), (min_y, max_y), (min_z, max_z)) of the
                  coordinates read, before rotation and translation
    passed_over   {kind: count} of the entities passed over, most frequent
                  first; what lies beyond the named kinds under "..."
    points        Points(numbers, xyz, sizes): N numbers, N x 3 coordinates
                  and N mesh sizes, in the order of the numbers
    curves        Curves: numbers, kinds, point numbers; curves[k] a Curve
    loops         Loops: numbers, signed curve numbers; loops[k] a Loop
    surfaces      Surfaces: numbers, outer and hole loops, what is embedded
    groups        {name: Group(curves, surfaces)}, the physical groups
    write(path)   writes the script
    to_gmsh(model=None)
                  adds the geometry to the mesh generator's model

    points to groups are read back from the script itself when first asked
    for; their columns are NumPy arrays when NumPy can be imported, lists
    otherwise.
    """

    __slots__ = ("_core", "_source", "_summary", "_script", "_tables")

    def __init__(self, core, source):
        self._core = core
        self._source = source
        self._summary = core.summary()
        self._script = None
        self._tables = None

    def _read_tables(self):
        if self._tables is None:
            self._tables = _tables.Tables(self._core.tables())
        return self._tables

    @property
    def points(self):
        """Points(numbers, xyz, sizes), in the order of the numbers."""
        return self._read_tables().points

    @property
    def curves(self):
        """The curves (Curves), in the script's order."""
        return self._read_tables().curves

    @property
    def loops(self):
        """The curve loops (Loops), in the script's order."""
        return self._read_tables().loops

    @property
    def surfaces(self):
        """The plane surfaces (Surfaces), in the script's order."""
        return self._read_tables().surfaces

    @property
    def groups(self):
        """{name: Group(curves, surfaces)}: the physical groups (one per
        layer with layers=True), in the script's order."""
        return self._read_tables().groups

    def to_gmsh(self, model=None):
        """Adds the geometry to a model of the mesh generator through its
        Python API (gmsh), as its reader of the script would: points,
        curves, loops, surfaces, what is embedded, the physical groups,
        the mesh options and the size fields, the background field made
        the model's; synchronizes, so that gmsh.model.mesh.generate(2) can
        follow.

        model  None: the current model; a name: that model, added when the
               mesh generator has none of that name.
        Initializes the mesh generator when it is not yet. In a model that
        already holds entities or physical groups the new ones take tags
        above theirs. Answers GmshTags, the tag of each script number.
        Raises ImportError when gmsh cannot be imported.
        """
        return _gmsh.add_to_gmsh(self._read_tables(), model)

    @property
    def script(self):
        """The geometry script, as the command line writes it."""
        if self._script is None:
            self._script = self._core.script
        return self._script

    @property
    def report(self):
        """The command line's standard output after its banner: the bounding
        box, the tolerance line and, with surfaces, the surfaces line."""
        return self._core.report

    @property
    def notes(self):
        """The lines the command line prints on standard error ("cadscribe:
        passed over 3 SPLINE (--all converts them)"), without line ends."""
        return self._core.notes.splitlines()

    @property
    def counts(self):
        s = self._summary
        return Counts(s["points"], s["curves"], s["degenerates"], s["surfaces"], s["holes"],
                      s["open_curves"])

    @property
    def bounding_box(self):
        return self._summary["bounding_box"]

    @property
    def passed_over(self):
        items = sorted(self._summary["passed_over_items"], key=lambda item: (-item[1], item[0]))
        counted = dict(items)
        if self._summary["passed_over_more"] > 0:
            counted[PASSED_OVER_REST] = self._summary["passed_over_more"]
        return counted

    def write(self, path):
        """Writes the script to path (str, bytes or os.PathLike), replacing
        a file of that name; refuses the drawing itself. Raises OSError with
        the command line's line when it cannot be created or written, and
        then leaves no partial script."""
        target = _os.fsencode(_os.fspath(path))
        if self._source is not None and _same_file(self._source, target):
            raise OSError("Cannot create output file %s: it is the input file"
                          % _os.fsdecode(target))
        self._core.write(target)

    def __repr__(self):
        c = self.counts
        return "<cadscribe.Result: %d points, %d curves, %d surfaces>" % (
            c.points, c.curves, c.surfaces)


def _same_file(a, b):
    try:
        return _os.path.samefile(a, b)
    except OSError:
        return False
