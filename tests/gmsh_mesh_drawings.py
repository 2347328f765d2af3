"""gmsh_mesh_drawings.py -- every drawing at hand, translated with surfaces
in three modes and meshed by the real mesh generator (Debian's gmsh -2).

Drawings: those of ../shared/dxf, ../shared/regions and
../shared/regions/more (beside the repository), tests/fixtures and
examples. Modes (tol 0.001):
    A  --all --surfaces --layers     the whole-drawing reading
    B  --all --surfaces=all          every face a surface
    C  --surfaces --layers           the classic reading
A script that has surfaces must mesh: gmsh exits 0 and logs no "Error".
A run of cadscribe that ends with status 1 (a drawing it refuses), or a
script without surfaces, is not counted (nothing to mesh); a run that
crashes, runs out of memory or overruns is a failure. Each run of cadscribe and of gmsh has a
time limit and an address-space limit; running out of either is a failure.

KNOWN_FAILURES names each (drawing, mode) that does not mesh yet, with the
reason beside it; an entry that meshes fails the test too, so that the
list shrinks as the faults are mended. HEAVY names the runs left out by
default, each with what it costs (CADSCRIBE_MESH_ALL=1 runs them too, for
the full table). The test prints a table of the scripts that mesh in each
mode, then every failure with gmsh's first error.

Runs the drawings in parallel (CADSCRIBE_JOBS, or the usable processors,
at most as many as the memory limit allows). Skipped (exit 77) when the
binary, gmsh or every drawing is missing, and in sanitized builds (too
slow there, and the translator is the same).
"""

import concurrent.futures
import glob
import os
import resource
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.environ.get("CADSCRIBE_SOURCE_DIR") or os.path.dirname(HERE)
SHARED = os.path.join(os.path.dirname(os.path.abspath(SOURCE_DIR)), "shared")
BINARY = os.environ.get("CADSCRIBE_BIN", "")
GMSH = os.environ.get("CADSCRIBE_GMSH", "/usr/bin/gmsh")
SKIP = 77
TOL = "0.001"

MODES = (
    ("A", ["--all", "--surfaces", "--layers"]),
    ("B", ["--all", "--surfaces=all"]),
    ("C", ["--surfaces", "--layers"]),
)
# Per run: processor seconds of cadscribe and of gmsh, bytes of address
# space. The slowest run kept takes about 15 s on one processor; the limits
# only end a run that has gone wrong. A heavy run (below) has HEAVY_SECONDS
# for each. Processor time, not time on the clock: on a loaded machine a
# run takes longer by the clock without doing more (a wall-clock limit of
# WALL_FACTOR times as much stays, for a run that waits on nothing).
TRANSLATE_SECONDS = 60
MESH_SECONDS = 60
HEAVY_SECONDS = 300
MEMORY_BYTES = 3 << 30
WALL_FACTOR = 10

# (drawing as named in the report, mode) -> why it does not mesh yet.
KNOWN_FAILURES = {
}

# (drawing, mode) -> what the run costs, measured with a 300 s limit on a
# machine of 15 processors, busy (three runs at a time, one processor
# each). Together these runs take about 150 seconds, against about 140 for
# all the others; the suite must finish within 15 minutes on two
# processors, so they run only with CADSCRIBE_MESH_ALL=1.
HEAVY = {
    ("regions/more/concentric_circles_slow.dxf", "A"): "40 s, most of it in gmsh (5,000 thin rings)",
    ("regions/more/concentric_circles_slow.dxf", "B"): "67 s, most of it in gmsh (1 million nodes)",
    ("regions/more/concentric_circles_slow.dxf", "C"): "39 s, most of it in gmsh (5,000 thin rings)",
}


def drawings():
    """(name, path) of every drawing, named by its folder and file."""
    patterns = [
        (SHARED, "dxf/*.dxf"),
        (SHARED, "regions/*.dxf"),
        (SHARED, "regions/more/*.dxf"),
        (SOURCE_DIR, "tests/fixtures/*/*.dxf"),
        (SOURCE_DIR, "examples/*.dxf"),
    ]
    found = []
    for root, pattern in patterns:
        for path in sorted(glob.glob(os.path.join(root, pattern))):
            found.append((os.path.relpath(path, root), path))
    return found


def limits(seconds):
    """What the child sets before it runs: the address space, and the
    processor seconds (SIGXCPU at the soft limit, SIGKILL at the hard)."""
    def apply():
        resource.setrlimit(resource.RLIMIT_AS, (MEMORY_BYTES, MEMORY_BYTES))
        resource.setrlimit(resource.RLIMIT_CPU, (seconds, seconds + 5))
    return apply


def run(command, seconds, cwd):
    """(exit status or "timeout", standard output and error) of command
    under the limits; "timeout" for a run over its processor seconds (or
    WALL_FACTOR times them by the clock)."""
    env = dict(os.environ, OMP_NUM_THREADS="1")
    try:
        done = subprocess.run(command, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              timeout=WALL_FACTOR * seconds, preexec_fn=limits(seconds))
    except subprocess.TimeoutExpired:
        return "timeout", ""
    if done.returncode in (-signal.SIGXCPU, -signal.SIGKILL):
        return "timeout", ""
    return done.returncode, done.stdout.decode("utf-8", "replace")


def first_error(log):
    for line in log.splitlines():
        if line.startswith("Error"):
            return line.split(":", 1)[-1].strip()
    return ""


def mesh_one(name, path, mode, options):
    """(name, mode, outcome, detail, seconds): outcome is "meshed",
    "failed" or "none" (no script with surfaces)."""
    start = time.monotonic()
    heavy = (name, mode) in HEAVY
    translate_seconds = HEAVY_SECONDS if heavy else TRANSLATE_SECONDS
    mesh_seconds = HEAVY_SECONDS if heavy else MESH_SECONDS

    def result(outcome, detail=""):
        return name, mode, outcome, detail, time.monotonic() - start

    with tempfile.TemporaryDirectory(prefix="gmsh_mesh_") as work:
        script = os.path.join(work, "drawing.geo")
        status, log = run([BINARY, *options, "-o", script, path, TOL], translate_seconds, work)
        if status == "timeout":
            return result("failed", f"cadscribe over {translate_seconds} processor seconds")
        if status not in (0, 1):
            return result("failed", f"cadscribe exit status {status}")
        if "Out of Memory" in log:
            return result("failed", "cadscribe out of memory")
        if status != 0 or not os.path.exists(script):
            return result("none")
        with open(script, encoding="utf-8", errors="replace") as f:
            if "Plane Surface" not in f.read():
                return result("none")
        status, log = run([GMSH, "-2", "-format", "msh2", "-o", os.path.join(work, "drawing.msh"),
                           script], mesh_seconds, work)
        if status == "timeout":
            return result("failed", f"gmsh over {mesh_seconds} processor seconds")
        error = first_error(log)
        if status != 0 and not error:
            error = f"gmsh exit status {status} (memory limit?)"
        return result("failed", error) if error else result("meshed")


def workers():
    """Runs at a time: the processors, at most one per two memory limits."""
    try:
        jobs = len(os.sched_getaffinity(0))
    except (AttributeError, OSError):
        jobs = os.cpu_count() or 2
    jobs = int(os.environ.get("CADSCRIBE_JOBS") or jobs)
    try:
        with open("/proc/meminfo") as f:
            total = next(int(l.split()[1]) * 1024 for l in f if l.startswith("MemTotal:"))
        jobs = min(jobs, max(1, total // (2 * MEMORY_BYTES)))
    except (OSError, StopIteration, ValueError):
        pass
    return max(1, jobs)


def main():
    if not BINARY or not os.path.exists(BINARY):
        print("gmsh_mesh_drawings: no binary (CADSCRIBE_BIN); skipped")
        return SKIP
    if not os.access(GMSH, os.X_OK):
        print(f"gmsh_mesh_drawings: no mesh generator at {GMSH}; skipped")
        return SKIP
    if os.environ.get("CADSCRIBE_SANITIZED") == "1":
        print("gmsh_mesh_drawings: sanitized build; skipped")
        return SKIP
    found = drawings()
    if not found:
        print("gmsh_mesh_drawings: no drawings; skipped")
        return SKIP
    if not any(p.startswith(SHARED) for _, p in found):
        print(f"gmsh_mesh_drawings: {SHARED} is missing: only the repository's own drawings")

    everything = os.environ.get("CADSCRIBE_MESH_ALL") == "1"
    jobs = [(name, path, mode, options) for name, path in found for mode, options in MODES
            if everything or (name, mode) not in HEAVY]
    left_out = sorted((mode, name) for name, _ in found for mode, _ in MODES
                      if not everything and (name, mode) in HEAVY)
    # the large drawings first, so that the pool ends together
    jobs.sort(key=lambda j: -os.path.getsize(j[1]))
    start = time.monotonic()
    with concurrent.futures.ThreadPoolExecutor(workers()) as pool:
        results = list(pool.map(lambda j: mesh_one(*j), jobs))
    elapsed = time.monotonic() - start

    print(f"{len(found)} drawings, tol {TOL}, gmsh -2, {workers()} at a time, {elapsed:.0f} s")
    if left_out:
        print(f"{len(left_out)} heavy runs left out (CADSCRIBE_MESH_ALL=1 runs them):")
        for mode, name in left_out:
            print(f"  {mode} {name}: {HEAVY[(name, mode)]}")
    print("\n| mode | scripts that mesh without an error |")
    print("|---|---|")
    for mode, options in MODES:
        mine = [r for r in results if r[1] == mode and r[2] != "none"]
        meshed = sum(r[2] == "meshed" for r in mine)
        print(f"| `{' '.join(options)}` | {meshed} of {len(mine)} |")

    unexpected, mended = [], []
    print()
    for name, mode, outcome, detail, seconds in sorted(results, key=lambda r: (r[1], r[0])):
        known = (name, mode) in KNOWN_FAILURES
        if outcome == "failed":
            why = f" [known: {KNOWN_FAILURES[(name, mode)]}]" if known else ""
            print(f"{mode} {name}: {detail} ({seconds:.1f} s){why}")
            if not known:
                unexpected.append((name, mode))
        elif known:
            mended.append((name, mode))
    slowest = sorted(results, key=lambda r: -r[4])[:5]
    print("\nslowest: " + ", ".join(f"{r[1]} {r[0]} {r[4]:.1f} s" for r in slowest))
    for name, mode in mended:
        print(f"meshes now, remove it from KNOWN_FAILURES: {mode} {name}")
    if unexpected:
        print(f"{len(unexpected)} scripts fail to mesh that KNOWN_FAILURES does not name")
    return 1 if unexpected or mended else 0


if __name__ == "__main__":
    sys.exit(main())
