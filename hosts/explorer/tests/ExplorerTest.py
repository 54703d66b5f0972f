"""The windowed host on a 240x320 device desktop.

Driven by a script: open a folder, go up, copy and paste a file, delete it into the recycle bin,
rename another; the device's tree, with a digest of each file's bytes, is compared with the expected
one after each step.

Driven by real input on an X display of its own: a click on the right soft key and a pen held on the
list each open their menu, which must be drawn on the screen (its background, its texts), and Escape
must close it and leave the screen as it was. The Wine session comes from scripts/run-tests.sh."""
import argparse
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
import time

from XScreen import KEY_ESCAPE, XScreen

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

NOTES = b"hello\n"
PICTURE = b"pic\n"


def entry(path, content):
    return "%s\t%s" % (path, hashlib.sha256(content).hexdigest())


START = {"\\My Documents\\", entry("\\My Documents\\Notes.txt", NOTES), "\\My Documents\\Photos\\",
         entry("\\My Documents\\Photos\\a.txt", PICTURE), "\\Storage Card\\"}
# The bin's own index changes with every deletion: only its name is compared.
BIN = {"\\~Recycled\\", entry("\\~Recycled\\Notes.txt", NOTES), "\\~Recycled\\~Recycle.rrb"}
EXPECTED = [
    START,                                                   # the start
    START,                                                   # opening a folder changes nothing
    START | {entry("\\My Documents\\Photos\\Notes.txt", NOTES)},  # copied and pasted
    START | BIN,                                             # the copy is in the recycle bin
    (START - {entry("\\My Documents\\Notes.txt", NOTES)}) | {entry("\\My Documents\\Memo.txt", NOTES)} | BIN,
    (START - {entry("\\My Documents\\Notes.txt", NOTES)}) | {entry("\\Storage Card\\Memo.txt", NOTES)} | BIN,
]


def snapshot(part):
    lines = set()
    for line in part.splitlines():
        if line.strip():
            lines.add(line.split("\t")[0] if line.startswith("\\~Recycled\\~Recycle.rrb") else line)
    return lines


def make_device(work):
    root = os.path.join(work, "device")
    os.makedirs(os.path.join(root, "My Documents", "Photos"))
    os.makedirs(os.path.join(root, "Storage Card"))
    with open(os.path.join(root, "My Documents", "Notes.txt"), "wb") as f:
        f.write(NOTES)
    with open(os.path.join(root, "My Documents", "Photos", "a.txt"), "wb") as f:
        f.write(PICTURE)
    return root


def scripted_steps(exe, work):
    """The script's steps, the tree after each; returns the number of failures."""
    root = make_device(work)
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
    snapshots = [snapshot(part) for part in text.split("== exit")[0].split("--\n")[1:]]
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
    return failures


# The real-input run: the host waits for the go file while real input reaches its windows.
INTERACTIVE = """tree
until {go}
tree
"""


PICTURES = os.environ.get("VSHELL_TEST_PICTURES")  # a folder for the pictures the checks look at


def menu_drawn(screen, rect, before, name):
    """Why the menu at `rect` (x, y, width, height) does not look drawn, or None when it does."""
    x, y, width, height = rect
    picture = screen.grab(x, y, width, height)
    if PICTURES:
        picture.save(os.path.join(PICTURES, name + ".png"))
        whole = screen.rect(screen.desktop)
        screen.grab(*whole).save(os.path.join(PICTURES, name + "-screen.png"))
    pixels = picture.pixels()
    counts = {}
    for pixel in pixels:
        counts[pixel] = counts.get(pixel, 0) + 1
    background, most = max(counts.items(), key=lambda item: item[1])
    if len(counts) < 3:
        return "the menu is one colour %s" % (background,)
    if sum(background) < 3 * 160 or most < len(pixels) * 0.4:
        return "the menu has no light background (most common colour %s on %d of %d pixels)" % (
            background, most, len(pixels))
    # Text (dark or greyed) on the background in several bands, one per item; the frame's edges
    # are left out.
    def ink(pixel):
        return sum(abs(a - b) for a, b in zip(pixel, background)) > 150
    text_rows = [row for row in range(3, height - 3) if any(ink(picture.at(column, row)) for column in range(3, width - 3))]
    bands = sum(1 for i, row in enumerate(text_rows) if i == 0 or row != text_rows[i - 1] + 1)
    if bands < 4:
        return "the menu shows %d lines of text" % bands
    changed = sum(1 for row in range(height) for column in range(width)
                  if picture.at(column, row) != before.at(x - before.x + column, y - before.y + row))
    if changed < len(pixels) // 10:
        return "the screen under the menu hardly changed (%d of %d pixels)" % (changed, len(pixels))
    return None


def wait_for(condition, timeout=10.0):
    deadline = time.time() + timeout
    while time.time() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    return None


def open_menu(screen, desktop, press, hold):
    """Presses at `press` (desktop coordinates) for `hold` seconds and returns the rect of the menu
    window that opened, or None."""
    known = set(screen.viewable_children(desktop))
    origin = screen.rect(desktop)
    screen.move(origin[0] + press[0], origin[1] + press[1])
    screen.button(True)
    time.sleep(hold)
    screen.button(False)
    menus = wait_for(lambda: [w for w in screen.viewable_children(desktop) if w not in known])
    if not menus:
        return None, None
    time.sleep(0.5)  # painting
    return menus[0], screen.rect(menus[0])


def drive_menus(screen, desktop):
    """Opens, checks and closes both menus; returns what went wrong."""
    failures = []
    screen.desktop = desktop
    x, y, width, height = screen.rect(desktop)
    before = screen.grab(x, y, width, height)
    before.x, before.y = x, y
    bar = 26 * width // 240
    def check_menu(point, hold, label, tag):
        """Opens a menu with the pen at point, checks it is drawn and that Escape closes it; False
        when no menu opened."""
        menu, rect = open_menu(screen, desktop, point, hold)
        if not rect:
            return False
        fault = menu_drawn(screen, rect, before, tag)
        if fault:
            failures.append("%s: %s" % (label, fault))
        screen.key(KEY_ESCAPE)
        if not wait_for(lambda: not screen.rect(menu), 5):
            failures.append("Escape left the %s open" % label)
        return True

    # The right soft key: its menu above the key.
    if not check_menu((width * 3 // 4, height - bar // 2), 0.05, "soft-key menu", "soft-key-menu"):
        failures.append("the right soft key opened no menu")
    else:
        # Everything as it was, the list's selection shown as the focused one.
        def unchanged():
            now = screen.grab(x, y, width, height)
            return sum(1 for row in range(height) for column in range(width)
                       if now.at(column, row) != before.at(column, row)) == 0
        if not wait_for(unchanged, 3):
            if PICTURES:
                screen.grab(x, y, width, height).save(os.path.join(PICTURES, "after-soft-key-menu.png"))
                before.save(os.path.join(PICTURES, "before-soft-key-menu.png"))
            failures.append("the screen is not as it was after the soft-key menu closed "
                            "(has the list lost the focus?)")
    # A pen held on the list: the context menu.
    if not check_menu((width // 4, height // 2), 1.0, "tap-and-hold menu", "tap-and-hold-menu"):
        failures.append("a held pen opened no menu")
    return failures


def real_input(exe, work):
    """Both menus opened with real input on a display of the test's own: returns the number of
    failures. The display is private so that the test's clicks reach no other program's window."""
    root = make_device(os.path.join(work, "input"))
    go = os.path.join(work, "go")
    script = os.path.join(work, "interactive.txt")
    tree = os.path.join(work, "interactive-tree.txt")
    with open(script, "w") as f:
        f.write(INTERACTIVE.format(go=windows_path(go)))
    screen = XScreen()
    failures = []
    host = None
    try:
        name = "explorer-input-%d" % os.getpid()
        environment = dict(os.environ, VSHELL_DEVICE_ROOT=windows_path(root), DISPLAY=screen.name)
        with open(os.path.join(work, "interactive.log"), "wb") as log:
            host = subprocess.Popen([WINE, "explorer", "/desktop=%s,240x320" % name, exe, "--lang", "0409",
                                     "--script", windows_path(script), "--tree", windows_path(tree)],
                                    env=environment, stdout=log, stderr=log)
        desktop = screen.find_top(name + " - Wine desktop")
        ready = wait_for(lambda: os.path.exists(tree) and "--" in open(tree).read(), 60)
        if desktop and ready:
            time.sleep(1.0)
            failures += drive_menus(screen, desktop)
        else:
            failures.append("the host did not come up")
        open(go, "w").close()
        host.wait(timeout=60)
        text = open(tree, encoding="utf-8").read()
        if "== exit 0" not in text:
            failures.append("the host reported a failure: " + text.split("== exit")[-1].strip())
    finally:
        if host and host.poll() is None:
            open(go, "w").close()
            try:
                host.wait(timeout=60)
            except subprocess.TimeoutExpired:
                failures.append("the host did not end")
        # The desktop goes with its last window; the display after it.
        wait_for(lambda: not screen.find_top(name + " - Wine desktop", 0.1), 10)
        screen.close()
    for failure in failures:
        print("real input:", failure)
    return len(failures)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    options = parser.parse_args()
    exe = os.path.join(options.build, "bin", "vexplorer.exe")
    work = tempfile.mkdtemp(prefix="explorer-test-", dir=options.build)
    try:
        failures = scripted_steps(exe, os.path.join(work, "script"))
        failures += real_input(exe, work)
        return 1 if failures else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
