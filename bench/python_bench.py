#!/usr/bin/env python3
"""python_bench.py -- the Python module next to the command line, and
to_gmsh next to the mesh generator's own reading of the script.

Rows:
  - W1, W2, W3, W5 (bench/data, written by gen_dxf.py): the command line's
    wall time (process start to exit, the script written to a file) and,
    in this process, cadscribe.translate alone and translate followed by
    Result.write of the script to a file; the median of N runs of each,
    taken by turns; and the CPU time (user and system, every thread) of
    the command line and of translate alone. The module's scripts must be
    the command line's.
  - a sheet of PARTS parts with holes (gen_parts.py, --all --surfaces
    --layers): translate, the script read back into tables (on first
    use of Result.points and the like, to_gmsh among them),
    Result.to_gmsh into an empty model (the mesh generator's API,
    synchronized), and gmsh.merge of the same script written to a file
    into an empty model; the median of N runs.

Usage: python_bench.py [--build DIR] [-n N] [--only w1,w2,w3,w5,parts]
                       [--parts P] [--tol T]
Run with the system's Python (/usr/bin/python3) after building DIR
(Release) with the module: cmake -S . -B build-bench
-DCMAKE_BUILD_TYPE=Release && cmake --build build-bench -j4.
"""

import argparse
import os
import resource
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
DATA = os.path.join(HERE, "data")
WORKLOADS = ("w1", "w2", "w3", "w5")


def wall(action):
    start = time.perf_counter()
    value = action()
    return time.perf_counter() - start, value


def cpu(who):
    """User and system time of this process or of its waited-for children,
    every thread's."""
    r = resource.getrusage(who)
    return r.ru_utime + r.ru_stime


def timed(action, who):
    """(wall s, CPU s, value) of one call of action."""
    before = cpu(who)
    t, value = wall(action)
    return t, cpu(who) - before, value


def ensure_workloads(names):
    missing = [n for n in names if not os.path.exists(os.path.join(DATA, n + ".dxf"))]
    if missing:
        subprocess.run([sys.executable, os.path.join(HERE, "gen_dxf.py"), "--out", DATA,
                        "--only", ",".join(missing)], check=True)


def module_rows(cadscribe, binary, names, runs, tol, scratch):
    print("| workload | MB | command line s | translate s | translate + write s | "
          "translate / command line | (translate + write) / command line | "
          "command line CPU s | translate CPU s |")
    print("|---|---|---|---|---|---|---|---|---|")
    children, own = resource.RUSAGE_CHILDREN, resource.RUSAGE_SELF
    for name in names:
        drawing = os.path.join(DATA, name + ".dxf")
        cli_out = os.path.join(scratch, name + "-cli.geo")
        mod_out = os.path.join(scratch, name + "-module.geo")
        cli, alone, written, cli_cpu, alone_cpu = [], [], [], [], []
        for _ in range(runs):
            t, c, _ = timed(lambda: subprocess.run([binary, "-o", cli_out, drawing, tol],
                                                   stdout=subprocess.DEVNULL,
                                                   stderr=subprocess.DEVNULL, check=True),
                            children)
            cli.append(t)
            cli_cpu.append(c)
            t, c, result = timed(lambda: cadscribe.translate(drawing, float(tol)), own)
            alone.append(t)
            alone_cpu.append(c)
            del result
            t, _ = wall(lambda: cadscribe.translate(drawing, float(tol)).write(mod_out))
            written.append(t)
        if open(cli_out, "rb").read() != open(mod_out, "rb").read():
            raise SystemExit("%s: the module's script differs from the command line's" % name)
        c, a, w, cc, ac = (statistics.median(v) for v in (cli, alone, written, cli_cpu, alone_cpu))
        print("| %s | %.1f | %.3f | %.3f | %.3f | %.3f | %.3f | %.3f | %.3f |" % (
            name.upper(), os.path.getsize(drawing) / 1e6, c, a, w, a / c, w / c, cc, ac))


def parts_row(cadscribe, parts, runs, tol, scratch):
    import gmsh
    drawing = os.path.join(scratch, "parts-%d.dxf" % parts)
    if not os.path.exists(drawing):
        subprocess.run([sys.executable, os.path.join(HERE, "gen_parts.py"), "--parts",
                        str(parts), drawing], check=True)
    script = os.path.join(scratch, "parts-%d.geo" % parts)
    gmsh.initialize()
    gmsh.option.setNumber("General.Terminal", 0)
    translated, tables, added, merged = [], [], [], []
    for _ in range(runs):
        t, result = wall(lambda: cadscribe.translate(drawing, float(tol), all=True,
                                                     surfaces=True, layers=True))
        translated.append(t)
        result.write(script)
        tables.append(wall(lambda: result.points)[0])  # read once per result
        gmsh.clear()
        added.append(wall(result.to_gmsh)[0])
        gmsh.clear()
        merged.append(wall(lambda: gmsh.merge(script))[0])
        surfaces = len(gmsh.model.getEntities(2))
    gmsh.finalize()
    c = result.counts
    assert surfaces == c.surfaces
    print()
    print("| sheet | points | curves | surfaces | holes | translate s | tables s | to_gmsh s | "
          "gmsh.merge s |")
    print("|---|---|---|---|---|---|---|---|---|")
    print("| %d parts | %d | %d | %d | %d | %.3f | %.3f | %.3f | %.3f |" % (
        parts, c.points, c.curves, c.surfaces, c.holes, statistics.median(translated),
        statistics.median(tables), statistics.median(added), statistics.median(merged)))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--build", default=os.path.join(REPO, "build-bench"))
    ap.add_argument("-n", type=int, default=5)
    ap.add_argument("--only", default="w1,w2,w3,w5,parts")
    ap.add_argument("--parts", type=int, default=20000)
    ap.add_argument("--tol", default="0.001")
    args = ap.parse_args()
    sys.path.insert(0, os.path.join(args.build, "python"))
    import cadscribe
    binary = os.path.join(args.build, "cadscribe")
    scratch = os.path.join(DATA, "run", "python")
    os.makedirs(scratch, exist_ok=True)
    chosen = args.only.split(",")
    names = [n for n in WORKLOADS if n in chosen]
    if names:
        ensure_workloads(names)
        module_rows(cadscribe, binary, names, args.n, args.tol, scratch)
    if "parts" in chosen:
        parts_row(cadscribe, args.parts, args.n, args.tol, scratch)


if __name__ == "__main__":
    main()
