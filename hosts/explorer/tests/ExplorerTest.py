"""The windowed host on a 240x320 device desktop, driven by a script: open a folder, go up, copy and
paste a file, delete it into the recycle bin, rename another; the device's tree is compared with the
expected one after each step. The Wine session comes from scripts/run-tests.sh."""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

WINE = "/usr/lib/wine/wine64"


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


SCRIPT = """tree
open Photos
tree
up
select Notes.txt
copy
open Photos
paste
tree
select Notes.txt
delete
tree
up
select Notes.txt
rename Memo.txt
tree
select Memo.txt
cut
go \\Storage Card
paste
tree
"""

START = {"\\My Documents\\", "\\My Documents\\Notes.txt", "\\My Documents\\Photos\\",
         "\\My Documents\\Photos\\a.txt", "\\Storage Card\\"}
BIN = {"\\~Recycled\\", "\\~Recycled\\Notes.txt", "\\~Recycled\\~Recycle.rrb"}
EXPECTED = [
    START,                                                   # the start
    START,                                                   # opening a folder changes nothing
    START | {"\\My Documents\\Photos\\Notes.txt"},           # copied and pasted
    START | BIN,                                             # the copy is in the recycle bin
    (START - {"\\My Documents\\Notes.txt"}) | {"\\My Documents\\Memo.txt"} | BIN,
    (START - {"\\My Documents\\Notes.txt"}) | {"\\Storage Card\\Memo.txt"} | BIN,
]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    options = parser.parse_args()
    exe = os.path.join(options.build, "bin", "vexplorer.exe")
    work = tempfile.mkdtemp(prefix="explorer-test-", dir=options.build)
    try:
        root = os.path.join(work, "device")
        os.makedirs(os.path.join(root, "My Documents", "Photos"))
        os.makedirs(os.path.join(root, "Storage Card"))
        with open(os.path.join(root, "My Documents", "Notes.txt"), "w") as f:
            f.write("hello\n")
        with open(os.path.join(root, "My Documents", "Photos", "a.txt"), "w") as f:
            f.write("pic\n")
        script = os.path.join(work, "script.txt")
        with open(script, "w") as f:
            f.write(SCRIPT)
        tree = os.path.join(work, "tree.txt")
        environment = dict(os.environ, VSHELL_DEVICE_ROOT=windows_path(root))
        subprocess.run([WINE, "explorer", "/desktop=explorer-test-%d,240x320" % os.getpid(), exe,
                        "--script", windows_path(script), "--tree", windows_path(tree)],
                       env=environment, timeout=240, capture_output=True)
        if not os.path.exists(tree):
            print("the host wrote no tree")
            return 1
        text = open(tree, encoding="utf-8").read()
        snapshots = [set(line for line in part.splitlines() if line.strip())
                     for part in text.split("== exit")[0].split("--\n")[1:]]
        failures = 0
        for step, (got, want) in enumerate(zip(snapshots, EXPECTED)):
            if got != want:
                failures += 1
                print("step %d: missing %s, unexpected %s" % (step, sorted(want - got), sorted(got - want)))
        if len(snapshots) != len(EXPECTED):
            failures += 1
            print("%d trees written, %d expected" % (len(snapshots), len(EXPECTED)))
        if "== exit 0" not in text:
            failures += 1
            print("the script reported a failure:", text.split("== exit")[-1].strip())
        print("explorer_gui_tests: %d steps, %d failures" % (len(EXPECTED), failures))
        return 1 if failures else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
