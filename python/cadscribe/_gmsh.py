"""The script's geometry added to a model of the mesh generator through
its Python API (Debian's python3-gmsh), statement for statement as the
generator's own reader of the script adds it: points with their mesh
sizes, lines, circular and elliptic arcs, Bezier curves, curve loops and
plane surfaces on the built-in kernel, then, once synchronized, the
embedded curves and points, the physical groups with their names (their
tags counted on from the model's highest, across dimensions, as the
reader counts them), the mesh options and the size fields (the last one
named the background field becomes the model's).

The mesh generator's module is imported only here, when it is asked for.
"""

import collections as _collections

from . import _tables

GmshTags = _collections.namedtuple("GmshTags", "points curves loops surfaces groups fields")
GmshTags.__doc__ = """What to_gmsh added, as {script number: model tag}
for points, curves, loops, surfaces and size fields, and {(dimension,
name): tag} for the physical groups. In an empty model every tag is the
script's number."""

# The fields' options that list entities or fields, by what they list.
FIELD_LISTS = {"CurvesList": 1, "EdgesList": 1, "PointsList": 0, "NodesList": 0,
               "SurfacesList": 2, "FacesList": 2, "FieldsList": -1}
FIELD_NUMBERS = ("InField", "IField")


def import_gmsh():
    try:
        import gmsh
    except ImportError as error:
        raise ImportError("to_gmsh needs the mesh generator's Python module gmsh "
                          "(apt-get install python3-gmsh)") from error
    return gmsh


def choose_model(gmsh, model):
    """Initializes the mesh generator if it is not yet (it then knows no
    model), and makes the model named model current, adding it when it
    does not exist; None keeps the current one."""
    if not gmsh.model.list():
        gmsh.initialize()
    if model is None:
        return
    if not isinstance(model, str):
        raise TypeError("model must be a model's name (str) or None, not %s"
                        % type(model).__name__)
    if model in gmsh.model.list():
        gmsh.model.setCurrent(model)
    else:
        gmsh.model.add(model)


def tag_offsets(gmsh):
    """The highest tags the current model already uses: of points, curves,
    curve loops, surfaces, and of physical groups across dimensions."""
    geo = gmsh.model.geo
    highest = []
    for dim in (0, 1, -1, 2):
        used = geo.getMaxTag(dim)
        if dim >= 0:
            used = max([used] + [tag for _, tag in gmsh.model.getEntities(dim)])
        highest.append(used)
    highest.append(max([0] + [tag for _, tag in gmsh.model.getPhysicalGroups()]))
    return highest


def add_points(geo, t, p0):
    """The script's points, each its number + p0; answers number -> tag."""
    numbers = _tables.plain(t["point_numbers"], "q")
    xyz = _tables.plain(t["point_xyz"], "d")
    sizes = _tables.plain(t["point_sizes"], "d")
    add_point = geo.addPoint
    for k, n in enumerate(numbers):
        add_point(xyz[3 * k], xyz[3 * k + 1], xyz[3 * k + 2], sizes[k], n + p0)
    return {n: n + p0 for n in numbers}


def add_curves(geo, t, p0, c0):
    """The script's curves, each its number + c0 through its points'
    tags; answers number -> tag."""
    numbers = _tables.plain(t["curve_numbers"], "q")
    kinds = _tables.plain(t["curve_kinds"], "B")
    starts = _tables.plain(t["curve_starts"], "q")
    members = [m + p0 for m in _tables.plain(t["curve_points"], "q")]
    add_line, add_circle = geo.addLine, geo.addCircleArc
    add_ellipse, add_bezier = geo.addEllipseArc, geo.addBezier
    for k, n in enumerate(numbers):
        p = members[starts[k]:starts[k + 1]]
        kind = kinds[k]
        if kind == 0:
            add_line(p[0], p[1], n + c0)
        elif kind == 1:
            add_circle(p[0], p[1], p[2], n + c0)
        elif kind == 2:
            add_ellipse(p[0], p[1], p[2], p[3], n + c0)
        else:
            add_bezier(p, n + c0)
    return {n: n + c0 for n in numbers}


def add_loops_and_surfaces(geo, t, c0, l0, s0):
    """The curve loops (signed curve tags) and the plane surfaces over
    them; answers the two maps number -> tag."""
    numbers = _tables.plain(t["loop_numbers"], "q")
    starts = _tables.plain(t["loop_starts"], "q")
    members = [c + c0 if c > 0 else c - c0 for c in _tables.plain(t["loop_curves"], "q")]
    add_loop = geo.addCurveLoop
    for k, n in enumerate(numbers):
        add_loop(members[starts[k]:starts[k + 1]], n + l0)
    loops = {n: n + l0 for n in numbers}

    numbers = _tables.plain(t["surface_numbers"], "q")
    starts = _tables.plain(t["surface_starts"], "q")
    members = [m + l0 for m in _tables.plain(t["surface_loops"], "q")]
    add_surface = geo.addPlaneSurface
    for k, n in enumerate(numbers):
        add_surface(members[starts[k]:starts[k + 1]], n + s0)
    return loops, {n: n + s0 for n in numbers}


def embed_members(gmsh, t, p0, c0, s0):
    """The points and curves embedded in surfaces (after synchronize)."""
    dims = _tables.plain(t["embed_dims"], "B")
    targets = _tables.plain(t["embed_surfaces"], "q")
    starts = _tables.plain(t["embed_starts"], "q")
    members = _tables.plain(t["embed_members"], "q")
    for k, dim in enumerate(dims):
        offset = c0 if dim == 1 else p0
        gmsh.model.mesh.embed(dim, [m + offset for m in members[starts[k]:starts[k + 1]]],
                              2, targets[k] + s0)


def add_groups(gmsh, t, c0, s0, g0):
    """The named groups, tagged g0 + 1 on in order; answers
    (dim, name) -> tag."""
    groups = {}
    dims = _tables.plain(t["group_dims"], "B")
    starts = _tables.plain(t["group_starts"], "q")
    members = _tables.plain(t["group_members"], "q")
    for k, (dim, name) in enumerate(zip(dims, t["group_names"])):
        offset = c0 if dim == 1 else s0
        tag = g0 + k + 1
        gmsh.model.addPhysicalGroup(dim, [m + offset for m in members[starts[k]:starts[k + 1]]],
                                    tag)
        gmsh.model.setPhysicalName(dim, tag, name)
        groups[(dim, name)] = tag
    return groups


def add_to_gmsh(tables, model):
    """Adds the tables' geometry to the model (to_gmsh); answers GmshTags."""
    if tables.unread:
        raise ValueError("to_gmsh cannot add line %d of the script: %s"
                         % (tables.unread_line, tables.unread))
    gmsh = import_gmsh()
    choose_model(gmsh, model)
    p0, c0, l0, s0, g0 = tag_offsets(gmsh)
    t = tables.raw
    geo = gmsh.model.geo
    points = add_points(geo, t, p0)
    curves = add_curves(geo, t, p0, c0)
    loops, surfaces = add_loops_and_surfaces(geo, t, c0, l0, s0)
    geo.synchronize()
    embed_members(gmsh, t, p0, c0, s0)
    groups = add_groups(gmsh, t, c0, s0, g0)
    for name, value in tables.options:
        gmsh.option.setNumber(name, value)
    fields = add_fields(gmsh, tables, {0: p0, 1: c0, 2: s0})
    return GmshTags(points, curves, loops, surfaces, groups, fields)


def add_fields(gmsh, tables, offsets):
    """The size fields, each under a tag of the model's choosing (the
    script's number in a model without fields), the entities and fields
    their options name mapped to their tags; answers {number: tag}."""
    field = gmsh.model.mesh.field
    tags = {}
    for number, name, value in tables.fields:
        if not name:
            tags[number] = field.add(value)
            continue
        tag = tags[number]
        if isinstance(value, str):
            field.setString(tag, name, value)
        elif isinstance(value, list):
            listed = FIELD_LISTS.get(name)
            if listed == -1:
                value = [tags[int(v)] for v in value]
            elif listed is not None:
                value = [int(v) + offsets[listed] for v in value]
            field.setNumbers(tag, name, value)
        else:
            field.setNumber(tag, name, tags[int(value)] if name in FIELD_NUMBERS else value)
    if tables.background_field:
        field.setAsBackgroundMesh(tags[tables.background_field])
    return tags
