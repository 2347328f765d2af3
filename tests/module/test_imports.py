"""test_imports.py -- the module without the mesh generator's Python
module (to_gmsh alone then raises ImportError) and without NumPy (the
tables' columns are lists), each in a process of its own where importing
them fails."""

import os
import subprocess
import sys

import pytest

from conftest import MODULE_DIR, PLATE


def run_without(modules, code):
    if not MODULE_DIR:
        pytest.skip("the Python module is not built")
    blocked = "import sys\n" + "".join("sys.modules[%r] = None\n" % m for m in modules)
    done = subprocess.run([sys.executable, "-c", blocked + code], capture_output=True, text=True,
                          env=dict(os.environ, PYTHONPATH=MODULE_DIR), timeout=120)
    assert done.returncode == 0, done.stderr
    return done.stdout


def test_without_gmsh():
    out = run_without(["gmsh"], """
import cadscribe
r = cadscribe.translate(%r, 0.001, all=True, surfaces=True)
assert "gmsh" not in sys.modules or sys.modules["gmsh"] is None
print(r.counts.surfaces, len(r.surfaces))
try:
    r.to_gmsh()
except ImportError as e:
    print("ImportError", "python3-gmsh" in str(e))
""" % PLATE)
    assert out.split() == ["3", "3", "ImportError", "True"]


def test_without_numpy(cadscribe):
    expected = cadscribe.translate(PLATE, 0.001, all=True, surfaces=True, layers=True)
    out = run_without(["numpy"], """
import cadscribe
r = cadscribe.translate(%r, 0.001, all=True, surfaces=True, layers=True)
p = r.points
assert type(p.numbers) is list and type(p.xyz) is list and type(p.xyz[0]) is tuple
assert type(r.curves.kinds) is list and type(r.curves[0].points) is list
assert type(r.surfaces[0].holes) is list
assert all(type(g.curves) is list for g in r.groups.values())
print(repr((p.numbers, p.xyz, p.sizes, [tuple(c) for c in r.curves],
            [tuple(l) for l in r.loops], [tuple(s) for s in r.surfaces],
            {n: tuple(g) for n, g in r.groups.items()})))
""" % PLATE)
    p = expected.points
    with_numpy = (p.numbers.tolist(), [tuple(x) for x in p.xyz.tolist()], p.sizes.tolist(),
                  [(c.number, c.kind, c.points.tolist()) for c in expected.curves],
                  [(l.number, l.curves.tolist()) for l in expected.loops],
                  [(s.number, s.outer, s.holes.tolist(), s.curves.tolist(), s.points.tolist())
                   for s in expected.surfaces],
                  {n: (g.curves.tolist(), g.surfaces.tolist())
                   for n, g in expected.groups.items()})
    assert out.strip() == repr(with_numpy)
