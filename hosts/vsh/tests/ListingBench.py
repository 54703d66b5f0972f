#!/usr/bin/python3
"""Benchmark: list a folder of 100,000 entries with their sizes and dates, sorted by name, with the
command-line host (`ls -l`) and with `find -printf '%s %T@ %f' | sort` in the same run (both read
every entry's size and date); prints the times and their ratio. Usage: ListingBench.py --vsh PATH
--work FOLDER [--entries N]"""
import argparse
import os
import shlex
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from benchrun import best_times, desktop_running, run  # noqa: E402
from vshrun import WINE, windows_path  # noqa: E402


def make_folder(root, entries):
    folder = os.path.join(root, "big")
    marker = os.path.join(root, "ready-%d" % entries)
    if os.path.exists(marker):
        return folder
    os.makedirs(folder, exist_ok=True)
    for i in range(entries):
        with open(os.path.join(folder, "entry %06d.dat" % (entries - i)), "wb") as f:
            f.write(b"x" * (i % 100))
    open(marker, "w").close()
    return folder


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--vsh", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--entries", type=int, default=100000)
    parser.add_argument("--keep", action="store_true", help="keep the generated folder for the next run")
    options = parser.parse_args()
    try:
        with desktop_running():
            measure(options)
    finally:
        if not options.keep:
            shutil.rmtree(options.work, ignore_errors=True)


def measure(options):
    folder = make_folder(options.work, options.entries)

    def with_vsh(*args):
        return run([WINE, options.vsh, "--root", windows_path(options.work), *args])

    def listing():
        assert with_vsh("ls", "-l", "\\big").count(b"\n") == options.entries

    def with_find():
        command = "find %s -mindepth 1 -maxdepth 1 -printf '%%s %%T@ %%f\\n' | sort -k3" % shlex.quote(folder)
        assert run(["sh", "-c", command]).count(b"\n") == options.entries

    os.makedirs(os.path.join(options.work, "empty"), exist_ok=True)
    best = best_times({"start": (lambda: None, lambda: with_vsh("ls", "\\empty")),
                       "vsh": (lambda: None, listing), "find": (lambda: None, with_find)})
    print("listing %d entries with sizes and dates: vsh ls -l %.3f s (of which %.3f s starting the program "
          "under Wine), find -printf | sort %.3f s, ratio %.2f (goal 1.5)" % (
              options.entries, best["vsh"], best["start"], best["find"], best["vsh"] / best["find"]))


if __name__ == "__main__":
    main()
