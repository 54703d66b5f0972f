"""Shared helpers of the archive peer tests: the driver under Wine, the peers, a corpus."""
import hashlib
import os
import random
import re
import shutil
import subprocess
import tempfile
import unittest

WINE = '/usr/lib/wine/wine64'
DRIVER = None  # set by the test script from --driver

ASCII_FILES = {
    'hello.txt': b'hello, world\n',
    'empty.dat': b'',
    'with space.txt': b'spaces in the name\n',
    'text/lorem.txt': b''.join(b'line %06d: lorem ipsum dolor sit amet\n' % i for i in range(8000)),
    'text/deep/er/file.txt': b'deep\n' * 100,
}


# The temporary files of updates: "VEXP", process id, process start time and a random part, in
# upper-case hex, and ".zip". Files of other names are never ours, however similar.
TEMPORARY_NAME = re.compile(r'VEXP[0-9A-F]{8}-[0-9A-F]{16}-[0-9A-F]{8}\.zip\Z')


def temporary_files(folder):
    """Names in folder that are the driver's temporary files."""
    return sorted(f for f in os.listdir(folder) if TEMPORARY_NAME.match(f))


def windows_path(path):
    """Wine maps / to Z:."""
    return 'Z:' + os.path.abspath(path).replace('/', '\\')


def run(command, cwd=None, input=None, check=True, env=None):
    result = subprocess.run(command, cwd=cwd, input=input, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
    if check and result.returncode != 0:
        printable = [c.decode(errors='replace') if isinstance(c, bytes) else c for c in command]
        raise AssertionError('%s failed (%d):\n%s\n%s' % (' '.join(printable), result.returncode,
                                                          result.stdout.decode(errors='replace'),
                                                          result.stderr.decode(errors='replace')))
    return result


def driver(*arguments, check=True, env=None):
    """Runs zipdrv; archive and folder arguments are converted to Windows paths by the caller."""
    return run([WINE, DRIVER] + list(arguments), check=check, env=env)


def make_corpus(root, unicode_names=False, seed=7):
    """A small tree with text, noise, an empty file, an empty folder and odd names."""
    rng = random.Random(seed)
    files = dict(ASCII_FILES)
    files['random.bin'] = bytes(rng.getrandbits(8) for _ in range(150000))
    if unicode_names:
        files['caf\u00e9.txt'] = 'caf\u00e9\n'.encode('utf-8')
    for name, data in files.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'wb') as f:
            f.write(data)
    os.makedirs(os.path.join(root, 'emptydir'), exist_ok=True)
    return files


def tree_files(root):
    """Relative path -> bytes of every file below root."""
    found = {}
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            with open(path, 'rb') as f:
                found[os.path.relpath(path, root).replace(os.sep, '/')] = f.read()
    return found


def digest(path):
    with open(path, 'rb') as f:
        return hashlib.sha256(f.read()).hexdigest()


class TempDir:
    def __init__(self):
        self.path = tempfile.mkdtemp(prefix='zippeer-')

    def join(self, *parts):
        return os.path.join(self.path, *parts)

    def remove(self):
        shutil.rmtree(self.path, ignore_errors=True)


class CorpusTestCase(unittest.TestCase):
    """A test with its own temporary folder and the corpus in its src folder."""

    def setUp(self):
        self.temp = TempDir()
        self.addCleanup(self.temp.remove)
        self.source = self.temp.join('src')
        os.makedirs(self.source)
        self.files = make_corpus(self.source)


def main():
    """Runs the calling script's tests with the driver given by --driver."""
    import argparse
    import sys
    parser = argparse.ArgumentParser()
    parser.add_argument('--driver', required=True)
    arguments, rest = parser.parse_known_args()
    global DRIVER
    DRIVER = arguments.driver
    unittest.main(module='__main__', argv=[sys.argv[0]] + rest, verbosity=2)
