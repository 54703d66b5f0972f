"""The WebDAV client against Apache (mod_dav, mod_dav_fs, mod_dav_lock), nginx (DAV and dav-ext) and
lighttpd (mod_webdav): PROPFIND at depth 0 and 1, GET, PUT, MKCOL, DELETE, MOVE, LOCK and UNLOCK with
each server's authentication kinds, over HTTP and HTTPS with a certificate the test's own authority
issued. Beside the matrix: certificates that must be refused, wrong passwords, and, from a scripted
server, the faults no real server makes on demand (redirects, hangs, malformed answers, hostile names).
"""
import atexit
import base64
import http.server
import os
import pty
import random
import select
import socket
import socketserver
import subprocess
import threading
import time
import unittest

import davpeers as peers
from davpeers import driver, windows_path

CREDENTIALS = ['--user', peers.USER, '--password', peers.PASSWORD]
QUESTION = b'asks for the password over http, where it travels in clear text'


def entries(output):
    """name -> (kind, size, locked) of the driver's listing lines."""
    found = {}
    for line in output.decode('utf-8').splitlines():
        kind, size, _, locked, name = line.split('\t', 4)
        found[name] = (kind, int(size), int(locked))
    return found


def error_code(result):
    text = result.stderr.decode(errors='replace')
    lines = [line for line in text.splitlines() if line.startswith('error ')]
    assert lines, text
    return int(lines[-1].split()[1].rstrip(':'))


def driver_on_terminal(arguments, answer, timeout=60):
    """davdrv under Wine with a terminal as its standard input: `answer` is typed once the driver
    asks (its question ends in "[y/N]" on standard error). Returns the exit code, stdout and stderr."""
    master, slave = pty.openpty()
    process = subprocess.Popen([peers.WINE, peers.DRIVER] + arguments, stdin=slave, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE)
    os.close(slave)
    output = {process.stdout: b'', process.stderr: b''}
    try:
        deadline = time.monotonic() + timeout
        while process.poll() is None and time.monotonic() < deadline:
            for stream in select.select(list(output), [], [], 0.5)[0]:
                output[stream] += os.read(stream.fileno(), 4096)
            # Wine's console drops what was typed before it starts reading: the answer (a line ended by
            # Enter) is typed again until the driver goes on. Only one question is ever read.
            if b'[y/N]' in output[process.stderr]:
                os.write(master, answer + b'\r')
        stdout, stderr = process.communicate(timeout=10)
    finally:
        if process.poll() is None:
            process.kill()
            process.communicate()
        os.close(master)
    stdout, stderr = output[process.stdout] + stdout, output[process.stderr] + stderr
    return process.returncode, stdout.replace(b'\r\n', b'\n'), stderr.replace(b'\r\n', b'\n')


class PeerCase(unittest.TestCase):
    certificates = None

    @classmethod
    def setUpClass(cls):
        if PeerCase.certificates is None:
            folder = peers.TempDir()
            atexit.register(folder.remove)
            PeerCase.certificates = peers.Certificates(folder.path)

    def setUp(self):
        self.temp = peers.TempDir()
        self.addCleanup(self.temp.remove)

    def start(self, kind, cert=None):
        folder = self.temp.join('%s-%d' % (kind.name, random.randrange(1 << 30)))
        os.makedirs(folder)
        os.chmod(folder, 0o755)
        server = kind(folder, cert=cert).start()
        self.addCleanup(server.stop)
        return server


class Matrix(PeerCase):
    """Every server, each authentication kind it offers, plain and TLS."""

    def exercise(self, kind, tls):
        server = self.start(kind, cert=self.certificates.localhost if tls else None)
        for auth in server.auths:
            with self.subTest(server=kind.name, auth=auth, tls=tls):
                self.exercise_one(server, auth)

    def exercise_one(self, server, auth):
        url = server.url(auth)
        login = CREDENTIALS if auth != 'none' else []
        in_clear = auth == 'basic' and not server.cert
        if in_clear:
            login = login + ['--allow-clear-password']
        top = 'run %s \u00e4' % auth
        name = 'file a+b \u00e4%41.bin'
        local = self.temp.join('upload-%s.bin' % auth)
        payload = os.urandom(300000 + random.randrange(1000))
        with open(local, 'wb') as f:
            f.write(payload)
        copy = self.temp.join('download-%s.bin' % auth)

        # MKCOL, PUT (after its existence check), PROPFIND at depth 0 and 1, GET.
        result = driver(*login, url, 'mkdir', top, '+', 'put', windows_path(local), '%s/%s' % (top, name), '+',
                        'stat', '%s/%s' % (top, name), '+', 'ls', top, '+', 'get', '%s/%s' % (top, name),
                        windows_path(copy))
        # Only Basic over http puts the password in clear text, and the question comes once a session.
        self.assertEqual(result.stderr.count(QUESTION), 1 if in_clear else 0, result.stderr)
        lines = result.stdout.decode('utf-8').splitlines()
        self.assertEqual(lines[0], 'exists\tf\t%d\t%s' % (len(payload), lines[0].split('\t')[3]))
        listed = entries('\n'.join(lines[1:]).encode())
        self.assertEqual(listed, {name: ('f', len(payload), 0)})
        with open(os.path.join(server.files, top, name), 'rb') as f:
            self.assertEqual(f.read(), payload)
        with open(copy, 'rb') as f:
            self.assertEqual(f.read(), payload)

        # A second upload does not replace the file unasked.
        result = driver(*login, url, 'put', windows_path(local), '%s/%s' % (top, name), check=False)
        self.assertEqual(error_code(result), 80)

        # LOCK and UNLOCK in one session; while the lock holds, another client's upload is refused.
        result = driver(*login, '--lock-minutes', '3', url, 'lock', '%s/%s' % (top, name))
        self.assertTrue(result.stdout.startswith(b'token\t'), result.stdout)
        listed = entries(driver(*login, url, 'ls', top).stdout)
        self.assertEqual(listed[name][2], 1, 'the listing shows the exclusive lock')
        result = driver(*login, '--replace', url, 'put', windows_path(local), '%s/%s' % (top, name), check=False)
        self.assertEqual(error_code(result), 212)
        # The lock of this run is released through a fresh lock-and-unlock is not possible without its
        # token: take the file over by a client that locks and unlocks its own lock on another file.
        driver(*login, '--lock-minutes', '3', url, 'lock', '%s/other' % top, '+', 'unlock', check=False)

        # MOVE within the folder, without and with overwrite; DELETE of a file and a collection.
        driver(*login, url, 'mkdir', '%s/sub' % top, '+', 'put', windows_path(local), '%s/sub/x.bin' % top)
        driver(*login, url, 'mv', '%s/sub/x.bin' % top, 'y z.bin')
        self.assertTrue(os.path.exists(os.path.join(server.files, top, 'sub', 'y z.bin')))
        driver(*login, url, 'put', windows_path(local), '%s/sub/x.bin' % top)
        result = driver(*login, url, 'mv', '%s/sub/x.bin' % top, 'y z.bin', check=False)
        self.assertEqual(error_code(result), 412)
        driver(*login, '--replace', url, 'mv', '%s/sub/x.bin' % top, 'y z.bin')
        self.assertEqual(sorted(os.listdir(os.path.join(server.files, top, 'sub'))), ['y z.bin'])
        driver(*login, url, 'mvdir', '%s/sub' % top, 'renamed')
        driver(*login, url, 'rm', '%s/renamed/y z.bin' % top, '+', 'rmdir', '%s/renamed' % top)
        self.assertFalse(os.path.exists(os.path.join(server.files, top, 'renamed')))

    def test_apache(self):
        self.exercise(peers.Apache, False)

    def test_apache_tls(self):
        self.exercise(peers.Apache, True)

    def test_nginx(self):
        self.exercise(peers.Nginx, False)

    def test_nginx_tls(self):
        self.exercise(peers.Nginx, True)

    def test_lighttpd(self):
        self.exercise(peers.Lighttpd, False)

    def test_lighttpd_tls(self):
        self.exercise(peers.Lighttpd, True)


class Refusals(PeerCase):
    def test_untrusted_certificate_is_refused_unless_the_session_accepts_it(self):
        server = self.start(peers.Apache, cert=self.certificates.untrusted)
        result = driver(server.url(), 'ls', '/', check=False)
        self.assertEqual(error_code(result), 12045)
        for verb in (['lock', 'x'], ['mkdir', 'y']):
            result = driver('--lock-minutes', '3', server.url(), *verb, check=False)
            self.assertEqual(error_code(result), 12045, verb)
        self.assertEqual(os.listdir(server.files), [])
        driver('--accept-untrusted', server.url(), 'mkdir', 'accepted')
        self.assertEqual(os.listdir(server.files), ['accepted'])

    def test_wrong_name_or_dates_are_refused_even_when_untrusted_authorities_are_accepted(self):
        for kind, cert, expected in ((peers.Lighttpd, self.certificates.wrong_name, 12038),
                                     (peers.Apache, self.certificates.expired, 12037)):
            server = self.start(kind, cert=cert)
            for options in ([], ['--accept-untrusted']):
                result = driver(*options, server.url(), 'ls', '/', check=False)
                self.assertEqual(error_code(result), expected, (kind.name, options))

    def test_wrong_password_is_401_and_no_upload_replaces_a_file(self):
        server = self.start(peers.Apache)
        with open(os.path.join(server.files, 'keep.txt'), 'w') as f:
            f.write('original')
        peers.give_to_worker(server.files)
        local = self.temp.join('new.txt')
        with open(local, 'w') as f:
            f.write('replacement')
        for auth in ('basic', 'digest'):
            for login in (['--user', peers.USER, '--password', 'wrong', '--allow-clear-password'], []):
                result = driver(*login, server.url(auth), 'put', windows_path(local), 'keep.txt', check=False)
                self.assertEqual(error_code(result), 401, (auth, login))
        with open(os.path.join(server.files, 'keep.txt')) as f:
            self.assertEqual(f.read(), 'original')

    def test_credentials_in_the_url_go_through_authentication(self):
        server = self.start(peers.Apache)
        url = server.url('digest').replace('://', '://%s:%s@' % (peers.USER, peers.PASSWORD.replace(' ', '%20')
                                                                 .replace(':', '%3A')))
        driver(url, 'mkdir', 'from-url')
        self.assertEqual(os.listdir(server.files), ['from-url'])
        shown = driver(url, 'url', 'from-url').stdout.decode()
        self.assertEqual(shown.strip(), server.url('digest') + '/from-url')


class ClearTextPasswords(PeerCase):
    def test_basic_over_http_sends_the_password_only_with_consent(self):
        server = self.start(peers.Apache)
        local = self.temp.join('a.txt')
        with open(local, 'w') as f:
            f.write('data')
        result = driver(*CREDENTIALS, server.url('basic'), 'mkdir', 'refused', check=False)
        self.assertEqual(error_code(result), 12043)
        self.assertIn(b'the password was not sent', result.stderr)
        self.assertIn(b'no terminal to ask', result.stderr)
        self.assertEqual(os.listdir(server.files), [])
        self.assertEqual([auth for _, _, auth in server.requests()], ['-'])

        result = driver('--allow-clear-password', *CREDENTIALS, server.url('basic'), 'mkdir', 'allowed', '+', 'put',
                        windows_path(local), 'allowed/a.txt', '+', 'ls', 'allowed')
        self.assertEqual(result.stderr.count(QUESTION), 1)
        self.assertEqual(entries(result.stdout), {'a.txt': ('f', 4, 0)})
        self.assertEqual(os.listdir(server.files), ['allowed'])
        sent = [auth.split(' ')[0] for _, _, auth in server.requests()[1:]]
        self.assertEqual(sent[0], '-')  # the challenge is not known before the first answer
        self.assertEqual(set(sent[1:]), {'Basic'})


class Transfers(PeerCase):
    def test_verification_crc_matches_and_newer_files_overwrite_older_ones(self):
        import zlib
        server = self.start(peers.Apache)
        local = self.temp.join('data.bin')
        payload = os.urandom(1 << 20)
        with open(local, 'wb') as f:
            f.write(payload)
        expected = 'crc\t%08x' % zlib.crc32(payload)
        lines = driver('--verify', server.url(), 'put', windows_path(local), 'data.bin', '+', 'get', 'data.bin',
                       'NUL').stdout.decode().split()
        self.assertEqual(lines, expected.split() * 2)
        # The server's copy is older than the local file: with the option it is replaced unasked.
        stored = os.path.join(server.files, 'data.bin')
        os.utime(stored, (time.time() - 3600, time.time() - 3600))
        self.assertEqual(error_code(driver(server.url(), 'put', windows_path(local), 'data.bin', check=False)), 80)
        driver('--overwrite-older', server.url(), 'put', windows_path(local), 'data.bin')
        # Now the server's copy is the newer one: the option does not replace it.
        os.utime(local, (time.time() - 7200, time.time() - 7200))
        result = driver('--overwrite-older', server.url(), 'put', windows_path(local), 'data.bin', check=False)
        self.assertEqual(error_code(result), 80)


class ScriptedHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'

    def log_message(self, *arguments):
        pass

    def handle_one_request(self):
        try:
            super().handle_one_request()
        except (ConnectionError, TimeoutError):
            self.close_connection = True

    def __getattr__(self, name):
        if name.startswith('do_'):
            return self.answer
        raise AttributeError(name)

    def answer(self):
        length = int(self.headers.get('Content-Length') or 0)
        body = self.rfile.read(length) if length else b''
        self.server.seen.append((self.command, self.path, dict(self.headers), body))
        script = self.server.script.get((self.command, self.path))
        if callable(script):
            script = script(self.headers)
        if script is None:
            script = (404, {}, b'')
        if script == 'hang':
            time.sleep(self.server.hang_seconds)
            self.close_connection = True
            return
        status, headers, content = script
        self.send_response(status)
        for key, value in headers.items():
            self.send_header(key, value)
        self.send_header('Content-Length', str(len(content)))
        self.end_headers()
        self.wfile.write(content)


class ScriptedServer(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True

    def __init__(self):
        super().__init__(('127.0.0.1', 0), ScriptedHandler)
        self.script = {}
        self.seen = []
        self.hang_seconds = 8
        self.thread = threading.Thread(target=self.serve_forever, daemon=True)
        self.thread.start()

    def url(self, path='/dav', credentials=''):
        return 'http://%slocalhost:%d%s' % (credentials, self.server_address[1], path)

    def close(self):
        self.shutdown()
        self.server_close()


def multistatus(*hrefs):
    parts = ['<?xml version="1.0"?><D:multistatus xmlns:D="DAV:">']
    for href in hrefs:
        parts.append('<D:response><D:href>%s</D:href><D:propstat><D:prop><D:getcontentlength>1'
                     '</D:getcontentlength></D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat>'
                     '</D:response>' % href)
    parts.append('</D:multistatus>')
    return ''.join(parts).encode()


class Faults(unittest.TestCase):
    def setUp(self):
        self.server = ScriptedServer()
        self.addCleanup(self.server.close)
        self.temp = peers.TempDir()
        self.addCleanup(self.temp.remove)

    def test_mkcol_answered_with_a_redirect_means_the_folder_exists_and_is_not_followed(self):
        self.server.script[('MKCOL', '/dav/docs/')] = (301, {'Location': 'http://localhost:1/dav/docs/'}, b'')
        result = driver(self.server.url(), 'mkdir', 'docs', check=False)
        self.assertEqual(error_code(result), 80)
        self.assertEqual([(m, p) for m, p, _, _ in self.server.seen], [('MKCOL', '/dav/docs/')])

    def test_delete_answered_with_a_redirect_is_sent_again_as_a_collection(self):
        self.server.script[('DELETE', '/dav/docs')] = (301, {'Location': '/dav/docs/'}, b'')
        self.server.script[('DELETE', '/dav/docs/')] = (204, {}, b'')
        driver(self.server.url(), 'rm', 'docs')
        self.assertEqual([(m, p) for m, p, _, _ in self.server.seen], [('DELETE', '/dav/docs'), ('DELETE', '/dav/docs/')])

    def test_failed_existence_check_stops_the_upload(self):
        local = self.temp.join('a.txt')
        with open(local, 'w') as f:
            f.write('data')
        for status in (500, 503, 403):
            self.server.seen.clear()
            self.server.script[('PROPFIND', '/dav/a.txt')] = (status, {}, b'')
            result = driver(self.server.url(), 'put', windows_path(local), 'a.txt', check=False)
            self.assertEqual(error_code(result), status)
            self.assertNotIn('PUT', [m for m, _, _, _ in self.server.seen])
        # Only a 404 lets it go on.
        self.server.script[('PROPFIND', '/dav/a.txt')] = (404, {}, b'')
        self.server.script[('PUT', '/dav/a.txt')] = (201, {}, b'')
        driver(self.server.url(), 'put', windows_path(local), 'a.txt')
        self.assertEqual(self.server.seen[-1][3], b'data')

    def test_hanging_call_is_abandoned_after_the_time_out(self):
        # A server that takes the request and never answers: WinInet's receive time-out (12030) or the
        # guard (12002), whichever comes first, ends the call.
        self.server.script[('PROPFIND', '/dav/')] = 'hang'
        start = time.monotonic()
        result = driver('--timeout', '2000', self.server.url(), 'ls', '/', check=False, timeout=60)
        took = time.monotonic() - start
        self.assertIn(error_code(result), (12002, 12030))
        self.assertLess(took, 7.0)

    def test_hanging_tls_handshake_is_abandoned_after_the_time_out(self):
        silent = socket.socket()
        silent.bind(('127.0.0.1', 0))
        silent.listen(4)
        self.addCleanup(silent.close)
        start = time.monotonic()
        result = driver('--timeout', '2000', 'https://localhost:%d/dav' % silent.getsockname()[1], 'ls', '/',
                        check=False, timeout=60)
        took = time.monotonic() - start
        self.assertIn(error_code(result), (12002, 12030))
        self.assertLess(took, 7.0)

    def test_malformed_answer_is_1629_and_empty_answer_30(self):
        self.server.script[('PROPFIND', '/dav/')] = (207, {'Content-Type': 'text/xml'}, b'<D:multistatus xmlns:D="DAV:"><D:resp')
        self.assertEqual(error_code(driver(self.server.url(), 'ls', '/', check=False)), 1629)
        self.server.script[('PROPFIND', '/dav/')] = (207, {'Content-Type': 'text/xml'}, b'')
        self.assertEqual(error_code(driver(self.server.url(), 'ls', '/', check=False)), 30)

    def test_hostile_names_in_an_answer_are_not_listed(self):
        self.server.script[('PROPFIND', '/dav/')] = (207, {}, multistatus(
            '/dav/', '/dav/good.txt', '/dav/..', '/dav/./', '/dav/a%5Cb', '/dav/nul%00x', '/dav/bad%zz',
            '/dav/ctl%01x', '/dav/sub/', 'http://other.example/dav/abs.txt', '/dav/%C3%A4.txt', '/dav/bad%FF.txt'))
        listed = entries(driver(self.server.url(), 'ls', '/').stdout)
        self.assertEqual(sorted(listed), ['abs.txt', 'good.txt', 'sub', '\u00e4.txt'])

    def test_escaping_keeps_names_out_of_the_request_line(self):
        self.server.script[('DELETE', '/dav/a%20b%3Fc%23d%0D%0AX%3A%20y%25')] = (204, {}, b'')
        driver(self.server.url(), 'rm', 'a b?c#d\r\nX: y%')
        self.assertEqual(self.server.seen[0][1], '/dav/a%20b%3Fc%23d%0D%0AX%3A%20y%25')

    def test_credentials_never_appear_in_destinations_or_shown_urls(self):
        self.server.script[('MOVE', '/dav/a.txt')] = (401, {'WWW-Authenticate': 'Basic realm="r"'}, b'')
        url = self.server.url(credentials='carol:secret@')
        driver('--allow-clear-password', url, 'mv', 'a.txt', 'b.txt', check=False)
        moves = [headers for method, _, headers, _ in self.server.seen if method == 'MOVE']
        self.assertEqual(len(moves), 2, 'sent again with the answer to the challenge')
        for headers in moves:
            self.assertEqual(headers['Destination'], self.server.url('/dav/b.txt'))
            self.assertEqual(headers.get('Overwrite'), 'F')
        self.assertNotIn('Authorization', moves[0])
        self.assertEqual(moves[1]['Authorization'], 'Basic Y2Fyb2w6c2VjcmV0')
        shown = driver(url, 'url', 'x/y z').stdout.decode().strip()
        self.assertEqual(shown, self.server.url('/dav/x/y%20z'))

    def test_basic_over_http_waits_for_consent_and_digest_does_not(self):
        def protected(scheme, challenge, answer):
            return lambda headers: answer if (headers.get('Authorization') or '').startswith(scheme) else \
                (401, {'WWW-Authenticate': challenge}, b'')
        listing = (207, {}, multistatus('/dav/', '/dav/a.txt'))
        basic = 'Basic ' + base64.b64encode(b'carol:secret').decode()
        self.server.script[('PROPFIND', '/dav/')] = protected(basic, 'Basic realm="files"', listing)
        self.server.script[('MKCOL', '/dav/new/')] = protected(basic, 'Basic realm="files"', (201, {}, b''))
        login = ['--user', 'carol', '--password', 'secret', self.server.url()]

        result = driver(*login, 'ls', '/', '+', 'mkdir', 'new', check=False)
        self.assertEqual(error_code(result), 12043)
        self.assertIn(b'the password was not sent', result.stderr)
        self.assertEqual(result.stderr.count(QUESTION), 1)
        self.assertEqual([(m, 'Authorization' in h) for m, _, h, _ in self.server.seen], [('PROPFIND', False)])

        self.server.seen.clear()
        result = driver('--allow-clear-password', *login, 'ls', '/', '+', 'mkdir', 'new', '+', 'ls', '/')
        self.assertEqual(result.stderr.count(QUESTION), 1)
        self.assertEqual(result.stdout.count(b'a.txt'), 2)
        self.assertEqual([(m, h.get('Authorization')) for m, _, h, _ in self.server.seen],
                         [('PROPFIND', None), ('PROPFIND', basic), ('MKCOL', basic), ('PROPFIND', basic)])

        # Digest shows no password: no question, and no Basic header ever.
        self.server.seen.clear()
        self.server.script[('PROPFIND', '/dav/')] = protected(
            'Digest ', 'Digest realm="files", nonce="n0nce", qop="auth"', listing)
        result = driver(*login, 'ls', '/')
        self.assertNotIn(QUESTION, result.stderr)
        self.assertIn(b'a.txt', result.stdout)
        self.assertEqual([h.get('Authorization', '')[:7] for _, _, h, _ in self.server.seen], ['', 'Digest '])

    def test_the_question_on_a_terminal_is_asked_once_and_its_answer_holds(self):
        basic = 'Basic ' + base64.b64encode(b'carol:secret').decode()
        self.server.script[('PROPFIND', '/dav/')] = lambda headers: (
            (207, {}, multistatus('/dav/', '/dav/a.txt')) if headers.get('Authorization') == basic
            else (401, {'WWW-Authenticate': 'Basic realm="files"'}, b''))
        for answer, listed in ((b'y', True), (b'n', False)):
            with self.subTest(answer=answer):
                self.server.seen.clear()
                code, stdout, stderr = driver_on_terminal(
                    ['--user', 'carol', '--password', 'secret', self.server.url(), 'ls', '/', '+', 'ls', '/'], answer)
                self.assertEqual(stderr.count(b'[y/N]'), 1, stderr)
                self.assertEqual(stdout.count(b'a.txt'), 2 if listed else 0)
                self.assertEqual(code, 0 if listed else 1, stderr)
                sent = [h.get('Authorization') for _, _, h, _ in self.server.seen]
                self.assertEqual(sent, [None, basic, basic] if listed else [None])

    def test_lock_answer_without_a_token_is_refused(self):
        self.server.script[('LOCK', '/dav/a.txt')] = (200, {}, b'<D:prop xmlns:D="DAV:"><D:lockdiscovery/></D:prop>')
        result = driver('--lock-minutes', '10', self.server.url(), 'lock', 'a.txt', check=False)
        self.assertEqual(error_code(result), 5)
        lock = [(h, b) for m, _, h, b in self.server.seen if m == 'LOCK'][0]
        self.assertEqual(lock[0]['Timeout'], 'Second-600')
        self.assertTrue(lock[1].endswith(b'</D:lockinfo>\r\n'), 'no NUL after the document')


if __name__ == '__main__':
    peers.main()
