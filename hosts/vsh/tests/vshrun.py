"""Running vsh under Wine from Python tests: the Wine session (prefix, wineserver, display) comes from
the environment that scripts/run-tests.sh or scripts/bench.sh set up."""
import os
import subprocess
import tempfile

WINE = "/usr/lib/wine/wine64"


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def vsh(vsh_exe, root, *args, stdin=None, timeout=300, env=None):
    """Runs vsh with the device root `root` (and `env` added to the environment); returns (exit code,
    stdout bytes, stderr text)."""
    command = [WINE, vsh_exe, "--root", windows_path(root), *args]
    # The shell's built-in Chinese texts, whatever the desktop's language.
    environment = dict(os.environ, VSHELL_LANGID_SHELL="0804", **(env or {}))
    # Output goes to files, not pipes: a Wine program started on the way (the desktop's explorer.exe,
    # when a run first makes a window) inherits vsh's handles and outlives it, and a pipe would then
    # never reach its end.
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        done = subprocess.run(command, input=stdin, stdout=out, stderr=err, timeout=timeout, env=environment)
        out.seek(0)
        err.seek(0)
        return done.returncode, out.read(), err.read().decode("utf-8", "replace")


def porcelain(output):
    """Parses `ls -p` lines into {device path: (kind, size)}."""
    entries = {}
    for line in output.decode("utf-8").splitlines():
        if not line.strip() or "\t" not in line:
            continue
        kind, size, path = line.split("\t", 2)
        entries[path] = (kind, int(size))
    return entries
