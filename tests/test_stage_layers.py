#!/usr/bin/env python3
"""test_stage_layers.py -- the one-way rule of the code layout: no stage
includes a header of a stage above it.

The stages, lowest first, are the folders below; a file may include the
headers of its own folder and of the folders of lower layers, and the
two readings (classic/ and whole/) share only what lies below them. Three
headers are records that are passed down rather than stages that are
called, and count at the layer of the stages that take them: the API's
run parameters and summary (cadscribe.h), the tally of what was passed
over that the summary carries (passed_over.h), and the classic reading's
record (translation.h), which every stage of that reading is handed."""
import os
import re
import sys
import unittest

SOURCE = os.environ.get("CADSCRIBE_SOURCE_DIR") or os.path.join(os.path.dirname(__file__), "..")

LAYERS = [
    ["support", "containers"],
    ["translate/model"],
    ["translate/regions"],
    ["translate/mesh"],
    ["translate/write"],
    ["translate/report"],
    ["translate/tail"],
    ["translate/read"],
    ["translate/points"],
    ["translate/whole/shapes"],
    ["translate/classic/sets", "translate/whole/blocks"],
    ["translate/classic/convert", "translate/whole/entities"],
    ["translate/classic/read"],
    ["translate/classic", "translate/whole"],
    ["translate"],
]
RECORDS = {"cadscribe.h": 1, "passed_over.h": 1, "translation.h": 10}
LAYER_OF = {folder: k for k, folders in enumerate(LAYERS) for folder in folders}


def headers():
    """Each header's name to its folder, over the folders of LAYERS."""
    found = {}
    for folder in LAYER_OF:
        for name in os.listdir(os.path.join(SOURCE, folder)):
            if name.endswith(".h"):
                found.setdefault(name, folder)
    return found


def upward_includes():
    """(file, header, its folder) of every include that goes up a layer."""
    where = headers()
    bad = []
    for folder, layer in LAYER_OF.items():
        for name in sorted(os.listdir(os.path.join(SOURCE, folder))):
            if not name.endswith((".cpp", ".h")):
                continue
            text = open(os.path.join(SOURCE, folder, name), encoding="utf-8").read()
            for header in re.findall(r'#include "([^"]+)"', text):
                header = os.path.basename(header)
                if header not in where:
                    continue
                target = RECORDS.get(header, LAYER_OF[where[header]])
                if target > layer:
                    bad.append((f"{folder}/{name}", header, where[header]))
    return bad


def cross_reading_includes():
    """(file, header, its folder) of every include from one reading's
    folders into the other's."""
    where = headers()
    readings = ("translate/classic", "translate/whole")
    reading_of = lambda folder: next((r for r in readings if folder == r or folder.startswith(r + "/")), None)
    bad = []
    for folder in LAYER_OF:
        own = reading_of(folder)
        if own is None:
            continue
        for name in sorted(os.listdir(os.path.join(SOURCE, folder))):
            if not name.endswith((".cpp", ".h")):
                continue
            text = open(os.path.join(SOURCE, folder, name), encoding="utf-8").read()
            for header in re.findall(r'#include "([^"]+)"', text):
                target = where.get(os.path.basename(header))
                if target is not None and reading_of(target) not in (None, own):
                    bad.append((f"{folder}/{name}", header, target))
    return bad


class StageLayers(unittest.TestCase):
    def test_every_stage_folder_is_placed(self):
        """Every folder of translate/ holding sources is in a layer."""
        for folder, _, names in os.walk(os.path.join(SOURCE, "translate")):
            relative = os.path.relpath(folder, SOURCE)
            if any(n.endswith((".cpp", ".h")) for n in names):
                self.assertIn(relative, LAYER_OF, f"{relative} holds sources but has no layer")

    def test_no_stage_includes_a_stage_above_it(self):
        self.assertEqual(upward_includes(), [])

    def test_the_readings_include_nothing_of_each_other(self):
        self.assertEqual(cross_reading_includes(), [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
