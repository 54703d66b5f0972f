"""Crash safety of commits: the driver process is ended at several points of an update (by itself
through --kill-at, and from outside by SIGKILL while it copies or appends to a large archive); once
the library next opens the archive it must be whole, and byte for byte the old one unless the
replacement (or the append in place) had been completed."""
import os
import re
import shutil
import subprocess
import struct
import sys
import time
import zipfile
import zlib

sys.dont_write_bytecode = True  # nothing is written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import peerlib  # noqa: E402
from peerlib import driver, run, windows_path  # noqa: E402

KILLED = 99  # the driver's exit code when it ends itself at a kill point
# Undo records of appends in place: the archive's name with ".undo".
UNDO_NAME = re.compile(r'.*\.zip\.undo\Z')
# The steps of an append in place, in order (zipdrv --kill-at): all but the last leave the undo
# record behind.
APPEND_STEPS = ('undo-created', 'undo-partial', 'undo-written', 'append-partial', 'tail-written',
                'before-undo-delete', 'undo-deleted')


def undo_records(folder):
    return sorted(f for f in os.listdir(folder) if UNDO_NAME.match(f))


class CrashSafety(peerlib.CorpusTestCase):
    def setUp(self):
        super().setUp()
        self.extra = self.temp.join('extra')
        os.makedirs(self.extra)
        with open(os.path.join(self.extra, 'added.bin'), 'wb') as f:
            f.write(os.urandom(300000))

    def next_open(self, archive):
        """What the library makes of the archive when it next opens it (a leftover undo record is
        applied then)."""
        # The system may take a moment to see a process that was killed from outside as ended;
        # until then its record counts as a live update's (the open answers 32).
        for _ in range(50):
            result = driver('list', windows_path(archive), '-q', check=False)
            if result.returncode == 0:
                break
            time.sleep(0.1)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(undo_records(os.path.dirname(archive)), [])

    def assert_whole(self, archive, names, contents=None):
        driver('test', windows_path(archive), '-q')
        run(['unzip', '-tq', archive])
        run(['7z', 't', archive])
        with zipfile.ZipFile(archive) as z:
            self.assertEqual(sorted(n for n in z.namelist() if not n.endswith('/')), sorted(names))
            self.assertIsNone(z.testzip())
            for name, data in (contents or {}).items():
                self.assertEqual(z.read(name), data, name)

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
                    self.next_open(archive)
                    self.assertEqual(peerlib.digest(archive), original)
                    self.assert_whole(archive, self.files)
        # The next update clears away what the ended processes left behind, and nothing else.
        self.assertTrue(peerlib.temporary_files(self.temp.path))
        driver('delete', windows_path(archive), 'hello.txt')
        self.assert_whole(archive, [n for n in self.files if n != 'hello.txt'])
        self.assertEqual(peerlib.temporary_files(self.temp.path), [])
        self.assertEqual(undo_records(self.temp.path), [])
        for name, data in users.items():
            with open(name, 'rb') as f:
                self.assertEqual(f.read(), data)

    def test_an_append_in_place_ended_at_any_step_gives_the_old_or_the_new_archive(self):
        archive = self.temp.join('a.zip')
        driver('add', windows_path(archive), windows_path(self.source))
        shutil.copy(archive, archive + '.orig')
        original = peerlib.digest(archive)
        added = {'added.bin': open(os.path.join(self.extra, 'added.bin'), 'rb').read()}
        for point in APPEND_STEPS + ('1', '50', '51', '90', '100', 'final'):
            with self.subTest(point=point):
                result = driver('add', windows_path(archive), windows_path(self.extra), '--kill-at', point,
                                check=False)
                self.assertEqual(result.returncode, KILLED, result.stderr)
                if point != 'undo-deleted':
                    # The archive was changed in place: peers see it as it is only after the
                    # library has opened it again.
                    self.assertTrue(undo_records(self.temp.path))
                self.next_open(archive)
                if point == 'undo-deleted':
                    self.assert_whole(archive, list(self.files) + ['added.bin'], added)
                    shutil.copy(archive + '.orig', archive)
                else:
                    self.assertEqual(peerlib.digest(archive), original)
                    self.assert_whole(archive, self.files)
        # Completed, the append leaves nothing behind but the temporary files of the ended runs.
        driver('add', windows_path(archive), windows_path(self.extra))
        self.assert_whole(archive, list(self.files) + ['added.bin'], added)
        self.assertEqual(undo_records(self.temp.path), [])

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
                self.next_open(archive)
                # Either the old archive, untouched, or the new one, complete; never a mixture.
                if peerlib.digest(archive) == original:
                    outcomes.add('old')
                    self.assert_whole(archive, original_names)
                else:
                    outcomes.add('new')
                    self.assert_whole(archive, original_names + ['added.bin'])
                    shutil.copy(archive + '.orig', archive)
        print('outcomes after SIGKILL: %s' % sorted(outcomes), file=sys.stderr)

    def test_a_planted_undo_record_never_changes_a_file(self):
        """Records with a valid CRC that name other files (in the folder, or outside it through
        "..\\"), or whose anchor is empty, left beside an archive that is then updated as usual,
        both under the name an undo record has and under the names that earlier builds used."""
        folder = self.temp.join('card')
        os.makedirs(folder)
        archive = os.path.join(folder, 'a.zip')
        driver('add', windows_path(archive), windows_path(self.source))
        victim = b'v' * 9000
        targets = {os.path.join(folder, 'victim.txt'): victim, self.temp.join('outside.txt'): victim}
        for path, data in targets.items():
            with open(path, 'wb') as f:
                f.write(data)
        other = self.temp.join('other.zip')
        with zipfile.ZipFile(other, 'w') as z:
            z.writestr('o.txt', b'other')
        with open(other, 'rb') as f:
            other_bytes = f.read()
        other_tail = other_bytes[other_bytes.index(b'PK\1\2'):]
        with open(archive, 'rb') as f:
            directory = f.read().index(b'PK\1\2')

        def record(layout, name, tail_start, anchor, tail):
            units = name.encode('utf-16-le')
            anchor_crc = zlib.crc32(anchor)
            fields = (tail_start + len(tail), tail_start, len(anchor), anchor_crc)
            if layout == 'old':
                header = b'VZUNDO\r\n' + struct.pack('<IIQQII', 40 + len(units), len(units) // 2, *fields)
            else:
                header = (b'VZUNDO2\n' + struct.pack('<IIQQII', 52 + len(units), len(units) // 2, *fields) +
                          struct.pack('<IQ', 0x7FFFFFF0, 1))
            body = header + units + tail
            return body + struct.pack('<I', zlib.crc32(body))

        # An owner that ended long ago: a pid no process has.
        old_name = 'VEXP7FFFFFF0-0000000000000001-0000000%d.undo'
        plants = [
            ('old', old_name % 1, 'victim.txt', 50, victim[:50], other_tail),
            ('old', old_name % 2, '..\\outside.txt', 50, victim[:50], other_tail),
            ('old', old_name % 3, 'a.zip', directory, b'', other_tail),
            ('new', 'a.zip.undo', 'victim.txt', 50, victim[:50], other_tail),
            ('new', 'a.zip.undo', '..\\outside.txt', 50, victim[:50], other_tail),
            ('new', 'a.zip.undo', 'a.zip', directory, b'', other_tail),
        ]
        for number, (layout, file_name, name, tail_start, anchor, tail) in enumerate(plants):
            with self.subTest(layout=layout, name=name, anchor=len(anchor)):
                planted = os.path.join(folder, file_name)
                with open(planted, 'wb') as f:
                    f.write(record(layout, name, tail_start, anchor, tail))
                before = peerlib.digest(archive)
                added = self.temp.join('added-%d' % number, 'added-%d.txt' % number)
                os.makedirs(os.path.dirname(added))
                with open(added, 'wb') as f:
                    f.write(b'added')
                driver('add', windows_path(archive), windows_path(os.path.dirname(added)))
                for path, data in targets.items():
                    with open(path, 'rb') as f:
                        self.assertEqual(f.read(), data, path)
                self.assertNotEqual(peerlib.digest(archive), before)
                with zipfile.ZipFile(archive) as z:
                    self.assertIsNone(z.testzip())
                    self.assertEqual(z.read(os.path.basename(added)), b'added')
                if layout == 'new':
                    # Set aside, never applied.
                    self.assertFalse(os.path.exists(planted))
                    self.assertTrue(os.path.exists(planted + '.rejected'))
                    os.remove(planted + '.rejected')
                else:
                    os.remove(planted)


if __name__ == '__main__':
    peerlib.main()
