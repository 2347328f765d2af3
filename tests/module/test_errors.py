"""test_errors.py -- what the module raises, with the command line's
messages: an input that cannot be opened or read, options the command
line refuses, arguments of the wrong type, the --max-curves limit, a
drawing without units for --units, memory
running out (in a process of its own under an address-space limit), a
script that cannot be written; and what it does not raise: bytes that are
no drawing give an empty result, as the command line does.
"""

import os
import pathlib
import subprocess
import sys

import pytest

from conftest import MODULE_DIR, PLATE, run_cli


def test_missing_file(cadscribe, tmp_path):
    missing = str(tmp_path / "nothere.dxf")
    with pytest.raises(FileNotFoundError) as raised:
        cadscribe.translate(missing, 0.001)
    assert str(raised.value).endswith("Cannot open input file " + missing)
    assert raised.value.filename is None or raised.value.filename == missing


def test_directory(cadscribe, tmp_path):
    with pytest.raises(IsADirectoryError) as raised:
        cadscribe.translate(str(tmp_path), 0.001)
    assert "Cannot read input file " + str(tmp_path) in str(raised.value)


def test_file_whose_reading_fails(cadscribe):
    """A file that opens and fails at its first read (even for root):
    OSError with EIO and the command line's line."""
    if not os.path.exists("/proc/self/mem"):
        pytest.skip("no /proc/self/mem")
    with pytest.raises(OSError) as raised:
        cadscribe.translate("/proc/self/mem", 0.001)
    assert raised.value.errno == 5
    assert str(raised.value).endswith("Cannot read input file /proc/self/mem")


@pytest.mark.skipif(os.geteuid() == 0, reason="root reads every file")
def test_unreadable_file(cadscribe, tmp_path):
    path = tmp_path / "locked.dxf"
    path.write_bytes(open(PLATE, "rb").read())
    path.chmod(0)
    with pytest.raises(PermissionError):
        cadscribe.translate(str(path), 0.001)


def test_not_a_drawing(cadscribe, tmp_path):
    """Bytes that are no DXF: an empty result with counts 0, the command
    line's script for them."""
    junk = bytes(range(256)) * 4
    result = cadscribe.translate(junk, 0.001)
    assert tuple(result.counts) == (0, 0, 0, 0, 0, 0)
    assert len(result.points.numbers) == 0 and len(result.curves) == 0
    path = tmp_path / "junk.dxf"
    path.write_bytes(junk)
    status, _, _ = run_cli(["-o", "cli.geo", "junk.dxf", "0.001"], str(tmp_path))
    assert status == 0
    assert cadscribe.translate(junk, 0.001, name="junk.dxf").script == \
        (tmp_path / "cli.geo").read_text()
    assert tuple(cadscribe.translate(b"", 0.001).counts) == (0, 0, 0, 0, 0, 0)


@pytest.mark.parametrize("keywords,message", [
    ({"max_curves": -1}, "cadscribe: option --max-curves"),
    ({"max_curves": 2 ** 31}, "cadscribe: option --max-curves"),
    ({"lc": -1.0}, "cadscribe: option --lc"),
    ({"lc": "abc"}, "cadscribe: option --lc"),
    ({"surfaces": "some"}, "cadscribe: option --surfaces"),
    ({"units": "furlong"}, "cadscribe: option --units needs a unit"),
])
def test_refused_options(cadscribe, keywords, message):
    with pytest.raises(ValueError) as raised:
        cadscribe.translate(PLATE, 0.001, **keywords)
    assert str(raised.value).startswith(message)


@pytest.mark.parametrize("args,keywords", [
    (("0.001",), {}),
    ((None,), {}),
    ((True,), {}),
    ((0.001,), {"rot": "30"}),
    ((0.001,), {"all": 1}),
    ((0.001,), {"layers": "yes"}),
    ((0.001,), {"surfaces": 1}),
    ((0.001,), {"no_such_option": True}),
    ((0.001,), {"max_curves": True}),
    ((0.001,), {"lc_uniform": 0.5}),
])
def test_wrong_types(cadscribe, args, keywords):
    with pytest.raises(TypeError):
        cadscribe.translate(PLATE, *args, **keywords)


@pytest.mark.parametrize("source", [3, None, ["a.dxf"], 1.5])
def test_wrong_source(cadscribe, source):
    with pytest.raises(TypeError):
        cadscribe.translate(source, 0.001)


def test_path_kinds(cadscribe):
    """A str and a pathlib path are the same file; bytes are a drawing."""
    expected = cadscribe.translate(PLATE, 0.001).script
    assert cadscribe.translate(pathlib.Path(PLATE), 0.001).script == expected
    assert cadscribe.translate(os.fsencode(PLATE), 0.001).counts.points == 0


def test_no_units(cadscribe):
    """units on a drawing that says none: ValueError with the command
    line's line; from_units says it."""
    data = b"0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n1\n21\n0\n0\nENDSEC\n0\nEOF\n"
    with pytest.raises(ValueError) as raised:
        cadscribe.translate(data, 0.001, units="m")
    assert str(raised.value) == "Drawing gives no units ($INSUNITS); say which with --from-units"
    assert cadscribe.translate(data, 0.001, units="m", from_units="mm").counts.curves == 1


def test_limit(cadscribe):
    with pytest.raises(cadscribe.LimitError) as raised:
        cadscribe.translate(PLATE, 0.001, all=True, max_curves=3)
    assert str(raised.value) == "Drawing expands to more than 3 curves (see --max-curves)"
    assert issubclass(cadscribe.LimitError, RuntimeError)


def test_out_of_memory():
    """Under an address-space limit a large drawing raises MemoryError,
    and the process goes on."""
    if not MODULE_DIR:
        pytest.skip("the Python module is not built")
    code = r"""
import resource, sys
import cadscribe
lines = "".join("0\nLINE\n8\n0\n10\n%d\n20\n%d\n30\n0\n11\n%d\n21\n%d\n31\n0\n"
                % (k, k % 997, k + 1, k % 991) for k in range(400000))
data = ("0\nSECTION\n2\nENTITIES\n" + lines + "0\nENDSEC\n0\nEOF\n").encode()
used = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024
limit = used + (48 << 20)
resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
try:
    cadscribe.translate(data, 1e-9, all=True, surfaces=True)
except MemoryError:
    print("MemoryError")
print("alive")
"""
    done = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                          env=dict(os.environ, PYTHONPATH=MODULE_DIR), timeout=300)
    assert done.stdout.split() == ["MemoryError", "alive"], done.stderr


def test_write(cadscribe, tmp_path):
    """write replaces a file, refuses the drawing itself and a directory
    with the command line's lines, and leaves nothing behind then."""
    local = tmp_path / "plate.dxf"
    local.write_bytes(open(PLATE, "rb").read())
    result = cadscribe.translate(str(local), 0.001)
    target = tmp_path / "out.geo"
    target.write_text("old")
    result.write(target)
    assert target.read_text() == result.script
    with pytest.raises(OSError) as raised:
        result.write(str(local))
    assert str(raised.value) == "Cannot create output file %s: it is the input file" % local
    assert local.read_bytes() == open(PLATE, "rb").read()
    with pytest.raises(IsADirectoryError) as raised:
        result.write(tmp_path)
    assert "Cannot create output file " + str(tmp_path) in str(raised.value)
    with pytest.raises(FileNotFoundError):
        result.write(tmp_path / "no" / "dir.geo")
    full = pathlib.Path("/dev/full")
    if full.exists():
        with pytest.raises(OSError) as raised:
            result.write(full)
        assert "Cannot write output file /dev/full" in str(raised.value)
