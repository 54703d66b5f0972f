#!/usr/bin/python3
"""The command-line host lists a generated tree of a few thousand files exactly as the Linux side sees
it: the same names, sizes and folder/file kinds. Usage: ListingTest.py --vsh PATH/vsh.exe"""
import argparse
import os
import random
import re
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from vshrun import porcelain, vsh  # noqa: E402

VSH = None
NAMES = ["report", "Photo 2009", "notes.final.txt", "数据", "a", "long name with spaces and.dots",
         "UPPER.TXT", "x.zipx", "budget.csv", "Été"]


def generate(root, files=3000, seed=7):
    rng = random.Random(seed)
    folders = [root]
    made = 0
    while made < files:
        parent = rng.choice(folders)
        depth = os.path.relpath(parent, root).count(os.sep)
        if rng.random() < 0.08 and depth < 6:
            folder = os.path.join(parent, "%s %d" % (rng.choice(NAMES), made))
            os.makedirs(folder, exist_ok=True)
            folders.append(folder)
            continue
        name = "%s-%d%s" % (rng.choice(NAMES), made, rng.choice(["", ".txt", ".bin", ".DOC"]))
        with open(os.path.join(parent, name), "wb") as f:
            f.write(os.urandom(rng.choice([0, 1, 17, 1023, 1024, 4096, 70000])))
        made += 1


def linux_view(root):
    entries = {}
    for folder, dirs, files in os.walk(root):
        for name in dirs + files:
            full = os.path.join(folder, name)
            device = "\\" + os.path.relpath(full, root).replace(os.sep, "\\")
            entries[device] = ("D", 0) if os.path.isdir(full) else ("F", os.path.getsize(full))
    return entries


class Listing(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="vsh-listing-")

    def tearDown(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def test_recursive_listing_matches_find(self):
        generate(self.root)
        code, out, err = vsh(VSH, self.root, "ls", "-R", "-p", "-a", "\\")
        self.assertEqual(code, 0, err)
        seen = porcelain(out)
        expected = linux_view(self.root)
        self.assertGreater(len(expected), 3000)
        self.assertEqual(sorted(set(expected) - set(seen))[:10], [], "missing from the listing")
        self.assertEqual(sorted(set(seen) - set(expected))[:10], [], "listed but not on disk")
        wrong = [(p, seen[p], expected[p]) for p in expected if seen[p] != expected[p]]
        self.assertEqual(wrong[:10], [])

    def test_files_of_4_gib_and_more_show_their_real_sizes(self):
        sizes = {"five.bin": 5 << 30, "six.bin": (6 << 30) + 7, "small.txt": 3}
        for name, size in sizes.items():
            with open(os.path.join(self.root, name), "wb") as f:
                f.truncate(size)  # sparse: nothing is written
        code, out, err = vsh(VSH, self.root, "ls", "-p", "\\")
        self.assertEqual(code, 0, err)
        self.assertEqual(porcelain(out), {"\\" + n: ("F", s) for n, s in sizes.items()})
        code, out, err = vsh(VSH, self.root, "ls", "-l", "\\")
        self.assertEqual(code, 0, err)
        shown = {}
        for line in out.decode("utf-8").splitlines():
            words = line.split()
            if words:
                shown[words[-1]] = next(w for w in words if re.fullmatch(r"\d+[BKM]", w))
        self.assertEqual(shown, {"five.bin": "5120M", "six.bin": "6144M", "small.txt": "3B"})
        code, out, err = vsh(VSH, self.root, "stat", "\\six.bin")
        self.assertEqual(code, 0, err)
        self.assertIn("(%d bytes)" % ((6 << 30) + 7), out.decode("utf-8"))

    def test_missing_path_reports_the_systems_error(self):
        code, out, err = vsh(VSH, self.root, "ls", "\\no such folder")
        self.assertEqual(code, 1)
        self.assertIn("(2)", err)

    def test_put_cat_and_mkdir_round_trip(self):
        source = os.path.join(self.root, "..", os.path.basename(self.root) + "-source.bin")
        data = os.urandom(200000)
        with open(source, "wb") as f:
            f.write(data)
        try:
            self.assertEqual(vsh(VSH, self.root, "mkdir", "\\inbox")[0], 0)
            code, _, err = vsh(VSH, self.root, "put", source, "\\inbox", "copy.bin")
            self.assertEqual(code, 0, err)
            self.assertEqual(vsh(VSH, self.root, "cat", "\\inbox\\copy.bin")[1], data)
            code, _, err = vsh(VSH, self.root, "put", source, "\\inbox", "copy.bin")
            self.assertEqual(code, 1, "an existing file is not replaced without -f")
            self.assertIn("(80)", err)
            self.assertIn("--yes", err, "nobody could be asked, and the person is told how to go ahead")
            code, _, err = vsh(VSH, self.root, "put", "-", "\\inbox", "copy.bin", "-f", stdin=b"replaced")
            self.assertEqual(code, 0, err)
            with open(os.path.join(self.root, "inbox", "copy.bin"), "rb") as f:
                self.assertEqual(f.read(), b"replaced")
            code, _, err = vsh(VSH, self.root, "put", "-", "\\inbox", "copy.bin", "--skip-all", stdin=b"not this")
            self.assertEqual(code, 1)
            code, _, err = vsh(VSH, self.root, "put", "--yes", "-", "\\inbox", "copy.bin", stdin=b"yes")
            self.assertEqual(code, 0, err)
            with open(os.path.join(self.root, "inbox", "copy.bin"), "rb") as f:
                self.assertEqual(f.read(), b"yes")
            self.assertEqual(sorted(os.listdir(os.path.join(self.root, "inbox"))), ["copy.bin"], "nothing else stays")
            code, _, err = vsh(VSH, self.root, "put", "-", "\\inbox", "..", stdin=b"x")
            self.assertEqual(code, 1)
            self.assertIn("(123)", err)
        finally:
            os.remove(source)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--vsh", required=True)
    options, rest = parser.parse_known_args()
    VSH = options.vsh
    unittest.main(argv=[sys.argv[0]] + rest)
