"""test_script.py -- the module's script, report and notes against the
command line's, byte for byte: every drawing at hand with several option
sets, from a path and from the drawing's bytes, and the keyword arguments
that stand for options with values (rot, xtrans, ytrans, lc, max_curves).
The drawings of ../shared/regions/more are left out: made to be slow or to
run out of memory with surfaces, they would take minutes in one process.
"""

import os
import shutil

import pytest

from conftest import BINARY, PLATE, SOURCE_DIR, drawings, run_cli

BANNER = b"cadscribe, an AutoCad DXF to Veltra GEO file translator\n"

# (keyword arguments, the command line's words)
OPTION_SETS = [
    ({}, []),
    ({"all": True}, ["--all"]),
    ({"surfaces": True}, ["--surfaces"]),
    ({"all": True, "surfaces": True, "layers": True}, ["--all", "--surfaces", "--layers"]),
    ({"all": True, "surfaces_all": True}, ["--all", "--surfaces=all"]),
]

EVERY_DRAWING = drawings("examples", "tests/fixtures/real", "tests/fixtures/hostile",
                         "tests/fixtures/degenerate", "shared/dxf", "shared/regions")


def cli_outputs(path, tol, words, cwd):
    """The command line's (status, script or None, stdout after the banner,
    stderr) for the drawing at path."""
    out = os.path.join(cwd, "cli.geo")
    if os.path.exists(out):
        os.unlink(out)
    status, stdout, stderr = run_cli(words + ["-o", out, path, tol], cwd)
    script = open(out, "rb").read() if os.path.exists(out) else None
    assert stdout.startswith(BANNER)
    return status, script, stdout[len(BANNER):], stderr


@pytest.mark.parametrize("path", EVERY_DRAWING, ids=os.path.basename)
def test_every_drawing_as_the_command_line(cadscribe, path, tmp_path):
    """Script, report and notes as the command line's, for a completed run;
    the failure line as the exception's message for one it refuses."""
    data = open(path, "rb").read()
    for keywords, words in OPTION_SETS:
        for tol in ("0.001", "1e-06"):
            status, script, stdout, stderr = cli_outputs(path, tol, words, str(tmp_path))
            if status != 0:
                with pytest.raises(Exception) as raised:
                    cadscribe.translate(path, float(tol), **keywords)
                assert stdout.decode().strip() == str(raised.value), (path, words)
                continue
            result = cadscribe.translate(path, float(tol), **keywords)
            assert result.script.encode("utf-8", "surrogateescape") == script, (path, words, tol)
            assert result.report.encode("utf-8", "surrogateescape") == stdout, (path, words)
            notes = "".join(line + "\n" for line in result.notes)
            assert notes.encode("utf-8", "surrogateescape") == stderr, (path, words)
            from_bytes = cadscribe.translate(data, float(tol), name=path, **keywords)
            assert from_bytes.script == result.script, (path, words, tol)
            assert from_bytes.counts == result.counts


# (keyword arguments, the command line's options, its positional words)
VALUED = [
    ({"rot": 30.0}, [], ["30"]),
    ({"rot": -90, "xtrans": 5.5, "ytrans": -2.25}, [], ["-90", "5.5", "-2.25"]),
    ({"all": True, "rot": 12.5, "xtrans": 1e-3}, ["--all"], ["12.5", "0.001"]),
    ({"all": True, "surfaces": True, "lc": 0.75}, ["--all", "--surfaces", "--lc=0.75"], []),
    ({"all": True, "surfaces": "all"}, ["--all", "--surfaces=all"], []),
    ({"all": True, "max_curves": 1000}, ["--all", "--max-curves=1000"], []),
    ({"all": True, "surfaces": True, "lc_uniform": True}, ["--all", "--surfaces", "--lc-uniform"],
     []),
    ({"all": True, "surfaces": True, "lc_min": 0.5, "lc_layer": {"HOLES": 0.25, "OUT*": 2}},
     ["--all", "--surfaces", "--lc-min=0.5", "--lc-layer=HOLES=0.25", "--lc-layer=OUT*=2"], []),
    ({"all": True, "surfaces": True, "layer": ["OUTLINE", "HOLES"]},
     ["--all", "--surfaces", "--layer=OUTLINE", "--layer=HOLES"], []),
    ({"all": True, "skip_layer": "PART*"}, ["--all", "--skip-layer=PART*"], []),
    ({"all": True, "surfaces": True, "units": "m"}, ["--all", "--surfaces", "--units=m"], []),
    ({"units": "in", "from_units": "ft"}, ["--units=in", "--from-units=ft"], []),
]


@pytest.mark.parametrize("keywords,words,numbers", VALUED)
def test_valued_keywords_as_the_command_line(cadscribe, keywords, words, numbers, tmp_path):
    local = str(tmp_path / "plate.dxf")
    shutil.copyfile(PLATE, local)
    out = str(tmp_path / "cli.geo")
    status, _, _ = run_cli(words + ["-o", out, "plate.dxf", "0.001"] + numbers, str(tmp_path))
    assert status == 0
    os.chdir(tmp_path)
    result = cadscribe.translate("plate.dxf", 0.001, **keywords)
    assert result.script == open(out).read()


def test_bytes_name_and_kinds(cadscribe):
    """bytes, bytearray and memoryview give the same script; the first line
    names "<bytes>" unless name says otherwise."""
    data = open(PLATE, "rb").read()
    named = cadscribe.translate(data, 0.001, all=True)
    assert named.script.splitlines()[0] == "/* Converted from AutoCad DXF file: <bytes> */"
    for source in (bytearray(data), memoryview(data)):
        assert cadscribe.translate(source, 0.001, all=True).script == named.script
    renamed = cadscribe.translate(data, 0.001, all=True, name="plan.dxf")
    assert renamed.script.splitlines()[0] == "/* Converted from AutoCad DXF file: plan.dxf */"
    path = cadscribe.translate(PLATE, 0.001, all=True, name="plan.dxf")
    assert path.script == renamed.script


def test_counts_as_the_summary_lines(cadscribe):
    """counts holds the numbers of the command line's tolerance and
    surfaces lines, in both readings."""
    for keywords in ({"surfaces": True}, {"all": True, "surfaces": True}):
        result = cadscribe.translate(PLATE, 0.001, **keywords)
        lines = result.report.splitlines()
        c = result.counts
        assert lines[1] == ("tolerance 0.001: %d points / %d curves / %d degenerate entities "
                            "removed" % (c.points, c.curves, c.degenerates))
        assert lines[2] == "surfaces %d (%d holes), %d curves left open" % (
            c.surfaces, c.holes, c.open_curves)
        assert c.surfaces > 0 and c.holes > 0
