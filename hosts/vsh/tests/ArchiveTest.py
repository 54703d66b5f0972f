#!/usr/bin/python3
"""Archives as folders in the command-line host: archives made by Info-ZIP, 7z and Python are listed
by `vsh ls -p -R` as zipinfo lists them and copied out identical to `unzip -d` (bytes and times);
copies, moves and deletions into, out of and inside archives leave archives that unzip -t, 7z t and
python -m zipfile -t accept. Everything runs once per time zone of TIME_ZONES.
Usage: ArchiveTest.py --vsh PATH/vsh.exe"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from vshrun import WINE, porcelain, vsh, windows_path  # noqa: E402

VSH = None
ZIPDRV = None  # the archive library's test driver, beside vsh
DOCS, TEMP = "My Documents", "Temp"
TIME_ZONES = ["UTC", "America/New_York"]
PASSWORD = "s3cret-pass"
FILES = {
    "top.txt": b"top\n",
    "empty.bin": b"",
    "text/lorem.txt": b"lorem ipsum dolor sit amet\n" * 3000,
    "text/deep/er/leaf.txt": b"leaf\n",
    "noise.bin": os.urandom(70000),
}


def run(command, cwd=None, input=None):
    done = subprocess.run(command, cwd=cwd, input=input, capture_output=True)
    if done.returncode:
        raise AssertionError("%s failed: %s %s" % (command, done.stdout.decode(errors="replace"),
                                                   done.stderr.decode(errors="replace")))
    return done.stdout


def tree(folder):
    """{relative path: (bytes, mtime)} of every file below folder."""
    found = {}
    for parent, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(parent, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, folder)] = (f.read(), int(os.stat(path).st_mtime))
    return found


class ArchiveTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="vsh-archive-")
        self.addCleanup(shutil.rmtree, self.root, True)
        for folder in (DOCS, TEMP):
            os.makedirs(os.path.join(self.root, folder))
        self.source = os.path.join(self.root, "source")
        for name, data in FILES.items():
            path = os.path.join(self.source, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
            os.utime(path, (1283860000, 1283860000))  # 7 September 2010
        self.tz = os.environ.get("TZ")

    def vsh(self, *args, ok=True, env=None):
        code, out, err = vsh(VSH, self.root, *args, env=env)
        if ok:
            self.assertEqual(code, 0, err)
        return out if ok else (code, err)

    def peers_accept(self, archive):
        run(["unzip", "-t", "-q", archive])
        run(["7z", "t", "-bd", archive])
        run(["/usr/bin/python3", "-m", "zipfile", "-t", archive])

    def peer_archives(self):
        docs = os.path.join(self.root, DOCS)
        run(["zip", "-q", "-r", os.path.join(docs, "folders.zip"), "."], cwd=self.source)
        yield "folders.zip"
        run(["zip", "-q", "-r", "-D", os.path.join(docs, "nofolders.zip"), "."], cwd=self.source)
        yield "nofolders.zip"
        run(["zip", "-q", "-r", "-fz", os.path.join(docs, "zip64.zip"), "."], cwd=self.source)
        yield "zip64.zip"
        run(["7z", "a", "-tzip", "-bd", os.path.join(docs, "7z.zip"), "*"], cwd=self.source)
        yield "7z.zip"
        with zipfile.ZipFile(os.path.join(docs, "python.zip"), "w", zipfile.ZIP_DEFLATED) as z:
            z.writestr("caf\u00e9/\u4e2d\u6587.txt", b"utf-8 names\n")
        yield "python.zip"
        # Info-ZIP on Linux stores names as their UTF-8 bytes without flag bit 11, made on Unix.
        unix = os.path.join(self.root, "unix-names")
        for name in ("\u4e2d\u6587.txt", "caf\u00e9 cr\u00e8me.txt", "\U0001f600 smile.txt",
                     "\u76ee\u5f55/na\u00efve.txt"):
            path = os.path.join(unix, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(name.encode("utf-8"))
            os.utime(path, (1283860000, 1283860000))
        run(["zip", "-q", "-r", os.path.join(docs, "unix-names.zip"), "."], cwd=unix)
        yield "unix-names.zip"

    def encrypted_archives(self):
        """(archive, the peer's extract command) for each peer that writes encrypted entries."""
        docs = os.path.join(self.root, DOCS)
        top = sorted(os.listdir(self.source))
        run(["zip", "-q", "-r", "-P", PASSWORD, os.path.join(docs, "zipcrypto.zip"), "."], cwd=self.source)
        yield "zipcrypto.zip", ["unzip", "-q", "-P", PASSWORD]
        run(["7z", "a", "-tzip", "-bd", "-mem=AES256", "-p" + PASSWORD, os.path.join(docs, "aes.zip"), "*"],
            cwd=self.source)
        yield "aes.zip", ["7z", "x", "-bd", "-p" + PASSWORD]
        run(["bsdtar", "-a", "-cf", os.path.join(docs, "bsdtar.zip"), "--options", "zip:encryption=aes256",
             "--passphrase", PASSWORD, *top], cwd=self.source)
        yield "bsdtar.zip", ["7z", "x", "-bd", "-p" + PASSWORD]

    def check_listed_and_copied(self, name, extract, env=None):
        archive = os.path.join(self.root, DOCS, name)
        listed = porcelain(self.vsh("ls", "-p", "-R", "\\%s\\%s" % (DOCS, name), env=env))
        prefix = "\\%s\\%s\\" % (DOCS, name)
        ours = {path[len(prefix):].replace("\\", "/"): kind for path, (kind, _) in listed.items()}
        names = run(["zipinfo", "-1", archive]).decode("utf-8").split("\n")
        files = {n for n in names if n and not n.endswith("/")}
        folders = {n.rstrip("/") for n in names if n.endswith("/")}
        for f in files:  # folders a file lies in are listed even without a record
            parts = f.split("/")[:-1]
            folders |= {"/".join(parts[:i + 1]) for i in range(len(parts))}
        self.assertEqual({p for p, k in ours.items() if k == "F"}, files)
        self.assertEqual({p for p, k in ours.items() if k == "D"}, folders)
        expected = os.path.join(self.root, "peer-" + name)
        os.makedirs(expected)
        run(extract + [archive], cwd=expected)
        target = os.path.join(self.root, TEMP, "out-" + name)
        os.makedirs(target)
        members = [prefix + p.replace("/", "\\") for p in ours if "/" not in p]
        self.vsh("cp", *members, "\\%s\\out-%s" % (TEMP, name), env=env)
        got, want = tree(target), tree(expected)
        if extract[0] == "7z":
            # 7z sets times from its own exact-time fields, and 7z itself wrote the DOS time with
            # the zone's offset of today, not of the file's date: an hour off across a change to
            # or from summer time. The DOS time as unzip reads it (local time of that date) stands.
            with zipfile.ZipFile(archive) as z:
                for info in z.infolist():
                    path = os.path.normpath(info.filename)
                    if path in want:
                        want[path] = (want[path][0], int(time.mktime(info.date_time + (0, 0, -1))))
        self.assertEqual(sorted(got), sorted(want))
        for path in want:
            self.assertEqual(got[path][0], want[path][0], path)
            self.assertLessEqual(abs(got[path][1] - want[path][1]), 2, path)

    def test_encrypted_entries_open_with_the_password(self):
        for name, extract in self.encrypted_archives():
            with self.subTest(archive=name, tz=self.tz):
                self.check_listed_and_copied(name, extract, env={"VSH_ARCHIVE_PASSWORD": PASSWORD})
                entry = "\\%s\\%s\\top.txt" % (DOCS, name)
                # A wrong password and none at all: nothing arrives, the run fails, and what vsh says
                # names the entry but never the password.
                for env, said in (({"VSH_ARCHIVE_PASSWORD": "wrong-" + PASSWORD}, "does not open"),
                                  (None, "VSH_ARCHIVE_PASSWORD")):
                    code, err = self.vsh("cp", entry, "\\" + TEMP, ok=False, env=env)
                    self.assertNotEqual(code, 0)
                    self.assertIn(said, err)
                    self.assertNotIn(PASSWORD, err)
                    self.assertFalse(os.path.exists(os.path.join(self.root, TEMP, "top.txt")))

    def test_lists_and_copies_out_as_the_peers_do(self):
        for name in self.peer_archives():
            with self.subTest(archive=name, tz=self.tz):
                archive = os.path.join(self.root, DOCS, name)
                listed = porcelain(self.vsh("ls", "-p", "-R", "\\%s\\%s" % (DOCS, name)))
                prefix = "\\%s\\%s\\" % (DOCS, name)
                ours = {path[len(prefix):].replace("\\", "/"): kind for path, (kind, _) in listed.items()}
                names = run(["zipinfo", "-1", archive]).decode("utf-8").split("\n")
                files = {n for n in names if n and not n.endswith("/")}
                folders = {n.rstrip("/") for n in names if n.endswith("/")}
                for f in files:  # folders a file lies in are listed even without a record
                    parts = f.split("/")[:-1]
                    folders |= {"/".join(parts[:i + 1]) for i in range(len(parts))}
                self.assertEqual({p for p, k in ours.items() if k == "F"}, files)
                self.assertEqual({p for p, k in ours.items() if k == "D"}, folders)
                expected = os.path.join(self.root, "unzip-" + name)
                run(["unzip", "-q", "-d", expected, archive])
                target = os.path.join(self.root, TEMP, "out-" + name)
                os.makedirs(target)
                members = [prefix + p.replace("/", "\\") for p in ours if "/" not in p]
                self.vsh("cp", *members, "\\%s\\out-%s" % (TEMP, name))
                got, want = tree(target), tree(expected)
                self.assertEqual(sorted(got), sorted(want))
                for path in want:
                    self.assertEqual(got[path][0], want[path][0], path)
                    self.assertLessEqual(abs(got[path][1] - want[path][1]), 2, path)

    def held(self, path, *how):
        """Another program holding `path` open (without sharing, or sharing reads with "read"). Its
        output goes to a file: a Wine service started beside it may inherit the handle and keep a
        pipe open for as long as the session lasts."""
        said = os.path.join(self.root, "held-%d.txt" % len(os.listdir(self.root)))
        with open(said, "wb") as out:
            holder = subprocess.Popen([WINE, ZIPDRV, "hold", windows_path(path), *how], stdin=subprocess.PIPE,
                                      stdout=out)
        for _ in range(600):
            with open(said, "rb") as f:
                if f.read().strip() == b"held":
                    break
            self.assertIsNone(holder.poll(), "zipdrv hold ended")
            time.sleep(0.1)
        else:
            self.fail("zipdrv hold never held %s" % path)

        def release():
            holder.stdin.close()
            holder.wait(timeout=60)
        return release

    def move_in(self, names):
        incoming = os.path.join(self.root, TEMP, "in")
        os.makedirs(incoming, exist_ok=True)
        for name in names:
            with open(os.path.join(incoming, name), "wb") as f:
                f.write(name.encode() * 1000)
        return incoming

    def test_a_move_into_an_archive_removes_only_sources_whose_data_is_in_it(self):
        docs = os.path.join(self.root, DOCS)
        run(["zip", "-q", "-r", os.path.join(docs, "a.zip"), "."], cwd=self.source)
        archive = os.path.join(docs, "a.zip")
        names = ["one.txt", "two.txt", "three.txt"]
        incoming = self.move_in(names)
        sources = ["\\Temp\\in\\" + n for n in names]
        # A source another program holds: it is reported and stays; the others arrive and go.
        release = self.held(os.path.join(incoming, "two.txt"))
        try:
            code, err = self.vsh("mv", *sources, "\\My Documents\\a.zip", ok=False)
        finally:
            release()
        self.assertNotEqual(code, 0)
        self.assertIn("two.txt", err)
        self.peers_accept(archive)
        with zipfile.ZipFile(archive) as z:
            stored = set(z.namelist())
            for name in names:
                here = os.path.exists(os.path.join(incoming, name))
                self.assertNotEqual(here, name in stored, name)  # in one place, never lost
                if name in stored:
                    self.assertEqual(z.read(name), name.encode() * 1000)
        self.assertTrue(os.path.exists(os.path.join(incoming, "two.txt")))
        # The archive held (readers allowed): the commit cannot replace it, so the move fails, the
        # archive stays byte for byte as it was and every source stays where it is.
        shutil.rmtree(incoming)
        self.move_in(names)
        with open(archive, "rb") as f:
            before = f.read()
        release = self.held(archive, "read")
        try:
            code, _ = self.vsh("mv", *sources, "\\My Documents\\a.zip", ok=False)
        finally:
            release()
        self.assertNotEqual(code, 0)
        with open(archive, "rb") as f:
            self.assertEqual(f.read(), before)
        self.assertEqual(sorted(os.listdir(incoming)), sorted(names))
        self.assertEqual(sorted(os.listdir(docs)), ["a.zip"])  # no temporary file left

    def test_copy_move_and_delete_into_and_inside(self):
        docs = os.path.join(self.root, DOCS)
        run(["zip", "-q", "-r", os.path.join(docs, "a.zip"), "."], cwd=self.source)
        archive = os.path.join(docs, "a.zip")
        shutil.copytree(self.source, os.path.join(self.root, TEMP, "in"))
        self.vsh("cp", "\\Temp\\in\\text", "\\My Documents\\a.zip\\text\\deep")
        self.peers_accept(archive)
        with zipfile.ZipFile(archive) as z:
            self.assertEqual(z.read("text/deep/text/lorem.txt"), FILES["text/lorem.txt"])
            info = z.getinfo("text/deep/text/deep/er/leaf.txt")
            self.assertEqual(info.date_time[:3], (2010, 9, 7))
        self.vsh("mv", "\\Temp\\in\\noise.bin", "\\My Documents\\a.zip\\text")
        self.assertFalse(os.path.exists(os.path.join(self.root, TEMP, "in", "noise.bin")))
        self.vsh("mv", "\\My Documents\\a.zip\\top.txt", "\\Temp")
        with open(os.path.join(self.root, TEMP, "top.txt"), "rb") as f:
            self.assertEqual(f.read(), FILES["top.txt"])
        self.vsh("rm", "--yes", "\\My Documents\\a.zip\\text\\deep")
        self.peers_accept(archive)
        with zipfile.ZipFile(archive) as z:
            names = set(z.namelist())
        self.assertIn("text/noise.bin", names)
        self.assertNotIn("top.txt", names)
        self.assertFalse(any(n.startswith("text/deep") for n in names))
        self.assertEqual(self.vsh("cat", "\\My Documents\\a.zip\\text\\noise.bin"), FILES["noise.bin"])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--vsh", required=True)
    arguments, rest = parser.parse_known_args()
    global VSH, ZIPDRV
    VSH = arguments.vsh
    ZIPDRV = os.path.join(os.path.dirname(os.path.abspath(VSH)), "zipdrv.exe")
    if os.environ.get("ARCHIVE_TEST_TZ"):
        sys.exit(unittest.main(argv=[sys.argv[0]] + rest, verbosity=2, exit=False).result.wasSuccessful() is False)
    # Each time zone in a process of its own: Wine takes the zone when the prefix's server starts.
    failed = False
    for zone in TIME_ZONES:
        env = dict(os.environ, TZ=zone, ARCHIVE_TEST_TZ="1")
        done = subprocess.run([sys.executable, __file__, "--vsh", VSH] + rest, env=env)
        failed |= done.returncode != 0
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
