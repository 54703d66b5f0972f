"""Entries and offsets of 4 GiB and more: an archive that the driver writes from a sparse file of
4.5 GiB (stored, so that the entry after it starts beyond 4 GiB, and deflated), read back by the
driver and tested by unzip, 7z and Python's zipfile. Slow: it moves about 20 GB through the disk."""
import os
import sys

sys.dont_write_bytecode = True  # nothing is written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import peerlib  # noqa: E402
from peerlib import driver, run, windows_path  # noqa: E402

BIG = (9 << 29) + 12345  # 4.5 GiB and a bit
MARKS = {0: b'first', (1 << 32) - 2: b'across 4 GiB', BIG - 4: b'last'}


class LargeEntries(peerlib.CorpusTestCase):
    def setUp(self):
        super().setUp()
        self.big = self.temp.join('big')
        os.makedirs(self.big)
        with open(os.path.join(self.big, 'big.bin'), 'wb') as f:
            f.truncate(BIG)
            for at, mark in MARKS.items():
                f.seek(at)
                f.write(mark)
        with open(os.path.join(self.big, 'after.txt'), 'wb') as f:
            f.write(b'after the big one\n')

    def check_big(self, archive):
        """The driver's copy of big.bin has the marks where they were and the right size."""
        target = self.temp.join('out')
        driver('extract', windows_path(archive), windows_path(target))
        path = os.path.join(target, 'big.bin')
        self.assertEqual(os.path.getsize(path), BIG)
        with open(path, 'rb') as f:
            for at, mark in MARKS.items():
                f.seek(at)
                self.assertEqual(f.read(len(mark)), mark)
        with open(os.path.join(target, 'after.txt'), 'rb') as f:
            self.assertEqual(f.read(), b'after the big one\n')
        os.remove(path)

    def peers_accept(self, archive):
        run(['unzip', '-t', '-q', archive])
        run(['7z', 't', '-bd', archive])
        run(['/usr/bin/python3', '-m', 'zipfile', '-t', archive])

    def test_entries_and_offsets_beyond_4_gib(self):
        for level in ('0', '1'):
            with self.subTest(level=level):
                archive = self.temp.join('large-%s.zip' % level)
                driver('add', windows_path(archive), windows_path(self.big), 'big.bin', 'after.txt', '-l', level)
                self.peers_accept(archive)
                self.check_big(archive)
                # A change copies the large entry as it is.
                driver('add', windows_path(archive), windows_path(self.source), 'hello.txt')
                self.peers_accept(archive)
                os.remove(archive)


if __name__ == '__main__':
    peerlib.main()
