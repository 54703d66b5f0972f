"""The WebDAV peer tests' fixtures: certificates, Apache, nginx and lighttpd on loopback, a scripted
server for faults, and the driver under Wine.

Every server runs from a configuration written into a temporary folder, listens on 127.0.0.1 with a
port chosen at run time, runs in its own process group and is stopped by its process id. No system
service or system configuration is touched. Run as root, the servers' workers run as www-data (Apache
refuses root workers), so their folders belong to www-data.
"""
import hashlib
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import time

WINE = '/usr/lib/wine/wine64'
HERE = os.path.dirname(os.path.abspath(__file__))
DRIVER = None  # set by main()
WORK = None
AS_ROOT = os.geteuid() == 0
WORKER_USER = 'www-data'

USER = 'carol'
PASSWORD = 'pw 123:x'  # a blank and a colon: both must survive the authentication headers
REALM = 'dav'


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


def driver(*arguments, check=True, timeout=120, env=None):
    """davdrv under Wine."""
    environment = dict(os.environ)
    if env:
        environment.update(env)
    result = run([WINE, DRIVER] + list(arguments), check=check, timeout=timeout, env=environment)
    result.stdout = result.stdout.replace(b'\r\n', b'\n')
    result.stderr = result.stderr.replace(b'\r\n', b'\n')
    return result


def digest(path):
    h = hashlib.sha256()
    with open(path, 'rb') as f:
        for block in iter(lambda: f.read(1 << 20), b''):
            h.update(block)
    return h.hexdigest()


def free_port():
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


def give_to_worker(path):
    if not AS_ROOT:
        return
    for folder, dirs, files in os.walk(path):
        shutil.chown(folder, WORKER_USER, WORKER_USER)
        for name in files:
            shutil.chown(os.path.join(folder, name), WORKER_USER, WORKER_USER)


def wait_for_port(port, process, log, seconds=15):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if process.poll() is not None:
            text = ''
            if log and os.path.exists(log):
                with open(log, errors='replace') as f:
                    text = f.read()[-3000:]
            raise AssertionError('the server ended at start (%d): %s' % (process.returncode, text))
        try:
            with socket.create_connection(('127.0.0.1', port), timeout=1):
                return
        except OSError:
            time.sleep(0.05)
    raise AssertionError('nothing listens on port %d' % port)


class Certificates:
    """The authority (once per build folder, trusted in the Wine prefix) and this run's certificates."""

    def __init__(self, folder):
        self.folder = folder
        authority = os.path.join(WORK, 'webdav-peer-authority')
        os.makedirs(authority, exist_ok=True)
        self.ca_key = os.path.join(authority, 'ca.key')
        self.ca_pem = os.path.join(authority, 'ca.pem')
        self.ca_der = os.path.join(authority, 'ca.der')
        if not os.path.exists(self.ca_der):
            run(['openssl', 'req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-keyout', self.ca_key, '-out',
                 self.ca_pem, '-days', '3650', '-subj', '/CN=WebDAV peer test authority', '-addext',
                 'basicConstraints=critical,CA:TRUE', '-addext', 'keyUsage=critical,keyCertSign,cRLSign'])
            run(['openssl', 'x509', '-in', self.ca_pem, '-outform', 'der', '-out', self.ca_der + '.new'])
            os.replace(self.ca_der + '.new', self.ca_der)
        # The one act of trust: the test's own authority goes into the prefix's trusted roots.
        driver('trust-root', windows_path(self.ca_der))
        self.localhost = self._issue('localhost', 'DNS:localhost')
        self.wrong_name = self._issue('wrong', 'DNS:wrong.example')
        self.expired = self._issue('expired', 'DNS:localhost', days=-1)  # not after is before not before
        self.untrusted = self._self_signed()

    def _issue(self, name, alt_names, days=30):
        key = os.path.join(self.folder, name + '.key')
        request = os.path.join(self.folder, name + '.csr')
        cert = os.path.join(self.folder, name + '.pem')
        extensions = os.path.join(self.folder, name + '.ext')
        with open(extensions, 'w') as f:
            f.write('subjectAltName=%s\nextendedKeyUsage=serverAuth\nbasicConstraints=CA:FALSE\n' % alt_names)
        run(['openssl', 'req', '-newkey', 'rsa:2048', '-nodes', '-keyout', key, '-out', request,
             '-subj', '/CN=' + alt_names.split(':', 1)[1]])
        run(['openssl', 'x509', '-req', '-in', request, '-CA', self.ca_pem, '-CAkey', self.ca_key,
             '-CAcreateserial', '-out', cert, '-days', str(days), '-extfile', extensions])
        os.chmod(key, 0o644)
        return cert, key

    def _self_signed(self):
        key = os.path.join(self.folder, 'self.key')
        cert = os.path.join(self.folder, 'self.pem')
        run(['openssl', 'req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-keyout', key, '-out', cert, '-days', '30',
             '-subj', '/CN=localhost', '-addext', 'subjectAltName=DNS:localhost', '-addext',
             'extendedKeyUsage=serverAuth'])
        os.chmod(key, 0o644)
        return cert, key


class Server:
    """A server with a folder of its own; `files` is the folder it serves, at `prefix` of its URLs.
    `auths` lists the authentication kinds it offers: a URL path prefix for each."""
    name = ''
    auths = {}

    def __init__(self, folder, cert=None):
        self.folder = folder
        self.cert = cert
        self.process = None
        self.port = None
        self.log_path = os.path.join(folder, 'server.log')
        self.files = os.path.join(folder, 'files')
        os.makedirs(self.files)

    def url(self, auth='none', host='localhost'):
        scheme = 'https' if self.cert else 'http'
        return '%s://%s:%d%s' % (scheme, host, self.port, self.auths[auth])

    def stop(self):
        if self.process and self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGTERM)
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait(timeout=10)
        self.process = None

    def start(self):
        for attempt in range(3):
            self.port = free_port()
            command = self.configure()
            give_to_worker(self.files)
            log = open(self.log_path, 'ab')
            self.process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                            start_new_session=True, cwd=self.folder)
            log.close()
            try:
                wait_for_port(self.port, self.process, self.log_path)
                return self
            except AssertionError:
                self.stop()
                if attempt == 2:
                    raise


def write(path, text):
    with open(path, 'w') as f:
        f.write(text)


class Apache(Server):
    """mod_dav with mod_dav_fs and mod_dav_lock; /dav open, /basic with Basic, /digest with Digest.
    access.log has a line per request: method, path and the Authorization header ("-" when none)."""
    name = 'apache'
    auths = {'none': '/dav', 'basic': '/basic', 'digest': '/digest'}

    @property
    def access_log_path(self):
        return os.path.join(self.folder, 'access.log')

    def requests(self):
        """(method, path, Authorization or '-') of every request so far."""
        if not os.path.exists(self.access_log_path):
            return []
        found = []
        with open(self.access_log_path, errors='replace') as f:
            for line in f:
                head, _, authorization = line.rstrip('\n').partition(' auth=')
                method, _, path = head.partition(' ')
                found.append((method, path, authorization))
        return found

    def configure(self):
        passwd = os.path.join(self.folder, 'htpasswd')
        run(['htpasswd', '-b', '-c', passwd, USER, PASSWORD])
        htdigest = os.path.join(self.folder, 'htdigest')
        ha1 = hashlib.md5(('%s:%s:%s' % (USER, REALM, PASSWORD)).encode()).hexdigest()
        write(htdigest, '%s:%s:%s\n' % (USER, REALM, ha1))
        run_dir = os.path.join(self.folder, 'run')
        lock_dir = os.path.join(self.folder, 'lock')
        for path in (run_dir, lock_dir):
            os.makedirs(path, exist_ok=True)
            give_to_worker(path)
        modules = ['mpm_event', 'authz_core', 'authz_user', 'authn_core', 'authn_file', 'auth_basic', 'auth_digest',
                   'alias', 'mime', 'dav', 'dav_fs', 'dav_lock']
        if self.cert:
            modules += ['ssl', 'socache_shmcb']
        lines = ['ServerRoot /usr/lib/apache2', 'ServerName localhost', 'Listen 127.0.0.1:%d' % self.port,
                 'PidFile %s/apache.pid' % run_dir, 'DefaultRuntimeDir %s' % run_dir, 'Mutex file:%s default' % run_dir,
                 'ErrorLog %s' % self.log_path, 'LogLevel warn', 'TypesConfig /etc/mime.types',
                 'StartServers 1', 'ThreadsPerChild 16', 'MaxRequestWorkers 64', 'MinSpareThreads 1', 'MaxSpareThreads 64', 'KeepAliveTimeout 60',
                 'DAVLockDB %s/DavLock' % lock_dir, 'Timeout 60',
                 # Which requests came with which credentials: the scheme of each Authorization header.
                 'LogFormat "%m %U auth=%{Authorization}i" credentials',
                 'CustomLog %s credentials' % self.access_log_path]
        lines += ['LoadModule %s_module modules/mod_%s.so' % (m, m) for m in modules]
        if AS_ROOT:
            lines += ['User %s' % WORKER_USER, 'Group %s' % WORKER_USER]
        if self.cert:
            lines += ['SSLEngine on', 'SSLCertificateFile %s' % self.cert[0], 'SSLCertificateKeyFile %s' % self.cert[1],
                      'SSLSessionCache shmcb:%s/ssl_scache(512000)' % run_dir]
        for auth, prefix in self.auths.items():
            lines += ['Alias %s %s' % (prefix, self.files), '<Location %s>' % prefix, '  Dav On']
            if auth == 'basic':
                lines += ['  AuthType Basic', '  AuthName "%s"' % REALM, '  AuthBasicProvider file',
                          '  AuthUserFile %s' % passwd, '  Require valid-user']
            elif auth == 'digest':
                lines += ['  AuthType Digest', '  AuthName "%s"' % REALM, '  AuthDigestProvider file',
                          '  AuthUserFile %s' % htdigest, '  Require valid-user']
            else:
                lines += ['  Require all granted']
            lines += ['</Location>']
        lines += ['<Directory %s>' % self.files, '  Require all granted', '  AllowOverride None', '</Directory>']
        config = os.path.join(self.folder, 'apache.conf')
        write(config, '\n'.join(lines) + '\n')
        return ['/usr/sbin/apache2', '-f', config, '-DFOREGROUND']


class Nginx(Server):
    """The DAV module for PUT, DELETE, MKCOL, COPY and MOVE and dav-ext for PROPFIND, LOCK and UNLOCK;
    /dav open, /basic with Basic (nginx has no Digest)."""
    name = 'nginx'
    auths = {'none': '/dav', 'basic': '/basic'}

    def configure(self):
        passwd = os.path.join(self.folder, 'htpasswd')
        run(['htpasswd', '-b', '-c', passwd, USER, PASSWORD])
        os.symlink(self.files, os.path.join(self.folder, 'dav'))
        os.symlink(self.files, os.path.join(self.folder, 'basic'))
        temp = os.path.join(self.folder, 'tmp')
        os.makedirs(temp)
        give_to_worker(temp)
        tls = ''
        if self.cert:
            tls = 'ssl_certificate %s; ssl_certificate_key %s;' % self.cert
        config = os.path.join(self.folder, 'nginx.conf')
        location = '''
        location %s {
            root %s;
            dav_methods PUT DELETE MKCOL COPY MOVE;
            dav_ext_methods PROPFIND OPTIONS LOCK UNLOCK;
            dav_ext_lock zone=locks;
            create_full_put_path on;
            client_max_body_size 0;
            %s
        }'''
        write(config, '''
load_module /usr/lib/nginx/modules/ngx_http_dav_ext_module.so;
%s
pid %s/nginx.pid;
error_log %s warn;
worker_processes 1;
events { worker_connections 64; }
http {
    access_log off;
    client_body_temp_path %s;
    proxy_temp_path %s; fastcgi_temp_path %s; uwsgi_temp_path %s; scgi_temp_path %s;
    dav_ext_lock_zone zone=locks:1m;
    server {
        listen 127.0.0.1:%d %s;
        server_name localhost;
        %s
        %s
        %s
    }
}
''' % ('user %s;' % WORKER_USER if AS_ROOT else '', self.folder, self.log_path, temp, temp, temp, temp, temp,
       self.port, 'ssl' if self.cert else '', tls,
       location % ('/dav', self.folder, ''),
       location % ('/basic', self.folder, 'auth_basic "%s"; auth_basic_user_file %s;' % (REALM, passwd))))
        return ['/usr/sbin/nginx', '-c', config, '-p', self.folder, '-g', 'daemon off;']


class Lighttpd(Server):
    """mod_webdav with locks; /dav open, /basic and /digest from one htdigest file."""
    name = 'lighttpd'
    auths = {'none': '/dav', 'basic': '/basic', 'digest': '/digest'}

    def configure(self):
        htdigest = os.path.join(self.folder, 'htdigest')
        ha1 = hashlib.md5(('%s:%s:%s' % (USER, REALM, PASSWORD)).encode()).hexdigest()
        write(htdigest, '%s:%s:%s\n' % (USER, REALM, ha1))
        lock_db = os.path.join(self.folder, 'lock')
        os.makedirs(lock_dir := lock_db, exist_ok=True)
        give_to_worker(lock_dir)
        modules = ['mod_alias', 'mod_auth', 'mod_authn_file', 'mod_webdav'] + (['mod_openssl'] if self.cert else [])
        config = os.path.join(self.folder, 'lighttpd.conf')
        lines = ['server.modules = (%s)' % ', '.join('"%s"' % m for m in modules),
                 'server.document-root = "%s"' % self.files, 'server.bind = "127.0.0.1"',
                 'server.port = %d' % self.port,
                 'server.max-keep-alive-idle = 60',
                 'alias.url = ("/dav/" => "%s/", "/basic/" => "%s/", "/digest/" => "%s/")' % (
                     self.files, self.files, self.files),
                 'webdav.activate = "enable"', 'webdav.is-readonly = "disable"',
                 'webdav.sqlite-db-name = "%s/webdav.db"' % lock_dir,
                 'auth.backend = "htdigest"', 'auth.backend.htdigest.userfile = "%s"' % htdigest,
                 'auth.require = ("/basic/" => ("method" => "basic", "realm" => "%s", "require" => "valid-user"),'
                 ' "/digest/" => ("method" => "digest", "realm" => "%s", "require" => "valid-user"))' % (REALM, REALM)]
        if AS_ROOT:
            lines += ['server.username = "%s"' % WORKER_USER, 'server.groupname = "%s"' % WORKER_USER]
        if self.cert:
            lines += ['ssl.engine = "enable"', 'ssl.pemfile = "%s"' % self.cert[0], 'ssl.privkey = "%s"' % self.cert[1]]
        write(config, '\n'.join(lines) + '\n')
        return ['/usr/sbin/lighttpd', '-D', '-f', config]


class TempDir:
    def __init__(self):
        self.path = tempfile.mkdtemp(prefix='davpeer-')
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
