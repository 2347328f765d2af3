"""test_gmsh_model.py -- Result.to_gmsh against the mesh generator's own
reading of the same script (Debian's python3-gmsh): the 2D mesh of the
model to_gmsh builds must be the mesh of the script merged from its file,
node for node and element for element, with the same physical groups and
names; its area must be the area of the script's own surfaces (script_text)
within 2% (circles, ellipses and splines meshed in many segments whatever
the script's sizes, which are another matter). On the plate, on a drawing made here with ezdxf (an ellipse, a
spline and a block inserted twice) and on drawings of ../shared with
ellipses, splines and inserts. Also: the tables against the script read
with regular expressions, tags above a model's own, a named model.

Meshing: the label gmsh (the plain build only).
"""

import os

import pytest

import script_text
from conftest import PLATE, SHARED

gmsh = pytest.importorskip("gmsh")

SHARED_DRAWINGS = [
    "dxf/qcadcam_nested_blocks_all_kinds.dxf",  # ellipses, splines, nested inserts
    "dxf/librecad_dxfrw063_elliptical_arcs.dxf",
    "dxf/netdxf_sample_crlf.dxf",
    "dxf/r12_mirrored_circles_arcs.dxf",
    "regions/generated_ellipse_crossings.dxf",
    "regions/embedded_splines_cross.dxf",
]


@pytest.fixture(scope="module")
def mesher():
    gmsh.initialize()
    gmsh.option.setNumber("General.Terminal", 0)
    # arcs and splines in many segments whatever the script's sizes, so
    # that the mesh's area is the surfaces' within 2% on every drawing
    gmsh.option.setNumber("Mesh.MinimumCirclePoints", 96)
    gmsh.option.setNumber("Mesh.MinimumCurvePoints", 48)
    yield gmsh
    gmsh.finalize()


@pytest.fixture(scope="module")
def made_drawing(tmp_path_factory):
    """A plate with an elliptic hole, a closed spline hole and a block of a
    circle inserted twice, once scaled, written by ezdxf."""
    ezdxf = pytest.importorskip("ezdxf")
    doc = ezdxf.new("R2010")
    block = doc.blocks.new("BOLT")
    block.add_circle((0, 0), 2.0)
    msp = doc.modelspace()
    msp.add_lwpolyline([(0, 0), (100, 0), (100, 60), (0, 60)], close=True,
                       dxfattribs={"layer": "OUTLINE"})
    msp.add_ellipse((30, 30), major_axis=(12, 5), ratio=0.5, dxfattribs={"layer": "HOLES"})
    msp.add_spline([(60, 20), (75, 15), (85, 30), (75, 45), (60, 40), (60, 20)],
                   dxfattribs={"layer": "HOLES"})
    msp.add_blockref("BOLT", (10, 10), dxfattribs={"layer": "HOLES"})
    msp.add_blockref("BOLT", (90, 50), dxfattribs={"layer": "HOLES", "xscale": 1.5,
                                                    "yscale": 1.5})
    path = tmp_path_factory.mktemp("made") / "made.dxf"
    doc.saveas(path)
    return str(path)


def mesh_state(mesher):
    """The current model's 2D mesh: node coordinates by tag, the count of
    elements of each type, the physical groups with their names and
    entities, and the triangles' total area."""
    mesher.model.mesh.generate(2)
    tags, coords, _ = mesher.model.mesh.getNodes()
    nodes = dict(zip(tags.tolist(), zip(coords[0::3].tolist(), coords[1::3].tolist(),
                                        coords[2::3].tolist())))
    types, _, element_nodes = mesher.model.mesh.getElements()
    counts = {int(t): len(n) for t, n in zip(types, element_nodes)}
    groups = {(d, t): (mesher.model.getPhysicalName(d, t),
                       sorted(mesher.model.getEntitiesForPhysicalGroup(d, t).tolist()))
              for d, t in mesher.model.getPhysicalGroups()}
    area = 0.0
    for t, n in zip(types, element_nodes):
        if t != 2:  # three-node triangles
            continue
        n = n.tolist()
        for k in range(0, len(n), 3):
            (ax, ay, _), (bx, by, _), (cx, cy, _) = (nodes[n[k]], nodes[n[k + 1]], nodes[n[k + 2]])
            area += abs((bx - ax) * (cy - ay) - (cx - ax) * (by - ay)) / 2
    return nodes, counts, groups, area


def merged_state(mesher, script, tmp_path):
    path = tmp_path / "drawing.geo"
    path.write_text(script, encoding="utf-8", errors="surrogateescape")
    mesher.clear()
    mesher.merge(str(path))
    return mesh_state(mesher)


def added_state(mesher, result):
    mesher.clear()
    tags = result.to_gmsh()
    return tags, mesh_state(mesher)


def check_drawing(cadscribe, mesher, path, tmp_path):
    result = cadscribe.translate(path, 0.001, all=True, surfaces=True, layers=True)
    assert result.counts.surfaces > 0
    expected = merged_state(mesher, result.script, tmp_path)
    tags, got = added_state(mesher, result)
    assert got[0] == expected[0], "the nodes differ"
    assert got[1] == expected[1], "the elements differ"
    assert got[2] == expected[2], "the physical groups differ"
    s = script_text.read(result.script)
    exact = script_text.surfaces_area(s)
    assert got[3] == pytest.approx(exact, rel=0.02)
    assert tags.points == {n: n for n in s["points"]}
    assert tags.surfaces == {n: n for n in s["surfaces"]}
    names = {(d, name) for d, name, _ in s["groups"]}
    assert set(tags.groups) == names
    assert {(d, name) for (d, _), (name, _) in got[2].items()} == names
    return result, s


def test_plate(cadscribe, mesher, tmp_path):
    result, s = check_drawing(cadscribe, mesher, PLATE, tmp_path)
    assert set(result.groups) == {"OUTLINE", "HOLES", "PARTITION"}


def test_made_drawing(cadscribe, mesher, made_drawing, tmp_path):
    result, s = check_drawing(cadscribe, mesher, made_drawing, tmp_path)
    kinds = {kind for kind, _ in s["curves"].values()}
    assert {"ellipse", "bezier", "circle", "line"} <= kinds
    assert len(result.groups["OUTLINE"].surfaces) == 1
    assert result.counts.holes == 4


@pytest.mark.parametrize("name", SHARED_DRAWINGS)
def test_shared_drawings(cadscribe, mesher, name, tmp_path):
    path = os.path.join(SHARED, name)
    if not os.path.exists(path):
        pytest.skip("%s is not at hand" % name)
    check_drawing(cadscribe, mesher, path, tmp_path)


def test_tables_as_the_script_reads(cadscribe, made_drawing):
    """points, curves, loops, surfaces and groups hold what the script's
    statements say, read with regular expressions."""
    for path in (PLATE, made_drawing):
        result = cadscribe.translate(path, 0.001, all=True, surfaces=True, layers=True)
        s = script_text.read(result.script)
        p = result.points
        assert list(p.numbers) == sorted(s["points"])
        for n, xyz, size in zip(p.numbers, p.xyz, p.sizes):
            assert tuple(xyz) + (size,) == s["points"][n]
        assert {c.number: (c.kind, list(c.points)) for c in result.curves} == s["curves"]
        assert {l.number: list(l.curves) for l in result.loops} == s["loops"]
        assert {f.number: [f.outer] + list(f.holes) for f in result.surfaces} == s["surfaces"]
        for f in result.surfaces:
            curves, points = s["embedded"].get(f.number, ([], []))
            assert (list(f.curves), list(f.points)) == (curves, points)
        groups = {}
        for dim, name, members in s["groups"]:
            groups.setdefault(name, [[], []])[dim - 1] = members
        assert {name: [list(g.curves), list(g.surfaces)] for name, g in result.groups.items()} \
            == groups
        assert len(result.curves) == result.counts.curves
        assert len(p.numbers) == result.counts.points
        assert len(result.surfaces) == result.counts.surfaces


def test_tags_above_the_models_own(cadscribe, mesher):
    """The same drawing twice in one model: the second copy's tags follow
    the first's, its groups too, and both mesh."""
    result = cadscribe.translate(PLATE, 0.001, all=True, surfaces=True, layers=True)
    mesher.clear()
    first = result.to_gmsh()
    second = result.to_gmsh()
    c = result.counts
    assert second.points == {n: n + c.points for n in first.points}
    assert second.curves == {n: n + c.curves for n in first.curves}
    assert second.surfaces == {n: n + c.surfaces for n in first.surfaces}
    assert sorted(second.groups.values()) == [t + len(first.groups) for t in
                                              sorted(first.groups.values())]
    assert len(mesher.model.getEntities(2)) == 2 * c.surfaces
    mesher.model.mesh.generate(2)
    assert len(mesher.model.mesh.getElements(2)[1][0]) > 0


def test_named_model(cadscribe, mesher):
    """model names the model: added when new, made current when it
    exists; the model current before is left as it was."""
    result = cadscribe.translate(PLATE, 0.001, all=True, surfaces=True)
    mesher.clear()
    mesher.model.add("before")
    result.to_gmsh(model="plate")
    assert mesher.model.getCurrent() == "plate"
    assert len(mesher.model.getEntities(2)) == result.counts.surfaces
    mesher.model.setCurrent("before")
    assert mesher.model.getEntities(2) == []
    result.to_gmsh(model="plate")
    mesher.model.setCurrent("plate")
    assert len(mesher.model.getEntities(2)) == 2 * result.counts.surfaces
    with pytest.raises(TypeError):
        result.to_gmsh(model=3)
