#!/usr/bin/python3
"""Benchmark: enumerate and sort a folder of 100,000 entries with the command-line host and with
`ls -f | sort` in the same run; prints the times and their ratio. Usage: ListingBench.py --vsh PATH
--work FOLDER [--entries N]"""
import argparse
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from vshrun import vsh  # noqa: E402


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


def best_of(runs, action):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        action()
        times.append(time.perf_counter() - start)
    return min(times)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--vsh", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--entries", type=int, default=100000)
    options = parser.parse_args()
    folder = make_folder(options.work, options.entries)

    def with_vsh():
        code, out, err = vsh(options.vsh, options.work, "ls", "-p", "\\big")
        assert code == 0 and out.count(b"\n") == options.entries, err

    def with_ls():
        out = subprocess.run("ls -f | sort", shell=True, cwd=folder, capture_output=True, check=True).stdout
        assert out.count(b"\n") >= options.entries

    os.makedirs(os.path.join(options.work, "empty"), exist_ok=True)
    startup = best_of(3, lambda: vsh(options.vsh, options.work, "ls", "\\empty"))
    host = best_of(3, with_vsh)
    peer = best_of(3, with_ls)
    print("listing %d entries: vsh %.3f s (of which %.3f s starting the program under Wine), "
          "ls -f | sort %.3f s, ratio %.1f" % (options.entries, host, startup, peer, host / peer))


if __name__ == "__main__":
    main()
