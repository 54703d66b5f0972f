"""A pyftpdlib server for the FTP peer tests: one user, on loopback, port chosen by the system.

Prints the port on its first line of output. --plain-rfc959 takes away what modern servers add
(EPSV, EPRT, MLSD/MLST, UTF8), so that the client's fallbacks meet a real server.
"""
import argparse
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, TLS_FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--root', required=True)
    parser.add_argument('--address', default='127.0.0.1')
    parser.add_argument('--user', default='alice')
    parser.add_argument('--password', default='secret')
    parser.add_argument('--cert')
    parser.add_argument('--key')
    parser.add_argument('--plain-rfc959', action='store_true')
    parser.add_argument('--throttle', type=int, default=0, help='bytes per second on data connections')
    parser.add_argument('--masquerade', help='the address PASV replies name in place of the real one')
    parser.add_argument('--size-offset', action='append', default=[], metavar='NAME=BYTES',
                        help='SIZE of the file NAME answers its real size plus BYTES (a file that grew or shrank)')
    args = parser.parse_args()

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm='elradfmwMT')
    base = TLS_FTPHandler if args.cert else FTPHandler
    attributes = {'authorizer': authorizer, 'permit_foreign_addresses': False, 'banner': 'peer ready'}
    if args.cert:
        attributes.update(certfile=args.cert, keyfile=args.key)
    if args.masquerade:
        attributes['masquerade_address'] = args.masquerade
    if args.throttle:
        attributes['dtp_handler'] = type('Slow', (ThrottledDTPHandler,),
                                         {'read_limit': args.throttle, 'write_limit': args.throttle})
    if args.size_offset:
        offsets = dict((name, int(value)) for name, value in (o.rsplit('=', 1) for o in args.size_offset))

        def ftp_SIZE(self, path):
            try:
                size = self.run_as_current_user(self.fs.getsize, path)
            except OSError as err:
                self.respond('550 %s.' % err.strerror)
                return
            self.respond('213 %d' % (size + offsets.get(os.path.basename(path), 0)))
        attributes['ftp_SIZE'] = ftp_SIZE
    if args.plain_rfc959:
        dropped = ('EPSV', 'EPRT', 'MLSD', 'MLST', 'OPTS')
        attributes['proto_cmds'] = {k: v for k, v in base.proto_cmds.items() if k not in dropped}
        attributes['use_sendfile'] = False

        def ftp_FEAT(self, line):
            self.push('211-Features supported:\r\n SIZE\r\n211 End FEAT.\r\n')
        attributes['ftp_FEAT'] = ftp_FEAT
    handler = type('Handler', (base,), attributes)
    server = FTPServer((args.address, 0), handler)
    print(server.address[1], flush=True)
    server.serve_forever(handle_exit=False)


if __name__ == '__main__':
    sys.exit(main())
