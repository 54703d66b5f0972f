"""Captures the PROPFIND answers the unit tests read (apache.xml, nginx.xml, lighttpd.xml) from the real
servers, with curl: a folder holding "a b.txt", "\u00e4.txt" (locked exclusively) and "sub/".
Run with Debian's Python: /usr/bin/python3 capture.py"""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'peer'))
import davpeers as peers  # noqa: E402

LOCK = b'''<?xml version="1.0" encoding="utf-8" ?>
<D:lockinfo xmlns:D="DAV:"><D:lockscope><D:exclusive/></D:lockscope><D:locktype><D:write/></D:locktype>
<D:owner><D:href>capture</D:href></D:owner></D:lockinfo>'''


def curl(*arguments, data=None):
    return subprocess.run(['curl', '-s', '-f'] + list(arguments), input=data, stdout=subprocess.PIPE,
                          check=True).stdout


def main():
    temp = peers.TempDir()
    try:
        for kind in (peers.Apache, peers.Nginx, peers.Lighttpd):
            folder = temp.join(kind.name)
            os.makedirs(folder)
            os.chmod(folder, 0o755)
            server = kind(folder).start()
            try:
                with open(os.path.join(server.files, 'a b.txt'), 'w') as f:
                    f.write('12345')
                with open(os.path.join(server.files, '\u00e4.txt'), 'w') as f:
                    f.write('x')
                os.makedirs(os.path.join(server.files, 'sub'))
                peers.give_to_worker(server.files)
                base = 'http://127.0.0.1:%d/dav/' % server.port
                curl('-X', 'LOCK', '-H', 'Timeout: Second-600', '-H', 'Content-Type: application/xml',
                     '--data-binary', '@-', base + '%C3%A4.txt', data=LOCK)
                answer = curl('-X', 'PROPFIND', '-H', 'Depth: 1', base)
                with open(os.path.join(HERE, kind.name + '.xml'), 'wb') as f:
                    f.write(answer)
            finally:
                server.stop()
    finally:
        temp.remove()


if __name__ == '__main__':
    main()
