#!/usr/bin/python3
"""A storage card that fills up during a move into an archive on it: the card is a small tmpfs mounted
inside the test's own device root. Whatever the sizes (the commit fails; an item fails and the
archive keeps nothing; everything fits), each file ends in exactly one place, whole, and the archive is
one that peers accept. Needs the right to mount (root); says so and skips otherwise.
Usage: FullCardTest.py --vsh PATH/vsh.exe"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from vshrun import vsh  # noqa: E402

VSH = None
CARD = "Storage Card"


class FullCard(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="vsh-fullcard-")
        self.addCleanup(shutil.rmtree, self.root, True)
        self.card = os.path.join(self.root, CARD)
        self.incoming = os.path.join(self.root, "Temp", "in")
        os.makedirs(self.card)
        os.makedirs(self.incoming)
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=512k", "tmpfs", self.card],
                                 capture_output=True)
        if mounted.returncode:
            self.skipTest("cannot mount a small card: %s" % mounted.stderr.decode(errors="replace").strip())
        self.addCleanup(subprocess.run, ["umount", self.card], check=True)

    def test_a_move_into_an_archive_on_a_full_card_loses_nothing(self):
        # (one.txt, two.txt) sizes: the commit fails; two.txt fails and the update is given up; all fit.
        for sizes in ((100000, 300000), (200000, 400000), (20000, 30000)):
            with self.subTest(sizes=sizes):
                archive = os.path.join(self.card, "a.zip")
                for name in os.listdir(self.card):
                    os.remove(os.path.join(self.card, name))
                with zipfile.ZipFile(archive, "w") as z:
                    z.writestr("h.txt", b"hello")
                with open(archive, "rb") as f:
                    before = f.read()
                contents = {}
                for name, size in zip(("one.txt", "two.txt"), sizes):
                    contents[name] = os.urandom(size)
                    with open(os.path.join(self.incoming, name), "wb") as f:
                        f.write(contents[name])
                code, _, err = vsh(VSH, self.root, "mv", "\\Temp\\in\\one.txt", "\\Temp\\in\\two.txt",
                                   "\\%s\\a.zip" % CARD)
                with zipfile.ZipFile(archive) as z:
                    self.assertIsNone(z.testzip())
                    stored = {n: z.read(n) for n in z.namelist()}
                for name, data in contents.items():
                    source = os.path.join(self.incoming, name)
                    here = os.path.exists(source)
                    self.assertNotEqual(here, name in stored, "%s is in one place: %s" % (name, err))
                    if here:
                        with open(source, "rb") as f:
                            self.assertEqual(f.read(), data)
                        os.remove(source)
                    else:
                        self.assertEqual(stored[name], data)
                self.assertEqual(code != 0, len(stored) < 3, err)
                if len(stored) == 1:
                    self.assertEqual(open(archive, "rb").read(), before)
                self.assertEqual(sorted(os.listdir(self.card)), ["a.zip"], "nothing left on the card")


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--vsh", required=True)
    args, rest = parser.parse_known_args()
    VSH = args.vsh
    unittest.main(argv=[sys.argv[0]] + rest)
