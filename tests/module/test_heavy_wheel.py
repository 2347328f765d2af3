"""test_heavy_wheel.py -- pip builds the module from a copy of the source
tree (pip wheel --no-build-isolation: setuptools and CMake from the
system, nothing downloaded), and the wheel's package translates as the
built binary does. The version in pyproject.toml is the project's. Half a
minute of compiling: the label heavy (the plain build only)."""

import os
import re
import shutil
import subprocess
import sys
import zipfile

import pytest

from conftest import BINARY, SOURCE_DIR


def project_version():
    text = open(os.path.join(SOURCE_DIR, "CMakeLists.txt")).read()
    return re.search(r"project\(cadscribe VERSION (\S+)", text).group(1)


def test_pyproject_version():
    text = open(os.path.join(SOURCE_DIR, "pyproject.toml")).read()
    assert re.search(r'^version = "([^"]+)"$', text, re.M).group(1) == project_version()


def test_wheel(tmp_path):
    if subprocess.run([sys.executable, "-m", "pip", "--version"], capture_output=True).returncode:
        pytest.skip("no pip for %s (apt-get install python3-pip)" % sys.executable)
    if not os.path.isdir(os.path.join(SOURCE_DIR, ".git")) and \
            not os.path.isfile(os.path.join(SOURCE_DIR, ".git")):
        pytest.skip("not a git checkout")
    source = tmp_path / "source"
    files = subprocess.run(["git", "-C", SOURCE_DIR, "ls-files", "-co", "--exclude-standard"],
                           capture_output=True, text=True, check=True).stdout.split("\n")
    for name in filter(None, files):
        if os.path.isfile(os.path.join(SOURCE_DIR, name)):
            os.makedirs(os.path.dirname(source / name), exist_ok=True)
            shutil.copy2(os.path.join(SOURCE_DIR, name), source / name)
    wheels = tmp_path / "wheels"
    done = subprocess.run([sys.executable, "-m", "pip", "wheel", "--no-build-isolation",
                           "--no-deps", "--no-index", "-w", str(wheels), str(source)],
                          capture_output=True, text=True, timeout=900,
                          env=dict(os.environ, CMAKE_BUILD_PARALLEL_LEVEL="4"))
    assert done.returncode == 0, done.stdout[-3000:] + done.stderr[-3000:]
    (wheel,) = wheels.glob("cadscribe-%s-*.whl" % project_version())
    unpacked = tmp_path / "unpacked"
    zipfile.ZipFile(wheel).extractall(unpacked)
    for name in ("__init__.py", "__init__.pyi", "py.typed", "_tables.py", "_gmsh.py"):
        assert (unpacked / "cadscribe" / name).exists(), name
    drawing = os.path.join(SOURCE_DIR, "examples", "bracket.dxf")
    out = tmp_path / "wheel.geo"
    code = ("import sys, cadscribe; assert cadscribe.__file__.startswith(sys.argv[1]); "
            "cadscribe.translate(sys.argv[2], 0.001).write(sys.argv[3])")
    subprocess.run([sys.executable, "-c", code, str(unpacked), drawing, str(out)], check=True,
                   env=dict(os.environ, PYTHONPATH=str(unpacked)))
    if BINARY:
        subprocess.run([BINARY, "-o", str(tmp_path / "cli.geo"), drawing, "0.001"], check=True,
                       capture_output=True)
        assert out.read_bytes() == (tmp_path / "cli.geo").read_bytes()
