#!/usr/bin/python3
"""Benchmark: copy 10,000 small files (0..16 KB in a few folders) and one 1 GiB file with the
command-line host and with `cp -r` in the same run; prints the times and their ratios (vsh over cp),
and where vsh's time goes: its start under Wine, Wine's own copy of the same files (xcopy, copy),
the cost per file and per MB. Usage: CopyBench.py --vsh PATH --work FOLDER [--files N] [--large-mb N]"""
import argparse
import os
import random
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from benchrun import best_times, desktop_running, run  # noqa: E402
from vshrun import WINE, windows_path  # noqa: E402

FOLDERS = 8


def make_source(root, files, large_mb):
    """The device's "My Documents" with `small` (the files) and `large.bin`, made once per size."""
    docs = os.path.join(root, "My Documents")
    marker = os.path.join(root, "ready-%d-%d" % (files, large_mb))
    if os.path.exists(marker):
        return docs
    shutil.rmtree(root, ignore_errors=True)
    rng = random.Random(11)
    noise = rng.randbytes(1 << 20)
    for i in range(files):
        size = rng.randint(0, 16 << 10)
        start = rng.randint(0, len(noise) - size)
        folder = os.path.join(docs, "small", "folder %d" % (i % FOLDERS))
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "file %05d.dat" % i), "wb") as f:
            f.write(noise[start:start + size])
    block = rng.randbytes(16 << 20)
    with open(os.path.join(docs, "large.bin"), "wb") as f:
        for _ in range(large_mb >> 4):
            f.write(block)
    os.makedirs(os.path.join(root, "empty"))
    open(marker, "w").close()
    return docs


def measure(options, root, out):
    docs = make_source(root, options.files, options.large_mb)
    small, large = os.path.join(docs, "small"), os.path.join(docs, "large.bin")
    temp = os.path.join(root, "Temp")  # vsh copies into the device's Temp, the peers beside it

    def fresh(*paths):
        def prepare():
            for path in paths:
                if os.path.isdir(path):
                    shutil.rmtree(path)
                elif os.path.exists(path):
                    os.remove(path)
            os.makedirs(out, exist_ok=True)
            os.makedirs(temp, exist_ok=True)
        return prepare

    def with_vsh(*args):
        return lambda: run([WINE, options.vsh, "--root", windows_path(root), *args])

    def dd(block):
        return lambda: run(["dd", "if=" + large, "of=" + os.path.join(out, "large.bin"), "bs=" + block, "status=none"])

    # A first start of vsh, not timed, loads what every later one finds in the page cache.
    with_vsh("ls", "\\empty")()
    clear = fresh(os.path.join(temp, "small"), os.path.join(out, "small"))
    times = best_times({
        "start": (lambda: None, with_vsh("ls", "\\empty")),
        "vsh small": (clear, with_vsh("cp", "\\My Documents\\small", "\\Temp")),
        "cp small": (clear, lambda: run(["cp", "-r", small, out])),
        "xcopy small": (clear, lambda: run([WINE, "xcopy", "/E", "/I", "/Q", "/Y", windows_path(small),
                                            windows_path(os.path.join(out, "small"))])),
    })
    clear = fresh(os.path.join(temp, "large.bin"), os.path.join(out, "large.bin"))
    times.update(best_times({
        "vsh large": (clear, with_vsh("cp", "\\My Documents\\large.bin", "\\Temp")),
        "cp large": (clear, lambda: run(["cp", large, out])),
        "copy large": (clear, lambda: run([WINE, "cmd", "/c", "copy", "/Y", windows_path(large), windows_path(out)])),
        # The same bytes through a 32 KB buffer (the engine's) and a 1 MB one, without Wine.
        "dd 32K": (clear, dd("32K")),
        "dd 1M": (clear, dd("1M")),
    }, runs=5))  # short runs, and the machine's memory makes some of them slow: more of them
    times["small bytes"] = sum(os.path.getsize(os.path.join(d, f)) for d, _, fs in os.walk(small) for f in fs)
    return times


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--vsh", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--files", type=int, default=10000)
    parser.add_argument("--large-mb", type=int, default=1024)
    parser.add_argument("--keep", action="store_true", help="keep the generated source for the next run")
    options = parser.parse_args()
    root = os.path.abspath(os.path.join(options.work, "device"))
    out = os.path.abspath(os.path.join(options.work, "out"))
    try:
        with desktop_running():
            t = measure(options, root, out)
    finally:
        shutil.rmtree(out, ignore_errors=True)
        shutil.rmtree(os.path.join(root, "Temp"), ignore_errors=True)
        if not options.keep:
            shutil.rmtree(options.work, ignore_errors=True)
    files, megabytes, start = options.files, options.large_mb, t["start"]
    print("copy bench: vsh start under Wine %.3f s" % start)
    print("copy bench: %d small files (%.1f MB): vsh %.3f s, cp -r %.3f s, Wine's xcopy %.3f s; per file: vsh %.0f us "
          "after its start, xcopy %.0f us, cp -r %.0f us" % (
              files, t["small bytes"] / 1e6, t["vsh small"], t["cp small"], t["xcopy small"],
              (t["vsh small"] - start) / files * 1e6, (t["xcopy small"] - start) / files * 1e6,
              t["cp small"] / files * 1e6))
    print("copy bench: %d MB file: vsh %.3f s, cp %.3f s, Wine's copy %.3f s, dd bs=32K %.3f s, dd bs=1M %.3f s; "
          "per MB: vsh %.2f ms after its start, cp %.2f ms" % (
              megabytes, t["vsh large"], t["cp large"], t["copy large"], t["dd 32K"], t["dd 1M"],
              (t["vsh large"] - start) / megabytes * 1e3, t["cp large"] / megabytes * 1e3))
    print("copy bench: small files ratio %.2f (vsh / cp -r; goal 2), Wine's xcopy / cp -r %.2f" % (
        t["vsh small"] / t["cp small"], t["xcopy small"] / t["cp small"]))
    print("copy bench: large file ratio %.2f (vsh / cp; goal 1.2), Wine's copy / cp %.2f" % (
        t["vsh large"] / t["cp large"], t["copy large"] / t["cp large"]))


if __name__ == "__main__":
    main()
