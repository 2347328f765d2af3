"""test_gmsh_readme.py -- the README's Python example, its exact text run
in a process of its own from the source directory: its last line of
output must be the one the example's comment shows."""

import os
import re
import subprocess
import sys

import pytest

from conftest import MODULE_DIR, SOURCE_DIR

pytest.importorskip("gmsh")


def example():
    """The README's indented code block that calls to_gmsh, and the output
    its last line's comment shows."""
    text = open(os.path.join(SOURCE_DIR, "README.md"), encoding="utf-8").read()
    for block in re.findall(r"(?:^    \S.*\n)+", text, re.M):
        if "result.to_gmsh()" in block:
            code = "".join(line[4:] + "\n" for line in block.splitlines())
            shown = re.search(r"#\s*(.+)$", code.rstrip().splitlines()[-1]).group(1)
            return code, shown.strip()
    raise AssertionError("no Python example in README.md")


def test_readme_example(cadscribe):
    code, shown = example()
    env = dict(os.environ, PYTHONPATH=MODULE_DIR)
    done = subprocess.run([sys.executable, "-c", code], cwd=SOURCE_DIR, env=env,
                          capture_output=True, text=True, timeout=300)
    assert done.returncode == 0, done.stderr
    assert done.stdout.splitlines()[-1] == shown
