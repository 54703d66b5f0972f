"""Crash safety of commits: the driver process is ended at several points of an update (by itself
through --kill-at, and from outside by SIGKILL while it copies a large archive); the archive must
be whole afterwards, and byte for byte the old one unless the replacement had already happened."""
import os
import shutil
import subprocess
import sys
import time
import zipfile

sys.dont_write_bytecode = True  # nothing is written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import peerlib  # noqa: E402
from peerlib import driver, run, windows_path  # noqa: E402

KILLED = 99  # the driver's exit code when it ends itself at a kill point


class CrashSafety(peerlib.CorpusTestCase):
    def setUp(self):
        super().setUp()
        self.extra = self.temp.join('extra')
        os.makedirs(self.extra)
        with open(os.path.join(self.extra, 'added.bin'), 'wb') as f:
            f.write(os.urandom(300000))

    def assert_whole(self, archive, names):
        run(['unzip', '-tq', archive])
        driver('test', windows_path(archive), '-q')
        with zipfile.ZipFile(archive) as z:
            self.assertEqual(sorted(n for n in z.namelist() if not n.endswith('/')), sorted(names))

    def test_a_commit_ended_at_any_point_leaves_the_old_archive(self):
        archive = self.temp.join('a.zip')
        # The user's files, named as temporary files once were and older than every driver run.
        users = {}
        for i in (0, 1, 42, 99):
            name = self.temp.join('VEXP%03d.zip' % i)
            users[name] = b'the user\'s own %d' % i
            with open(name, 'wb') as f:
                f.write(users[name])
            os.utime(name, (946684800, 946684800))  # 2000
        driver('add', windows_path(archive), windows_path(self.source))
        original = peerlib.digest(archive)
        operations = [
            ('add', [windows_path(self.extra)]),
            ('delete', ['hello.txt', 'text\\lorem.txt']),
            ('rename', ['text', 'prose']),
        ]
        for operation, arguments in operations:
            for point in ('write', '1', '30', '50', '51', '90', '100', 'final'):
                with self.subTest(operation=operation, point=point):
                    result = driver(operation, windows_path(archive), *arguments, '--kill-at', point, check=False)
                    self.assertEqual(result.returncode, KILLED, result.stderr)
                    self.assertEqual(peerlib.digest(archive), original)
                    self.assert_whole(archive, self.files)
        # The next update clears away what the ended processes left behind, and nothing else.
        self.assertTrue(peerlib.temporary_files(self.temp.path))
        driver('delete', windows_path(archive), 'hello.txt')
        self.assert_whole(archive, [n for n in self.files if n != 'hello.txt'])
        self.assertEqual(peerlib.temporary_files(self.temp.path), [])
        for name, data in users.items():
            with open(name, 'rb') as f:
                self.assertEqual(f.read(), data)

    def test_a_process_killed_from_outside_leaves_a_whole_archive(self):
        large = self.temp.join('large')
        os.makedirs(large)
        for i in range(8):
            with open(os.path.join(large, 'part%d.bin' % i), 'wb') as f:
                f.write(os.urandom(6 << 20))
        archive = self.temp.join('large.zip')
        driver('add', windows_path(archive), windows_path(large), '-l', '0')
        original_names = ['part%d.bin' % i for i in range(8)]
        original = peerlib.digest(archive)
        shutil.copy(archive, archive + '.orig')
        outcomes = set()
        for delay in (0.02, 0.08, 0.15, 0.25, 0.4, 0.6):
            with self.subTest(delay=delay):
                process = subprocess.Popen([peerlib.WINE, peerlib.DRIVER, 'add', windows_path(archive),
                                            windows_path(self.extra)], stdout=subprocess.DEVNULL,
                                           stderr=subprocess.DEVNULL)
                time.sleep(delay)
                process.kill()
                process.wait()
                # Either the old archive, untouched, or the new one, complete; never a mixture.
                if peerlib.digest(archive) == original:
                    outcomes.add('old')
                    self.assert_whole(archive, original_names)
                else:
                    outcomes.add('new')
                    self.assert_whole(archive, original_names + ['added.bin'])
                    shutil.copy(archive + '.orig', archive)
        print('outcomes after SIGKILL: %s' % sorted(outcomes), file=sys.stderr)


if __name__ == '__main__':
    peerlib.main()
