#!/usr/bin/python3
"""The command-line host copies, moves, deletes, duplicates, restores and renames through the shell's
engine, checked from the Linux side of the same files: `diff -r` and `sha256sum` of every file, inode
numbers for renames, the recycle bins' folders. Usage: TransferTest.py --vsh PATH/vsh.exe"""
import argparse
import contextlib
import glob
import hashlib
import os
import random
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from vshrun import WINE, porcelain, vsh, windows_path  # noqa: E402

VSH = None
DOCS, CARD, TEMP = "My Documents", "Storage Card", "Temp"
COPY = "复制"  # the built-in copy prefix: "复制 a.txt", "复制(2) a.txt", ...

# 200 characters (220 bytes in UTF-8, within Linux's 255); "\Storage Card\tree\" and it still fit
# in a device path.
LONG_NAME = ("Lång namn " * 20)[:196] + ".txt"
# Relative path: size. The sizes straddle the engine's 32 KB buffer; folders come from the paths.
AWKWARD = {
    "plain.txt": 5,
    "zero.bin": 0,
    "several.dots.in.one.name.tar.gz": 32768,
    "with spaces/a  name   with spaces .doc": 32769,
    "数据 报告/二〇〇九 年度总结.txt": 1000,
    "Été/ça déjà vu.TXT": 70000,
    LONG_NAME: 3,
    "deep/er/still/leaf.bin": (3 << 20) + 7,
}
EMPTY_FOLDERS = ["empty folder"]


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def make_tree(folder, files=AWKWARD, seed=1):
    rng = random.Random(seed)
    for relative, size in files.items():
        write(os.path.join(folder, relative), rng.randbytes(size))
    for relative in EMPTY_FOLDERS:
        os.makedirs(os.path.join(folder, relative), exist_ok=True)


def digests(folder):
    """{relative path: sha256} of every file and the set of folders, from Linux's own tools."""
    listing = subprocess.run("find . -type f -print0 | xargs -0r sha256sum", shell=True, cwd=folder,
                             capture_output=True, check=True).stdout.decode("utf-8")
    files = {}
    for line in listing.splitlines():
        digest, path = line.split("  ", 1)
        files[path[2:]] = digest
    folders = subprocess.run(["find", ".", "-mindepth", "1", "-type", "d"], cwd=folder, capture_output=True,
                             check=True).stdout.decode("utf-8").split("\n")
    return files, {path[2:] for path in folders if path}


def inodes(folder):
    found = {}
    for parent, _, files in os.walk(folder):
        for name in files:
            full = os.path.join(parent, name)
            found[os.path.relpath(full, folder)] = os.stat(full).st_ino
    return found


def sha256(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


class DeviceTest(unittest.TestCase):
    """A fresh device root with "My Documents", a storage card and "Temp"."""

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="vsh-transfer-")
        for folder in (DOCS, CARD, TEMP):
            os.makedirs(self.at(folder))

    def tearDown(self):
        for parent, folders, files in os.walk(self.root):
            for name in folders + files:
                full = os.path.join(parent, name)
                if not os.path.islink(full):
                    os.chmod(full, 0o700)
        shutil.rmtree(self.root, ignore_errors=True)

    def at(self, *parts):
        return os.path.join(self.root, *parts)

    def run_vsh(self, *args, timeout=120):
        # Standard input is an empty pipe: nobody to ask, as under a script.
        return vsh(VSH, self.root, *args, stdin=b"", timeout=timeout)

    def assertSucceeds(self, *args):
        code, out, err = self.run_vsh(*args)
        self.assertEqual(code, 0, "vsh %s: %s" % (" ".join(args), err))
        return out

    def assertSameTree(self, expected, folder):
        self.assertEqual(subprocess.run(["diff", "-r", expected, folder], capture_output=True).stdout, b"")
        self.assertEqual(digests(folder), digests(expected))

    def bin_listing(self):
        code, out, err = self.run_vsh("ls", "-p", "-a", "bin:")
        self.assertEqual(code, 0, err)
        return porcelain(out)


class CopyMoveDelete(DeviceTest):
    def test_copy_keeps_every_byte_and_name(self):
        source = self.at(DOCS, "tree")
        make_tree(source)
        before = digests(source)
        write(self.at(DOCS, "loose 文件.txt"), b"one file beside the tree")
        self.assertSucceeds("cp", "\\My Documents\\tree", "\\My Documents\\loose 文件.txt", "\\Temp")
        self.assertSameTree(source, self.at(TEMP, "tree"))
        self.assertEqual(read(self.at(TEMP, "loose 文件.txt")), b"one file beside the tree")
        self.assertEqual(digests(source), before, "the source is as it was")
        self.assertEqual(sorted(os.listdir(self.at(TEMP))), ["loose 文件.txt", "tree"], "no temporary file stays")
        # Onto the card as well: another volume, the same bytes.
        self.assertSucceeds("cp", "/My Documents/tree", "/Storage Card")
        self.assertSameTree(source, self.at(CARD, "tree"))

    def test_move_to_another_volume_copies_everything_then_removes_the_source(self):
        source = self.at(DOCS, "tree")
        make_tree(source)
        expected = digests(source)
        numbers = inodes(source)
        self.assertSucceeds("mv", "\\My Documents\\tree", "\\Storage Card")
        self.assertFalse(os.path.exists(source))
        self.assertEqual(digests(self.at(CARD, "tree")), expected)
        moved = inodes(self.at(CARD, "tree"))
        self.assertEqual([p for p in numbers if numbers[p] == moved.get(p)], [], "copied, not renamed")
        # And back into a folder that already holds a folder of that name: the two merge.
        make_tree(self.at(DOCS, "tree"), {"already here.txt": 10}, seed=2)
        self.assertSucceeds("mv", "\\Storage Card\\tree", "\\My Documents")
        self.assertFalse(os.path.exists(self.at(CARD, "tree")))
        files, folders = digests(source)
        self.assertEqual(set(files) - {"already here.txt"}, set(expected[0]))
        self.assertEqual({p: files[p] for p in expected[0]}, expected[0])
        # A file left at the source (its target exists, and it is skipped) keeps its folders there.
        kept = "数据 报告/二〇〇九 年度总结.txt"
        write(self.at(CARD, "tree", kept), b"on the card already")
        code, _, err = self.run_vsh("mv", "--skip-all", "\\My Documents\\tree", "\\Storage Card")
        self.assertEqual(code, 1, err)
        self.assertEqual(digests(source), ({kept: expected[0][kept]}, {"数据 报告"}))
        self.assertEqual(read(self.at(CARD, "tree", kept)), b"on the card already")
        self.assertEqual(set(digests(self.at(CARD, "tree"))[0]), set(files))

    def test_move_on_one_volume_renames(self):
        source = self.at(DOCS, "tree")
        make_tree(source)
        expected = digests(source)
        numbers = inodes(source)
        write(self.at(DOCS, "note.txt"), b"note")
        self.assertSucceeds("mv", "\\My Documents\\tree", "\\My Documents\\note.txt", "\\Temp")
        self.assertEqual(os.listdir(self.at(DOCS)), [])
        self.assertEqual(digests(self.at(TEMP, "tree")), expected)
        self.assertEqual(inodes(self.at(TEMP, "tree")), numbers, "every file kept: renamed, not copied")
        self.assertEqual(read(self.at(TEMP, "note.txt")), b"note")
        # A folder of the same name at the target: a rename cannot merge, so the files are moved
        # one by one and both sets stay.
        make_tree(source, {"other.txt": 7, "数据 报告/more.txt": 9}, seed=3)
        merged = dict(expected[0])
        merged.update(digests(source)[0])
        self.assertSucceeds("mv", "\\My Documents\\tree", "\\Temp")
        self.assertFalse(os.path.exists(source))
        self.assertEqual(digests(self.at(TEMP, "tree"))[0], merged)

    def test_names_differing_only_in_case_both_arrive_or_are_reported(self):
        # The host's file system tells the two apart; the device's namespace does not. Nothing may be
        # lost without a word: what does not arrive is reported, and a move keeps it at the source.
        write(self.at(DOCS, "case", "Readme.txt"), b"lower")
        write(self.at(DOCS, "case", "README.TXT"), b"UPPER")
        code, _, err = self.run_vsh("mv", "\\My Documents\\case", "\\Storage Card")
        left = os.listdir(self.at(DOCS, "case")) if os.path.exists(self.at(DOCS, "case")) else []
        arrived = {name: read(self.at(CARD, "case", name)) for name in os.listdir(self.at(CARD, "case"))}
        self.assertEqual(len(left) + len(arrived), 2, (left, arrived))
        self.assertIn(sorted(arrived.values()) + sorted(read(self.at(DOCS, "case", n)) for n in left),
                      ([b"UPPER", b"lower"], [b"lower", b"UPPER"]))
        if left:
            self.assertEqual(code, 1)
            self.assertIn("--yes", err)

    def test_a_path_names_the_file_of_exactly_that_name(self):
        # On a host that keeps "Readme.txt" and "README.TXT" apart, '\My Documents\Readme.txt' is
        # the first of them and `rm` deletes that one, not the other.
        write(self.at(DOCS, "Readme.txt"), b"lower")
        write(self.at(DOCS, "README.TXT"), b"UPPER")
        code, out, err = self.run_vsh("cat", "\\My Documents\\Readme.txt")
        self.assertEqual((code, out), (0, b"lower"), err)
        self.assertSucceeds("rm", "--yes", "--permanent", "\\My Documents\\Readme.txt")
        self.assertEqual(os.listdir(self.at(DOCS)), ["README.TXT"])


class Questions(DeviceTest):
    """An existing target: the answer comes from the options, or nobody answers and nothing is replaced."""

    CASES = [
        # command, target, option, exit code, {name: content at the target}, names left at the source
        ("cp", TEMP, None, 1, {"a": b"old a", "b": b"old b", "c": b"new c"}, "abc"),
        ("cp", TEMP, "--yes", 0, {"a": b"new a", "b": b"new b", "c": b"new c"}, "abc"),
        ("cp", TEMP, "--skip-all", 1, {"a": b"old a", "b": b"old b", "c": b"new c"}, "abc"),
        ("cp", TEMP, "--no", 1, {"a": b"old a", "b": b"old b"}, "abc"),
        ("mv", TEMP, None, 1, {"a": b"old a", "b": b"old b", "c": b"new c"}, "ab"),
        ("mv", TEMP, "--yes", 0, {"a": b"new a", "b": b"new b", "c": b"new c"}, ""),
        ("mv", TEMP, "--skip-all", 1, {"a": b"old a", "b": b"old b", "c": b"new c"}, "ab"),
        ("mv", TEMP, "--no", 1, {"a": b"old a", "b": b"old b"}, "abc"),
        ("mv", CARD, None, 1, {"a": b"old a", "b": b"old b", "c": b"new c"}, "ab"),
        ("mv", CARD, "--yes", 0, {"a": b"new a", "b": b"new b", "c": b"new c"}, ""),
        ("mv", CARD, "--skip-all", 1, {"a": b"old a", "b": b"old b", "c": b"new c"}, "ab"),
        ("mv", CARD, "--no", 1, {"a": b"old a", "b": b"old b"}, "abc"),
    ]

    def test_existing_targets(self):
        for command, target, option, exit_code, expected, left in self.CASES:
            with self.subTest(command=command, target=target, option=option):
                for name in "abc":
                    write(self.at(DOCS, name), b"new " + name.encode())
                for name in "ab":
                    write(self.at(target, name), b"old " + name.encode())
                args = [command] + ([option] if option else [])
                args += ["\\My Documents\\" + n for n in "abc"] + ["\\" + target]
                code, _, err = self.run_vsh(*args)
                self.assertEqual(code, exit_code, err)
                if option is None:
                    self.assertIn("--yes", err, "the person is told how to go ahead")
                found = {n: read(self.at(target, n)) for n in os.listdir(self.at(target))}
                self.assertEqual(found, expected)
                self.assertEqual("".join(sorted(os.listdir(self.at(DOCS)))), left)
                for folder in (DOCS, target):
                    shutil.rmtree(self.at(folder))
                    os.makedirs(self.at(folder))

    def test_a_read_only_target_is_replaced_only_with_yes(self):
        write(self.at(DOCS, "r.txt"), b"new")
        write(self.at(TEMP, "r.txt"), b"old")
        os.chmod(self.at(TEMP, "r.txt"), 0o444)  # Wine shows a file without write permission as read-only
        code, _, err = self.run_vsh("cp", "\\My Documents\\r.txt", "\\Temp")
        self.assertEqual(code, 1, err)
        self.assertIn("read-only", err)
        self.assertEqual(read(self.at(TEMP, "r.txt")), b"old")
        self.assertSucceeds("cp", "--yes", "\\My Documents\\r.txt", "\\Temp")
        self.assertEqual(read(self.at(TEMP, "r.txt")), b"new")


class RecycleBin(DeviceTest):
    def test_delete_restore_permanent_and_empty(self):
        make_tree(self.at(DOCS, "tree"), {"a.txt": 11, "数据/b 文件.txt": 40000, LONG_NAME: 2})
        write(self.at(CARD, "on card.txt"), b"card file")
        originals = {p: sha256(self.at(DOCS, "tree", p)) for p in ("a.txt", "数据/b 文件.txt", LONG_NAME)}

        code, _, err = self.run_vsh("rm", "\\My Documents\\tree", "\\Storage Card\\on card.txt")
        self.assertEqual(code, 1)
        self.assertIn("--yes", err, "nobody could be asked: nothing is deleted")
        self.assertTrue(os.path.exists(self.at(DOCS, "tree", "a.txt")))
        self.assertTrue(os.path.exists(self.at(CARD, "on card.txt")))

        self.assertSucceeds("rm", "--yes", "\\My Documents\\tree", "\\Storage Card\\on card.txt")
        self.assertFalse(os.path.exists(self.at(DOCS, "tree")), "the folders go, their files to the bin")
        self.assertFalse(os.path.exists(self.at(CARD, "on card.txt")))
        self.assertEqual(sorted(self.bin_listing()), sorted([
            "\\~Recycled\\a.txt", "\\~Recycled\\b 文件.txt", "\\~Recycled\\" + LONG_NAME,
            "\\Storage Card\\~Recycled\\on card.txt"]))
        self.assertEqual(sha256(self.at("~Recycled", "b 文件.txt")), originals["数据/b 文件.txt"])
        self.assertEqual(read(self.at(CARD, "~Recycled", "on card.txt")), b"card file", "each volume has its bin")

        # Back where they were, folders made again, bytes unchanged.
        self.assertSucceeds("restore", "bin:\\b 文件.txt", "bin:\\" + LONG_NAME, "bin:\\on card.txt")
        self.assertEqual(sha256(self.at(DOCS, "tree", "数据", "b 文件.txt")), originals["数据/b 文件.txt"])
        self.assertEqual(sha256(self.at(DOCS, "tree", LONG_NAME)), originals[LONG_NAME])
        self.assertEqual(read(self.at(CARD, "on card.txt")), b"card file")
        self.assertEqual(list(self.bin_listing()), ["\\~Recycled\\a.txt"])

        # A file restored over one that came back meanwhile: only with an answer.
        write(self.at(DOCS, "tree", "a.txt"), b"newer")
        code, _, err = self.run_vsh("restore", "bin:\\a.txt")
        self.assertEqual(code, 1, err)
        self.assertEqual(read(self.at(DOCS, "tree", "a.txt")), b"newer")
        self.assertSucceeds("restore", "--yes", "bin:\\a.txt")
        self.assertEqual(sha256(self.at(DOCS, "tree", "a.txt")), originals["a.txt"])
        self.assertEqual(self.bin_listing(), {})

        # For good: nothing reaches the bin.
        self.assertSucceeds("rm", "--yes", "--permanent", "\\My Documents\\tree\\a.txt")
        self.assertFalse(os.path.exists(self.at(DOCS, "tree", "a.txt")))
        self.assertEqual(self.bin_listing(), {})

        self.assertSucceeds("rm", "--yes", "\\My Documents\\tree", "\\Storage Card\\on card.txt")
        self.assertEqual(len(self.bin_listing()), 3)
        self.assertSucceeds("empty-bin")
        self.assertEqual(self.bin_listing(), {})
        leftover = [p for p in glob.glob(self.at("**", "*"), recursive=True) if not os.path.isdir(p)]
        self.assertEqual([p for p in leftover if not p.endswith("~Recycle.rrb")], [], "the bins' files are gone")

    def test_same_named_files_deleted_with_their_folder_each_go_back(self):
        files = {"a/readme.txt": 1000, "b/readme.txt": 40000, "b/deeper/README.TXT": 7, "c/readme.txt": 0,
                 "c/other.txt": 3}
        make_tree(self.at(DOCS, "proj"), files, seed=7)
        originals = {p: sha256(self.at(DOCS, "proj", p)) for p in files}

        self.assertSucceeds("rm", "--yes", "\\My Documents\\proj")
        self.assertFalse(os.path.exists(self.at(DOCS, "proj")))
        listing = self.bin_listing()
        self.assertEqual(len(listing), len(files), "one item in the bin for each file: %s" % sorted(listing))
        self.assertEqual(sorted(size for _, size in listing.values()), sorted(files.values()))

        # Each item goes back by its name in the bin, to its own place with its own bytes.
        for path in listing:
            self.assertSucceeds("restore", "bin:\\" + path.rsplit("\\", 1)[1])
        self.assertEqual({p: sha256(self.at(DOCS, "proj", p)) for p in files}, originals)
        self.assertEqual(self.bin_listing(), {})

    @contextlib.contextmanager
    def held_index(self):
        """The root bin's index held open by another program (the recycle bin's test driver, which
        the build puts beside vsh) for the time of the block."""
        driver = os.path.join(os.path.dirname(VSH), "rrbdrv.exe")
        self.assertTrue(os.path.exists(driver), driver)
        with tempfile.TemporaryFile() as out:
            holder = subprocess.Popen([WINE, driver, "hold", "\\~Recycled", "60000"], stdin=subprocess.PIPE,
                                      stdout=out, stderr=subprocess.DEVNULL,
                                      env=dict(os.environ, VSHELL_DEVICE_ROOT=windows_path(self.root)))
            try:
                deadline = time.monotonic() + 30
                said = b""
                while not said and holder.poll() is None and time.monotonic() < deadline:
                    time.sleep(0.05)
                    out.seek(0)
                    said = out.read()
                self.assertEqual(said.strip(), b"existing")
                yield
            finally:
                holder.stdin.close()
                holder.wait(timeout=90)

    def test_while_another_program_holds_the_index_nothing_in_the_bin_changes(self):
        write(self.at(DOCS, "a", "readme.txt"), b"A's readme")
        write(self.at(DOCS, "b", "readme.txt"), b"B's readme")
        self.assertSucceeds("rm", "--yes", "\\My Documents\\a\\readme.txt")
        with self.held_index():
            code, _, err = self.run_vsh("rm", "--yes", "\\My Documents\\b\\readme.txt")
        self.assertEqual(code, 1, err)
        self.assertIn("(%d)" % 0x20000002, err, "the bin is busy")
        self.assertEqual(read(self.at(DOCS, "b", "readme.txt")), b"B's readme", "left where it was")
        self.assertEqual(read(self.at("~Recycled", "readme.txt")), b"A's readme")
        self.assertEqual(list(self.bin_listing()), ["\\~Recycled\\readme.txt"])

        # Once the index is free again the file goes in beside the other.
        self.assertSucceeds("rm", "--yes", "\\My Documents\\b\\readme.txt")
        self.assertEqual(read(self.at("~Recycled", "readme (2).txt")), b"B's readme")
        with self.held_index():
            code, _, err = self.run_vsh("restore", "bin:\\readme.txt")
        self.assertEqual(code, 1, err)
        self.assertFalse(os.path.exists(self.at(DOCS, "a", "readme.txt")))
        self.assertSucceeds("restore", "bin:\\readme.txt", "bin:\\readme (2).txt")
        self.assertEqual(read(self.at(DOCS, "a", "readme.txt")), b"A's readme")
        self.assertEqual(read(self.at(DOCS, "b", "readme.txt")), b"B's readme")

    def test_a_read_only_file_comes_back_read_only(self):
        write(self.at(DOCS, "ro.txt"), b"kept")
        os.chmod(self.at(DOCS, "ro.txt"), 0o444)  # Wine's read-only attribute
        self.assertSucceeds("rm", "--yes", "\\My Documents\\ro.txt")
        self.assertSucceeds("restore", "bin:\\ro.txt")
        self.assertEqual(read(self.at(DOCS, "ro.txt")), b"kept")
        self.assertEqual(os.stat(self.at(DOCS, "ro.txt")).st_mode & 0o222, 0, "still read-only")

    def test_restore_of_a_name_not_in_the_bin_fails(self):
        code, _, err = self.run_vsh("restore", "bin:\\never deleted.txt")
        self.assertEqual(code, 1)
        self.assertIn("(2)", err)


class DuplicateAndRename(DeviceTest):
    def test_duplicates_are_numbered(self):
        write(self.at(DOCS, "a.txt"), b"original")
        make_tree(self.at(DOCS, "数据 夹"), {"x.bin": 40000, "sub/y.txt": 3})
        for _ in range(3):
            self.assertSucceeds("dup", "\\My Documents\\a.txt")
        # A copy of a copy is numbered anew, never "复制 复制 a.txt".
        self.assertSucceeds("dup", "\\My Documents\\%s a.txt" % COPY)
        self.assertSucceeds("dup", "\\My Documents\\数据 夹")
        expected = ["a.txt", "%s a.txt" % COPY] + ["%s(%d) a.txt" % (COPY, n) for n in (2, 3, 4)]
        self.assertEqual(sorted(os.listdir(self.at(DOCS))), sorted(expected + ["数据 夹", "%s 数据 夹" % COPY]))
        for name in expected:
            self.assertEqual(read(self.at(DOCS, name)), b"original", name)
        self.assertSameTree(self.at(DOCS, "数据 夹"), self.at(DOCS, "%s 数据 夹" % COPY))

    def test_rename(self):
        write(self.at(DOCS, "a.txt"), b"a")
        write(self.at(DOCS, "taken.txt"), b"taken")
        make_tree(self.at(DOCS, "folder"), {"f.txt": 1})
        self.assertSucceeds("rename", "\\My Documents\\a.txt", "Été 数据.report.txt")
        self.assertSucceeds("rename", "\\My Documents\\folder", "文件夹 two")
        self.assertEqual(sorted(os.listdir(self.at(DOCS))), ["taken.txt", "Été 数据.report.txt", "文件夹 two"])
        self.assertEqual(read(self.at(DOCS, "Été 数据.report.txt")), b"a")
        for new_name, error in (("taken.txt", "(183)"), ("bad:name", "(123)")):
            with self.subTest(new_name=new_name):
                code, _, err = self.run_vsh("rename", "\\My Documents\\Été 数据.report.txt", new_name)
                self.assertEqual(code, 1)
                self.assertIn(error, err)
        self.assertEqual(read(self.at(DOCS, "taken.txt")), b"taken")


class Failures(DeviceTest):
    def unreadable(self, folder):
        """Files of `folder` that cannot be opened for reading, even by root: a socket (Wine lists it
        as an empty file) and, for other users, a file without read permission."""
        made = [os.path.join(folder, "socket.dat")]
        os.makedirs(folder, exist_ok=True)
        listener = socket.socket(socket.AF_UNIX)
        listener.bind(made[0])
        listener.close()
        if os.geteuid() != 0:
            made.append(os.path.join(folder, "locked.txt"))
            write(made[-1], b"locked")
            os.chmod(made[-1], 0)
        return made

    # vsh answers the engine's error reports itself: each is printed and the run goes on, so that
    # nothing waits for a click and the other files arrive.
    def test_an_unreadable_source_is_reported_and_the_others_arrive(self):
        source = self.at(DOCS, "tree")
        make_tree(source, {"a.txt": 10, "sub/b.txt": 20, "z.txt": 30})
        bad = self.unreadable(os.path.join(source, "sub"))
        try:
            code, _, err = self.run_vsh("cp", "\\My Documents\\tree", "\\Temp", timeout=6)
        except subprocess.TimeoutExpired:
            self.fail("vsh cp waits for ever on the error box")
        self.assertEqual(code, 1, err)
        for path in bad:
            self.assertIn(os.path.basename(path), err)
        self.assertEqual(set(digests(self.at(TEMP, "tree"))[0]), {"a.txt", "sub/b.txt", "z.txt"})
        # A move: what could not be read stays, with the folders that hold it; the rest moved.
        code, _, err = self.run_vsh("mv", "\\My Documents\\tree", "\\Storage Card", timeout=6)
        self.assertEqual(code, 1, err)
        self.assertEqual(sorted(os.listdir(source)), ["sub"])
        self.assertEqual(sorted(os.listdir(os.path.join(source, "sub"))), sorted(os.path.basename(p) for p in bad))
        self.assertEqual(set(digests(self.at(CARD, "tree"))[0]), {"a.txt", "sub/b.txt", "z.txt"})


    # The refusal is printed, not shown in a message box.
    def test_a_folder_into_itself_is_refused(self):
        make_tree(self.at(DOCS, "tree"), {"a.txt": 3, "sub/b.txt": 4})
        before = digests(self.at(DOCS, "tree"))
        for command in ("mv", "cp"):
            try:
                code, _, err = self.run_vsh(command, "\\My Documents\\tree", "\\My Documents\\tree\\sub", timeout=6)
            except subprocess.TimeoutExpired:
                self.fail("vsh %s waits for ever on the error box" % command)
            self.assertEqual(code, 1, err)
            self.assertIn("tree", err)
        self.assertEqual(digests(self.at(DOCS, "tree")), before)


class KillSafety(DeviceTest):
    """A replace that is killed at any moment leaves the old file or the new one, whole."""

    SIZE = 256 << 20

    def test_killed_copy_leaves_old_or_new_target(self):
        rng = random.Random(9)
        new_path, target = self.at(DOCS, "big.bin"), self.at(TEMP, "big.bin")
        with open(new_path, "wb") as f:
            for _ in range(self.SIZE >> 24):
                f.write(rng.randbytes(1 << 24))
        old = rng.randbytes(48 << 20)
        new_digest, old_digest = sha256(new_path), hashlib.sha256(old).hexdigest()
        command = [WINE, VSH, "--root", windows_path(self.root), "cp", "--yes", "\\My Documents\\big.bin", "\\Temp"]

        def start():
            write(target, old)
            return subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL)

        def written():
            sizes = [os.path.getsize(p) for p in glob.glob(self.at(TEMP, "~vw*.tmp")) if os.path.exists(p)]
            return max(sizes, default=-1)

        began = time.perf_counter()
        self.assertEqual(start().wait(timeout=120), 0)
        whole = time.perf_counter() - began
        self.assertEqual(sha256(target), new_digest)
        # Kills at moments in time (from the start to around the end) and at amounts written to the
        # temporary file (from its creation to all of it, just before the replacement).
        moments = [("at %.2f s" % (whole * f), lambda f=f: time.perf_counter() - t0 >= whole * f)
                   for f in (0.05, 0.3, 0.6, 0.9)]
        moments += [("after %d%% written" % (100 * f), lambda f=f: written() >= f * self.SIZE)
                    for f in (0, 0.5, 0.99, 1.0)]
        outcomes, leftovers = [], []
        for label, due in moments:
            process = start()
            t0 = time.perf_counter()
            while not due() and process.poll() is None:
                time.sleep(0.001)
            process.kill()  # SIGKILL to the Windows program itself
            process.wait()
            self.assertTrue(os.path.exists(target), "killed %s: the target is missing" % label)
            size = os.path.getsize(target)
            found = sha256(target) if size in (len(old), self.SIZE) else "size %d" % size
            self.assertIn(found, (old_digest, new_digest), "killed %s: neither the old file nor the new" % label)
            outcomes.append("%s: %s" % (label, "new" if found == new_digest else "old"))
            # What the killed process left goes with the next listing of the folder.
            for temporary in glob.glob(self.at(TEMP, "~vw*.tmp")):
                leftovers.append(os.path.getsize(temporary))
            listed = self.run_vsh("ls", "-a", "\\Temp")
            self.assertEqual(listed[0], 0, listed[2])
            self.assertNotIn(b"~vw", listed[1])
            self.assertEqual(os.listdir(self.at(TEMP)), ["big.bin"])
        sys.stderr.write("\nkill safety: whole copy %.2f s; %s; hidden temporary files left: %d (%s bytes)\n"
                         % (whole, ", ".join(outcomes), len(leftovers), ", ".join(map(str, leftovers))))
        self.assertTrue(any(o.endswith("old") for o in outcomes), "no kill landed during the copy")


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--vsh", required=True)
    options, rest = parser.parse_known_args()
    VSH = options.vsh
    unittest.main(argv=[sys.argv[0]] + rest)
