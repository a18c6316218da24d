#!/usr/bin/env python3
"""scripts/check-layers on small planted trees: it passes a tree that keeps the layers and
names the line of every breach."""

import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                       "check-layers")


def run_checker(files):
    """Writes `files` ({path: text}) into a fresh tree and runs the checker on it."""
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write(text)
        done = subprocess.run([sys.executable, CHECKER, root], capture_output=True, text=True)
        return done.returncode, done.stdout


# A tree that keeps the rule: each layer includes only its own and lower layers, and the
# folders of the core include one way only.
GOOD = {
    "engines/kestrum/include/kestrum/Api.h": "#pragma once\n",
    "engines/kestrum/src/Entry.cpp": '#include "kestrum/Api.h"\n#include "Local.h"\n',
    "engines/kestrum/src/Local.h": "#pragma once\n",
    "src/core/base/Text.h": "#pragma once\n#include <string>\n",
    "src/core/base/Version.h.in": "#pragma once\n",
    "src/core/engine/Run.h": '#include "core/base/Text.h"\n#include "kestrum/Api.h"\n',
    "src/core/app/App.h": "#pragma once\n",
    "src/core/app/App.cpp": '#include "core/engine/Run.h"\n#include "core/base/Version.h"\n',
    "src/desktop/Power.h": "#pragma once\n",
    "src/desktop/Power.cpp": '#include "core/app/App.h"\n',
    "src/widgets/wizard/Page.h": "#pragma once\n",
    "src/widgets/wizard/Page.cpp": '#include "desktop/Power.h"\n#include "core/engine/Run.h"\n',
    "cli/Main.cpp": '#include "core/app/App.h"\n#include "Local.h"\n',
    "cli/Local.h": "#pragma once\n",
    "gui/main.cpp": '#include "widgets/wizard/Page.h"\n',
}


class CheckLayers(unittest.TestCase):
    def test_a_tree_that_keeps_the_layers_passes(self):
        status, out = run_checker(GOOD)
        self.assertEqual(status, 0, out)
        self.assertEqual(out, "")

    def test_an_include_of_a_layer_not_below_is_named_by_its_line(self):
        cases = [
            ("src/core/engine/Run.h", '#include "widgets/wizard/Page.h"',
             "the core layer may not include the widgets layer"),
            ("src/core/app/App.cpp", '#include "desktop/Power.h"',
             "the core layer may not include the desktop layer"),
            ("cli/Main.cpp", '#include "widgets/wizard/Page.h"',
             "the command-line program layer may not include the widgets layer"),
            ("engines/kestrum/src/Entry.cpp", '#include "core/base/Text.h"',
             "the conversion engine layer may not include the core layer"),
        ]
        for path, include, complaint in cases:
            with self.subTest(path=path, include=include):
                files = dict(GOOD)
                lines = files.get(path, "").splitlines() + [include]
                files[path] = "\n".join(lines) + "\n"
                status, out = run_checker(files)
                self.assertEqual(status, 1, out)
                self.assertIn(f"{path}:{len(lines)}: includes", out)
                self.assertIn(complaint, out)

    def test_an_include_that_names_no_file_of_the_tree_is_a_breach(self):
        files = dict(GOOD)
        files["src/core/engine/Run.h"] += '#include "catalog/Moved.h"\n'
        status, out = run_checker(files)
        self.assertEqual(status, 1, out)
        self.assertIn('src/core/engine/Run.h:3: includes "catalog/Moved.h", which is no file', out)

    def test_folders_that_include_each_other_are_named_with_both_lines(self):
        files = dict(GOOD)
        files["src/core/base/Text.h"] += '#include "core/engine/Run.h"\n'
        status, out = run_checker(files)
        self.assertEqual(status, 1, out)
        self.assertIn("folders include each other", out)
        self.assertIn("src/core/base/Text.h:3 (src/core/base -> src/core/engine)", out)
        self.assertIn("src/core/engine/Run.h:1 (src/core/engine -> src/core/base)", out)

    def test_a_longer_circle_is_found(self):
        files = dict(GOOD)
        files["src/core/base/Text.h"] += '#include "core/app/App.h"\n'
        status, out = run_checker(files)
        self.assertEqual(status, 1, out)
        self.assertIn("src/core/base -> src/core/app", out)
        self.assertIn("src/core/app -> src/core/engine", out)
        self.assertIn("src/core/engine -> src/core/base", out)


if __name__ == "__main__":
    unittest.main()
