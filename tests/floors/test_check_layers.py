#!/usr/bin/env python3
"""The floors check (scripts/check_layers.py) on this tree and on copies of it with
planted includes, and the floors table of docs/ARCHITECTURE.md against the script's."""
import contextlib
import io
import os
import re
import shutil
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "scripts"))
import check_layers  # noqa: E402


def run_check(root, *extra):
    """(exit code, standard output, standard error) of one check of the tree at root."""
    out, err = io.StringIO(), io.StringIO()
    with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
        code = check_layers.main(["--root", root, *extra])
    return code, out.getvalue(), err.getvalue()


class FloorsCheck(unittest.TestCase):
    def setUp(self):
        # A copy of the checked folders' sources: the plants go into it.
        self.tree = tempfile.mkdtemp(prefix="floors-")
        self.addCleanup(shutil.rmtree, self.tree)
        for top in check_layers.CHECKED:
            shutil.copytree(os.path.join(ROOT, top), os.path.join(self.tree, top),
                            ignore=lambda folder, names: [n for n in names if not os.path.isdir(os.path.join(folder, n))
                                                          and not n.endswith(check_layers.SOURCE_SUFFIXES)])

    def plant(self, path, text):
        full = os.path.join(self.tree, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "a", encoding="utf-8") as out:
            out.write(text)

    def test_the_tree_passes(self):
        code, out, err = run_check(ROOT)
        self.assertEqual(code, 0, err)
        self.assertIn("floors check:", out)

    def test_planted_includes(self):
        # (file, planted line, fails, words the report must hold)
        cases = [
            ("Files/Base/Random.cpp", '#include "Files/Runner/Runner.h"\n', True,
             ['Files/Base/Random.cpp:', '"Files/Runner/Runner.h"', "floor 3 base", "floor 23 runner"]),
            # Found beside the including file first, as the compiler does.
            ("Files/Base/Random.cpp", '#include "../Room/Room_Main.h"\n', True,
             ['Files/Base/Random.cpp:', '"Files/Room/Room_Main.h"']),
            # A file group of a folder has the floor of its group, not of the folder.
            ("Files/Code/Code_Value.cpp", '#include "Files/Code/Code_Function.h"\n', True,
             ['Files/Code/Code_Value.cpp:', '"Files/Code/Code_Function.h"', "Files/Code values"]),
            # The code records stand below the interpreter that runs them.
            ("Files/Code/Code_Main.cpp", '#include "Files/Code/VM_Exec.h"\n', True,
             ['Files/Code/Code_Main.cpp:', "floor 6 code", "Files/Code interpreter"]),
            # Event records stand below the dispatch that performs them.
            ("Files/Event/Event_Class.cpp", '#include "Files/Event/Event_Dispatch.h"\n', True,
             ['Files/Event/Event_Class.cpp:', "floor 7 records", "floor 10 events"]),
            ("Files/Runner/Runner.cpp", '  #  include "Files/Base/Random.h"\n', False, []),
            # A module may include another of its floor, but not around a circle:
            # timelines include event records, so event records may not include timelines.
            ("Files/Timeline/TimeLine_Main.cpp", '#include "Files/Script/Script_Main.h"\n', False, []),
            ("Files/Event/Event_Class.cpp", '#include "Files/Timeline/TimeLine_Main.h"\n', True,
             ["floor 7 records", "around a circle", "Files/Event records", "Files/Timeline",
              "Files/Event/Event_Class.cpp:"]),
            ("Files/Code/Code_Main.cpp", '#include "Files/Event/Event_Current.h"\n#include "Files/Event/Event_Names.h"\n',
             False, []),
            # The device stands below the surfaces it frees at a reset (a hook does it).
            ("Files/Graphics_API/Graphics_Device.cpp", '#include "Files/Graphics/Graphics_Surface.h"\n', True,
             ['Files/Graphics_API/Graphics_Device.cpp:', "floor 15 device", "floor 16 drawing"]),
            # Fonts draw with sprites, so sprites may not include fonts.
            ("Files/Sprite/Sprite_Main.cpp", '#include "Files/Font/Font_Main.h"\n', True,
             ["floor 17 assets", "around a circle", "Files/Font", "Files/Sprite", "Files/Sprite/Sprite_Main.cpp:"]),
            # Headers outside the checked folders are no concern of the check.
            ("Files/Base/Random.cpp", '#include "tools/vlpack/GameDescription.h"\n#include <SDL.h>\n', False, []),
            ("Files/Newfolder/Thing.cpp", '#include "Files/Base/Random.h"\n', True,
             ["Files/Newfolder/Thing.cpp: no floor"]),
        ]
        for path, line, fails, words in cases:
            with self.subTest(path=path, line=line):
                original = os.path.join(self.tree, path)
                saved = None
                if os.path.exists(original):
                    with open(original, encoding="utf-8") as text:
                        saved = text.read()
                self.plant(path, line)
                code, _out, err = run_check(self.tree)
                self.assertEqual(code, 1 if fails else 0, err)
                for word in words:
                    self.assertIn(word, err)
                if saved is None:
                    os.remove(original)
                else:
                    with open(original, "w", encoding="utf-8") as out:
                        out.write(saved)

    def test_a_floor_may_be_allowed_its_circle(self):
        # The same planted circle passes when its floor is named with a reason.
        self.plant("Files/Event/Event_Class.cpp", '#include "Files/Timeline/TimeLine_Main.h"\n')
        saved = dict(check_layers.CIRCLES_ALLOWED)
        self.addCleanup(lambda: (check_layers.CIRCLES_ALLOWED.clear(), check_layers.CIRCLES_ALLOWED.update(saved)))
        check_layers.CIRCLES_ALLOWED["records"] = "planted by the test"
        code, _out, err = run_check(self.tree)
        self.assertEqual(code, 0, err)

    def test_the_counts_name_the_largest_circles(self):
        code, out, err = run_check(ROOT, "--counts")
        self.assertEqual(code, 0, err)
        self.assertIn("upward includes: 0", out)
        self.assertIn("largest circle of modules (includes): ", out)
        self.assertIn("largest circle of units (a header with its source; includes): ", out)

    def test_no_floor_is_allowed_a_circle_and_no_circle_is_large(self):
        self.assertEqual(check_layers.CIRCLES_ALLOWED, {})
        code, out, err = run_check(ROOT, "--counts")
        self.assertEqual(code, 0, err)
        self.assertRegex(out, r"largest circle of modules \(includes\): 0 of \d+\n")
        units = re.search(r"largest circle of units \(a header with its source; includes\): (\d+) of", out)
        self.assertIsNotNone(units, out)
        self.assertLess(int(units.group(1)), 10, out)

    def test_the_architecture_shows_the_scripts_floors(self):
        with open(os.path.join(ROOT, "docs", "ARCHITECTURE.md"), encoding="utf-8") as text:
            architecture = text.read()
        self.assertIn(check_layers.floors_markdown(), architecture,
                      "docs/ARCHITECTURE.md: paste the output of scripts/check_layers.py --markdown as its floors table")


if __name__ == "__main__":
    unittest.main()
