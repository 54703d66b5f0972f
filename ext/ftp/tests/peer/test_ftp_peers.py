"""The FTP client against vsftpd, pure-ftpd and pyftpdlib: plain and explicit TLS, passive and active.

Each combination logs in, lists, uploads and downloads (checksums compared with the server's files),
makes a folder, renames and deletes. Beside the matrix: certificates that must be refused, the trust a
user gives by fingerprint, the fallbacks for servers without EPSV, MLSD and UTF8, a server killed in
the middle of a download, and one that never answers.
"""
import atexit
import os
import shutil
import subprocess
import tempfile
import time
import unittest

import ftppeers as peers
from ftppeers import driver, windows_path


def entries(output):
    """name -> (kind, size) of the driver's listing lines."""
    found = {}
    for line in output.decode('utf-8').splitlines():
        kind, size, _, name = line.split('\t', 3)
        found[name] = (kind, int(size))
    return found


class PeerCase(unittest.TestCase):
    certificates = None

    @classmethod
    def setUpClass(cls):
        # One set for the whole run, in a folder that outlives every test class.
        if PeerCase.certificates is None:
            folder = peers.TempDir()
            atexit.register(folder.remove)
            PeerCase.certificates = peers.Certificates(folder.path)

    def setUp(self):
        self.temp = peers.TempDir()
        self.addCleanup(self.temp.remove)
        self.servers = []

    def start(self, kind, **options):
        folder = tempfile.mkdtemp(prefix='server', dir=self.temp.path)
        os.chmod(folder, 0o755)
        server = kind(folder, **options)
        self.servers.append(server)
        self.addCleanup(server.stop)
        return server


class Matrix(PeerCase):
    """Every server, plain and TLS (with protected data), passive and active."""

    def exercise(self, kind, tls, active):
        server = self.start(kind, cert=self.certificates.localhost if tls else None)
        files = server.files
        with open(os.path.join(files, 'hello.txt'), 'wb') as f:
            f.write(b'hello, world\n')
        with open(os.path.join(files, 'name with blanks.txt'), 'wb') as f:
            f.write(b'x' * 1000)
        with open(os.path.join(files, 'caf\u00e9.txt'), 'wb') as f:
            f.write(b'utf-8 name\n')
        with open(os.path.join(files, 'back\\slash.txt'), 'wb') as f:
            f.write(b'a name that cannot be an item\n')
        os.makedirs(os.path.join(files, 'sub'))
        upload = self.temp.join('upload.bin')
        with open(upload, 'wb') as f:
            f.write(os.urandom(3 * 1024 * 1024 + 17))

        remote = server.remote_files
        options = server.credentials() + (['--tls', 'required', '--secure-data'] if tls else []) + \
            (['--active'] if active else []) + ['--log']
        host = 'localhost' if tls else '127.0.0.1'
        port = str(server.port)
        hello, back = self.temp.join('hello.txt'), self.temp.join('back.bin')
        result = driver(*options, host, port, 'features', '+', 'ls', remote or '/',
                        '+', 'put', windows_path(upload), remote + '/up.bin',
                        '+', 'get', remote + '/hello.txt', windows_path(hello),
                        '+', 'get', remote + '/up.bin', windows_path(back),
                        '+', 'mkdir', remote or '/', 'newdir',
                        '+', 'mv', remote or '/', 'up.bin', 'newdir/moved.bin')
        lines = result.stdout.split(b'\n', 1)
        self.assertIn(b'secure=%d' % tls, lines[0])
        listed = entries(lines[1])
        self.assertEqual(listed['hello.txt'], ('f', 13))
        self.assertEqual(listed['name with blanks.txt'], ('f', 1000))
        self.assertEqual(listed['caf\u00e9.txt'], ('f', 11))
        self.assertEqual(listed['sub'][0], 'd')
        self.assertNotIn('back\\slash.txt', listed)
        self.assertFalse([n for n in listed if '/' in n or '\\' in n or n in ('.', '..')])
        with open(hello, 'rb') as f:
            self.assertEqual(f.read(), b'hello, world\n')
        self.assertEqual(peers.digest(back), peers.digest(upload))
        moved = os.path.join(files, 'newdir', 'moved.bin')
        self.assertEqual(peers.digest(moved), peers.digest(upload))
        log = result.stderr.decode(errors='replace')
        self.assertEqual('***Secure Channel***' in log, tls)
        if server.password:
            self.assertNotIn(server.password, log)
            self.assertIn('PASS\n****\n', log)

        listing = driver(*options, host, port, 'ls', remote + '/newdir').stdout
        self.assertEqual(entries(listing), {'moved.bin': ('f', os.path.getsize(upload))})
        driver(*options, host, port, 'rm', remote + '/newdir/moved.bin', '+', 'rm', remote + '/newdir')
        self.assertFalse(os.path.exists(os.path.join(files, 'newdir')))

    def test_pyftpdlib(self):
        for tls in (False, True):
            for active in (False, True):
                with self.subTest(tls=tls, active=active):
                    self.exercise(peers.Pyftpd, tls, active)

    def test_vsftpd(self):
        for tls in (False, True):
            for active in (False, True):
                with self.subTest(tls=tls, active=active):
                    self.exercise(peers.Vsftpd, tls, active)

    def test_pure_ftpd(self):
        for tls in (False, True):
            for active in (False, True):
                with self.subTest(tls=tls, active=active):
                    self.exercise(peers.PureFtpd, tls, active)


class Certificates(PeerCase):
    def test_wrong_host_name_is_refused(self):
        server = self.start(peers.Pyftpd, cert=self.certificates.wrong_name)
        result = driver(*server.credentials(), '--tls', 'required', 'localhost', str(server.port), 'ls', '/',
                        check=False)
        self.assertEqual(result.returncode, 1)
        self.assertIn(b'0x800b010f', result.stderr)
        self.assertIn(b'not issued to this host name', result.stderr)

    def test_untrusted_certificate_is_refused_unless_its_fingerprint_is_trusted(self):
        server = self.start(peers.Pyftpd, cert=self.certificates.untrusted)
        base = server.credentials() + ['--tls', 'required', '--secure-data']
        result = driver(*base, 'localhost', str(server.port), 'ls', '/', check=False)
        self.assertEqual(result.returncode, 1)
        self.assertIn(b'0x800b0109', result.stderr)
        self.assertIn(self.certificates.untrusted_fingerprint.upper().encode()[:8], result.stderr.replace(b':', b''))
        wrong = '00' * 32
        self.assertEqual(driver(*base, '--trust', wrong, 'localhost', str(server.port), 'ls', '/',
                                check=False).returncode, 1)
        trusted = driver(*base, '--trust', self.certificates.untrusted_fingerprint, 'localhost', str(server.port),
                         'ls', '/', '+', 'features')
        self.assertIn(b'secure=1', trusted.stdout)


class SecurityModes(PeerCase):
    def test_tls_if_offered_goes_on_in_the_clear_and_required_refuses(self):
        server = self.start(peers.Pyftpd)
        (open(os.path.join(server.files, 'a.txt'), 'wb')).close()
        result = driver(*server.credentials(), '--tls', 'auto', '--secure-data', '--log', '127.0.0.1',
                        str(server.port), 'ls', '/', '+', 'features')
        self.assertIn(b'secure=0', result.stdout)
        self.assertIn(b'a.txt', result.stdout)
        self.assertIn(b'PBSZ', result.stderr)
        self.assertIn(b'PROT\nC\n', result.stderr)
        refused = driver(*server.credentials(), '--tls', 'required', '127.0.0.1', str(server.port), 'ls', '/',
                         check=False)
        self.assertEqual(refused.returncode, 1)
        self.assertIn(b'38385', refused.stderr)

    def test_a_refused_login_never_shows_the_password(self):
        server = self.start(peers.Pyftpd)
        result = driver('--user', server.user, '--password', 'not the password 123', '--log', '127.0.0.1',
                        str(server.port), 'ls', '/', check=False)
        self.assertEqual(result.returncode, 1)
        self.assertIn(b'37111', result.stderr)
        self.assertNotIn(b'not the password 123', result.stderr)


class Fallbacks(PeerCase):
    def test_server_without_epsv_mlsd_and_utf8(self):
        server = self.start(peers.Pyftpd, plain_rfc959=True)
        with open(os.path.join(server.files, 'data.bin'), 'wb') as f:
            f.write(b'0123456789' * 1000)
        for active in (False, True):
            with self.subTest(active=active):
                copy = self.temp.join('copy%d.bin' % active)
                result = driver(*server.credentials(), '--log', *(['--active'] if active else []), '127.0.0.1',
                                str(server.port), 'features', '+', 'ls', '/', '+', 'get', '/data.bin',
                                windows_path(copy))
                features, listing = result.stdout.split(b'\n', 1)
                self.assertIn(b'mlsd=0 epsv=0 codepage=1', features)
                self.assertEqual(entries(listing), {'data.bin': ('f', 10000)})
                self.assertEqual(peers.digest(copy), peers.digest(os.path.join(server.files, 'data.bin')))
                log = result.stderr
                self.assertIn(b') LIST', log)
                self.assertNotIn(b'MLSD', log)
                self.assertNotIn(b'EPSV', log)
                self.assertIn(b') PORT' if active else b') PASV', log)

    def test_the_pasv_address_is_not_trusted(self):
        # The server names an address of another network; the data connection goes to the server.
        server = self.start(peers.Pyftpd, plain_rfc959=True, masquerade='10.66.77.88')
        result = driver(*server.credentials(), '--log', '127.0.0.1', str(server.port), 'ls', '/')
        self.assertIn(b"PASV named 10.66.77.88; using the server's address 127.0.0.1", result.stderr)

    def test_ipv6_uses_the_extended_commands(self):
        server = self.start(peers.Pyftpd, address='::1')
        with open(os.path.join(server.files, 'six.txt'), 'wb') as f:
            f.write(b'over IPv6\n')
        for active in (False, True):
            with self.subTest(active=active):
                copy = self.temp.join('six%d.txt' % active)
                result = driver(*server.credentials(), '--log', *(['--active'] if active else []), '::1',
                                str(server.port), 'get', '/six.txt', windows_path(copy))
                self.assertIn(b'EPRT\n|2|::1|' if active else b') EPSV', result.stderr)
                with open(copy, 'rb') as f:
                    self.assertEqual(f.read(), b'over IPv6\n')

    def test_server_with_them(self):
        server = self.start(peers.Pyftpd)
        result = driver(*server.credentials(), '--log', '127.0.0.1', str(server.port), 'features', '+', 'ls', '/')
        self.assertIn(b'mlsd=1 epsv=1 codepage=65001', result.stdout)
        self.assertIn(b') MLSD', result.stderr)


class EarlyClose(PeerCase):
    """A download closed before its end is aborted, and the connection stays in step."""

    def test_every_server(self):
        for kind, tls in ((peers.Pyftpd, False), (peers.Vsftpd, False), (peers.Vsftpd, True), (peers.PureFtpd, False),
                          (peers.PureFtpd, True)):
            with self.subTest(server=kind.name, tls=tls):
                server = self.start(kind, cert=self.certificates.localhost if tls else None)
                with open(os.path.join(server.files, 'big.bin'), 'wb') as f:
                    f.write(os.urandom(8 * 1024 * 1024))
                with open(os.path.join(server.files, 'after.txt'), 'wb') as f:
                    f.write(b'still in step\n')
                copy = self.temp.join('after-%s-%d.txt' % (kind.name, tls))
                options = server.credentials() + (['--tls', 'required', '--secure-data'] if tls else [])
                result = driver(*options, '--log', 'localhost' if tls else '127.0.0.1', str(server.port),
                                'head', server.remote_files + '/big.bin', '1000', '+',
                                'get', server.remote_files + '/after.txt', windows_path(copy))
                self.assertEqual(result.stdout.split()[0], b'1000')
                self.assertIn(b') ABOR', result.stderr)
                with open(copy, 'rb') as f:
                    self.assertEqual(f.read(), b'still in step\n')


class SizeAnswers(PeerCase):
    """SIZE only forecasts a download: the data connection's end ends the file."""

    def test_a_download_is_the_file_as_it_is_now_and_a_short_one_fails(self):
        mib = 1024 * 1024
        server = self.start(peers.Pyftpd, size_offsets={'grew.bin': -mib, 'cut.bin': mib})
        grew = os.urandom(3 * mib)
        with open(os.path.join(server.files, 'grew.bin'), 'wb') as f:
            f.write(grew)
        with open(os.path.join(server.files, 'cut.bin'), 'wb') as f:
            f.write(os.urandom(2 * mib))
        base = server.credentials() + ['127.0.0.1', str(server.port)]
        self.assertEqual(driver(*base, 'size', '/grew.bin').stdout.strip(), b'%d' % (2 * mib))

        local = self.temp.join('grew.bin')
        driver(*base, 'get', '/grew.bin', windows_path(local))
        self.assertEqual(os.path.getsize(local), len(grew))
        with open(local, 'rb') as f:
            self.assertTrue(f.read() == grew)

        local = self.temp.join('cut.bin')
        result = driver(*base, 'get', '/cut.bin', windows_path(local), check=False)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn(b'ended before the size the server announced', result.stderr)
        self.assertFalse(os.path.exists(local))


class LeadingBlanks(PeerCase):
    def test_a_name_that_begins_with_a_blank_is_listed_and_fetched_as_it_is(self):
        # vsftpd and pyftpdlib without MLSD answer LIST in the Unix layout; pure-ftpd answers MLSD.
        for kind, options in ((peers.Vsftpd, {}), (peers.Pyftpd, {'plain_rfc959': True}), (peers.PureFtpd, {})):
            with self.subTest(server=kind.name):
                server = self.start(kind, **options)
                with open(os.path.join(server.files, ' leading-space.txt'), 'wb') as f:
                    f.write(b'with the blank\n')
                with open(os.path.join(server.files, 'leading-space.txt'), 'wb') as f:
                    f.write(b'without\n')
                local = self.temp.join('fetched-%s.txt' % kind.name)
                result = driver(*server.credentials(), '--log', '127.0.0.1', str(server.port), 'ls',
                                server.remote_files or '/', '+', 'get', server.remote_files + '/ leading-space.txt',
                                windows_path(local))
                listed = entries(result.stdout)
                self.assertEqual(listed.get(' leading-space.txt'), ('f', 15), listed)
                self.assertEqual(listed.get('leading-space.txt'), ('f', 8), listed)
                self.assertIn(b') MLSD' if kind is peers.PureFtpd else b') LIST', result.stderr)
                with open(local, 'rb') as f:
                    self.assertEqual(f.read(), b'with the blank\n')


class Deletion(PeerCase):
    def test_a_file_that_cannot_be_deleted_reports_deles_answer(self):
        server = self.start(peers.Vsftpd)
        # The anonymous user may not write in ro/ (root's); full/ is a folder with something in it.
        os.makedirs(os.path.join(server.files, 'ro'))
        with open(os.path.join(server.files, 'ro', 'locked.txt'), 'wb') as f:
            f.write(b'stays\n')
        os.makedirs(os.path.join(server.files, 'full'))
        with open(os.path.join(server.files, 'full', 'inside.txt'), 'wb') as f:
            f.write(b'inside\n')
        os.makedirs(os.path.join(server.files, 'empty'))
        for folder in ('full', 'empty'):
            shutil.chown(os.path.join(server.files, folder), 'ftp', 'ftp')
        base = ['--log', '127.0.0.1', str(server.port), 'rm']
        for path, answer, removes_folder in (('/pub/ro/locked.txt', b'550 Delete operation failed', False),
                                             ('/pub/missing.txt', b'550 Delete operation failed', False),
                                             ('/pub/full', b'550 Remove directory operation failed', True)):
            with self.subTest(path=path):
                result = driver(*base, path, check=False)
                self.assertEqual(result.returncode, 1, result.stderr)
                error = result.stderr.decode(errors='replace').splitlines()[-1]
                self.assertIn('(5 / 0x00000005)', error)
                self.assertIn(answer.decode(), error)
                self.assertEqual(b') RMD' in result.stderr, removes_folder)
        self.assertTrue(os.path.exists(os.path.join(server.files, 'ro', 'locked.txt')))
        driver(*base, '/pub/empty')
        self.assertFalse(os.path.exists(os.path.join(server.files, 'empty')))


class BrokenServers(PeerCase):
    def test_a_server_killed_mid_download_gives_an_error(self):
        server = self.start(peers.Pyftpd, throttle=200000)
        with open(os.path.join(server.files, 'big.bin'), 'wb') as f:
            f.write(os.urandom(4 * 1024 * 1024))
        local = self.temp.join('big.bin')
        started = time.monotonic()
        process = subprocess.Popen([peers.WINE, peers.DRIVER, *server.credentials(), '--transfer-timeout', '5000',
                                    '--reply-timeout', '5000', '127.0.0.1', str(server.port), 'get', '/big.bin',
                                    windows_path(local)], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            time.sleep(2)
            self.assertIsNone(process.poll(), 'the download ended before the server was killed')
            server.stop()
            _, stderr = process.communicate(timeout=60)
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
        self.assertEqual(process.returncode, 1, stderr)
        self.assertIn(b'error:', stderr)
        self.assertLess(time.monotonic() - started, 40)
        self.assertFalse(os.path.exists(local))

    def test_a_server_that_never_answers_times_out(self):
        import socket
        with socket.socket() as listener:
            listener.bind(('127.0.0.1', 0))
            listener.listen(1)
            started = time.monotonic()
            result = driver('--reply-timeout', '1500', '127.0.0.1', str(listener.getsockname()[1]), 'ls', '/',
                            check=False, timeout=60)
        self.assertEqual(result.returncode, 1)
        self.assertIn(b'1460', result.stderr)
        self.assertLess(time.monotonic() - started, 30)


if __name__ == '__main__':
    peers.main()
