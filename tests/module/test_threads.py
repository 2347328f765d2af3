"""test_threads.py -- translations on several Python threads at once give
what each gives alone, and the interpreter runs other threads while one
translates (its lock is released)."""

import threading

import pytest

from conftest import PLATE, drawings

# (source, keyword arguments) run together
RUNS = [(PLATE, {}), (PLATE, {"all": True, "surfaces": True, "layers": True}),
        (PLATE, {"all": True, "rot": 30.0}), (PLATE, {"surfaces": "all", "all": True})]
RUNS += [(path, {"all": True, "surfaces": True}) for path in drawings("shared/dxf")[:6]]


def many_lines(count):
    """A drawing of count LINE entities, as bytes."""
    body = "".join("0\nLINE\n8\n0\n10\n%d\n20\n%d\n30\n0\n11\n%d\n21\n%d\n31\n0\n"
                   % (k, k % 997, k + 1, k % 991) for k in range(count))
    return ("0\nSECTION\n2\nENTITIES\n" + body + "0\nENDSEC\n0\nEOF\n").encode()


def test_together_as_alone(cadscribe):
    alone = [cadscribe.translate(source, 0.001, **kw) for source, kw in RUNS]
    for _ in range(3):
        got = [None] * len(RUNS)

        def run(k):
            source, kw = RUNS[k]
            got[k] = cadscribe.translate(source, 0.001, **kw)
            got[k].points  # the tables read on this thread too

        threads = [threading.Thread(target=run, args=(k,)) for k in range(len(RUNS))]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        for a, g in zip(alone, got):
            assert g.script == a.script
            assert g.counts == a.counts
            assert g.notes == a.notes
            assert list(g.points.numbers) == list(a.points.numbers)


def test_lock_released(cadscribe):
    """While one thread translates a large drawing, this one keeps
    running: it counts far more turns than a held lock would let it."""
    data = many_lines(150000)
    done = []
    worker = threading.Thread(target=lambda: done.append(
        cadscribe.translate(data, 0.001, all=True, surfaces=True)))
    turns = 0
    worker.start()
    while worker.is_alive():
        turns += 1
    worker.join()
    assert done and done[0].counts.curves > 0
    assert turns > 10000
