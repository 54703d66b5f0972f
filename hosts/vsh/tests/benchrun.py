"""What the vsh benchmarks share: timing programs without pipes, and keeping Wine's desktop running.

vsh makes a (message-only) window, and in a Wine session without a desktop that starts Wine's desktop
process first (about 0.25 s), which then lingers about a second after the last window closed and
inherits the program's output: a caller that reads through a pipe waits for it. A person's session
always has its desktop, so the benchmarks keep one running and send output to files."""
import contextlib
import os
import subprocess
import tempfile
import time

from vshrun import WINE

RUNS = 3


def run(command):
    """Runs a program with its output in files; returns its standard output."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        code = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=out, stderr=err).returncode
        err.seek(0)
        if code != 0:
            raise SystemExit("%s failed (%d): %s" % (command, code, err.read().decode(errors="replace")))
        out.seek(0)
        return out.read()


@contextlib.contextmanager
def desktop_running():
    """Wine's desktop, held by a window of Wine's notepad for the duration (it is ended by its pid)."""
    holder = subprocess.Popen([WINE, "notepad"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    try:
        time.sleep(2)
        yield
    finally:
        holder.kill()
        holder.wait()


def best_times(contestants, runs=RUNS):
    """{name: (prepare, action)} -> {name: best wall time of `runs`}. Each round runs every contestant
    once, in turn, so that a change in the machine's load falls on all of them alike. `prepare` (not
    timed) clears the target, and the disk is synced so that no run pays for another's writing."""
    best = {}
    for _ in range(runs):
        for name, (prepare, action) in contestants.items():
            prepare()
            os.sync()
            start = time.perf_counter()
            action()
            took = time.perf_counter() - start
            best[name] = min(took, best.get(name, took))
    return best
