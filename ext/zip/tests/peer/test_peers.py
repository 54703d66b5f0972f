"""Interoperability of the archive library (through the test driver zipdrv) with Info-ZIP zip and
unzip, 7z, bsdtar and Python's zipfile: we read what they write, and they test what we write after
create, add, delete, rename and a rollback, for every method and cipher."""
import io
import os
import shutil
import struct
import subprocess
import sys
import zipfile
import zlib

sys.dont_write_bytecode = True  # nothing is written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import peerlib  # noqa: E402
from peerlib import driver, run, windows_path  # noqa: E402

PASSWORD = 'Secret-pw_1'


class Unseekable(io.RawIOBase):
    """A write-only file without seek: zipfile then streams entries with data descriptors."""

    def __init__(self, target):
        self.target = target

    def writable(self):
        return True

    def write(self, data):
        self.target.write(data)
        return len(data)


def write_streamed_zip(path, files):
    with open(path, 'wb') as raw:
        with zipfile.ZipFile(Unseekable(raw), 'w', zipfile.ZIP_DEFLATED) as archive:
            for name, data in files.items():
                with archive.open(name, 'w') as entry:
                    entry.write(data)


def write_short_descriptor_zip(path, files):
    """Deflated entries followed by 12-byte data descriptors (no signature), as some writers do."""
    out, central = bytearray(), bytearray()
    for name, data in files.items():
        packed = zlib.compressobj(6, zlib.DEFLATED, -15)
        body = packed.compress(data) + packed.flush()
        crc = zlib.crc32(data)
        encoded = name.encode('utf-8')
        offset = len(out)
        out += struct.pack('<IHHHIIIIHH', 0x04034B50, 20, 0x0808, 8, 0x5A210000, 0, 0, 0, len(encoded), 0)
        out += encoded + body + struct.pack('<III', crc, len(body), len(data))
        central += struct.pack('<IHHHHIIIIHHHHHII', 0x02014B50, 20, 20, 0x0808, 8, 0x5A210000, crc, len(body),
                               len(data), len(encoded), 0, 0, 0, 0, 0, offset) + encoded
    start = len(out)
    out += central + struct.pack('<IHHHHIIH', 0x06054B50, 0, 0, len(files), len(files), len(central), start, 0)
    with open(path, 'wb') as f:
        f.write(out)


def central_records(data):
    """(position, fields, name, extra, comment) of each central header of an archive without comment."""
    end = data.rindex(b'PK\x05\x06')
    count, _, at = struct.unpack_from('<HII', data, end + 10)
    for _ in range(count):
        fields = struct.unpack_from('<IHHHHHHIIIHHHHHII', data, at)
        name_at = at + 46
        extra_at = name_at + fields[10]
        comment_at = extra_at + fields[11]
        yield at, fields, data[name_at:extra_at], data[extra_at:comment_at], data[comment_at:comment_at + fields[12]]
        at = comment_at + fields[12]


def escaped(name):
    """A name as Info-ZIP stores it where the system's names are not UTF-8 (-UN=e): #Uxxxx, #Lxxxxxx."""
    return ''.join(c if ord(c) < 0x80 else ('#U%04x' % ord(c) if ord(c) < 0x10000 else '#L%06x' % ord(c))
                   for c in name).encode('ascii')


def with_unicode_paths(source, target, stored_name):
    """Rewrites the archive source (no data descriptors) as target with each stored name replaced by
    stored_name(name) and the real name in a Unicode path block (0x7075) of both headers, as Info-ZIP
    writes entries whose names the system's character set cannot hold."""
    with open(source, 'rb') as f:
        data = f.read()
    out, central = bytearray(), bytearray()
    records = list(central_records(data))
    for _, fields, name, extra, comment in records:
        offset = fields[16]
        local = struct.unpack_from('<IHHHHHIIIHH', data, offset)
        assert not local[2] & 0x0008, 'an entry with a data descriptor'
        body_at = offset + 30 + local[9] + local[10]
        stored = stored_name(name.decode('utf-8'))
        block = struct.pack('<HHBI', 0x7075, 5 + len(name), 1, zlib.crc32(stored)) + name
        local_extra = data[offset + 30 + local[9]:body_at] + block
        new_offset = len(out)
        out += struct.pack('<IHHHHHIIIHH', *local[:9], len(stored), len(local_extra)) + stored + local_extra
        out += data[body_at:body_at + fields[8]]
        central += struct.pack('<IHHHHHHIIIHHHHHII', *fields[:10], len(stored), len(extra) + len(block), len(comment),
                               *fields[13:16], new_offset) + stored + extra + block + comment
    out += central + struct.pack('<IHHHHIIH', 0x06054B50, 0, 0, len(records), len(records), len(central), len(out), 0)
    with open(target, 'wb') as f:
        f.write(out)


def rename_in_place(path, old, new):
    """Changes the stored name old to new (same length) in both headers, as a tool that renames
    entries without knowing the Unicode path block does: the block stays with the old name."""
    assert len(old) == len(new)
    with open(path, 'rb') as f:
        data = bytearray(f.read())
    found = 0
    for at, fields, name, _, _ in list(central_records(bytes(data))):
        if name == old:
            data[at + 46:at + 46 + len(new)] = new
            data[fields[16] + 30:fields[16] + 30 + len(new)] = new
            found += 1
    assert found == 1, old
    with open(path, 'wb') as f:
        f.write(data)


class PeerTestCase(peerlib.CorpusTestCase):
    def extract_with_driver(self, archive, password=None, expected=None):
        target = self.temp.join('out-' + os.path.basename(archive))
        arguments = ['extract', windows_path(archive), windows_path(target)]
        if password:
            arguments += ['-p', password]
        driver(*arguments)
        got = peerlib.tree_files(target)
        self.assertEqual(sorted(got), sorted(expected or self.files))
        for name, data in (expected or self.files).items():
            self.assertEqual(got[name], data, name)
        return target

    def assert_peers_accept(self, archive, password=None, aes=False, expected=None):
        """unzip -t (it skips AES), 7z t, zipfile.testzip (no AES) and the content through 7z."""
        expected = expected if expected is not None else self.files
        if not aes:
            command = ['unzip', '-t', '-q'] + (['-P', password] if password else []) + [archive]
            run(command)
            with zipfile.ZipFile(archive) as z:
                if password:
                    z.setpassword(password.encode())
                self.assertIsNone(z.testzip())
        run(['7z', 't', '-bd', '-p' + (password or ''), archive])
        target = self.temp.join('7z-' + os.path.basename(archive))
        shutil.rmtree(target, ignore_errors=True)
        run(['7z', 'x', '-bd', '-y', '-p' + (password or ''), '-o' + target, archive])
        got = peerlib.tree_files(target)
        self.assertEqual(sorted(got), sorted(expected))
        for name, data in expected.items():
            self.assertEqual(got[name], data, name)


class WeReadWhatPeersWrite(PeerTestCase):
    def peer_archives(self):
        t = self.temp.join
        src = self.source
        yield 'zip stored', run(['zip', '-q', '-r', '-0', t('stored.zip'), '.'], cwd=src) and t('stored.zip'), None
        yield 'zip -5', run(['zip', '-q', '-r', '-5', t('deflate5.zip'), '.'], cwd=src) and t('deflate5.zip'), None
        yield 'zip -9 no folders', run(['zip', '-q', '-r', '-9', '-D', t('nodirs.zip'), '.'], cwd=src) and t('nodirs.zip'), None
        yield 'zip -P', run(['zip', '-q', '-r', '-P', PASSWORD, t('zipcrypto.zip'), '.'], cwd=src) and t('zipcrypto.zip'), PASSWORD
        yield '7z deflate', run(['7z', 'a', '-tzip', '-bd', t('7z.zip'), '*'], cwd=src) and t('7z.zip'), None
        for bits in ('128', '256'):
            name = t('7z-aes%s.zip' % bits)
            run(['7z', 'a', '-tzip', '-bd', '-mem=AES' + bits, '-p' + PASSWORD, name, '*'], cwd=src)
            yield '7z AES-' + bits, name, PASSWORD
        run(['bsdtar', '-a', '-cf', t('bsdtar.zip'), '.'], cwd=src)
        yield 'bsdtar', t('bsdtar.zip'), None
        run(['bsdtar', '-a', '-cf', t('bsdtar-aes.zip'), '--options', 'zip:encryption=aes256', '--passphrase', PASSWORD,
             '.'], cwd=src)
        yield 'bsdtar AES-256', t('bsdtar-aes.zip'), PASSWORD
        # 64-bit records: in every header (-fz), and descriptors of a zip written to a pipe.
        run(['zip', '-q', '-r', '-fz', t('zip64.zip'), '.'], cwd=src)
        yield 'zip -fz', t('zip64.zip'), None
        with open(t('to-pipe.zip'), 'wb') as out:
            piped = subprocess.run(['zip', '-q', '-r', '-', '.'], cwd=src, stdout=subprocess.PIPE, check=True)
            out.write(piped.stdout)
        yield 'zip to a pipe', t('to-pipe.zip'), None
        write_streamed_zip(t('streamed.zip'), self.files)
        yield 'zipfile streamed (descriptors)', t('streamed.zip'), None
        write_short_descriptor_zip(t('short-descriptors.zip'), self.files)
        yield '12-byte descriptors', t('short-descriptors.zip'), None
        run(['zip', '-q', '-r', '-z', t('comment.zip'), '.'], cwd=src, input=b'an archive comment\n')
        yield 'zip with comment', t('comment.zip'), None
        with open(t('junk.zip'), 'wb') as out:
            out.write(b'#!/bin/sh\necho junk in front\nexit 0\n')
            with open(t('deflate5.zip'), 'rb') as original:
                out.write(original.read())
        yield 'junk in front', t('junk.zip'), None

    def test_reads_and_extracts_every_kind(self):
        for kind, archive, password in self.peer_archives():
            with self.subTest(kind):
                arguments = ['test', windows_path(archive), '-q'] + (['-p', password] if password else [])
                driver(*arguments)
                self.extract_with_driver(archive, password)

    def test_reads_peer_names_by_flag_or_code_page(self):
        names = {'caf\u00e9.txt': b'1', '\u4e2d\u6587 name.txt': b'2'}
        source = self.temp.join('names')
        os.makedirs(source)
        for name, data in names.items():
            with open(os.path.join(source, name), 'wb') as f:
                f.write(data)
        t = self.temp.join
        run(['7z', 'a', '-tzip', '-bd', t('7z.zip'), '*'], cwd=source)
        run(['bsdtar', '-a', '-cf', t('bsdtar.zip'), '.'], cwd=source)
        with zipfile.ZipFile(t('python.zip'), 'w') as z:
            for name, data in names.items():
                z.writestr(name, data)
        # Info-ZIP zip on Linux stores the UTF-8 bytes without the flag, in headers made on Unix.
        run(['zip', '-q', '-r', t('infozip.zip'), '.'], cwd=source)
        for archive, code_page in (('7z.zip', '1'), ('bsdtar.zip', '1'), ('python.zip', '1'), ('infozip.zip', '1')):
            with self.subTest(archive):
                listing = driver('list', windows_path(t(archive)), '--cp', code_page).stdout.decode('utf-8')
                self.assertEqual(sorted(line.split('\t')[-1] for line in listing.splitlines()), sorted(names))

    def test_refuses_a_wrong_password(self):
        archive = self.temp.join('aes.zip')
        run(['7z', 'a', '-tzip', '-bd', '-mem=AES256', '-p' + PASSWORD, archive, 'hello.txt'], cwd=self.source)
        result = driver('test', windows_path(archive), '-p', 'not-it', check=False)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn(b'ZIP_E_BAD_PASSWORD', result.stderr)

    def test_updates_peer_archives_and_keeps_their_comment_and_descriptors(self):
        t = self.temp.join
        extra = t('extra')
        os.makedirs(extra)
        with open(os.path.join(extra, 'added.txt'), 'wb') as f:
            f.write(b'added\n')
        expected = dict(self.files, **{'added.txt': b'added\n'})
        for kind, archive, password in self.peer_archives():
            if kind in ('zip with comment', 'junk in front', '12-byte descriptors', 'zipfile streamed (descriptors)',
                        'zip -P', 'zip -fz', 'zip to a pipe'):
                with self.subTest(kind):
                    comment = zipfile.ZipFile(archive).comment if kind != 'junk in front' else b''
                    arguments = ['add', windows_path(archive), windows_path(extra)]
                    driver(*arguments)
                    self.assert_peers_accept(archive, password, expected=expected)
                    self.assertEqual(zipfile.ZipFile(archive).comment, comment)


class NamesMadeOnUnix(PeerTestCase):
    """Info-ZIP on Linux stores names as the file system's bytes (UTF-8) without flag bit 11, in
    headers made on Unix: they read as UTF-8 whatever the code page, as unzip, 7z and bsdtar read them."""
    FILES = {
        '\u4e2d\u6587.txt': b'chinese\n',
        'caf\u00e9 cr\u00e8me.txt': b'accented latin\n',
        '\U0001f600 smile.txt': b'beyond the BMP\n',
        '\u76ee\u5f55/na\u00efve.txt': b'in a folder\n',
        'plain.txt': b'ascii\n',
    }
    UTF8 = dict(os.environ, LC_ALL='C.UTF-8')  # the peers show and write names as UTF-8

    def setUp(self):
        super().setUp()
        tree = self.temp.join('unix-names')
        for name, data in self.FILES.items():
            os.makedirs(os.path.dirname(os.path.join(tree, name)), exist_ok=True)
            with open(os.path.join(tree, name), 'wb') as f:
                f.write(data)
        self.archive = self.temp.join('unix-names.zip')
        run(['zip', '-q', '-r', self.archive, '.'], cwd=tree, env=self.UTF8)
        with zipfile.ZipFile(self.archive) as z:  # the shape this is about
            self.assertEqual({(i.create_system, i.flag_bits & 0x0800) for i in z.infolist()}, {(3, 0)})

    def assert_listed_as_zipinfo_lists(self, archive, code_page='1'):
        listing = driver('list', windows_path(archive), '--cp', code_page).stdout.decode('utf-8')
        ours = set()
        for line in listing.splitlines():
            kind, name = line.split('\t')[0], line.split('\t')[-1].replace('\\', '/')
            ours.add(name + '/' if kind == 'D' else name)
        listed = run(['zipinfo', '-1', archive], env=self.UTF8).stdout
        theirs = set(listed.decode('utf-8', 'replace').splitlines())
        for name in list(theirs):  # the folders a name lies in are listed even without a record
            parts = name.rstrip('/').split('/')[:-1]
            theirs |= {'/'.join(parts[:i + 1]) + '/' for i in range(len(parts))}
        self.assertEqual(ours, theirs)
        return theirs

    def assert_extracted_as_unzip_extracts(self, archive):
        ours, theirs = self.temp.join('ours-' + os.path.basename(archive)), self.temp.join('unzip')
        shutil.rmtree(theirs, ignore_errors=True)
        driver('extract', windows_path(archive), windows_path(ours))
        run(['unzip', '-q', '-d', theirs, archive], env=self.UTF8)
        self.assertEqual(peerlib.tree_files(ours), peerlib.tree_files(theirs))

    def test_lists_and_extracts_names_as_unzip_does(self):
        for code_page in ('1', '0', '65001'):
            with self.subTest(code_page=code_page):
                names = self.assert_listed_as_zipinfo_lists(self.archive, code_page)
                self.assertIn('\U0001f600 smile.txt', names)
        self.assert_extracted_as_unzip_extracts(self.archive)
        self.assertEqual(peerlib.tree_files(self.temp.join('unzip')), self.FILES)

    def test_a_renamed_entry_keeps_its_new_name_for_the_peers(self):
        # Its header stays "made on Unix": code page bytes there would be shown as they are.
        driver('rename', windows_path(self.archive), 'caf\u00e9 cr\u00e8me.txt', 'cr\u00e8me br\u00fbl\u00e9e.txt',
               env=self.UTF8)
        names = self.assert_listed_as_zipinfo_lists(self.archive)
        self.assertIn('cr\u00e8me br\u00fbl\u00e9e.txt', names)
        run(['unzip', '-t', '-q', self.archive])
        self.assert_extracted_as_unzip_extracts(self.archive)

    def test_a_unicode_path_names_the_entry_only_while_its_crc_matches(self):
        named = self.temp.join('unicode-paths.zip')
        with_unicode_paths(self.archive, named, escaped)
        self.assertIn('\u4e2d\u6587.txt', self.assert_listed_as_zipinfo_lists(named))
        self.assert_extracted_as_unzip_extracts(named)
        # Renamed by a tool that leaves the block behind: the stored name counts again.
        stale = self.temp.join('stale.zip')
        shutil.copy(named, stale)
        rename_in_place(stale, escaped('\u4e2d\u6587.txt'), '\u65b0\u6587\u4ef6\u540d.txt'.encode('utf-8'))
        names = self.assert_listed_as_zipinfo_lists(stale)
        self.assertIn('\u65b0\u6587\u4ef6\u540d.txt', names)
        self.assertNotIn('\u4e2d\u6587.txt', names)
        self.assert_extracted_as_unzip_extracts(stale)


class SixtyFourBitRecords(PeerTestCase):
    def test_reads_and_updates_what_zip_makes_from_a_pipe(self):
        # Info-ZIP cannot know the size of what it reads from a pipe: 64-bit blocks and end records.
        archive = self.temp.join('from-pipe.zip')
        data = self.files['text/lorem.txt']
        run(['zip', '-q', archive, '-'], input=data)
        with open(archive, 'rb') as f:
            self.assertIn(b'PK\x06\x06', f.read())
        self.extract_with_driver(archive, expected={'-': data})
        extra = self.temp.join('extra')
        os.makedirs(extra)
        with open(os.path.join(extra, 'added.txt'), 'wb') as f:
            f.write(b'added\n')
        driver('add', windows_path(archive), windows_path(extra))
        self.assert_peers_accept(archive, expected={'-': data, 'added.txt': b'added\n'})

    def test_seventy_thousand_entries(self):
        # 7z writes 64-bit end records above 65,535 entries; so must we after an update.
        source = self.temp.join('many')
        expected = {}
        for folder in range(70):
            os.makedirs(os.path.join(source, 'd%02d' % folder))
            for i in range(1000):
                name = 'd%02d/f%04d.txt' % (folder, i)
                expected[name] = b'%d\n' % (folder * 1000 + i)
                with open(os.path.join(source, name), 'wb') as f:
                    f.write(expected[name])
        archive = self.temp.join('many.zip')
        run(['7z', 'a', '-tzip', '-bd', '-mx=1', archive, '*'], cwd=source)
        listing = driver('list', windows_path(archive)).stdout.decode('utf-8').splitlines()
        ours = sorted(line.split('\t')[-1].replace('\\', '/') for line in listing if line.startswith('F'))
        theirs = sorted(run(['zipinfo', '-1', archive]).stdout.decode('utf-8').split())
        self.assertEqual(ours, sorted(n for n in theirs if not n.endswith('/')))
        driver('test', windows_path(archive), '-q')
        extra = self.temp.join('extra')
        os.makedirs(extra)
        with open(os.path.join(extra, 'added.txt'), 'wb') as f:
            f.write(b'added\n')
        driver('add', windows_path(archive), windows_path(extra))
        expected['added.txt'] = b'added\n'
        run(['unzip', '-t', '-q', archive])
        run(['7z', 't', '-bd', archive])
        with zipfile.ZipFile(archive) as z:
            self.assertIsNone(z.testzip())
            self.assertEqual(len([n for n in z.namelist() if not n.endswith('/')]), 70001)
        with open(archive, 'rb') as f:
            self.assertIn(b'PK\x06\x06', f.read())


class PeersReadWhatWeWrite(PeerTestCase):
    CASES = [
        # (label, zipdrv options, password, AES)
        ('stored', ['-l', '0'], None, False),
        ('deflate fast', ['-l', '1'], None, False),
        ('deflate 5', ['-l', '5'], None, False),
        ('deflate 9', ['-l', '9'], None, False),
        ('traditional stored', ['-l', '0', '-p', PASSWORD], PASSWORD, False),
        ('traditional deflated', ['-l', '6', '-p', PASSWORD], PASSWORD, False),
        ('AES-128 stored', ['-l', '0', '-p', PASSWORD, '--aes', '1'], PASSWORD, True),
        ('AES-128', ['-p', PASSWORD, '--aes', '1'], PASSWORD, True),
        ('AES-192', ['-p', PASSWORD, '--aes', '2'], PASSWORD, True),
        ('AES-256', ['-p', PASSWORD, '--aes', '3'], PASSWORD, True),
    ]

    def test_every_method_and_cipher_through_every_operation(self):
        second = self.temp.join('second')
        os.makedirs(os.path.join(second, 'text'))
        with open(os.path.join(second, 'text', 'more.txt'), 'wb') as f:
            f.write(b'more text\n' * 500)
        for label, options, password, aes in self.CASES:
            with self.subTest(label):
                archive = self.temp.join(label.replace(' ', '-') + '.zip')
                expected = dict(self.files)
                # Create.
                driver('add', windows_path(archive), windows_path(self.source), *options)
                self.assert_peers_accept(archive, password, aes, expected)
                # Add to it.
                driver('add', windows_path(archive), windows_path(second), *options)
                expected['text/more.txt'] = b'more text\n' * 500
                self.assert_peers_accept(archive, password, aes, expected)
                # Delete.
                driver('delete', windows_path(archive), 'hello.txt', 'text\\deep\\er\\file.txt')
                del expected['hello.txt']
                del expected['text/deep/er/file.txt']
                self.assert_peers_accept(archive, password, aes, expected)
                # Rename a folder.
                driver('rename', windows_path(archive), 'text', 'prose')
                expected = {('prose' + k[4:] if k.startswith('text/') else k): v for k, v in expected.items()}
                self.assert_peers_accept(archive, password, aes, expected)
                # Roll an update back: the file stays as it was, byte for byte.
                before = peerlib.digest(archive)
                driver('add', windows_path(archive), windows_path(second), '--rollback', *options)
                self.assertEqual(peerlib.digest(archive), before)
                self.assert_peers_accept(archive, password, aes, expected)

    def test_names_go_out_in_the_code_page_or_marked_utf8(self):
        names = {'caf\u00e9.txt': b'1', '\u4e2d\u6587.txt': b'2', 'plain.txt': b'3'}
        source = self.temp.join('names')
        os.makedirs(source)
        for name, data in names.items():
            with open(os.path.join(source, name), 'wb') as f:
                f.write(data)
        # The stored bytes of each name: OEM 437 and ANSI 1252 where they have the characters,
        # UTF-8 with flag bit 11 where not (or when UTF-8 is the code page).
        utf8 = lambda name: (name.encode('utf-8'), True)
        expected = {
            '1': {'caf\u00e9.txt': (b'caf\x82.txt', False), 'plain.txt': (b'plain.txt', False)},
            '0': {'caf\u00e9.txt': (b'caf\xe9.txt', False), 'plain.txt': (b'plain.txt', False)},
            '65001': {'caf\u00e9.txt': utf8('caf\u00e9.txt'), 'plain.txt': utf8('plain.txt')},
        }
        for code_page, stored in expected.items():
            stored['\u4e2d\u6587.txt'] = utf8('\u4e2d\u6587.txt')
            with self.subTest(code_page=code_page):
                archive = self.temp.join('names-%s.zip' % code_page)
                driver('add', windows_path(archive), windows_path(source), '--cp', code_page)
                with zipfile.ZipFile(archive) as z:
                    found = {}
                    for info in z.infolist():
                        flagged = bool(info.flag_bits & 0x800)
                        raw = info.orig_filename.encode('utf-8' if flagged else 'cp437')
                        found[raw] = flagged
                    self.assertEqual(found, dict(stored.values()))
                # And we read back what we wrote, under the same code page.
                listing = driver('list', windows_path(archive), '--cp', code_page).stdout.decode('utf-8')
                self.assertEqual(sorted(line.split('\t')[-1] for line in listing.splitlines()), sorted(names))
        # Marked UTF-8 reaches every peer as it is.
        self.assert_peers_accept(self.temp.join('names-65001.zip'), expected=names)

    def test_bsdtar_extracts_our_encrypted_entries(self):
        for label, options in (('zipcrypto', []), ('aes256', ['--aes', '3'])):
            with self.subTest(label):
                archive = self.temp.join(label + '.zip')
                driver('add', windows_path(archive), windows_path(self.source), '-p', PASSWORD, *options)
                target = self.temp.join('bsdtar-' + label)
                os.makedirs(target)
                run(['bsdtar', '-xf', archive, '--passphrase', PASSWORD, '-C', target])
                self.assertEqual(peerlib.tree_files(target), self.files)


def write_streamed_zip64(path, files):
    """Streamed entries marked zip64: a zip64 block in each local header and descriptors with
    8-byte sizes."""
    with open(path, 'wb') as raw:
        with zipfile.ZipFile(Unseekable(raw), 'w', zipfile.ZIP_DEFLATED) as archive:
            for name, data in files.items():
                with archive.open(name, 'w', force_zip64=True) as entry:
                    entry.write(data)


def central_offsets(path):
    """The local header offsets the central directory gives, through zipfile."""
    with zipfile.ZipFile(path) as z:
        return sorted(info.header_offset for info in z.infolist())


class HardCases(PeerTestCase):
    UTF8 = dict(os.environ, LC_ALL='C.UTF-8')  # Wine and the peers read arguments as UTF-8

    def test_extracts_names_win32_would_misread_as_safe_files(self):
        # Device names would send data to a device, 'trail.' would land on 'trail'.
        archive = self.temp.join('names.zip')
        with zipfile.ZipFile(archive, 'w') as z:
            for name, data in (('nul', b'1'), ('sub/aux.txt', b'2'), ('trail', b'first'), ('trail.', b'second'),
                               ('q<u>e"s|t?i*on', b'3'), ('COM1.log', b'4')):
                z.writestr(name, data)
        self.extract_with_driver(archive, expected={
            '_nul': b'1', 'sub/_aux.txt': b'2', 'trail': b'first', 'trail (2)': b'second', 'q_u_e_s_t_i_on': b'3',
            '_COM1.log': b'4'})

    def test_keeps_a_self_extractor_stub_through_every_change(self):
        stub = b'MZ' + bytes(range(256)) * 40 + b'#!/bin/sh\nexit 0\n'
        extra = self.temp.join('extra')
        os.makedirs(extra)
        with open(os.path.join(extra, 'added.txt'), 'wb') as f:
            f.write(b'added\n')
        plain = self.temp.join('plain.zip')
        run(['zip', '-q', '-r', plain, '.'], cwd=self.source)
        for counted in (False, True):
            with self.subTest(offsets_count_the_stub=counted):
                archive = self.temp.join('sfx-%s.zip' % counted)
                with open(archive, 'wb') as out, open(plain, 'rb') as original:
                    out.write(stub + original.read())
                if counted:
                    run(['zip', '-q', '-A', archive])  # adjusts the offsets to count the stub
                expected = dict(self.files)
                steps = [
                    (['delete', windows_path(archive), 'hello.txt'], lambda e: e.pop('hello.txt')),
                    (['add', windows_path(archive), windows_path(extra)], lambda e: e.update({'added.txt': b'added\n'})),
                    (['rename', windows_path(archive), 'text', 'prose'], None),
                ]
                for arguments, change in steps:
                    driver(*arguments)
                    if change:
                        change(expected)
                    else:
                        expected = {('prose' + k[4:] if k.startswith('text/') else k): v for k, v in expected.items()}
                    with open(archive, 'rb') as f:
                        self.assertEqual(f.read(len(stub)), stub)
                    # Offsets that count the stub: unzip would warn (and fail -t) about extra bytes.
                    self.assertGreaterEqual(central_offsets(archive)[0], len(stub))
                    self.assert_peers_accept(archive, expected=expected)

    def test_keeps_zip64_descriptors_of_streamed_entries(self):
        archive = self.temp.join('zip64.zip')
        write_streamed_zip64(archive, self.files)
        driver('delete', windows_path(archive), 'hello.txt')
        expected = {k: v for k, v in self.files.items() if k != 'hello.txt'}
        self.assert_peers_accept(archive, expected=expected)
        self.extract_with_driver(archive, expected=expected)

    def test_non_ascii_passwords(self):
        password = 'p\u00e4ssw\u00f6rd'   # every character in OEM 437: written in it
        wide = '\u5bc6\u7801-pw'           # not in OEM 437: written as UTF-8
        t = self.temp.join
        # Written by peers (7z refuses to write a ZIP with a non-ASCII password: E_INVALIDARG).
        run(['zip', '-q', '-r', '-P', password, t('infozip.zip'), '.'], cwd=self.source, env=self.UTF8)
        run(['bsdtar', '-a', '-cf', t('bsdtar-aes.zip'), '--options', 'zip:encryption=aes256', '--passphrase',
             password, '.'], cwd=self.source, env=self.UTF8)
        for name in ('infozip.zip', 'bsdtar-aes.zip'):
            with self.subTest(read=name):
                driver('test', windows_path(t(name)), '-q', '-p', password, env=self.UTF8)
        # Written by us, read by the peers that take such passwords.
        for label, secret, options, encoding in (('oem', password, [], 'cp437'), ('utf8', wide, [], 'utf-8'),
                                                 ('aes', password, ['--aes', '3'], 'utf-8')):
            with self.subTest(write=label):
                archive = t('ours-%s.zip' % label)
                driver('add', windows_path(archive), windows_path(self.source), '-p', secret, *options, env=self.UTF8)
                if label != 'aes':
                    run([b'unzip', b'-t', b'-q', b'-P', secret.encode(encoding), archive.encode()])
                    with zipfile.ZipFile(archive) as z:
                        z.setpassword(secret.encode(encoding))
                        self.assertIsNone(z.testzip())
                if encoding == 'utf-8':
                    run(['7z', 't', '-bd', '-p' + secret, archive], env=self.UTF8)
                    target = t('bsdtar-' + label)
                    os.makedirs(target)
                    run(['bsdtar', '-xf', archive, '--passphrase', secret, '-C', target], env=self.UTF8)
                    self.assertEqual(peerlib.tree_files(target), self.files)

    def test_a_first_add_that_fails_leaves_no_file(self):
        archive = self.temp.join('never.zip')
        result = driver('add', windows_path(archive), windows_path(self.temp.join('missing')), 'x', check=False)
        self.assertNotEqual(result.returncode, 0)
        self.assertFalse(os.path.exists(archive))
        self.assertEqual(peerlib.temporary_files(self.temp.path), [])


if __name__ == '__main__':
    peerlib.main()
