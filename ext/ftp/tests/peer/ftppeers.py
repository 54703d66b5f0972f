"""The FTP peer tests' fixtures: certificates, the three servers on loopback, and the driver under Wine.

Every server listens on 127.0.0.1 with ports chosen at run time, runs in its own process group, and is
stopped by its process id. Certificates are made by openssl: a test authority kept in the build
folder (added once to the Wine prefix's trusted roots), and per run a server certificate for
localhost, one for another name, and a self-signed one that nothing trusts.
"""
import hashlib
import os
import random
import shutil
import signal
import socket
import subprocess
import tempfile
import time

WINE = '/usr/lib/wine/wine64'
PYTHON = '/usr/bin/python3'
HERE = os.path.dirname(os.path.abspath(__file__))
PURE_FTPD = os.path.join(HERE, 'pure-ftpd', 'usr', 'sbin', 'pure-ftpd')
PURE_PW = os.path.join(HERE, 'pure-ftpd', 'usr', 'bin', 'pure-pw')
DRIVER = None  # set by main()
WORK = None


def windows_path(path):
    return 'Z:' + os.path.abspath(path).replace('/', '\\')


def run(command, check=True, timeout=120, env=None, input=None):
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout, env=env,
                            input=input)
    if check and result.returncode != 0:
        raise AssertionError('%s failed (%d):\n%s\n%s' % (' '.join(command), result.returncode,
                                                          result.stdout.decode(errors='replace'),
                                                          result.stderr.decode(errors='replace')))
    return result


def driver(*arguments, check=True, timeout=120):
    """ftpdrv under Wine."""
    result = run([WINE, DRIVER] + list(arguments), check=check, timeout=timeout)
    # The driver's standard streams are in text mode: line ends come as CR LF.
    result.stdout = result.stdout.replace(b'\r\n', b'\n')
    result.stderr = result.stderr.replace(b'\r\n', b'\n')
    return result


def digest(path):
    with open(path, 'rb') as f:
        return hashlib.sha256(f.read()).hexdigest()


def free_port():
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


def passive_range(count=40):
    base = random.randrange(30000, 60000 - count)
    return base, base + count - 1


def wait_for_greeting(port, process, seconds=10, log=None, address='127.0.0.1'):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if process.poll() is not None:
            text = ''
            if log and os.path.exists(log):
                with open(log, errors='replace') as f:
                    text = f.read()[-2000:]
            raise AssertionError('the server ended at start (%d): %s' % (process.returncode, text))
        try:
            with socket.create_connection((address, port), timeout=2) as s:
                if s.recv(100).startswith(b'220'):
                    return
        except OSError:
            time.sleep(0.1)
    raise AssertionError('no greeting on port %d' % port)


class Certificates:
    """The authority (once per build folder) and this run's server certificates."""

    def __init__(self, folder):
        self.folder = folder
        authority = os.path.join(WORK, 'ftp-peer-authority')
        os.makedirs(authority, exist_ok=True)
        self.ca_key = os.path.join(authority, 'ca.key')
        self.ca_pem = os.path.join(authority, 'ca.pem')
        self.ca_der = os.path.join(authority, 'ca.der')
        if not os.path.exists(self.ca_der):
            run(['openssl', 'req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-keyout', self.ca_key, '-out',
                 self.ca_pem, '-days', '3650', '-subj', '/CN=FTP peer test authority', '-addext',
                 'basicConstraints=critical,CA:TRUE', '-addext', 'keyUsage=critical,keyCertSign,cRLSign'])
            run(['openssl', 'x509', '-in', self.ca_pem, '-outform', 'der', '-out', self.ca_der + '.new'])
            os.replace(self.ca_der + '.new', self.ca_der)
        driver('trust-root', windows_path(self.ca_der))
        self.localhost = self._issue('localhost', 'DNS:localhost')
        self.wrong_name = self._issue('wrong', 'DNS:wrong.example')
        self.untrusted = self._self_signed()

    def _issue(self, name, alt_names):
        key = os.path.join(self.folder, name + '.key')
        request = os.path.join(self.folder, name + '.csr')
        cert = os.path.join(self.folder, name + '.pem')
        extensions = os.path.join(self.folder, name + '.ext')
        with open(extensions, 'w') as f:
            f.write('subjectAltName=%s\nextendedKeyUsage=serverAuth\nbasicConstraints=CA:FALSE\n' % alt_names)
        run(['openssl', 'req', '-newkey', 'rsa:2048', '-nodes', '-keyout', key, '-out', request,
             '-subj', '/CN=' + alt_names.split(':', 1)[1]])
        run(['openssl', 'x509', '-req', '-in', request, '-CA', self.ca_pem, '-CAkey', self.ca_key,
             '-CAcreateserial', '-out', cert, '-days', '30', '-extfile', extensions])
        return cert, key

    def _self_signed(self):
        key = os.path.join(self.folder, 'self.key')
        cert = os.path.join(self.folder, 'self.pem')
        run(['openssl', 'req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-keyout', key, '-out', cert, '-days', '30',
             '-subj', '/CN=localhost', '-addext', 'subjectAltName=DNS:localhost', '-addext',
             'extendedKeyUsage=serverAuth'])
        der = run(['openssl', 'x509', '-in', cert, '-outform', 'der']).stdout
        self.untrusted_fingerprint = hashlib.sha256(der).hexdigest()
        return cert, key


class Server:
    """A server process with a folder of its own; files live under `files` (a folder of the server)."""
    name = ''
    user = ''
    password = ''
    remote_files = ''  # the remote path of `files`

    def __init__(self, folder):
        self.folder = folder
        self.process = None
        self.port = None
        self.log_path = os.path.join(folder, 'server.log')

    def stop(self):
        if self.process and self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait(timeout=10)
        if self.process:
            self.process.stdout.close()
        self.process = None

    def _spawn(self, command):
        self.log = open(self.log_path, 'ab')
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=self.log, start_new_session=True)
        self.log.close()

    def credentials(self):
        return ['--user', self.user, '--password', self.password] if self.user else []


class Pyftpd(Server):
    name = 'pyftpdlib'
    user = 'alice'
    password = 'secret word'

    def __init__(self, folder, cert=None, plain_rfc959=False, throttle=0, masquerade=None, address='127.0.0.1',
                 size_offsets=None):
        super().__init__(folder)
        self.files = os.path.join(folder, 'root')
        os.makedirs(self.files)
        command = [PYTHON, os.path.join(HERE, 'pyftpd_server.py'), '--root', self.files, '--user', self.user,
                   '--password', self.password]
        if cert:
            command += ['--cert', cert[0], '--key', cert[1]]
        if plain_rfc959:
            command.append('--plain-rfc959')
        if throttle:
            command += ['--throttle', str(throttle)]
        if masquerade:
            command += ['--masquerade', masquerade]
        for name, offset in (size_offsets or {}).items():
            command += ['--size-offset', '%s=%d' % (name, offset)]
        command += ['--address', address]
        self._spawn(command)
        self.port = int(self.process.stdout.readline())
        wait_for_greeting(self.port, self.process, log=self.log_path, address=address)


class Vsftpd(Server):
    """Anonymous with writes in pub/ (vsftpd wants a root it cannot write); require_ssl_reuse as shipped."""
    name = 'vsftpd'
    remote_files = '/pub'

    def __init__(self, folder, cert=None):
        super().__init__(folder)
        root = os.path.join(folder, 'anon')
        self.files = os.path.join(root, 'pub')
        os.makedirs(self.files)
        os.chmod(root, 0o755)
        shutil.chown(self.files, 'ftp', 'ftp')
        for attempt in range(3):
            self.port = free_port()
            low, high = passive_range()
            config = os.path.join(folder, 'vsftpd.conf')
            with open(config, 'w') as f:
                f.write('\n'.join([
                    'listen=YES', 'listen_ipv6=NO', 'listen_address=127.0.0.1', 'listen_port=%d' % self.port,
                    'background=NO', 'anonymous_enable=YES', 'local_enable=NO', 'write_enable=YES',
                    'anon_upload_enable=YES', 'anon_mkdir_write_enable=YES', 'anon_other_write_enable=YES',
                    'anon_umask=022', 'anon_root=%s' % root, 'no_anon_password=YES', 'seccomp_sandbox=NO',
                    'isolate_network=NO', 'isolate=NO', 'pasv_enable=YES', 'pasv_address=127.0.0.1',
                    'pasv_min_port=%d' % low, 'pasv_max_port=%d' % high, 'port_enable=YES',
                    'connect_from_port_20=NO', 'xferlog_enable=NO', 'vsftpd_log_file=%s' % self.log_path,
                    'dirmessage_enable=NO', 'use_localtime=NO', 'ftp_username=ftp', 'utf8_filesystem=YES',
                ] + ([
                    'ssl_enable=YES', 'allow_anon_ssl=YES', 'ssl_ciphers=HIGH', 'rsa_cert_file=%s' % cert[0],
                    'rsa_private_key_file=%s' % cert[1], 'force_anon_logins_ssl=NO', 'force_anon_data_ssl=NO',
                ] if cert else ['ssl_enable=NO']) + ['']))
            self._spawn(['/usr/sbin/vsftpd', config])
            try:
                wait_for_greeting(self.port, self.process, log=self.log_path)
                return
            except AssertionError:
                self.stop()
                if attempt == 2:
                    raise


class PureFtpd(Server):
    """A virtual user in a PureDB; TLS optional (-Y 1) so one server serves both kinds of login."""
    name = 'pure-ftpd'
    user = 'bob'
    password = 'pure secret'

    def __init__(self, folder, cert=None):
        super().__init__(folder)
        self.files = os.path.join(folder, 'home')
        os.makedirs(self.files)
        shutil.chown(self.files, 'ftp', 'ftp')
        passwd = os.path.join(folder, 'pureftpd.passwd')
        database = os.path.join(folder, 'pureftpd.pdb')
        run([PURE_PW, 'useradd', self.user, '-u', 'ftp', '-g', 'ftp', '-d', self.files, '-f', passwd, '-m',
             '-F', database], input=('%s\n%s\n' % (self.password, self.password)).encode())
        for attempt in range(3):
            self.port = free_port()
            low, high = passive_range()
            command = [PURE_FTPD, '-S', '127.0.0.1,%d' % self.port, '-l', 'puredb:' + database, '-E', '-A', '-H',
                       '-p', '%d:%d' % (low, high), '-P', '127.0.0.1', '-O', 'clf:' + self.log_path]
            if cert:
                combined = os.path.join(folder, 'pure-ftpd.pem')
                with open(combined, 'w') as out:
                    for part in (cert[1], cert[0]):
                        with open(part) as f:
                            out.write(f.read())
                command += ['-Y', '1', '-2', combined]
            self._spawn(command)
            try:
                wait_for_greeting(self.port, self.process, log=self.log_path)
                return
            except AssertionError:
                self.stop()
                if attempt == 2:
                    raise


class TempDir:
    def __init__(self):
        self.path = tempfile.mkdtemp(prefix='ftppeer-')
        os.chmod(self.path, 0o755)

    def join(self, *parts):
        return os.path.join(self.path, *parts)

    def remove(self):
        shutil.rmtree(self.path, ignore_errors=True)


def main():
    import argparse
    import sys
    import unittest
    global DRIVER, WORK
    parser = argparse.ArgumentParser()
    parser.add_argument('--driver', required=True)
    parser.add_argument('--work', required=True)
    arguments, rest = parser.parse_known_args()
    DRIVER = arguments.driver
    WORK = arguments.work
    unittest.main(module='__main__', argv=[sys.argv[0]] + rest, verbosity=2)
