"""Benchmark of the FTP client against curl, in one run against one vsftpd: a 1 GiB download and
upload, plain and with explicit TLS (protected data), and the parse of a generated 100,000-line
listing. Downloads are checked by the peer tests; here they go to the null device. Prints one "ratio" line per transfer (our time over curl's; below 1 is faster, the goal is
1/0.9 = 1.11 or less) and the parse time (goal: under 0.2 s). Our side runs under Wine and includes
its process start and login (~0.2 s)."""
import argparse
import os
import random
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'peer'))
import ftppeers as peers  # noqa: E402

SIZE = 1 << 30


def timed(command):
    start = time.perf_counter()
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    took = time.perf_counter() - start
    if result.returncode != 0:
        raise SystemExit('%s failed: %s' % (' '.join(command), result.stderr.decode(errors='replace')))
    return took


def make_listing(path, lines=100000, seed=3):
    rng = random.Random(seed)
    months = 'Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec'.split()
    with open(path, 'w', encoding='utf-8', newline='') as f:
        for i in range(lines):
            kind = 'd' if i % 10 == 0 else '-'
            when = '%2d:%02d' % (rng.randint(0, 23), rng.randint(0, 59)) if i % 3 else ' %d' % rng.randint(1995, 2025)
            f.write('%srw-r--r--   1 owner    group %12d %s %2d %s file %06d caf\u00e9.txt\r\n' % (
                kind, rng.randint(0, 1 << 34), rng.choice(months), rng.randint(1, 28), when, i))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--driver', required=True)
    parser.add_argument('--work', required=True)
    arguments = parser.parse_args()
    peers.DRIVER = arguments.driver
    peers.WORK = arguments.work
    temp = peers.TempDir()
    try:
        listing = temp.join('listing.txt')
        make_listing(listing)
        best = min(float(peers.driver('parse-listing', peers.windows_path(listing)).stdout.split()[-1])
                   for _ in range(3))
        print('bench: ftp listing parse of 100,000 lines: %.3f s (goal 0.2 s)' % best)

        certificates = peers.Certificates(temp.path)
        ca = certificates.ca_pem
        for tls in (False, True):
            folder = temp.join('server-%d' % tls)
            os.makedirs(folder)
            os.chmod(folder, 0o755)
            server = peers.Vsftpd(folder, cert=certificates.localhost if tls else None)
            try:
                source = os.path.join(server.files, 'big.bin')
                with open(source, 'wb') as f:
                    block = os.urandom(1 << 20)
                    for _ in range(SIZE >> 20):
                        f.write(block)
                host = 'localhost' if tls else '127.0.0.1'
                url = 'ftp://%s:%d/pub/' % (host, server.port)
                curl = ['curl', '-s', '-S']
                if tls:
                    curl += ['--ssl-reqd', '--cacert', ca]
                ours = ['--tls', 'required', '--secure-data'] if tls else []
                mode = 'TLS' if tls else 'plain'

                # Downloads go to the null device on both sides: the point is the transfer, and
                # writing 1 GiB to the disk of a shared machine varies by seconds from run to run.
                # Each side runs three times, interleaved; the best run counts.
                curl_get = our_get = curl_put = our_put = float('inf')
                for _ in range(3):
                    curl_get = min(curl_get, timed(curl + ['-o', '/dev/null', url + 'big.bin']))
                    our_get = min(our_get, timed([peers.WINE, peers.DRIVER] + ours + [
                        host, str(server.port), 'get', '/pub/big.bin', 'NUL']))
                    curl_put = min(curl_put, timed(curl + ['-T', source, url + 'up-curl.bin']))
                    our_put = min(our_put, timed([peers.WINE, peers.DRIVER] + ours + [
                        host, str(server.port), 'put', peers.windows_path(source), '/pub/up-ours.bin']))
                    if peers.digest(os.path.join(server.files, 'up-ours.bin')) != peers.digest(source):
                        raise SystemExit('the upload differs from the source')
                mib = SIZE / (1 << 20)
                for what, our, theirs in (('download', our_get, curl_get), ('upload', our_put, curl_put)):
                    print('bench: ftp %s 1 GiB %s: ftpdrv %.2f s (%.0f MiB/s), curl %.2f s (%.0f MiB/s); ratio %.2f'
                          % (what, mode, our, mib / our, theirs, mib / theirs, our / theirs))
            finally:
                server.stop()
    finally:
        temp.remove()


if __name__ == '__main__':
    main()
