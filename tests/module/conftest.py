"""conftest.py -- what the Python module's tests share: the module itself
(imported from CADSCRIBE_MODULE_DIR, the build tree's python/ directory),
the command line built beside it (CADSCRIBE_BIN) as the reference for the
script, and the drawings at hand: examples/, tests/fixtures and, when the
checkout has it beside it, ../shared/dxf and ../shared/regions (each
skipped where absent).
"""

import glob
import os
import subprocess
import sys

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.environ.get("CADSCRIBE_SOURCE_DIR") or os.path.dirname(os.path.dirname(HERE))
SHARED = os.path.join(os.path.dirname(os.path.abspath(SOURCE_DIR)), "shared")
MODULE_DIR = os.environ.get("CADSCRIBE_MODULE_DIR", "")
BINARY = os.environ.get("CADSCRIBE_BIN", "")
PLATE = os.path.join(SOURCE_DIR, "examples", "plate.dxf")

if MODULE_DIR:
    sys.path.insert(0, MODULE_DIR)


def drawings(*where):
    """The .dxf files of the directories where (relative to the source
    directory, or "shared/..." for ../shared), sorted."""
    found = []
    for place in where:
        if place.startswith("shared/"):
            directory = os.path.join(SHARED, place[len("shared/"):])
        else:
            directory = os.path.join(SOURCE_DIR, place)
        found.extend(glob.glob(os.path.join(directory, "*.dxf")))
        found.extend(glob.glob(os.path.join(directory, "*.DXF")))
    return sorted(found)


def run_cli(args, cwd):
    """The command line's run with args in cwd: (status, stdout, stderr)
    as bytes."""
    if not BINARY:
        pytest.skip("no built binary (CADSCRIBE_BIN)")
    done = subprocess.run([BINARY] + list(args), cwd=cwd, capture_output=True, timeout=600)
    return done.returncode, done.stdout, done.stderr


@pytest.fixture(scope="session")
def cadscribe():
    """The module; the test is skipped when it is not built."""
    if not MODULE_DIR:
        pytest.skip("the Python module is not built (CADSCRIBE_MODULE_DIR)")
    import cadscribe as module
    return module
